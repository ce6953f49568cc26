// What the shell's drawn scenes share: the panel filled with one colour, the 3 x 2 frame set with
// six filled frames, the framed slide images and a wheel at rest on a row, and a desk fixture that
// puts a taskbar along the bottom of the canvas and opens the start menu above it under one skin.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "graphics/DrawOperations.h"
#include "graphics/DrawingStacks.h"
#include "graphics/FrameTime.h"
#include "graphics/ImageCache.h"
#include "gui/GuiCanvas.h"
#include "gui/shell/GuiFrameSetCtrl.h"
#include "gui/shell/GuiSlideShowCtrl.h"
#include "gui/shell/GuiStartMenuCtrl.h"
#include "gui/shell/GuiTaskbar.h"
#include "gui/shell/GuiTextListCtrl.h"
#include "gui/shell/tests/SlideShowTestSupport.h"
#include "gui/tests/SceneTestSupport.h"
#include "testing/graphics/MemoryBitmaps.h"

namespace shell_scene {

using scene_test::rgbAt;
using testing_support::MemoryBitmaps;

// 0xRRGGBB as an opaque colour.
inline ColorI rgba(uint32_t rgb) {
    return {uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb), 255};
}

// The current panel's top-left width x height filled with one colour, the colour stack as found.
inline void fillPanel(uint32_t rgb, int width, int height) {
    pushColorEffect(toColorF(rgba(rgb)), 1);
    Draw_Rectangle(0, 0, width, height);
    popColorTransform();
}

// --- the frame set -------------------------------------------------------------------------------

// The six frames' fills, in child order (row by row).
constexpr uint32_t kFrameColours[6] = {0xC04040, 0x40A040, 0x4060C0, 0xD0A030, 0x9050B0, 0x30A0A0};

// A set of three columns and two rows at r under parent, its six frames filled from
// `frameProfile(i)`, the set drawn with `look`.
template <class FrameProfile>
GuiFrameSetCtrl* addThreeByTwoFrames(GuiControl* parent, RectI r, GuiControlProfile* look,
                                     FrameProfile frameProfile) {
    auto* set = new GuiFrameSetCtrl(TString("set"));
    set->setProfile(look);
    set->resize({r.x, r.y}, {r.width, r.height});
    parent->addObject(set);
    if (!set->awake) set->wake();
    for (int i = 0; i < 6; ++i) {
        auto* frame = new GuiControl(TString(("frame" + std::to_string(i)).c_str()));
        frame->bounds = {0, 0, 10, 10};
        frame->clientBounds = {0, 0, 10, 10};
        frame->setProfile(frameProfile(i));
        set->addObject(frame);
    }
    set->setColumnCount(3);
    set->setRowCount(2);
    return set;
}

// --- the picture wheel ---------------------------------------------------------------------------

// The slide images are 102 x 96; the front row's corner sits at (W / 2 - 51, H / 2 - 48) of the
// wheel, the rows above and below at (W / 2 - 74, H / 2 -+ 137 - 48).
constexpr int kSlideWidth = 102, kSlideHeight = 96;
constexpr int kFrontLeft = -51, kFrontTop = -48, kNextLeft = -74, kNextDown = 137;
constexpr uint32_t kSlideFrame = 0xF0F0F0, kSlideBand = 0x101010;

// 0xRRGGBB of slide n's face.
inline uint32_t slideFace(int n) {
    return (0x203040u + uint32_t(n) * 0x140C08u) & 0xFFFFFFu;
}

using slide_show_test::slideName;

// Slide n: its face colour, a lighter frame two pixels wide and a dark diagonal band.
inline MemoryBitmaps::Factory slideImage(int n) {
    const uint32_t face = slideFace(n);
    return MemoryBitmaps::rgba(kSlideWidth, kSlideHeight, [face](int x, int y) -> uint32_t {
        if (x < 2 || y < 2 || x >= kSlideWidth - 2 || y >= kSlideHeight - 2)
            return MemoryBitmaps::opaque(kSlideFrame);
        if (std::abs((x - y) - 3) < 6) return MemoryBitmaps::opaque(kSlideBand);
        return MemoryBitmaps::opaque(face);
    });
}

