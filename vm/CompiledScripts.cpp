/*
 * Stores a factory function in the shared script-machine hooks, so only later hook calls make
 * compiled scripts.
 */
#include "vm/CompiledScripts.h"

#include "script/ScriptMachineServices.h"
#include "vm/TCompiledScript.h"

namespace {

TScript* makeCompiledScript(const TString& name) {
    return new TCompiledScript(name);
}

}  // namespace

void installCompiledScripts() {
    scriptMachineHooks().newScript = makeCompiledScript;
}
