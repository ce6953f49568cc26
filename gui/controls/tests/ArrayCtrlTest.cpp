// The cell grid: hit tests and the cell under the pointer, selections by presses (double clicks,
// shift ranges, ctrl toggles) and by the navigation keys (ranges that grow and shrink, pages,
// Home and End), "onSelect" and "onOpenMenu", sizes from scripts that saturate or are 0, and its
// drawing on the recording panel: only the cells meeting the clip, each under its own clip, the
// bare grid's colours, and the clip it found set back for the controls drawn after it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "graphics/DrawOperations.h"
#include "graphics/DrawingStacks.h"
#include "graphics/TDrawingPanelPort.h"
#include "gui/GuiCanvas.h"
#include "gui/GuiControlProfile.h"
#include "gui/controls/GuiArrayCtrl.h"
#include "gui/tests/DrawingTestSupport.h"
#include "gui/tests/GuiTestSupport.h"
#include "script/TObjectCreator.h"
#include "testing/graphics/GlesFixture.h"
#include "vm/tests/InterpTestSupport.h"

namespace array_ctrl_test {
namespace {

using gui_test::eventLog;
using gui_test::eventsMatching;

using XY = std::pair<int, int>;
// Points become pairs because a pair compares with == and prints its two numbers when an EXPECT_EQ
// fails.
XY xy(Point2I p) {
    return {p.x, p.y};
}
// Keeps the order of the list, so an expected selection also checks which entry comes first and
// which comes last.
std::vector<XY> cells(const std::vector<Point2I>& list) {
    std::vector<XY> out;
    for (const Point2I& p : list) out.push_back(xy(p));
    return out;
}

// A grid that notes what its hooks were asked.
class HookGrid : public GuiArrayCtrl {
public:
    explicit HookGrid(const char* name) : GuiArrayCtrl(TString(name)) {}
    void onCellDoubleClick(Point2I cell) override { doubleClicks.push_back(xy(cell)); }
    void onMouseOverCell() override { ++overCalls; }
    // Paints nothing. The cell, its corner and the clip in force go into three lists together, so
    // drawn[i], drawnAt[i] and clips[i] belong to the same cell. selectedDrawn and overDrawn are
    // shorter and do not share that index.
    void drawCell(Point2I offset, Point2I cell, bool selected, bool over) override {
        drawn.push_back(xy(cell));
        drawnAt.push_back(xy(offset));
        clips.push_back(Draw_GetClip());
        if (selected) selectedDrawn.push_back(xy(cell));
        if (over) overDrawn.push_back(xy(cell));
    }
    // Keeps the top from the offset and the row from the cell, which is enough to check which
    // headers were drawn and where.
    void drawRowHeader(Point2I offset, Point2I parentOffset, Point2I header, Point2I cell) override {
        rowHeaders.push_back({offset.y, cell.y});
        (void)parentOffset;
        (void)header;
    }
    void drawColumnHeaders(Point2I, Point2I, Point2I) override { ++columnHeaders; }

    // Empties the drawing records alone, so one test can render several times. doubleClicks and
    // overCalls run on for the whole test.
    void forget() {
        drawn.clear();
        drawnAt.clear();
        clips.clear();
        selectedDrawn.clear();
        overDrawn.clear();
        rowHeaders.clear();
        columnHeaders = 0;
    }

