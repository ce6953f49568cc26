// The off-screen bitmap cache: a caching control is a render root that redraws only the
// rectangles it collected into its own panel and shows that panel with one copy; a change
// inside it repaints the cache and the canvas; the panel goes when nothing needs it; and the
// time a refresh takes during a transition is given back to every transition.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "graphics/DrawingStacks.h"
#include "graphics/FrameTime.h"
#include "graphics/TDrawingPanelPort.h"
#include "graphics/tests/RecordingPanel.h"
#include "gui/TGUIAnimation.h"
#include "gui/tests/GuiTestSupport.h"
#include "script/TScriptProperty.h"
#include "testing/ControllableClock.h"
#include "testing/graphics/GlesFixture.h"

namespace bitmap_cache_test {
namespace {

// A control whose drawing takes a quarter of a second of the clock.
class SlowControl : public GuiControl {
public:
    SlowControl(testing_support::ControllableClock& clock) : GuiControl(TString("slow")), clock_(clock) {}
    void onRender(Point2I offset) override {
        clock_.advance(0.25);
        ++renders;
        GuiControl::onRender(offset);
    }
    int renders = 0;

private:
    testing_support::ControllableClock& clock_;
};

// A software panel that also records its clips and rectangles: the cache's panel in these
// tests (Draw_Panel shows only panels that hold pixels).
class RecordingPort : public TDrawingPanelPixelBuffer {
public:
    RecordingPort(int w, int h) : TDrawingPanelPixelBuffer(nullptr, w, h, 2, 0) {}
    void setClipRect(double x, double y, double w, double h) override {
        calls.push_back(panelCall("setClipRect", "", {x, y, w, h}));
        TDrawingPanelPixelBuffer::setClipRect(x, y, w, h);
    }
    void drawRectangle(double x, double y, double w, double h, bool replace) override {
        calls.push_back(panelCall("drawRectangle", "", {x, y, w, h, double(replace)}));
        TDrawingPanelPixelBuffer::drawRectangle(x, y, w, h, replace);
    }
    std::vector<PanelCall> callsOf(const char* operation) const { return callsNamed(calls, operation); }
    std::vector<PanelCall> calls;
};

// The screen: records everything and makes recording software panels off screen.
class RecordingScreen : public RecordingPanel {
public:
    TPanelInterface* createPanel(int w, int h, int, int) override { return new RecordingPort(w, h); }
};

class BitmapCache : public gui_test::GuiFixture {
protected:
    BitmapCache() {
        gui_test::Services::screenW = 200;
        gui_test::Services::screenH = 100;
        savedFrameTime_ = frameTime;
        previous_ = currentDrawingPanel();
        setCurrentDrawingPanel(&recording);
        background = filled("Background", {0, 255, 0, 255});
        content = addControl(nullptr, "content", 0, 0, 200, 100, background);
        canvas->setContentControl(content);
        cached = addControl(content, "cached", 20, 10, 120, 60);
        child = addControl(cached, "child", 10, 10, 30, 20, filled("Child", {255, 0, 0, 255}));
        frame();
    }
    ~BitmapCache() override {
        setCurrentDrawingPanel(previous_);
        frameTime = savedFrameTime_;
    }

    GuiControlProfile* filled(const char* name, ColorI colour) {
        GuiControlProfile* profile = addProfile(name, false, false);
        profile->opaque = true;
        profile->fillColor = colour;
        return profile;
    }
    void setCaching(GuiControl* c, bool on) {
        c->classTable->findProperty("bitmapcache")->writeFloat(c, on ? 1 : 0);
    }
    // The timer step, then the frame of what the canvas collected; earlier calls are dropped.
    void frame(bool wholeCanvas = false) {
        clock.advance(0.05);
        canvas->processTimer();
        recording.calls.clear();
        if (RecordingPort* cache = cacheOf(cached)) cache->calls.clear();
        if (wholeCanvas) canvas->addUpdateRect({0, 0, 200, 100});
        canvas->renderFrame();
    }
    RecordingPort* cacheOf(GuiControl* c) { return dynamic_cast<RecordingPort*>(c->cachePanel); }

