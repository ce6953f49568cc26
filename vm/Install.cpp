#include "vm/Install.h"

#include "script/hooks.h"
#include "vm/EngineSetup.h"
#include "vm/OfflineScripts.h"
#include "vm/ScriptEvents.h"
#include "vm/TCallStackEntryProperties.h"
#include "vm/TCompiledScript.h"
#include "vm/TScriptFunctionProperties.h"
#include "vm/TScriptMachineImpl.h"
#include "vm/TScriptStateImpl.h"

namespace {

TScript* makeCompiledScript(const TString& name) {
    return new TCompiledScript(name);
}

TScriptMachine* makeScriptMachine() {
    return new TScriptMachineImpl;
}

TScriptState* makeScriptState(TKelnoVar* owner) {
    return new TScriptStateImpl(owner);
}

// Made once; they live until the process ends.
void registerOnce() {
    static bool registered = false;
    if (registered) return;
    registered = true;
    // Function objects find their table by name when they are made, so it exists before any is.
    TScriptFunctionProperties::get();
    TCallStackEntryProperties::get();
    // Both event-name tables.
    scriptEventName(0);
    universeEventNames();
}

}  // namespace

void installVm() {
    VmHooks& hooks = vmHooks();
    hooks.newScript = makeCompiledScript;
    hooks.newScriptMachine = makeScriptMachine;
    hooks.newScriptState = makeScriptState;
    hooks.storeOfflineScript = writeOfflineScript;
    addEngineSetupHooks(hooks);
    registerOnce();
}
