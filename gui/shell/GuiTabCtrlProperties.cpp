// The script classes of the tab strip: "GuiTabCtrlEntry" on "TKelnoVar" (no creator: tabs come
// from the strip) and "GuiTabCtrl" on "GuiControl" with its creator.
#include <span>

#include "gui/shell/GuiTabCtrl.h"
#include "script/ScriptNative.h"
#include "script/TObjectCreator.h"
#include "script/TProperties.h"

namespace {

using Args = std::span<const TNativeValue>;

// The cast is checked at run time, so null or an object of another kind comes back as null. The
// entry accessors below rely on this and test the result before touching a field.
GuiTabCtrlEntry* entryOf(TKelnoVar* o) {
    return dynamic_cast<GuiTabCtrlEntry*>(o);
}

// Same rule as entryOf: anything that is not a tab strip gives null, which the callers turn into a
// neutral answer or into no action.
GuiTabCtrl* stripOf(TKelnoVar* o) {
    return dynamic_cast<GuiTabCtrl*>(o);
}

// The strip a method was called on when it has its arguments; null otherwise.
GuiTabCtrl* stripArg(Args args, size_t needed) {
    // The object itself is args[0], so `needed` is the number of script arguments plus one: addRow
    // is declared with "is", two arguments, and asks for 3. The size is tested first, so args[0]
    // is not read from an empty list.
    return args.size() >= needed ? stripOf(args[0].asObject()) : nullptr;
}

// A setting written from a script: clamped, and the strip redrawn when it changed.
void writeSetting(GuiTabCtrl* c, int32_t GuiTabCtrl::*field, int value, int low) {
    if (!c) return;
    // With low = 1, as for tabwidth, writing 0 stores 1 and writing 20000 stores 10000. With low =
    // 0, a negative number stores 0.
    const int32_t clamped = value < low                       ? low
                            : value > GuiTabCtrl::kMaxSetting ? GuiTabCtrl::kMaxSetting
                                                              : value;
    // The comparison uses the clamped value, so writing 20000 to a setting already at 10000 causes
    // no redraw.
    if (c->*field == clamped) return;
    c->*field = clamped;
    // Only the setting has changed so far. Values derived from it, such as `maxvisibletabs`, keep
    // their old numbers until the next drawing runs the layout.
    c->repaint(false);
}

// Builds a getter for an integer or boolean member. The expression is pasted in as text and must
// name the strip `c`; it is evaluated only when the cast succeeded, otherwise the fallback is
// returned.
#define STRIP_READ(expression, fallback)       \
    [](TKelnoVar* o) -> int {                  \
        GuiTabCtrl* c = stripOf(o);            \
        return c ? int(expression) : fallback; \
    }

// Expands to two lambdas separated by a comma, the getter and then the setter, so one use fills
// the last two arguments of addProperty. On a wrong object the getter gives an empty text and the
// setter does nothing.
#define ENTRY_TEXT(field)                                      \
    [](TKelnoVar* o) -> TString {                              \
        GuiTabCtrlEntry* e = entryOf(o);                       \
        return e ? e->field : TString();                       \
    },                                                         \
        [](TKelnoVar* o, const TString& v) {                   \
            if (GuiTabCtrlEntry* e = entryOf(o)) e->field = v; \
        }

// --- entry methods -------------------------------------------------------------------------------

TNativeValue entryGetText(Args args) {
    GuiTabCtrlEntry* e = args.empty() ? nullptr : entryOf(args[0].asObject());
    return TNativeValue::ofText(e ? e->text : TString());
}

TNativeValue entrySetText(Args args) {
    // Checked before either argument is indexed; a call without a text leaves the caption as it
    // was.
    if (args.size() < 2) return {};
    if (GuiTabCtrlEntry* e = entryOf(args[0].asObject())) e->text = args[1].asText();
    return {};
}

// --- strip methods -------------------------------------------------------------------------------

TNativeValue addRowMethod(Args args) {
    GuiTabCtrl* c = stripArg(args, 3);
    // Index -1 lies outside 0..count, which insertTab takes as a request to append.
    return TNativeValue::ofObject(c ? c->insertTab(args[1].asInt(), args[2].asText(), -1) : nullptr);
}

TNativeValue insertRowMethod(Args args) {
    GuiTabCtrl* c = stripArg(args, 4);
    // Scripts pass index, id, text, while insertTab takes id, text, index. insertRow(0, 7, "Chat")
    // therefore becomes insertTab(7, "Chat", 0).
    return TNativeValue::ofObject(c ? c->insertTab(args[2].asInt(), args[3].asText(), args[1].asInt())
                                    : nullptr);
}

TNativeValue clearRowsMethod(Args args) {
    if (GuiTabCtrl* c = stripArg(args, 1)) c->clearTabs();
    return {};
}

TNativeValue removeRowMethod(Args args) {
    if (GuiTabCtrl* c = stripArg(args, 2)) c->removeTab(args[1].asInt());
    return {};
}

TNativeValue removeRowByIdMethod(Args args) {
    GuiTabCtrl* c = stripArg(args, 2);
    // An unknown id gives index -1, which removeTab ignores. Where several tabs share the id, one
    // call removes just the first of them.
    if (c) c->removeTab(c->findTabById(args[1].asInt()));
    return {};
}

TNativeValue rowCountMethod(Args args) {
    GuiTabCtrl* c = stripArg(args, 1);
    return TNativeValue::ofInt(c ? c->rowCount() : 0);
}

TNativeValue findTextMethod(Args args) {
    GuiTabCtrl* c = stripArg(args, 2);
    return TNativeValue::ofInt(c ? c->findTabByText(args[1].asText()) : -1);
}

TNativeValue findTextIdMethod(Args args) {
    GuiTabCtrl* c = stripArg(args, 2);
    // No match gives index -1, for which getTab returns null, so the lookups chain without a check
    // in between.
    GuiTabCtrlEntry* e = c ? c->getTab(c->findTabByText(args[1].asText())) : nullptr;
    // -1 is also the id a tab has until one is assigned, so this result alone does not tell a
    // missing tab from one without an id.
    return TNativeValue::ofInt(e ? e->id : -1);
}

TNativeValue getRowNumByIdMethod(Args args) {
    GuiTabCtrl* c = stripArg(args, 2);
    return TNativeValue::ofInt(c ? c->findTabById(args[1].asInt()) : -1);
}

TNativeValue getSelectedRowMethod(Args args) {
    GuiTabCtrl* c = stripArg(args, 1);
    return TNativeValue::ofInt(c ? c->selectedRow : -1);
}

TNativeValue getSelectedIdMethod(Args args) {
    GuiTabCtrl* c = stripArg(args, 1);
    GuiTabCtrlEntry* e = c ? c->getSelectedTab() : nullptr;
    return TNativeValue::ofInt(e ? e->id : -1);
}

TNativeValue getSelectedTextMethod(Args args) {
    GuiTabCtrl* c = stripArg(args, 1);
    GuiTabCtrlEntry* e = c ? c->getSelectedTab() : nullptr;
    return TNativeValue::ofText(e ? e->text : TString());
}

TNativeValue isRowSelectedMethod(Args args) {
    GuiTabCtrl* c = stripArg(args, 2);
    // A plain comparison of indices: while nothing is selected, `selectedRow` is -1 and asking
    // about -1 answers true.
    return TNativeValue::ofBool(c && args[1].asInt() == c->selectedRow);
}

TNativeValue isIdSelectedMethod(Args args) {
    GuiTabCtrl* c = stripArg(args, 2);
    const int index = c ? c->findTabById(args[1].asInt()) : -1;
    // The test for index >= 0 keeps an unknown id from matching an empty selection, since both are
    // -1, and also guarantees that `c` is not null. With duplicate ids only the first such tab is
    // compared.
    return TNativeValue::ofBool(index >= 0 && index == c->selectedRow);
}

TNativeValue setSelectedRowMethod(Args args) {
    // An index out of range is passed on and clears the selection.
    if (GuiTabCtrl* c = stripArg(args, 2)) c->selectRow(args[1].asInt());
    return {};
}

TNativeValue setSelectedByIdMethod(Args args) {
    GuiTabCtrl* c = stripArg(args, 2);
    const int index = c ? c->findTabById(args[1].asInt()) : -1;
    // Unlike setSelectedRow, an unknown id leaves the current selection alone; passing its -1 on
    // would clear it.
    if (index >= 0) c->selectRow(index);
    return {};
}

TNativeValue clearSelectionMethod(Args args) {
    if (GuiTabCtrl* c = stripArg(args, 1)) c->selectRow(-1);
    return {};
}

TNativeValue makeVisibleMethod(Args args) {
    if (GuiTabCtrl* c = stripArg(args, 2)) c->scrollToTab(args[1].asInt());
    return {};
}

TNativeValue makeVisibleByIdMethod(Args args) {
    GuiTabCtrl* c = stripArg(args, 2);
    // An unknown id becomes -1, which scrollToTab ignores, so the shown window stays where it is.
    if (c) c->scrollToTab(c->findTabById(args[1].asInt()));
    return {};
}

TNativeValue getRowAtPointMethod(Args args) {
    GuiTabCtrl* c = stripArg(args, 3);
    // The point is in canvas coordinates, not the strip's own. The answer rests on the last
    // drawing's layout.
    return TNativeValue::ofInt(c ? c->tabAtPoint({args[1].asInt(), args[2].asInt()}) : -1);
}

TNativeValue getRowIdAtPointMethod(Args args) {
    GuiTabCtrl* c = stripArg(args, 3);
    // A point that hits no tab gives -1 from tabAtPoint, then a null tab, and so -1 as the id.
    GuiTabCtrlEntry* e = c ? c->getTab(c->tabAtPoint({args[1].asInt(), args[2].asInt()})) : nullptr;
    return TNativeValue::ofInt(e ? e->id : -1);
}

TNativeValue setIconSizeMethod(Args args) {
    if (GuiTabCtrl* c = stripArg(args, 3)) c->setIconSize(args[1].asInt(), args[2].asInt());
    return {};
}

}  // namespace

