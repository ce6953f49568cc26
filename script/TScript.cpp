/*
 * Supplies the inert defaults of a script: lookups find nothing and loads do nothing, while
 * getProfileLines forwards non-null arguments to the virtual appendProfileLines.
 */
#include "script/TScript.h"

TScript::TScript(const TString& name) : TKelnoVar(name) {}

TScript::~TScript() = default;

TScriptFunction* TScript::findFunction(const TString& name) {
    return nullptr;
}

void TScript::loadCode(const TString& code) {}

void TScript::loadClassFile() {}

void TScript::getProfileLines(TScript* script, TStringList* list, const TString& indent) {
    if (script && list) script->appendProfileLines(list, indent);
}
