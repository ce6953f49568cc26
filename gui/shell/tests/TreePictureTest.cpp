// The sample tree of TreeTestSupport.h drawn on the software panel through the canvas: the
// selected row filled, the boxes with their lines, written as tree_sample_software.png
// under $KELNO_TEST_PNG_DIR (default /tmp/kelno-test-png/).
#include <gtest/gtest.h>

#include <utility>

#include "graphics/TDrawingPanelPort.h"
#include "gui/GuiCanvas.h"
#include "gui/shell/tests/TreeTestSupport.h"
#include "gui/tests/SceneTestSupport.h"

namespace tree_test::picture {
namespace {

constexpr uint32_t kBackground = 0xF0F0E8, kSelected = 0x2F62B4, kLines = 0x303840, kBox = 0xD0D4DC;

class TreePicture : public TreeFixture {
protected:
    TreePicture() { setCurrentDrawingPanel(&software); }
    static ColorI colour(uint32_t rgb) { return {uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb), 255}; }

    TDrawingPanelPixelBuffer software{nullptr, 480, 320, 2, 0};
};

TEST_F(TreePicture, TheSampleTreeWithAFoldedAndASelectedNode) {
    GuiControlProfile* scrollProfile = addProfile("TreeScrollProfile");
    scrollProfile->opaque = true;
    scrollProfile->fillColor = colour(kBackground);
    scrollProfile->borderThickness = 0;
    profile->fontColors[0] = colour(kLines);
    profile->fontColors[1] = colour(0xFFFFFF);
    profile->fillColor = colour(kBox);
    profile->fillColorHL = colour(kSelected);
    const RectI frame{40, 30, 220, 200};
    SampleTree sample = addSampleTree(canvas, frame, scrollProfile, profile);
    GuiTreeViewCtrl* tree = sample.tree;
    ASSERT_EQ(rowNames(tree), (std::vector<std::string>{"Maps", "Overworld", "Castle", "Forest", "Dungeons",
                                                        "Sounds", "Music", "Effects"}));
    ASSERT_EQ(tree->getSelectedNode(), sample.selected);
    ASSERT_FALSE(sample.folded->expanded);

    Draw_Clip(0, 0, 480, 320);
    canvas->repaint(true);
    canvas->renderFrame();
    scene_test::writeFrame("tree_sample_software", software);

    const int H = tree->cellSize.y;
    const Point2D origin = tree->localToGlobal({0, 0}, true, false);
    const int x0 = int(origin.x), y0 = int(origin.y);
    // The selected row is filled from its icon column (level 3: 40 + 22) to the cell's edge.
    EXPECT_EQ(scene_test::rgbAt(software, x0 + tree->cellSize.x - 3, y0 + 3 * H + 1), kSelected);
    EXPECT_EQ(scene_test::rgbAt(software, x0 + 40 + 20, y0 + 3 * H + 1), kBackground);
    // Boxes are filled and crossed by their minus; only the folded one (row 4) by a plus too.
    for (const auto& [indent, row] : {std::pair{0, 0}, std::pair{20, 4}}) {
        const int top = y0 + row * H + (H - profile->lineSpacing - 12) / 2;
        EXPECT_EQ(scene_test::rgbAt(software, x0 + indent + 6, top + 3), kBox) << row;
        EXPECT_EQ(scene_test::rgbAt(software, x0 + indent + 6, top + 6), kLines) << row;
        EXPECT_EQ(scene_test::rgbAt(software, x0 + indent + 10, top + 3), row == 4 ? kLines : kBox) << row;
    }
}

}  // namespace
}  // namespace tree_test::picture
