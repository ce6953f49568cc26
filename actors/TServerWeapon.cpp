#include "actors/TServerWeapon.h"

#include "actors/FileRefreshers.h"
#include "script/TProperties.h"
#include "script/hooks.h"

namespace {

TProperties* makeTable() {
    // The parent is whatever table NPCs carry, so the weapon inherits every NPC entry.
    auto* t = new TProperties("TServerWeapon", TServerNPC::table()->name);
    t->addProperty(
        "isweapon", 'b', [](TKelnoVar*) -> bool { return true; }, nullptr);
    return t;
}

}  // namespace

TServerWeapon::TServerWeapon(const TString& weaponName) : TServerNPC(-1) {
    name = weaponName;
    classTable = table();
    isWeapon = true;
}

// Leaving the local players' weapon lists happens in the element's own teardown (the array
// forgets an element deleted from outside it); the weapon has nothing of its own to free.
TServerWeapon::~TServerWeapon() = default;

TProperties* TServerWeapon::table() {
    // Never destroyed: weapons may point at it while other statics are torn down.
    static TProperties* const instance = makeTable();
    return instance;
}

bool isWeaponObject(TKelnoVar* object) {
    auto* npc = dynamic_cast<TServerNPC*>(object);
    return npc && npc->isWeapon;
}

void installWeapons() {
    // Parents first: the script start-up may have merged every table before this one existed.
    TServerNPC::table()->resolveParent();
    TServerWeapon::table()->resolveParent();
    installActorFileRefreshers();
}
