#include "vm/Install.h"

#include "vm/OfflineScripts.h"
#include "vm/ScriptEvents.h"
#include "vm/TCallStackEntryProperties.h"
#include "vm/TCompiledScript.h"
#include "vm/TScriptFunctionProperties.h"
#include "vm/TScriptMachineImpl.h"
#include "vm/TScriptStateImpl.h"

namespace {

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

TScriptState* VmMachineServices::newScriptState(TKelnoVar* owner) {
    return new TScriptStateImpl(owner);
}

TScriptMachine* VmMachineServices::newScriptMachine() {
    return new TScriptMachineImpl;
}

TScript* VmMachineServices::newScript(const TString& name) {
    return new TCompiledScript(name);
}

void VmMachineServices::storeOfflineScript(const TString& kind, const TString& name, const TString& code) {
    writeOfflineScript(kind, name, code);
}

void VmMachineServices::functionProfilingSwitched() {
    TScriptMachineImpl::noteFunctionProfiling();
}

void installVm() {
    static VmMachineServices services;
    Seam<MachineServices>::install(&services);
    registerOnce();
}
