#include "script/hooks.h"

#include <cstdint>

#include "base/TList.h"
#include "base/TStringList.h"
#include "script/TKelnoVar.h"
#include "script/TProperties.h"
#include "script/TScript.h"
#include "script/TScriptMachine.h"
#include "script/TScriptState.h"
#include "script/TScriptUniverse.h"

namespace {

ActorHooks actors;

// Stands in for the local players until the local player exists; nobody adds to it.
TList& emptyPlayerList() {
    static TList* list = new TList;
    return *list;
}

}  // namespace

// --- the script machine ------------------------------------------------------------------------

TScriptState* MachineServices::newScriptState(TKelnoVar* owner) {
    return new TScriptState(owner);
}

TScriptMachine* MachineServices::newScriptMachine() {
    return new TScriptMachine;
}

TScript* MachineServices::newScript(const TString& name) {
    return new TScript(name);
}

TKelnoVar* MachineServices::newArrayVar(bool temporary) {
    // No call frame runs here to own a temporary array, so the caller owns every array.
    auto* array = new TKelnoVar;
    array->valueKind = TKelnoVar::valueObject;
    array->arrayMarker = TKelnoVar::arrayMarkerArray;
    array->ensureElementList();
    return array;
}

TKelnoVar* MachineServices::newArrayVarFromString(const TString& text) {
    TKelnoVar* array = newArrayVar(false);
    // A text that is no token list becomes exactly one element.
    array->writeString(text.isTokenList() ? text : text.quoteToken() + ",");
    return array;
}

TKelnoVar* MachineServices::newArrayVarFromStringList(TStringList* list, bool temporary) {
    TKelnoVar* array = newArrayVar(temporary);
    if (list) {
        for (int i = 0; i < list->count(); ++i) array->insertArrayCellString(-1, list->at(i));
    }
    return array;
}

void MachineServices::releaseVar(TKelnoVar* obj) {
    if (!obj) return;
    // The universe tick deletes a listed object once it sees it destroyed.
    if (obj->inActiveList) {
        obj->destroy();
    } else {
        delete obj;
    }
}

void MachineServices::initScripting() {
    if (!currentUniverse) new TScriptUniverse;
    TProperties::resolveAllParents();
}

// --- players, NPCs and weapons -----------------------------------------------------------------

ActorHooks& actorHooks() {
    return actors;
}

bool isServerPlayer(TKelnoVar* object) {
    return object && actors.isServerPlayer && actors.isServerPlayer(object);
}

bool isServerNPC(TKelnoVar* object) {
    return object && actors.isServerNPC && actors.isServerNPC(object);
}

bool isServerWeapon(TKelnoVar* object) {
    return object && actors.isServerWeapon && actors.isServerWeapon(object);
}

bool isClientVar(TKelnoVar* object) {
    return object && actors.isClientVar && actors.isClientVar(object);
}

TProperties* weaponClassTable() {
    return actors.weaponClassTable;
}

int32_t playerId(TKelnoVar* player) {
    if (!player || !actors.playerId) return 0;
    return actors.playerId(player);
}

TString playerAccount(TKelnoVar* player) {
    if (!player || !actors.playerAccount) return TString();
    return actors.playerAccount(player);
}

TString playerCommunityName(TKelnoVar* player) {
    if (!player || !actors.playerCommunityName) return TString();
    return actors.playerCommunityName(player);
}

TString playerLevelName(TKelnoVar* player) {
    if (!player || !actors.playerLevelName) return TString();
    return actors.playerLevelName(player);
}

double playerX(TKelnoVar* player) {
    if (!player || !actors.playerX) return 0;
    return actors.playerX(player);
}

double playerY(TKelnoVar* player) {
    if (!player || !actors.playerY) return 0;
    return actors.playerY(player);
}

void setNpcEventPlayerId(TKelnoVar* npc, int32_t id) {
    if (npc && actors.setNpcEventPlayerId) actors.setNpcEventPlayerId(npc, id);
}

TString npcParameterText(TKelnoVar* npc) {
    if (!npc || !actors.npcParameterText) return TString();
    return actors.npcParameterText(npc);
}

TKelnoVar* localPlayerObject() {
    return actors.localPlayer ? actors.localPlayer() : nullptr;
}

TList* localPlayerList() {
    if (actors.localPlayerList) {
        if (TList* list = actors.localPlayerList()) return list;
    }
    return &emptyPlayerList();
}

uint32_t getEnabledFeatures(TKelnoVar* player) {
    if (!player || !actors.enabledFeatures) return 0;
    return actors.enabledFeatures(player);
}

TList* playerWeapons(TKelnoVar* player) {
    if (player && actors.playerWeapons) {
        if (TList* list = actors.playerWeapons(player)) return list;
    }
    // Nobody adds to it.
    static TList* const noWeapons = new TList;
    return noWeapons;
}

TKelnoVar* addPlayerWeapon(TKelnoVar* player, const TString& name, const TString& attributes) {
    if (!player || !actors.addWeapon) return nullptr;
    return actors.addWeapon(player, name, attributes);
}

TKelnoVar* findPlayerByAccount(const TString& account, bool presentOnly) {
    return actors.findPlayerByAccount ? actors.findPlayerByAccount(account, presentOnly) : nullptr;
}

TKelnoVar* findAnyPlayerByAccount(const TString& account, bool presentOnly) {
    return actors.findAnyPlayerByAccount ? actors.findAnyPlayerByAccount(account, presentOnly) : nullptr;
}

TKelnoVar* findAnyPlayerById(int32_t id) {
    return actors.findAnyPlayerById ? actors.findAnyPlayerById(id) : nullptr;
}
