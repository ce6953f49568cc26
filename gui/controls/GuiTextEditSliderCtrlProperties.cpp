// The script class "GuiTextEditSliderCtrl" on "GuiTextEditCtrl": "allowedit", "format",
// "increment", "range", "value", and the creator. No methods or events of its own: text changes
// raise the label's "onTextChanged".
#include "gui/controls/GuiTextEditSliderCtrl.h"

#include "script/TObjectCreator.h"
#include "script/TProperties.h"

namespace {

GuiTextEditSliderCtrl* textEditSliderOf(TKelnoVar* obj) {
    return dynamic_cast<GuiTextEditSliderCtrl*>(obj);
}

TProperties* makeGuiTextEditSliderCtrlTable() {
    auto* t = new TProperties("GuiTextEditSliderCtrl", "GuiTextEditCtrl");
    // Scripts set the inherited control values on the engine's own controls of this class too,
    // as on any other control (a class table's flag is not inherited).
    t->writesAllowed = 1;
    t->addProperty(
        "allowedit", 'b',
        [](TKelnoVar* o) -> bool {
            GuiTextEditSliderCtrl* c = textEditSliderOf(o);
            return c && c->allowEdit;
        },
        [](TKelnoVar* o, bool v) {
            if (GuiTextEditSliderCtrl* c = textEditSliderOf(o)) c->allowEdit = v;
        });
    t->addProperty(
        "format", 's',
        [](TKelnoVar* o) -> TString {
            GuiTextEditSliderCtrl* c = textEditSliderOf(o);
            return c ? c->format : TString();
        },
        [](TKelnoVar* o, const TString& v) {
            if (GuiTextEditSliderCtrl* c = textEditSliderOf(o)) c->setFormat(v);
        });
    t->addProperty(
        "increment", 'f',
        [](TKelnoVar* o) -> float {
            GuiTextEditSliderCtrl* c = textEditSliderOf(o);
            return c ? c->increment : 0.0f;
        },
        // Any number, 0 and negative ones too: a negative increment turns the arrows round.
        [](TKelnoVar* o, float v) {
            if (GuiTextEditSliderCtrl* c = textEditSliderOf(o)) c->increment = v;
        });
    t->addProperty(
        "range", 's',
        [](TKelnoVar* o) -> TString {
            GuiTextEditSliderCtrl* c = textEditSliderOf(o);
            return c ? formatPoint2F(c->range) : TString();
        },
        // The value is left as it is until it next changes.
        [](TKelnoVar* o, const TString& v) {
            if (GuiTextEditSliderCtrl* c = textEditSliderOf(o)) parsePoint2F(v, c->range);
        });
    t->addProperty(
        "value", 'd',
        [](TKelnoVar* o) -> double {
            GuiTextEditSliderCtrl* c = textEditSliderOf(o);
            return c ? c->value : 0.0;
        },
        [](TKelnoVar* o, double v) {
            if (GuiTextEditSliderCtrl* c = textEditSliderOf(o)) c->setValue(v);
        });
    return t;
}

}  // namespace

TProperties* GuiTextEditSliderCtrl::table() {
    // Never destroyed: controls may point at it while other statics are torn down.
    static TProperties* const instance = makeGuiTextEditSliderCtrlTable();
    return instance;
}

void registerGuiTextEditSliderCtrl() {
    // Merged parents first: the script start-up may have merged every table before this existed.
    GuiControl::table()->resolveParent();
    GuiTextCtrl::table()->resolveParent();
    GuiTextEditCtrl::table()->resolveParent();
    GuiTextEditSliderCtrl::table()->resolveParent();
    new TObjectCreator("GuiTextEditSliderCtrl", createGuiTextEditSliderCtrl);
}
