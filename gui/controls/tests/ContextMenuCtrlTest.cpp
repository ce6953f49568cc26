// The context menu: its parts and class, placement on the canvas (the four corners, the edges,
// the cap by the canvas and by maxPopupHeight with the bar's width), exactly one "onSelect" or
// "onCancel" per opening whichever way it closes (keys, presses on a row or outside, sleep, a
// second close), the press outside reaching the control below, reopening on the last row, the
// separator row, the script entries and methods, the joined list's table, file arrivals, and the
// menu without a list (the hooks' defaults). The list is the row-holding double of
// ContextListDouble.h.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/TList.h"
#include "client/settings/hooks.h"
#include "gui/GuiCanvas.h"
#include "gui/GuiControlProfile.h"
#include "gui/NamedControls.h"
#include "gui/controls/GuiArrayCtrl.h"
#include "gui/controls/GuiContextMenuCtrl.h"
#include "gui/controls/GuiScrollCtrl.h"
#include "gui/controls/hooks.h"
#include "gui/controls/tests/ContextListDouble.h"
#include "gui/tests/DrawingTestSupport.h"
#include "gui/tests/GuiTestSupport.h"
#include "script/TProperties.h"
#include "script/TScriptProperty.h"
#include "script/TScriptUniverse.h"
#include "testing/ScopedSeam.h"
#include "vm/tests/InterpTestSupport.h"

namespace context_menu_ctrl_test {
namespace {

using context_list_test::ContextListDouble;
using context_list_test::kRowHeight;
using context_list_test::listOf;
using context_list_test::ScopedContextLists;
using gui_test::eventLog;
using gui_test::eventsMatching;
using gui_test::str;

// Expected frames are written in terms of these two sizes. An open menu covers the whole canvas,
// so its frame's bounds can be compared with canvas points directly.
constexpr int kCanvasW = 320, kCanvasH = 480;
// The frame profile's border: 2 on each side.
constexpr int kFrame = 4;

// The ids (11 to 13) differ from the row numbers (0 to 2), so an event such as
// "onSelect(12,Copy,1)" shows which argument is the id and which the row. The last text holds a
// space, which makes the event log quote it.
std::vector<ContextListDouble::Row> threeRows() {
    return {{11, "Cut"}, {12, "Copy"}, {13, "Paste special"}};
}
// The longest text sets the list's width: "Paste special" has 13 characters, the space included.
// If the rows above change, the 13 must follow.
constexpr int kThreeRowsWidth = 13 * context_list_test::kCharWidth;

// Row i gets the id 100 + i and the text "Row i", so choosing row 38 is reported as (138,"Row
// 38",38).
std::vector<ContextListDouble::Row> manyRows(int count) {
    std::vector<ContextListDouble::Row> rows;
    for (int i = 0; i < count; ++i) rows.push_back({100 + i, "Row " + std::to_string(i)});
    return rows;
}

// Holds one closed menu over a canvas whose content control, "below", records the events that get
// past the menu. A test sets rows or limits, opens the menu, drives it with press() and key(), and
// reads the outcome from menuEvents() and the menu's fields.
class ContextMenu : public drawing_test::RecordedGuiFixture {
protected:
    // The order matters: the list provider is installed in the initialiser list and the three
    // named profiles are added before the menu is made, because the menu takes its list and looks
    // up its profiles while it is constructed.
    explicit ContextMenu(std::vector<ContextListDouble::Row> rows = threeRows()) : lists_(std::move(rows)) {
        canvas->resize({0, 0}, {kCanvasW, kCanvasH});
        // Covers the canvas, so a press anywhere outside the menu's frame has a control to land
        // on.
        below = addControl(nullptr, "below", 0, 0, kCanvasW, kCanvasH, addProfile("BelowProfile"));
        canvas->setContentControl(below);
        menuProfile = addProfile("GuiContextMenuProfile");
        frameProfile = addProfile("GuiPopUpMenuProfile");
        // The thickness counts once on each side: 2 + 2 gives the kFrame of 4 that the expected
        // widths and heights add.
        frameProfile->borderThickness = kFrame / 2;
        listProfile = addProfile("GuiTextListProfile");
        menu = new GuiContextMenuCtrl(TString("menu"));
        gui_test::recordEvents(menu, "menu");
    }
    // Runs before the members and the base are destroyed, so the menu goes while its list provider
    // and the canvas still exist.
    ~ContextMenu() override { dropMenu(); }

