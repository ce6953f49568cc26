// The text list's input and icons: Return and Delete, right presses, presses and double clicks
// through the grid, the pointer over rows with their hints, keys on a hidden or inactive list,
// icons redrawn when they change, blink or get their image.
#include <gtest/gtest.h>

#include "display/TDrawingPanel.h"
#include "gui/GuiCanvas.h"
#include "gui/shell/tests/TextListTestSupport.h"
#include "testing/ControllableClock.h"

namespace text_list_test {
namespace {

// Each test starts with one list of three rows, where the row at index 0, 1 or 2 has id 10, 11 or
// 12. Events go either straight to the list's handlers or through the canvas, and the tests check
// what reached the event log.
class TextListInput : public ListFixture {
protected:
    TextListInput() {
        list = makeList("list", nullptr, 0, 0);
        list->fitParentWidth = false;
        fill(list, {{10, "ten"}, {11, "eleven\tcol"}, {12, "twelve"}});
        // Whatever building the list logged is dropped, so a test can check the whole log from its
        // first step.
        eventLog().clear();
    }
    static GuiEvent key(int32_t code) {
        GuiEvent e;
        e.keyCode = code;
        return e;
    }
    // A point inside row r.
    Point2I rowPoint(int r) { return {2, r * list->cellSize.y + 1}; }
    GuiEvent at(int r) {
        GuiEvent e;
        e.point = rowPoint(r);
        return e;
    }