using slide_show_test::addSlides;

// The row selected at once, without an animation, then one frame pass at frame time t.
inline void restOn(GuiSlideShowCtrl* wheel, int row, double t) {
    slide_show_test::selectAtOnce(wheel, row);
    frameTime = t;
    wheel->onPreRender();
}

// --- the desk: taskbar and start menu ------------------------------------------------------------

// The start menu's rows and how they look.
struct StartMenuLook {
    std::vector<std::pair<int, const char*>> rows;
    int hoveredRow;
    uint32_t hover, fill, border;
};

// A desk on the game-size canvas, its images from `loader` while the fixture lives; the menu
// closed and both skinned controls unstyled before the controls go.
class DeskScene : public scene_test::SceneFixture {
protected:
    explicit DeskScene(TBitmap* (*loader)(const TString&)) { setImageLoader(loader); }
    ~DeskScene() override {
        if (menu) menu->close();
        for (GuiControl* c : {static_cast<GuiControl*>(menu), static_cast<GuiControl*>(taskbar)}) {
            if (c) c->setStyle(nullptr);
        }
        canvas->clearControls();
        setImageLoader(nullptr);
    }

    // The canvas at the game size, its content control filled with the desk's colour.
    GuiControl* addDesk(const char* profileName, uint32_t colour) {
        canvas->resize({0, 0}, {screen_test::kGameWidth, screen_test::kGameHeight});
        GuiControl* content = addControl(nullptr, "content", 0, 0, screen_test::kGameWidth,
                                         screen_test::kGameHeight, profile(profileName, rgba(colour)));
        canvas->setContentControl(content);
        return content;
    }
    // The taskbar along the bottom, `height` high, with a plain start button on it.
    GuiTaskbar* addTaskbar(GuiControl* content, TGUIStyle* look, int height, uint32_t startButton) {
        taskbar = add(content, new GuiTaskbar(TString("taskbar")),
                      {0, screen_test::kGameHeight - height, screen_test::kGameWidth, height},
                      profile("StartTaskbar", {0, 0, 0, 0}));
        taskbar->setStyle(look);
        add(taskbar, new GuiControl(TString("startButton")), {3, 3, 96, height - 6},
            profile("StartButton", rgba(startButton)));
        return taskbar;
    }
    // The start menu opened at the taskbar's top-left corner (so above it), one row hovered.
    GuiStartMenuCtrl* openStartMenu(GuiControl* content, TGUIStyle* look, const StartMenuLook& rows) {
        // The menu's list takes the named profile when the menu is made.
        GuiControlProfile* list = profile("GuiTextListProfile", {0, 0, 0, 0});
        list->fontType = "arial";
        list->fontSize = 13;
        list->lineSpacing = 6;
        list->fillColorHL = rgba(rows.hover);
        list->fillColorNA = rgba(rows.hover);
        GuiControlProfile* frame = profile("GuiPopUpMenuProfile", rgba(rows.fill), 1, rgba(rows.border));
        frame->borderThickness = 1;
        menu = new GuiStartMenuCtrl(TString("start"));
        content->addObject(menu);
        menu->setStyle(look);
        for (const auto& [id, text] : rows.rows) menu->getList()->addEntry(id, TString(text));
        menu->openAt(nullptr, {0, taskbar ? taskbar->getPosition().y : screen_test::kGameHeight}, true);
        menu->getList()->mouseOverCell = {0, rows.hoveredRow};
        return menu;
    }

    GuiTaskbar* taskbar = nullptr;
    GuiStartMenuCtrl* menu = nullptr;
};

}  // namespace shell_scene