    // Takes the menu off its parent before deleting it, so the canvas is not left with a dead
    // child. The pointer is cleared because the destructor calls this again after a test that has
    // already dropped the menu.
    void dropMenu() {
        if (!menu) return;
        menu->removeFromParent();
        delete menu;
        menu = nullptr;
    }
    ContextListDouble* list() const { return listOf(menu->listCtrl); }
    RectI frame() const { return menu->scrollCtrl->bounds; }
    void open(int x, int y, bool addFrame = true) { menu->openAt(canvas, {x, y}, addFrame); }
    // Keeps the events that report an outcome and leaves out others of the menu, such as
    // "onRemove". The "menu:" prefix keeps out events recorded under other names, so the size of
    // the result is the number of outcomes reported.
    std::vector<std::string> menuEvents() {
        std::vector<std::string> found;
        for (const std::string& e : eventsMatching("menu:on")) {
            if (e.find("onSelect") != std::string::npos || e.find("onCancel") != std::string::npos)
                found.push_back(e);
        }
        return found;
    }
    // A whole click: the pointer is moved first so that the button goes down at (x, y), then the
    // button is pressed and released. The menu may already be closed when the release arrives.
    void press(int x, int y, uint16_t button = kButtonLeft) {
        gui_test::pointerTo(canvas, x, y);
        gui_test::pointerButton(canvas, button, kActionMake);
        gui_test::pointerButton(canvas, button, kActionBreak);
    }
    void key(int32_t code, uint8_t modifiers = 0) {
        gui_test::keyRecord(canvas, uint16_t(code), kActionMake, modifiers);
        gui_test::keyRecord(canvas, uint16_t(code), kActionBreak, modifiers);
    }
    // The canvas point of a row's middle while open.
    Point2I rowPoint(int row) {
        // Row 2, for example, gives 2.5 row heights down from the list's top and 4 pixels in from
        // its left. The point depends on where the list lies now, so it has to be asked for after
        // opening.
        const Point2D at =
            menu->listCtrl->localToGlobal({4.0, row * double(kRowHeight) + kRowHeight / 2}, true, false);
        return {int(at.x), int(at.y)};
    }

