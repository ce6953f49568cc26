/*
 * Defines the engine's switches and lets scripts read and write one of them through accessor
 * lambdas.
 */
#include "script/ScriptSwitches.h"

#include "script/TScriptProperty.h"
#include "script/hooks.h"

bool scriptlogwritetoreadonly = false;
bool functionProfilingEnabled = false;
double functionProfilingStart = 0;

void setFunctionProfiling(bool on) {
    functionProfilingEnabled = on;
    // Called after the store, so the notified side can read the new value.
    machineServices().functionProfilingSwitched();
}

void registerScriptSwitches() {
    // Owned by the global table; never freed.
    new TScriptProperty(
        "scriptlogwritetoreadonly", 'b', [](TKelnoVar*) -> bool { return scriptlogwritetoreadonly; },
        [](TKelnoVar*, bool value) { scriptlogwritetoreadonly = value; });
}
