/*
 * Registers the joined name with the base while keeping both parts separately.
 */
#include "vm/TEventFunction.h"

// The base initializer reads the parameters; the same-named members aren't constructed yet.
TEventFunction::TEventFunction(TScript* script, const TString& objectName, const TString& eventName,
                               int32_t instruction)
    : TScriptFunction(objectName + "." + eventName, script, accessPublic, instruction),
      objectName(objectName),
      eventName(eventName) {}