    // Made before the menu and destroyed after it, since the destructor's body deletes the menu
    // before members go.
    ScopedContextLists lists_;
    GuiControl* below = nullptr;
    GuiControlProfile* menuProfile = nullptr;
    GuiControlProfile* frameProfile = nullptr;
    GuiControlProfile* listProfile = nullptr;
    // Owned by the fixture through dropMenu(). A test that replaces the menu must drop the old one
    // first and store the new one here, so that it is deleted too.
    GuiContextMenuCtrl* menu = nullptr;
};

// --- parts ---------------------------------------------------------------------------------------

TEST_F(ContextMenu, MadeClosedAndHiddenWithItsFrameAndListJoinedAndOutOfAddcontrolsReach) {
    EXPECT_FALSE(menu->visible);
    EXPECT_FALSE(menu->isOpen);
    EXPECT_FALSE(menu->addableFlag);
    EXPECT_EQ(menu->selectedRow, -1);
    EXPECT_EQ(menu->maxPopupHeight, 320);
    EXPECT_EQ(str(menu->getObjectType()), "GuiContextMenuCtrl");
    ASSERT_NE(menu->scrollCtrl, nullptr);
    ASSERT_NE(list(), nullptr);
    EXPECT_EQ(menu->scrollCtrl->parentControl, menu);
    EXPECT_EQ(menu->listCtrl->parentControl, menu->scrollCtrl);
    EXPECT_EQ(list()->owner, menu);
    EXPECT_EQ(menu->scrollCtrl->hScrollBarMode, GuiScrollCtrl::kAlwaysOff);
    EXPECT_EQ(menu->scrollCtrl->vScrollBarMode, GuiScrollCtrl::kDynamic);
    // The named profiles that existed when it was made.
    EXPECT_EQ(menu->scrollCtrl->getProfile(), frameProfile);
    EXPECT_EQ(menu->listCtrl->getProfile(), listProfile);
    ASSERT_NE(menu->joinedObjects(), nullptr);
    // The join is what lets the list's own entries, such as "rowcount", appear among the menu's.
    // Its position among the joined objects is left open.
    EXPECT_GE(menu->joinedObjects()->indexOf(menu->listCtrl), 0);

    // Going with the menu, the list goes too.
    const int lists = ContextListDouble::alive();
    dropMenu();
    // Compared with the count taken just before, so other lists that may be alive do not matter.
    EXPECT_EQ(ContextListDouble::alive(), lists - 1);
}

// The row is set by hand and the parent is a plain control, which shows that being added to a
// parent clears it, without any opening. The row of the last close can therefore be read only
// until the menu is added again.
TEST_F(ContextMenu, AddingClearsTheRowTakenAtTheLastClose) {
    menu->selectedRow = 2;
    GuiControl* holder = addControl(nullptr, "holder", 0, 0, 10, 10);
    holder->addObject(menu);
    EXPECT_EQ(menu->selectedRow, -1);
    // Taken out first, so that deleting the holder cannot touch the menu, which the fixture still
    // has to delete.
    menu->removeFromParent();
    delete holder;
}

// --- placement -----------------------------------------------------------------------------------

TEST_F(ContextMenu, PlacedAtThePointShiftedToStayOnTheCanvas) {
    // The natural size: the longest text by three rows, plus the frame's 4 in each direction.
    // Nothing here reaches a height cap, so no scroll bar's width is added.
    const int w = kThreeRowsWidth + kFrame, h = 3 * kRowHeight + kFrame;
    struct Row {
        const char* name;
        Point2I at;
        RectI frame;
    };
    // The two directions differ. Too far right, the frame slides left until it ends at the edge: x
    // = 320 - w. Too low, it flips above the point: y = point - h. At y = 480 - h it fits exactly
    // and stays; one pixel lower it would end at 481, so it goes to 480 - h + 1 - h. A point that
    // is itself left of or above the canvas is kept as given.
    const Row rows[] = {
        {"top left corner", {0, 0}, {0, 0, w, h}},
        {"inside", {40, 60}, {40, 60, w, h}},
        {"top right corner: ends at the right edge", {kCanvasW - 1, 0}, {kCanvasW - w, 0, w, h}},
        {"near the right edge", {kCanvasW - w + 1, 30}, {kCanvasW - w, 30, w, h}},
        {"fits the right edge exactly", {kCanvasW - w, 30}, {kCanvasW - w, 30, w, h}},
        {"bottom left corner: opens above the point", {0, kCanvasH - 1}, {0, kCanvasH - 1 - h, w, h}},
        {"near the bottom edge", {10, kCanvasH - h + 1}, {10, kCanvasH - 2 * h + 1, w, h}},
        {"fits the bottom edge exactly", {10, kCanvasH - h}, {10, kCanvasH - h, w, h}},
        {"bottom right corner", {kCanvasW - 1, kCanvasH - 1}, {kCanvasW - w, kCanvasH - 1 - h, w, h}},
        // Points from scripts: the sums run in 64 bits; a point far below still opens above it.
        {"the largest point", {INT32_MAX, INT32_MAX}, {kCanvasW - w, INT32_MAX - h, w, h}},
        {"the smallest point", {INT32_MIN, INT32_MIN}, {INT32_MIN, INT32_MIN, w, h}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        open(row.at.x, row.at.y);
        EXPECT_TRUE(menu->isOpen);
        EXPECT_TRUE(menu->visible);
        EXPECT_EQ(menu->parentControl, canvas);
        EXPECT_EQ(menu->layer, canvas->layer);
        // The last child, so the menu lies above the canvas's other controls and gets presses
        // before they do.
        EXPECT_EQ(canvas->controls->indexOf(menu), canvas->childCount() - 1);
        // The menu itself covers the canvas.
        EXPECT_EQ(menu->bounds.x, 0);
        EXPECT_EQ(menu->bounds.y, 0);
        EXPECT_EQ(menu->bounds.width, kCanvasW);
        EXPECT_EQ(menu->bounds.height, kCanvasH);
        EXPECT_EQ(frame().x, row.frame.x);
        EXPECT_EQ(frame().y, row.frame.y);
        EXPECT_EQ(frame().width, row.frame.width);
        EXPECT_EQ(frame().height, row.frame.height);
        // The list has the keyboard.
        EXPECT_TRUE(menu->listCtrl->isFirstResponder());
        menu->close();
        EXPECT_EQ(menu->parentControl, nullptr);
        EXPECT_FALSE(menu->visible);
    }
    // One outcome for each pass of the loop: every opening was closed once, and none reported
    // twice.
    EXPECT_EQ(menuEvents().size(), std::size(rows));
}

TEST_F(ContextMenu, NeverPlacedLeftOfOrAboveTheCanvas) {
    // Wider than the canvas: at its left edge.
    list()->rows = {{1, std::string(60, 'W')}};
    // Sliding left to end at the right edge would give a negative x, so the frame stops at 0. Its
    // width is not cut: it keeps all 60 characters plus the frame and runs past the right edge.
    open(200, 0);
    EXPECT_EQ(frame().x, 0);
    EXPECT_EQ(frame().width, 60 * context_list_test::kCharWidth + kFrame);
    menu->close();
    // Opening above a point too near the top: at the top.
    list()->rows = manyRows(10);
    open(10, kCanvasH - 20);
    EXPECT_EQ(frame().y, kCanvasH - 20 - frame().height);
    // Lifts the default limit of 320, which would otherwise cap the 29 rows. They fit the canvas,
    // but neither below y = 100 nor above it, so the flipped position is negative and is raised to
    // 0.
    menu->maxPopupHeight = 1000;
    list()->rows = manyRows(29);
    open(10, 100);
    EXPECT_EQ(frame().y, 0);
    EXPECT_EQ(frame().height, 29 * kRowHeight + kFrame);
}

// Forty rows are taller than the canvas, so each opening is cut by some limit.
class ContextMenuCapped : public ContextMenu {
protected:
    ContextMenuCapped() : ContextMenu(manyRows(40)) {}
};

TEST_F(ContextMenuCapped, CappedByTheCanvasOrTheLimitWithTheBarsWidthAddedAndScrolls) {
    // Rows 10 to 39 share the longest text length, six characters, so "Row 39" stands for the
    // list's natural width.
    const int natural = int(std::string("Row 39").size()) * context_list_test::kCharWidth;
    struct Row {
        const char* name;
        int maxPopupHeight;
        bool addFrame;
        int height;
        bool barWidthAdded;
    };
    // The smaller of maxPopupHeight and the canvas's height wins: 2000 gives 480, 100 gives 100.
    // The limit is the height of the whole frame, border included. With the frame, the width is
    // six characters + 4 + the bar; without it, the six characters alone.
    const Row rows[] = {
        {"by maxPopupHeight, with the frame", 320, true, 320, true},
        {"by a smaller maxPopupHeight", 100, true, 100, true},
        {"by the canvas", 2000, true, kCanvasH, true},
        {"without the frame: no bar width either", 100, false, 100, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        menu->maxPopupHeight = row.maxPopupHeight;
        const int bar = menu->scrollCtrl->scrollBarThickness;
        open(0, 0, row.addFrame);
        EXPECT_EQ(frame().height, row.height);
        EXPECT_EQ(frame().width, natural + (row.addFrame ? kFrame : 0) + (row.barWidthAdded ? bar : 0));
        // The whole list is in the frame, which shows its bar and scrolls to the last row.
        EXPECT_EQ(menu->listCtrl->getExtent().y, 40 * kRowHeight);
        EXPECT_TRUE(menu->scrollCtrl->hasVScrollBar);
        EXPECT_FALSE(menu->scrollCtrl->hasHScrollBar);
        // The first key selects the first row, the next goes to the last.
        key(kKeyDown);
        key(kKeyEnd);
        EXPECT_EQ(list()->getSelectedCell().y, 39);
        // The lowest scroll position: the height of all rows less the part that shows, so row 39
        // ends at the view's bottom.
        EXPECT_EQ(menu->scrollCtrl->scrollPos.y, 40 * kRowHeight - menu->scrollCtrl->viewExtent.y);
        // Closes the menu before the next case changes the limit, so each case starts from a
        // closed menu.
        key(kKeyEscape);
    }
}

// Down selects row 0, End row 39 and Up row 38, which Enter takes. The second opening must find
// that row without any key being pressed.
TEST_F(ContextMenuCapped, ReopeningShowsTheLastChosenRowSelectedAndInView) {
    menu->maxPopupHeight = 100;
    open(0, 0);
    key(kKeyDown);
    key(kKeyEnd);
    key(kKeyUp);
    key(kKeyEnter);
    EXPECT_EQ(menuEvents(), std::vector<std::string>{"menu:onSelect(138,\"Row 38\",38)"});
    EXPECT_EQ(menu->selectedRow, 38);
    // Moves the view back to the top, so that row 38 being in view later can only come from the
    // reopening.
    menu->scrollCtrl->scrollTo(0, 0);

    open(0, 0);
    EXPECT_EQ(list()->getSelectedCell().y, 38);
    const int top = menu->scrollCtrl->scrollPos.y;
    // Row 38 spans 38 to 39 row heights. Its top must not lie above the view and its bottom not
    // below it; the exact scroll position is left open.
    EXPECT_LE(top, 38 * kRowHeight);
    EXPECT_GE(top + menu->scrollCtrl->viewExtent.y, 39 * kRowHeight);
    // Chosen again at once.
    key(kKeyEnter);
    EXPECT_EQ(menuEvents().back(), "menu:onSelect(138,\"Row 38\",38)");
}

// --- one event per opening -----------------------------------------------------------------------

TEST_F(ContextMenu, EveryWayOfClosingRaisesExactlyOneEvent) {
    // Each case opens the menu, runs select, then close, and expects the one event named. Both
    // steps are functions because they need the open menu, for instance to find a row's point.
    struct Row {
        const char* name;
        std::function<void()> select;
        std::function<void()> close;
        const char* event;
    };
    const auto none = [] {};
    // Selects row 1 directly on the list, so the case tests the way of closing and not the way of
    // selecting.
    const auto selectCopy = [this] { list()->setSelectedCell({0, 1}); };
    // What counts is the selected row at the moment of closing. Enter, close() and the canvas
    // popping the menu report that row if it still exists, else a cancel. Escape and a press
    // outside cancel even with a row selected.
    const Row rows[] = {
        {"Enter with a row", selectCopy, [this] { key(kKeyEnter); }, "menu:onSelect(12,Copy,1)"},
        {"Enter without one", none, [this] { key(kKeyEnter); }, "menu:onCancel()"},
        {"Escape even with a row", selectCopy, [this] { key(kKeyEscape); }, "menu:onCancel()"},
        {"arrow keys move, Enter chooses", none,
         [this] {
             // The first Down only selects row 0, so three of them reach row 2, not row 3.
             key(kKeyDown);
             key(kKeyDown);
             key(kKeyDown);
             key(kKeyEnter);
         },
         "menu:onSelect(13,\"Paste special\",2)"},
        {"a press on a row", none,
         [this] {
             const Point2I at = rowPoint(2);
             press(at.x, at.y);
         },
         "menu:onSelect(13,\"Paste special\",2)"},
        {"a press outside, a row selected", selectCopy, [this] { press(300, 400); }, "menu:onCancel()"},
        {"a right press outside", selectCopy, [this] { press(300, 400, kButtonRight); }, "menu:onCancel()"},
        {"close with a row", selectCopy, [this] { menu->close(); }, "menu:onSelect(12,Copy,1)"},
        {"a row that no longer exists", selectCopy,
         [this] {
             // Leaves row 0 alone while row 1 is still selected, so the selection points past the
             // end when the menu closes.
             list()->rows.resize(1);
             menu->close();
         },
         "menu:onCancel()"},
        {"the canvas pops it: it sleeps", selectCopy, [this] { canvas->popDialog(menu); },
         "menu:onSelect(12,Copy,1)"},
        {"taken off the canvas", none, [this] { menu->removeFromParent(); }, "menu:onCancel()"},
    };
    // Held by the test as a script's reference would hold it: the canvas's hold must go exactly.
    menu->pin();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The rows and the selection outlive a closing, and one case cuts the rows to one. Without
        // this reset a case would start from what the case before it left.
        list()->rows = threeRows();
        list()->clearSelection();
        eventLog().clear();
        // Taken before opening, so equality after the close means that whatever hold the opening
        // added has been released exactly once.
        const int pins = menu->pinCount();
        open(20, 20);
        row.select();
        row.close();
        EXPECT_FALSE(menu->isOpen);
        EXPECT_FALSE(menu->visible);
        EXPECT_EQ(menu->parentControl, nullptr);
        EXPECT_EQ(canvas->controls->indexOf(menu), -1);
        EXPECT_EQ(menu->pinCount(), pins);
        EXPECT_EQ(eventsMatching("menu:onRemove").size(), 1u);
        // A second close, a press reaching the closed menu: nothing more.
        menu->close();
        GuiEvent event;
        event.point = {300, 400};
        // The handlers are called directly because the menu is off the canvas by now and pointer
        // input would no longer be routed to it.
        menu->onMouseDown(event);
        menu->onRightMouseDown(event);
        EXPECT_EQ(menuEvents(), std::vector<std::string>{row.event});
    }
    menu->unpin();
}

TEST_F(ContextMenu, APressOutsideAlsoReachesTheControlBelow) {
    for (const uint16_t button : {kButtonLeft, kButtonRight}) {
        SCOPED_TRACE(button);
        eventLog().clear();
        open(20, 20);
        press(250, 300, button);
        const char* down = button == kButtonLeft ? "below:onMouseDown" : "below:onRightMouseDown";
        EXPECT_EQ(eventsMatching(down).size(), 1u);
        EXPECT_EQ(menuEvents(), std::vector<std::string>{"menu:onCancel()"});
        // The press that cancels must not select a row on its way through.
        EXPECT_EQ(list()->getSelectedCell().y, -1);
        // The next press goes straight to the control below.
        press(250, 300, button);
        // The log is not cleared between the two presses: the control below has now seen both,
        // while the menu still has its one event from the first.
        EXPECT_EQ(eventsMatching(down).size(), 2u);
        EXPECT_EQ(menuEvents().size(), 1u);
    }
}

TEST_F(ContextMenu, InTheEditingModeAPressOutsideLeavesTheMenuOpen) {
    open(20, 20);
    // Set after opening, so the press meets an ordinary open menu. The flag is cleared again
    // before close(), which ends the test in the normal mode.
    menu->editing = true;
    press(250, 300);
    EXPECT_TRUE(menu->isOpen);
    menu->onRightMouseDown(GuiEvent{});
    EXPECT_TRUE(menu->isOpen);
    EXPECT_TRUE(menuEvents().empty());
    menu->editing = false;
    menu->close();
}

// The second openAt first ends the opening under way, with its own event: row 0 is selected, so
// that is "onSelect" and not "onCancel". The menu then opens at the new point.
TEST_F(ContextMenu, OpeningAnOpenMenuClosesTheFirstOpeningAndPushesItOnce) {
    menu->pin();
    open(20, 20);
    list()->setSelectedCell({0, 0});
    // Counted while the menu is open, so the canvas's hold is included. The same counts after the
    // reopening show that the menu is neither held nor listed twice.
    const int pins = menu->pinCount();
    const int children = canvas->childCount();
    open(60, 80);
    EXPECT_EQ(menuEvents(), std::vector<std::string>{"menu:onSelect(11,Cut,0)"});
    EXPECT_TRUE(menu->isOpen);
    EXPECT_TRUE(menu->visible);
    EXPECT_EQ(canvas->childCount(), children);
    EXPECT_EQ(menu->pinCount(), pins);
    EXPECT_EQ(frame().x, 60);
    EXPECT_TRUE(menu->listCtrl->isFirstResponder());
    key(kKeyEnter);
    EXPECT_EQ(menuEvents().size(), 2u);
    menu->unpin();
}

TEST_F(ContextMenu, RowsSelectedWhileOpenReachOnRowSelected) {
    open(20, 20);
    key(kKeyDown);
    key(kKeyDown);
    EXPECT_EQ(list()->selectedRows, (std::vector<int32_t>{0, 1}));
    // The list's own "onSelect" is never raised: only the menu reports.
    key(kKeyEnter);
    // The pattern leaves out the "menu:" prefix on purpose, so an "onSelect" recorded under
    // another name would be counted too.
    EXPECT_EQ(eventsMatching("onSelect").size(), 1u);
}

// --- drawing -------------------------------------------------------------------------------------

class ContextMenuSeparator : public ContextMenu {
protected:
    // The middle row's text is a lone "-", which makes it the separator. It keeps an id and a row
    // number like the others.
    ContextMenuSeparator() : ContextMenu({{1, "Open"}, {2, "-"}, {3, "Quit"}}) {}
};

TEST_F(ContextMenuSeparator, TheSeparatorRowDrawsTwoLinesAndCanBeChosen) {
    open(30, 40);
    // The menu opens at (30, 40), so (1, 1) keeps the pointer off its rows during the drawing.
    gui_test::pointerTo(canvas, 1, 1);
    canvas->addUpdateRect({0, 0, kCanvasW, kCanvasH});
    // Drops the calls recorded so far, so that what is examined below comes from the one frame
    // drawn next.
    panel.clear();
    canvas->renderFrame();
    const std::vector<PanelCall> lines = panel.callsOf("drawLine");
    ASSERT_EQ(lines.size(), 2u);
    // The separator is row 1, so its top is one row height below the list's. The lines run across
    // the list's whole width, the first at half the row's height and the second one pixel lower.
    const Point2D rowTop = menu->listCtrl->localToGlobal({0.0, double(kRowHeight)}, true, false);
    const double width = menu->listCtrl->getExtent().x;
    const double y = rowTop.y + kRowHeight / 2;
    EXPECT_EQ(lines[0].values, (std::vector<double>{rowTop.x, y, rowTop.x + width, y, 1.0}));
    EXPECT_EQ(lines[1].values, (std::vector<double>{rowTop.x, y + 1, rowTop.x + width, y + 1, 1.0}));
    std::vector<drawing_test::Effect> effects;
    for (size_t i = 0; i < panel.calls.size(); ++i) {
        // The panel's effects run parallel to its calls, so the same index gives the effect in
        // force when that line was drawn.
        if (panel.calls[i].operation == "drawLine") effects.push_back(panel.effects[i]);
    }
    EXPECT_EQ(effects[0].mode, 3);
    EXPECT_EQ(effects[0].r, 0.5f);
    EXPECT_EQ(effects[0].g, 0.5f);
    EXPECT_EQ(effects[0].b, 0.5f);
    EXPECT_EQ(effects[0].a, 1.0f);
    EXPECT_EQ(effects[1].depth, effects[0].depth - 1);

    const Point2I at = rowPoint(1);
    press(at.x, at.y);
    EXPECT_EQ(menuEvents(), std::vector<std::string>{"menu:onSelect(2,-,1)"});
}

// --- without a list ------------------------------------------------------------------------------

TEST_F(ContextMenu, WithoutTheListsProviderItOpensAsItsFrameAndCancels) {
    // The fixture's menu already has a list, so it is replaced by one made while the seam holds no
    // provider. The new menu goes into the same field and is deleted by the fixture.
    dropMenu();
    ScopedSeam<ContextLists> none;
    menu = new GuiContextMenuCtrl(TString("menu"));
    gui_test::recordEvents(menu, "menu");
    EXPECT_EQ(menu->listCtrl, nullptr);
    ASSERT_NE(menu->scrollCtrl, nullptr);
    open(kCanvasW - 1, kCanvasH - 1);
    EXPECT_TRUE(menu->isOpen);
    // The placement rules hold without a list: the frame ends at the right edge and lies above the
    // point, its bottom at y = 479.
    EXPECT_EQ(frame().x + frame().width, kCanvasW);
    EXPECT_EQ(frame().y + frame().height, kCanvasH - 1);
    key(kKeyEnter);
    menu->close();
    EXPECT_EQ(menuEvents(), std::vector<std::string>{"menu:onCancel()"});
    std::unique_ptr<TList> own(GuiContextMenuCtrl::table()->getOwnProperties());
    // One entry fewer than with the list, which adds its "rowcount" to the menu's own ten. The
    // caller owns the returned list, hence the unique_ptr.
    EXPECT_EQ(own->count(), 10);
}

class ContextMenuEmpty : public ContextMenu {
protected:
    ContextMenuEmpty() : ContextMenu({}) {}
};

TEST_F(ContextMenuEmpty, WithNoRowsOnlyTheFrameShowsAndClosingCancels) {
    open(50, 50);
    EXPECT_EQ(menu->listCtrl->getExtent().y, 0);
    // With no rows the border alone gives a height of 4, unless the scroll control's smallest
    // extent is larger.
    EXPECT_EQ(frame().height, std::max(kFrame, menu->scrollCtrl->getMinExtent().y));
    // There is no row for Down to select, so the Enter after it finds none and cancels.
    key(kKeyDown);
    key(kKeyEnter);
    EXPECT_EQ(menuEvents(), std::vector<std::string>{"menu:onCancel()"});
}

// --- files, rights -------------------------------------------------------------------------------

TEST_F(ContextMenu, FileArrivalsAskTheFrameAndTheListOnceAndAnswerOnlyForAChange) {
    ASSERT_FALSE(menu->onFileDownloaded(TString("nothing.png")));
    EXPECT_EQ(list()->filesAsked, 1);
    // The frame's skin image arriving is a change.
    frameProfile->border = 5;
    frameProfile->bitmap = TString("frame.png");
    EXPECT_TRUE(menu->onFileDownloaded(TString("frame.png")));
    EXPECT_EQ(list()->filesAsked, 2);
    EXPECT_FALSE(menu->onFileDownloaded(TString("other.png")));
    // Open, the same.
    open(10, 10);
    EXPECT_TRUE(menu->onFileDownloaded(TString("frame.png")));
    EXPECT_EQ(list()->filesAsked, 4);
    menu->close();
}

// Set on the menu alone and read back from both parts, so the two setters have to pass the values
// down.
TEST_F(ContextMenu, ProtectionAndScriptAccessReachTheFrameAndTheList) {
    menu->setProtectedObject(3);
    menu->setScriptAccessRestricted(true);
    for (TKelnoVar* part :
         {static_cast<TKelnoVar*>(menu->scrollCtrl), static_cast<TKelnoVar*>(menu->listCtrl)}) {
        EXPECT_EQ(part->protectionLevel, 3);
        EXPECT_TRUE(static_cast<GuiControl*>(part)->scriptAccessRestricted);
    }
}

// --- the client's placement ----------------------------------------------------------------------

GuiControl* worldView = nullptr;

TEST_F(ContextMenu, AddcontrolLeavesAMenuWhereItIs) {
    // Hands out the variable above, so the view can be installed in the seam before the control it
    // returns exists.
    struct View final : SettingsWorldView {
        GuiControl* worldView2D() override { return worldView; }
    } view;
    ScopedSeam<SettingsWorldView> views(view);
    worldView = addControl(canvas, "view", 0, 0, kCanvasW, kCanvasH);
    gui_test::Services::gameExists = true;
    // Placement goes by name, so the menu must be in the universe to be found. It is taken out
    // again at the end, before the fixture deletes it.
    world.universe()->addObject(menu);
    GuiControl* plain = addControl(nullptr, "plain", 0, 0, 10, 10);
    world.universe()->addObject(plain);

    showGuiControlInWorldView(TString("plain"));
    // The plain control does move into the view, which shows that the placement works here and
    // that the menu's staying put is its own doing.
    EXPECT_EQ(plain->parentControl, worldView);
    showGuiControlInWorldView(TString("menu"));
    EXPECT_EQ(menu->parentControl, nullptr);
    // Open, it stays on the canvas.
    open(10, 10);
    showGuiControlInWorldView(TString("menu"));
    EXPECT_EQ(menu->parentControl, canvas);
    menu->close();
    world.universe()->removeObject(menu);
    world.universe()->removeObject(plain);
}

// --- the script class ----------------------------------------------------------------------------

TEST_F(ContextMenu, TheTableListsItsOwnEntriesThenTheListsOwn) {
    std::unique_ptr<TList> own(GuiContextMenuCtrl::table()->getOwnProperties());
    std::vector<std::string> names;
    for (int i = 0; i < own->count(); ++i)
        names.push_back(str(static_cast<TScriptProperty*>(own->get(i))->name));
    ASSERT_EQ(names.size(), 11u);
    // The joined list's entry must come after the menu's own. The order among those ten is left
    // open, so they are sorted before being compared.
    EXPECT_EQ(names.back(), "rowcount");
    names.pop_back();
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"close", "isopen", "maxpopupheight", "open", "openatmouse",
                                               "profile", "rows", "scrollprofile", "textprofile", "width"}));
    // The inherited "profile" is replaced, the others remain.
    TProperties* table = GuiContextMenuCtrl::table();
    // An entry owned by the menu's own table hides the inherited one of the same name, while
    // "visible" is still found through the inheritance.
    EXPECT_EQ(table->findProperty(TString("profile"))->owner, table);
    EXPECT_NE(table->findProperty(TString("visible")), nullptr);
}

