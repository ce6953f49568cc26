// The script class "GuiTaskbar" on "GuiControl", with no entries of its own, and its creator.
#include "gui/shell/GuiTaskbar.h"
#include "script/TObjectCreator.h"
#include "script/TProperties.h"

TKelnoVar* createGuiTaskbar(const TString& name) {
    return new GuiTaskbar(name);
}

TProperties* GuiTaskbar::table() {
    // Never destroyed: controls may point at it while other statics are torn down.
    static TProperties* const instance = new TProperties("GuiTaskbar", "GuiControl");
    return instance;
}

void registerGuiTaskbar() {
    // Merged parents first: the script start-up may have merged every table before this existed.
    GuiControl::table()->resolveParent();
    GuiTaskbar::table()->resolveParent();
    new TObjectCreator("GuiTaskbar", createGuiTaskbar);
}
