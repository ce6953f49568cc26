/*
 * Defines the process-wide current-object pointers and the defaults of a machine that runs
 * nothing: forgetObject does nothing and createObjectByType gives null.
 */
#include "script/TScriptMachine.h"

Stamped<TKelnoVar*> currentPlayer;
TKelnoVar* basePlayer = nullptr;
Stamped<TKelnoVar*> currentNPC;
TKelnoVar* baseNPC = nullptr;

TScriptMachine::~TScriptMachine() = default;

void TScriptMachine::forgetObject(TKelnoVar* object) {}

TKelnoVar* TScriptMachine::createObjectByType(const TString& typeName, const TString& name) {
    return nullptr;
}
