/*
 * Fills the newScriptMachine hook with a factory whose callers get a heap-allocated
 * TScriptMachineImpl as TScriptMachine.
 */
#include "vm/ScriptMachineInstall.h"

#include "script/ScriptMachineServices.h"
#include "vm/TScriptMachineImpl.h"

namespace {

TScriptMachine* makeScriptMachine() {
    return new TScriptMachineImpl;
}

}  // namespace

void installScriptMachine() {
    scriptMachineHooks().newScriptMachine = makeScriptMachine;
}
