// Frames on the recording panel: the profile bitmap's nine- and eight-piece borders (pieces too
// few, a rectangle smaller than its corners) and the border a control's default drawing picks:
// the skin's "Buttons" frame by state, the bitmap border without a skin, the line borders.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui/TGUIStyle.h"
#include "gui/tests/DrawingTestSupport.h"
#include "gui/tests/GuiTestSupport.h"

namespace border_drawing_test {
namespace {

using drawing_test::EffectRecordingPanel;
using testing_support::MemoryBitmaps;

// Nine pieces of distinct sizes, so that a mixed-up piece shows: top-left, top, top-right, left,
// centre, right, bottom-left, bottom, bottom-right. The array gives them at x 0, 4, 10, 17, 21,
// 27, 34, 39, 45, all at y 1.
const std::vector<std::pair<int, int>> kNine = {{3, 4}, {5, 4}, {6, 5}, {3, 7}, {5, 7},
                                                {6, 7}, {4, 3}, {5, 2}, {6, 3}};
// The same without the centre.
const std::vector<std::pair<int, int>> kEight = {{3, 4}, {5, 4}, {6, 5}, {3, 7},
                                                 {6, 7}, {4, 3}, {5, 2}, {6, 3}};

class BorderDrawing : public drawing_test::RecordedGuiFixture {
protected:
    BorderDrawing() {
        images.add("nine.png", drawing_test::pieceImage(kNine, &nineRects));
        images.add("eight.png", drawing_test::pieceImage(kEight));
        profile = addProfile("Framed");
        control = addControl(canvas, "control", 10, 20, 40, 30, profile);
    }

    std::vector<std::string> described() const { return drawing_test::describeAll(panel.calls); }

    MemoryBitmaps images;
    std::vector<RectI> nineRects;
    GuiControlProfile* profile = nullptr;
    GuiControl* control = nullptr;
};

TEST_F(BorderDrawing, NinePiecesAroundACentre) {
    profile->setBitmap("nine.png");
    ASSERT_EQ(profile->getBitmapArrayCount(), 9);
    for (int i = 0; i < 9; ++i) {
        const RectI r = profile->getBitmapArrayRect(i);
        ASSERT_EQ(r.x, nineRects[i].x) << i;
        ASSERT_EQ(r.width, nineRects[i].width) << i;
        ASSERT_EQ(r.height, nineRects[i].height) << i;
    }
    control->drawBitmapBorder({10, 20, 40, 30}, 0, true, true, true);
    EXPECT_EQ(described(), (std::vector<std::string>{
                               "drawImage nine.png 13,24,31,24,21,1,5,7",  // centre
                               "drawImage nine.png 13,20,31,4,4,1,5,4",    // top
                               "drawImage nine.png 14,48,30,2,39,1,5,2",   // bottom
                               "drawImage nine.png 10,24,3,23,17,1,3,7",   // left
                               "drawImage nine.png 44,25,6,22,27,1,6,7",   // right
                               "drawImage nine.png 10,20,3,4,0,1,3,4",     // corners
                               "drawImage nine.png 44,20,6,5,10,1,6,5",
                               "drawImage nine.png 10,47,4,3,34,1,4,3",
                               "drawImage nine.png 44,47,6,3,45,1,6,3",
                           }));
    // The centre alone, and the frame without it.
    panel.clear();
    control->drawBitmapBorder({10, 20, 40, 30}, 0, false, true, true);
    EXPECT_EQ(described(), (std::vector<std::string>{"drawImage nine.png 13,24,31,24,21,1,5,7"}));
    panel.clear();
    control->drawBitmapBorder({10, 20, 40, 30}, 0, true, false, true);
    EXPECT_EQ(panel.calls.size(), 8u);
}

TEST_F(BorderDrawing, ARectangleSmallerThanItsCornersSqueezesAndCuts) {
    profile->setBitmap("nine.png");
    control->drawBitmapBorder({0, 0, 4, 2}, 0, true, false, true);
    EXPECT_EQ(described(), (std::vector<std::string>{
                               "drawImage nine.png 3,0,-5,4,4,1,5,4",   // top: not squeezed
                               "drawImage nine.png 4,0,-6,2,39,1,5,2",  // bottom: min(2, 2)
                               "drawImage nine.png 0,4,3,-5,17,1,3,7",  // left: not squeezed
                               "drawImage nine.png 0,5,4,-6,27,1,6,7",  // right: min(6, 4)
                               "drawImage nine.png 0,0,3,4,0,1,3,4",    // top-left whole
                               "drawImage nine.png 0,0,4,5,12,1,4,5",   // top-right: its right 4 columns
                               "drawImage nine.png 0,0,4,2,34,2,4,2",   // bottom-left: its bottom 2 rows
                               "drawImage nine.png 0,0,4,2,47,2,4,2",   // bottom-right: both
                           }));
}

TEST_F(BorderDrawing, PieceCountsDecideWhetherAnythingIsDrawn) {
    const struct {
        const char* name;
        const char* bitmap;
        int base;
        bool ninePieces;
        size_t calls;
    } cases[] = {
        {"nine pieces, nine-piece form", "nine.png", 0, true, 9},
        {"nine pieces from base 1", "nine.png", 1, true, 0},
        {"nine pieces, eight-piece form from base 1", "nine.png", 1, false, 8},
        {"eight pieces, nine-piece form", "eight.png", 0, true, 0},
        {"eight pieces, eight-piece form", "eight.png", 0, false, 8},
        {"a negative base", "nine.png", -1, false, 0},
        {"a base near the integer limit", "nine.png", INT32_MAX, true, 0},
        {"no bitmap", "", 0, true, 0},
        {"an image that is not there", "missing.png", 0, true, 0},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        profile->bitmap = k.bitmap;
        panel.clear();
        control->drawBitmapBorder({0, 0, 40, 30}, k.base, true, true, k.ninePieces);
        EXPECT_EQ(panel.calls.size(), k.calls);
    }
    // The eight-piece form has no centre: right is piece 4, the bottom row 5 to 7.
    profile->bitmap = "eight.png";
    panel.clear();
    control->drawBitmapBorder({0, 0, 40, 30}, 0, true, true, false);
    const std::vector<std::string> drawn = described();
    ASSERT_EQ(drawn.size(), 8u);
    EXPECT_EQ(drawn[3], "drawImage eight.png 34,5,6,22,21,1,6,7");  // right
    EXPECT_EQ(drawn[7], "drawImage eight.png 34,27,6,3,39,1,6,3");  // bottom-right

    // No profile at all.
    control->setProfile(nullptr);
    panel.clear();
    control->drawBitmapBorder({0, 0, 40, 30}, 0, true, true, true);
    EXPECT_TRUE(panel.calls.empty());
}

// onRender's border: profile `border` 5 with a skin draws a "Buttons" frame by the control's
// state; without a skin the bitmap border; 1 to 4 the line borders; others nothing.
class ControlBorder : public BorderDrawing {
protected:
    ControlBorder() {
        // Five frames of 10 × 12 pixels side by side.
        images.add("button.png", MemoryBitmaps::solid(50, 12, 0x808080ffu));
        skin = TGUIStyle::getStyle("border-drawing-test.uis");
        skin->info.parts.clear(true);
        auto* buttons = new TGUIStyleInfo::Button("Buttons");
        buttons->image = "button.png";
        buttons->leftWidth = buttons->rightWidth = buttons->topHeight = buttons->bottomHeight = 3;
        skin->info.parts.add(buttons);
    }
    ~ControlBorder() override { skin->info.parts.clear(true); }

