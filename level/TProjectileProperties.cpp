// The script class "TProjectile" (every property reads only), the global script function
// setshootparams, and the network's shot entries.
#include "anim/TKaniObject.h"
#include "level/TProjectile.h"
#include "level/TServerLevel.h"
#include "script/ScriptNative.h"
#include "script/TKelnoVarProperties.h"
#include "script/TProperties.h"
#include "script/TScriptProperty.h"

namespace {

TProjectile* projectileOf(TKelnoVar* o) {
    return dynamic_cast<TProjectile*>(o);
}

#define PROJECTILE_NUMBER(expression)     \
    [](TKelnoVar* o) -> double {          \
        TProjectile* p = projectileOf(o); \
        return p ? (expression) : 0.0;    \
    },                                    \
        nullptr

TProperties* makeTProjectileTable() {
    auto* t = new TProperties("TProjectile", "TKaniObject");
    t->addProperty("x", 'd',
                   PROJECTILE_NUMBER(p->getlocalx() + TServerLevel::kSize * static_cast<double>(p->mapX)));
    t->addProperty("y", 'd',
                   PROJECTILE_NUMBER(p->getlocaly() + TServerLevel::kSize * static_cast<double>(p->mapY)));
    t->addProperty("z", 'd', PROJECTILE_NUMBER(p->getz()));
    t->addProperty("angle", 'd', PROJECTILE_NUMBER(p->angle));
    t->addProperty("speed", 'd', PROJECTILE_NUMBER(p->speed));
    t->addProperty("zspeed", 'd', PROJECTILE_NUMBER(p->zspeed));
    t->addProperty(
        "horiz", 'b',
        [](TKelnoVar* o) -> bool {
            TProjectile* p = projectileOf(o);
            return p && p->horiz;
        },
        nullptr);
    t->addProperty(
        "fromplayer", 'o',
        [](TKelnoVar* o) -> TKelnoVar* {
            TProjectile* p = projectileOf(o);
            return p ? p->getFromPlayer() : nullptr;
        },
        nullptr);
    t->addProperty(
        "params", 'o',
        [](TKelnoVar* o) -> TKelnoVar* {
            TProjectile* p = projectileOf(o);
            return p ? p->params : nullptr;
        },
        nullptr);
    return t;
}

#undef PROJECTILE_NUMBER

TNativeValue setshootparamsFunction(std::span<const TNativeValue> args) {
    shootParamsText() = args.empty() ? TString() : args[0].asText();
    return {};
}

}  // namespace

TProperties* TProjectile::table() {
    // Made after the parent, as a projectile's constructors need both; never destroyed, since
    // projectiles may point at it while other statics are torn down.
    TKaniObject::table();
    static TProperties* const instance = makeTProjectileTable();
    return instance;
}

TString& shootParamsText() {
    static TString& text = *new TString;
    return text;
}

void registerProjectiles() {
    static bool registered = false;
    if (registered) return;
    registered = true;
    // Merged now: the script start-up may have merged every table before this one existed.
    TKelnoVarProperties::get();
    TProjectile::table()->resolveParent();
    new TScriptProperty("setshootparams", 'v', "s", setshootparamsFunction);
}
