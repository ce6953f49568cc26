// Sorting a text list: the modes, the orders, groups, tab columns, extensions, the stable order
// of equal rows, the selection following its rows, and keys at the ends of the int range.
#include <gtest/gtest.h>

#include <climits>
#include <span>
#include <string>

#include "gui/shell/tests/TextListTestSupport.h"
#include "script/ScriptNative.h"
#include "script/TProperties.h"
#include "script/TScriptProperty.h"

namespace text_list_test {
namespace {

// The tests give rows known ids, sort them, and read the new order back as a list of ids.
class TextListSort : public ListFixture {};

// What a sort can look at in a row. The text may hold tabs, which separate its columns.
struct Row {
    int id;
    const char* text;
    int group;
    int value;
};

TEST_F(TextListSort, ModesOrdersGroupsAndColumns) {
    // Modes 1, 2 and 3 are value, name and extension, and an order of 0 is ascending. In the first
    // case id 2 leads by its higher group, and ids 0 and 1 tie on value 5, so the lower id comes
    // first. Descending order turns that id tie-break round as well. In the extension case ids 3
    // and 9 have none and lead, then comes the png, and "TXT" equals "txt", so id 2 precedes 5.
    const struct {
        const char* what;
        std::vector<Row> rows;
        int mode, order, groupOrder, column;
        std::vector<int> ids;
    } cases[] = {
        {"value: the higher group first, then value, then id",
         {{1, "a", 0, 5}, {0, "b", 0, 5}, {2, "c", 1, 9}},
         1,
         0,
         1,
         0,
         {2, 0, 1}},
        {"value, groups ascending", {{1, "a", 0, 5}, {0, "b", 0, 5}, {2, "c", 1, 9}}, 1, 0, 0, 0, {0, 1, 2}},
        {"value descending: the order leaves the groups alone",
         {{1, "a", 0, 5}, {0, "b", 0, 5}, {2, "c", 1, 9}, {3, "d", 0, 7}},
         1,
         1,
         1,
         0,
         {2, 3, 1, 0}},
        {"name ignores case",
         {{1, "beta", 0, 0}, {2, "Alpha", 0, 0}, {3, "gamma", 0, 0}},
         2,
         0,
         1,
         0,
         {2, 1, 3}},
        {"name descending",
         {{1, "beta", 0, 0}, {2, "Alpha", 0, 0}, {3, "gamma", 0, 0}},
         2,
         1,
         1,
         0,
         {3, 1, 2}},
        {"name keeps equal rows in their order (no id tie-break)",
         {{3, "same", 0, 0}, {1, "SAME", 0, 0}, {2, "same", 0, 0}},
         2,
         0,
         1,
         0,
         {3, 1, 2}},
        {"column 1: a row without a tab sorts as an empty column",
         {{1, "x\tb", 0, 0}, {2, "y\ta", 0, 0}, {3, "z", 0, 0}},
         2,
         0,
         1,
         1,
         {3, 2, 1}},
        {"column 1: later columns break ties",
         {{1, "x\tb\t2", 0, 0}, {2, "y\tb\t1", 0, 0}},
         2,
         0,
         1,
         1,
         {2, 1}},
        {"column 2 past the tabs of every row", {{1, "b\tq", 0, 0}, {2, "a", 0, 0}}, 2, 0, 1, 2, {1, 2}},
        {"extension: none first, equal extensions by id, then the names",
         {{5, "z.txt", 0, 0},
          {2, "b.TXT", 0, 0},
          {9, "readme", 0, 0},
          {1, "a.png", 0, 0},
          {3, "noext", 0, 0}},
         3,
         0,
         1,
         0,
         {3, 9, 1, 2, 5}},
        {"extension descending",
         {{1, "a.png", 0, 0}, {2, "b", 0, 0}, {3, "c.txt", 0, 0}},
         3,
         1,
         1,
         0,
         {3, 1, 2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        GuiTextListCtrl* list = makeList("list");
        for (const Row& r : c.rows) {
            GuiTextListEntry* row = list->addEntry(r.id, TString(r.text));
            row->sortGroup = r.group;
            row->sortValue = r.value;
        }
        // The settings are plain fields that sort nothing by themselves, so all of them are in
        // place before the one call to sortRows.
        list->sortMode = c.mode;
        list->sortOrder = c.order;
        list->groupSortOrder = c.groupOrder;
        list->sortColumn = c.column;
        list->sortRows();
        EXPECT_EQ(ids(list), c.ids);
        // The list leaves the canvas before it is released, and the next case can use the same
        // name again.
        canvas->removeObject(list);
        machineServices().releaseVar(list);
    }
}

// Differences of the keys would overflow here and order these rows inconsistently (UBSan).
TEST_F(TextListSort, KeysAtTheEndsOfTheIntRange) {
    GuiTextListCtrl* list = makeList("list");
    const Row rows[] = {{INT_MAX, "a", INT_MIN, 0}, {INT_MIN, "b", INT_MIN, 0}, {0, "c", INT_MAX, INT_MAX},
                        {1, "d", INT_MAX, INT_MIN}, {2, "e", 0, INT_MAX},       {3, "f", 0, INT_MIN}};
    for (const Row& r : rows) {
        GuiTextListEntry* row = list->addEntry(r.id, TString(r.text));
        row->sortGroup = r.group;
        row->sortValue = r.value;
    }
    list->sortByValue(0, true);
    // Groups run from high to low by default. In group INT_MAX the value INT_MIN puts id 1 before
    // id 0, and in group INT_MIN both values are 0, so the ids decide.
    EXPECT_EQ(ids(list), (std::vector<int>{1, 0, 3, 2, INT_MIN, INT_MAX}));
    list->sortByValue(0, false);
    // The order is reversed within each group only, and the groups keep their places.
    EXPECT_EQ(ids(list), (std::vector<int>{0, 1, 2, 3, INT_MAX, INT_MIN}));
    list->groupSortOrder = 0;
    list->sortByValue(0, true);
    // Now the groups run from low to high, while the order inside each is that of the first sort.
    EXPECT_EQ(ids(list), (std::vector<int>{INT_MIN, INT_MAX, 3, 2, 1, 0}));
}

TEST_F(TextListSort, TheSelectionFollowsItsRows) {
    GuiTextListCtrl* list = makeList("list");
    list->setAllowMultipleSelections(true);
    fill(list, {{1, "d"}, {2, "b"}, {3, "a"}, {4, "c"}});
    // Row 0 with id 1 is selected first, then row 2 with id 3.
    list->setSelectedCell({0, 0});
    list->selectCell({0, 2}, false);
    // An entry past the rows is dropped.
    list->selection.push_back({0, 9});
    eventLog().clear();
    list->sortByName(0, true);
    EXPECT_EQ(ids(list), (std::vector<int>{3, 2, 4, 1}));
    // Id 1 is now at row 3 and id 3 at row 0. The entries keep their order of selection, so the
    // first selected row is still id 1.
    EXPECT_EQ(selectedRows(list), (std::vector<int>{3, 0}));
    EXPECT_EQ(list->getSelectedId(), 1);
    // The indexes changed but the selected rows did not, so no event is raised.
    EXPECT_TRUE(eventLog().empty());

    // Many selected rows, every other one of 30 in reverse order, then sorted back.
    list->clearRows();
    // The letters fall as i rises, from code 126 for row 0 down to 'a' for row 29, so sorting
    // moves row i to 29 - i.
    for (int i = 0; i < 30; ++i) list->addEntry(i, TString(std::string(1, char('a' + 29 - i)).c_str()));
    std::vector<int> expected;
    for (int i = 28; i >= 0; i -= 2) {
        list->selectCell({0, i}, false);
        // Row 28 is selected first and ends at row 1, so the expected indexes are 1, 3 and so on
        // up to 29.
        expected.push_back(29 - i);
    }
    list->sortByName(0, true);
    EXPECT_EQ(selectedRows(list), expected);
    // Ids equal the original indexes and only even ones were selected, so an odd id would mean the
    // selection slid to a neighbour.
    for (const Point2I& cell : list->selection) EXPECT_EQ(list->getRowId(cell.y) % 2, 0);
}

TEST_F(TextListSort, TheScriptsSortTurnsNoModeIntoName) {
    GuiTextListCtrl* list = makeList("list");
    fill(list, {{1, "b"}, {2, "a"}});
    // Mode 0 sorts nothing natively.
    list->sortRows();
    EXPECT_EQ(ids(list), (std::vector<int>{1, 2}));
    TScriptProperty* sort = GuiTextListCtrl::table()->findProperty(TString("sort"));
    ASSERT_NE(sort, nullptr);
    // A native script function gets the object as its first argument, and this one needs no
    // others.
    const TNativeValue self = TNativeValue::ofObject(list);
    sort->function(std::span<const TNativeValue>(&self, 1));
    EXPECT_EQ(ids(list), (std::vector<int>{2, 1}));
    // The mode is stored on the list, so a later native sortRows sorts by name as well.
    EXPECT_EQ(str(GuiTextListCtrl::table()->findProperty(TString("sortMode"))->readString(list)), "name");
}

}  // namespace
}  // namespace text_list_test
