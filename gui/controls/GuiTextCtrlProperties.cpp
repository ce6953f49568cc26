// The script class "GuiTextCtrl": the property "text", the methods "getText" and "setText", and
// the creator. All three go through the virtual operations, so subclasses' overrides apply.
#include "gui/controls/GuiTextCtrl.h"

#include "script/TObjectCreator.h"
#include "script/TProperties.h"

namespace {

GuiTextCtrl* labelOf(TKelnoVar* obj) {
    return dynamic_cast<GuiTextCtrl*>(obj);
}

GuiTextCtrl* labelArg(std::span<const TNativeValue> args, size_t index) {
    return index < args.size() ? labelOf(args[index].asObject()) : nullptr;
}

TNativeValue getTextMethod(std::span<const TNativeValue> args) {
    GuiTextCtrl* c = labelArg(args, 0);
    return TNativeValue::ofText(c ? c->getText() : TString());
}

TNativeValue setTextMethod(std::span<const TNativeValue> args) {
    GuiTextCtrl* c = labelArg(args, 0);
    if (c && args.size() >= 2) c->setText(args[1].asText());
    return {};
}

TProperties* makeGuiTextCtrlTable() {
    auto* t = new TProperties("GuiTextCtrl", "GuiControl");
    // Scripts set the inherited control values on the engine's own controls of this class too,
    // as on any other control (a class table's flag is not inherited).
    t->writesAllowed = 1;
    t->addProperty(
        "text", 's',
        [](TKelnoVar* o) -> TString {
            GuiTextCtrl* c = labelOf(o);
            return c ? c->getText() : TString();
        },
        [](TKelnoVar* o, const TString& v) {
            if (GuiTextCtrl* c = labelOf(o)) c->setText(v);
        });
    t->addMethod("getText", 's', "", getTextMethod);
    t->addMethod("setText", 'v', "s", setTextMethod);
    return t;
}

}  // namespace

TProperties* GuiTextCtrl::table() {
    // Never destroyed: controls may point at it while other statics are torn down.
    static TProperties* const instance = makeGuiTextCtrlTable();
    return instance;
}

TKelnoVar* createGuiTextCtrl(const TString& name) {
    return new GuiTextCtrl(name);
}

void registerGuiTextCtrl() {
    // Merged parent first: the script start-up may have merged every table before this existed.
    GuiControl::table()->resolveParent();
    GuiTextCtrl::table()->resolveParent();
    new TObjectCreator("GuiTextCtrl", createGuiTextCtrl);
}
