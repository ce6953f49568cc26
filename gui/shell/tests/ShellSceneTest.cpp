// The shell on one 480 x 320 canvas under the demo set's skin "toon.wba": a 3 x 2 frame set at the
// top left, the picture wheel of ten slides at rest on row 3 on the right, the taskbar along the
// bottom and the start menu open above it. Drawn on the software panel, checked at a few points per
// control (colours from the skin's sheets and the profiles) and written as shell_scene.png under
// $KELNO_TEST_PNG_DIR (default /tmp/kelno-test-png/).
#include <gtest/gtest.h>

#include <tuple>

#include <algorithm>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "graphics/FrameTime.h"
#include "gui/shell/tests/ShellSceneSupport.h"

namespace shell_scene_test {
namespace {

using scene_test::EdgeMarkingPanel;
using screen_test::kGameHeight;
using screen_test::kGameWidth;
using shell_scene::MemoryBitmaps;
using shell_scene::rgbAt;

constexpr uint32_t kDesk = 0x2E6E8E, kStartButton = 0x3C9A4C, kSetFill = 0x303848, kHover = 0x316AC5,
                   kGrey = 0x808080;
// The skin's colours, as its sheets draw them.
constexpr uint32_t kBarLit = 0x8AB0FF, kBarFace = 0x3A6AD0, kBarShade = 0x24448C, kGripDot = 0x1A2440,
                   kWellOutline = 0x303848, kWellShadow = 0x8A8070, kWellFace = 0xF4ECD8,
                   kWellLight = 0xFFFAF0, kPaneFace = 0xE0902A, kPaneLit = 0xFFD890, kPaneShade = 0xA05A10,
                   kListFace = 0xFFFAF0, kMoreFace = 0xD8CCB4, kMoreLine = 0x8A8070, kBottomFace = 0x3A6AD0,
                   kBottomShade = 0x24448C;
// The skin's sizes: the taskbar's tray and grips, the start panel's parts.
constexpr int kTaskbarHeight = 30, kTaskbarTop = kGameHeight - kTaskbarHeight;
constexpr int kPanelWidth = 200, kPaneHeight = 40, kProgWidth = 120, kMoreHeight = 20, kBottomHeight = 28;
constexpr RectI kSetArea{8, 8, 196, 120};
constexpr RectI kWheelArea{208, 0, kGameWidth - 208, kTaskbarTop};

TBitmap* loadSceneImage(const TString& name) {
    static const std::map<std::string, MemoryBitmaps::Factory> slides = [] {
        std::map<std::string, MemoryBitmaps::Factory> made;
        for (int n = 0; n < 10; ++n) made[shell_scene::slideName(n)] = shell_scene::slideImage(n);
        return made;
    }();
    return MemoryBitmaps::loadMadeOrFile(slides, name);
}

class ShellScene : public shell_scene::DeskScene {
protected:
    ShellScene() : DeskScene(loadSceneImage), savedFrameTime_(frameTime) { clearImageCache(); }
    ~ShellScene() override { frameTime = savedFrameTime_; }

    void buildScene() {
        GuiControl* content = addDesk("ShellDesk", kDesk);
        content->setStyleName("toon.wba");
        TGUIStyle* look = content->getStyle();
        ASSERT_NE(look, nullptr);

        GuiControlProfile* setLook = profile("ShellFrameSet", shell_scene::rgba(kSetFill), 1);
        set = shell_scene::addThreeByTwoFrames(content, kSetArea, setLook, [this](int i) {
            return profile(("ShellFrame" + std::to_string(i)).c_str(),
                           shell_scene::rgba(shell_scene::kFrameColours[i]));
        });

        wheel = add(content, new GuiSlideShowCtrl(TString("wheel")), kWheelArea);
        wheel->scrollonvisible = false;
        if (!wheel->awake) wheel->wake();
        shell_scene::addSlides(wheel, 10);
        shell_scene::restOn(wheel, 3, 100.0);

        addTaskbar(content, look, kTaskbarHeight, kStartButton);
        openStartMenu(content, look,
                      {{{1, "Levels"}, {2, "Chat"}, {3, "Settings"}}, 1, kHover, 0xFFFFFF, 0x8A8070});
        canvas->repaint(true);
    }

