// The script class "GuiAnimationCtrl" on "GuiControl": the animation time and the selected row;
// "getSelectedRow", "setSelectedRow" and "rowCount". No creator: scripts make its subclasses.
#include <span>

#include "gui/controls/GuiAnimationCtrl.h"
#include "script/ScriptNative.h"
#include "script/TProperties.h"

namespace {

GuiAnimationCtrl* animationOf(TKelnoVar* o) {
    return dynamic_cast<GuiAnimationCtrl*>(o);
}

GuiAnimationCtrl* animationArg(std::span<const TNativeValue> args) {
    return args.empty() ? nullptr : animationOf(args[0].asObject());
}

TNativeValue getSelectedRowMethod(std::span<const TNativeValue> args) {
    GuiAnimationCtrl* c = animationArg(args);
    return TNativeValue::ofInt(c ? c->getSelectedCell() : 0);
}

TNativeValue setSelectedRowMethod(std::span<const TNativeValue> args) {
    GuiAnimationCtrl* c = animationArg(args);
    if (c && args.size() >= 2) c->setSelectedRow(args[1].asInt());
    return {};
}

TNativeValue rowCountMethod(std::span<const TNativeValue> args) {
    GuiAnimationCtrl* c = animationArg(args);
    return TNativeValue::ofInt(c ? c->getNumEntries() : 0);
}

}  // namespace

TProperties* GuiAnimationCtrl::table() {
    // Never destroyed: controls may point at it while other statics are torn down.
    static TProperties* const instance = [] {
        auto* t = new TProperties("GuiAnimationCtrl", "GuiControl");
        t->writesAllowed = 1;
        t->addProperty(
            "animationtime", 'd',
            [](TKelnoVar* o) -> double {
                GuiAnimationCtrl* c = animationOf(o);
                return c ? c->animationTime : 0.0;
            },
            [](TKelnoVar* o, double v) {
                if (GuiAnimationCtrl* c = animationOf(o)) c->setAnimationTime(v);
            });
        t->addProperty(
            "selectedrow", 'i',
            [](TKelnoVar* o) -> int {
                GuiAnimationCtrl* c = animationOf(o);
                return c ? c->getSelectedCell() : 0;
            },
            [](TKelnoVar* o, int v) {
                if (GuiAnimationCtrl* c = animationOf(o)) c->setSelectedRow(v);
            });
        t->addMethod("getSelectedRow", 'i', "", getSelectedRowMethod);
        t->addMethod("setSelectedRow", 'v', "i", setSelectedRowMethod);
        t->addMethod("rowCount", 'i', "", rowCountMethod);
        return t;
    }();
    return instance;
}

void registerGuiAnimationCtrl() {
    // Merged parent first: the script start-up may have merged every table before this existed.
    GuiControl::table()->resolveParent();
    GuiAnimationCtrl::table()->resolveParent();
}