// Drives the menu through the script machine. Its canvas is set as the last input canvas, which is
// where the script's "open" and "openAtMouse" put the menu.
class ContextMenuScript : public vm_test::InterpFixture {
protected:
    ContextMenuScript() : lists_(threeRows()) {
        runner->setProtectedObject(1);
        canvas = new GuiCanvas(nullptr);
        canvas->pin();
        canvas->resize({0, 0}, {kCanvasW, kCanvasH});
        setLastInputCanvas(canvas);
        auto* frame = new GuiControlProfile(TString("FrameProfile"));
        frame->borderThickness = 3;
        world.universe()->addObject(frame);
        world.universe()->addObject(new GuiControlProfile(TString("RowsProfile")));
    }
    ~ContextMenuScript() override {
        // The scripts are unloaded first, while the canvas still exists. The canvas is deleted
        // only after it is no longer the current one and the pin taken in the constructor is given
        // back.
        unload();
        setLastInputCanvas(nullptr);
        canvas->unpin();
        delete canvas;
    }
    // Runs the statements after making the menu "m" by class name (the first time).
    void runScript(const std::string& statements) {
        const std::string make = madeMenu() ? "" : "pushs \"m\"\npushs \"GuiContextMenuCtrl\"\nnew\npop\n";
        ASSERT_EQ(run(make + statements + "\nret"), 3);
    }
    // Looked up by name at each call; null before the first script has made "m", or if that name
    // belongs to something of another class.
    GuiContextMenuCtrl* madeMenu() {
        return dynamic_cast<GuiContextMenuCtrl*>(world.universe()->findVar("m"));
    }
    // The value comes as a push instruction, so a test can assign a string ("pushs") or a number
    // ("pushn") with the same helper.
    static std::string assign(const char* member, const std::string& push) {
        return std::string("name \"m\"\nobj\npushs \"") + member + "\"\nmember\n" + push + "\nassign\n";
    }
    static std::string read(const char* member) {
        return std::string("name \"m\"\nobj\npushs \"") + member + "\"\nmember\nstr\n";
    }
    // Arguments are pushed last first: "pushn 470" then "pushn 310" calls open(310, 470). The call
    // leaves a result on the stack, which the caller must take with "pop" or keep with "str".
    static std::string call(const char* method, const std::string& argumentPushes = "") {
        return "mark\n" + argumentPushes + "name \"m\"\nobj\ncallm \"" + method + "\"\n";
    }

