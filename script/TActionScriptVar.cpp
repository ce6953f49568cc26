/*
 * Sets the object up by replacing the class table its base constructor installed.
 */
#include "script/TActionScriptVar.h"

#include "script/TActionScriptVarProperties.h"

TActionScriptVar::TActionScriptVar(const TString& name) : TStaticVar(name) {
    classTable = TActionScriptVarProperties::get();
    eventVariables = 1;
}
