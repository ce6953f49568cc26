// The script class "GuiStartMenuCtrl" on "GuiContextMenuCtrl": "text" with "getText" and
// "setText", the menu's own "width", "open" and "openAtMouse" in the menu's parent, and the
// creator. The rows come through the list joined by the context menu.
#include <algorithm>
#include <span>

#include "gui/GuiCanvas.h"
#include "gui/shell/GuiStartMenuCtrl.h"
#include "script/ScriptNative.h"
#include "script/TObjectCreator.h"
#include "script/TProperties.h"

namespace {

using Args = std::span<const TNativeValue>;

GuiStartMenuCtrl* menuOf(TKelnoVar* o) {
    return dynamic_cast<GuiStartMenuCtrl*>(o);
}

TNativeValue getTextMethod(Args args) {
    GuiStartMenuCtrl* c = args.empty() ? nullptr : menuOf(args[0].asObject());
    return TNativeValue::ofText(c ? c->text : TString());
}

TNativeValue setTextMethod(Args args) {
    GuiStartMenuCtrl* c = args.size() >= 2 ? menuOf(args[0].asObject()) : nullptr;
    if (c) c->setText(args[1].asText());
    return {};
}

// The menu opens in its parent, so it needs no canvas of the last input: one opened by a script
// before any input still opens.
TNativeValue openMethod(Args args) {
    GuiStartMenuCtrl* c = args.size() >= 3 ? menuOf(args[0].asObject()) : nullptr;
    if (c) c->openAt(c->getRootCanvas(), {args[1].asInt(), args[2].asInt()}, true);
    return {};
}

TNativeValue openAtMouseMethod(Args args) {
    GuiStartMenuCtrl* c = args.empty() ? nullptr : menuOf(args[0].asObject());
    GuiCanvas* canvas = c ? c->getRootCanvas() : nullptr;
    if (canvas) c->openAt(canvas, canvas->getPointerPosition(0), true);
    return {};
}

TProperties* makeGuiStartMenuCtrlTable() {
    auto* t = new TProperties("GuiStartMenuCtrl", "GuiContextMenuCtrl");
    t->addProperty(
        "text", 's',
        [](TKelnoVar* o) -> TString {
            GuiStartMenuCtrl* c = menuOf(o);
            return c ? c->text : TString();
        },
        [](TKelnoVar* o, const TString& v) {
            if (GuiStartMenuCtrl* c = menuOf(o)) c->setText(v);
        });
    // The menu's own width, not its frame's as on other context menus.
    t->addProperty(
        "width", 'i',
        [](TKelnoVar* o) -> int {
            GuiStartMenuCtrl* c = menuOf(o);
            return c ? c->getExtent().x : 0;
        },
        [](TKelnoVar* o, int v) {
            if (GuiStartMenuCtrl* c = menuOf(o))
                c->resize(c->getPosition(), {std::max(v, 1), c->getExtent().y});
        });
    t->addMethod("getText", 's', "", getTextMethod);
    t->addMethod("setText", 'v', "s", setTextMethod);
    t->addMethod("open", 'v', "ii", openMethod);
    t->addMethod("openAtMouse", 'v', "", openAtMouseMethod);
    return t;
}

}  // namespace

TProperties* GuiStartMenuCtrl::table() {
    // Never destroyed: controls may point at it while other statics are torn down.
    static TProperties* const instance = makeGuiStartMenuCtrlTable();
    return instance;
}

void registerGuiStartMenuCtrl() {
    // Merged parents first: the script start-up may have merged every table before this existed.
    GuiControl::table()->resolveParent();
    GuiContextMenuCtrl::table()->resolveParent();
    GuiStartMenuCtrl::table()->resolveParent();
    new TObjectCreator("GuiStartMenuCtrl", createGuiStartMenuCtrl);
}
