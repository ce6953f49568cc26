// Compiled script bytes of any contents, run: the main code and then every function of the
// class, each from its start, by an object whose loop limit is 100. No input may crash the
// interpreter or make the sanitizers report; what the runs compute is not checked.

#include <cstddef>
#include <cstdint>

#include "fuzz/FuzzSupport.h"
#include "script/ScriptMachineServices.h"
#include "script/TKelnoVar.h"
#include "script/TScriptFunction.h"
#include "script/TScriptState.h"
#include "script/TScriptUniverse.h"
#include "vm/CompiledScripts.h"
#include "vm/EngineSetup.h"
#include "vm/ScriptMachineInstall.h"
#include "vm/TCompiledScript.h"
#include "vm/TScriptMachineImpl.h"

namespace {

void installOnce() {
    static const bool installed = [] {
        installCompiledScripts();
        installScriptMachine();
        installEngineSetup();
        return true;
    }();
    (void)installed;
}

// Runs one function from its start on a fresh machine; a suspended run is dropped, as the caller
// of a run that cannot be resumed does.
void runFrom(TKelnoVar* runner, TScriptFunction* function) {
    if (!function) return;
    TScriptMachineImpl machine;
    machine.setCurrentObjects(runner, "", nullptr);
    machine.startFunction(function);
    TScriptMachine* previous = currentUniverse->machine;
    currentUniverse->machine = &machine;
    machine.run();
    currentUniverse->machine = previous;
    machine.reset();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    installOnce();
    // A fresh universe per input, so globals that one input makes do not pile up.
    auto* universe = new TScriptUniverse;
    currentUniverse = universe;
    initScripting();

    auto* runner = new TKelnoVar(TString("runner"));
    universe->addObject(runner);
    TScriptState* state = runner->createScriptState();
    runner->setMaxLoopLimit(100);
    auto* script = new TCompiledScript(TString(""));
    script->loadCode(fuzz_support::toText(data, size));
    state->compiledScript = script;

    runFrom(runner, script->mainFunction);
    for (TScriptFunction* function : script->tableOrder()) {
        if (runner->scriptState && runner->scriptState->compiledScript == script) runFrom(runner, function);
    }

    // The universe deletes the objects registered in it, and the runner's state its script.
    currentUniverse = universe;
    delete universe;
    return 0;
}