    ScopedContextLists lists_;
    GuiCanvas* canvas = nullptr;
};

TEST_F(ContextMenuScript, ProfilesWidthOpenCloseAndTheJoinedList) {
    runScript(assign("profile", "pushs \"FrameProfile\"") + assign("textprofile", "pushs \"RowsProfile\"") +
              assign("maxPopupHeight", "pushn 40") + read("scrollprofile") + read("rowcount") +
              call("isOpen") + "str\n" + call("open", "pushn 470\npushn 310\n") + "pop\n" + call("isOpen") +
              "str\n" + read("width"));
    GuiContextMenuCtrl* m = madeMenu();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(str(m->scrollCtrl->getProfile()->name), "FrameProfile");
    EXPECT_EQ(str(m->listCtrl->getProfile()->name), "RowsProfile");
    EXPECT_EQ(m->maxPopupHeight, 40);
    // One entry for each "str" in the script, in order: the frame's profile, the row count,
    // "isOpen" before and after opening, and the width. "scrollprofile" reads back what was
    // written to "profile", so both name the frame's.
    ASSERT_EQ(stack().size(), 5u);
    EXPECT_EQ(stack()[0], "s:FrameProfile");
    EXPECT_EQ(stack()[1], "s:3");
    EXPECT_EQ(stack()[2], "s:0");
    EXPECT_EQ(stack()[3], "s:1");
    // Opened at (310, 470) on the current canvas: capped at 40, pushed left and above.
    EXPECT_TRUE(m->isOpen);
    EXPECT_EQ(m->parentControl, canvas);
    EXPECT_EQ(m->scrollCtrl->bounds.height, 40);
    EXPECT_EQ(m->scrollCtrl->bounds.x + m->scrollCtrl->bounds.width, kCanvasW);
    // Opening downwards would end at 470 + 40 = 510, below the canvas's 480, so the frame goes
    // above the point, to y = 430.
    EXPECT_EQ(m->scrollCtrl->bounds.y, 470 - 40);
    // "width" reads the list's width, which fits the frame's inner width.
    EXPECT_EQ(stack()[4], "s:" + std::to_string(m->listCtrl->getExtent().x));

    gui_test::recordEvents(m, "m");
    eventLog().clear();
    // The second close finds the menu already closed and must add no event.
    runScript(call("close") + "pop\n" + call("close") + "pop\n");
    EXPECT_EQ(eventsMatching("m:onCancel").size(), 1u);
    EXPECT_TRUE(eventsMatching("m:onSelect").empty());
}

