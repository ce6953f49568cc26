// The script class "GuiMenuCtrl" on "GuiControl" with its creator: the read-only icon size, the
// menus by name ("addMenu", "findMenu", "removeMenu", "clearMenus") and "setIconSize". The menus
// themselves answer as "GuiContextMenuCtrl", whose table has no creator of theirs to add.
#include <span>

#include "gui/shell/GuiMenuCtrl.h"
#include "script/ScriptNative.h"
#include "script/TObjectCreator.h"
#include "script/TProperties.h"

namespace {

using Args = std::span<const TNativeValue>;

GuiMenuCtrl* barOf(TKelnoVar* o) {
    return dynamic_cast<GuiMenuCtrl*>(o);
}

// The bar a method was called on when it has its arguments; null otherwise.
GuiMenuCtrl* barArg(Args args, size_t needed) {
    return args.size() >= needed ? barOf(args[0].asObject()) : nullptr;
}

TNativeValue addMenuMethod(Args args) {
    GuiMenuCtrl* c = barArg(args, 2);
    return TNativeValue::ofObject(c ? c->addMenu(args[1].asText()) : nullptr);
}

TNativeValue clearMenusMethod(Args args) {
    if (GuiMenuCtrl* c = barArg(args, 1)) c->clearMenus();
    return {};
}

TNativeValue findMenuMethod(Args args) {
    GuiMenuCtrl* c = barArg(args, 2);
    return TNativeValue::ofObject(c ? c->findMenu(args[1].asText()) : nullptr);
}

TNativeValue removeMenuMethod(Args args) {
    if (GuiMenuCtrl* c = barArg(args, 2)) c->removeMenu(args[1].asText());
    return {};
}

TNativeValue setIconSizeMethod(Args args) {
    if (GuiMenuCtrl* c = barArg(args, 3)) c->setIconSize(args[1].asInt(), args[2].asInt());
    return {};
}

}  // namespace

TProperties* GuiMenuCtrl::table() {
    // Never destroyed: controls may point at it while other statics are torn down.
    static TProperties* const instance = [] {
        auto* t = new TProperties("GuiMenuCtrl", "GuiControl");
        t->writesAllowed = 1;
        t->addProperty(
            "iconWidth", 'i',
            [](TKelnoVar* o) -> int {
                GuiMenuCtrl* c = barOf(o);
                return c ? c->iconWidth : 0;
            },
            nullptr);
        t->addProperty(
            "iconHeight", 'i',
            [](TKelnoVar* o) -> int {
                GuiMenuCtrl* c = barOf(o);
                return c ? c->iconHeight : 0;
            },
            nullptr);
        t->addMethod("addMenu", 'o', "s", addMenuMethod);
        t->addMethod("clearMenus", 'v', "", clearMenusMethod);
        t->addMethod("findMenu", 'o', "s", findMenuMethod);
        t->addMethod("removeMenu", 'v', "s", removeMenuMethod);
        t->addMethod("setIconSize", 'v', "ii", setIconSizeMethod);
        return t;
    }();
    return instance;
}

void registerGuiMenuCtrl() {
    // Merged parents first: the script start-up may have merged every table before these existed.
    GuiControl::table()->resolveParent();
    GuiContextMenuCtrl::table()->resolveParent();
    GuiMenuCtrl::table()->resolveParent();
    new TObjectCreator("GuiMenuCtrl", createGuiMenuCtrl);
}
