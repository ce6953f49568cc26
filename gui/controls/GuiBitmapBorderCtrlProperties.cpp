// The script class "GuiBitmapBorderCtrl": the centre's tiling switch.
#include "gui/controls/GuiBitmapBorderCtrl.h"
#include "script/TObjectCreator.h"
#include "script/TProperties.h"

TProperties* GuiBitmapBorderCtrl::table() {
    // Never destroyed: controls may point at it while other statics are torn down.
    static TProperties* const instance = [] {
        auto* t = new TProperties("GuiBitmapBorderCtrl", "GuiControl");
        t->writesAllowed = 1;
        // Written without a repaint: the next redraw of the panel shows it.
        t->addProperty(
            "tile", 'b',
            [](TKelnoVar* o) -> bool {
                auto* c = dynamic_cast<GuiBitmapBorderCtrl*>(o);
                return c && c->tile;
            },
            [](TKelnoVar* o, bool v) {
                if (auto* c = dynamic_cast<GuiBitmapBorderCtrl*>(o)) c->tile = v;
            });
        return t;
    }();
    return instance;
}

TKelnoVar* createGuiBitmapBorderCtrl(const TString& name) {
    return new GuiBitmapBorderCtrl(name);
}

void registerGuiBitmapBorderCtrl() {
    // Merged parent first: the script start-up may have merged every table before this existed.
    GuiControl::table()->resolveParent();
    GuiBitmapBorderCtrl::table()->resolveParent();
    new TObjectCreator("GuiBitmapBorderCtrl", createGuiBitmapBorderCtrl);
}
