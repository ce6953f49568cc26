// GuiBitmapCtrl: its script table ("bitmap", "tile"/"wrap", "setBitmap", "setValue") and the
// names it keeps, what it asks of the panel (stretched, tiled from the origin, faded by the
// profile), when it asks for a repaint, waking active, and the arrival of its image file. Drawn
// on the recording panel and, for the fade, on the headless GLES screen (written as PNG under
// $KELNO_TEST_PNG_DIR).
#include <GLES/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "graphics/ImageCache.h"
#include "graphics/TWindow.h"
#include "graphics/hooks.h"
#include "graphics/tests/ScreenTestSupport.h"
#include "gui/controls/GuiBitmapCtrl.h"
#include "gui/tests/DrawingTestSupport.h"
#include "gui/tests/GuiGlesSupport.h"
#include "gui/tests/GuiTestSupport.h"
#include "script/TObjectCreator.h"
#include "testing/graphics/GlesFixture.h"

namespace bitmap_ctrl_test {
namespace {

using drawing_test::EffectRecordingPanel;
using gui_test::str;
using testing_support::MemoryBitmaps;

class BitmapCtrl : public drawing_test::RecordedGuiFixture {
protected:
    BitmapCtrl() {
        images.add("wide.png", MemoryBitmaps::solid(4, 3, 0xff0000ffu));
        images.add("thin.png", MemoryBitmaps::solid(1, 8, 0x00ff00ffu));
        images.add("flat.png", MemoryBitmaps::solid(8, 1, 0x00ff00ffu));
        control = new GuiBitmapCtrl(TString("picture"));
        control->bounds = {10, 20, 40, 30};
        control->clientBounds = {0, 0, 40, 30};
        gui_test::recordEvents(control, "picture");
    }
    ~BitmapCtrl() override {
        if (!control->getParent()) delete control;
    }

