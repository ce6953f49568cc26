// The global script functions and variables of the local player's weapons: the list, the
// selected weapon and sword, finding a weapon by name and calling a function of one.
#include <cstdint>
#include <span>

#include "client/SessionState.h"
#include "player/LocalTPlayer.h"
#include "player/PlayerScriptFunctions.h"
#include "player/TPlayer.h"
#include "script/ScriptNative.h"
#include "script/TScriptMachine.h"
#include "script/TScriptProperty.h"

namespace {

using Args = std::span<const TNativeValue>;

int weaponCount(TPlayer& player) {
    return player.weapons ? player.weapons->getArraySize() : 0;
}

TKelnoVar* readWeapons(TKelnoVar*) {
    TPlayer* player = scriptLocalPlayer();
    return player ? player->weapons : nullptr;
}

int readSelectedWeapon(TKelnoVar*) {
    TPlayer* player = scriptLocalPlayer();
    return player ? player->selectedWeapon : -1;
}

int readSelectedSword(TKelnoVar*) {
    TPlayer* player = scriptLocalPlayer();
    return player ? player->selectedSword : -1;
}

// A player without a sword uses the weapon chosen now as its sword as well.
void writeSelectedWeapon(TKelnoVar*, int index) {
    TPlayer* player = scriptLocalPlayer();
    if (!player || index < 0 || index >= weaponCount(*player)) return;
    player->selectWeapon(index);
    if (player->selectedSword < 0) player->selectedSword = player->selectedWeapon;
}

// And one without a selected weapon takes the sword as its weapon.
void writeSelectedSword(TKelnoVar*, int index) {
    TPlayer* player = scriptLocalPlayer();
    if (!player || index < 0 || index >= weaponCount(*player)) return;
    player->selectedSword = index;
    if (player->selectedWeapon < 0) player->selectWeapon(player->selectedSword);
}

TNativeValue findWeaponFunction(Args args) {
    TPlayer* player = scriptLocalPlayer();
    return TNativeValue::ofObject(player ? player->findWeapon(argument(args, 0).asText()) : nullptr);
}

// callweapon(index, call): call is the function's name, or an array of the name and the
// parameters. The name is taken out of such an array (the argument the machine hands over),
// which then goes along as the parameters.
// The weapon hears the call as an event: its function runs when the weapon's events are
// processed, never inside the caller's run, so whatever the function does (delete the weapon,
// the caller or the array) cannot pull anything from under this call.
TNativeValue callWeaponFunction(Args args) {
    TPlayer* player = scriptLocalPlayer();
    TKelnoVar* call = argument(args, 1).asObject();
    if (!player || !currentNPC.get() || !call) return {};
    const int index = argument(args, 0).asInt();
    if (index < 0 || index >= weaponCount(*player)) return {};
    TKelnoVar* weapon = player->weapons->getArrayCellObject(index);
    if (!weapon) return {};

    TString function;
    TKelnoVar* params = nullptr;
    if (call->hasElementList()) {
        // An array's text is not its first element ("fire," for ["fire"]): the name is read from
        // the element, and an array of the name alone calls without parameters.
        function = call->getArrayCellString(0);
        if (call->getArraySize() > 1) {
            call->deleteArrayCell(0);
            params = call;
        }
    } else {
        function = call->readString();
    }
    if (!function.isEmpty()) weapon->receiveEvent(TString(), function, params);
    return {};
}

}  // namespace

void registerWeaponFunctions() {
    new TScriptProperty("weapons", 'o', readWeapons, nullptr);
    new TScriptProperty("selectedweapon", 'i', readSelectedWeapon, writeSelectedWeapon);
    new TScriptProperty("selectedsword", 'i', readSelectedSword, writeSelectedSword);
    new TScriptProperty("findweapon", 'o', "s", findWeaponFunction);
    new TScriptProperty("callweapon", 'v', "iX", callWeaponFunction);
}
