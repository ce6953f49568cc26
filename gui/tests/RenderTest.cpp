// Invalidation and drawing into the software panel: lazy and forced repaints, a moved control,
// blinking, the colour effect, the clipping flags, controls outside the client area, and file
// arrivals. The scene test also writes its frame as a PNG for a look.
#include <gtest/gtest.h>

#include <cmath>

#include "base/FileUpdates.h"
#include "graphics/DrawOperations.h"
#include "graphics/DrawingStacks.h"
#include "graphics/FrameTime.h"
#include "graphics/TDrawingPanelPort.h"
#include "gui/tests/GuiTestSupport.h"
#include "testing/graphics/GlesFixture.h"

namespace {

// Draws a rectangle larger than itself (by `spill` on every side) in the colour effect's colour,
// and counts its drawings and whether a colour effect was pushed when it drew.
class Painter : public GuiControl {
public:
    Painter(const char* name, int spill) : GuiControl(TString(name)), spill_(spill) {}
    void onRender(Point2I offset) override {
        ++renders;
        // Read before the painter pushes its own blue effect, which would otherwise make this true
        // at each drawing.
        coloured = getCurrentColorTransform() != nullptr;
        pushColorEffect(ColorF{0, 0, 1, 1}, 1);
        Draw_Rectangle(offset.x - spill_, offset.y - spill_, bounds.width + 2 * spill_,
                       bounds.height + 2 * spill_);
        // Popped before the base class draws, so that the blue does not carry over to what it
        // renders.
        popColorTransform();
        GuiControl::onRender(offset);
    }
    bool forceClipping() override { return forced; }
    // The base class still handles the file, but its answer is dropped: a painter claims each
    // file, which lets the tests see whether a yes ends the search.
    bool onFileDownloaded(const TString& file) override {
        ++fileQuestions;
        GuiControl::onFileDownloaded(file);
        return true;
    }
    int renders = 0;
    bool coloured = false;
    bool forced = false;
    int fileQuestions = 0;

private:
    int spill_;
};

// Drawing goes to the current panel, a global, so the fixture puts its own 100 by 100 panel there
// and sets the old one back before its own is destroyed.
class Render : public gui_test::GuiFixture {
protected:
    Render() {
        previous_ = currentDrawingPanel();
        setCurrentDrawingPanel(&panel);
        Draw_Clip(0, 0, 100, 100);
        canvas->resize({0, 0}, {100, 100});
    }
    ~Render() override { setCurrentDrawingPanel(previous_); }

    uint32_t pixel(int x, int y) {
        const uint8_t* p = panel.getPixels() + y * panel.getPitch() + x * panel.bytesPerPixel;
        // Built byte by byte, so the value reads as red, green, blue, alpha from the top on a
        // machine of either byte order.
        return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
    }
    bool blue(int x, int y) { return pixel(x, y) == 0x0000FFFFu; }

    // The bounds are set directly, before the control has a parent, so no resize event or notice
    // is raised. The client bounds must be set too, because children are tested against them when
    // drawn.
    Painter* addPainter(GuiControl* parent, const char* name, int x, int y, int w, int h, int spill = 0) {
        auto* p = new Painter(name, spill);
        p->bounds = {x, y, w, h};
        p->clientBounds = {0, 0, w, h};
        parent->addObject(p);
        return p;
    }

    // One frame: the per-frame pass, then painting the collected rectangles.
    void frame() {
        canvas->frameUpdate(true);
        canvas->renderFrame();
    }

