// The shell's lists on the 480 x 320 canvas: a two-column text list in a framed scroll control
// (file icons drawn into the rows' icon panels, one row selected, one under the pointer, one
// inactive), a menu bar across the top with its "File" menu open over the list's first rows, and
// a combo box near the bottom edge with its list open upward. Drawn on the software panel,
// checked at points and written as lists_scene_software.png under $KELNO_TEST_PNG_DIR (default
// /tmp/kelno-test-png/), then on the headless GLES screen (lists_scene_gles.png), whose frame
// agrees with the software picture one step per 5-6-5 field off glyph and line edges.
#include <GLES/gl.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "display/TDrawingPanel.h"
#include "graphics/ImageCache.h"
#include "graphics/TDrawingPanelPort.h"
#include "graphics/hooks.h"
#include "graphics/tests/ScreenTestSupport.h"
#include "gui/GuiCanvas.h"
#include "gui/GuiControlProfile.h"
#include "gui/controls/GuiScrollCtrl.h"
#include "gui/shell/GuiMenuCtrl.h"
#include "gui/shell/GuiPopUpMenuCtrl.h"
#include "gui/shell/GuiTextListCtrl.h"
#include "gui/tests/DrawingTestSupport.h"
#include "gui/tests/SceneTestSupport.h"
#include "testing/graphics/MemoryBitmaps.h"

namespace lists_scene_test {
namespace {

using gui_test::str;
using scene_test::rgbAt;
using screen_test::Frame565;
using screen_test::kGameHeight;
using screen_test::kGameWidth;
using testing_support::MemoryBitmaps;
constexpr auto opaque = MemoryBitmaps::opaque;

// --- colours and places --------------------------------------------------------------------------

constexpr uint32_t kDesk = 0x3E4A5C, kBar = 0xD8DCE4, kBarText = 0x202830, kListFill = 0xFAFAF6,
                   kListText = 0x1A1A1A, kSelectedFill = 0x2F62B4, kSelectedText = 0xFFFFFF,
                   kHoverFill = 0x7C9CCC, kInactiveText = 0x9A9A9A, kFrame = 0x5A6270, kMenuFill = 0xFFFFFF,
                   kIconPaper = 0xF4F0E0, kIconFold = 0xB8B0A0, kIconImage = 0x3C9A4C, kIconFolder = 0xE0B040;
constexpr int kBarHeight = 22, kIconSize = 12, kSelectedRow = 6, kHoveredRow = 7;
constexpr RectI kListFrame{24, 40, 300, 190};
// Near the bottom edge: its list opens upward, ending on the box's lower edge.
constexpr RectI kCombo{344, 282, 112, 24};
constexpr uint32_t kComboFace = 0xFFFFFF, kComboEdge = 0x6A7282, kComboArrow = 0x30384A;

// The combo box's bitmap array: 51 pieces, the field's nine from 42 (corners and edges 3 wide,
// the centre white), the arrow at 39; the others unused.
MemoryBitmaps::Factory comboPieces() {
    std::vector<std::pair<int, int>> sizes(51, {2, 2});
    for (int i = 42; i <= 50; ++i) sizes[size_t(i)] = {3, 3};
    sizes[46] = {4, 4};
    sizes[39] = {9, 6};
    return drawing_test::pieceImage(sizes, [](size_t i, int x, int y) -> uint32_t {
        if (i == 46) return opaque(kComboFace);
        if (i == 39) return std::abs(2 * x - 8) <= 2 * (5 - y) ? opaque(kComboArrow) : opaque(kComboFace);
        if (i >= 42) return opaque(kComboEdge);
        return opaque(kDesk);
    });
}

MemoryBitmaps::Factory paperIcon(uint32_t mark) {
    return MemoryBitmaps::rgba(kIconSize, kIconSize, [mark](int x, int y) {
        if (x + (kIconSize - 1 - y) >= kIconSize + 4) return opaque(kIconFold);
        if (x >= 3 && x <= 8 && y >= 4 && y <= 8) return opaque(mark);
        return opaque(kIconPaper);
    });
}

std::map<std::string, MemoryBitmaps::Factory>& generatedImages() {
    static std::map<std::string, MemoryBitmaps::Factory> images = [] {
        std::map<std::string, MemoryBitmaps::Factory> made;
        made["scene_combo.png"] = comboPieces();
        made["scene_text.png"] = paperIcon(kIconFold);
        made["scene_image.png"] = paperIcon(kIconImage);
        made["scene_folder.png"] = MemoryBitmaps::rgba(
            kIconSize, kIconSize, [](int, int y) { return opaque(y < 3 ? kIconFold : kIconFolder); });
        return made;
    }();
    return images;
}

TBitmap* loadSceneImage(const TString& name) {
    return MemoryBitmaps::loadMadeOrFile(generatedImages(), name);
}

class ListsScene : public scene_test::ScreenScene {
protected:
    ListsScene() : ScreenScene(loadSceneImage) {}

