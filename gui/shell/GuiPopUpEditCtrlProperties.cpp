// The script class "GuiPopUpEditCtrl" on "GuiTextCtrl": "maxPopupHeight", the combo box's methods
// "addText", "findText", "forceOnAction", "forceClose", "getSelected", "rowCount", "setSelected"
// and "setSelectedByText", and the creator. The entry's own members are left out (the parent is
// the label's table); the drop list is joined to the edit, so the table's own entries are followed
// by the context menu's (which end with the list's).
#include <span>

#include "base/TList.h"
#include "gui/shell/GuiPopUpEditCtrl.h"
#include "gui/shell/GuiTextListCtrl.h"
#include "script/ScriptNative.h"
#include "script/TObjectCreator.h"
#include "script/TProperties.h"

namespace {

using Args = std::span<const TNativeValue>;

// The edit's table: its own entries, then the own entries of the joined menu's table.
class PopUpEditTable : public TProperties {
public:
    using TProperties::TProperties;
    TList* getOwnProperties() override {
        TList* own = TProperties::getOwnProperties();
        TList* menuEntries = GuiContextMenuCtrl::table()->getOwnProperties();
        for (int i = 0; i < menuEntries->count(); ++i) own->add(menuEntries->get(i));
        delete menuEntries;
        return own;
    }
};

GuiPopUpEditCtrl* editOf(TKelnoVar* o) {
    return dynamic_cast<GuiPopUpEditCtrl*>(o);
}

// The edit a method was called on when it has its arguments; null otherwise.
GuiPopUpEditCtrl* editArg(Args args, size_t needed) {
    return args.size() >= needed ? editOf(args[0].asObject()) : nullptr;
}

GuiTextListCtrl* listArg(Args args, size_t needed) {
    GuiPopUpEditCtrl* c = editArg(args, needed);
    return c ? c->getList() : nullptr;
}

TNativeValue addTextMethod(Args args) {
    if (GuiTextListCtrl* list = listArg(args, 3)) list->addEntry(args[2].asInt(), args[1].asText());
    return {};
}

TNativeValue findTextMethod(Args args) {
    GuiTextListCtrl* list = listArg(args, 2);
    return TNativeValue::ofInt(list ? list->findRowByText(args[1].asText()) : -1);
}

TNativeValue forceOnActionMethod(Args args) {
    if (GuiPopUpEditCtrl* c = editArg(args, 1)) c->onAction();
    return {};
}

TNativeValue forceCloseMethod(Args args) {
    if (GuiPopUpEditCtrl* c = editArg(args, 1)) c->closeDropList();
    return {};
}

TNativeValue getSelectedMethod(Args args) {
    GuiTextListCtrl* list = listArg(args, 1);
    return TNativeValue::ofInt(list ? list->getSelectedId() : -1);
}

TNativeValue rowCountMethod(Args args) {
    GuiTextListCtrl* list = listArg(args, 1);
    return TNativeValue::ofInt(list ? list->rowCount() : 0);
}

TNativeValue setSelectedMethod(Args args) {
    if (GuiPopUpEditCtrl* c = editArg(args, 2)) c->setSelectedById(args[1].asInt());
    return {};
}

TNativeValue setSelectedByTextMethod(Args args) {
    if (GuiPopUpEditCtrl* c = editArg(args, 2)) c->setSelectedByText(args[1].asText());
    return {};
}

TProperties* makeTable() {
    auto* t = new PopUpEditTable("GuiPopUpEditCtrl", "GuiTextCtrl");
    t->addProperty(
        "maxPopupHeight", 'i',
        [](TKelnoVar* o) -> int {
            GuiPopUpEditCtrl* c = editOf(o);
            return c ? c->maxPopupHeight : 0;
        },
        [](TKelnoVar* o, int v) {
            if (GuiPopUpEditCtrl* c = editOf(o)) c->setMaxPopupHeight(v);
        });
    t->addMethod("addText", 'v', "si", addTextMethod);
    t->addMethod("findText", 'i', "s", findTextMethod);
    t->addMethod("forceOnAction", 'v', "", forceOnActionMethod);
    t->addMethod("forceClose", 'v', "", forceCloseMethod);
    t->addMethod("getSelected", 'i', "", getSelectedMethod);
    t->addMethod("rowCount", 'i', "", rowCountMethod);
    t->addMethod("setSelected", 'v', "i", setSelectedMethod);
    t->addMethod("setSelectedByText", 'v', "s", setSelectedByTextMethod);
    return t;
}

}  // namespace

TProperties* GuiPopUpEditCtrl::table() {
    // Never destroyed: controls may point at it while other statics are torn down.
    static TProperties* const instance = makeTable();
    return instance;
}

void registerGuiPopUpEditCtrl() {
    // Merged parents first: the script start-up may have merged every table before this existed.
    GuiControl::table()->resolveParent();
    GuiTextCtrl::table()->resolveParent();
    GuiContextMenuCtrl::table()->resolveParent();
    GuiPopUpEditCtrl::table()->resolveParent();
    new TObjectCreator("GuiPopUpEditCtrl", createGuiPopUpEditCtrl);
}