    GuiTextListCtrl* list = nullptr;
};

TEST_F(TextListInput, ReturnAndDelete) {
    // With nothing selected, Return is still consumed but raises no event.
    EXPECT_TRUE(list->onKeyDown(key(kKeyEnter)));
    EXPECT_TRUE(eventLog().empty());

    list->setAllowMultipleSelections(true);
    // Rows are selected in the order 2, 0, 1, so the delete events below can show that they follow
    // the order of selection and not the order of the rows.
    list->setSelectedCell({0, 2});
    list->selectCell({0, 0}, false);
    list->selectCell({0, 1}, false);
    eventLog().clear();
    EXPECT_TRUE(list->onKeyDown(key(kKeyDelete)));
    const std::vector<std::string> deletes = eventsMatching("onDeleteKey");
    ASSERT_EQ(deletes.size(), 3u);
    EXPECT_NE(deletes[0].find("twelve"), std::string::npos);
    EXPECT_NE(deletes[1].find("ten"), std::string::npos);
    EXPECT_NE(deletes[2].find("eleven"), std::string::npos);
    // Delete only announces the selected rows. The selection survives it, which the Return step
    // below relies on.
    EXPECT_TRUE(eventsMatching("onSelect").empty());

    eventLog().clear();
    EXPECT_TRUE(list->onKeyDown(key(kKeyEnter)));
    const std::vector<std::string> doubles = eventsMatching("onDblClick");
    // Three rows are selected, yet Return raises a single double click, for the row selected
    // first.
    ASSERT_EQ(doubles.size(), 1u);
    EXPECT_NE(doubles[0].find("twelve"), std::string::npos);

    // Navigation keys are the grid's, raising the list's own "onSelect".
    eventLog().clear();
    list->setAllowMultipleSelections(false);
    EXPECT_TRUE(list->onKeyDown(key(kKeyUp)));
    // Up goes from row 2, the first one selected, to row 1 with id 11.
    EXPECT_EQ(list->getSelectedId(), 11);
    ASSERT_EQ(eventsMatching("onSelect").size(), 1u);
    EXPECT_NE(eventsMatching("onSelect")[0].find("eleven"), std::string::npos);
}

TEST_F(TextListInput, KeysDoNothingOnAHiddenOrInactiveList) {
    list->setSelectedCell({0, 0});
    eventLog().clear();
    for (int hidden = 0; hidden < 2; ++hidden) {
        // The first pass has a visible but inactive list, the second a hidden but active one, so
        // each condition is tested alone.
        list->visible = hidden == 0;
        list->active = hidden != 0;
        for (int32_t code : {kKeyEnter, kKeyDelete, kKeyDown}) EXPECT_TRUE(list->onKeyDown(key(code)));
    }
    EXPECT_TRUE(eventLog().empty());
    // Had Down been handled in either pass, the selection would have left row 0.
    EXPECT_EQ(list->getSelectedId(), 10);
}

TEST_F(TextListInput, RightPresses) {
    list->onRightMouseDown(at(1));
    EXPECT_EQ(eventLog().size(), 2u);
    ASSERT_EQ(eventsMatching("onSelect").size(), 1u);
    // The row is selected before the menu event, so a menu handler already sees the pressed row as
    // the selected one.
    EXPECT_NE(eventLog()[0].find("onSelect"), std::string::npos);
    EXPECT_NE(eventLog()[1].find("onOpenMenu"), std::string::npos);
    EXPECT_EQ(list->getSelectedId(), 11);

    eventLog().clear();
    list->onRightMouseDown(at(1));
    // The row is already selected, so only the menu event is raised again.
    EXPECT_EQ(eventLog().size(), 1u);
    EXPECT_EQ(eventsMatching("onOpenMenu").size(), 1u);

    // Below the rows, or on an inactive list: nothing.
    eventLog().clear();
    // The list is made ten rows tall, so the point in row 5 is inside the control but under its
    // three rows.
    list->bounds.height = 10 * list->cellSize.y;
    list->onRightMouseDown(at(5));
    list->setActive(false);
    // Row 0 exists, so only the inactive list can explain the silence.
    list->onRightMouseDown(at(0));
    EXPECT_TRUE(eventLog().empty());
}

TEST_F(TextListInput, PressesAndDoubleClicksOnTheCanvas) {
    canvas->setContentControl(list);
    const Point2I p = rowPoint(2);
    // The button helper takes no position, so the pointer has to be moved over the row first.
    gui_test::pointerTo(canvas, p.x, p.y);
    gui_test::pointerButton(canvas, kButtonLeft, kActionMake);
    gui_test::pointerButton(canvas, kButtonLeft, kActionBreak);
    EXPECT_EQ(list->getSelectedId(), 12);
    ASSERT_EQ(eventsMatching("onSelect").size(), 1u);
    EXPECT_NE(eventsMatching("onSelect")[0].find("twelve"), std::string::npos);
    // A second press on the same spot, with no move in between, makes the double click.
    gui_test::pointerButton(canvas, kButtonLeft, kActionMake);
    gui_test::pointerButton(canvas, kButtonLeft, kActionBreak);
    EXPECT_EQ(eventsMatching("onDblClick").size(), 1u);
}

TEST_F(TextListInput, HoveredRowsRaiseTheirEventAndShowTheirHint) {
    canvas->setContentControl(list);
    list->hinttime = 0.75f;
    list->getRow(1)->hint = "row hint";
    // The cell is set by hand and the handler called directly, so no pointer tracking is involved.
    list->mouseOverCell = {0, 0};
    list->onMouseOverCell();
    EXPECT_TRUE(list->showHint);
    ASSERT_EQ(eventsMatching("onMouseOverCell").size(), 1u);

    list->mouseOverCell = {0, 1};
    list->onMouseOverCell();
    // The row's hint goes to the canvas with the list's delay, and the list's own hint is switched
    // off to make way for it.
    EXPECT_FALSE(list->showHint);
    EXPECT_EQ(str(canvas->hint), "row hint");
    EXPECT_FLOAT_EQ(canvas->hintDelay, 0.75f);
    EXPECT_EQ(eventsMatching("onMouseOverCell").size(), 2u);

    // Leaving the rows raises nothing; the list's own hint stays off.
    list->mouseOverCell = {-1, -1};
    list->onMouseOverCell();
    list->mouseOverCell = {0, 2};
    list->onMouseOverCell();
    // Rows 0, 1 and 2 give one event each, and the cell at -1, -1 adds none.
    EXPECT_EQ(eventsMatching("onMouseOverCell").size(), 3u);
    EXPECT_FALSE(list->showHint);
}

TEST_F(TextListInput, IconsAreRedrawnWhenTheyChangeOrBlink) {
    // Blinking is timed by this clock, so the test steps through half periods without waiting.
    testing_support::ControllableClock clock(500.0);
    list->setIconSize(12, 12);
    // Seen once: a first pass marks every new icon.
    list->onPreRender();
    // The pending areas of both list and canvas are emptied, so the region checked later holds
    // only what later passes add.
    list->takeUpdateRects();
    canvas->takeUpdateRects();

    GuiTextListEntry* row = list->getRow(1);
    list->onPreRender();
    EXPECT_TRUE(canvas->getUpdateRegion().isEmpty());

    row->getIcon()->drawLine(0, 0, 5, 5, 1.0f);
    list->onPreRender();
    ASSERT_FALSE(canvas->getUpdateRegion().isEmpty());
    const RectD r = canvas->getUpdateRegion().getBounds();
    EXPECT_EQ(r.x, 0);
    // Row 1 starts one cell height down. The marked area is as wide as the icon but as high as the
    // whole row.
    EXPECT_EQ(r.y, list->cellSize.y);
    EXPECT_EQ(r.width, 12);
    EXPECT_EQ(r.height, list->cellSize.y);
    canvas->takeUpdateRects();

    // Blinking: the icon area again every half period, measured from when it was last marked.
    row->flickering = true;
    row->flickerTime = 1.0f;
    // The icon was last marked at 500.0 and half a period is 0.5, so this pass is too early. The
    // pass at 500.5 marks it, and the one at 500.8 is only 0.3 later and does not.
    list->onPreRender();
    EXPECT_TRUE(canvas->getUpdateRegion().isEmpty());
    clock.advance(0.5);
    list->onPreRender();
    EXPECT_FALSE(canvas->getUpdateRegion().isEmpty());
    canvas->takeUpdateRects();
    clock.advance(0.3);
    list->onPreRender();
    EXPECT_TRUE(canvas->getUpdateRegion().isEmpty());

    // Without icons a flickering row marks nothing.
    list->setIconSize(0, 0);
    // Five seconds span several half periods, so only the missing icons keep the region empty.
    clock.advance(5);
    list->onPreRender();
    EXPECT_TRUE(canvas->getUpdateRegion().isEmpty());
}

TEST_F(TextListInput, AnArrivingImageRedrawsTheIconsThatUseIt) {
    list->setIconSize(16, 16);
    list->getRow(2)->getIcon()->drawImage(0, 0, "arrow.png");
    // The flag is reset after the set-up, so it shows the effect of the downloads alone.
    list->dirty = false;
    // The result tells whether an icon uses the file, and no row has drawn this one.
    EXPECT_FALSE(list->onFileDownloaded("other.png"));
    EXPECT_FALSE(list->dirty);
    EXPECT_TRUE(list->onFileDownloaded("arrow.png"));
    EXPECT_TRUE(list->dirty);
}

}  // namespace
}  // namespace text_list_test