TEST_F(ContextMenuScript, RowsIsTheListsRowsVariable) {
    runScript(read("rows"));
    EXPECT_EQ(stack().back(), "s:");
    // Set on the list and read through the menu, so "rows" has no storage of its own in the menu.
    madeMenu()->listCtrl->setVarPath(TString("rows=7"));
    runScript(read("rows"));
    EXPECT_EQ(stack().back(), "s:7");
}

TEST_F(ContextMenuScript, WidthWritesTheFramesWidthAtLeastOne) {
    runScript(assign("width", "pushn 90"));
    GuiContextMenuCtrl* m = madeMenu();
    ASSERT_NE(m, nullptr);
    const Point2I position = m->scrollCtrl->getPosition();
    const int height = m->scrollCtrl->getExtent().y;
    EXPECT_EQ(m->scrollCtrl->bounds.width, 90);
    for (const int width : {0, -5}) {
        SCOPED_TRACE(width);
        runScript(assign("width", "pushn " + std::to_string(width)));
        m = madeMenu();
        // Zero and negative widths are raised to 1, or to the scroll control's smallest width if
        // that is larger. Position and height stay as they were.
        EXPECT_EQ(m->scrollCtrl->bounds.width, std::max(1, m->scrollCtrl->getMinExtent().x));
        EXPECT_EQ(m->scrollCtrl->getPosition().x, position.x);
        EXPECT_EQ(m->scrollCtrl->getExtent().y, height);
    }
}

