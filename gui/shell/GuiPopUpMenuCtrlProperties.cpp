// The script class "GuiPopUpMenuCtrl" on "GuiTextCtrl": the read-only "rows" of its drop list's
// list, the methods both combo boxes offer ("addText", "findText", "forceOnAction", "forceClose",
// "getSelected", "rowCount", "setSelected" and "setSelectedByText"; DropList.h), and the creator.
// The drop list is joined to the box, so the table's own entries are followed by the context
// menu's (which end with the list's).
#include "gui/shell/GuiPopUpMenuCtrl.h"
#include "gui/shell/GuiTextListCtrl.h"
#include "script/TProperties.h"

namespace {

GuiPopUpMenuCtrl* boxOf(TKelnoVar* o) {
    return dynamic_cast<GuiPopUpMenuCtrl*>(o);
}

TProperties* makeGuiPopUpMenuCtrlTable() {
    auto* t = newDropListOwnerTable("GuiPopUpMenuCtrl", "GuiTextCtrl");
    t->addProperty(
        "rows", 'o',
        [](TKelnoVar* o) -> TKelnoVar* {
            GuiPopUpMenuCtrl* c = boxOf(o);
            GuiTextListCtrl* list = c ? c->getList() : nullptr;
            return list ? list->findVar(TString("rows")) : nullptr;
        },
        nullptr);
    addDropListMethods(t);
    return t;
}

}  // namespace

TProperties* GuiPopUpMenuCtrl::table() {
    // Never destroyed: controls may point at it while other statics are torn down.
    static TProperties* const instance = makeGuiPopUpMenuCtrlTable();
    return instance;
}

void registerGuiPopUpMenuCtrl() {
    registerDropListBox(GuiPopUpMenuCtrl::table, "GuiPopUpMenuCtrl", createGuiPopUpMenuCtrl);
}
