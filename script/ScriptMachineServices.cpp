#include "script/ScriptMachineServices.h"

#include "base/TStringList.h"
#include "script/TKelnoVar.h"
#include "script/TProperties.h"
#include "script/TScript.h"
#include "script/TScriptMachine.h"
#include "script/TScriptProperty.h"
#include "script/TScriptState.h"
#include "script/TScriptUniverse.h"

bool scriptlogwritetoreadonly = false;
bool functionProfilingEnabled = false;
double functionProfilingStart = 0;

namespace {

ScriptMachineHooks& hooksTable() {
    static ScriptMachineHooks hooks;
    return hooks;
}

// The global script variable over the switch. Made before the program starts, like every
// global entry; never freed.
[[maybe_unused]] TScriptProperty* const writeToReadOnlyVariable = new TScriptProperty(
    "scriptlogwritetoreadonly", 'b', [](TKelnoVar*) -> bool { return scriptlogwritetoreadonly; },
    [](TKelnoVar*, bool value) { scriptlogwritetoreadonly = value; });

}  // namespace

ScriptMachineHooks& scriptMachineHooks() {
    return hooksTable();
}

void resetScriptMachineHooks() {
    hooksTable() = ScriptMachineHooks();
}

TScriptState* newScriptState(TKelnoVar* owner) {
    if (auto hook = hooksTable().newScriptState) return hook(owner);
    return new TScriptState(owner);
}

TScriptMachine* newScriptMachine() {
    if (auto hook = hooksTable().newScriptMachine) return hook();
    return new TScriptMachine;
}

TScript* newScript(const TString& name) {
    if (auto hook = hooksTable().newScript) return hook(name);
    return new TScript(name);
}

TKelnoVar* newArrayVar(bool temporary) {
    if (auto hook = hooksTable().newArrayVar) return hook(temporary);
    // No call frame runs here to own a temporary array, so the caller owns every array.
    auto* array = new TKelnoVar;
    array->valueKind = TKelnoVar::valueObject;
    array->arrayMarker = TKelnoVar::arrayMarkerArray;
    array->elements = new TList;
    return array;
}

TKelnoVar* newArrayVarFromString(const TString& text) {
    if (auto hook = hooksTable().newArrayVarFromString) return hook(text);
    TKelnoVar* array = newArrayVar(false);
    // A text that is no token list becomes exactly one element.
    array->writeString(text.isTokenList() ? text : text.quoteToken() + ",");
    return array;
}

TKelnoVar* newArrayVarFromStringList(TStringList* list, bool temporary) {
    if (auto hook = hooksTable().newArrayVarFromStringList) return hook(list, temporary);
    TKelnoVar* array = newArrayVar(temporary);
    if (list) {
        for (int i = 0; i < list->count(); ++i) array->insertArrayCellString(-1, list->at(i));
    }
    return array;
}

void releaseVar(TKelnoVar* obj) {
    if (auto hook = hooksTable().releaseVar) {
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
    if (auto hook = hooksTable().initScripting) {
        hook();
        return;
    }
    if (!currentUniverse) new TScriptUniverse;
    TProperties::resolveAllParents();
}

void scriptDebugMessage(TScriptState* state, const TString& text) {
    if (auto hook = hooksTable().scriptDebugMessage) hook(state, text);
}
