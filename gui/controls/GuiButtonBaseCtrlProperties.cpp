// The script class "GuiButtonBaseCtrl": "buttonType", "checked", "groupNum", "text", and the
// methods "getText" and "setText". No creator: scripts make only its subclasses.
#include "gui/controls/GuiButtonBaseCtrl.h"

#include <array>

#include "script/TProperties.h"

namespace {

struct ButtonTypeName {
    int32_t type;
    const char* name;
};

constexpr std::array<ButtonTypeName, 3> kButtonTypeNames{{
    {GuiButtonBaseCtrl::PushButton, "PushButton"},
    {GuiButtonBaseCtrl::ToggleButton, "ToggleButton"},
    {GuiButtonBaseCtrl::RadioButton, "RadioButton"},
}};

GuiButtonBaseCtrl* buttonBaseOf(TKelnoVar* obj) {
    return dynamic_cast<GuiButtonBaseCtrl*>(obj);
}

GuiButtonBaseCtrl* buttonArg(std::span<const TNativeValue> args, size_t index) {
    return index < args.size() ? buttonBaseOf(args[index].asObject()) : nullptr;
}

TNativeValue getTextMethod(std::span<const TNativeValue> args) {
    GuiButtonBaseCtrl* c = buttonArg(args, 0);
    return TNativeValue::ofText(c ? c->getText() : TString());
}

TNativeValue setTextMethod(std::span<const TNativeValue> args) {
    GuiButtonBaseCtrl* c = buttonArg(args, 0);
    if (c && args.size() >= 2) c->setText(args[1].asText());
    return {};
}

TProperties* makeGuiButtonBaseCtrlTable() {
    auto* t = new TProperties("GuiButtonBaseCtrl", "GuiControl");
    // Scripts set the inherited control values on the engine's own controls of this class too,
    // as on any other control (a class table's flag is not inherited).
    t->writesAllowed = 1;
    t->addProperty(
        "buttonType", 's',
        [](TKelnoVar* o) -> TString {
            GuiButtonBaseCtrl* c = buttonBaseOf(o);
            return c ? GuiButtonBaseCtrl::buttonTypeName(c->buttonType) : TString();
        },
        [](TKelnoVar* o, const TString& v) {
            GuiButtonBaseCtrl* c = buttonBaseOf(o);
            const int32_t type = GuiButtonBaseCtrl::buttonTypeOf(v);
            if (c && type >= 0) c->buttonType = type;
        });
    t->addProperty(
        "checked", 'b',
        [](TKelnoVar* o) -> bool {
            GuiButtonBaseCtrl* c = buttonBaseOf(o);
            return c && c->checked;
        },
        [](TKelnoVar* o, bool v) {
            // Only this button: a script may set up a group with several checked.
            if (GuiButtonBaseCtrl* c = buttonBaseOf(o)) {
                c->checked = v;
                c->repaint(false);
            }
        });
    t->addProperty(
        "groupNum", 'i',
        [](TKelnoVar* o) -> int {
            GuiButtonBaseCtrl* c = buttonBaseOf(o);
            return c ? c->groupNum : -1;
        },
        [](TKelnoVar* o, int v) {
            if (GuiButtonBaseCtrl* c = buttonBaseOf(o)) c->groupNum = v;
        });
    t->addProperty(
        "text", 's',
        [](TKelnoVar* o) -> TString {
            GuiButtonBaseCtrl* c = buttonBaseOf(o);
            return c ? c->getText() : TString();
        },
        [](TKelnoVar* o, const TString& v) {
            if (GuiButtonBaseCtrl* c = buttonBaseOf(o)) c->setText(v);
        });
    t->addMethod("getText", 's', "", getTextMethod);
    t->addMethod("setText", 'v', "s", setTextMethod);
    return t;
}

}  // namespace

TString GuiButtonBaseCtrl::buttonTypeName(int32_t type) {
    for (const ButtonTypeName& entry : kButtonTypeNames) {
        if (entry.type == type) return TString(entry.name);
    }
    return TString();
}

int32_t GuiButtonBaseCtrl::buttonTypeOf(const TString& name) {
    for (const ButtonTypeName& entry : kButtonTypeNames) {
        if (name == entry.name) return entry.type;
    }
    return -1;
}

TProperties* GuiButtonBaseCtrl::table() {
    // Never destroyed: controls may point at it while other statics are torn down.
    static TProperties* const instance = makeGuiButtonBaseCtrlTable();
    return instance;
}

void registerGuiButtonBaseCtrl() {
    // Merged parent first: the script start-up may have merged every table before this existed.
    GuiControl::table()->resolveParent();
    GuiButtonBaseCtrl::table()->resolveParent();
}
