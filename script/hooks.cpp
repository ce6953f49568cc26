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

// --- the local player(s) and their weapons -------------------------------------------------------

TList* ScriptLocalPlayers::localPlayerList() {
    // Nobody adds to it.
    static TList* const noPlayers = new TList;
    return noPlayers;
}

TList* LocalPlayerWeapons::playerWeapons() {
    // Nobody adds to it.
    static TList* const noWeapons = new TList;
    return noWeapons;
}
