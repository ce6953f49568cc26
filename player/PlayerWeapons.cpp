// The local player's weapons: adding one from the server or the offline scripts, finding one
// by name, choosing the selected weapon, taking one out of the list and emptying the list.
//
// The weapons array holds the weapon objects themselves as its elements, so its element list is
// the player's weapon list in order, and a weapon deleted from anywhere (the universe, the
// server) leaves it by itself.
#include <vector>

#include "actors/TServerNPC.h"
#include "actors/TServerWeapon.h"
#include "base/TList.h"
#include "base/hooks.h"
#include "client/SessionState.h"
#include "client/hooks.h"
#include "net/TClient.h"
#include "player/TKelnoClientVar.h"
#include "player/TPlayer.h"
#include "script/ScriptEvent.h"
#include "script/TScriptUniverse.h"
#include "script/hooks.h"

namespace {

// The built-in event a new weapon hears.
constexpr script_event playerEntersEvent = static_cast<script_event>(0);

// Attribute records reach a weapon through the NPC record parser (which consumes its copy);
// offline weapons come with none.
void applyWeaponAttributes(TKelnoVar* weapon, const TString& data) {
    auto* npc = dynamic_cast<TServerNPC*>(weapon);
    if (!npc || data.isEmpty()) return;
    TString record = data;
    npc->applyAttributes(record);
}

bool hiddenFromSelection(TKelnoVar* weapon) {
    return weapon && !weapon->name.isEmpty() && weapon->name.charAt(0) == '-';
}

// The local player, whose weapons the script layer asks for. The script layer holds it as a
// script value: null for anything that is no player.
TPlayer* weaponOwner() {
    return dynamic_cast<TPlayer*>(localPlayer());
}

// The local player's weapon list and weapon making, for the script layer.
class PlayerWeaponLists final : public LocalPlayerWeapons {
public:
    TList* playerWeapons() override {
        TPlayer* p = weaponOwner();
        TList* list = p && p->weapons ? p->weapons->elementList() : nullptr;
        return list ? list : LocalPlayerWeapons::playerWeapons();
    }
    TKelnoVar* addWeapon(const TString& weaponName, const TString& data) override {
        TPlayer* p = weaponOwner();
        return p ? p->addWeapon(weaponName, data) : nullptr;
    }
    // The server's variable setter stores past a client variable's report: the value came from
    // the server.
    bool isClientVar(TKelnoVar* object) override { return dynamic_cast<TKelnoClientVar*>(object) != nullptr; }
};

}  // namespace

TKelnoVar* TPlayer::addWeapon(const TString& weaponName, const TString& data) {
    if (!weapons) return nullptr;
    const int level = isOfflineOrLoginServer();
    if (TKelnoVar* existing = findWeapon(weaponName)) {
        existing->setProtectedObject(level);
        applyWeaponAttributes(existing, data);
        return existing;
    }
    auto* weapon = new TServerWeapon(weaponName);
    weapon->setProtectedObject(level);
    if (currentUniverse) currentUniverse->addObject(weapon);
    applyWeaponAttributes(weapon, data);
    // A new weapon has no code yet: the event only waits for it.
    weapon->receiveEvent(playerEntersEvent);
    weapons->insertArrayCell(-1, weapon);
    selectWeapon(weapons->getArraySize() - 1);
    if (serverControlsMovement() && selectedSword < 0) selectedSword = selectedWeapon;
    return weapon;
}

TKelnoVar* TPlayer::findWeapon(const TString& weaponName) {
    if (!weapons) return nullptr;
    for (int i = 0; i < weapons->getArraySize(); ++i) {
        TKelnoVar* weapon = weapons->getArrayCellObject(i);
        if (weapon && weapon->name == weaponName) return weapon;
    }
    return nullptr;
}

void TPlayer::selectWeapon(int index) {
    int result = index;
    if (index >= 0 && weapons) {
        // A weapon's name could change under a script: the count is read anew each time.
        for (int64_t k = 0; k < weapons->getArraySize(); ++k) {
            const int n = weapons->getArraySize();
            const int candidate = static_cast<int>((static_cast<int64_t>(index) + k) % n);
            if (hiddenFromSelection(weapons->getArrayCellObject(candidate))) continue;
            result = candidate;
            break;
        }
    }
    selectedWeapon = result;
    TKelnoVar* chosen = weapons && result >= 0 ? weapons->getArrayCellObject(result) : nullptr;
    selectedWeaponName = chosen ? chosen->name : TString();
}

void TPlayer::removeWeapon(TKelnoVar* weapon) {
    if (!weapon || !weapons) return;
    const int index = weapons->indexOfObject(weapon);
    if (index < 0) return;
    // A weapon is an object of its own (never a plain cell): the array only lets go of it.
    weapons->deleteArrayCell(index);
    const int count = weapons->getArraySize();
    selectWeapon(selectedWeapon < count ? selectedWeapon : count - 1);
    if (selectedSword >= count) selectedSword = count - 1;
}

void TPlayer::deleteWeapon(const TString& weaponName) {
    // Only a weapon object is deleted: a script may have put anything else into the array.
    TKelnoVar* weapon = findWeapon(weaponName);
    if (!isWeaponObject(weapon)) return;
    delete weapon;
}

void TPlayer::clearWeapons() {
    if (!weapons) return;
    // The list is emptied before anything is deleted: a weapon's teardown takes it out of every
    // local player's list, which must then find nothing to shift under this walk. Only weapons
    // are kept or deleted here; anything else a script put into the array is its own (a plain
    // value goes with its cell, a reference is only let go).
    std::vector<TKelnoVar*> previous;
    if (TList* list = weapons->elementList()) {
        previous.reserve(static_cast<size_t>(list->count()));
        for (int i = 0; i < list->count(); ++i) {
            auto* element = static_cast<TKelnoVar*>(list->get(i));
            if (isWeaponObject(element)) previous.push_back(element);
        }
    }
    while (weapons->getArraySize() > 0) weapons->deleteArrayCell(weapons->getArraySize() - 1);
    for (TKelnoVar* weapon : previous) {
        if (weapon->protectionLevel != 0) {
            weapons->insertArrayCell(-1, weapon);
        } else {
            delete weapon;
        }
    }
    weapons->invalidateString();
    selectWeapon(-1);
    selectedSword = -1;
}

void TPlayer::installWeaponHooks() {
    static PlayerWeaponLists weaponLists;
    Seam<LocalPlayerWeapons>::install(&weaponLists);
}
