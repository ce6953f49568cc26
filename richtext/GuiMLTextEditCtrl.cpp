#include "richtext/GuiMLTextEditCtrl.h"

#include "script/TObjectCreator.h"
#include "script/TProperties.h"

GuiMLTextEditCtrl::GuiMLTextEditCtrl(const TString& name) : GuiMLTextCtrl(name) {
    classTable = table();
    editable = true;
    goalXValid = false;
}

GuiMLTextEditCtrl::~GuiMLTextEditCtrl() = default;

// TODO(editor): the keys and the cursor.
void GuiMLTextEditCtrl::onRender(Point2I offset) { GuiMLTextCtrl::onRender(offset); }
bool GuiMLTextEditCtrl::onKeyDown(const GuiEvent& event) { return viewKeyDown(event); }

TProperties* GuiMLTextEditCtrl::table() {
    // Never destroyed: controls may point at it while other statics are torn down.
    static TProperties* const instance = [] {
        auto* t = new TProperties("GuiMLTextEditCtrl", "GuiMLTextCtrl");
        t->writesAllowed = 1;
        return t;
    }();
    return instance;
}

TKelnoVar* createGuiMLTextEditCtrl(const TString& name) {
    return new GuiMLTextEditCtrl(name);
}

void registerGuiMLTextEditCtrl() {
    GuiMLTextCtrl::table()->resolveParent();
    GuiMLTextEditCtrl::table()->resolveParent();
    new TObjectCreator("GuiMLTextEditCtrl", createGuiMLTextEditCtrl);
}
