// The script class "GuiBrowserCtrl" on "GuiControl" with its "url", and its creator.
#include "gui/shell/GuiBrowserCtrl.h"
#include "script/TObjectCreator.h"
#include "script/TProperties.h"

TKelnoVar* createGuiBrowserCtrl(const TString& name) {
    return new GuiBrowserCtrl(name);
}

TProperties* GuiBrowserCtrl::table() {
    // Never destroyed: controls may point at it while other statics are torn down.
    static TProperties* const instance = [] {
        auto* t = new TProperties("GuiBrowserCtrl", "GuiControl");
        // Nothing is shown here, so nothing is kept: written and ignored, read as "".
        t->addProperty(
            "url", 's', [](TKelnoVar*) -> TString { return TString(); }, [](TKelnoVar*, const TString&) {});
        return t;
    }();
    return instance;
}

void registerGuiBrowserCtrl() {
    // Merged parents first: the script start-up may have merged every table before this existed.
    GuiControl::table()->resolveParent();
    GuiBrowserCtrl::table()->resolveParent();
    new TObjectCreator("GuiBrowserCtrl", createGuiBrowserCtrl);
}
