// The script class "GuiTextEditCtrl" on "GuiTextCtrl": the entry's settings, "setSelection",
// "undo", and the creator. "text", "getText" and "setText" are the label's, reaching this
// class's setText through the virtual.
#include "gui/controls/GuiTextEditCtrl.h"

#include "script/TObjectCreator.h"
#include "script/TProperties.h"

namespace {

GuiTextEditCtrl* textEditOf(TKelnoVar* obj) {
    return dynamic_cast<GuiTextEditCtrl*>(obj);
}

GuiTextEditCtrl* entryArg(std::span<const TNativeValue> args, size_t index) {
    return index < args.size() ? textEditOf(args[index].asObject()) : nullptr;
}

TNativeValue setSelectionMethod(std::span<const TNativeValue> args) {
    GuiTextEditCtrl* c = entryArg(args, 0);
    if (c && args.size() >= 3) c->setSelection(args[1].asInt(), args[2].asInt());
    return {};
}

TNativeValue undoMethod(std::span<const TNativeValue> args) {
    if (GuiTextEditCtrl* c = entryArg(args, 0)) c->undo();
    return {};
}

TProperties* makeGuiTextEditCtrlTable() {
    auto* t = new TProperties("GuiTextEditCtrl", "GuiTextCtrl");
    // Scripts set the inherited control values on the engine's own controls of this class too,
    // as on any other control (a class table's flag is not inherited).
    t->writesAllowed = 1;
    t->addProperty(
        "deniedSound", 's',
        [](TKelnoVar* o) -> TString {
            GuiTextEditCtrl* c = textEditOf(o);
            return c ? c->deniedSound : TString();
        },
        [](TKelnoVar* o, const TString& v) {
            if (GuiTextEditCtrl* c = textEditOf(o)) c->deniedSound = v;
        });
    t->addProperty(
        "historySize", 'i',
        [](TKelnoVar* o) -> int {
            GuiTextEditCtrl* c = textEditOf(o);
            return c ? c->historySize : 0;
        },
        [](TKelnoVar* o, int v) {
            if (GuiTextEditCtrl* c = textEditOf(o)) c->setHistorySize(v);
        });
    t->addProperty(
        "inputtype", 's',
        [](TKelnoVar* o) -> TString {
            GuiTextEditCtrl* c = textEditOf(o);
            return c ? c->inputType : TString();
        },
        [](TKelnoVar* o, const TString& v) {
            if (GuiTextEditCtrl* c = textEditOf(o)) c->setInputType(v);
        });
    t->addProperty(
        "password", 'b',
        [](TKelnoVar* o) -> bool {
            GuiTextEditCtrl* c = textEditOf(o);
            return c && c->isPassword();
        },
        [](TKelnoVar* o, bool v) {
            if (GuiTextEditCtrl* c = textEditOf(o)) c->setPassword(v);
        });
    t->addProperty(
        "showcursor", 'b',
        [](TKelnoVar* o) -> bool {
            GuiTextEditCtrl* c = textEditOf(o);
            return c && c->showCursor;
        },
        [](TKelnoVar* o, bool v) {
            if (GuiTextEditCtrl* c = textEditOf(o)) c->showCursor = v;
        });
    t->addProperty(
        "tabComplete", 'b',
        [](TKelnoVar* o) -> bool {
            GuiTextEditCtrl* c = textEditOf(o);
            return c && c->tabComplete;
        },
        [](TKelnoVar* o, bool v) {
            if (GuiTextEditCtrl* c = textEditOf(o)) c->tabComplete = v;
        });
    t->addMethod("setSelection", 'v', "ii", setSelectionMethod);
    t->addMethod("undo", 'v', "", undoMethod);
    return t;
}

}  // namespace

TProperties* GuiTextEditCtrl::table() {
    // Never destroyed: controls may point at it while other statics are torn down.
    static TProperties* const instance = makeGuiTextEditCtrlTable();
    return instance;
}

TKelnoVar* createGuiTextEditCtrl(const TString& name) {
    return new GuiTextEditCtrl(name);
}

void registerGuiTextEditCtrl() {
    // Merged parents first: the script start-up may have merged every table before this existed.
    GuiControl::table()->resolveParent();
    GuiTextCtrl::table()->resolveParent();
    GuiTextEditCtrl::table()->resolveParent();
    new TObjectCreator("GuiTextEditCtrl", createGuiTextEditCtrl);
}
