// The script class "TKelnoAni": the flags of an animation and its sprite and step edits.
#include "anim/StandardAnimations.h"
#include "anim/TKelnoAni.h"
#include "script/TKelnoVarProperties.h"
#include "script/TProperties.h"

namespace {

// Gives null for a null object or one of another class. Each getter, setter and method here tests
// for that, so a script using the wrong object reads false, "" or null and its writes do nothing.
TKelnoAni* aniOf(TKelnoVar* obj) {
    return dynamic_cast<TKelnoAni*>(obj);
}

// The animation a method is called on arrives as args[0], so the script's own arguments start at
// index 1.
TKelnoAni* aniArg(std::span<const TNativeValue> args) {
    return args.empty() ? nullptr : aniOf(args[0].asObject());
}

// A missing argument reads as -1. For steps that is out of range: insertstep then appends and
// deletestep deletes nothing. For sprites it is looked up like any other index.
int32_t intArg(std::span<const TNativeValue> args, size_t index) {
    return index < args.size() ? args[index].asInt() : -1;
}

// Expands to two arguments of addProperty, the getter and the setter. The setter stores the field
// and does nothing else, so it suits only flags whose change needs no further work.
#define ANI_FLAG(field)                                \
    [](TKelnoVar* o) -> bool {                         \
        TKelnoAni* a = aniOf(o);                       \
        return a && a->field;                          \
    },                                                 \
        [](TKelnoVar* o, bool v) {                     \
            if (TKelnoAni* a = aniOf(o)) a->field = v; \
        }

TNativeValue getspriteMethod(std::span<const TNativeValue> args) {
    TKelnoAni* a = aniArg(args);
    return TNativeValue::ofObject(a ? a->getSprite(intArg(args, 1)) : nullptr);
}

// With index 5 already present this returns the existing sprite, so repeated calls add no
// duplicates. The animation keeps ownership of what it returns.
TNativeValue addspriteMethod(std::span<const TNativeValue> args) {
    TKelnoAni* a = aniArg(args);
    return TNativeValue::ofObject(a ? a->addSprite(intArg(args, 1)) : nullptr);
}

TNativeValue deletespriteMethod(std::span<const TNativeValue> args) {
    if (TKelnoAni* a = aniArg(args)) a->deleteSprite(intArg(args, 1));
    return {};
}

// -1 lies outside 0..count, which makes insertStep append.
TNativeValue addstepMethod(std::span<const TNativeValue> args) {
    TKelnoAni* a = aniArg(args);
    return TNativeValue::ofObject(a ? a->insertStep(-1) : nullptr);
}

TNativeValue insertstepMethod(std::span<const TNativeValue> args) {
    TKelnoAni* a = aniArg(args);
    return TNativeValue::ofObject(a ? a->insertStep(intArg(args, 1)) : nullptr);
}

TNativeValue deletestepMethod(std::span<const TNativeValue> args) {
    if (TKelnoAni* a = aniArg(args)) a->deleteStep(intArg(args, 1));
    return {};
}

TProperties* makeTKelnoAniTable() {
    auto* t = new TProperties("TKelnoAni", "TKelnoVar");
    t->addProperty("continuous", 'b', ANI_FLAG(continuous));
    t->addProperty("loop", 'b', ANI_FLAG(loop));
    t->addProperty("movie", 'b', ANI_FLAG(movie));
    t->addProperty(
        "setbackto", 's',
        [](TKelnoVar* o) -> TString {
            TKelnoAni* a = aniOf(o);
            return a ? a->setbackto : TString();
        },
        [](TKelnoVar* o, const TString& v) {
            if (TKelnoAni* a = aniOf(o)) a->setbackto = v;
        });
    // Not an ANI_FLAG: the steps must be regrouped along with the flag, or they would keep four
    // entries each while the flag promises one.
    t->addProperty(
        "singledirection", 'b',
        [](TKelnoVar* o) -> bool {
            TKelnoAni* a = aniOf(o);
            return a && a->singledirection;
        },
        [](TKelnoVar* o, bool v) {
            if (TKelnoAni* a = aniOf(o)) a->setSingleDirection(v);
        });
    // Read-only, as it has no setter; the name is worked out from standardType at each read.
    t->addProperty(
        "kanitype", 's',
        [](TKelnoVar* o) -> TString {
            TKelnoAni* a = aniOf(o);
            return a ? kaniTypeName(a->standardType) : TString();
        },
        nullptr);
    // The signature strings list only the script's arguments; the object in args[0] is not
    // counted.
    t->addMethod("getsprite", 'o', "i", getspriteMethod);
    t->addMethod("addsprite", 'o', "i", addspriteMethod);
    t->addMethod("deletesprite", 'v', "i", deletespriteMethod);
    t->addMethod("addstep", 'o', "", addstepMethod);
    t->addMethod("insertstep", 'o', "i", insertstepMethod);
    t->addMethod("deletestep", 'v', "i", deletestepMethod);
    return t;
}

}  // namespace

TProperties* TKelnoAni::table() {
    // Never destroyed: animations may point at it while other statics are torn down.
    static TProperties* const instance = makeTKelnoAniTable();
    return instance;
}

// The parent table is fetched first so that it exists when resolveParent merges it.
void registerKelnoAni() {
    TKelnoVarProperties::get();
    TKelnoAni::table()->resolveParent();
}
