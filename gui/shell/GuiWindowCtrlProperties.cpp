// The script class "GuiWindowCtrl" on "GuiTextCtrl": "canClose", "canMinimize", "canMaximize",
// "clientrelative", "closeQuery", "destroyOnHide", "extent" (in place of the base's),
// "isexternal", "maximized", "minimized", "tile", the method "isActiveWindow", and the creator.
#include "gui/shell/GuiWindowCtrl.h"
#include "script/TObjectCreator.h"
#include "script/TProperties.h"

namespace {

GuiWindowCtrl* windowOf(TKelnoVar* obj) {
    return dynamic_cast<GuiWindowCtrl*>(obj);
}

TNativeValue isActiveWindowMethod(std::span<const TNativeValue> args) {
    GuiWindowCtrl* w = args.empty() ? nullptr : windowOf(args[0].asObject());
    return TNativeValue::ofBool(w && w->isActiveWindow());
}

// A plain flag of the window: read and written as it is.
template <bool GuiWindowCtrl::*flag>
void addFlag(TProperties* t, const char* name) {
    t->addProperty(
        name, 'b',
        [](TKelnoVar* o) -> bool {
            GuiWindowCtrl* w = windowOf(o);
            return w && w->*flag;
        },
        [](TKelnoVar* o, bool v) {
            if (GuiWindowCtrl* w = windowOf(o)) w->*flag = v;
        });
}

// A title-button switch: a platform window hosting the window hears of the change.
template <bool GuiWindowCtrl::*flag>
void addButtonFlag(TProperties* t, const char* name) {
    t->addProperty(
        name, 'b',
        [](TKelnoVar* o) -> bool {
            GuiWindowCtrl* w = windowOf(o);
            return w && w->*flag;
        },
        [](TKelnoVar* o, bool v) {
            GuiWindowCtrl* w = windowOf(o);
            if (!w) return;
            w->*flag = v;
            w->repaint(false);
            w->reportStateBits();
        });
}

TProperties* makeGuiWindowCtrlTable() {
    auto* t = new TProperties("GuiWindowCtrl", "GuiTextCtrl");
    addButtonFlag<&GuiWindowCtrl::canClose>(t, "canClose");
    addButtonFlag<&GuiWindowCtrl::canMinimize>(t, "canMinimize");
    addButtonFlag<&GuiWindowCtrl::canMaximize>(t, "canMaximize");
    t->addProperty(
        "clientrelative", 'b',
        [](TKelnoVar* o) -> bool {
            GuiWindowCtrl* w = windowOf(o);
            return w && w->clientrelative;
        },
        [](TKelnoVar* o, bool v) {
            if (GuiWindowCtrl* w = windowOf(o)) w->setClientRelative(v);
        });
    addFlag<&GuiWindowCtrl::closeQuery>(t, "closeQuery");
    addFlag<&GuiWindowCtrl::destroyOnHide>(t, "destroyOnHide");
    t->addProperty(
        "extent", 's',
        [](TKelnoVar* o) -> TString {
            GuiWindowCtrl* w = windowOf(o);
            return w ? formatPoint2I(w->getExtent()) : TString();
        },
        [](TKelnoVar* o, const TString& v) {
            GuiWindowCtrl* w = windowOf(o);
            if (!w) return;
            // A size is a normal window's: the window leaves its state first and takes the
            // size where it was restored to.
            if (w->minimized) w->toggleMinimize();
            if (w->maximized) w->toggleMaximize();
            Point2I extent;
            parsePoint2I(v, extent);
            w->resize(w->getPosition(), extent);
        });
    t->addProperty(
        "isexternal", 'b',
        [](TKelnoVar* o) -> bool {
            GuiWindowCtrl* w = windowOf(o);
            return w && w->isexternal;
        },
        [](TKelnoVar* o, bool v) {
            if (GuiWindowCtrl* w = windowOf(o)) w->setIsExternal(v);
        });
    t->addProperty(
        "maximized", 'b',
        [](TKelnoVar* o) -> bool {
            GuiWindowCtrl* w = windowOf(o);
            return w && w->maximized;
        },
        [](TKelnoVar* o, bool v) {
            GuiWindowCtrl* w = windowOf(o);
            if (w && w->maximized != v) w->toggleMaximize();
        });
    t->addProperty(
        "minimized", 'b',
        [](TKelnoVar* o) -> bool {
            GuiWindowCtrl* w = windowOf(o);
            return w && w->minimized;
        },
        [](TKelnoVar* o, bool v) {
            GuiWindowCtrl* w = windowOf(o);
            if (w && w->minimized != v) w->toggleMinimize();
        });
    t->addProperty(
        "tile", 'b',
        [](TKelnoVar* o) -> bool {
            GuiWindowCtrl* w = windowOf(o);
            return w && w->tile;
        },
        [](TKelnoVar* o, bool v) {
            GuiWindowCtrl* w = windowOf(o);
            if (!w || w->tile == v) return;
            w->tile = v;
            w->repaint(false);
        });
    t->addMethod("isActiveWindow", 'b', "", isActiveWindowMethod);
    return t;
}

}  // namespace

TProperties* GuiWindowCtrl::table() {
    // Never destroyed: controls may point at it while other statics are torn down.
    static TProperties* const instance = makeGuiWindowCtrlTable();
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