    std::vector<XY> doubleClicks;
    int overCalls = 0;
    std::vector<XY> drawn, drawnAt, selectedDrawn, overDrawn;
    std::vector<RectD> clips;
    std::vector<XY> rowHeaders;  // (top, row)
    int columnHeaders = 0;
};

// A control that notes the clip it is drawn under.
class ClipNoter : public GuiControl {
public:
    explicit ClipNoter(const char* name) : GuiControl(TString(name)) {}
    // The clip is read before the base class draws, so the entry is the clip the control was
    // handed and not one set while drawing it.
    void onRender(Point2I offset) override {
        seen.push_back(Draw_GetClip());
        GuiControl::onRender(offset);
    }
    std::vector<RectD> seen;
};

// Exact comparison of the fields is enough here: the edges in these tests are whole or half
// numbers, which floating point holds without rounding.
bool sameRect(const RectD& a, const RectD& b) {
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

// A 3 x 4 grid of 20 x 10 cells at (10, 20) in a 320 x 240 panel, headers (5, 6): cell (c, r)
// covers canvas x 15 + 20c .. and y 26 + 10r .. .
class ArrayCtrl : public drawing_test::RecordedGuiFixture {
protected:
    // The fields are set directly, so the bounds have to agree with the sizes by hand: 5 + 3 * 20
    // = 65 wide and 6 + 4 * 10 = 46 high. The event log is emptied last, so that nothing raised
    // while the controls are added and woken counts in a test.
    ArrayCtrl() {
        Draw_Clip(0, 0, 320, 240);
        canvas->resize({0, 0}, {320, 240});
        parent = addControl(canvas, "parent", 0, 0, 320, 240);
        grid = new HookGrid("grid");
        grid->bounds = {10, 20, 65, 46};
        grid->clientBounds = {0, 0, 65, 46};
        grid->gridSize = {3, 4};
        grid->cellSize = {20, 10};
        grid->headerSize = {5, 6};
        grid->setProfile(addProfile("GridProfile"));
        gui_test::recordEvents(grid, "grid");
        parent->addObject(grid);
        parent->wake();
        eventLog().clear();
    }

    // The canvas point in the middle of a cell.
    static Point2I at(int column, int row) { return {15 + 20 * column + 10, 26 + 10 * row + 5}; }

    // The point is in canvas coordinates, like the result of at(). The defaults make a plain
    // single click.
    static GuiEvent event(Point2I point, uint8_t modifiers = 0, uint8_t clicks = 1) {
        GuiEvent e;
        e.point = point;
        e.modifiers = modifiers;
        e.clickCount = clicks;
        return e;
    }
    // Sends the same event as press and release straight to the grid, past the canvas. With
    // selectOnMouseUp off the release leaves the cells alone, so what a test sees comes from the
    // press.
    void press(int column, int row, uint8_t modifiers = 0, uint8_t clicks = 1) {
        const GuiEvent e = event(at(column, row), modifiers, clicks);
        grid->onMouseDown(e);
        grid->onMouseUp(e);
    }
    // Calls the handler directly, so the grid need not have the keyboard focus. The result says
    // whether the grid reports the key as handled.
    bool key(int32_t code, uint8_t modifiers = 0) {
        GuiEvent e;
        e.keyCode = code;
        e.modifiers = modifiers;
        return grid->onKeyDown(e);
    }
    // Writes the list past the grid's own rules: no range check, no check for duplicates and no
    // "onSelect". The order matters to the key and shift tests: entry 0 is the anchor of a range
    // and the last entry its moving end.
    void select(std::vector<XY> list) {
        grid->selection.clear();
        for (const XY& c : list) grid->selection.push_back({c.first, c.second});
    }
    std::vector<XY> selected() const { return cells(grid->selection); }

    GuiControl* parent = nullptr;
    HookGrid* grid = nullptr;
};

// --- hit tests and the cell under the pointer ---------------------------------------------------------

TEST_F(ArrayCtrl, CellAtPointSubtractsTheHeadersAndMissesOutsideTheGrid) {
    // The grid's corner and the headers come off first: (34, 35) gives 19 / 20 = 0 and 9 / 10 = 0,
    // while x 75 gives 60 / 20 = 3, one past the last column. For x 0 the difference is -15, and
    // -15 / 20 truncates to 0 in C++, so this case fails if the sign is not tested apart from the
    // quotient.
    const struct {
        const char* name;
        Point2I point;
        XY cell;
    } cases[] = {
        {"first cell's top-left", {15, 26}, {0, 0}},  {"last pixel of the first cell", {34, 35}, {0, 0}},
        {"middle of (2, 3)", at(2, 3), {2, 3}},       {"in the row header", {12, 30}, {-1, -1}},
        {"in the column header", {20, 23}, {-1, -1}}, {"past the last column", {75, 30}, {-1, -1}},
        {"past the last row", {20, 66}, {-1, -1}},    {"left of the control", {0, 30}, {-1, -1}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        EXPECT_EQ(xy(grid->getCellAtPoint(k.point)), k.cell);
    }
    // A cell size of 0 on either axis hits nothing and divides nothing.
    for (Point2I size : {Point2I{0, 10}, Point2I{20, 0}, Point2I{-5, 10}}) {
        // The point is the middle of what was cell (0, 0), so a miss can come from the cell size
        // alone. The negative width must miss as well as the zeros.
        grid->cellSize = size;
        EXPECT_EQ(xy(grid->getCellAtPoint(at(0, 0))), XY(-1, -1));
    }
}

TEST_F(ArrayCtrl, PointerOverCellFollowsMovesAndClearsPastTheGrid) {
    // Sends a plain move to the grid itself. The hook count after each step shows whether the cell
    // was taken as changed.
    const auto move = [&](Point2I p) {
        GuiEvent e = event(p);
        grid->onMouseMove(e);
    };
    grid->takeUpdateRects();
    canvas->takeUpdateRects();
    move(at(1, 2));
    EXPECT_EQ(xy(grid->mouseOverCell), XY(1, 2));
    EXPECT_EQ(grid->overCalls, 1);
    // at(1, 2) is (45, 51), so this is (48, 52), still inside the cell's x 35 to 54 and y 46 to
    // 55.
    move({at(1, 2).x + 3, at(1, 2).y + 1});
    EXPECT_EQ(grid->overCalls, 1) << "the same cell: nothing happens";
    // Dragged past the last row: no cell, the hook told.
    GuiEvent below = event({at(1, 0).x, 80});
    // Canvas y 80 is (80 - 26) / 10 = row 5 of a grid whose last row is 3.
    grid->onMouseDragged(below);
    EXPECT_EQ(xy(grid->mouseOverCell), XY(-1, -1));
    EXPECT_EQ(grid->overCalls, 2);
    // Entering over a cell takes it; leaving clears it.
    GuiEvent enter = event(at(2, 3));
    grid->onMouseEnter(enter);
    EXPECT_EQ(xy(grid->mouseOverCell), XY(2, 3));
    grid->onMouseLeave(enter);
    EXPECT_EQ(xy(grid->mouseOverCell), XY(-1, -1));
    // The four calls are the first move, the drag off the grid, the entering and the leaving. The
    // move within the cell added none.
    EXPECT_EQ(grid->overCalls, 4);
    // A cell size of 0 gives no cell and no division.
    grid->cellSize = {0, 0};
    // The point lies over the area the cells covered before, so the answer (-1, -1) rests on the
    // cell size.
    grid->updateMouseOverCell({30, 30});
    EXPECT_EQ(xy(grid->mouseOverCell), XY(-1, -1));
}

// --- presses -------------------------------------------------------------------------------------------

TEST_F(ArrayCtrl, PlainClicksSelectOneCellAndEvenCountsOnTheFirstAreDoubleClicks) {
    press(1, 2);
    EXPECT_EQ(selected(), (std::vector<XY>{{1, 2}}));
    EXPECT_EQ(eventsMatching("onSelect"), std::vector<std::string>{"grid:onSelect(1,2)"});
    EXPECT_TRUE(grid->isFirstResponder());
    // (1, 2) is already the first selected cell and the count is 2, so both conditions for a
    // double click hold.
    press(1, 2, 0, 2);
    EXPECT_EQ(grid->doubleClicks, (std::vector<XY>{{1, 2}}));
    // An even count on another cell only selects it; an odd one on the same cell is no double.
    press(0, 3, 0, 2);
    // Now (0, 3) is the first selected cell, but a count of 3 is odd, so the list of double clicks
    // stays at one entry.
    press(0, 3, 0, 3);
    EXPECT_EQ(grid->doubleClicks.size(), 1u);
    EXPECT_EQ(selected(), (std::vector<XY>{{0, 3}}));
    // A press beside the cells changes nothing.
    GuiEvent header = event({12, 30});
    // The point is level with row 0 but in the row header, x 10 to 15. A miss in a press keeps the
    // selection, unlike selectCell with a cell outside the grid, which clears it.
    grid->onMouseDown(header);
    EXPECT_EQ(selected(), (std::vector<XY>{{0, 3}}));
}

TEST_F(ArrayCtrl, ShiftAndCtrlClicks) {
    // A shift press takes the column of the pressed cell and the rows from entry 0 to the pressed
    // one. With entry 0 at (0, 3) and a press on (2, 1) that is (2, 3), (2, 2), (2, 1), and (0, 3)
    // itself drops out. The bare values 0x01 and 0x02 both have to act as shift, 0x04 and 0x08
    // both as ctrl.
    const struct {
        const char* name;
        bool multiple;
        std::vector<XY> before;
        XY cell;
        uint8_t modifiers;
        std::vector<XY> after;
        // A run of several cells still raises one event, which names the pressed cell. Taking a
        // cell out raises none.
        int selects;   // "onSelect" raised
        bool repaint;  // the grid marked dirty
    } cases[] = {
        {"shift, single selection: the column run from the anchor's row",
         false,
         {{0, 3}},
         {2, 1},
         InputEvent::modifierShift,
         {{2, 3}, {2, 2}, {2, 1}},
         1,
         true},
        {"shift, downwards", true, {{1, 0}, {2, 2}}, {1, 2}, 0x01, {{1, 0}, {1, 1}, {1, 2}}, 1, true},
        {"shift with nothing selected: the cell alone", true, {}, {2, 3}, 0x02, {{2, 3}}, 1, true},
        {"ctrl on a selected cell deselects it",
         true,
         {{0, 0}, {1, 1}},
         {1, 1},
         InputEvent::modifierCtrl,
         {{0, 0}},
         0,
         true},
        {"ctrl on another cell adds it with multiple selection",
         true,
         {{0, 0}},
         {1, 1},
         0x04,
         {{0, 0}, {1, 1}},
         1,
         true},
        {"ctrl on another cell replaces without", false, {{0, 0}}, {1, 1}, 0x08, {{1, 1}}, 1, true},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        // Comes before select() because switching multiple selection off cuts the list down to
        // entry 0.
        grid->setAllowMultipleSelections(k.multiple);
        select(k.before);
        eventLog().clear();
        // Reset after the setup, so a true below was set by the press.
        grid->dirty = false;
        press(k.cell.first, k.cell.second, k.modifiers);
        EXPECT_EQ(selected(), k.after);
        EXPECT_EQ(int(eventsMatching("onSelect").size()), k.selects);
        if (k.selects) {
            const std::string expected =
                "grid:onSelect(" + std::to_string(k.cell.first) + "," + std::to_string(k.cell.second) + ")";
            EXPECT_EQ(eventsMatching("onSelect").back(), expected);
        }
        // Deselecting raises no event but must still mark the grid dirty, or the cell would stay
        // painted as selected.
        EXPECT_EQ(grid->dirty, k.repaint);
    }
}

// One grid goes through all the states, each undone before the next is tried, so the empty
// selection after the two presses speaks for both the inactive and the hidden grid.
TEST_F(ArrayCtrl, PressesOnlyWhenActiveAwakeAndVisibleAndReleasesOnlyWithSelectOnMouseUp) {
    GuiEvent e = event(at(1, 1));
    grid->setActive(false);
    grid->onMouseDown(e);
    grid->setActive(true);
    grid->visible = false;
    grid->onMouseDown(e);
    grid->visible = true;
    EXPECT_TRUE(grid->selection.empty());
    // The grid is usable again here, so the release is ignored because selectOnMouseUp is off.
    grid->onMouseUp(e);
    EXPECT_TRUE(grid->selection.empty());
    grid->selectOnMouseUp = true;
    // The release selects by its own point; no press on the grid came before it that had any
    // effect.
    grid->onMouseUp(e);
    EXPECT_EQ(selected(), (std::vector<XY>{{1, 1}}));
    // The editor's flag leaves the cells alone.
    grid->editing = true;
    GuiEvent other = event(at(2, 2));
    grid->onMouseDown(other);
    grid->onMouseUp(other);
    EXPECT_EQ(selected(), (std::vector<XY>{{1, 1}}));
}

// The arguments are column, row and the canvas point: at(2, 1) is 15 + 40 + 10 = 65 and 26 + 10 +
// 5 = 41. The second press falls in the row header and must add no event, which the comparison
// with a list of one entry checks.
TEST_F(ArrayCtrl, RightPressOnACellOpensTheMenuWithTheCanvasPoint) {
    GuiEvent e = event(at(2, 1));
    grid->onRightMouseDown(e);
    GuiEvent beside = event({12, 30});
    grid->onRightMouseDown(beside);
    EXPECT_EQ(eventsMatching("onOpenMenu"), std::vector<std::string>{"grid:onOpenMenu(2,1,65,41)"});
    EXPECT_TRUE(grid->selection.empty()) << "the right button selects nothing";
}

TEST_F(ArrayCtrl, SelectionRulesOfTheCalls) {
    grid->setAllowMultipleSelections(true);
    ASSERT_TRUE(grid->selectCell({0, 0}, false));
    ASSERT_TRUE(grid->selectCell({1, 1}, false));
    // Selecting a cell that is already in the list returns true, yet it neither moves the cell nor
    // raises a further "onSelect".
    ASSERT_TRUE(grid->selectCell({0, 0}, false));
    EXPECT_EQ(selected(), (std::vector<XY>{{0, 0}, {1, 1}})) << "never stored twice";
    EXPECT_EQ(eventsMatching("onSelect").size(), 2u);
    ASSERT_TRUE(grid->selectCell({2, 3}, false));
    // With several cells selected the answer is entry 0, not the one added last.
    EXPECT_EQ(xy(grid->getSelectedCell()), XY(0, 0));
    // Off keeps entry 0 alone, without an event.
    eventLog().clear();
    grid->setAllowMultipleSelections(false);
    EXPECT_EQ(selected(), (std::vector<XY>{{0, 0}}));
    EXPECT_TRUE(eventLog().empty());
    // A cell outside clears the selection, silently.
    for (Point2I outside : {Point2I{3, 0}, Point2I{0, 4}, Point2I{-1, 0}, Point2I{0, -1}}) {
        // Selected again in each pass, since the pass before left the list empty. The log is
        // cleared after it, so the silence checked below is that of selectCell.
        grid->setSelectedCell({1, 1});
        eventLog().clear();
        EXPECT_FALSE(grid->selectCell(outside, false));
        EXPECT_TRUE(grid->selection.empty());
        EXPECT_TRUE(eventLog().empty());
    }
    // The last pass left nothing selected: there is no cell to take out, and the selected cell
    // reads as (-1, -1).
    EXPECT_FALSE(grid->deselectCell({1, 1}));
    EXPECT_EQ(xy(grid->getSelectedCell()), XY(-1, -1));
}

// --- keys ----------------------------------------------------------------------------------------------

TEST_F(ArrayCtrl, NavigationKeys) {
    // In the cases below a range keeps its anchor in entry 0 and its moving end in the last entry.
    // Plain keys start from entry 0, so {(4, 5), (4, 6)} with Down gives (4, 6), not (4, 7).
    constexpr uint8_t kShift = InputEvent::modifierShift;
    // The parent is 240 high: a page of 240 / 10 - 1 = 23 rows; a 10-column, 50-row grid.
    const struct {
        const char* name;
        // Without multiple selection a shifted key acts like a plain one: the selection moves and
        // does not grow.
        bool multiple;
        std::vector<XY> before;
        // Code 34 is Page Down: row 5 + 23 = 28. Code 33 is Page Up: 5 - 23 = -18, which is raised
        // to row 0.
        int32_t key;
        uint8_t modifiers;
        // Shift+Page Down counts from the anchor, not from the moving end: the rows run from 5 to
        // 5 + 23 = 28 in column 4. Of those 24 cells (4, 5) is selected already, so 23 are added,
        // and (5, 6), though outside that run, stays in the list.
        std::vector<XY> after;
        // One entry for each cell newly selected, in order. Shrinking a range selects nothing and
        // raises nothing, while a move stopped at the edge still raises the event for the cell it
        // stays on.
        std::vector<std::string> selects;
    } cases[] = {
        {"nothing selected: any key selects (0, 0)", false, {}, kKeyEnd, 0, {{0, 0}}, {"(0,0)"}},
        {"Down", false, {{4, 5}}, kKeyDown, 0, {{4, 6}}, {"(4,6)"}},
        {"Left at the edge stays", false, {{0, 5}}, kKeyLeft, 0, {{0, 5}}, {"(0,5)"}},
        {"Right", false, {{4, 5}}, kKeyRight, 0, {{5, 5}}, {"(5,5)"}},
        {"Up", false, {{4, 5}}, kKeyUp, 0, {{4, 4}}, {"(4,4)"}},
        {"Page Down", false, {{4, 5}}, 34, 0, {{4, 28}}, {"(4,28)"}},
        {"Page Up clamps at row 0", false, {{4, 5}}, 33, 0, {{4, 0}}, {"(4,0)"}},
        {"End keeps the column", false, {{4, 5}}, kKeyEnd, 0, {{4, 49}}, {"(4,49)"}},
        {"Home keeps the column", false, {{4, 5}}, kKeyHome, 0, {{4, 0}}, {"(4,0)"}},
        {"plain keys with several selected: from the first",
         true,
         {{4, 5}, {4, 6}},
         kKeyDown,
         0,
         {{4, 6}},
         {"(4,6)"}},
        {"Shift+Down grows from the moving end",
         true,
         {{4, 5}, {4, 6}},
         kKeyDown,
         kShift,
         {{4, 5}, {4, 6}, {4, 7}},
         {"(4,7)"}},
        {"Shift+Down with the end above the anchor shrinks it",
         true,
         {{4, 5}, {4, 4}, {4, 3}},
         kKeyDown,
         kShift,
         {{4, 5}, {4, 4}},
         {}},
        {"Shift+Up with the end below the anchor shrinks it",
         true,
         {{4, 5}, {4, 6}},
         kKeyUp,
         0x02,
         {{4, 5}},
         {}},
        {"Shift+Right with the end left of the anchor: that end goes, the cell right of it comes",
         true,
         {{4, 5}, {3, 6}},
         kKeyRight,
         kShift,
         {{4, 5}, {4, 6}},
         {"(4,6)"}},
        {"Shift+Page Down: the rectangle, selected cells not again",
         true,
         {{4, 5}, {5, 6}},
         34,
         kShift,
         {{4, 5},  {5, 6},  {4, 6},  {4, 7},  {4, 8},  {4, 9},  {4, 10}, {4, 11}, {4, 12},
          {4, 13}, {4, 14}, {4, 15}, {4, 16}, {4, 17}, {4, 18}, {4, 19}, {4, 20}, {4, 21},
          {4, 22}, {4, 23}, {4, 24}, {4, 25}, {4, 26}, {4, 27}, {4, 28}},
         {"(4,6)",  "(4,7)",  "(4,8)",  "(4,9)",  "(4,10)", "(4,11)", "(4,12)", "(4,13)",
          "(4,14)", "(4,15)", "(4,16)", "(4,17)", "(4,18)", "(4,19)", "(4,20)", "(4,21)",
          "(4,22)", "(4,23)", "(4,24)", "(4,25)", "(4,26)", "(4,27)", "(4,28)"}},
        {"Shift+Down without multiple selection: one cell",
         false,
         {{4, 5}},
         kKeyDown,
         kShift,
         {{4, 6}},
         {"(4,6)"}},
    };
    // Written directly, so the grid keeps its old bounds. The page length does not change with
    // that, as it comes from the parent's height.
    grid->gridSize = {10, 50};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        // The field is set without the setter, and select() then puts in the case's own list, so
        // no trimming comes between.
        grid->allowMultipleSelections = k.multiple;
        select(k.before);
        eventLog().clear();
        // A navigation key counts as handled even where the cell cannot move.
        EXPECT_TRUE(key(k.key, k.modifiers));
        EXPECT_EQ(selected(), k.after);
        std::vector<std::string> expected;
        for (const std::string& s : k.selects) expected.push_back("grid:onSelect" + s);
        EXPECT_EQ(eventsMatching("onSelect"), expected);
    }
}

TEST_F(ArrayCtrl, ShrinkingKeepsTheMovingEndLast) {
    // The end was moved past the anchor and back: (4, 7) after the next Shift+Up must be last.
    grid->gridSize = {10, 50};
    grid->allowMultipleSelections = true;
    select({{4, 5}, {4, 7}, {4, 6}, {4, 8}});
    // (4, 8) goes, and (4, 7) has to move behind (4, 6). Left as (4, 5), (4, 7), (4, 6), the list
    // would have (4, 6) as its moving end, and the next Shift+Up would take that out and leave a
    // gap between rows 5 and 7.
    EXPECT_TRUE(key(kKeyUp, InputEvent::modifierShift));
    EXPECT_EQ(selected(), (std::vector<XY>{{4, 5}, {4, 6}, {4, 7}}));
    EXPECT_TRUE(key(kKeyUp, InputEvent::modifierShift));
    EXPECT_EQ(selected(), (std::vector<XY>{{4, 5}, {4, 6}}));
}

TEST_F(ArrayCtrl, KeysOnAnUnusableGridAreHandledAndChangeNothing) {
    const struct {
        const char* name;
        // Plain function pointers suffice because the lambdas capture nothing. The second one must
        // undo the first, as all the cases share one grid.
        void (*before)(HookGrid*);
        void (*after)(HookGrid*);
    } cases[] = {
        {"hidden", [](HookGrid* g) { g->visible = false; }, [](HookGrid* g) { g->visible = true; }},
        {"inactive", [](HookGrid* g) { g->setActive(false); }, [](HookGrid* g) { g->setActive(true); }},
        {"asleep", [](HookGrid* g) { g->sleep(); }, [](HookGrid* g) { g->wake(); }},
        {"no columns", [](HookGrid* g) { g->gridSize.x = 0; }, [](HookGrid* g) { g->gridSize.x = 3; }},
        {"no rows", [](HookGrid* g) { g->gridSize.y = 0; }, [](HookGrid* g) { g->gridSize.y = 4; }},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        // Both starts matter: with nothing selected a key would otherwise select (0, 0), and with
        // a cell selected it would move it.
        for (std::vector<XY> before : {std::vector<XY>{}, std::vector<XY>{{1, 1}}}) {
            select(before);
            eventLog().clear();
            k.before(grid);
            // These are the eight navigation keys. They must answer true although nothing changes,
            // so the key is not passed on as unhandled.
            for (int32_t code : {33, 34, 35, 36, 37, 38, 39, 40}) EXPECT_TRUE(key(code)) << code;
            k.after(grid);
            EXPECT_EQ(selected(), before);
            EXPECT_TRUE(eventsMatching("onSelect").empty());
        }
    }
    // Other keys go to the control's own handler and get its answer.
    select({{1, 1}});
    GuiEvent enter;
    enter.keyCode = kKeyEnter;
    // The base handler is called by its qualified name on the same grid, so the test compares the
    // two answers without fixing what the answer is.
    const bool base = grid->GuiControl::onKeyDown(enter);
    EXPECT_EQ(grid->onKeyDown(enter), base);
    EXPECT_EQ(selected(), (std::vector<XY>{{1, 1}}));
}

TEST_F(ArrayCtrl, PageIsOneRowWithoutAUsableParentHeight) {
    // A hundred rows leave room for the full page: 10 + 23 = 33 is not cut off at the last row.
    grid->gridSize = {1, 100};
    const struct {
        // The page is the parent's height divided by the cell height, less one, and at least 1. 12
        // / 10 - 1 is 0 and 5 / 10 - 1 is -1, and both become 1. A cell height of 0 must give 1
        // without dividing.
        const char* name;
        int parentHeight;
        int cellHeight;
        int row;  // after Page Down from row 10
    } cases[] = {
        {"240 / 10 - 1", 240, 10, 33},
        {"a parent of one row: 1", 12, 10, 11},
        {"a parent lower than a row: 1", 5, 10, 11},
        {"cell height 0: 1", 240, 0, 11},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        // It is the parent's height that is changed; the grid's own bounds stay the same in all
        // the cases.
        parent->bounds.height = k.parentHeight;
        grid->cellSize.y = k.cellHeight;
        select({{0, 10}});
        key(34);
        EXPECT_EQ(selected(), (std::vector<XY>{{0, k.row}}));
    }
}

// --- sizes ---------------------------------------------------------------------------------------------

TEST_F(ArrayCtrl, GridSizeResizesToHeadersPlusCellsSaturating) {
    // Each axis is header + count * cell: 6 + 10000 * 20 = 200006, and with no cells just the
    // headers, (5, 6). 100000 * 100000 is ten thousand million, far past the largest 32-bit value,
    // so it must stop at INT32_MAX and not wrap to a small or negative size.
    const struct {
        Point2I size;
        Point2I cell;
        XY extent;
    } cases[] = {
        {{3, 4}, {20, 10}, {65, 46}},
        {{1, 10000}, {20, 20}, {25, 200006}},
        {{0, 0}, {20, 10}, {5, 6}},
        {{100000, 100000}, {100000, 100000}, {INT32_MAX, INT32_MAX}},
        {{2147483647, 2}, {2, 2147483647}, {INT32_MAX, INT32_MAX}},
    };
    for (const auto& k : cases) {
        // With a minimum of 0 the small extents, such as (5, 6), show exactly what the sum gave.
        grid->minExtent = {0, 0};
        // Has to be set before setGridSize, which works out the new extent from the cell size it
        // finds.
        grid->cellSize = k.cell;
        grid->setGridSize(k.size);
        EXPECT_EQ(xy(grid->gridSize), xy(k.size));
        EXPECT_EQ(xy(grid->getExtent()), k.extent);
        // Resizing must leave the corner where it was, also when the size saturates.
        EXPECT_EQ(xy(grid->getPosition()), XY(10, 20));
    }
    // A cell far down a huge grid: its rectangle saturates too.
    grid->cellSize = {100000, 100000};
    EXPECT_EQ(grid->cellRect({100000, 100000}).x, INT32_MAX);
}

// --- drawing -------------------------------------------------------------------------------------------

TEST_F(ArrayCtrl, DrawsOnlyTheCellsMeetingTheClipEachUnderItsOwn) {
    // The bounds are set by hand to match: 10000 rows of 10 make 100000. With no headers the cells
    // start right at the offset.
    grid->gridSize = {3, 10000};
    grid->headerSize = {0, 0};
    grid->bounds.height = 100000;
    // Drawn at (10, 30 - 50000): row r at y 10r - 49970, row 5000 at 30; columns at 10, 30, 50.
    const struct {
        const char* name;
        // A cell that merely touches the clip is left out. The clip from y 40 to 50 takes row 5001
        // and neither neighbour, and the one from x 0 to 10 ends where column 0 begins. The one
        // from 29.5 to 30.5 reaches into both column 0 and column 1.
        RectD clip;
        std::vector<int> rows;
        std::vector<int> columns;
    } cases[] = {
        {"rows 5000 to 5002, the middle column", {30, 30, 20, 30}, {5000, 5001, 5002}, {1}},
        {"edges on the lines: no cell of no height or width", {30.0, 40.0, 20.0, 10.0}, {5001}, {1}},
        {"half-pixel edges", {29.5, 39.5, 1.0, 1.0}, {5000, 5001}, {0, 1}},
        {"left of the cells", {0, 0, 10, 240}, {}, {}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        // This is the clip the grid finds when it starts to draw; it must be back in place when
        // onRender returns.
        Draw_Clip(k.clip.x, k.clip.y, k.clip.width, k.clip.height);
        grid->forget();
        grid->onRender({10, 30 - 50000});
        std::vector<XY> expected;
        for (int r : k.rows) {
            // Rows outside, columns inside: the comparison also fixes the drawing order, row by
            // row from the left.
            for (int c : k.columns) expected.push_back({c, r});
        }
        EXPECT_EQ(grid->drawn, expected);
        for (size_t i = 0; i < grid->drawn.size(); ++i) {
            // Each cell under its piece of the clip.
            const double l = 10 + 20 * grid->drawn[i].first, t = 30 - 50000 + 10 * grid->drawn[i].second;
            // The cell's rectangle cut with the clip. For the half-pixel case, cell (0, 5000)
            // covers x 10 to 30 and y 30 to 40, so its piece starts at (29.5, 39.5) and is 0.5
            // wide and 0.5 high.
            const double left = std::max(l, k.clip.x), top = std::max(t, k.clip.y);
            const double right = std::min(l + 20, k.clip.x + k.clip.width);
            const double bottom = std::min(t + 10, k.clip.y + k.clip.height);
            EXPECT_TRUE(sameRect(grid->clips[i], RectD{left, top, right - left, bottom - top})) << i;
            // The offset handed over is the cell's full corner, not that of the visible piece, so
            // the contents do not shift when a cell is half cut off.
            EXPECT_EQ(grid->drawnAt[i], XY(int(l), int(t)));
        }
        EXPECT_TRUE(sameRect(Draw_GetClip(), k.clip)) << "the clip found is set back";
    }
}

TEST_F(ArrayCtrl, HeadersAndCellsFollowTheClipAndZeroSizesDrawNothing) {
    // Headers (5, 6): the column band at y 20..26, row headers at x 10..15.
    grid->selection = {{1, 2}};
    grid->mouseOverCell = {2, 3};
    grid->onRender({10, 20});
    EXPECT_EQ(grid->columnHeaders, 1);
    EXPECT_EQ(grid->rowHeaders, (std::vector<XY>{{26, 0}, {36, 1}, {46, 2}, {56, 3}}));
    // 3 * 4 cells: the whole grid lies within the clip set by the fixture.
    EXPECT_EQ(grid->drawn.size(), 12u);
    EXPECT_EQ(grid->selectedDrawn, (std::vector<XY>{{1, 2}}));
    EXPECT_EQ(grid->overDrawn, (std::vector<XY>{{2, 3}}));
    // A clip right of the row headers and below the column band.
    grid->forget();
    // The band ends at y 26 and the row headers at x 15, so neither meets this clip. Cell (0, 0)
    // covers x 15 to 35 and y 26 to 36 and still does, which is why all 12 cells remain.
    Draw_Clip(16, 27, 100, 100);
    grid->onRender({10, 20});
    EXPECT_EQ(grid->columnHeaders, 0);
    EXPECT_TRUE(grid->rowHeaders.empty());
    EXPECT_EQ(grid->drawn.size(), 12u);
    // Cells of no width still leave the row headers; of no height, nothing but the band.
    Draw_Clip(0, 0, 320, 240);
    for (Point2I size : {Point2I{0, 10}, Point2I{10, 0}, Point2I{-20, -10}}) {
        grid->forget();
        grid->cellSize = size;
        grid->onRender({10, 20});
        EXPECT_TRUE(grid->drawn.empty());
        // Row headers need a positive cell height but no width. A negative height must draw none,
        // like 0.
        EXPECT_EQ(grid->rowHeaders.size(), size.y > 0 ? 4u : 0u);
        EXPECT_EQ(grid->columnHeaders, 1);
    }
    // Without a parent nothing is drawn.
    auto* lone = new HookGrid("lone");
    // The fields are the defaults and the clip is wide open, so the missing parent is what stops
    // the drawing.
    lone->onRender({10, 20});
    EXPECT_TRUE(lone->drawn.empty());
    EXPECT_EQ(lone->columnHeaders, 0);
    // It was not added to any control, so the test still owns it and has to free it.
    delete lone;
}

TEST_F(ArrayCtrl, BareGridFillsItsDefaultColours) {
    // The plain class is used here because HookGrid replaces the drawing of cells and headers. The
    // bounds fit the sizes: 2 + 2 * 4 = 10 wide and 1 + 2 * 3 = 7 high.
    auto* bare = new GuiArrayCtrl(TString("bare"));
    bare->gridSize = {2, 2};
    bare->cellSize = {4, 3};
    bare->headerSize = {2, 1};
    bare->bounds = {100, 100, 10, 7};
    GuiControlProfile* profile = addProfile("Bordered");
    profile->border = 1;
    profile->borderColor = {255, 0, 255, 255};
    bare->setProfile(profile);
    parent->addObject(bare);
    bare->selection = {{1, 1}};
    bare->mouseOverCell = {0, 1};
    // Dropped right before the render, so the recorded calls are the grid's own.
    panel.clear();
    bare->onRender({100, 100});
    std::vector<std::string> fills;
    for (size_t i = 0; i < panel.calls.size(); ++i) {
        if (panel.calls[i].operation != "drawRectangle") continue;
        // effects runs parallel to calls, so the index of the call also finds the colour and mode
        // it was drawn with.
        const drawing_test::Effect& e = panel.effects[i];
        EXPECT_EQ(e.mode, 1);
        EXPECT_EQ(e.depth, 1);
        char colour[64];
        std::snprintf(colour, sizeof colour, " (%g,%g,%g,%g)", e.r, e.g, e.b, e.a);
        fills.push_back(drawing_test::describe(panel.calls[i]) + colour);
    }
    // The order is part of the check: the band first, then for each row its header followed by its
    // cells from left to right. The border colour's 255 arrives as 1.
    EXPECT_EQ(fills, (std::vector<std::string>{
                         "drawRectangle 102,100,8,1,0 (1,0,1,1)",  // the column band in the border colour
                         "drawRectangle 100,101,2,3,0 (0,1,0,1)",  // row header: green (column 0)
                         "drawRectangle 102,101,4,3,0 (0,0,0,1)",  // (0, 0)
                         "drawRectangle 106,101,4,3,0 (1,0,1,1)",  // (1, 0)
                         "drawRectangle 100,104,2,3,0 (0,1,0,1)",  // row header
                         "drawRectangle 102,104,4,3,0 (0,0,1,1)",  // (0, 1) under the pointer: blue
                         "drawRectangle 106,104,4,3,0 (1,0,0,1)",  // (1, 1) selected: red
                     }));
    // Each colour pushed for a fill must be popped again, or it would tint whatever is drawn next.
    EXPECT_EQ(colorTransformStack()->count(), 0);
    // Without a border the band is not filled.
    profile->border = 0;
    panel.clear();
    bare->onRender({100, 100});
    // The seven fills less the band: two row headers and four cells.
    EXPECT_EQ(panel.callsOf("drawRectangle").size(), 6u);
}

TEST_F(ArrayCtrl, ASiblingDrawnAfterTheGridIsNotCut) {
    // Both unclipped by their parent, so the panel's clip is all the sibling gets: a grid that
    // left its last cell's clip would cut the sibling to that cell.
    auto* sibling = new ClipNoter("sibling");
    sibling->bounds = {100, 100, 50, 50};
    parent->addObject(sibling);
    sibling->wake();
    grid->cliptobounds = false;
    sibling->cliptobounds = false;
    grid->selection = {{0, 0}};
    Draw_Clip(0, 0, 320, 240);
    // Drawing starts at the canvas, so the parent draws its controls in the order they were added:
    // the grid first, then the sibling.
    canvas->renderChildControls({0, 0});
    // Makes sure the grid did draw and set its cell clips; otherwise an uncut sibling would prove
    // nothing.
    ASSERT_EQ(grid->drawn.size(), 12u);
    ASSERT_EQ(sibling->seen.size(), 1u);
    EXPECT_TRUE(sameRect(sibling->seen[0], RectD{0, 0, 320, 240}));
    EXPECT_TRUE(sameRect(Draw_GetClip(), RectD{0, 0, 320, 240}));
}

// On the software panel: a bare grid with both headers, a selected cell and one under the
// pointer, then a sibling drawn after it that must not be cut; written as PNG for a look.
TEST_F(ArrayCtrl, BareGridAndASiblingOnTheSoftwarePanel) {
    constexpr int kWidth = 160, kHeight = 80;
    // A local buffer that becomes the current panel for part of the test. The fixture's panel must
    // be set back before the buffer goes out of scope, or the current panel would be left pointing
    // at a destroyed object.
    TDrawingPanelPixelBuffer pixels(nullptr, kWidth, kHeight, 2, 0);
    setCurrentDrawingPanel(&pixels);
    Draw_Clip(0, 0, kWidth, kHeight);
    // Lays a grey ground, so that a pixel nobody drew differs from the grid's colours and from the
    // white sibling. The push is matched by the pop after the fill.
    pushColorEffect(ColorF{0.5f, 0.5f, 0.5f, 1}, 1);
    Draw_Rectangle(0, 0, kWidth, kHeight);
    popColorTransform();

    auto* bare = new GuiArrayCtrl(TString("bare"));
    bare->gridSize = {3, 2};
    bare->cellSize = {20, 10};
    bare->headerSize = {8, 6};
    // 8 + 3 * 20 = 68 wide and 6 + 2 * 10 = 26 high, so the cells start at (18, 16) and the grid
    // ends above y 36.
    bare->bounds = {10, 10, 68, 26};
    GuiControlProfile* banded = addProfile("Banded");
    banded->border = 1;
    banded->borderColor = {255, 255, 0, 255};
    bare->setProfile(banded);
    bare->selection = {{1, 1}};
    bare->mouseOverCell = {2, 0};
    bare->cliptobounds = false;
    auto* sibling = new GuiControl(TString("sibling"));
    sibling->bounds = {100, 10, 50, 50};
    sibling->clientBounds = {0, 0, 50, 50};
    sibling->setProfile(fillProfile("White", 255, 255, 255));
    sibling->cliptobounds = false;
    // Takes the fixture's own grid out of the picture. The test does not use the member grid after
    // this point.
    parent->clearControls();
    parent->addObject(bare);
    parent->addObject(sibling);
    parent->wake();
    canvas->renderChildControls({0, 0});
    testing_support::writePng("gui_controls_array_grid", pixels.getPixels(), kWidth, kHeight, 4);
    // Set back before the first check; the probes read the buffer's memory directly and do not
    // need it as the current panel.
    setCurrentDrawingPanel(&panel);

    // Steps by the buffer's pitch, not by width times pixel size, since rows may be padded. The
    // first three bytes are packed as 0xRRGGBB to match the probe table.
    const auto rgb = [&](int x, int y) {
        const uint8_t* p = pixels.getPixels() + y * pixels.getPitch() + x * pixels.bytesPerPixel;
        return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
    };
    const struct {
        const char* name;
        // Points well inside each area. (40, 30) is (40 - 18) / 20 = column 1 and (30 - 16) / 10 =
        // row 1, the selected cell. The sibling is probed at its extreme pixels, 100 + 50 - 1 =
        // 149 and 10 + 50 - 1 = 59, where a leftover cell clip would show.
        int x, y;
        uint32_t colour;
    } probes[] = {
        {"column band", 40, 12, 0xffff00},
        {"row header", 12, 20, 0x00ff00},
        {"cell (0, 0)", 20, 20, 0x000000},
        {"cell (1, 0)", 40, 20, 0xff00ff},
        {"cell (2, 0) hovered", 60, 20, 0x0000ff},
        {"cell (0, 1)", 20, 30, 0x00ffff},
        {"cell (1, 1) selected", 40, 30, 0xff0000},
        {"cell (2, 1)", 60, 30, 0x00ffff},
        {"below the grid", 40, 40, 0x808080},
        {"sibling's top-left", 100, 10, 0xffffff},
        {"sibling's bottom-right", 149, 59, 0xffffff},
    };
    // Within one step per channel: the grey ground is a fraction.
    const auto near = [](uint32_t a, uint32_t b) {
        // Each channel is compared by itself, as a difference of one in red would be 65536 in the
        // packed number. The casts to int keep the subtraction signed.
        for (int shift : {0, 8, 16}) {
            if (std::abs(int((a >> shift) & 0xff) - int((b >> shift) & 0xff)) > 1) return false;
        }
        return true;
    };
    for (const auto& k : probes) {
        EXPECT_TRUE(near(rgb(k.x, k.y), k.colour)) << k.name << ": " << std::hex << rgb(k.x, k.y);
    }
}

// --- scripts -------------------------------------------------------------------------------------------

class ArrayCtrlScript : public vm_test::InterpFixture {
protected:
    ArrayCtrlScript() { runner->setProtectedObject(1); }
};

TEST_F(ArrayCtrlScript, ScriptsMakeAGridAndSwitchMultipleSelection) {
    // The script creates the grid by its class name, gives it a name and sets the flag through the
    // script member, the way game scripts reach it.
    ASSERT_EQ(run("pushs \"made\"\npushs \"GuiArrayCtrl\"\nnew\npop\n"
                  "name \"made\"\nobj\npushs \"allowmultipleselections\"\nmember\npushn 1\nassign\n"
                  "pushn 0\nret"),
              3);
    auto* made = dynamic_cast<GuiArrayCtrl*>(world.universe()->findVar("made"));
    // The cast gives null both when the name is not found and when the object is of another type,
    // and the test stops here before using it.
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(made->allowMultipleSelections);
    // The script set no sizes, so these are the ones a new grid starts with.
    EXPECT_EQ(xy(made->gridSize), XY(5, 30));
    EXPECT_EQ(xy(made->cellSize), XY(80, 30));
    EXPECT_EQ(xy(made->headerSize), XY(0, 0));
    // Three cells are put in directly. Assigning 0 from the script must then cut them to entry 0,
    // just as setAllowMultipleSelections(false) does, and reading the member back must work in the
    // same script.
    made->selection = {{0, 0}, {1, 0}, {2, 0}};
    ASSERT_EQ(run("name \"made\"\nobj\npushs \"allowmultipleselections\"\nmember\npushn 0\nassign\n"
                  "name \"made\"\nobj\npushs \"allowmultipleselections\"\nmember\nret"),
              3);
    EXPECT_FALSE(made->allowMultipleSelections);
    EXPECT_EQ(cells(made->selection), (std::vector<XY>{{0, 0}}));
}

}  // namespace
}  // namespace array_ctrl_test
