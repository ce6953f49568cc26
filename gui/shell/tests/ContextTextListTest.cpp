// The real list inside a context menu, as the shell's install hands it to every menu: presses,
// releases and keys that close the menu with its one event, newly selected rows reported to the
// menu instead of "onSelect", the separator row, and the menu's table followed by the list's.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui/GuiCanvas.h"
#include "gui/controls/GuiContextMenuCtrl.h"
#include "gui/controls/GuiScrollCtrl.h"
#include "gui/controls/hooks.h"
#include "gui/shell/GuiContextTextListCtrl.h"
#include "gui/shell/tests/TextListTestSupport.h"
#include "script/TProperties.h"
#include "script/TScriptProperty.h"

namespace text_list_test {
namespace {

// A menu that notes the rows its list reports.
class NotingMenu : public GuiContextMenuCtrl {
public:
    explicit NotingMenu(const char* name) : GuiContextMenuCtrl(TString(name)) {}
    // Does not call the base method: a reported row ends in this vector, where a test can count
    // the reports as well as read them.
    void onRowSelected(int32_t row) override { reported.push_back(row); }
    std::vector<int> reported;
};

class ContextTextList : public ListFixture {
protected:
    ContextTextList() {
        below = addControl(nullptr, "below", 0, 0, 480, 320, addProfile("BelowProfile"));
        canvas->setContentControl(below);
        GuiControlProfile* listProfile = addProfile("GuiTextListProfile");
        listProfile->copySettings(profile);
        addProfile("GuiPopUpMenuProfile")->borderThickness = 2;
        menu = new NotingMenu("menu");
        gui_test::recordEvents(menu, "menu");
        // The cast gives null when the menu holds another kind of list. A constructor cannot use
        // ASSERT_NE, so the filling is skipped here and the tests check the pointer before they
        // use it.
        list = dynamic_cast<GuiContextTextListCtrl*>(menu->listCtrl);
        if (list) {
            gui_test::recordEvents(list, "list");
            // The ids 11 to 13 differ from the row numbers 0 to 2, so an event that mixed up the
            // two would not match what the tests expect.
            fill(list, {{11, "Cut"}, {12, "-"}, {13, "Paste special"}});
        }
    }
    // The fixture deletes the menu itself, after taking it out of its parent so that no parent
    // keeps a pointer to it.
    ~ContextTextList() override {
        menu->removeFromParent();
        delete menu;
    }
    // Keeps the closing events in the order they were logged. Comparing the whole vector with one
    // entry therefore also proves that no second onSelect or onCancel followed.
    std::vector<std::string> menuEvents() {
        std::vector<std::string> found;
        for (const std::string& e : eventsMatching("menu:on")) {
            if (e.find("onSelect") != std::string::npos || e.find("onCancel") != std::string::npos)
                found.push_back(e);
        }
        return found;
    }
    // The log and the reported rows are cleared after opening, so whatever a selection made
    // beforehand or the opening itself caused does not count in the checks.
    void open() {
        menu->openAt(canvas, {50, 40}, true);
        eventLog().clear();
        menu->reported.clear();
    }
    // A point 4 in from the list's left edge and halfway down the row: with cells 16 high, row 2
    // gives y = 2.5 * 16 = 40 within the list. It depends on the list's current position and cell
    // size, so the tests ask for it after open().
    Point2I rowPoint(int row) {
        const Point2D at = list->localToGlobal({4.0, (row + 0.5) * double(list->cellSize.y)}, true, false);
        return {int(at.x), int(at.y)};
    }
    void press(Point2I p) { gui_test::clickAt(canvas, p); }
    void key(int32_t code) { gui_test::keyStroke(canvas, uint16_t(code)); }

    GuiControl* below = nullptr;
    NotingMenu* menu = nullptr;
    GuiContextTextListCtrl* list = nullptr;
};

TEST_F(ContextTextList, EveryMenuGetsAMeasuredTextListAsItsList) {
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->getOwner(), menu);
    EXPECT_EQ(list->classTable, GuiTextListCtrl::table());
    ContextLists& lists = contextLists();
    EXPECT_EQ(lists.rowCount(list), 3);
    EXPECT_EQ(lists.rowId(list, 2), 13);
    EXPECT_EQ(str(lists.rowText(list, 2)), "Paste special");
    // A null list counts as empty rather than being an error.
    EXPECT_EQ(lists.rowCount(nullptr), 0);
    EXPECT_EQ(lists.listTable(), GuiTextListCtrl::table());

    menu->openAt(canvas, {50, 40}, true);
    // Sized for its widest row first, then spanning the frame's inner width.
    EXPECT_TRUE(list->fitParentWidth);
    EXPECT_EQ(list->cellSize.x, menu->scrollCtrl->getInnerWidth());
    EXPECT_GE(list->cellSize.x, textWidth("Paste special") + 8);
    EXPECT_EQ(list->bounds.height, 3 * list->cellSize.y);

