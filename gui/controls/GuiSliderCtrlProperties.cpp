// The script class "GuiSliderCtrl" on "GuiControl": "range", "ticks" and "value", and the
// creator. Events: "onAction" (the new value) and "onReleaseSlider" (the value at the release).
#include "gui/controls/GuiSliderCtrl.h"
#include "script/ScriptConversions.h"
#include "script/TObjectCreator.h"
#include "script/TProperties.h"

namespace {

GuiSliderCtrl* sliderOf(TKelnoVar* obj) {
    return dynamic_cast<GuiSliderCtrl*>(obj);
}

TProperties* makeGuiSliderCtrlTable() {
    auto* t = new TProperties("GuiSliderCtrl", "GuiControl");
    t->writesAllowed = 1;
    t->addProperty(
        "range", 's',
        [](TKelnoVar* o) -> TString {
            GuiSliderCtrl* c = sliderOf(o);
            return c ? formatPoint2F(c->range) : TString();
        },
        // The value is moved into the new range at once.
        [](TKelnoVar* o, const TString& v) {
            GuiSliderCtrl* c = sliderOf(o);
            if (!c) return;
            Point2F range;
            parsePoint2F(v, range);
            c->setRange(range);
        });
    t->addProperty(
        "ticks", 'i',
        [](TKelnoVar* o) -> int32_t {
            GuiSliderCtrl* c = sliderOf(o);
            return c ? static_cast<int32_t>(c->ticks) : 0;
        },
        // Stored only: snapping and key steps read it when they happen.
        [](TKelnoVar* o, int32_t v) {
            if (GuiSliderCtrl* c = sliderOf(o)) c->ticks = static_cast<uint32_t>(v);
        });
    t->addProperty(
        "value", 'd',
        [](TKelnoVar* o) -> double {
            GuiSliderCtrl* c = sliderOf(o);
            return c ? c->value : 0.0;
        },
        [](TKelnoVar* o, double v) {
            if (GuiSliderCtrl* c = sliderOf(o)) c->setValue(scriptNumberToFloat(v));
        });
    return t;
}

}  // namespace

TProperties* GuiSliderCtrl::table() {
    // Never destroyed: controls may point at it while other statics are torn down.
    static TProperties* const instance = makeGuiSliderCtrlTable();
    return instance;
}

TKelnoVar* createGuiSliderCtrl(const TString& name) {
    return new GuiSliderCtrl(name);
}

void registerGuiSliderCtrl() {
    // Merged parent first: the script start-up may have merged every table before this existed.
    GuiControl::table()->resolveParent();
    GuiSliderCtrl::table()->resolveParent();
    new TObjectCreator("GuiSliderCtrl", createGuiSliderCtrl);
}