    // A profile in the scene's font and text colours.
    GuiControlProfile* textProfile(const char* name, uint32_t fill, bool filled) {
        GuiControlProfile* p = profile(name, filled ? rgba(fill) : ColorI{0, 0, 0, 0});
        p->fontType = "arial";
        p->fontSize = 13;
        p->lineSpacing = 4;
        p->fontColors[0] = rgba(kListText);
        p->fontColors[1] = rgba(kSelectedText);
        p->fontColors[2] = rgba(kInactiveText);
        p->fillColorHL = rgba(kSelectedFill);
        p->fillColorNA = rgba(kHoverFill);
        return p;
    }

    void buildScene() {
        canvas->resize({0, 0}, {kGameWidth, kGameHeight});
        GuiControl* content = addControl(nullptr, "content", 0, 0, kGameWidth, kGameHeight,
                                         profile("SceneListsBackground", rgba(kDesk)));
        canvas->setContentControl(content);

        // What the menus take by name when they are made.
        profile("GuiContextMenuProfile", {0, 0, 0, 0});
        GuiControlProfile* frameLook = profile("GuiPopUpMenuProfile", rgba(kMenuFill), 1, rgba(kFrame));
        frameLook->borderThickness = 1;
        textProfile("GuiTextListProfile", kMenuFill, false);

        // The file list: two columns, icons, in a framed scroll control.
        GuiControlProfile* scrollLook = profile("SceneListFrame", rgba(kListFill), 1, rgba(kFrame));
        scrollLook->borderThickness = 1;
        auto* scroll = add(content, new GuiScrollCtrl(TString("files")), kListFrame, scrollLook);
        scroll->hScrollBarMode = GuiScrollCtrl::kAlwaysOff;
        scroll->vScrollBarMode = GuiScrollCtrl::kAlwaysOff;
        list = add(scroll, new GuiTextListCtrl(TString("fileList")), {0, 0, 100, 20},
                   textProfile("SceneListText", kListFill, false));
        list->setColumnsText("0,170");
        list->setIconSize(kIconSize, kIconSize);
        const struct {
            int id;
            const char* text;
            const char* icon;
        } rows[] = {
            {1, "levels\t<folder>", "scene_folder.png"},
            {2, "readme.txt\t2 KB", "scene_text.png"},
            {3, "castle.png\t140 KB", "scene_image.png"},
            {4, "notes.txt\t12 KB", "scene_text.png"},
            {5, "music\t<folder>", "scene_folder.png"},
            {6, "forest.png\t96 KB", "scene_image.png"},
            {7, "map.txt\t7 KB", "scene_text.png"},
            {8, "tiles.png\t64 KB", "scene_image.png"},
            {9, "locked.dat\t1 KB", nullptr},
        };
        for (const auto& r : rows) {
            GuiTextListEntry* row = list->addEntry(r.id, TString(r.text));
            if (r.icon) row->getIcon()->drawImage(0, 0, r.icon);
        }
        // Below the open menu: the selected row, the hovered one and an inactive one.
        list->setEntryActive(9, false);
        list->setSelectedCell({0, kSelectedRow});
        list->mouseOverCell = {0, kHoveredRow};

        // The bar over everything, "File" open below its title.
        bar = add(content, new GuiMenuCtrl(TString("bar")), {0, 0, kGameWidth, kBarHeight},
                  textProfile("SceneBar", kBar, true));
        bar->getProfile()->fontColors[0] = rgba(kBarText);
        file = bar->addMenu("File");
        bar->addMenu("Edit");
        bar->addMenu("View");
        bar->addMenu("Help");
        for (const auto& [id, text] : std::vector<std::pair<int, const char*>>{
                 {1, "New"}, {2, "Open..."}, {7, "Save"}, {8, "Save as..."}, {0, "-"}, {9, "Quit"}}) {
            file->textList()->addEntry(id, TString(text));
        }
        // A colour chooser near the bottom edge, "Blue" chosen.
        GuiControlProfile* comboLook = textProfile("SceneCombo", kComboFace, false);
        comboLook->setBitmap("scene_combo.png");
        combo = add(content, new GuiPopUpMenuCtrl(TString("colour")), kCombo, comboLook);
        GuiTextListCtrl* colours = combo->getList();
        ASSERT_NE(colours, nullptr);
        for (const auto& [id, text] : std::vector<std::pair<int, const char*>>{
                 {1, "Red"}, {2, "Green"}, {3, "Blue"}, {4, "Yellow"}, {5, "Purple"}}) {
            colours->addEntry(id, TString(text));
        }
        combo->setSelectedById(3);

        // The titles are laid out by drawing.
        windowCanvases().renderFrame(canvas);
        bar->openMenu(file);
        combo->onAction();
        canvas->repaint(true);
    }

