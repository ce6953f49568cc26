// The script classes of the text list: "GuiTextListEntry" on "TKelnoVar" (no creator: rows come
// from the list) and "GuiTextListCtrl" on "GuiArrayCtrl" with its creator. While the list's
// script access is restricted, scripts cannot add, remove or rename rows, find them by text or
// read the selected text; native callers and events are not restricted.
#include <span>

#include "gui/GuiControlProfile.h"
#include "gui/shell/GuiTextListCtrl.h"
#include "gui/shell/ShellScriptTables.h"
#include "script/ScriptNative.h"
#include "script/TObjectCreator.h"
#include "script/TProperties.h"
#include "script/hooks.h"
#include "scriptlib/Geometry.h"

namespace {

using shell_tables::profileOf;
using Args = std::span<const TNativeValue>;

// The cast gives null for a null object and for one of another class, so the accessors built on it
// test its result alone. A row the list has let go of still passes: its fields stay readable and
// writable.
GuiTextListEntry* entryOf(TKelnoVar* o) {
    return dynamic_cast<GuiTextListEntry*>(o);
}

GuiTextListCtrl* listOf(TKelnoVar* o) {
    return dynamic_cast<GuiTextListCtrl*>(o);
}

// The list a method was called on when it has its arguments; null otherwise.
GuiTextListCtrl* listArg(Args args, size_t needed) {
    // The object itself is args[0], so needed is one more than the script's own arguments:
    // addRow(id, text) asks for 3. The size is tested first, so a short call never reads past the
    // span.
    return args.size() >= needed ? listOf(args[0].asObject()) : nullptr;
}

// The same, null too while the list's script access is restricted.
GuiTextListCtrl* openList(Args args, size_t needed) {
    GuiTextListCtrl* c = listArg(args, needed);
    // The flag is read at each call, so changing it on the list takes effect at once here. A row
    // instead carries a copy taken when it was made, which entryText goes by.
    return c && !c->scriptAccessRestricted ? c : nullptr;
}

// --- entry ---------------------------------------------------------------------------------------

#define ENTRY_FIELD(type, letterType, field, fallback)                \
    [](TKelnoVar* o) -> letterType {                                  \
        GuiTextListEntry* e = entryOf(o);                             \
        return e ? letterType(e->field) : fallback;                   \
    },                                                                \
        [](TKelnoVar* o, letterType v) {                              \
            if (GuiTextListEntry* e = entryOf(o)) e->field = type(v); \
        }

// Expands to two arguments of addProperty, a getter and a null setter. The expression uses the
// local name e and is evaluated only when the cast found a row.
#define ENTRY_READ(letterType, expression, fallback)  \
    [](TKelnoVar* o) -> letterType {                  \
        GuiTextListEntry* e = entryOf(o);             \
        return e ? letterType(expression) : fallback; \
    },                                                \
        nullptr

// Serves both the "text" property and getText. A restricted row reads as empty text, the same as a
// row that has none. The row's own flag decides, so lifting the restriction on the list does not
// open rows made before.
TString entryText(TKelnoVar* o) {
    GuiTextListEntry* e = entryOf(o);
    return e && !e->restricted ? e->text : TString();
}

TNativeValue entryGetText(Args args) {
    return TNativeValue::ofText(args.empty() ? TString() : entryText(args[0].asObject()));
}

TNativeValue entrySetText(Args args) {
    if (args.size() < 2) return {};
    // The "text" property writes through the same call, so both ways ignore a restricted row or an
    // equal text and both keep the list's widest width up to date. Storing into text directly
    // would miss that.
    if (GuiTextListEntry* e = entryOf(args[0].asObject())) e->setTextFromScript(args[1].asText());
    return {};
}

// --- list methods --------------------------------------------------------------------------------

TNativeValue addRowMethod(Args args) {
    GuiTextListCtrl* c = openList(args, 3);
    // A null object is the answer to a short call, to an object that is no list and to a
    // restricted list alike. Ids are not checked for duplicates, and the by-id methods below then
    // act on the first row that has the id.
    return TNativeValue::ofObject(c ? c->addEntry(args[1].asInt(), args[2].asText()) : nullptr);
}

TNativeValue insertRowMethod(Args args) {
    GuiTextListCtrl* c = openList(args, 4);
    // Scripts give the index first, insertEntry takes it last: insertRow(2, 70, "x") becomes
    // insertEntry(70, "x", 2). With three rows the new one lands before the third and a selection
    // on row 2 moves to 3; with two rows it is appended.
    return TNativeValue::ofObject(c ? c->insertEntry(args[2].asInt(), args[3].asText(), args[1].asInt())
                                    : nullptr);
}

TNativeValue clearRowsMethod(Args args) {
    // Rows a script still holds stay usable as objects but have lost their owner, so a later text
    // write only stores.
    if (GuiTextListCtrl* c = openList(args, 1)) c->clearRows();
    return {};
}

TNativeValue clearSelectionMethod(Args args) {
    if (GuiTextListCtrl* c = listArg(args, 1)) c->setSelectedCell({-1, -1});
    return {};
}

TNativeValue findTextMethod(Args args) {
    GuiTextListCtrl* c = openList(args, 2);
    // The answer -1 stands for no match as well as for a restricted list or a missing argument.
    return TNativeValue::ofInt(c ? c->findRowByText(args[1].asText()) : -1);
}

TNativeValue findTextIdMethod(Args args) {
    GuiTextListCtrl* c = openList(args, 2);
    // A failed search hands -1 on to getRowId, which answers -1 when there is no such row. A row
    // whose id is itself -1 cannot be told from a miss this way.
    return TNativeValue::ofInt(c ? c->getRowId(c->findRowByText(args[1].asText())) : -1);
}

TNativeValue getSelectedIdMethod(Args args) {
    GuiTextListCtrl* c = listArg(args, 1);
    return TNativeValue::ofInt(c ? c->getSelectedId() : -1);
}

TNativeValue getSelectedIdsMethod(Args args) {
    // Made before the list is looked up, so a call on something else still answers with an array,
    // only an empty one.
    TKelnoVar* array = machineServices().newArrayVar(true);
    GuiTextListCtrl* c = listArg(args, 1);
    if (c && array) {
        // Walks the selection in its own order, which need not be the order of the rows. A
        // selected cell without a row gives -1.
        for (const Point2I& cell : c->selection) array->insertArrayCellFloat(-1, c->getRowId(cell.y));
    }
    return TNativeValue::ofObject(array);
}

TNativeValue getSelectedRowMethod(Args args) {
    GuiTextListCtrl* c = listArg(args, 1);
    return TNativeValue::ofInt(c ? c->getSelectedCell().y : -1);
}

TNativeValue getSelectedRowsMethod(Args args) {
    TKelnoVar* array = machineServices().newArrayVar(true);
    GuiTextListCtrl* c = listArg(args, 1);
    if (c && array) {
        for (const Point2I& cell : c->selection) array->insertArrayCellFloat(-1, cell.y);
    }
    return TNativeValue::ofObject(array);
}

TNativeValue getSelectedTextMethod(Args args) {
    GuiTextListCtrl* c = openList(args, 1);
    // With several rows selected this is the first entry of the selection, not the topmost row. It
    // needs the open list because it gives out text, while the selected ids and row numbers stay
    // readable on a restricted one.
    GuiTextListEntry* row = c ? c->getSelectedEntry() : nullptr;
    return TNativeValue::ofText(row ? row->text : TString());
}

TNativeValue getRowAtPointMethod(Args args) {
    GuiTextListCtrl* c = listArg(args, 3);
    return TNativeValue::ofInt(c ? c->getCellAtPoint({args[1].asInt(), args[2].asInt()}).y : -1);
}

TNativeValue getRowIdAtPointMethod(Args args) {
    GuiTextListCtrl* c = listArg(args, 3);
    // The grid has a single column, so the y of the cell is the row index. A point that hits no
    // row ends as id -1 through getRowId.
    return TNativeValue::ofInt(c ? c->getRowId(c->getCellAtPoint({args[1].asInt(), args[2].asInt()}).y) : -1);
}

TNativeValue getRowNumByIdMethod(Args args) {
    GuiTextListCtrl* c = listArg(args, 2);
    return TNativeValue::ofInt(c ? c->findRowById(args[1].asInt()) : -1);
}

TNativeValue isRowSelectedMethod(Args args) {
    GuiTextListCtrl* c = listArg(args, 2);
    return TNativeValue::ofBool(c && c->isCellSelected({0, args[1].asInt()}));
}

TNativeValue isIdSelectedMethod(Args args) {
    GuiTextListCtrl* c = listArg(args, 2);
    const int index = c ? c->findRowById(args[1].asInt()) : -1;
    // An index of 0 or more is possible only with a list, so this test also keeps the null pointer
    // from being used. When rows share an id, only the first of them is asked about.
    return TNativeValue::ofBool(index >= 0 && c->isCellSelected({0, index}));
}

TNativeValue makeVisibleMethod(Args args) {
    if (GuiTextListCtrl* c = listArg(args, 2)) c->scrollCellVisible({0, args[1].asInt()});
    return {};
}

TNativeValue makeVisibleByIdMethod(Args args) {
    GuiTextListCtrl* c = listArg(args, 2);
    const int index = c ? c->findRowById(args[1].asInt()) : -1;
    if (index >= 0) c->scrollCellVisible({0, index});
    return {};
}

TNativeValue removeRowMethod(Args args) {
    // An index outside the rows changes nothing. Later selected rows move up with their rows: with
    // 1 and 3 selected, removing row 1 leaves 2 selected.
    if (GuiTextListCtrl* c = openList(args, 2)) c->removeEntry(args[1].asInt());
    return {};
}

TNativeValue removeRowByIdMethod(Args args) {
    if (GuiTextListCtrl* c = openList(args, 2)) c->removeEntryById(args[1].asInt());
    return {};
}

TNativeValue rowCountMethod(Args args) {
    GuiTextListCtrl* c = listArg(args, 1);
    return TNativeValue::ofInt(c ? c->rowCount() : 0);
}

TNativeValue setIconSizeMethod(Args args) {
    // Sides are clamped and one zero side turns both off: (100, 20) gives icons of 64 by 20, (32,
    // 0) takes the icons away. An unchanged size returns early without raising the event.
    if (GuiTextListCtrl* c = listArg(args, 3)) c->setIconSize(args[1].asInt(), args[2].asInt());
    return {};
}

TNativeValue setRowByIdMethod(Args args) {
    // An id no row has makes a new row at the end, so this call can add as well as edit.
    if (GuiTextListCtrl* c = openList(args, 3)) c->setEntryText(args[1].asInt(), args[2].asText());
    return {};
}

TNativeValue setRowActiveByIdMethod(Args args) {
    // Making a row inactive empties the whole selection when its id is that of the first selected
    // row, even if further rows are selected.
    if (GuiTextListCtrl* c = listArg(args, 3)) c->setEntryActive(args[1].asInt(), args[2].asBool());
    return {};
}

// Shared by setSelectedById and the "selectedid" property. An unknown id or a null list leaves the
// selection as it was, so writing -1 is no way to clear it; clearSelection does that.
void selectById(GuiTextListCtrl* c, int32_t id) {
    const int index = c ? c->findRowById(id) : -1;
    if (index >= 0) c->setSelectedCell({0, index});
}

TNativeValue setSelectedByIdMethod(Args args) {
    if (GuiTextListCtrl* c = listArg(args, 2)) selectById(c, args[1].asInt());
    return {};
}

TNativeValue setSelectedByTextMethod(Args args) {
    GuiTextListCtrl* c = listArg(args, 2);
    const int index = c ? c->findRowByText(args[1].asText()) : -1;
    // As with ids, a text no row has keeps the present selection. The match is on the whole text
    // with its tabs, and the first of equal rows is taken.
    if (index >= 0) c->setSelectedCell({0, index});
    return {};
}

TNativeValue setSelectedRowMethod(Args args) {
    // Unlike the id and text forms, the number goes on unchecked; what an index outside the rows
    // does is up to setSelectedCell.
    if (GuiTextListCtrl* c = listArg(args, 2)) c->setSelectedCell({0, args[1].asInt()});
    return {};
}

TNativeValue sortMethod(Args args) {
    GuiTextListCtrl* c = listArg(args, 1);
    if (!c) return {};
    // sortRows does nothing in mode 0, so an explicit sort falls back to names. The mode stays at
    // 2 afterwards: "sortMode" then reads "name" and later calls to sortRows sort too.
    if (c->sortMode == 0) c->sortMode = 2;
    c->sortRows();
    return {};
}

}  // namespace