    GuiFrameSetCtrl* set = nullptr;
    GuiSlideShowCtrl* wheel = nullptr;

private:
    double savedFrameTime_;
};

using scene_test::expectPoints;
using scene_test::Point;

TEST_F(ShellScene, FramesWheelTaskbarAndOpenStartMenu) {
    EdgeMarkingPanel software;
    setCurrentDrawingPanel(&software);
    buildScene();
    ASSERT_FALSE(HasFatalFailure());
    windowCanvases().renderFrame(canvas);
    scene_test::writeFrame("shell_scene", software);
    setCurrentDrawingPanel(nullptr);

    // Each control keeps to its own area: the menu opened above the taskbar, under the frame set.
    ASSERT_TRUE(menu->isOpen);
    const int top = menu->getPosition().y;
    EXPECT_EQ(menu->getPosition().x, 0);
    EXPECT_EQ(menu->getExtent().x, kPanelWidth);
    EXPECT_EQ(top + menu->getExtent().y, kTaskbarTop);
    EXPECT_GT(top, kSetArea.y + kSetArea.height);
    ASSERT_EQ(wheel->selectedRow, 3);
    ASSERT_FALSE(wheel->isAnimating());

    SCOPED_TRACE("the taskbar");
    expectPoints(
        software,
        {
            {"the bar's lit top", 300, kTaskbarTop, kBarLit},
            {"the bar, active", 300, kTaskbarTop + 15, kBarFace},
            {"the bar's shaded bottom", 300, kGameHeight - 1, kBarShade},
            {"the start button", 50, kTaskbarTop + 15, kStartButton},
            {"the left grip's dot", GuiTaskbar::kGripLeft + 1, kTaskbarTop + 2, kGripDot},
            {"left of the grip's dots", GuiTaskbar::kGripLeft, kTaskbarTop + 2, kBarFace},
            {"the right grip's dot", kGameWidth - GuiTaskbar::kGripFromRight + 1, kTaskbarTop + 2, kGripDot},
            {"the tray's outline", kGameWidth - GuiTaskbar::kTrayWidth, kTaskbarTop + 15, kWellOutline},
            {"the tray's shadow", kGameWidth - GuiTaskbar::kTrayWidth + 1, kTaskbarTop + 15, kWellShadow},
            {"the tray", kGameWidth - 60, kTaskbarTop + 15, kWellFace},
            {"the tray's lit side", kGameWidth - 2, kTaskbarTop + 15, kWellLight},
        });

    SCOPED_TRACE("the start menu");
    const int listTop = top + kPaneHeight;
    expectPoints(software,
                 {
                     {"the user pane's lit top", 100, top, kPaneLit},
                     {"the user pane", 100, top + 20, kPaneFace},
                     {"the user pane's lower edge", 100, listTop - 1, kPaneShade},
                     {"the program list left of the rows", 1, listTop + 10, kListFace},
                     {"the places well's outline", kProgWidth, listTop + 10, kWellOutline},
                     {"the places well", 160, listTop + 10, kWellFace},
                     {"the more-programs line", 60, kTaskbarTop - kBottomHeight - kMoreHeight, kMoreLine},
                     {"the more-programs bar", 60, kTaskbarTop - kBottomHeight - 10, kMoreFace},
                     {"the bottom bar's shaded top", 100, kTaskbarTop - kBottomHeight, kBottomShade},
                     {"the bottom bar", 100, kTaskbarTop - 10, kBottomFace},
                 });
    // The hovered row's fill, left of its text, within the program list.
    const int rowHeight = menu->getList()->cellSize.y;
    const Point2D row = menu->getList()->localToGlobal({1.0, rowHeight * 1.5}, true, false);
    EXPECT_EQ(rgbAt(software, int(row.x), int(row.y)), kHover);
    EXPECT_GE(int(row.y), listTop);
    EXPECT_LT(int(row.y), kTaskbarTop - kBottomHeight - kMoreHeight);

    SCOPED_TRACE("the frame set");
    ASSERT_EQ(set->columnOffsets.size(), 3u);
    ASSERT_EQ(set->rowOffsets.size(), 2u);
    std::vector<Point> frames;
    for (int i = 0; i < 6; ++i) {
        frames.push_back({"a frame", kSetArea.x + set->columnOffsets[size_t(i % 3)] + 20,
                          kSetArea.y + set->rowOffsets[size_t(i / 3)] + 20, shell_scene::kFrameColours[i]});
    }
    // The strips end one border before the next frame's offset, in the set's default grey.
    frames.push_back(
        {"the first column strip", kSetArea.x + set->columnOffsets[1] - 2, kSetArea.y + 40, kGrey});
    frames.push_back({"the row strip", kSetArea.x + 40, kSetArea.y + set->rowOffsets[1] - 2, kGrey});
    frames.push_back({"below the set", kSetArea.x + 40, kSetArea.y + kSetArea.height, kDesk});
    expectPoints(software, frames);

    SCOPED_TRACE("the wheel");
    const int midX = kWheelArea.x + kWheelArea.width / 2, midY = kWheelArea.y + kWheelArea.height / 2;
    const int fx = midX + shell_scene::kFrontLeft, fy = midY + shell_scene::kFrontTop;
    const int nx = midX + shell_scene::kNextLeft;
    expectPoints(software,
                 {
                     {"the front slide's frame", fx, fy, shell_scene::kSlideFrame},
                     {"the front slide", fx + 80, fy + 20, shell_scene::slideFace(3)},
                     {"the front slide's band", fx + 50, fy + 47, shell_scene::kSlideBand},
                     {"left of the front slide", fx - 1, fy + 20, kDesk},
                     {"the gap over the reflection", fx + 80, fy + shell_scene::kSlideHeight + 1, kDesk},
                 });
    // Rows 2 and 4 from their panels, faded towards the desk by the fade's alpha.
    for (const auto& [name, x, y, face] :
         {std::tuple{"row 2 above", nx + 10, midY - shell_scene::kNextDown - 8, shell_scene::slideFace(2)},
          std::tuple{"row 4 below", nx + 10, midY + shell_scene::kNextDown - 48 + 20,
                     shell_scene::slideFace(4)}}) {
        const uint32_t got = rgbAt(software, x, y);
        bool inside = got != face && got != kDesk;
        for (int shift : {16, 8, 0}) {
            const uint32_t g = (got >> shift) & 0xff, f = (face >> shift) & 0xff, d = (kDesk >> shift) & 0xff;
            inside = inside && g >= std::min(f, d) && g <= std::max(f, d);
        }
        EXPECT_TRUE(inside) << name << " at " << x << "," << y;
    }
    // Under the front slide its reflection: darker than the slide, lighter than nothing.
    const uint32_t reflected = rgbAt(software, fx + 80, fy + shell_scene::kSlideHeight + 12);
    EXPECT_NE(reflected, kDesk);
    EXPECT_LT(reflected >> 16, shell_scene::slideFace(3) >> 16);
    // Nothing of rows 0, 1, 5 and beyond: the wheel's left strip is the desk throughout.
    for (int y = 0; y < kTaskbarTop; y += 8) EXPECT_EQ(rgbAt(software, kWheelArea.x + 2, y), kDesk) << y;
}

}  // namespace
}  // namespace shell_scene_test
