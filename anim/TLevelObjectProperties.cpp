// The script class "TLevelObject": level, and x, y and z in world-map coordinates.
#include "anim/TLevelObject.h"
#include "client/hooks.h"
#include "script/TKelnoVarProperties.h"
#include "script/TProperties.h"

namespace {

TLevelObject* levelObjectOf(TKelnoVar* o) {
    return dynamic_cast<TLevelObject*>(o);
}

TProperties* makeTLevelObjectTable() {
    auto* t = new TProperties("TLevelObject", "TDrawableObject");
    t->addProperty(
        "level", 'o',
        [](TKelnoVar* o) -> TKelnoVar* {
            TLevelObject* l = levelObjectOf(o);
            return l ? clientLevels().levelObject(l->level) : nullptr;
        },
        nullptr);
    t->addProperty(
        "x", 'd',
        [](TKelnoVar* o) -> double {
            TLevelObject* l = levelObjectOf(o);
            return l ? l->getWorldX() : 0.0;
        },
        [](TKelnoVar* o, double v) {
            if (TLevelObject* l = levelObjectOf(o)) l->setWorldX(v);
        });
    t->addProperty(
        "y", 'd',
        [](TKelnoVar* o) -> double {
            TLevelObject* l = levelObjectOf(o);
            return l ? l->getWorldY() : 0.0;
        },
        [](TKelnoVar* o, double v) {
            if (TLevelObject* l = levelObjectOf(o)) l->setWorldY(v);
        });
    t->addProperty(
        "z", 'd',
        [](TKelnoVar* o) -> double {
            TLevelObject* l = levelObjectOf(o);
            return l ? l->getz() : 0.0;
        },
        [](TKelnoVar* o, double v) {
            if (TLevelObject* l = levelObjectOf(o)) l->setScriptZ(v);
        });
    return t;
}

}  // namespace

TProperties* TLevelObject::table() {
    // Never destroyed: level objects may point at it while other statics are torn down.
    static TProperties* const instance = makeTLevelObjectTable();
    return instance;
}

void registerDrawableAndLevelObjects() {
    // Merged now, parents first: the script start-up may have merged every table before these
    // existed.
    TKelnoVarProperties::get();
    TDrawableObject::table()->resolveParent();
    TLevelObject::table()->resolveParent();
}
