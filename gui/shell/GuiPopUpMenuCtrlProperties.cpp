// The script class "GuiPopUpMenuCtrl" on "GuiTextCtrl": the read-only "rows" of its drop list's
// list, the methods "addText", "findText", "forceOnAction", "forceClose", "getSelected",
// "rowCount", "setSelected" and "setSelectedByText", and the creator. The drop list is joined to
// the box, so the table's own entries are followed by the context menu's (which end with the
// list's).
#include <span>

#include "base/TList.h"
#include "gui/shell/GuiPopUpMenuCtrl.h"
#include "gui/shell/GuiTextListCtrl.h"
#include "script/ScriptNative.h"
#include "script/TObjectCreator.h"
#include "script/TProperties.h"

namespace {

using Args = std::span<const TNativeValue>;

// The box's table: its own entries, then the own entries of the joined menu's table.
class PopUpMenuTable : public TProperties {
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

GuiPopUpMenuCtrl* boxOf(TKelnoVar* o) {
    return dynamic_cast<GuiPopUpMenuCtrl*>(o);
}

// The box a method was called on when it has its arguments; null otherwise.
GuiPopUpMenuCtrl* boxArg(Args args, size_t needed) {
    return args.size() >= needed ? boxOf(args[0].asObject()) : nullptr;
}

GuiTextListCtrl* listArg(Args args, size_t needed) {
    GuiPopUpMenuCtrl* c = boxArg(args, needed);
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
    if (GuiPopUpMenuCtrl* c = boxArg(args, 1)) c->onAction();
    return {};
}

TNativeValue forceCloseMethod(Args args) {
    if (GuiPopUpMenuCtrl* c = boxArg(args, 1)) c->closeDropList();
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
    if (GuiPopUpMenuCtrl* c = boxArg(args, 2)) c->setSelectedById(args[1].asInt());
    return {};
}

TNativeValue setSelectedByTextMethod(Args args) {
    if (GuiPopUpMenuCtrl* c = boxArg(args, 2)) c->setSelectedByText(args[1].asText());
    return {};
}

TProperties* makeTable() {
    auto* t = new PopUpMenuTable("GuiPopUpMenuCtrl", "GuiTextCtrl");
    t->addProperty(
        "rows", 'o',
        [](TKelnoVar* o) -> TKelnoVar* {
            GuiPopUpMenuCtrl* c = boxOf(o);
            GuiTextListCtrl* list = c ? c->getList() : nullptr;
            return list ? list->findVar(TString("rows")) : nullptr;
        },
        nullptr);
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

TProperties* GuiPopUpMenuCtrl::table() {
    // Never destroyed: controls may point at it while other statics are torn down.
    static TProperties* const instance = makeTable();
    return instance;
}

void registerGuiPopUpMenuCtrl() {
    // Merged parents first: the script start-up may have merged every table before this existed.
    GuiControl::table()->resolveParent();
    GuiTextCtrl::table()->resolveParent();
    GuiContextMenuCtrl::table()->resolveParent();
    GuiPopUpMenuCtrl::table()->resolveParent();
    new TObjectCreator("GuiPopUpMenuCtrl", createGuiPopUpMenuCtrl);
}
