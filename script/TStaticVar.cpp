#include "script/TStaticVar.h"

#include "script/ScriptFunctions.h"
#include "script/TActionScriptVar.h"
#include "script/TActionScriptVarProperties.h"
#include "script/TObjectCreator.h"
#include "script/TScriptUniverse.h"
#include "script/TStaticVarProperties.h"

TStaticVar::TStaticVar(const TString& name) : TKelnoVar(name) {
    objectKind = objectNative;
    text = name;
    textValid = 1;
    valueKind = valueObject;
    classTable = TStaticVarProperties::get();
    if (currentUniverse && currentUniverse->nativeObjects) {
        universe = currentUniverse;
        nativeIndex = universe->nativeObjects->count();
        universe->nativeObjects->add(this);
    }
}

TStaticVar::~TStaticVar() {
    // The universe it registered with, not whichever is current now: a list entry must never
    // outlive its object. The slot is only emptied (the collector closes the gaps), so that
    // freeing many objects costs no search and no moving of the rest.
    if (universe && universe->nativeObjects) {
        TList* list = universe->nativeObjects;
        if (list->get(nativeIndex) == this) {
            list->set(nativeIndex, nullptr);
        } else {
            list->remove(this);
        }
    }
    universe = nullptr;
}

// markAsNonGarbage is defined with the collector (TScriptUniverseCollector.cpp).

namespace {

TKelnoVar* createStaticVar(const TString& name) {
    return new TStaticVar(name);
}

TKelnoVar* createActionScriptVar(const TString& name) {
    return new TActionScriptVar(name);
}

}  // namespace

// The class tables and the factories of the native objects, in this order; they live until the
// process ends.
void registerNativeScriptObjects() {
    TStaticVarProperties::get();
    new TObjectCreator("TStaticVar", createStaticVar);
    TActionScriptVarProperties::get();
    new TObjectCreator("TActionScriptVar", createActionScriptVar);
}