    // The menu's table ends with the list's own entries.
    TList* own = GuiContextMenuCtrl::table()->getOwnProperties();
    bool hasAddRow = false;
    for (int i = 0; i < own->count(); ++i) {
        if (static_cast<TScriptProperty*>(own->get(i))->getName() == "addrow") hasAddRow = true;
    }
    // The list of entries belongs to the caller. The result is already in the bool, so nothing
    // reads the list afterwards.
    delete own;
    EXPECT_TRUE(hasAddRow);
}

TEST_F(ContextTextList, APressOnARowChoosesItAndCloses) {
    ASSERT_NE(list, nullptr);
    open();
    press(rowPoint(2));
    EXPECT_FALSE(menu->isOpen);
    // The arguments are the row's id, its text and its index. The log puts quotes around a text
    // with a space, while "-" and "Cut" appear bare.
    EXPECT_EQ(menuEvents(), std::vector<std::string>{"menu:onSelect(13,\"Paste special\",2)"});
    // One press gives one report, and it goes to the menu; the list's own onSelect stays silent.
    EXPECT_EQ(menu->reported, std::vector<int>{2});
    EXPECT_TRUE(eventsMatching("list:onSelect").empty());

    // The separator can be chosen like any row.
    open();
    press(rowPoint(1));
    EXPECT_EQ(menuEvents(), std::vector<std::string>{"menu:onSelect(12,-,1)"});
}

TEST_F(ContextTextList, KeysCloseTheMenu) {
    ASSERT_NE(list, nullptr);
    // Each case starts from a selected row, -1 for none, and strikes its keys in order. In the
    // last one Down moves from row 0 to row 1, so Enter chooses id 12, the separator.
    const struct {
        const char* what;
        int selected;
        std::vector<int32_t> keys;
        std::string event;
    } cases[] = {
        {"Escape with a row selected", 0, {kKeyEscape}, "menu:onCancel()"},
        {"Enter with none", -1, {kKeyEnter}, "menu:onCancel()"},
        {"Enter with one", 2, {kKeyEnter}, "menu:onSelect(13,\"Paste special\",2)"},
        {"Down, then Enter", 0, {kKeyDown, kKeyEnter}, "menu:onSelect(12,-,1)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Set before open(), which clears any report this causes; the selection itself has to
        // survive the opening for Enter to choose it.
        list->setSelectedCell({0, c.selected});
        open();
        for (int32_t code : c.keys) key(code);
        EXPECT_FALSE(menu->isOpen);
        EXPECT_EQ(menuEvents(), std::vector<std::string>{c.event});
    }
    // A hidden list leaves keys to others.
    list->visible = false;
    GuiEvent e;
    e.keyCode = kKeyEnter;
    // The key goes straight to the list, as the last case has closed the menu. False tells the
    // caller that the key was not used.
    EXPECT_FALSE(list->onKeyDown(e));
}

TEST_F(ContextTextList, WithSelectOnMouseUpAReleaseOverARowChoosesIt) {
    ASSERT_NE(list, nullptr);
    list->selectOnMouseUp = true;
    open();
    GuiEvent e;
    e.point = rowPoint(0);
    // The release is handed to the list with no press before it, so the choice can come from the
    // release alone.
    list->onMouseUp(e);
    EXPECT_FALSE(menu->isOpen);
    EXPECT_EQ(menuEvents(), std::vector<std::string>{"menu:onSelect(11,Cut,0)"});

    // Without it a release chooses nothing.
    list->selectOnMouseUp = false;
    // Row 0 is still selected from the first half; without this reset the second half would not
    // start from an empty selection.
    list->setSelectedCell({-1, -1});
    open();
    // The same point still lies over row 0, because open() puts the menu at the same place each
    // time.
    list->onMouseUp(e);
    EXPECT_TRUE(menu->isOpen);
    menu->close();
}

TEST_F(ContextTextList, TheSeparatorRowIsTwoLines) {
    ASSERT_NE(list, nullptr);
    open();
    panel.clear();
    // Cell {0, 1} is column 0, row 1, the row whose text is "-".
    list->drawCell({10, 20}, {0, 1}, false, false);
    const std::vector<PanelCall> lines = callsNamed(panel.calls, "drawLine");
    ASSERT_EQ(lines.size(), 2u);
    // With a cell 16 high drawn at y = 20, the lines lie at 28 and 29, both running the full cell
    // width from x = 10.
    const double y = 20 + list->cellSize.y / 2;
    EXPECT_EQ(lines[0].values, (std::vector<double>{10, y, 10.0 + list->cellSize.x, y, 1}));
    EXPECT_EQ(lines[1].values, (std::vector<double>{10, y + 1, 10.0 + list->cellSize.x, y + 1, 1}));
    // The "-" only marks the row as a separator and is not drawn as text.
    EXPECT_TRUE(callsNamed(panel.calls, "drawText").empty());
    // Other rows are text-list rows.
    panel.clear();
    list->drawCell({10, 20}, {0, 0}, false, false);
    EXPECT_EQ(callsNamed(panel.calls, "drawText").size(), 1u);
    menu->close();
}

}  // namespace
}  // namespace text_list_test
