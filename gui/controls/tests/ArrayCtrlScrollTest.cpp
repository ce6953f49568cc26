// The cell grid inside a scroll container: selections brought into view through the container
// (the first selected cell, without the headers), and a 10,000-row grid scrolled by the wheel, the
// grid's keys and a thumb drag, drawing only the rows in view at every position.
#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "graphics/DrawOperations.h"
#include "graphics/DrawingStacks.h"
#include "gui/GuiCanvas.h"
#include "gui/GuiControlProfile.h"
#include "gui/controls/GuiArrayCtrl.h"
#include "gui/controls/GuiScrollCtrl.h"
#include "gui/tests/DrawingTestSupport.h"
#include "gui/tests/GuiTestSupport.h"

namespace array_ctrl_scroll_test {
namespace {

using gui_test::eventsMatching;

using XY = std::pair<int, int>;
XY xy(Point2I p) {
    return {p.x, p.y};
}

// A grid that notes the rows it draws.
class RowNotingGrid : public GuiArrayCtrl {
public:
    explicit RowNotingGrid(const char* name) : GuiArrayCtrl(TString(name)) {}
    void drawCell(Point2I offset, Point2I cell, bool selected, bool over) override {
        rows.push_back(cell.y);
        GuiArrayCtrl::drawCell(offset, cell, selected, over);
    }
    std::vector<int> rows;
};

// A 200 x 300 container at (20, 10) on a 480 x 320 canvas, border 0 and no skin (bars of 17,
// both shown), holding a one-column grid of `rows` rows of 183 x 20: a view of 183 x 283.
class GridInScroll : public drawing_test::RecordedGuiFixture {
protected:
    explicit GridInScroll(int rows = 10000) {
        Draw_Clip(0, 0, 480, 320);
        canvas->resize({0, 0}, {480, 320});
        GuiControl* content = addControl(nullptr, "content", 0, 0, 480, 320);
        GuiControlProfile* scrollProfile = addProfile("ScrollProfile");
        scrollProfile->borderThickness = 0;
        scroll = new GuiScrollCtrl(TString("scroll"));
        scroll->bounds = {20, 10, 200, 300};
        scroll->clientBounds = {0, 0, 200, 300};
        scroll->setProfile(scrollProfile);
        gui_test::recordEvents(scroll, "scroll");
        content->addObject(scroll);
        grid = new RowNotingGrid("grid");
        grid->setProfile(addProfile("GridProfile"));
        grid->cellSize = {183, 20};
        grid->gridSize = {1, rows};
        grid->bounds = {0, 0, 183, 20 * rows};
        grid->clientBounds = {0, 0, 183, 20 * rows};
        gui_test::recordEvents(grid, "grid");
        scroll->addObject(grid);
        canvas->setContentControl(content);
        scroll->computeSizes();
        gui_test::eventLog().clear();
    }

    int scrollY() const { return scroll->scrollPos.y; }
    int maxScrollY() const { return scroll->contentExtent.y - scroll->viewExtent.y; }

    // The rows drawn by one pass over the container, in order.
    std::vector<int> drawnRows() {
        grid->rows.clear();
        Draw_Clip(0, 0, 480, 320);
        scroll->onRender({20, 10});
        return grid->rows;
    }
    // The rows a view at the current scroll position shows, wholly or in part.
    std::vector<int> rowsInView() const {
        std::vector<int> rows;
        const int top = scrollY(), bottom = scrollY() + scroll->viewExtent.y;
        for (int r = top / 20; r * 20 < bottom && r < grid->gridSize.y; ++r) rows.push_back(r);
        return rows;
    }

    bool wheel(bool down, uint8_t modifiers = 0) {
        InputEvent ev;
        ev.deviceType = kDevicePointer;
        ev.objectCode = kPointerWheel;
        ev.first = down ? -1.0f : 1.0f;
        ev.modifiers = modifiers;
        return canvas->processInputEvent(&ev);
    }
    void key(int32_t code) {
        gui_test::keyRecord(canvas, uint16_t(code), kActionMake);
        gui_test::keyRecord(canvas, uint16_t(code), kActionBreak);
    }

