// The script classes "GuiCheckBoxCtrl" (on "GuiButtonBaseCtrl") and "GuiRadioCtrl" (on
// "GuiCheckBoxCtrl"), with their creators. Neither adds entries: "buttonType", "checked",
// "groupNum", "text" and the rest are the button base's.
#include "gui/controls/GuiCheckBoxCtrl.h"
#include "script/TObjectCreator.h"
#include "script/TProperties.h"

namespace {

// Scripts set the inherited control values on the engine's own check boxes and radio buttons too,
// as on any other control (a class table's flag is not inherited).
TProperties* writableTable(const char* className, const char* parentName) {
    auto* t = new TProperties(className, parentName);
    t->writesAllowed = 1;
    return t;
}

}  // namespace

TProperties* GuiCheckBoxCtrl::table() {
    // Never destroyed: controls may point at it while other statics are torn down.
    static TProperties* const instance = writableTable("GuiCheckBoxCtrl", "GuiButtonBaseCtrl");
    return instance;
}

TProperties* GuiRadioCtrl::table() {
    static TProperties* const instance = writableTable("GuiRadioCtrl", "GuiCheckBoxCtrl");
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