    // The frame drawn, read from the top-left corner's source x; -1 when nothing was drawn.
    int frameDrawn() {
        panel.clear();
        control->onRender({10, 20});
        const std::vector<PanelCall> drawn = panel.callsOf("drawImage");
        if (drawn.empty()) return -1;
        EXPECT_EQ(drawn.size(), 9u);
        EXPECT_EQ(drawn[0].values[0], 10);
        EXPECT_EQ(drawn[0].values[1], 20);
        return int(drawn[0].values[4]) / 10;
    }

    TGUIStyle* skin = nullptr;
};

TEST_F(ControlBorder, TheSkinnedFrameFollowsTheState) {
    profile->border = 5;
    control->guiStyle = skin;
    const struct {
        const char* name;
        bool focused, inactive, pointerOver;
        int frame;
    } cases[] = {
        {"normal", false, false, false, 0},
        {"focus owner", true, false, false, 1},
        {"inactive", false, true, false, 2},
        {"pointer over", false, false, true, 3},
        {"focus before pointer", true, false, true, 1},
        {"inactive under the pointer", false, true, true, 2},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        canvas->firstresponder = k.focused ? control : nullptr;
        control->active = !k.inactive;
        control->mouseOver = k.pointerOver;
        EXPECT_EQ(frameDrawn(), k.frame);
    }
    canvas->firstresponder = nullptr;
    control->active = true;
    control->mouseOver = false;

    // A control under a skinned parent takes the parent's skin.
    control->guiStyle = nullptr;
    canvas->guiStyle = skin;
    EXPECT_EQ(frameDrawn(), 0);
    canvas->guiStyle = nullptr;
}

TEST_F(ControlBorder, WithoutASkinTheBitmapBorderAndTheLineBorders) {
    profile->setBitmap("nine.png");
    const struct {
        int border;
        size_t images, lines;
    } cases[] = {{0, 0, 0}, {1, 0, 4}, {2, 0, 8}, {3, 0, 8}, {4, 0, 6}, {5, 9, 0}, {6, 0, 0}, {-1, 0, 0}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.border);
        profile->border = k.border;
        panel.clear();
        control->onRender({10, 20});
        EXPECT_EQ(panel.callsOf("drawImage").size(), k.images);
        EXPECT_EQ(panel.callsOf("drawLine").size(), k.lines);
        EXPECT_EQ(colorTransformStack()->count(), 0);
    }
    // The bitmap border fills the control's rectangle at its offset, centre first.
    profile->border = 5;
    panel.clear();
    control->onRender({10, 20});
    ASSERT_FALSE(panel.calls.empty());
    EXPECT_EQ(drawing_test::describe(panel.calls[0]), "drawImage nine.png 13,24,31,24,21,1,5,7");
}

}  // namespace
}  // namespace border_drawing_test
