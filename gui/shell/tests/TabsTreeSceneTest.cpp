// Two tab strips scrolled to their middle with icons and both arrows, one drawn from the generated
// bitmap array, one under the synthetic skin, above the three-level sample tree in a scroll
// control with one folded and one selected node, on the 480 x 320 canvas: drawn on the software
// panel, checked at points and written as tabs_tree_scene_software.png under $KELNO_TEST_PNG_DIR,
// then on the headless GLES screen (tabs_tree_scene_gles.png), whose frame agrees with the
// software picture off glyph edges and off the strips' stretched pieces.
#include <gtest/gtest.h>

#include "graphics/TDrawingPanelPort.h"
#include "gui/GuiCanvas.h"
#include "gui/shell/tests/TabTestSupport.h"
#include "gui/shell/tests/TreeTestSupport.h"
#include "gui/tests/SceneTestSupport.h"

namespace tab_test {
namespace {

using scene_test::rgbAt;
using screen_test::Frame565;
using screen_test::kGameHeight;
using screen_test::kGameWidth;

constexpr uint32_t kBackground = 0xE4E8EC;
constexpr RectI kBitmapStrip{20, 20, 240, 30};
constexpr RectI kSkinnedStrip{20, 70, 240, 30};
constexpr RectI kTreeFrame{20, 120, 240, 180};
constexpr uint32_t kTreeBackground = 0xF0F0E8, kTreeSelected = 0x2F62B4, kTreeLines = 0x303840,
                   kTreeBox = 0xD0D4DC;

ColorI colour(uint32_t rgb) {
    return {uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb), 255};
}

TBitmap* loadStripImage(const TString& name) {
    return MemoryBitmaps::loadMadeOrFile(tabStripImages(), name);
}

class TabsTreeScene : public scene_test::ScreenScene {
protected:
    TabsTreeScene() : ScreenScene(loadStripImage) {}

    void buildScene() {
        canvas->resize({0, 0}, {kGameWidth, kGameHeight});
        GuiControl* content = addControl(nullptr, "content", 0, 0, kGameWidth, kGameHeight,
                                         profile("TabSceneBackground", rgba(kBackground)));
        canvas->setContentControl(content);
        GuiControlProfile* look = profile("TabSceneStrip", {0, 0, 0, 0});
        setUpStripProfile(look);
        bitmap = addScrolledStrip(content, kBitmapStrip, look, nullptr, "bitmap");
        skinned = addScrolledStrip(content, kSkinnedStrip, look, skin("tabstrip-scene.uis", kTabSkinText),
                                   "skinned");
        GuiControlProfile* scrollLook = profile("TreeSceneScroll", rgba(kTreeBackground));
        scrollLook->borderThickness = 0;
        GuiControlProfile* treeLook = profile("TreeSceneTree", {0, 0, 0, 0});
        treeLook->fontType = "Arial";
        treeLook->fontSize = 12;
        treeLook->lineSpacing = 2;
        treeLook->fontColors[0] = colour(kTreeLines);
        treeLook->fontColors[1] = colour(0xFFFFFF);
        treeLook->fillColor = colour(kTreeBox);
        treeLook->fillColorHL = colour(kTreeSelected);
        sample = tree_test::addSampleTree(content, kTreeFrame, scrollLook, treeLook);
        canvas->repaint(true);
    }

    void tearDownScene() override {
        if (skinned) skinned->setStyle(nullptr);
        canvas->clearControls();
        bitmap = skinned = nullptr;
        sample = {};
    }

