#include "script/ScriptSwitches.h"

#include "script/TScriptProperty.h"

bool scriptlogwritetoreadonly = false;
bool functionProfilingEnabled = false;
double functionProfilingStart = 0;
void (*functionProfilingSwitched)() = nullptr;

void setFunctionProfiling(bool on) {
    functionProfilingEnabled = on;
    if (functionProfilingSwitched) functionProfilingSwitched();
}

void registerScriptSwitches() {
    // Owned by the global table; never freed.
    new TScriptProperty(
        "scriptlogwritetoreadonly", 'b', [](TKelnoVar*) -> bool { return scriptlogwritetoreadonly; },
        [](TKelnoVar*, bool value) { scriptlogwritetoreadonly = value; });
}
