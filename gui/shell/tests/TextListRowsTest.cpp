// The text list's rows: defaults, insertion and removal around the selection, rows by id, the
// active flag, settings read and written as text, the icon size, row profiles, the rows the list
// owns and lets go of.
#include <gtest/gtest.h>

#include "display/TDrawingPanel.h"
#include "gui/shell/tests/TextListTestSupport.h"
#include "script/TProperties.h"
#include "script/TScriptProperty.h"

namespace text_list_test {
namespace {

// Each test makes its own list, then changes it natively or through the property tables that
// scripts use. Row indexes shift as rows come and go while ids stay with their rows, so the checks
// often compare both.
class TextListRows : public ListFixture {};

TEST_F(TextListRows, ANewRowAndANewList) {
    GuiTextListCtrl* list = makeList("list");
    // The grid has a single column however many text columns are set, and gridSize.y holds the
    // number of rows.
    EXPECT_EQ(list->gridSize.x, 1);
    EXPECT_EQ(list->gridSize.y, 0);
    EXPECT_EQ(list->getColumnsText(), "0");
    EXPECT_TRUE(list->fitParentWidth);
    // 1 reads as "descending" in the property, so higher groups come first unless this is changed.
    EXPECT_EQ(list->groupSortOrder, 1);

    // The row is given its list but never added to it, so the test has to delete it.
    auto* row = new GuiTextListEntry(list);
    // The same -1 is returned by getRowId for an index without a row.
    EXPECT_EQ(row->id, -1);
    EXPECT_TRUE(row->active);
    EXPECT_EQ(row->image, 0);
    EXPECT_EQ(row->selectedImage, 1);
    EXPECT_FLOAT_EQ(row->flickerTime, 1.0f);
    EXPECT_EQ(row->sortGroup, 0);
    EXPECT_EQ(row->sortValue, 0);
    TProperties* table = GuiTextListEntry::table();
    for (const char* name : {"position", "extent"}) {
        TScriptProperty* p = table->findProperty(TString(name));
        ASSERT_NE(p, nullptr) << name;
        EXPECT_EQ(str(p->readString(row)), "0,0") << name;
    }
    delete row;
}

TEST_F(TextListRows, InsertionsAndRemovalsKeepTheSelectedRow) {
    GuiTextListCtrl* list = makeList("list");
    fill(list, {{10, "a"}, {11, "b"}, {12, "c"}});
    list->setSelectedCell({0, 2});
    eventLog().clear();

    list->insertEntry(13, "d", 0);
    EXPECT_EQ(ids(list), (std::vector<int>{13, 10, 11, 12}));
    // The insertion at 0 pushes id 12 from row 2 to row 3, and the stored selection index is moved
    // along with it.
    EXPECT_EQ(selectedRows(list), std::vector<int>{3});
    EXPECT_EQ(list->getSelectedId(), 12);
    // A negative index or one past the end appends.
    list->insertEntry(14, "e", -5);
    list->insertEntry(15, "f", 99);
    EXPECT_EQ(ids(list), (std::vector<int>{13, 10, 11, 12, 14, 15}));
    EXPECT_EQ(list->gridSize.y, 6);

    // A row above it moves the selection up; the selected row itself leaves it empty.
    list->removeEntry(0);
    // Id 13 has gone from the top, so id 12 is back at row 2.
    EXPECT_EQ(selectedRows(list), std::vector<int>{2});
    list->removeEntry(2);
    // No neighbour is selected in place of the removed row.
    EXPECT_TRUE(list->selection.empty());
    // An index out of range is ignored here, while insertEntry takes it as a request to append.
    list->removeEntry(-1);
    list->removeEntry(99);
    EXPECT_EQ(ids(list), (std::vector<int>{10, 11, 14, 15}));
    EXPECT_EQ(list->gridSize.y, 4);
    // None of it raised a selection event.
    EXPECT_TRUE(eventsMatching("list:onSelect").empty());
}

TEST_F(TextListRows, RowsByIdAndTheActiveFlag) {
    GuiTextListCtrl* list = makeList("list");
    // Id 2 is given twice to show that lookups by id stop at the first match.
    fill(list, {{1, "one"}, {2, "two"}, {2, "second two"}});
    EXPECT_EQ(list->findRowById(2), 1);
    EXPECT_EQ(list->findRowById(7), -1);
    EXPECT_EQ(list->findRowByText("two"), 1);
    // Text is compared with regard to case.
    EXPECT_EQ(list->findRowByText("Two"), -1);
    // The list has rows 0 to 2, so 3 is one past the end. Out of range, the id is -1 and the row
    // is null.
    EXPECT_EQ(list->getRowId(3), -1);
    EXPECT_EQ(list->getRow(-1), nullptr);

    // Only the first row with id 2 is renamed.
    list->setEntryText(2, "deux");
    EXPECT_EQ(str(list->getRow(1)->text), "deux");
    EXPECT_EQ(str(list->getRow(2)->text), "second two");
    // No row has id 9, so one is appended with that id and text.
    list->setEntryText(9, "nine");
    EXPECT_EQ(ids(list), (std::vector<int>{1, 2, 2, 9}));
    EXPECT_EQ(str(list->getRow(3)->text), "nine");

    list->setSelectedCell({0, 0});
    eventLog().clear();
    // Row 1 is not selected, so the selection stays on row 0.
    list->setEntryActive(2, false);
    EXPECT_FALSE(list->isEntryActive(2));
    EXPECT_EQ(list->getSelectedId(), 1);
    // This is the selected row. Making it inactive drops it from the selection without raising
    // "onSelect".
    list->setEntryActive(1, false);
    EXPECT_TRUE(list->selection.empty());
    EXPECT_TRUE(eventsMatching("list:onSelect").empty());
    // An id that no row has counts as inactive.
    EXPECT_FALSE(list->isEntryActive(42));

    // The second row with id 2 stays, so a single call does not clear duplicates.
    list->removeEntryById(2);
    EXPECT_EQ(ids(list), (std::vector<int>{1, 2, 9}));
}

TEST_F(TextListRows, ColumnsAndSortSettingsAsText) {
    GuiTextListCtrl* list = makeList("list");
    TProperties* table = GuiTextListCtrl::table();
    auto set = [&](const char* name, const char* value) {
        table->findProperty(TString(name))->writeString(list, TString(value));
    };
    auto get = [&](const char* name) { return str(table->findProperty(TString(name))->readString(list)); };
    // The cases run in order on one list, so a refused value shows as the one before it: "Name"
    // differs in case from a known mode and leaves "value" in place. Modes can also be written as
    // numbers, where 2 reads back as "name". Column offsets may be separated by spaces or commas
    // and read back with commas.
    const struct {
        const char* property;
        const char* written;
        const char* read;
    } cases[] = {
        {"columns", "0 120,200", "0,120,200"},
        {"columns", "abc", "-1"},
        {"columns", "", ""},
        {"sortMode", "value", "value"},
        {"sortMode", "Name", "value"},
        {"sortMode", "2", "name"},
        {"sortMode", "3", "extension"},
        {"sortMode", "", ""},
        {"sortMode", "4", ""},
        {"sortOrder", "descending", "descending"},
        {"sortOrder", "0", "ascending"},
        {"sortOrder", "up", "ascending"},
        {"groupSortOrder", "0", "ascending"},
        {"groupSortOrder", "Descending", "ascending"},
        {"groupSortOrder", "1", "descending"},
    };
    // The default is read before the loop writes to the property.
    EXPECT_EQ(get("groupSortOrder"), "descending");
    for (const auto& c : cases) {
        set(c.property, c.written);
        EXPECT_EQ(get(c.property), c.read) << c.property << " = \"" << c.written << "\"";
    }
    set("columns", "");
    // Empty text leaves no offsets at all, whereas a new list has the single offset 0.
    EXPECT_TRUE(list->columnOffsets.empty());
}

TEST_F(TextListRows, TheIconSize) {
    GuiTextListCtrl* list = makeList("list");
    fill(list, {{1, "a"}, {2, "b"}});
    // Whether a case raises the event depends on the size stored by the case before it. Width 100
    // is cut to 64, so the first case stores 64 by 10 and raises, and the next two end at the same
    // size and stay silent. A width of zero or less stores 0 by 0 whatever the height, so -3 by 20
    // raises and 0 by 0 after it does not.
    const struct {
        int w, h;
        int storedW, storedH;
        bool raised;
    } cases[] = {
        {100, 10, 64, 10, true}, {100, 10, 64, 10, false}, {64, 10, 64, 10, false}, {-3, 20, 0, 0, true},
        {0, 0, 0, 0, false},     {16, 16, 16, 16, true},   {0, 30, 0, 0, true},
    };
    for (const auto& c : cases) {
        eventLog().clear();
        list->setIconSize(c.w, c.h);
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        EXPECT_EQ(list->iconWidth, c.storedW);
        EXPECT_EQ(list->iconHeight, c.storedH);
        EXPECT_EQ(eventsMatching("onIconResized").size(), c.raised ? 1u : 0u);
        for (int i = 0; i < list->rowCount(); ++i) {
            GuiTextListEntry* row = list->getRow(i);
            TDrawingPanel* icon = row->getIcon();
            // The panel is kept as the row's variable "icon", which exists only while the stored
            // width is above zero.
            EXPECT_EQ(row->findVar(TString("icon")) != nullptr, c.storedW > 0);
            ASSERT_EQ(icon != nullptr, c.storedW > 0);
            if (icon) {
                EXPECT_EQ(icon->width, c.storedW);
                EXPECT_EQ(icon->height, c.storedH);
            }
        }
    }
    // New rows take the list's size; an icon a script took away is not the row's any more.
    list->setIconSize(20, 12);
    GuiTextListEntry* row = list->addEntry(3, "c");
    ASSERT_NE(row->getIcon(), nullptr);
    EXPECT_EQ(row->getIcon()->width, 20);
    TDrawingPanel* taken = row->getIcon();
    // Taking the panel out of the row's variables hands it to the test, which deletes it at the
    // end.
    row->ownVariables()->remove(taken);
    list->setIconSize(24, 12);
    ASSERT_NE(row->getIcon(), nullptr);
    // The resize gives the row a new panel and leaves the detached one at its old width of 20.
    EXPECT_NE(row->getIcon(), taken);
    EXPECT_EQ(taken->width, 20);
    delete taken;
}

TEST_F(TextListRows, ARowsOwnProfileChangesThatRowOnly) {
    GuiTextListCtrl* list = makeList("list");
    fill(list, {{1, "a"}, {2, "b"}});
    GuiTextListEntry* first = list->getRow(0);
    GuiTextListEntry* second = list->getRow(1);
    // A row without a profile is drawn with the list's.
    EXPECT_EQ(list->profileOfRow(first), profile);

    first->setUseOwnProfile(true);
    GuiControlProfile* own = first->ownProfile;
    ASSERT_NE(own, nullptr);
    // A second true keeps the same copy; a change to it reaches this row alone.
    first->setUseOwnProfile(true);
    EXPECT_EQ(first->ownProfile, own);
    own->fontColors[0] = {1, 2, 3, 255};
    EXPECT_EQ(list->profileOfRow(first), own);
    EXPECT_EQ(list->profileOfRow(second), profile);
    // The copy's red was set to 1, and the list's profile still has its 10.
    EXPECT_EQ(profile->fontColors[0].r, 10);

    // Writing "profile" drops the copy; a value that is no profile is ignored.
    TScriptProperty* property = GuiTextListEntry::table()->findProperty(TString("profile"));
    GuiControlProfile* shared = addProfile("RowProfile");
    property->writeObject(first, shared);
    // The private copy would take precedence over the shared profile, so it has to go when one is
    // assigned.
    EXPECT_EQ(first->ownProfile, nullptr);
    EXPECT_EQ(list->profileOfRow(first), shared);
    // This is an object, but not a profile. Neither it nor null replaces the shared profile.
    TKelnoVar notAProfile;
    property->writeObject(first, &notAProfile);
    property->writeObject(first, nullptr);
    EXPECT_EQ(property->readObject(first), shared);
    // With a shared profile the private copy starts from it.
    shared->fontSize = 31;
    first->setUseOwnProfile(true);
    ASSERT_NE(first->ownProfile, nullptr);
    // The size 31 was set on the shared profile alone, so finding it here shows that the copy was
    // not made from the list's profile.
    EXPECT_EQ(first->ownProfile->fontSize, 31);
    // Dropping the copy brings back the shared profile and not the list's, so the row must
    // remember it meanwhile.
    first->setUseOwnProfile(false);
    EXPECT_EQ(list->profileOfRow(first), shared);
}

TEST_F(TextListRows, ASharedProfileThatGoesLeavesTheRowWithTheLists) {
    GuiTextListCtrl* list = makeList("list");
    GuiTextListEntry* row = list->addEntry(1, "a");
    auto* shared = new GuiControlProfile(TString());
    row->setProfile(shared);
    EXPECT_EQ(list->profileOfRow(row), shared);
    // The row does not own the profile. It has to notice the deletion, or it would keep a pointer
    // to freed memory.
    delete shared;
    EXPECT_EQ(list->profileOfRow(row), profile);
}

TEST_F(TextListRows, RowsAreReleasedAndAHeldRowOnlyStoresItsText) {
    GuiTextListCtrl* list = makeList("list");
    fill(list, {{1, "a"}, {2, "b"}, {3, "c"}});
    TKelnoVar held;
    // A variable that holds an object reads null once that object is deleted, which makes it a
    // probe for the life of the row.
    held.writeObject(list->getRow(1));
    list->removeEntry(1);
    // This row has no script state, so removing it deletes it at once.
    EXPECT_EQ(held.readObject(), nullptr);
    held.writeObject(list->getRow(0));
    list->clearRows();
    EXPECT_EQ(held.readObject(), nullptr);
    EXPECT_EQ(list->rowCount(), 0);
    EXPECT_EQ(list->gridSize.y, 0);

    // A row the tick has not deleted yet (it has a script state, so it is listed): the list that
    // let it go is not reached any more when a script renames it (ASan).
    GuiTextListEntry* row = list->addEntry(4, "d");
    // The script state puts the row on the active list, and a row listed there outlives its
    // removal from the text list.
    row->createScriptState();
    ASSERT_TRUE(row->inActiveList);
    canvas->removeObject(list);
    EXPECT_EQ(list->rowCount(), 0);
    // The owner is cleared as the list lets the row go. Otherwise the rename below would follow it
    // to a list that has been released.
    EXPECT_EQ(row->owner, nullptr);
    machineServices().releaseVar(list);
    row->setTextFromScript("renamed");
    EXPECT_EQ(str(row->text), "renamed");
    // What the universe's tick would do.
    row->removeFromActiveList();
    delete row;

    // The rows of a list never added to a parent go with it.
    auto* loose = new GuiTextListCtrl(TString("loose"));
    loose->addEntry(5, "e");
    held.writeObject(loose->getRow(0));
    // No parent holds this list, so it is deleted directly.
    delete loose;
    EXPECT_EQ(held.readObject(), nullptr);
}

TEST_F(TextListRows, ScriptsReadRowsAsAReadOnlyList) {
    GuiTextListCtrl* list = makeList("list");
    fill(list, {{1, "a"}, {2, "b"}});
    auto* rowsVar = static_cast<TKelnoVar*>(list->ownVariables()->find(TString("rows")));
    ASSERT_NE(rowsVar, nullptr);
    // The variable refers to the list's own row container and not to a copy, so scripts see rows
    // come and go.
    EXPECT_EQ(rowsVar->elementObjects(), &list->rows);
    EXPECT_EQ(rowsVar->getArraySize(), 2);
    EXPECT_EQ(rowsVar->getArrayCellObject(1), list->getRow(1));
    // Writes through the array are refused: the list stays as the list made it.
    rowsVar->deleteArrayCell(0);
    rowsVar->insertArrayCellString(-1, TString("x"));
    EXPECT_EQ(list->rowCount(), 2);
    EXPECT_EQ(ids(list), (std::vector<int>{1, 2}));
}

TEST_F(TextListRows, RestrictedRowsHideTheirTextFromScripts) {
    GuiTextListCtrl* list = makeList("list");
    GuiTextListEntry* open = list->addEntry(1, "open");
    // A row takes over the restriction when it is added, so the earlier row stays open.
    list->setScriptAccessRestricted(true);
    GuiTextListEntry* closed = list->addEntry(2, "closed");
    ASSERT_NE(closed, nullptr);
    EXPECT_TRUE(closed->restricted);
    EXPECT_FALSE(open->restricted);
    TScriptProperty* text = GuiTextListEntry::table()->findProperty(TString("text"));
    // Reading a restricted row gives empty text, and writing to it is dropped without a sign to
    // the script.
    EXPECT_EQ(str(text->readString(closed)), "");
    EXPECT_EQ(str(text->readString(open)), "open");
    text->writeString(closed, TString("x"));
    EXPECT_EQ(str(closed->text), "closed");
    // Events still carry the text.
    list->setSelectedCell({0, 1});
    EXPECT_EQ(eventsMatching("onSelect").size(), 1u);
    EXPECT_NE(eventsMatching("onSelect").front().find("closed"), std::string::npos);
}

}  // namespace
}  // namespace text_list_test
