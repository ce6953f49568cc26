// The script classes "GuiCheckBoxCtrl" (on "GuiButtonBaseCtrl") and "GuiRadioCtrl" (on
// "GuiCheckBoxCtrl"), with their creators. Neither adds entries: "buttonType", "checked",
// "groupNum", "text" and the rest are the button base's.
#include "gui/controls/GuiCheckBoxCtrl.h"
#include "script/TObjectCreator.h"
#include "script/TProperties.h"

TProperties* GuiCheckBoxCtrl::table() {
    // Never destroyed: controls may point at it while other statics are torn down.
    static TProperties* const instance = new TProperties("GuiCheckBoxCtrl", "GuiButtonBaseCtrl");
    return instance;
}

TProperties* GuiRadioCtrl::table() {
    static TProperties* const instance = new TProperties("GuiRadioCtrl", "GuiCheckBoxCtrl");
    return instance;
}

TKelnoVar* createGuiCheckBoxCtrl(const TString& name) {
    return new GuiCheckBoxCtrl(name);
}

TKelnoVar* createGuiRadioCtrl(const TString& name) {
    return new GuiRadioCtrl(name);
}

void registerGuiCheckBoxCtrl() {
    // Merged parents first, down the chain: the script start-up may have merged every table
    // before these existed.
    GuiControl::table()->resolveParent();
    GuiButtonBaseCtrl::table()->resolveParent();
    GuiCheckBoxCtrl::table()->resolveParent();
    GuiRadioCtrl::table()->resolveParent();
    new TObjectCreator("GuiCheckBoxCtrl", createGuiCheckBoxCtrl);
    new TObjectCreator("GuiRadioCtrl", createGuiRadioCtrl);
}
