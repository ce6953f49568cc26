// Compiled script bytes of any contents, run with the whole engine installed (natives, calls
// into objects, object creation, events): the main code and then every function of the class,
// each from its start, by an object whose loop limit is 100 and whose element budget is 100000,
// then a few ticks of the universe. No input may crash the interpreter or make the sanitizers
// report; what the runs compute is not checked.

#include <cstddef>
#include <cstdint>

#include "base/Log.h"
#include "fuzz/FuzzSupport.h"
#include "script/TKelnoVar.h"
#include "script/TScriptFunction.h"
#include "script/TScriptState.h"
#include "script/TScriptUniverse.h"
#include "script/hooks.h"
#include "startup/Startup.h"
#include "vm/TCompiledScript.h"
#include "vm/TScriptMachineImpl.h"

namespace {

void installOnce() {
    static const bool installed = [] {
        installEngine();
        // Scripts may log on every command; the fuzzer's own output stays readable.
        setLogToConsole(false);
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
    // A tenth of the default keeps each input fast; what stops at a budget stops at any.
    state->elementBudget = TScriptState::defaultElementBudget / 10;
    auto* script = new TCompiledScript(TString(""));
    script->loadCode(fuzz_support::toText(data, size));
    state->setCompiledScript(script);

    runFrom(runner, script->mainFunction);
    for (TScriptFunction* function : script->tableOrder()) {
        if (runner->scriptState && runner->scriptState->compiledScript == script) runFrom(runner, function);
    }

    // Whatever the runs queued, scheduled or suspended gets its turn.
    for (int i = 0; i < 3; ++i) universe->tick();

    // The universe deletes the objects registered in it, and the runner's state its script.
    currentUniverse = universe;
    delete universe;
    return 0;
}