    TScriptProperty* entry(const char* name) {
        TScriptProperty* found = control->classTable->findProperty(TString(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    std::string read(const char* property) {
        TScriptProperty* e = entry(property);
        return e ? str(e->readString(control)) : "";
    }
    void write(const char* property, const char* value) {
        if (TScriptProperty* e = entry(property)) e->writeString(control, TString(value));
    }
    void call(const char* method, std::vector<TNativeValue> arguments) {
        TScriptProperty* e = entry(method);
        ASSERT_TRUE(e && e->function) << method;
        arguments.insert(arguments.begin(), TNativeValue::ofObject(control));
        e->function(arguments);
    }

    std::vector<std::string> described() const { return drawing_test::describeAll(panel.calls); }

    MemoryBitmaps images;
    GuiBitmapCtrl* control = nullptr;
};

TEST_F(BitmapCtrl, ScriptClassAndCreator) {
    EXPECT_EQ(str(control->getObjectType()), "GuiBitmapCtrl");
    EXPECT_EQ(str(control->classTable->parentName), "GuiControl");
    TObjectCreator* creator = TObjectCreator::find(TString("GuiBitmapCtrl"));
    ASSERT_NE(creator, nullptr);
    TKelnoVar* made = creator->function(TString("made"));
    auto* bitmap = dynamic_cast<GuiBitmapCtrl*>(made);
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(str(bitmap->getBitmap()), "");
    EXPECT_FALSE(bitmap->getTile());
    EXPECT_EQ(bitmap->getStartPoint().x, 0);
    EXPECT_EQ(bitmap->getStartPoint().y, 0);
    delete bitmap;
    // The inherited control entries are there too.
    EXPECT_NE(control->classTable->findProperty(TString("extent")), nullptr);
}

TEST_F(BitmapCtrl, NamesAreKeptAsWrittenAndLookedUpLowerCased) {
    // Scripts read back what they wrote; the image cache and the download watch get the file
    // name alone in lower case, or a URL unchanged.
    const struct {
        const char* written;
        const char* image;
    } cases[] = {
        {"Skins/Big.PNG", "big.png"},
        {"C:\\Data\\Door.Png", "door.png"},
        {"../../etc/Passwd", "passwd"},
        {"http://Example.COM/Pics/Big.PNG", "http://Example.COM/Pics/Big.PNG"},
        {"", ""},
    };
    for (const auto& c : cases) {
        write("bitmap", c.written);
        EXPECT_EQ(read("bitmap"), c.written);
        EXPECT_EQ(str(control->getImageName()), c.image) << c.written;
    }
    call("setBitmap", {TNativeValue::ofText(TString("Other/Wide.PNG"))});
    EXPECT_EQ(read("bitmap"), "Other/Wide.PNG");
    EXPECT_EQ(str(control->getImageName()), "wide.png");
}

TEST_F(BitmapCtrl, ChangesAskForARepaintOnlyWhenSomethingChanged) {
    // Each step: what it does, and whether the control is dirty after it (cleared before).
    const struct {
        const char* what;
        std::function<void()> step;
        bool dirty;
    } steps[] = {
        {"setValue 0,0 on a new control",
         [&] {
             call("setValue", {TNativeValue::ofInt(0), TNativeValue::ofInt(0)});
         },
         false},
        {"setValue 5,-3",
         [&] {
             call("setValue", {TNativeValue::ofInt(5), TNativeValue::ofInt(-3)});
         },
         true},
        {"setValue 5,-3 again",
         [&] {
             call("setValue", {TNativeValue::ofInt(5), TNativeValue::ofInt(-3)});
         },
         false},
        {"setBitmap a.png", [&] { call("setBitmap", {TNativeValue::ofText(TString("a.png"))}); }, true},
        {"setBitmap a.png again", [&] { call("setBitmap", {TNativeValue::ofText(TString("a.png"))}); },
         false},
        // Letter case counts for the stored name.
        {"bitmap A.png", [&] { write("bitmap", "A.png"); }, true},
        {"tile true", [&] { write("tile", "1"); }, true},
        {"tile true again", [&] { write("tile", "1"); }, false},
        {"wrap true (the same field)", [&] { write("wrap", "1"); }, false},
        {"wrap false", [&] { write("wrap", "0"); }, true},
    };
    for (const auto& s : steps) {
        control->dirty = false;
        s.step();
        EXPECT_EQ(control->dirty, s.dirty) << s.what;
    }
    EXPECT_EQ(control->getStartPoint().x, 5);
    EXPECT_EQ(control->getStartPoint().y, -3);
    EXPECT_EQ(read("bitmap"), "A.png");
    // "wrap" and "tile" read the same field.
    write("wrap", "1");
    EXPECT_TRUE(control->getTile());
    EXPECT_EQ(read("tile"), read("wrap"));
    write("tile", "0");
    EXPECT_EQ(read("tile"), read("wrap"));
    EXPECT_FALSE(control->getTile());
}

TEST_F(BitmapCtrl, DrawsStretchedOrTiledFromTheOrigin) {
    auto* child = addControl(nullptr, "child", 2, 3, 5, 6, fillProfile("ChildFill", 1, 2, 3));
    control->addObject(child);
    child->wake();
    // Each case: bitmap, tile, origin, and the image calls the control makes at offset (10, 20).
    const struct {
        const char* bitmap;
        bool tile;
        Point2I origin;
        std::vector<std::string> drawn;
    } cases[] = {
        {"Wide.png", false, {0, 0}, {"drawImage wide.png 10,20,40,30,0,0,4,3"}},
        {"Pics/WIDE.png", true, {0, 0}, {"drawTiledImage wide.png 10,20,40,30,0,0,4,3,0,0"}},
        // The origin (3, -2) on a 4 x 3 image: the grid starts 3 and 1 pixels into the image, so
        // the first column is 1 wide and the first row 2 high.
        {"wide.png",
         true,
         {3, -2},
         {"drawTiledImage wide.png 10,20,1,2,3,1,1,2,0,0", "drawTiledImage wide.png 11,20,39,2,0,1,4,2,0,0",
          "drawTiledImage wide.png 10,22,1,28,3,0,1,3,0,0",
          "drawTiledImage wide.png 11,22,39,28,0,0,4,3,0,0"}},
        // Tiling an image 1 pixel wide or high would be a draw per pixel: it is stretched.
        {"thin.png", true, {0, 0}, {"drawImage thin.png 10,20,40,30,0,0,1,8"}},
        {"flat.png", true, {0, 0}, {"drawImage flat.png 10,20,40,30,0,0,8,1"}},
    };
    for (const auto& c : cases) {
        control->setBitmap(TString(c.bitmap));
        control->setTile(c.tile);
        control->setValue(c.origin.x, c.origin.y);
        panel.clear();
        control->onRender({10, 20});
        const std::vector<std::string> calls = described();
        std::vector<std::string> drawn;
        size_t lastImage = 0;
        for (size_t i = 0; i < calls.size(); ++i) {
            if (calls[i].rfind("drawImage", 0) == 0 || calls[i].rfind("drawTiledImage", 0) == 0) {
                drawn.push_back(calls[i]);
                lastImage = i;
            }
        }
        EXPECT_EQ(drawn, c.drawn) << c.bitmap;
        // The child after the image, over it.
        const auto childFill = std::find(calls.begin(), calls.end(), "drawRectangle 12,23,5,6,0");
        ASSERT_NE(childFill, calls.end()) << c.bitmap;
        EXPECT_GT(size_t(childFill - calls.begin()), lastImage) << c.bitmap;
    }
}

TEST_F(BitmapCtrl, WithoutAnImageTheBaseDrawingRuns) {
    control->setProfile(fillProfile("Filled", 9, 8, 7));
    panel.clear();
    control->onRender({10, 20});
    EXPECT_EQ(described(), (std::vector<std::string>{"drawRectangle 10,20,40,30,0"}));
    // A named image that no loader knows draws nothing, not even the fill.
    control->setBitmap(TString("missing.png"));
    panel.clear();
    control->onRender({10, 20});
    EXPECT_TRUE(panel.calls.empty());
}

TEST_F(BitmapCtrl, TheProfileTransparencyFadesTheImage) {
    control->setBitmap(TString("wide.png"));
    // Without a profile: opaque, no colour effect.
    panel.clear();
    control->onRender({0, 0});
    ASSERT_EQ(panel.effects.size(), 1u);
    EXPECT_EQ(panel.effects[0].depth, 0);
    EXPECT_EQ(panel.effects[0].a, 1.0f);

    GuiControlProfile* profile = addProfile("Faded");
    profile->transparency = 0.5f;
    control->setProfile(profile);
    panel.clear();
    control->onRender({0, 0});
    ASSERT_EQ(panel.effects.size(), 1u);
    EXPECT_EQ(panel.effects[0].depth, 1);
    EXPECT_EQ(panel.effects[0].mode, 1);
    EXPECT_FLOAT_EQ(panel.effects[0].a, 0.5f);
    EXPECT_FLOAT_EQ(panel.effects[0].r, 1.0f);
    // The effect is taken off again.
    EXPECT_EQ(colorTransformStack()->count(), 0);

    profile->transparency = 1.0f;
    panel.clear();
    control->onRender({0, 0});
    ASSERT_EQ(panel.effects.size(), 1u);
    EXPECT_EQ(panel.effects[0].depth, 0);
}

TEST_F(BitmapCtrl, AProfileThatNeverSetsTransparencyDrawsTheImageOpaque) {
    control->setBitmap(TString("wide.png"));
    const struct {
        const char* name;
        const char* profileName;
    } cases[] = {
        {"the template itself", "GuiDefaultProfile"},
        {"a profile made after the template, copying it", "Plain"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GuiControlProfile* profile = addProfile(c.profileName);
        EXPECT_FLOAT_EQ(profile->transparency, 1.0f);
        control->setProfile(profile);
        panel.clear();
        control->onRender({0, 0});
        // Drawn at full opacity: no fading colour effect around the image.
        ASSERT_EQ(panel.effects.size(), 1u);
        EXPECT_EQ(panel.effects[0].depth, 0);
        EXPECT_EQ(panel.effects[0].a, 1.0f);
    }
}

TEST_F(BitmapCtrl, WakingMakesItActive) {
    // Switched off while asleep: active again once it wakes.
    ASSERT_FALSE(control->awake);
    write("active", "0");
    EXPECT_FALSE(control->active);
    canvas->addObject(control);
    ASSERT_TRUE(control->awake);
    EXPECT_TRUE(control->active);
    // Switched off while awake it stays off; waking again turns it on.
    control->setActive(false);
    EXPECT_FALSE(control->active);
    EXPECT_FALSE(control->onWake());
    EXPECT_FALSE(control->active);
    control->sleep();
    control->wake();
    EXPECT_TRUE(control->active);
}

TEST_F(BitmapCtrl, TheArrivalOfItsImageRepaintsIt) {
    // Each case: the stored name, the file that arrives, whether the control takes it.
    const struct {
        const char* bitmap;
        const char* arrived;
        bool taken;
    } cases[] = {
        {"Skins/Big.PNG", "big.png", true},
        {"big.png", "big.png", true},
        {"Skins/Big.PNG", "Big.PNG", false},
        {"Skins/Big.PNG", "small.png", false},
        {"http://Host/Big.PNG", "http://Host/Big.PNG", true},
        {"http://Host/Big.PNG", "big.png", false},
        {"", "", false},
    };
    canvas->addObject(control);
    for (const auto& c : cases) {
        control->setBitmap(TString(c.bitmap));
        control->dirty = false;
        EXPECT_EQ(control->onFileDownloaded(TString(c.arrived)), c.taken) << c.bitmap << " / " << c.arrived;
        EXPECT_EQ(control->dirty, c.taken) << c.bitmap << " / " << c.arrived;
    }
    // A parent hears of it from its child.
    auto* parent = addControl(canvas, "parent", 0, 0, 100, 100);
    parent->addObject(control);
    control->setBitmap(TString("Door.PNG"));
    control->dirty = false;
    EXPECT_TRUE(parent->onFileDownloaded(TString("door.png")));
    EXPECT_TRUE(control->dirty);
}

// The fade on the headless GLES screen: a red picture without profile over a blue ground, and
// one whose profile's transparency is 0.5 (the software panel does not tint images).
class BitmapCtrlGles : public gui_gles_test::GuiGlesFixture {
protected:
    GuiBitmapCtrl* addBitmap(GuiControl* parent, const char* name, RectI r, const char* image) {
        auto* c = new GuiBitmapCtrl(TString(name));
        c->bounds = r;
        c->clientBounds = {0, 0, r.width, r.height};
        c->setBitmap(TString(image));
        parent->addObject(c);
        return c;
    }
    MemoryBitmaps images;
};

TEST_F(BitmapCtrlGles, HalfTransparentOverTheGround) {
    images.add("red.png", MemoryBitmaps::solid(2, 2, 0xff0000ffu));
    GuiControl* content = addControl(nullptr, "content", 0, 0, screen_test::kGameWidth,
                                     screen_test::kGameHeight, fillProfile("Ground", 0, 0, 255));
    canvas->setContentControl(content);
    GuiBitmapCtrl* opaque = addBitmap(content, "opaque", {40, 40, 100, 80}, "Red.PNG");
    GuiBitmapCtrl* faded = addBitmap(content, "faded", {200, 40, 100, 80}, "red.png");
    ASSERT_EQ(opaque->getProfile(), nullptr);
    GuiControlProfile* half = addProfile("Half");
    half->transparency = 0.5f;
    faded->setProfile(half);

    GuiCanvas* windowCanvas = windowCanvases().canvasForWindow(mainWindow());
    windowCanvases().processTimer(windowCanvas);
    windowCanvases().renderFrame(windowCanvas);
    const screen_test::Frame565 frame = screen_test::readGameFrame();
    gui_gles_test::writeGameFrame("gui_bitmap_ctrl_fade_gles", frame);
    const auto at = [&](int x, int y) { return frame[size_t(y) * screen_test::kGameWidth + x]; };
    EXPECT_TRUE(gui_gles_test::near565(at(10, 10), {0, 0, 255}));
    EXPECT_TRUE(gui_gles_test::near565(at(90, 80), {255, 0, 0}));
    EXPECT_TRUE(gui_gles_test::near565(at(250, 80), {128, 0, 128}));
}

}  // namespace
}  // namespace bitmap_ctrl_test
