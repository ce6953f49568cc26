// The script class "GuiButtonCtrl" (on "GuiButtonBaseCtrl"): "stylesection", the method
// "setIconSize" (width, height), and the creator. The icon itself is a dynamic variable, "icon".
#include <span>

#include "gui/controls/GuiButtonCtrl.h"
#include "script/ScriptNative.h"
#include "script/TObjectCreator.h"
#include "script/TProperties.h"

namespace {

GuiButtonCtrl* buttonOf(TKelnoVar* obj) {
    return dynamic_cast<GuiButtonCtrl*>(obj);
}

TString getStyleSection(TKelnoVar* o) {
    GuiButtonCtrl* c = buttonOf(o);
    return c ? c->stylesection : TString();
}

void setStyleSection(TKelnoVar* o, const TString& v) {
    // No repaint: the next drawing shows it.
    if (GuiButtonCtrl* c = buttonOf(o)) c->stylesection = v;
}

TNativeValue setIconSizeMethod(std::span<const TNativeValue> args) {
    GuiButtonCtrl* c = args.empty() ? nullptr : buttonOf(args[0].asObject());
    if (c && args.size() >= 3) c->setIconSize(args[1].asInt(), args[2].asInt());
    return {};
}

TProperties* makeGuiButtonCtrlTable() {
    auto* t = new TProperties("GuiButtonCtrl", "GuiButtonBaseCtrl");
    // Scripts set the inherited control values on the engine's own controls of this class too,
    // as on any other control (a class table's flag is not inherited).
    t->writesAllowed = 1;
    t->addProperty("stylesection", 's', getStyleSection, setStyleSection);
    t->addMethod("setIconSize", 'v', "ii", setIconSizeMethod);
    return t;
}

}  // namespace

TProperties* GuiButtonCtrl::table() {
    // Never destroyed: controls may point at it while other statics are torn down.
    static TProperties* const instance = makeGuiButtonCtrlTable();
    return instance;
}

TKelnoVar* createGuiButtonCtrl(const TString& name) {
    return new GuiButtonCtrl(name);
}

void registerGuiButtonCtrl() {
    // Merged parents first: the script start-up may have merged every table before this existed.
    GuiControl::table()->resolveParent();
    GuiButtonBaseCtrl::table()->resolveParent();
    GuiButtonCtrl::table()->resolveParent();
    new TObjectCreator("GuiButtonCtrl", createGuiButtonCtrl);
}