TEST_F(ContextMenuScript, ProfileWritesOfOtherObjectsAreIgnoredAndOpenNeedsACanvas) {
    // One value is a string that names no object, the other a number. Neither may replace a
    // profile: "profile" still reads the one set first, although "scrollprofile" writes to the
    // same place.
    runScript(assign("profile", "pushs \"FrameProfile\"") + assign("scrollprofile", "pushs \"NoSuchThing\"") +
              assign("textprofile", "pushn 4") + read("profile"));
    GuiContextMenuCtrl* m = madeMenu();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(stack().back(), "s:FrameProfile");
    setLastInputCanvas(nullptr);
    runScript(call("open", "pushn 5\npushn 5\n") + "pop\n" + call("openAtMouse") + "pop\n");
    EXPECT_FALSE(madeMenu()->isOpen);
    // At the pointer of the current canvas.
    setLastInputCanvas(canvas);
    canvas->setPointerPosition(0, {25, 35});
    runScript(call("openAtMouse") + "pop\n");
    m = madeMenu();
    EXPECT_TRUE(m->isOpen);
    // Three rows fit below and to the right of (25, 35), so the frame opens exactly at the
    // pointer, not shifted.
    EXPECT_EQ(m->scrollCtrl->getPosition().x, 25);
    EXPECT_EQ(m->scrollCtrl->getPosition().y, 35);
    m->close();
}

}  // namespace
}  // namespace context_menu_ctrl_test
