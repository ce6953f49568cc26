/*
 * Fills the newScriptState hook with a factory that builds each TScriptStateImpl around the
 * variable it is given.
 */
#include "vm/ScriptStateInstall.h"

#include "script/ScriptMachineServices.h"
#include "vm/TScriptStateImpl.h"

namespace {

TScriptState* makeScriptState(TKelnoVar* owner) {
    return new TScriptStateImpl(owner);
}

}  // namespace

void installScriptStates() {
    scriptMachineHooks().newScriptState = makeScriptState;
}