    void tearDownScene() override {
        if (combo) combo->closeDropList();
        if (file) file->close();
        canvas->clearControls();
        file = nullptr;
        combo = nullptr;
        bar = nullptr;
        list = nullptr;
    }

    GuiMenuCtrl* bar = nullptr;
    GuiMenuSubCtrl* file = nullptr;
    GuiTextListCtrl* list = nullptr;
    GuiPopUpMenuCtrl* combo = nullptr;
};

TEST_F(ListsScene, AMenuBarOverATextListOnBothPanels) {
    drawSceneOnBothPanels(
        "lists_scene", canvas, [&] { buildScene(); }, [&] { tearDownScene(); },
        [&](TDrawingPanelPort& panel) {
            ASSERT_TRUE(file->isOpen);
            const RectI frame = file->scrollCtrl->bounds;
            const int h = list->cellSize.y;
            const RectI rows{kListFrame.x + 1, kListFrame.y + 1, list->cellSize.x, h};
            auto top = [&](int row) { return rows.y + row * h; };
            const struct {
                const char* what;
                int x, y;
                uint32_t rgb;
            } pixels[] = {
                {"the bar right of the titles", 400, 10, kBar},
                {"the open title, raised", file->titleRect.x + 2, 3, kBar},
                {"the desk", 200, 290, kDesk},
                {"the menu's frame", frame.x, frame.y + 10, kFrame},
                {"the menu's fill", frame.x + frame.width - 4, frame.y + 5, kMenuFill},
                // Row icons are drawn at their cells' top left corners.
                {"row 5's picture icon", rows.x + 5, top(5) + 6, kIconImage},
                {"row 5's icon paper", rows.x + 1, top(5) + 1, kIconPaper},
                {"row 5: the list's fill", rows.x + 280, top(5) + 2, kListFill},
                {"row 6, selected: its fill", rows.x + 280, top(kSelectedRow) + 2, kSelectedFill},
                {"row 6, selected: its icon's mark", rows.x + 5, top(kSelectedRow) + 6, kIconFold},
                {"row 7, hovered: its fill", rows.x + 280, top(kHoveredRow) + 2, kHoverFill},
                {"row 7, hovered: its icon", rows.x + 5, top(kHoveredRow) + 6, kIconImage},
                {"row 8, inactive: no icon", rows.x + 5, top(8) + 6, kListFill},
                {"below the rows", rows.x + 200, top(9) + 4, kListFill},
                // The menu covers the list's first rows.
                {"the menu over row 0's icon", rows.x + 6, top(0) + 8, kMenuFill},
            };
            for (const auto& p : pixels) {
                SCOPED_TRACE(p.what);
                EXPECT_EQ(rgbAt(panel, p.x, p.y), p.rgb);
            }
            // The combo box's list ends on the box's lower edge and spans the box at least.
            ASSERT_NE(combo->dropList, nullptr);
            ASSERT_TRUE(combo->dropList->isOpen);
            const RectI drop = combo->dropList->scrollCtrl->bounds;
            EXPECT_EQ(drop.y + drop.height, kCombo.y + kCombo.height);
            EXPECT_EQ(drop.x, kCombo.x);
            EXPECT_GE(drop.width, kCombo.width);
            EXPECT_EQ(str(combo->getText()), "Blue");
            GuiTextListCtrl* colours = combo->getList();
            const Point2D blue = colours->localToGlobal({0, 2.0 * colours->cellSize.y}, true, false);
            EXPECT_EQ(rgbAt(panel, int(blue.x) + drop.width - 8, int(blue.y) + 2), kSelectedFill);
            EXPECT_EQ(rgbAt(panel, drop.x, drop.y + 10), kFrame);
            EXPECT_EQ(rgbAt(panel, int(blue.x) + drop.width - 8, int(blue.y) - 4), kMenuFill);

            // The menu hangs from the title's lower left corner, over the list.
            EXPECT_EQ(frame.x, file->titleRect.x);
            EXPECT_EQ(frame.y, kBarHeight);
            EXPECT_GT(frame.y + frame.height, kListFrame.y);
            EXPECT_LT(frame.y + frame.height, top(5) + 4);
        },
        [&](std::vector<bool>&, const Frame565&) {});
}

}  // namespace
}  // namespace lists_scene_test
