// The script class "GuiAccountPasswordCtrl" on "GuiTextEditCtrl": "applyPassword",
// "clearPassword", "isEmpty", "setPasswordOfAccount", and the creator. The entries that would
// read or set the text, undo it, keep it in a history or change the input type are taken out of
// the joined table, so no script reaches the password.
#include "gui/controls/GuiAccountPasswordCtrl.h"

#include "script/TObjectCreator.h"
#include "script/TProperties.h"

namespace {

GuiAccountPasswordCtrl* passwordArg(std::span<const TNativeValue> args, size_t index) {
    return index < args.size() ? dynamic_cast<GuiAccountPasswordCtrl*>(args[index].asObject()) : nullptr;
}

TNativeValue applyPasswordMethod(std::span<const TNativeValue> args) {
    if (GuiAccountPasswordCtrl* c = passwordArg(args, 0)) c->applyPassword();
    return {};
}

TNativeValue clearPasswordMethod(std::span<const TNativeValue> args) {
    if (GuiAccountPasswordCtrl* c = passwordArg(args, 0)) c->clearPassword();
    return {};
}

TNativeValue isEmptyMethod(std::span<const TNativeValue> args) {
    GuiAccountPasswordCtrl* c = passwordArg(args, 0);
    return TNativeValue::ofBool(c && c->isEmpty());
}

TNativeValue setPasswordOfAccountMethod(std::span<const TNativeValue> args) {
    GuiAccountPasswordCtrl* c = passwordArg(args, 0);
    if (c && args.size() >= 2) c->setPasswordOfAccount(args[1].asText());
    return {};
}

TProperties* makeGuiAccountPasswordCtrlTable() {
    auto* t = new TProperties("GuiAccountPasswordCtrl", "GuiTextEditCtrl");
    // Scripts set the inherited control values on the engine's own controls of this class too,
    // as on any other control (a class table's flag is not inherited).
    t->writesAllowed = 1;
    t->addMethod("applyPassword", 'v', "", applyPasswordMethod);
    t->addMethod("clearPassword", 'v', "", clearPasswordMethod);
    t->addMethod("isEmpty", 'b', "", isEmptyMethod);
    t->addMethod("setPasswordOfAccount", 'v', "s", setPasswordOfAccountMethod);
    for (const char* name : {"text", "historySize", "inputtype", "password", "tabComplete", "getText",
                             "setText", "setSelection", "undo"}) {
        t->hideProperty(name);
    }
    return t;
}

}  // namespace

TProperties* GuiAccountPasswordCtrl::table() {
    // Never destroyed: controls may point at it while other statics are torn down.
    static TProperties* const instance = makeGuiAccountPasswordCtrlTable();
    return instance;
}

TKelnoVar* createGuiAccountPasswordCtrl(const TString& name) {
    return new GuiAccountPasswordCtrl(name);
}

void registerGuiAccountPasswordCtrl() {
    // The whole chain of parents merged first (the script start-up may have merged every table
    // before these existed), so the removed entries are found in the joined table.
    GuiControl::table()->resolveParent();
    GuiTextCtrl::table()->resolveParent();
    GuiTextEditCtrl::table()->resolveParent();
    GuiAccountPasswordCtrl::table()->resolveParent();
    new TObjectCreator("GuiAccountPasswordCtrl", createGuiAccountPasswordCtrl);
}
