// The script classes of the world-view controls: no properties or methods of their own, only
// the class names with their parents, and the creators.
#include "gui/controls/GuiKelnoCtrl.h"

#include "script/TObjectCreator.h"
#include "script/TProperties.h"

TProperties* GuiKelnoCtrl::table() {
    // Never destroyed: controls may point at it while other statics are torn down.
    static TProperties* const instance = new TProperties("GuiKelnoCtrl", "GuiControl");
    return instance;
}

TProperties* GuiKelno3DCtrl::table() {
    static TProperties* const instance = new TProperties("GuiKelno3DCtrl", "GuiKelnoCtrl");
    return instance;
}

GuiKelno3DCtrl::GuiKelno3DCtrl(const TString& name) : GuiKelnoCtrl(name) {
    classTable = table();
}

TKelnoVar* createGuiKelnoCtrl(const TString& name) {
    return new GuiKelnoCtrl(name);
}

TKelnoVar* createGuiKelno3DCtrl(const TString& name) {
    return new GuiKelno3DCtrl(name);
}

void registerWorldViewControls() {
    // Merged parent first: the script start-up may have merged every table before these existed.
    GuiControl::table()->resolveParent();
    GuiKelnoCtrl::table()->resolveParent();
    GuiKelno3DCtrl::table()->resolveParent();
    new TObjectCreator("GuiKelnoCtrl", createGuiKelnoCtrl);
    new TObjectCreator("GuiKelno3DCtrl", createGuiKelno3DCtrl);
}