    GuiScrollCtrl* scroll = nullptr;
    RowNotingGrid* grid = nullptr;
};

TEST_F(GridInScroll, SelectingBringsTheFirstSelectedCellIntoView) {
    ASSERT_EQ(xy(scroll->viewExtent), XY(183, 283));
    ASSERT_EQ(scroll->contentExtent.y, 200000);
    // Row 100 lies below the view: scrolled so that its bottom meets the view's.
    grid->setSelectedCell({0, 100});
    EXPECT_EQ(scrollY(), 2020 - 283);
    // Above the view: its top at the view's top.
    grid->setSelectedCell({0, 50});
    EXPECT_EQ(scrollY(), 1000);
    // Adding a cell with multiple selection keeps the first selected cell in view.
    grid->setAllowMultipleSelections(true);
    grid->selectCell({0, 5000}, false);
    EXPECT_EQ(scrollY(), 1000);
    // The headers are not in the rectangle: row 50 is still the cell at 50 * 20.
    grid->headerSize = {0, 40};
    grid->setSelectedCell({0, 50});
    EXPECT_EQ(scrollY(), 1000);
    // Out of the grid: the selection is cleared and nothing scrolls.
    grid->setSelectedCell({0, 10000});
    EXPECT_EQ(scrollY(), 1000);
}

TEST_F(GridInScroll, WheelKeysAndThumbDragScrollTheLongGridAndDrawOnlyTheRowsInView) {
    EXPECT_EQ(drawnRows(), rowsInView());
    EXPECT_EQ(drawnRows().size(), 15u) << "rows 0 to 14 in a 283-pixel view";

    // The wheel over the grid: 6 lines of the grid's line height (10), a page with ctrl.
    gui_test::pointerTo(canvas, 100, 100);
    EXPECT_TRUE(wheel(true));
    EXPECT_EQ(scrollY(), 60);
    grid->scrollliney = 20;
    EXPECT_TRUE(wheel(true));
    EXPECT_EQ(scrollY(), 180);
    EXPECT_TRUE(wheel(true, 0x04));
    EXPECT_EQ(scrollY(), 180 + 283 - 20);
    EXPECT_TRUE(wheel(false));
    EXPECT_EQ(scrollY(), 323);
    EXPECT_EQ(drawnRows(), rowsInView());
    EXPECT_EQ(eventsMatching("scroll:onScrolled").back(), "scroll:onScrolled(0,323,0,-120)");

    // A press on a row selects it and gives the grid the keys: canvas y 60 is content y 373.
    gui_test::pointerTo(canvas, 100, 60);
    gui_test::pointerButton(canvas, kButtonLeft, kActionMake);
    gui_test::pointerButton(canvas, kButtonLeft, kActionBreak);
    ASSERT_EQ(xy(grid->getSelectedCell()), XY(0, 18));
    EXPECT_EQ(scrollY(), 323) << "a row in view does not scroll";
    const struct {
        const char* name;
        int32_t key;
        int row;
        int scroll;
    } steps[] = {
        {"End: the last row, at the bottom", kKeyEnd, 9999, 200000 - 283},
        {"Up: in view", kKeyUp, 9998, 200000 - 283},
        {"Home: the first row, at the top", kKeyHome, 0, 0},
        {"Page Down: 300 / 20 - 1 rows, the row's bottom at the view's", 34, 14, 300 - 283},
        {"Page Down again", 34, 28, 580 - 283},
        {"Page Up", 33, 14, 280},
        {"Down", kKeyDown, 15, 280},
    };
    for (const auto& k : steps) {
        SCOPED_TRACE(k.name);
        key(k.key);
        EXPECT_EQ(xy(grid->getSelectedCell()), XY(0, k.row));
        EXPECT_EQ(scrollY(), k.scroll);
        EXPECT_EQ(drawnRows(), rowsInView());
    }

    // A thumb drag: grabbed 5 px into the thumb, moved 100 px down the track.
    const RectI track = scroll->vTrackRect;
    const int thumb = scroll->vThumbSize;
    ASSERT_GT(track.height, thumb);
    const int grabY = scroll->vThumbPos + 5;
    const int barX = track.x + track.width / 2;
    gui_test::pointerTo(canvas, 20 + barX, 10 + grabY);
    gui_test::pointerButton(canvas, kButtonLeft, kActionMake);
    const int grabbed = scrollY();
    gui_test::pointerTo(canvas, 20 + barX, 10 + grabY + 100);
    // The thumb's new top over the track's free length gives the share of the content.
    const int64_t expected = int64_t(grabY - 5 + 100 - track.y) * maxScrollY() / (track.height - thumb);
    EXPECT_EQ(scrollY(), expected);
    const int dragged = scrollY();
    EXPECT_EQ(drawnRows(), rowsInView());
    // Far off the track it snaps back to where it was grabbed; back on the track it resumes.
    gui_test::pointerTo(canvas, 20 + barX - 100, 10 + grabY + 100);
    EXPECT_EQ(scrollY(), grabbed);
    gui_test::pointerTo(canvas, 20 + barX, 10 + grabY + 100);
    EXPECT_EQ(scrollY(), dragged);
    // To the end of the track: the bottom.
    gui_test::pointerTo(canvas, 20 + barX, 10 + track.y + track.height - thumb + 5);
    EXPECT_EQ(scrollY(), maxScrollY());
    gui_test::pointerButton(canvas, kButtonLeft, kActionBreak);
    EXPECT_EQ(drawnRows(), rowsInView());
    EXPECT_EQ(rowsInView().front(), 9985);
    EXPECT_EQ(rowsInView().back(), 9999);
    const RectD clip = Draw_GetClip();
    EXPECT_EQ(clip.x, 0);
    EXPECT_EQ(clip.y, 0);
    EXPECT_EQ(clip.width, 480);
    EXPECT_EQ(clip.height, 320);
}

}  // namespace
}  // namespace array_ctrl_scroll_test
