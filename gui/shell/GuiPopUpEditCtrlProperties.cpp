// The script class "GuiPopUpEditCtrl" on "GuiTextCtrl": "maxPopupHeight", the combo box's methods
// ("addText", "findText", "forceOnAction", "forceClose", "getSelected", "rowCount", "setSelected"
// and "setSelectedByText"; DropList.h), and the creator. The entry's own members are left out (the
// parent is the label's table); the drop list is joined to the edit, so the table's own entries are
// followed by the context menu's (which end with the list's).
#include "gui/shell/GuiPopUpEditCtrl.h"
#include "gui/shell/GuiTextListCtrl.h"
#include "script/TProperties.h"

namespace {

GuiPopUpEditCtrl* editOf(TKelnoVar* o) {
    return dynamic_cast<GuiPopUpEditCtrl*>(o);
}

TProperties* makeGuiPopUpEditCtrlTable() {
    auto* t = newDropListOwnerTable("GuiPopUpEditCtrl", "GuiTextCtrl");
    t->addProperty(
        "maxPopupHeight", 'i',
        [](TKelnoVar* o) -> int {
            GuiPopUpEditCtrl* c = editOf(o);
            return c ? c->maxPopupHeight : 0;
        },
        [](TKelnoVar* o, int v) {
            if (GuiPopUpEditCtrl* c = editOf(o)) c->setMaxPopupHeight(v);
        });
    addDropListMethods(t);
    return t;
}

}  // namespace

TProperties* GuiPopUpEditCtrl::table() {
    // Never destroyed: controls may point at it while other statics are torn down.
    static TProperties* const instance = makeGuiPopUpEditCtrlTable();
    return instance;
}

void registerGuiPopUpEditCtrl() {
    registerDropListBox(GuiPopUpEditCtrl::table, "GuiPopUpEditCtrl", createGuiPopUpEditCtrl);
}