TProperties* GuiTextListEntry::table() {
    // Never destroyed: rows may point at it while other statics are torn down.
    static TProperties* const instance = [] {
        auto* t = new TProperties("GuiTextListEntry", "TKelnoVar");
        t->writesAllowed = 1;
        // Stored without a redraw: the list's next drawing shows them.
        t->addProperty("active", 'b', ENTRY_FIELD(bool, bool, active, false));
        // This and "height", "position", "width", "x" and "y" report the cell as last drawn, not a
        // fresh layout. They are 0 for a row not drawn yet and can lag behind after rows were
        // added, removed or sorted.
        t->addProperty("extent", 's', ENTRY_READ(TString, formatPoint2I(e->extent), TString()));
        t->addProperty("flickering", 'b', ENTRY_FIELD(bool, bool, flickering, false));
        t->addProperty("flickertime", 'f', ENTRY_FIELD(float, float, flickerTime, 0.0f));
        t->addProperty("height", 'i', ENTRY_READ(int, e->extent.y, 0));
        t->addProperty(
            "hint", 's',
            [](TKelnoVar* o) -> TString {
                GuiTextListEntry* e = entryOf(o);
                return e ? e->hint : TString();
            },
            [](TKelnoVar* o, const TString& v) {
                if (GuiTextListEntry* e = entryOf(o)) e->hint = v;
            });
        // Writable without a check for duplicates. The list keeps no index by id, so a new id is
        // found at once by the next search, but a row sharing its id with an earlier one is passed
        // over.
        t->addProperty("id", 'i', ENTRY_FIELD(int32_t, int, id, 0));
        t->addProperty("image", 'i', ENTRY_FIELD(int32_t, int, image, 0));
        t->addProperty("position", 's', ENTRY_READ(TString, formatPoint2I(e->position), TString()));
        // Reading and writing are not mirror images: the getter prefers the private copy, while
        // the setter replaces the shared profile and drops that copy along with any changes made
        // to it. A value that is no profile is ignored, so a script can replace the profile here
        // but not clear it.
        t->addProperty(
            "profile", 'o',
            [](TKelnoVar* o) -> TKelnoVar* {
                GuiTextListEntry* e = entryOf(o);
                return e ? e->getRowProfile() : nullptr;
            },
            [](TKelnoVar* o, TKelnoVar* v) {
                GuiTextListEntry* e = entryOf(o);
                GuiControlProfile* profile = profileOf(v);
                if (e && profile) e->setProfile(profile);
            });
        t->addProperty("selectedimage", 'i', ENTRY_FIELD(int32_t, int, selectedImage, 0));
        // Groups are compared before everything else and follow "groupSortOrder", not "sortOrder".
        // With the default of 1 the higher group goes first: group 5 stands above group 2 even in
        // an ascending sort. Writing it moves nothing until the next sort.
        t->addProperty("sortgroup", 'i', ENTRY_FIELD(int32_t, int, sortGroup, 0));
        // Counts only in mode "value". Equal values are ordered by id and then by name, and a
        // descending sort turns these tie-breaks round as well.
        t->addProperty("sortvalue", 'i', ENTRY_FIELD(int32_t, int, sortValue, 0));
        t->addProperty("text", 's', entryText, [](TKelnoVar* o, const TString& v) {
            if (GuiTextListEntry* e = entryOf(o)) e->setTextFromScript(v);
        });
        // Setting true copies the shared profile as it is at that moment; setting it again keeps
        // the existing copy. Setting false releases the copy, and the row shows the shared profile
        // again.
        t->addProperty(
            "useownprofile", 'b',
            [](TKelnoVar* o) -> bool {
                GuiTextListEntry* e = entryOf(o);
                return e && e->ownProfile;
            },
            [](TKelnoVar* o, bool v) {
                if (GuiTextListEntry* e = entryOf(o)) e->setUseOwnProfile(v);
            });
        t->addProperty("width", 'i', ENTRY_READ(int, e->extent.x, 0));
        t->addProperty("x", 'i', ENTRY_READ(int, e->position.x, 0));
        t->addProperty("y", 'i', ENTRY_READ(int, e->position.y, 0));
        t->addMethod("getText", 's', "", entryGetText);
        t->addMethod("setText", 'v', "s", entrySetText);
        return t;
    }();
    return instance;
}