    GuiTabCtrl* bitmap = nullptr;
    GuiTabCtrl* skinned = nullptr;
    tree_test::SampleTree sample;
};

TEST_F(TabsTreeScene, StripsAboveATreeOnBothPanels) {
    drawSceneOnBothPanels(
        "tabs_tree_scene", canvas, [&] { buildScene(); }, [&] { tearDownScene(); },
        [&](TDrawingPanelPort& panel) {
            for (GuiTabCtrl* strip : {bitmap, skinned}) {
                EXPECT_TRUE(strip->scrolling);
                EXPECT_EQ(strip->maxvisibletabs, 3);
                EXPECT_EQ(strip->firstVisibleRow, kScrolledFirst);
                EXPECT_EQ(strip->selectedRow, kScrolledSelected);
            }
            const int bx = kBitmapStrip.x, by = kBitmapStrip.y;
            struct Point {
                const char* name;
                int x, y;
                uint32_t colour;
            };
            const int sx = kSkinnedStrip.x, sy = kSkinnedStrip.y;
            const Point points[] = {
                // Bitmap: tab 2 in slot 0 (3, 5), the selected tab 3 over slots 0 and 1 from 60,
                // tab 4 in slot 2 (123, 5); the arrows at the bottom right; above the leveling
                // beside the selected tab, the background.
                {"tab 2's fill", bx + 57, by + 28, kGroupFill[0]},
                {"tab 2's left side", bx + 5, by + 20, kGroupEdge[0]},
                {"tab 2's icon", bx + 3 + kLeftSide + 2 + 5, by + 12 + 5, kIconFace},
                {"the selected tab's fill", bx + 118, by + 28, kGroupFill[1]},
                {"the selected tab's top-left corner", bx + 61, by + 1, kGroupCorner[1]},
                {"tab 4's fill", bx + 175, by + 28, kGroupFill[0]},
                {"above tab 4", bx + 175, by + 2, kBackground},
                {"the left arrow", bx + 210 + 1, by + 15 + 1, kArrowNormal},
                {"the left arrow's mark", bx + 210 + 5, by + 15 + 7, kArrowMark},
                {"the right arrow's mark", bx + 225 + 9, by + 15 + 7, kArrowMark},
                // Skinned: the same tabs from the "Tabs" part, the arrows from the scroll bar.
                {"skinned tab 2's face", sx + 57, sy + 25, kSkinTabFace[0]},
                {"skinned tab 2's border", sx + 4, sy + 20, kSkinBorder},
                {"skinned tab 2's icon", sx + 3 + 3 + 2 + 5, sy + 12 + 5, kIconFace},
                {"the skinned selected tab's face", sx + 118, sy + 25, kSkinTabFace[0]},
                {"the skinned left arrow", sx + 208 + 5, sy + 14 + 5, kSkinArrowFace[0]},
                {"the skinned right arrow", sx + 224 + 5, sy + 14 + 5, kSkinArrowFace[0]},
            };
            for (const Point& p : points) EXPECT_EQ(rgbAt(panel, p.x, p.y), p.colour) << p.name;

            // The tree: eight rows (Maps, Overworld, Castle, Forest, Dungeons, Sounds, Music,
            // Effects), Forest (row 3, level 3) selected and filled from its icon column to the
            // cell's edge, the expanded Maps' box with a minus only, the folded Dungeons' (row 4,
            // level 2) with a plus.
            ASSERT_EQ(sample.tree->getVisibleRowCount(), 8);
            ASSERT_EQ(sample.tree->getSelectedNode(), sample.selected);
            ASSERT_FALSE(sample.folded->expanded);
            const int H = sample.tree->cellSize.y;
            const int tx = kTreeFrame.x, ty = kTreeFrame.y;
            const int boxTop = (H - 2 - 12) / 2;
            EXPECT_EQ(rgbAt(panel, tx + sample.tree->cellSize.x - 3, ty + 3 * H + 1), kTreeSelected);
            EXPECT_EQ(rgbAt(panel, tx + 40 + 20, ty + 3 * H + 1), kTreeBackground);
            EXPECT_EQ(rgbAt(panel, tx + 6, ty + boxTop + 6), kTreeLines) << "Maps' minus";
            EXPECT_EQ(rgbAt(panel, tx + 10, ty + boxTop + 3), kTreeBox) << "no plus on Maps";
            EXPECT_EQ(rgbAt(panel, tx + 20 + 10, ty + 4 * H + boxTop + 3), kTreeLines) << "Dungeons' plus";
            EXPECT_EQ(rgbAt(panel, tx + 200, ty + 170), kTreeBackground) << "below the rows";
        },
        [&](std::vector<bool>& skip, const Frame565& expected) {
            // Where the GL screen filters the stretched pieces and parts at their edges.
            scene_test::skipUneven(skip, expected, kBitmapStrip);
            scene_test::skipUneven(skip, expected, kSkinnedStrip);
        });
}

}  // namespace
}  // namespace tab_test
