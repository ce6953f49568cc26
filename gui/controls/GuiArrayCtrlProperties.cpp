// The script class "GuiArrayCtrl": the property "allowmultipleselections" and the creator.
#include "gui/controls/GuiArrayCtrl.h"
#include "script/TObjectCreator.h"
#include "script/TProperties.h"

TProperties* GuiArrayCtrl::table() {
    // Never destroyed: controls may point at it while other statics are torn down.
    static TProperties* const instance = [] {
        auto* t = new TProperties("GuiArrayCtrl", "GuiControl");
        // Turning it off keeps the first selected cell alone, without a repaint or an event.
        t->addProperty(
            "allowmultipleselections", 'b',
            [](TKelnoVar* o) -> bool {
                auto* c = dynamic_cast<GuiArrayCtrl*>(o);
                return c && c->allowMultipleSelections;
            },
            [](TKelnoVar* o, bool v) {
                if (auto* c = dynamic_cast<GuiArrayCtrl*>(o)) c->setAllowMultipleSelections(v);
            });
        return t;
    }();
    return instance;
}

TKelnoVar* createGuiArrayCtrl(const TString& name) {
    return new GuiArrayCtrl(name);
}

void registerGuiArrayCtrl() {
    // Merged parent first: the script start-up may have merged every table before this existed.
    GuiControl::table()->resolveParent();
    GuiArrayCtrl::table()->resolveParent();
    new TObjectCreator("GuiArrayCtrl", createGuiArrayCtrl);
}
