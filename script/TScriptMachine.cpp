#include "script/TScriptMachine.h"

TKelnoVar* currentPlayer = nullptr;
TKelnoVar* basePlayer = nullptr;
TKelnoVar* currentNPC = nullptr;
TKelnoVar* baseNPC = nullptr;

TScriptMachine::~TScriptMachine() = default;

void TScriptMachine::forgetObject(TKelnoVar* object) {}

TKelnoVar* TScriptMachine::createObjectByType(const TString& typeName, const TString& name) {
    return nullptr;
}
