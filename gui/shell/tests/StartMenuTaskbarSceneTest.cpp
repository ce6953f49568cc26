// A desktop on the 480 x 320 canvas under one skin: the taskbar along the bottom (its bar, tray and
// two grips, a start button on it) and the start menu opened at the taskbar's top-left corner, so
// above the point, with five programs (one hovered) in its program list beside the places list.
// Drawn on the software panel, checked at points and written as start_menu_taskbar.png under
// $KELNO_TEST_PNG_DIR (default /tmp/kelno-test-png/).
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>

#include "gui/controls/GuiScrollCtrl.h"
#include "gui/shell/tests/ShellSceneSupport.h"

namespace start_menu_scene_test {
namespace {

using scene_test::rgbAt;
using screen_test::kGameHeight;
using screen_test::kGameWidth;
using testing_support::MemoryBitmaps;
// A using-declaration at namespace scope can't name a static member of a class, so a constant
// function pointer gives the short name; the captureless lambdas below can call it.
constexpr auto opaque = MemoryBitmaps::opaque;

// Colours are 0xRRGGBB without alpha; opaque() turns them into pixels. All differ, so a checked
// point tells which part was drawn there. Keep them distinct when changing one.
constexpr uint32_t kDesk = 0x2E6E8E, kBarActive = 0x245EDC, kBarInactive = 0x7A8AA0, kTray = 0x1D8FE8,
                   kTrayEdge = 0x10407A, kGrip = 0x102A60, kStartButton = 0x3C9A4C, kPane = 0xE07B28,
                   kPaneEdge = 0xF4B070, kProg = 0xFFFFFF, kPlaces = 0xD3E5FA, kPlacesEdge = 0x95BDE7,
                   kMore = 0xF0F0F0, kMoreEdge = 0xC0C0C0, kBottom = 0x3A6FD8, kHover = 0x316AC5;
// The skin text below repeats these sizes as literals (48, 22, 36, 220, 140 and the margin 4), so
// a change here needs the same change there.
constexpr int kTaskbarHeight = 30, kPaneHeight = 48, kMoreHeight = 22, kBottomHeight = 36, kPanelWidth = 220,
              kProgWidth = 140, kMargin = 4;
// 320 - 30 = 290, the taskbar's first row and the line the menu's bottom must end on.
constexpr int kTaskbarTop = kGameHeight - kTaskbarHeight;

// The widths of the program list and the places list add up to the panel's: 140 + 80 = 220.
const char* const kSkinText =
    "[Taskbar.Horz]\nImage=sb_bar.png\n"
    "[Taskbar.TrayHorz]\nImage=sb_tray.png\nLeftWidth=2\n"
    "[Taskbar.RebarHorz]\nImage=sb_grip.png\n"
    "[StartPanel.UserPane]\nImage=sb_pane.png\nPartWidth=220\nPartHeight=48\nBottomHeight=2\n"
    "[StartPanel.ProgList]\nImage=sb_prog.png\nPartWidth=140\nPartHeight=10\nContentTop=4\nContentLeft=4\n"
    "ContentBottom=4\nContentRight=4\nFocusColour=0\nNormalColour=1\n"
    "[StartPanel.PlacesList]\nImage=sb_places.png\nPartWidth=80\nPartHeight=10\nLeftWidth=1\n"
    "[StartPanel.MorePrograms]\nImage=sb_more.png\nPartWidth=140\nPartHeight=22\nTopHeight=1\n"
    "[StartPanel.BottomBar]\nImage=sb_bottom.png\nPartWidth=220\nPartHeight=36\n"
    "[Colour0]\nR=255\nG=255\nB=255\n"
    "[Colour1]\nR=20\nG=20\nB=20\n";

// Built once, on the first call, and then shared; the keys must match the Image names in the skin
// text.
std::map<std::string, MemoryBitmaps::Factory>& generatedImages() {
    static std::map<std::string, MemoryBitmaps::Factory> images = [] {
        std::map<std::string, MemoryBitmaps::Factory> made;
        // Two frames: active, inactive.
        made["sb_bar.png"] =
            MemoryBitmaps::rgba(16, 30, [](int x, int) { return opaque(x < 8 ? kBarActive : kBarInactive); });
        // The two edge columns match LeftWidth=2 in the skin.
        made["sb_tray.png"] =
            MemoryBitmaps::rgba(16, 30, [](int x, int) { return opaque(x < 2 ? kTrayEdge : kTray); });
        // Dots down the middle, transparent around them.
        made["sb_grip.png"] = MemoryBitmaps::rgba(
            4, 20, [](int x, int y) { return (x == 1 || x == 2) && y % 4 < 2 ? opaque(kGrip) : 0u; });
        // Rows 46 and 47 are the edge: 48 high less BottomHeight=2.
        made["sb_pane.png"] =
            MemoryBitmaps::rgba(8, 48, [](int, int y) { return opaque(y >= 46 ? kPaneEdge : kPane); });
        made["sb_prog.png"] = MemoryBitmaps::solid(8, 8, opaque(kProg));
        // One edge column, as LeftWidth=1 says.
        made["sb_places.png"] =
            MemoryBitmaps::rgba(8, 8, [](int x, int) { return opaque(x < 1 ? kPlacesEdge : kPlaces); });
        // One edge row, as TopHeight=1 says.
        made["sb_more.png"] =
            MemoryBitmaps::rgba(8, 22, [](int, int y) { return opaque(y < 1 ? kMoreEdge : kMore); });
        made["sb_bottom.png"] = MemoryBitmaps::solid(8, 36, opaque(kBottom));
        return made;
    }();
    return images;
}

// A plain function because the fixture hands it to DeskScene's constructor; it reaches the images
// through generatedImages() instead of holding them.
TBitmap* loadSceneImage(const TString& name) {
    return MemoryBitmaps::loadMadeOrFile(generatedImages(), name);
}

class StartMenuTaskbarScene : public shell_scene::DeskScene {
protected:
    StartMenuTaskbarScene() : DeskScene(loadSceneImage) {}

