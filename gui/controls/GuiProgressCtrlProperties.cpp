// The script class "GuiProgressCtrl" on "GuiControl": "progress", and the creator. No methods or
// events.
#include <algorithm>

#include "gui/controls/GuiProgressCtrl.h"
#include "script/TObjectCreator.h"
#include "script/TProperties.h"

TProperties* GuiProgressCtrl::table() {
    // Never destroyed: controls may point at it while other statics are torn down.
    static TProperties* const instance = [] {
        auto* t = new TProperties("GuiProgressCtrl", "GuiControl");
        t->writesAllowed = 1;
        t->addProperty(
            "progress", 'd',
            [](TKelnoVar* o) -> double {
                auto* c = dynamic_cast<GuiProgressCtrl*>(o);
                return c ? c->progress : 0.0;
            },
            // Limited in double first: a number beyond the float range has no float form.
            [](TKelnoVar* o, double v) {
                if (auto* c = dynamic_cast<GuiProgressCtrl*>(o))
                    c->setProgress(float(std::clamp(v, -1.0, 2.0)));
            });
        return t;
    }();
    return instance;
}

TKelnoVar* createGuiProgressCtrl(const TString& name) {
    return new GuiProgressCtrl(name);
}

void registerGuiProgressCtrl() {
    // Merged parent first: the script start-up may have merged every table before this existed.
    GuiControl::table()->resolveParent();
    GuiProgressCtrl::table()->resolveParent();
    new TObjectCreator("GuiProgressCtrl", createGuiProgressCtrl);
}