TProperties* GuiTextListCtrl::table() {
    // Never destroyed: controls may point at it while other statics are torn down.
    static TProperties* const instance = [] {
        auto* t = new TProperties("GuiTextListCtrl", "GuiArrayCtrl");
        t->writesAllowed = 1;
        t->addProperty("clipColumnText", 'b', SHELL_CONTROL_BOOL(GuiTextListCtrl, clipColumnText));
        // No layout and no redraw: the next row change lays the list out with them.
        t->addProperty(
            "columns", 's',
            [](TKelnoVar* o) -> TString {
                GuiTextListCtrl* c = listOf(o);
                return c ? c->getColumnsText() : TString();
            },
            [](TKelnoVar* o, const TString& v) {
                // Replaces all offsets at once and drops the kept widest width, which was measured
                // with the old ones. Writing "0 40,120" reads back as "0,40,120".
                if (GuiTextListCtrl* c = listOf(o)) c->setColumnsText(v);
            });
        t->addProperty("enumerate", 'b', SHELL_CONTROL_BOOL(GuiTextListCtrl, enumerate));
        t->addProperty("fitParentWidth", 'b', SHELL_CONTROL_BOOL(GuiTextListCtrl, fitParentWidth));
        t->addProperty("groupSortOrder", 's',
                       SHELL_CONTROL_SETTING(GuiTextListCtrl, groupSortOrder, textListSortOrderNames));
        // Both icon sides are read-only because a change has to reach every row's icon panel and
        // raise the event. setIconSize does that; a plain store would leave the panels at the old
        // size.
        t->addProperty(
            "iconWidth", 'i',
            [](TKelnoVar* o) -> int {
                GuiTextListCtrl* c = listOf(o);
                return c ? c->iconWidth : 0;
            },
            nullptr);
        t->addProperty(
            "iconHeight", 'i',
            [](TKelnoVar* o) -> int {
                GuiTextListCtrl* c = listOf(o);
                return c ? c->iconHeight : 0;
            },
            nullptr);
        t->addProperty("resizeCell", 'b', SHELL_CONTROL_BOOL(GuiTextListCtrl, resizeCell));
        // Gives the row object even on a restricted list; its text is then guarded by the row's
        // own flag in entryText.
        t->addProperty(
            "selected", 'o',
            [](TKelnoVar* o) -> TKelnoVar* {
                GuiTextListCtrl* c = listOf(o);
                return c ? c->getSelectedEntry() : nullptr;
            },
            nullptr);
        // Reads -1 when nothing is selected, but also for a selected row whose id is -1;
        // "selected" tells the two apart.
        t->addProperty(
            "selectedid", 'i',
            [](TKelnoVar* o) -> int {
                GuiTextListCtrl* c = listOf(o);
                return c ? c->getSelectedId() : -1;
            },
            [](TKelnoVar* o, int v) { selectById(listOf(o), v); });
        t->addProperty(
            "selectedrow", 'i',
            [](TKelnoVar* o) -> int {
                GuiTextListCtrl* c = listOf(o);
                return c ? c->getSelectedCell().y : -1;
            },
            [](TKelnoVar* o, int v) {
                if (GuiTextListCtrl* c = listOf(o)) c->setSelectedCell({0, v});
            });
        // Used by name comparisons, including the last tie-break of the other modes. Column 1
        // skips one tab and compares the rest of the line, later columns included, so "Ann\t12"
        // counts as "12". It is a text comparison without case: "12" goes before "9", and a row
        // with too few tabs counts as empty. Values of 0 or less compare the whole text.
        t->addProperty(
            "sortColumn", 'i',
            [](TKelnoVar* o) -> int {
                GuiTextListCtrl* c = listOf(o);
                return c ? c->sortColumn : 0;
            },
            [](TKelnoVar* o, int v) {
                if (GuiTextListCtrl* c = listOf(o)) c->sortColumn = v;
            });
        // The position of a name in its table is the number the comparison tests: 1 "value", 2
        // "name", 3 "extension", and for both orders 1 "descending". Reordering a table would
        // change what a script's setting sorts by.
        t->addProperty("sortMode", 's',
                       SHELL_CONTROL_SETTING(GuiTextListCtrl, sortMode, textListSortModeNames));
        t->addProperty("sortOrder", 's',
                       SHELL_CONTROL_SETTING(GuiTextListCtrl, sortOrder, textListSortOrderNames));

        // The first letter is the result type, the string holds the argument types after the
        // object itself. They have to agree with the wrapper: "is" here matches args[1] read as a
        // number, args[2] as text and a needed count of 3.
        t->addMethod("addRow", 'o', "is", addRowMethod);
        t->addMethod("clearRows", 'v', "", clearRowsMethod);
        t->addMethod("clearSelection", 'v', "", clearSelectionMethod);
        t->addMethod("findText", 'i', "s", findTextMethod);
        t->addMethod("findTextId", 'i', "s", findTextIdMethod);
        t->addMethod("getSelectedId", 'i', "", getSelectedIdMethod);
        t->addMethod("getSelectedIds", 'o', "", getSelectedIdsMethod);
        t->addMethod("getSelectedRow", 'i', "", getSelectedRowMethod);
        t->addMethod("getSelectedRows", 'o', "", getSelectedRowsMethod);
        t->addMethod("getSelectedText", 's', "", getSelectedTextMethod);
        t->addMethod("getRowAtPoint", 'i', "ii", getRowAtPointMethod);
        t->addMethod("getRowIdAtPoint", 'i', "ii", getRowIdAtPointMethod);
        t->addMethod("getRowNumById", 'i', "i", getRowNumByIdMethod);
        t->addMethod("insertRow", 'o', "iis", insertRowMethod);
        t->addMethod("isRowSelected", 'b', "i", isRowSelectedMethod);
        t->addMethod("isIdSelected", 'b', "i", isIdSelectedMethod);
        t->addMethod("makeVisible", 'v', "i", makeVisibleMethod);
        t->addMethod("makeVisibleById", 'v', "i", makeVisibleByIdMethod);
        t->addMethod("removeRow", 'v', "i", removeRowMethod);
        t->addMethod("removeRowById", 'v', "i", removeRowByIdMethod);
        t->addMethod("rowCount", 'i', "", rowCountMethod);
        t->addMethod("setIconSize", 'v', "ii", setIconSizeMethod);
        t->addMethod("setRowById", 'v', "is", setRowByIdMethod);
        t->addMethod("setRowActiveById", 'v', "ib", setRowActiveByIdMethod);
        t->addMethod("setSelectedById", 'v', "i", setSelectedByIdMethod);
        t->addMethod("setSelectedByText", 'v', "s", setSelectedByTextMethod);
        t->addMethod("setSelectedRow", 'v', "i", setSelectedRowMethod);
        t->addMethod("sort", 'v', "", sortMethod);
        return t;
    }();
    return instance;
}

void registerGuiTextListCtrl() {
    // Merged parents first: the script start-up may have merged every table before these existed.
    GuiControl::table()->resolveParent();
    // Each parent has to be complete before its child takes it over, so the order runs from
    // GuiControl through GuiArrayCtrl to the list. The row class hangs on another parent and only
    // has to be resolved itself.
    GuiArrayCtrl::table()->resolveParent();
    GuiTextListEntry::table()->resolveParent();
    GuiTextListCtrl::table()->resolveParent();
    new TObjectCreator("GuiTextListCtrl", createGuiTextListCtrl);
}
