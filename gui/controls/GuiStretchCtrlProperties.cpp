// The script class "GuiStretchCtrl" on "GuiControl": the virtual size ("clientextent",
// "clientheight", "clientwidth", stored as written, no layout pass and no repaint) and
// "fastchildrender"; and the creator.
#include "gui/controls/GuiStretchCtrl.h"
#include "script/TObjectCreator.h"
#include "script/TProperties.h"

namespace {

GuiStretchCtrl* stretchOf(TKelnoVar* o) {
    return dynamic_cast<GuiStretchCtrl*>(o);
}

TProperties* makeGuiStretchCtrlTable() {
    auto* t = new TProperties("GuiStretchCtrl", "GuiControl");
    // Scripts set the inherited control values on containers the engine made, as on any other
    // control.
    t->writesAllowed = 1;
    // The virtual size replaces GuiControl's entries of the same names, which resize the control.
    t->addProperty(
        "clientextent", 's',
        [](TKelnoVar* o) -> TString {
            GuiStretchCtrl* c = stretchOf(o);
            return c ? formatPoint2I(c->getClientExtent()) : TString();
        },
        [](TKelnoVar* o, const TString& v) {
            GuiStretchCtrl* c = stretchOf(o);
            if (!c) return;
            Point2I p;
            parsePoint2I(v, p);
            c->setClientExtent(p);
        });
    t->addProperty(
        "clientheight", 'i',
        [](TKelnoVar* o) -> int {
            GuiStretchCtrl* c = stretchOf(o);
            return c ? c->clientBounds.height : 0;
        },
        [](TKelnoVar* o, int v) {
            if (GuiStretchCtrl* c = stretchOf(o)) c->clientBounds.height = v;
        });
    t->addProperty(
        "clientwidth", 'i',
        [](TKelnoVar* o) -> int {
            GuiStretchCtrl* c = stretchOf(o);
            return c ? c->clientBounds.width : 0;
        },
        [](TKelnoVar* o, int v) {
            if (GuiStretchCtrl* c = stretchOf(o)) c->clientBounds.width = v;
        });
    t->addProperty(
        "fastchildrender", 'b',
        [](TKelnoVar* o) -> bool {
            GuiStretchCtrl* c = stretchOf(o);
            return c && c->fastchildrender;
        },
        [](TKelnoVar* o, bool v) {
            if (GuiStretchCtrl* c = stretchOf(o)) c->fastchildrender = v;
        });
    return t;
}

}  // namespace

TProperties* GuiStretchCtrl::table() {
    // Never destroyed: controls may point at it while other statics are torn down.
    static TProperties* const instance = makeGuiStretchCtrlTable();
    return instance;
}

void registerGuiStretchCtrl() {
    // Merged parent first: the script start-up may have merged every table before this existed.
    GuiControl::table()->resolveParent();
    GuiStretchCtrl::table()->resolveParent();
    new TObjectCreator("GuiStretchCtrl", createGuiStretchCtrl);
}
