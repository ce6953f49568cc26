// The script class "TGUIAnimation": the transition's timing and its kind by name.
#include "gui/TGUIAnimation.h"
#include "script/TKelnoVarProperties.h"
#include "script/TProperties.h"

namespace {

// The cast answers null both for a null object and for one of another class, so every accessor
// below tests the result: a getter then answers 0, false or an empty text, and a setter does
// nothing.
TGUIAnimation* animationOf(TKelnoVar* o) {
    return dynamic_cast<TGUIAnimation*>(o);
}

// Expands to two lambdas with a comma between them, so a single use fills both the getter and the
// setter argument of addProperty. A write goes straight into the field with no range check.
#define ANIMATION_FLOAT(field)                                   \
    [](TKelnoVar* o) -> float {                                  \
        TGUIAnimation* a = animationOf(o);                       \
        return a ? a->field : 0.0f;                              \
    },                                                           \
        [](TKelnoVar* o, float v) {                              \
            if (TGUIAnimation* a = animationOf(o)) a->field = v; \
        }

}  // namespace

TProperties* TGUIAnimation::table() {
    // Never destroyed: transitions may point at it while other statics are torn down.
    static TProperties* const instance = [] {
        auto* t = new TProperties("TGUIAnimation", "TKelnoVar");
        t->writesAllowed = 1;
        t->addProperty("currenttime", 'f', ANIMATION_FLOAT(currentTime));
        t->addProperty("delay", 'f', ANIMATION_FLOAT(delay));
        t->addProperty("duration", 'f', ANIMATION_FLOAT(duration));
        t->addProperty(
            "tabfirstonshow", 'b',
            [](TKelnoVar* o) -> bool {
                TGUIAnimation* a = animationOf(o);
                return a && a->tabFirstOnShow;
            },
            [](TKelnoVar* o, bool v) {
                if (TGUIAnimation* a = animationOf(o)) a->tabFirstOnShow = v;
            });
        // The text is stored as the script gave it; nothing here checks it or changes its case.
        t->addProperty(
            "timing", 's',
            [](TKelnoVar* o) -> TString {
                TGUIAnimation* a = animationOf(o);
                return a ? a->timing : TString();
            },
            [](TKelnoVar* o, const TString& v) {
                if (TGUIAnimation* a = animationOf(o)) a->timing = v;
            });
        t->addProperty(
            "transition", 's',
            [](TKelnoVar* o) -> TString {
                TGUIAnimation* a = animationOf(o);
                return a ? TGUIAnimation::nameOf(a->transition) : TString();
            },
            [](TKelnoVar* o, const TString& v) {
                // Goes through setTransition so that isShow and is3D follow the kind. "FadeOut" is
                // lowered to "fadeout" and becomes kind 1, while an unknown name becomes kind 0.
                if (TGUIAnimation* a = animationOf(o)) a->setTransition(TGUIAnimation::kindOf(v.toLower()));
            });
        return t;
    }();
    return instance;
}

void registerTGUIAnimation() {
    // The table names its parent only by the text "TKelnoVar", so the parent's table is asked for
    // before the merge.
    TKelnoVarProperties::get();
    TGUIAnimation::table()->resolveParent();
}