    // The desk comes first because the taskbar and the menu are put on it, and both take the same
    // skin. The 1 passed with the five programs is the hovered row counted from 0, "Chat"; the
    // last check of the test relies on it.
    void buildScene() {
        GuiControl* content = addDesk("StartDesk", kDesk);
        TGUIStyle* look = skin("startbar-scene.uis", kSkinText);
        addTaskbar(content, look, kTaskbarHeight, kStartButton);
        openStartMenu(content, look,
                      {{{1, "Browser"}, {2, "Chat"}, {3, "Levels"}, {4, "Settings"}, {5, "Help"}},
                       1,
                       kHover,
                       kProg,
                       kPlacesEdge});
        canvas->repaint(true);
    }
};

TEST_F(StartMenuTaskbarScene, TheOpenMenuAboveTheTaskbar) {
    scene_test::EdgeMarkingPanel software;
    setCurrentDrawingPanel(&software);
    buildScene();
    // A fatal assertion inside a helper leaves only that helper, so the test has to stop here
    // itself before it uses the menu.
    ASSERT_FALSE(HasFatalFailure());
    windowCanvases().renderFrame(canvas);
    // Written ahead of the checks, so the picture is there to look at when one of them fails.
    scene_test::writeFrame("start_menu_taskbar", software);
    setCurrentDrawingPanel(nullptr);

    // Opened above the point, its bottom on the taskbar's top.
    ASSERT_TRUE(menu->isOpen);
    // Row height and frame size are read from the controls, so the expected height follows them:
    // 48 + 22 + 36 + 2 * 4 = 114 plus the five rows and their frame.
    const int rowHeight = menu->getList()->cellSize.y;
    const int scrollHeight = 5 * rowHeight + menu->scrollCtrl->getFrameSize().y;
    const int menuHeight = kPaneHeight + kMoreHeight + kBottomHeight + 2 * kMargin + scrollHeight;
    EXPECT_EQ(menu->getExtent().x, kPanelWidth);
    EXPECT_EQ(menu->getExtent().y, menuHeight);
    EXPECT_EQ(menu->getPosition().y, kTaskbarTop - menuHeight);
    EXPECT_EQ(menu->getPosition().x, 0);
    const int top = kTaskbarTop - menuHeight;
    // The rows' area starts below the user pane and the top margin, 48 + 4 = 52 under the menu's
    // top.
    const int listTop = top + kPaneHeight + kMargin;

    // The grip's dots are in image columns 1 and 2: x 109 is column 1, while 108 is the
    // transparent column 0 and shows the bar. Program list and places list meet at x 140, so that
    // column is the places list's edge. The more-programs bar starts at 290 - 36 - 22 = 232. x 2
    // lies inside the left margin of 4, where only the list's background shows.
    const struct {
        const char* name;
        int x, y;
        uint32_t colour;
    } points[] = {
        {"the desk", 400, 100, kDesk},
        {"the bar, active", 300, kTaskbarTop + 15, kBarActive},
        {"the tray's edge", kGameWidth - 128, kTaskbarTop + 15, kTrayEdge},
        {"the tray", kGameWidth - 60, kTaskbarTop + 15, kTray},
        {"the left grip's dot", 109, kTaskbarTop + 2, kGrip},
        {"left of the grip's dots", 108, kTaskbarTop + 2, kBarActive},
        {"the right grip's dot", kGameWidth - 120 + 2, kTaskbarTop + 2, kGrip},
        {"the start button", 50, kTaskbarTop + 15, kStartButton},
        {"the user pane", 100, top + 20, kPane},
        {"the user pane's lower edge", 100, top + kPaneHeight - 1, kPaneEdge},
        {"the places list's edge", kProgWidth, listTop + 10, kPlacesEdge},
        {"the places list", 180, listTop + 10, kPlaces},
        {"the more-programs edge", 60, kTaskbarTop - kBottomHeight - kMoreHeight, kMoreEdge},
        {"the more-programs bar", 60, kTaskbarTop - kBottomHeight - kMoreHeight + 10, kMore},
        {"the bottom bar", 100, kTaskbarTop - 10, kBottom},
        {"the program list left of the rows", 2, listTop + 10, kProg},
    };
    for (const auto& p : points) EXPECT_EQ(rgbAt(software, p.x, p.y), p.colour) << p.name;
    // The hovered row's fill, left of its text.
    const Point2D row = menu->getList()->localToGlobal({1.0, rowHeight * 1.5}, true, false);
    // 1.5 row heights down is the middle of row 1, the hovered one.
    EXPECT_EQ(rgbAt(software, int(row.x), int(row.y)), kHover);
    EXPECT_GE(row.y, listTop);
}

}  // namespace
}  // namespace start_menu_scene_test
