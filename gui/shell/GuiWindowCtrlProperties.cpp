// The script class "GuiWindowCtrl" on "GuiTextCtrl", and the creator.
#include "gui/shell/GuiWindowCtrl.h"
#include "script/TObjectCreator.h"
#include "script/TProperties.h"

TProperties* GuiWindowCtrl::table() {
    // Never destroyed: controls may point at it while other statics are torn down.
    static TProperties* const instance = [] {
        auto* t = new TProperties("GuiWindowCtrl", "GuiTextCtrl");
        return t;
    }();
    return instance;
}

TKelnoVar* createGuiWindowCtrl(const TString& name) {
    return new GuiWindowCtrl(name);
}

void registerGuiWindowCtrl() {
    // Merged parents first: the script start-up may have merged every table before this existed.
    GuiControl::table()->resolveParent();
    GuiTextCtrl::table()->resolveParent();
    GuiWindowCtrl::table()->resolveParent();
    new TObjectCreator("GuiWindowCtrl", createGuiWindowCtrl);
}
