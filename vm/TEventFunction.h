// TEventFunction: a function of a compiled script that runs for an event of another object,
// from a function-table entry "object.event" or from an "on" function of a universe event.
// Its name is objectName + "." + eventName and it is always public. Only
// TCompiledScript::addEventFunction makes them.
#pragma once

#include "base/TString.h"
#include "script/TScriptFunction.h"

class TEventFunction : public TScriptFunction {
public:
    TEventFunction(TScript* script, const TString& objectName, const TString& eventName, int32_t instruction);

    // The object whose event is caught ("universe" or an object name).
    TString objectName;
    // The event name as written in the script (for universe events the whole "on..." name).
    TString eventName;
};