    testing_support::ControllableClock clock{3000.0};
    RecordingScreen recording;
    TPanelInterface* previous_ = nullptr;
    GuiControlProfile* background = nullptr;
    GuiControl* content = nullptr;
    GuiControl* cached = nullptr;
    GuiControl* child = nullptr;
    double savedFrameTime_ = 0;
    TDrawingPanelPixelBuffer screen{nullptr, 200, 100, 2, 0};
};

TEST_F(BitmapCache, RenderRootsCollectTheirOwnRectangles) {
    EXPECT_EQ(child->getRenderRoot(), canvas);
    setCaching(cached, true);
    EXPECT_TRUE(cached->bitmapcache);
    EXPECT_EQ(cached->getRenderRoot(), cached);
    EXPECT_EQ(child->getRenderRoot(), cached);
    EXPECT_EQ(content->getRenderRoot(), canvas);
    // A rectangle given to the cache in canvas coordinates: kept in the cache's own pixels and
    // passed on to the canvas where the cache is shown.
    canvas->takeUpdateRects();
    cached->takeUpdateRects();
    cached->addUpdateRect({25, 15, 10, 5});
    ASSERT_EQ(cached->getUpdateRegion().getCount(), 1);
    const RectD local = cached->getUpdateRegion().getRect(0);
    EXPECT_EQ(local.x, 5);
    EXPECT_EQ(local.y, 5);
    EXPECT_EQ(local.width, 10);
    ASSERT_EQ(canvas->getUpdateRegion().getCount(), 1);
    EXPECT_EQ(canvas->getUpdateRegion().getRect(0).x, 25);
    EXPECT_EQ(canvas->getUpdateRegion().getRect(0).y, 15);
    // A 3D transition makes a render root too, a 2D one does not.
    setCaching(cached, false);
    EXPECT_EQ(child->getRenderRoot(), canvas);
    TGUIAnimation* a = cached->createAnimation();
    a->setTransition(TGUIAnimation::kFadeIn);
    EXPECT_EQ(child->getRenderRoot(), canvas);
    a->setTransition(TGUIAnimation::kRotateInLeft);
    EXPECT_EQ(child->getRenderRoot(), cached);
}

TEST_F(BitmapCache, AChildHiddenInsideTheCacheIsRepaintedWhereItWasDrawn) {
    // Drawn into the cache, the child's last rectangle is in the cache's pixels: hiding it must
    // redraw that place in the cache and where the cache shows on the canvas.
    setCaching(cached, true);
    frame();
    EXPECT_EQ(child->screenRect.x, 10);
    canvas->takeUpdateRects();
    cached->takeUpdateRects();
    child->setVisible(false);
    ASSERT_EQ(cached->getUpdateRegion().getCount(), 1);
    EXPECT_EQ(cached->getUpdateRegion().getRect(0).x, 10);
    EXPECT_EQ(cached->getUpdateRegion().getRect(0).y, 10);
    ASSERT_EQ(canvas->getUpdateRegion().getCount(), 1);
    EXPECT_EQ(canvas->getUpdateRegion().getRect(0).x, 30);
    EXPECT_EQ(canvas->getUpdateRegion().getRect(0).y, 20);
    // The next frame clears that place in the cache and draws the rest again.
    frame();
    RecordingPort* cache = cacheOf(cached);
    ASSERT_NE(cache, nullptr);
    const std::vector<PanelCall> fills = cache->callsOf("drawRectangle");
    ASSERT_EQ(fills.size(), 1u);
    EXPECT_EQ(fills[0].values, (std::vector<double>{10, 10, 30, 20, 1}));
}

TEST_F(BitmapCache, OnlyTheRegionIsRedrawnAndThePanelIsShownWithOneCopy) {
    const struct {
        const char* name;
        bool opaque;
        uint8_t fillAlpha;
        bool cleared;
    } cases[] = {
        {"no profile fill", false, 255, true},
        {"opaque, translucent fill", true, 200, true},
        {"opaque, opaque fill", true, 255, false},
    };
    int row = 0;
    for (const auto& k : cases) {
        GuiControlProfile* profile =
            filled(("Cached" + std::to_string(row++)).c_str(), {0, 0, 255, k.fillAlpha});
        profile->opaque = k.opaque;
        cached->setProfile(profile);
        setCaching(cached, true);
        frame();
        RecordingPort* cache = cacheOf(cached);
        ASSERT_NE(cache, nullptr) << k.name;
        // Shown with one copy of the whole panel, nothing of the control drawn on screen itself.
        std::vector<PanelCall> copies = recording.callsOf("drawPanel");
        ASSERT_EQ(copies.size(), 1u) << k.name;
        EXPECT_EQ(copies[0].values, (std::vector<double>{20, 10, 120, 60, 0, 0, 120, 60})) << k.name;
        for (const PanelCall& call : recording.callsOf("drawRectangle")) {
            EXPECT_FALSE(call.values[2] == 30 && call.values[3] == 20) << k.name << ": the child on screen";
        }

        // The child changes: only its rectangle is redrawn in the cache, and the canvas shows
        // the cache again there.
        child->repaint(false);
        clock.advance(0.05);
        canvas->processTimer();
        const TRegion& collected = canvas->getUpdateRegion();
        ASSERT_EQ(collected.getCount(), 1) << k.name;
        EXPECT_EQ(collected.getRect(0).x, 30);
        EXPECT_EQ(collected.getRect(0).y, 20);
        cache->calls.clear();
        recording.calls.clear();
        canvas->renderFrame();
        const std::vector<PanelCall> clips = cache->callsOf("setClipRect");
        ASSERT_EQ(clips.size(), 1u) << k.name;
        EXPECT_EQ(clips[0].values, (std::vector<double>{10, 10, 30, 20})) << k.name;
        // Cleared to transparent by replacing, then the control's fill and its child's.
        std::vector<std::vector<double>> expected;
        if (k.cleared) expected.push_back({10, 10, 30, 20, 1});
        if (k.opaque) expected.push_back({0, 0, 120, 60, 0});
        expected.push_back({10, 10, 30, 20, 0});
        const std::vector<PanelCall> fills = cache->callsOf("drawRectangle");
        ASSERT_EQ(fills.size(), expected.size()) << k.name;
        for (size_t i = 0; i < fills.size(); ++i)
            EXPECT_EQ(fills[i].values, expected[i]) << k.name << " " << i;
        EXPECT_EQ(recording.callsOf("drawPanel").size(), 1u) << k.name;

        // Nothing changed inside: a repaint of the canvas shows the cache without redrawing it.
        frame(true);
        EXPECT_TRUE(cache->calls.empty()) << k.name;
        EXPECT_EQ(recording.callsOf("drawPanel").size(), 1u) << k.name;
        setCaching(cached, false);
        EXPECT_EQ(cached->cachePanel, nullptr);
    }
}

TEST_F(BitmapCache, ThePanelGoesWhenNothingNeedsIt) {
    const int panels = drawingPanelList().count();
    setCaching(cached, true);
    frame();
    ASSERT_NE(cached->cachePanel, nullptr);
    EXPECT_EQ(drawingPanelList().count(), panels + 1);
    // Switched off without a 3D transition: at once.
    setCaching(cached, false);
    EXPECT_EQ(cached->cachePanel, nullptr);
    EXPECT_EQ(drawingPanelList().count(), panels);

    // Switched off while a flip runs: the flip keeps it to its end, and the pass that ends the
    // flip releases it.
    setCaching(cached, true);
    frame();
    TGUIAnimation* flip = cached->createAnimation();
    flip->setTransition(TGUIAnimation::kFlipOutLeft);
    flip->duration = 0.1f;
    setCaching(cached, false);
    EXPECT_NE(cached->cachePanel, nullptr);
    frame();  // first step: adds nothing
    frame();
    EXPECT_TRUE(cached->isInAnimation());
    EXPECT_NE(cached->cachePanel, nullptr);
    clock.advance(1.0);
    frame();
    clock.advance(1.0);
    frame();
    EXPECT_FALSE(cached->isInAnimation());
    EXPECT_FALSE(cached->visible);
    EXPECT_EQ(cached->cachePanel, nullptr);
    EXPECT_EQ(drawingPanelList().count(), panels);

    // Stopping transitions keeps the panel while caching is on; destruction frees it.
    cached->setVisible(true);
    setCaching(cached, true);
    cached->createAnimation()->setTransition(TGUIAnimation::kRotateOutLeft);
    frame();
    cached->stopAnimations();
    EXPECT_NE(cached->cachePanel, nullptr);
    content->removeObject(cached);
    machineServices().releaseVar(cached);
    EXPECT_EQ(drawingPanelList().count(), panels);
}

TEST_F(BitmapCache, RefreshTimeDuringATransitionIsGivenBack) {
    auto* slow = new SlowControl(clock);
    slow->bounds = {50, 20, 40, 40};
    content->addObject(slow);
    TGUIAnimation* turn = slow->createAnimation();
    turn->setTransition(TGUIAnimation::kRotateOutRight);
    turn->currentTime = 0.5f;
    TGUIAnimation* other = cached->createAnimation();
    other->setTransition(TGUIAnimation::kFadeIn);
    other->currentTime = 0.5f;

    // The first drawing makes and fills the copy: a quarter second, taken back from both.
    recording.calls.clear();
    canvas->addUpdateRect({0, 0, 200, 100});
    canvas->renderFrame();
    EXPECT_EQ(slow->renders, 1);
    EXPECT_FLOAT_EQ(turn->currentTime, 0.25f);
    EXPECT_FLOAT_EQ(other->currentTime, 0.25f);
    EXPECT_EQ(recording.callsOf("drawPanelGeometry").size(), 1u);

    // While the transition runs the copy is not refreshed, even when asked to.
    slow->repaint(true);
    canvas->addUpdateRect({0, 0, 200, 100});
    canvas->renderFrame();
    EXPECT_EQ(slow->renders, 1);
    EXPECT_FLOAT_EQ(turn->currentTime, 0.25f);
    EXPECT_FLOAT_EQ(other->currentTime, 0.25f);

    // A cache without transitions gives nothing back.
    slow->stopAnimations();
    setCaching(slow, true);
    slow->repaint(true);
    canvas->addUpdateRect({0, 0, 200, 100});
    canvas->renderFrame();
    EXPECT_GT(slow->renders, 1);
    EXPECT_FLOAT_EQ(other->currentTime, 0.25f);
}

TEST_F(BitmapCache, SoftwarePixelsThroughTheCache) {
    setCurrentDrawingPanel(&screen);
    auto rgb = [&](int x, int y) {
        const uint8_t* p = screen.getPixels() + y * screen.getPitch() + x * screen.bytesPerPixel;
        return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
    };
    // A cache without fill of its own: the parent's green shows through, the child is red.
    setCaching(cached, true);
    frame(true);
    EXPECT_EQ(rgb(35, 25), 0xFF0000u);
    EXPECT_EQ(rgb(100, 50), 0x00FF00u);
    EXPECT_EQ(rgb(5, 5), 0x00FF00u);

    // A flip a fifth of the way: the copy narrowed about its centre, its left edge inset.
    cached->setProfile(filled("Blue", {0, 0, 255, 255}));
    cached->repaint(false);
    frame(true);
    TGUIAnimation* flip = cached->createAnimation();
    flip->setTransition(TGUIAnimation::kFlipOutLeft);
    flip->currentTime = 0.2f;
    canvas->addUpdateRect({0, 0, 200, 100});
    canvas->renderFrame();
    testing_support::writePng("bitmap_cache_flip", screen.getPixels(), 200, 100, 4);
    const double s = std::sin(0.2 * M_PI), dx = s * 60, dy = s * 10;
    EXPECT_EQ(rgb(80, 40), 0x0000FFu);                              // the middle
    EXPECT_EQ(rgb(int(20 + dx) - 2, 40), 0x00FF00u);                // left of the narrowed copy
    EXPECT_EQ(rgb(int(140 - dx) + 2, 40), 0x00FF00u);               // right of it
    EXPECT_EQ(rgb(int(20 + dx) + 2, int(10 + dy) - 2), 0x00FF00u);  // above the inset left edge
    EXPECT_EQ(rgb(int(140 - dx) - 3, 12), 0x0000FFu);               // the right edge at full height
}

}  // namespace
}  // namespace bitmap_cache_test