TProperties* GuiTabCtrlEntry::table() {
    // Never destroyed: tabs may point at it while other statics are torn down.
    static TProperties* const instance = [] {
        auto* t = new TProperties("GuiTabCtrlEntry", "TKelnoVar");
        t->writesAllowed = 1;
        // Stored without telling the strip: its next drawing shows them.
        t->addProperty("hint", 's', ENTRY_TEXT(hint));
        t->addProperty(
            "id", 'i',
            [](TKelnoVar* o) -> int {
                GuiTabCtrlEntry* e = entryOf(o);
                return e ? e->id : -1;
            },
            [](TKelnoVar* o, int v) {
                // Uniqueness is not checked. The methods that look a tab up by id take the first
                // match in display order.
                if (GuiTabCtrlEntry* e = entryOf(o)) e->id = v;
            });
        t->addProperty("text", 's', ENTRY_TEXT(text));
        t->addMethod("getText", 's', "", entryGetText);
        t->addMethod("setText", 'v', "s", entrySetText);
        return t;
    }();
    return instance;
}

TProperties* GuiTabCtrl::table() {
    // Never destroyed: controls may point at it while other statics are torn down.
    static TProperties* const instance = [] {
        auto* t = new TProperties("GuiTabCtrl", "GuiControl");
        t->writesAllowed = 1;
        // The icon sides have no setter here: they change together through setIconSize, which
        // clamps them, resizes every tab's icon panel and raises the event.
        t->addProperty("iconWidth", 'i', STRIP_READ(c->iconWidth, 0), nullptr);
        t->addProperty("iconHeight", 'i', STRIP_READ(c->iconHeight, 0), nullptr);
        t->addProperty("leveling", 'i', STRIP_READ(c->leveling, 0),
                       [](TKelnoVar* o, int v) { writeSetting(stripOf(o), &GuiTabCtrl::leveling, v, 0); });
        // No setter, because each layout recomputes the value from the strip's size and settings.
        t->addProperty("maxvisibletabs", 'i', STRIP_READ(c->maxvisibletabs, 0), nullptr);
        t->addProperty("overlapwidth", 'i', STRIP_READ(c->overlapwidth, 0), [](TKelnoVar* o, int v) {
            writeSetting(stripOf(o), &GuiTabCtrl::overlapwidth, v, 0);
        });
        // Reads as null while nothing is selected. It has no setter; scripts change the selection
        // through the methods, which go through selectRow and its events.
        t->addProperty(
            "selected", 'o',
            [](TKelnoVar* o) -> TKelnoVar* {
                GuiTabCtrl* c = stripOf(o);
                return c ? c->getSelectedTab() : nullptr;
            },
            nullptr);
        // Never 0: every tab is at least a pixel wide.
        t->addProperty("tabwidth", 'i', STRIP_READ(c->tabwidth, 0),
                       [](TKelnoVar* o, int v) { writeSetting(stripOf(o), &GuiTabCtrl::tabwidth, v, 1); });

        // The last text lists the script arguments without the object. Keep it in step with the
        // count each method hands to stripArg, which is one higher: "iis" for insertRow goes with
        // 4.
        t->addMethod("addRow", 'o', "is", addRowMethod);
        t->addMethod("clearRows", 'v', "", clearRowsMethod);
        t->addMethod("clearSelection", 'v', "", clearSelectionMethod);
        t->addMethod("findText", 'i', "s", findTextMethod);
        t->addMethod("findTextId", 'i', "s", findTextIdMethod);
        t->addMethod("getRowAtPoint", 'i', "ii", getRowAtPointMethod);
        t->addMethod("getRowIdAtPoint", 'i', "ii", getRowIdAtPointMethod);
        t->addMethod("getRowNumById", 'i', "i", getRowNumByIdMethod);
        t->addMethod("getSelectedId", 'i', "", getSelectedIdMethod);
        t->addMethod("getSelectedRow", 'i', "", getSelectedRowMethod);
        t->addMethod("getSelectedText", 's', "", getSelectedTextMethod);
        t->addMethod("insertRow", 'o', "iis", insertRowMethod);
        t->addMethod("isIdSelected", 'b', "i", isIdSelectedMethod);
        t->addMethod("isRowSelected", 'b', "i", isRowSelectedMethod);
        t->addMethod("makeVisible", 'v', "i", makeVisibleMethod);
        t->addMethod("makeVisibleById", 'v', "i", makeVisibleByIdMethod);
        t->addMethod("removeRow", 'v', "i", removeRowMethod);
        t->addMethod("removeRowById", 'v', "i", removeRowByIdMethod);
        t->addMethod("rowCount", 'i', "", rowCountMethod);
        t->addMethod("setIconSize", 'v', "ii", setIconSizeMethod);
        t->addMethod("setSelectedById", 'v', "i", setSelectedByIdMethod);
        t->addMethod("setSelectedRow", 'v', "i", setSelectedRowMethod);
        return t;
    }();
    return instance;
}

void registerGuiTabCtrl() {
    // Merged parents first: the script start-up may have merged every table before these existed.
    GuiControl::table()->resolveParent();
    GuiTabCtrlEntry::table()->resolveParent();
    // Must follow the GuiControl line above, since this table's parent is "GuiControl".
    GuiTabCtrl::table()->resolveParent();
    new TObjectCreator("GuiTabCtrl", createGuiTabCtrl);
}
