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

VmHooks vm;
ActorHooks actors;

// Stands in for the local players until the local player exists; nobody adds to it.
TList& emptyPlayerList() {
    static TList* list = new TList;
    return *list;
}

}  // namespace

// --- the script machine ------------------------------------------------------------------------

VmHooks& vmHooks() {
    return vm;
}

TScriptState* newScriptState(TKelnoVar* owner) {
    if (auto hook = vm.newScriptState) return hook(owner);
    return new TScriptState(owner);
}

TScriptMachine* newScriptMachine() {
    if (auto hook = vm.newScriptMachine) return hook();
    return new TScriptMachine;
}

TScript* newScript(const TString& name) {
    if (auto hook = vm.newScript) return hook(name);
    return new TScript(name);
}

TKelnoVar* newArrayVar(bool temporary) {
    if (auto hook = vm.newArrayVar) return hook(temporary);
    // No call frame runs here to own a temporary array, so the caller owns every array.
    auto* array = new TKelnoVar;
    array->valueKind = TKelnoVar::valueObject;
    array->arrayMarker = TKelnoVar::arrayMarkerArray;
    array->ensureElementList();
    return array;
}

TKelnoVar* newArrayVarFromString(const TString& text) {
    if (auto hook = vm.newArrayVarFromString) return hook(text);
    TKelnoVar* array = newArrayVar(false);
    // A text that is no token list becomes exactly one element.
    array->writeString(text.isTokenList() ? text : text.quoteToken() + ",");
    return array;
}

TKelnoVar* newArrayVarFromStringList(TStringList* list, bool temporary) {
    if (auto hook = vm.newArrayVarFromStringList) return hook(list, temporary);
    TKelnoVar* array = newArrayVar(temporary);
    if (list) {
        for (int i = 0; i < list->count(); ++i) array->insertArrayCellString(-1, list->at(i));
    }
    return array;
}

void releaseVar(TKelnoVar* obj) {
    if (auto hook = vm.releaseVar) {
        hook(obj);
        return;
    }
    if (!obj) return;
    // The universe tick deletes a listed object once it sees it destroyed.
    if (obj->inActiveList) {
        obj->destroy();
    } else {
        delete obj;
    }
}

void initScripting() {
    if (auto hook = vm.initScripting) {
        hook();
        return;
    }
    if (!currentUniverse) new TScriptUniverse;
    TProperties::resolveAllParents();
}

void scriptDebugMessage(TScriptState* state, const TString& text) {
    if (auto hook = vm.scriptDebugMessage) hook(state, text);
}

void storeOfflineScript(const TString& kind, const TString& name, const TString& code) {
    if (vm.storeOfflineScript) vm.storeOfflineScript(kind, name, code);
}

bool spendCopyElements(const TKelnoVar* source) {
    return !source || !vm.spendCopyElements || vm.spendCopyElements(source);
}

int64_t textBytesLeft() {
    return vm.textBytesLeft ? vm.textBytesLeft() : INT64_MAX;
}

bool spendTextBytes(int64_t bytes) {
    return !vm.spendTextBytes || vm.spendTextBytes(bytes);
}

bool spendElements(int64_t count) {
    return !vm.spendElements || vm.spendElements(count);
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