    TDrawingPanelPixelBuffer panel{nullptr, 100, 100, 2, 0};
    TPanelInterface* previous_ = nullptr;
};

// repaint(false) just marks the control and leaves the rectangle to the next frame pass, which
// skips hidden controls; repaint(true) adds the rectangle at once, hidden or not.
TEST_F(Render, LazyAndForcedRepaintsOfAHiddenControl) {
    GuiControl* c = addControl(canvas, "c", 10, 10, 20, 20);
    canvas->frameUpdate(true);
    canvas->takeUpdateRects();
    c->setVisible(false);
    // Hiding the control has its own repaint, so its rectangles are taken away and the flag
    // cleared before the checks begin.
    canvas->takeUpdateRects();
    c->dirty = false;

    c->repaint(false);
    EXPECT_TRUE(c->dirty);
    EXPECT_TRUE(canvas->getUpdateRegion().isEmpty());
    canvas->frameUpdate(true);
    EXPECT_TRUE(canvas->getUpdateRegion().isEmpty());  // hidden controls are not visited

    c->repaint(true);
    ASSERT_EQ(canvas->getUpdateRegion().getCount(), 1);
    const RectD r = canvas->getUpdateRegion().getRect(0);
    EXPECT_EQ(r.x, 10);
    EXPECT_EQ(r.width, 20);
}

TEST_F(Render, AMovedControlRepaintsItsNewAndOldPlace) {
    Painter* p = addPainter(canvas, "p", 10, 10, 20, 20);
    frame();
    EXPECT_TRUE(blue(15, 15));
    p->resize({60, 60}, {20, 20});
    // No renderFrame here, as painting would use up the rectangles. The old place spans 10 to 30
    // and the new one 60 to 80, so together they reach from 10 to 80.
    canvas->frameUpdate(true);
    const RectD bounds = canvas->getUpdateRegion().getBounds();
    EXPECT_EQ(bounds.x, 10);
    EXPECT_EQ(bounds.y, 10);
    EXPECT_EQ(bounds.x + bounds.width, 80);
    EXPECT_EQ(bounds.y + bounds.height, 80);
}

TEST_F(Render, BlinkingDrawsInTheFirstHalfOfEachPeriod) {
    Painter* p = addPainter(canvas, "p", 0, 0, 10, 10);
    p->flickering = true;
    // The frame time is global and is put back at the end, so that later tests do not run at a
    // made-up time.
    const double saved = frameTime;
    const struct {
        float period;
        double time;
        bool drawn;
    } cases[] = {{1, 10.25, true}, {1, 10.5, true}, {1, 10.75, false}, {0, 10.75, true}};
    for (const auto& k : cases) {
        p->flickertime = k.period;
        frameTime = k.time;
        p->renders = 0;
        p->renderWithEffects({0, 0});
        EXPECT_EQ(p->renders == 1, k.drawn) << k.period << " at " << k.time;
    }
    frameTime = saved;
}

TEST_F(Render, OnlyAChangedColourPushesAnEffect) {
    Painter* p = addPainter(canvas, "p", 0, 0, 10, 10);
    p->renderWithEffects({0, 0});
    EXPECT_FALSE(p->coloured);
    p->alpha = 0.5f;
    p->renderWithEffects({0, 0});
    EXPECT_TRUE(p->coloured);
    p->alpha = 1.0f;
    // Alpha is back at 1, so the effect now comes from the mode alone.
    p->mode = 3;
    p->renderWithEffects({0, 0});
    EXPECT_TRUE(p->coloured);
}

TEST_F(Render, ClippingFlags) {
    // A child 5 px inside its parent that paints 3 px beyond its own edges.
    const struct {
        bool cliptobounds;
        bool clipchildren;
        bool forced;
        bool spills;
    } cases[] = {
        {true, true, false, false}, {false, true, false, true}, {true, false, false, true},
        {true, false, true, false}, {false, false, true, true},
    };
    for (const auto& k : cases) {
        GuiControl* parent = addControl(canvas, "parent", 20, 20, 60, 60);
        parent->clipchildren = k.clipchildren;
        Painter* child = addPainter(parent, "child", 5, 5, 20, 20, 3);
        child->cliptobounds = k.cliptobounds;
        child->forced = k.forced;
        Draw_Clip(0, 0, 100, 100);
        // Wiped for each case, or blue left by an earlier spill would be read as this one's.
        std::fill(panel.getPixels(), panel.getPixels() + 100 * panel.getPitch(), 0);
        parent->renderWithEffects({20, 20});
        EXPECT_TRUE(blue(30, 30));
        // The child starts at 20 + 5 = 25 and paints from 22, so x = 23 is in its spill yet inside
        // the parent, whose own edge cannot be what hides it.
        EXPECT_EQ(blue(23, 30), k.spills) << k.cliptobounds << k.clipchildren << k.forced;
        delete parent;
    }
}

TEST_F(Render, AChildOutsideTheClientAreaIsNotDrawn) {
    GuiControl* parent = addControl(canvas, "parent", 0, 0, 50, 50);
    parent->clipchildren = false;
    // The child begins at x = 60, past the client width of 50, but its spill of 30 would paint
    // from x = 30. It is skipped by its bounds, not by what it would paint; clipping is off so
    // that it plays no part.
    Painter* outside = addPainter(parent, "outside", 60, 0, 10, 10, 30);
    outside->cliptobounds = false;
    Painter* inside = addPainter(parent, "inside", 10, 0, 10, 10);
    parent->renderWithEffects({0, 0});
    EXPECT_EQ(outside->renders, 0);
    EXPECT_EQ(inside->renders, 1);
}

TEST_F(Render, AFileArrivalAsksEveryControl) {
    GuiControl* parent = addControl(canvas, "parent", 0, 0, 50, 50);
    Painter* a = addPainter(parent, "a", 0, 0, 10, 10);
    Painter* b = addPainter(parent, "b", 10, 0, 10, 10);
    // Both painters answer yes, so a search that stopped at the first yes would leave one of them
    // with a count of 0.
    reloadFileDependants("skin.png");
    EXPECT_EQ(a->fileQuestions, 1);
    EXPECT_EQ(b->fileQuestions, 1);
    // A profile frame drawn from the file is redrawn.
    GuiControlProfile* framed = addProfile("Framed");
    framed->border = 5;
    // Stored as "frame.png", the name that the arrival below must match.
    framed->setBitmap("frame");
    GuiControl* c = addControl(canvas, "c", 0, 0, 10, 10, framed);
    c->dirty = false;
    EXPECT_TRUE(canvas->onFileDownloaded("frame.png"));
    // The painters make the canvas answer true in any case; it is this flag that shows the framed
    // control reacted.
    EXPECT_TRUE(c->dirty);
}

TEST_F(Render, SceneFrame) {
    GuiControlProfile* back = addProfile("Back", true);
    back->opaque = true;
    back->fillColor = {40, 40, 60, 255};
    GuiControlProfile* panelProfile = addProfile("Panel", true);
    panelProfile->opaque = true;
    panelProfile->fillColor = {200, 200, 200, 255};
    GuiControlProfile* button = addProfile("Button", true);
    button->opaque = true;
    button->fillColor = {220, 60, 40, 255};
    GuiControl* content = addControl(nullptr, "content", 0, 0, 100, 100, back);
    canvas->setContentControl(content);
    GuiControl* window = addControl(content, "window", 10, 10, 80, 60, panelProfile);
    addControl(window, "ok", 5, 40, 30, 15, button);
    GuiControl* cancel = addControl(window, "cancel", 45, 40, 30, 15, button);
    // Both buttons share one profile, so the transparency is set on the control and leaves the
    // other button opaque.
    cancel->alpha = 0.5f;
    frame();
    const std::string path = testing_support::writePng("gui_scene", panel.getPixels(), 100, 100, 4);
    EXPECT_FALSE(path.empty());
    EXPECT_EQ(pixel(2, 2), 0x28283CFFu);
    EXPECT_EQ(pixel(12, 12), 0xC8C8C8FFu);
    // The ok button lies at 10 + 5 = 15 across and 10 + 40 = 50 down, so (20,55) is inside it; the
    // cancel button starts at x = 55.
    EXPECT_EQ(pixel(20, 55), 0xDC3C28FFu);
    // Half-transparent red over the grey panel.
    const uint32_t blended = pixel(60, 55);
    // Compared with the two pure colours and not with an exact mix, which leaves the rounding of
    // the blend open.
    EXPECT_NE(blended, 0xDC3C28FFu);
    EXPECT_NE(blended, 0xC8C8C8FFu);
}

}  // namespace
