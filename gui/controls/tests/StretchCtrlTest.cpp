// The stretch container: its script class and properties, the virtual size in point conversions,
// the scaled drawing of both paths (where children land, what the fast path leaves out, how it
// groups images, the clip it leaves, nothing for an empty side), the bitmap cache, the local
// player's view widened while the children draw, the half-scale picture on the software panel and
// the headless GL screen, and a script making one by class name.
#include <GLES/gl.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "client/SessionState.h"
#include "client/hooks.h"
#include "graphics/DrawOperations.h"
#include "graphics/DrawingStacks.h"
#include "graphics/ImageCache.h"
#include "graphics/TDrawingPanelPort.h"
#include "gui/GuiCanvas.h"
#include "gui/controls/GuiBitmapCtrl.h"
#include "gui/controls/GuiStretchCtrl.h"
#include "gui/controls/GuiTextCtrl.h"
#include "gui/tests/DrawingTestSupport.h"
#include "gui/tests/GuiGlesSupport.h"
#include "gui/tests/GuiTestSupport.h"
#include "gui/tests/SceneTestSupport.h"
#include "player/TPlayer.h"
#include "script/TObjectCreator.h"
#include "script/TProperties.h"
#include "script/TScriptProperty.h"
#include "scriptlib/TTransform2D.h"
#include "vm/tests/InterpTestSupport.h"

namespace stretch_ctrl_test {
namespace {

using gui_test::str;
using testing_support::MemoryBitmaps;

constexpr uint32_t kRed = 0xff0000ffu;
constexpr uint32_t kGreen = 0x00ff00ffu;
constexpr uint32_t kBlue = 0x0000ffffu;

// A control that notes where, under which clip and with which view size it was drawn.
class Probe : public GuiControl {
public:
    explicit Probe(const char* name) : GuiControl(TString(name)) {}
    void onRender(Point2I offset) override {
        ++renders;
        drawnAt = offset;
        clipWhenDrawn = Draw_GetClip();
        panelClipWhenDrawn = currentDrawingPanel() ? currentDrawingPanel()->getClipRect() : RectD{};
        const TPlayer* player = ownLocalPlayer();
        viewWhenDrawn = player ? player->viewArea() : RectI{};
    }
    int renders = 0;
    Point2I drawnAt;
    RectD clipWhenDrawn;
    RectD panelClipWhenDrawn;
    RectI viewWhenDrawn;
};

std::string rectText(const RectD& r) {
    return std::to_string(int(r.x)) + "," + std::to_string(int(r.y)) + "," + std::to_string(int(r.width)) +
           "," + std::to_string(int(r.height));
}

class StretchCtrl : public drawing_test::RecordedGuiFixture {
protected:
    StretchCtrl() {
        canvas->resize({0, 0}, {480, 320});
        images.add("red.png", MemoryBitmaps::solid(2, 2, kRed));
        images.add("green.png", MemoryBitmaps::solid(2, 2, kGreen));
        // Left half red, right half blue: shows that the whole image lies over each child.
        images.add("halves.png",
                   MemoryBitmaps::rgba(64, 2, [](int x, int) { return x < 32 ? kRed : kBlue; }));
        savedPlayers_.assign(&localPlayers());
        localPlayers().clear();
    }
    ~StretchCtrl() override {
        canvas->clearControls();
        localPlayers().assign(&savedPlayers_);
    }

    // A 320 x 240 container at (x, y) on the canvas with the default client extent, woken.
    GuiStretchCtrl* makeStretch(int x = 40, int y = 30, int w = 320, int h = 240) {
        auto* s = new GuiStretchCtrl(TString("stretch"));
        gui_test::recordEvents(s, "stretch");
        canvas->addObject(s);
        if (!s->awake) s->wake();
        s->resize({x, y}, {w, h});
        return s;
    }
    template <class Control = Probe>
    Control* addChild(GuiControl* parent, const char* name, RectI r) {
        auto* c = new Control(name);
        c->bounds = r;
        c->clientBounds = {0, 0, r.width, r.height};
        parent->addObject(c);
        if (!c->awake) c->wake();
        return c;
    }
    GuiBitmapCtrl* addBitmap(GuiControl* parent, const char* name, RectI r, const char* image) {
        auto* c = addChild<GuiBitmapCtrl>(parent, name, r);
        c->setBitmap(TString(image));
        return c;
    }

    TScriptProperty* entry(GuiControl* c, const char* name) {
        TScriptProperty* found = c->classTable->findProperty(TString(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }

    // Draws the canvas's children on a 480 x 320 software panel cleared to black.
    void drawOnSoftware(TDrawingPanelPixelBuffer& software) {
        setCurrentDrawingPanel(&software);
        canvas->renderChildControls({0, 0});
        setCurrentDrawingPanel(&panel);
    }

    MemoryBitmaps images;

private:
    TList savedPlayers_;
};

uint32_t rgb(TDrawingPanelPort& p, int x, int y) {
    return scene_test::rgbAt(p, x, y);
}

// --- the script class ----------------------------------------------------------------------------

TEST_F(StretchCtrl, ScriptClassDefaultsAndProperties) {
    TObjectCreator* creator = TObjectCreator::find(TString("GuiStretchCtrl"));
    ASSERT_NE(creator, nullptr);
    auto* made = dynamic_cast<GuiStretchCtrl*>(creator->function(TString("made")));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(str(made->getObjectType()), "GuiStretchCtrl");
    EXPECT_EQ(str(made->classTable->parentName), "GuiControl");
    EXPECT_EQ(made->getClientExtent().x, 640);
    EXPECT_EQ(made->getClientExtent().y, 480);
    EXPECT_FALSE(made->fastchildrender);
    EXPECT_TRUE(made->forceClipping());
    delete made;

    GuiStretchCtrl* s = makeStretch();
    // The client extent never follows the extent.
    s->resize({0, 0}, {100, 50});
    EXPECT_EQ(s->getClientExtent().x, 640);
    EXPECT_EQ(s->getClientExtent().y, 480);

    // Written as they come, read back; the extent stays and nothing is marked for drawing.
    const struct {
        const char* property;
        const char* written;
        const char* extent;  // the client extent afterwards
    } rows[] = {
        {"clientwidth", "800", "800 480"},      {"clientheight", "-3", "800 -3"},
        {"clientextent", "320,200", "320 200"}, {"clientextent", "7", "0 0"},
        {"clientwidth", "640", "640 0"},        {"clientheight", "480", "640 480"},
    };
    for (const auto& row : rows) {
        s->dirty = false;
        canvas->takeUpdateRects();
        TScriptProperty* e = entry(s, row.property);
        ASSERT_NE(e, nullptr);
        e->writeString(s, TString(row.written));
        const std::string extent =
            std::to_string(s->getClientExtent().x) + " " + std::to_string(s->getClientExtent().y);
        EXPECT_EQ(extent, row.extent) << row.property << "=" << row.written;
        EXPECT_EQ(s->getExtent().x, 100) << row.property;
        EXPECT_EQ(s->getExtent().y, 50) << row.property;
        EXPECT_FALSE(s->dirty) << row.property;
        EXPECT_TRUE(canvas->getUpdateRegion().isEmpty()) << row.property;
    }
    EXPECT_EQ(str(entry(s, "clientextent")->readString(s)), "640,480");
    EXPECT_EQ(str(entry(s, "clientwidth")->readString(s)), "640");
    entry(s, "fastchildrender")->writeString(s, TString("1"));
    EXPECT_TRUE(s->fastchildrender);
    EXPECT_EQ(str(entry(s, "fastchildrender")->readString(s)), "true");
    // The cache has the virtual size.
    EXPECT_EQ(s->requiredCacheSize().x, 640);
    EXPECT_EQ(s->requiredCacheSize().y, 480);
}

// --- coordinates ---------------------------------------------------------------------------------

TEST_F(StretchCtrl, ChildPointsAreInTheVirtualSize) {
    GuiStretchCtrl* s = makeStretch(40, 30);
    Probe* child = addChild(s, "child", {100, 100, 50, 50});
    const struct {
        const char* name;
        Point2I client;  // the client extent
        Point2I extent;
        Point2D childPoint;  // a point of the child
        Point2D global;      // where it lies on the canvas
        Point2D backFrom;    // a canvas point
        Point2D back;        // the child's point there
    } rows[] = {
        {"half scale", {640, 480}, {320, 240}, {0, 0}, {90, 80}, {65, 55}, {-50, -50}},
        {"half scale, inside", {640, 480}, {320, 240}, {10, 20}, {95, 90}, {90, 80}, {0, 0}},
        {"double width", {160, 240}, {320, 240}, {10, 0}, {40 + 220, 130}, {40 + 220, 130}, {10, 0}},
        {"no width", {0, 480}, {320, 240}, {10, 20}, {40, 30}, {90, 80}, {-100, -100}},
        {"negative height", {640, -1}, {320, 240}, {10, 20}, {40, 30}, {90, 80}, {-100, -100}},
        {"no extent", {640, 480}, {0, 240}, {10, 20}, {40, 30}, {90, 80}, {-100, -100}},
    };
    for (const auto& row : rows) {
        s->setClientExtent(row.client);
        s->bounds.width = row.extent.x;
        s->bounds.height = row.extent.y;
        const Point2D g = child->localToGlobal(row.childPoint, true, false);
        EXPECT_DOUBLE_EQ(g.x, row.global.x) << row.name;
        EXPECT_DOUBLE_EQ(g.y, row.global.y) << row.name;
        const Point2D b = child->globalToLocal(row.backFrom, true);
        EXPECT_DOUBLE_EQ(b.x, row.back.x) << row.name;
        EXPECT_DOUBLE_EQ(b.y, row.back.y) << row.name;
    }
    // Without the scale flag the container converts as a plain control.
    s->setClientExtent({640, 480});
    s->bounds = {40, 30, 320, 240};
    const Point2D plain = child->localToGlobal({0, 0}, false, false);
    EXPECT_EQ(plain.x, 140);
    EXPECT_EQ(plain.y, 130);
    const Point2D plainBack = child->globalToLocal({140, 130}, false);
    EXPECT_EQ(plainBack.x, 0);
    EXPECT_EQ(plainBack.y, 0);
    // A press lands on the child through the scaled space (hit tests take controls with a profile).
    GuiControlProfile* hits = addProfile("StretchHits");
    s->setProfile(hits);
    child->setProfile(hits);
    EXPECT_EQ(canvas->findHitControl({100, 90}, 0, 0), child);
    EXPECT_EQ(canvas->findHitControl({120, 90}, 0, 0), s);
}

// --- drawing, normal path --------------------------------------------------------------------------

TEST_F(StretchCtrl, NormalPathDrawsChildrenScaledUnderTheirClip) {
    GuiStretchCtrl* s = makeStretch(40, 30);
    Probe* child = addChild(s, "child", {100, 100, 50, 50});
    Probe* outside = addChild(s, "outside", {700, 0, 50, 50});
    Probe* unclipped = addChild(s, "unclipped", {-20, 400, 100, 200});
    unclipped->cliptobounds = false;
    Probe* sibling = addChild(canvas, "sibling", {400, 0, 50, 50});
    sibling->cliptobounds = false;
    panel.setClipRect(0, 0, 480, 320);
    canvas->renderChildControls({0, 0});

    // Drawn in child space under the scale: 25 x 25 at offset + (50, 50) on the panel.
    EXPECT_EQ(child->drawnAt.x, 140);
    EXPECT_EQ(child->drawnAt.y, 130);
    EXPECT_EQ(rectText(child->screenRect), "90,80,25,25");
    EXPECT_EQ(rectText(child->clipWhenDrawn), "140,130,50,50");
    EXPECT_EQ(rectText(child->panelClipWhenDrawn), "90,80,25,25");
    // Beyond the virtual width: not drawn.
    EXPECT_EQ(outside->renders, 0);
    // A child that does not clip to its bounds gets the container's visible part, the clip the
    // canvas gave the container.
    EXPECT_EQ(unclipped->renders, 1);
    EXPECT_EQ(rectText(unclipped->clipWhenDrawn), "40,30,640,480");
    EXPECT_EQ(rectText(unclipped->panelClipWhenDrawn), "40,30,320,240");
    EXPECT_EQ(rectText(unclipped->screenRect), "30,230,50,100");
    // The sibling after the container is drawn unscaled under the clip the container found.
    EXPECT_EQ(sibling->renders, 1);
    EXPECT_EQ(rectText(sibling->screenRect), "400,0,50,50");
    EXPECT_EQ(rectText(sibling->panelClipWhenDrawn), "0,0,480,320");
    EXPECT_EQ(getCurrentTransform(), nullptr);

    // Each drawing on its own gives back the clip it found.
    panel.setClipRect(5, 6, 300, 300);
    s->renderChildControls({40, 30});
    EXPECT_EQ(rectText(panel.getClipRect()), "5,6,300,300");
    EXPECT_EQ(getCurrentTransform(), nullptr);
}

TEST_F(StretchCtrl, NothingIsDrawnForAnEmptySide) {
    const struct {
        const char* name;
        Point2I client;
        Point2I extent;
        bool fast;
    } rows[] = {
        {"no client width", {0, 480}, {320, 240}, false},
        {"negative client height", {640, -5}, {320, 240}, false},
        {"no extent height", {640, 480}, {320, 0}, false},
        {"no client width, fast", {0, 480}, {320, 240}, true},
        {"no extent width, fast", {640, 480}, {0, 240}, true},
    };
    for (const auto& row : rows) {
        GuiStretchCtrl* s = makeStretch();
        Probe* child = addChild(s, "child", {0, 0, 50, 50});
        addBitmap(s, "picture", {0, 0, 50, 50}, "red.png");
        s->fastchildrender = row.fast;
        s->setClientExtent(row.client);
        s->bounds.width = row.extent.x;
        s->bounds.height = row.extent.y;
        panel.clear();
        s->renderChildControls({40, 30});
        EXPECT_EQ(child->renders, 0) << row.name;
        EXPECT_TRUE(panel.calls.empty()) << row.name << ": " << drawing_test::describe(panel.calls[0]);
        canvas->clearControls();
    }
}

TEST_F(StretchCtrl, NormalAndFastPathsPaintTheSamePicture) {
    // Half scale: 240 x 160 over the 480 x 320 virtual size, at (20, 40).
    GuiStretchCtrl* s = makeStretch(20, 40, 240, 160);
    s->setClientExtent({480, 320});
    addBitmap(s, "red", {0, 0, 200, 100}, "red.png");
    addBitmap(s, "halves", {220, 0, 200, 100}, "halves.png");
    addBitmap(s, "green", {0, 120, 100, 100}, "green.png");
    addBitmap(s, "red again", {300, 200, 100, 100}, "red.png");

    TDrawingPanelPixelBuffer normal(nullptr, 480, 320, 2, 0);
    drawOnSoftware(normal);
    s->fastchildrender = true;
    TDrawingPanelPixelBuffer fast(nullptr, 480, 320, 2, 0);
    drawOnSoftware(fast);

    const struct {
        int x, y;
        uint32_t colour;
    } points[] = {
        {21, 41, 0xff0000u},   {118, 88, 0xff0000u},  {122, 41, 0u},         // red: (20, 40) to (120, 90)
        {131, 41, 0xff0000u},  {177, 88, 0xff0000u},  {183, 41, 0x0000ffu},  // halves: red, then blue
        {228, 88, 0x0000ffu},  {232, 60, 0u},                                // past the halves
        {21, 101, 0x00ff00u},  {68, 148, 0x00ff00u},  {72, 120, 0u},         // green: (20, 100) to (70, 150)
        {171, 141, 0xff0000u}, {218, 188, 0xff0000u}, {222, 192, 0u},        // red again
        {19, 41, 0u},          {100, 95, 0u},
    };
    for (const auto& p : points) {
        EXPECT_EQ(rgb(normal, p.x, p.y), p.colour) << "normal " << p.x << "," << p.y;
        EXPECT_EQ(rgb(fast, p.x, p.y), p.colour) << "fast " << p.x << "," << p.y;
    }
    // Away from the edges the two pictures are the same. At an edge the software panel's
    // triangles cover the far row and column too and place a magnified image's texel boundaries
    // by their own rule, a pixel off the blit's.
    int differing = 0;
    for (int y = 1; y < 319; ++y) {
        for (int x = 1; x < 479; ++x) {
            bool uniform = true;
            for (int dy = -1; dy <= 1; ++dy) {
                for (int dx = -1; dx <= 1; ++dx)
                    uniform = uniform && rgb(normal, x + dx, y + dy) == rgb(normal, x, y);
            }
            differing += uniform && rgb(normal, x, y) != rgb(fast, x, y);
        }
    }
    EXPECT_EQ(differing, 0);
    scene_test::writeFrame("gui_stretch_normal", normal);
    scene_test::writeFrame("gui_stretch_fast", fast);
}

// --- drawing, fast path ------------------------------------------------------------------------------

TEST_F(StretchCtrl, FastPathDrawsOneBatchPerImageInOrderOfFirstAppearance) {
    GuiStretchCtrl* s = makeStretch(40, 30);
    s->fastchildrender = true;
    addBitmap(s, "a1", {0, 0, 10, 20}, "Skins/A.PNG");
    auto* text = addChild<GuiTextCtrl>(s, "text", {0, 30, 100, 20});
    text->setText(TString("hello"));
    addChild(s, "plain", {0, 60, 10, 10});
    addBitmap(s, "b", {100, 0, 30, 30}, "b.png");
    addBitmap(s, "a2", {200, 50, 4, 6}, "a.png");
    addBitmap(s, "no image", {0, 0, 10, 10}, "");
    addBitmap(s, "folder only", {0, 0, 10, 10}, "pictures/");
    addBitmap(s, "missing", {0, 0, 10, 10}, "missing.png");
    addBitmap(s, "hidden", {0, 0, 10, 10}, "b.png")->visible = false;
    images.add("a.png", MemoryBitmaps::solid(8, 4, kRed));
    images.add("b.png", MemoryBitmaps::solid(3, 5, kBlue));

    panel.clear();
    s->renderChildControls({40, 30});
    ASSERT_EQ(drawing_test::describeAll(panel.calls),
              (std::vector<std::string>{"drawPolygon a.png 4,12", "drawPolygon b.png 4,6"}));
    // Two triangles per child, from the bottom-left corner; the children of a group in child order.
    const std::vector<float> a = {40,  50, 50,  50, 50,  30, 50,  30, 40,  30, 40,  50,
                                  240, 86, 244, 86, 244, 80, 244, 80, 240, 80, 240, 86};
    EXPECT_EQ(panel.calls[0].vertices, a);
    EXPECT_TRUE(panel.calls[0].hasTextureCoordinates);
    const std::vector<float> b = {140, 60, 170, 60, 170, 30, 170, 30, 140, 30, 140, 60};
    EXPECT_EQ(panel.calls[1].vertices, b);
    EXPECT_EQ(getCurrentTransform(), nullptr);
}

// A recording panel that keeps the texture coordinates and the transform of each polygon.
class PolygonPanel : public drawing_test::EffectRecordingPanel {
public:
    void drawPolygon(int mode, const float* vertices, int count, const TString& imageName,
                     const float* textureCoordinates) override {
        EffectRecordingPanel::drawPolygon(mode, vertices, count, imageName, textureCoordinates);
        texturePoints.assign(textureCoordinates, textureCoordinates + 2 * count);
        const TTransform2D* top = getCurrentTransform();
        scaleX = top ? top->m00 : 1;
        scaleY = top ? top->m11 : 1;
        double x = 40, y = 30;
        if (top) top->transformPoint(x, y);
        fixedX = x;
        fixedY = y;
    }
    std::vector<float> texturePoints;
    double scaleX = 0, scaleY = 0, fixedX = 0, fixedY = 0;
};

TEST_F(StretchCtrl, FastPathTextureCoordinatesAreImagePixelsUnderTheScale) {
    GuiStretchCtrl* s = makeStretch(40, 30, 320, 120);
    s->fastchildrender = true;
    images.add("odd.png", MemoryBitmaps::solid(5, 3, kGreen));
    addBitmap(s, "odd", {10, 10, 50, 50}, "odd.png");
    PolygonPanel recorder;
    setCurrentDrawingPanel(&recorder);
    s->renderChildControls({40, 30});
    setCurrentDrawingPanel(&panel);
    ASSERT_EQ(recorder.calls.size(), 1u);
    EXPECT_EQ(recorder.texturePoints, (std::vector<float>{0, 3, 5, 3, 5, 0, 5, 0, 0, 0, 0, 3}));
    // Scaled by (0.5, 0.25) about the container's corner.
    EXPECT_DOUBLE_EQ(recorder.scaleX, 0.5);
    EXPECT_DOUBLE_EQ(recorder.scaleY, 0.25);
    EXPECT_DOUBLE_EQ(recorder.fixedX, 40);
    EXPECT_DOUBLE_EQ(recorder.fixedY, 30);
}

TEST_F(StretchCtrl, FastPathKeepsItsScratchBetweenFrames) {
    // Groups that change from frame to frame (a child's image replaced, a child added) are
    // regrouped each frame from what the children hold then.
    GuiStretchCtrl* s = makeStretch();
    s->fastchildrender = true;
    GuiBitmapCtrl* first = addBitmap(s, "first", {0, 0, 10, 10}, "red.png");
    addBitmap(s, "second", {20, 0, 10, 10}, "green.png");
    const struct {
        const char* name;
        std::function<void()> change;
        std::vector<std::string> calls;
    } frames[] = {
        {"two images", [] {}, {"drawPolygon red.png 4,6", "drawPolygon green.png 4,6"}},
        {"first turns green",
         [&] { first->setBitmap(TString("green.png")); },
         {"drawPolygon green.png 4,12"}},
        {"a red child after them",
         [&] {
             addBitmap(s, "third", {40, 0, 10, 10}, "red.png");
         },
         {"drawPolygon green.png 4,12", "drawPolygon red.png 4,6"}},
        {"many children of one image",
         [&] {
             for (int i = 0; i < 40; ++i) addBitmap(s, "more", {i, 20, 5, 5}, "red.png");
         },
         {"drawPolygon green.png 4,12", "drawPolygon red.png 4,246"}},
    };
    for (const auto& frame : frames) {
        frame.change();
        panel.clear();
        s->renderChildControls({0, 0});
        EXPECT_EQ(drawing_test::describeAll(panel.calls), frame.calls) << frame.name;
    }
}

// --- the bitmap cache ------------------------------------------------------------------------------

TEST_F(StretchCtrl, ThroughTheBitmapCacheChildrenAreDrawnUnscaledIntoAVirtualSizedCache) {
    TDrawingPanelPixelBuffer software(nullptr, 480, 320, 2, 0);
    setCurrentDrawingPanel(&software);
    GuiStretchCtrl* s = makeStretch(40, 30);
    Probe* child = addChild(s, "child", {100, 100, 50, 50});
    s->setBitmapCache(true);
    canvas->renderChildControls({0, 0});
    setCurrentDrawingPanel(&panel);
    ASSERT_NE(s->cachePanel, nullptr);
    EXPECT_EQ(s->cacheExtent.x, 640);
    EXPECT_EQ(s->cacheExtent.y, 480);
    EXPECT_EQ(child->renders, 1);
    EXPECT_EQ(child->drawnAt.x, 100);
    EXPECT_EQ(child->drawnAt.y, 100);
    // Inside the cache points are unscaled; seen from the canvas they are scaled.
    const Point2D inCache = child->localToGlobal({0, 0}, true, true);
    EXPECT_EQ(inCache.x, 140);
    EXPECT_EQ(inCache.y, 130);
    const Point2D onCanvas = child->localToGlobal({0, 0}, true, false);
    EXPECT_EQ(onCanvas.x, 90);
    EXPECT_EQ(onCanvas.y, 80);
    s->setBitmapCache(false);
}

TEST_F(StretchCtrl, InsideACachedParentTheVisiblePartIsWhatTheCacheShows) {
    // The parent draws into its own copy, where the container's offset is (0, 0) whatever its
    // place on the canvas: the visible part comes from the clip inside the scale, not from the
    // canvas position of the clip's corners.
    TDrawingPanelPixelBuffer software(nullptr, 480, 320, 2, 0);
    setCurrentDrawingPanel(&software);
    GuiControl* parent = addControl(canvas, "parent", 100, 60, 320, 240);
    if (!parent->awake) parent->wake();
    auto* s = new GuiStretchCtrl(TString("stretch"));
    s->bounds = {0, 0, 320, 240};
    parent->addObject(s);
    Probe* corner = addChild(s, "corner", {560, 400, 50, 50});
    parent->setBitmapCache(true);
    canvas->renderChildControls({0, 0});
    setCurrentDrawingPanel(&panel);
    EXPECT_EQ(corner->renders, 1);
    EXPECT_EQ(rectText(corner->clipWhenDrawn), "560,400,50,50");
    EXPECT_EQ(rectText(corner->panelClipWhenDrawn), "280,200,25,25");
    parent->setBitmapCache(false);
}

// --- the local player's view -------------------------------------------------------------------------

TEST_F(StretchCtrl, TheLocalPlayersViewIsWidenedWhileTheChildrenDraw) {
    const struct {
        const char* name;
        bool player;
        RectI view;        // the player's view before
        RectI whileDrawn;  // what the child saw
    } rows[] = {
        {"small view", true, {0, 0, 100, 50}, {0, 0, 40 + 640, 30 + 480}},
        {"wide view", true, {5, 6, 1000, 100}, {5, 6, 1000, 30 + 480}},
        {"no player", false, {}, {}},
    };
    for (const auto& row : rows) {
        auto* player = new TPlayer(1);
        if (row.player) localPlayers().add(static_cast<TKelnoVar*>(player));
        player->viewX = row.view.x;
        player->viewY = row.view.y;
        player->viewWidth = row.view.width;
        player->viewHeight = row.view.height;
        GuiStretchCtrl* s = makeStretch(40, 30);
        Probe* child = addChild(s, "child", {0, 0, 50, 50});
        s->renderChildControls({40, 30});
        EXPECT_EQ(child->renders, 1) << row.name;
        EXPECT_EQ(rectText({double(child->viewWhenDrawn.x), double(child->viewWhenDrawn.y),
                            double(child->viewWhenDrawn.width), double(child->viewWhenDrawn.height)}),
                  rectText({double(row.whileDrawn.x), double(row.whileDrawn.y), double(row.whileDrawn.width),
                            double(row.whileDrawn.height)}))
            << row.name;
        // Put back afterwards.
        EXPECT_EQ(player->viewWidth, row.view.width) << row.name;
        EXPECT_EQ(player->viewHeight, row.view.height) << row.name;
        canvas->clearControls();
        localPlayers().clear();
        delete player;
    }
}

// --- the headless GL screen ------------------------------------------------------------------------

class StretchGles : public gui_gles_test::GuiGlesFixture {
protected:
    MemoryBitmaps images;
};

TEST_F(StretchGles, HalfScaleOnBothPathsAgreesWithTheSoftwarePanel) {
    images.add("red.png", MemoryBitmaps::solid(2, 2, kRed));
    images.add("halves.png", MemoryBitmaps::rgba(64, 2, [](int x, int) { return x < 32 ? kRed : kBlue; }));
    GuiControl* content = addControl(nullptr, "content", 0, 0, screen_test::kGameWidth,
                                     screen_test::kGameHeight, fillProfile("Ground", 0, 0, 0));
    canvas->setContentControl(content);
    auto* s = new GuiStretchCtrl(TString("stretch"));
    s->bounds = {20, 40, 240, 160};
    s->setClientExtent({480, 320});
    content->addObject(s);
    auto bitmap = [&](RectI r, const char* image) {
        auto* c = new GuiBitmapCtrl(TString("picture"));
        c->bounds = r;
        c->clientBounds = {0, 0, r.width, r.height};
        c->setBitmap(TString(image));
        s->addObject(c);
    };
    bitmap({0, 0, 200, 100}, "red.png");
    bitmap({220, 0, 200, 100}, "halves.png");
    bitmap({300, 200, 100, 100}, "red.png");
    if (!s->awake) s->wake();

    GuiCanvas* windowCanvas = windowCanvases().canvasForWindow(mainWindow());
    for (bool fast : {false, true}) {
        s->fastchildrender = fast;
        glClear(GL_COLOR_BUFFER_BIT);
        windowCanvases().processTimer(windowCanvas);
        canvas->addUpdateRect({0, 0, double(screen_test::kGameWidth), double(screen_test::kGameHeight)});
        windowCanvases().renderFrame(windowCanvas);
        // The panel's state contract holds after the batch.
        EXPECT_FALSE(glIsEnabled(GL_BLEND)) << fast;
        EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D)) << fast;
        const screen_test::Frame565 frame = screen_test::readGameFrame();
        gui_gles_test::writeGameFrame(fast ? "gui_stretch_fast_gles" : "gui_stretch_normal_gles", frame);
        const auto at = [&](int x, int y) { return frame[size_t(y) * screen_test::kGameWidth + x]; };
        const struct {
            int x, y;
            gui_gles_test::Rgb colour;
        } points[] = {
            {22, 42, {255, 0, 0}},   {118, 88, {255, 0, 0}},  {125, 60, {0, 0, 0}},   {132, 42, {255, 0, 0}},
            {177, 42, {255, 0, 0}},  {183, 42, {0, 0, 255}},  {228, 88, {0, 0, 255}}, {235, 60, {0, 0, 0}},
            {172, 142, {255, 0, 0}}, {218, 188, {255, 0, 0}}, {222, 192, {0, 0, 0}},  {10, 10, {0, 0, 0}},
        };
        for (const auto& p : points) {
            EXPECT_TRUE(gui_gles_test::near565(at(p.x, p.y), p.colour))
                << (fast ? "fast " : "normal ") << p.x << "," << p.y;
        }
    }
}

// --- scripts -------------------------------------------------------------------------------------------

class StretchScript : public vm_test::InterpFixture {
protected:
    StretchScript() { runner->setProtectedObject(1); }
    static std::string assign(const char* object, const char* member, const std::string& push) {
        return std::string("name \"") + object + "\"\nobj\npushs \"" + member + "\"\nmember\n" + push +
               "\nassign\n";
    }
};

TEST_F(StretchScript, ScriptsMakeAContainerByClassNameAndSetItsVirtualSize) {
    const std::string program =
        "pushs \"s\"\npushs \"GuiStretchCtrl\"\nnew\npop\npushs \"pic\"\npushs "
        "\"GuiBitmapCtrl\"\nnew\npop\n" +
        assign("s", "extent", "pushs \"240,160\"") + assign("s", "clientwidth", "pushn 480") +
        assign("s", "clientheight", "pushn 320") + assign("s", "fastchildrender", "pushn 1") +
        assign("pic", "bitmap", "pushs \"red.png\"") +
        "mark\nname \"pic\"\nobj\nname \"s\"\nobj\ncallm \"addcontrol\"\npop\npushn 0\nret";
    ASSERT_EQ(run(program), 3);
    auto* s = dynamic_cast<GuiStretchCtrl*>(world.universe()->findVar("s"));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->childCount(), 1);
    EXPECT_EQ(s->getExtent().x, 240);
    EXPECT_EQ(s->getExtent().y, 160);
    EXPECT_EQ(s->getClientExtent().x, 480);
    EXPECT_EQ(s->getClientExtent().y, 320);
    EXPECT_TRUE(s->fastchildrender);
    // The child's corner converts through the half scale.
    const Point2D g = s->childAt(0)->localToGlobal({100, 100}, true, false);
    EXPECT_EQ(g.x, 50);
    EXPECT_EQ(g.y, 50);
}

}  // namespace
}  // namespace stretch_ctrl_test
