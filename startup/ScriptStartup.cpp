/*
 * Runs the shared folder list only as far as scriptlib.
 */
#include "startup/ScriptStartup.h"

#include "startup/EngineList.h"

void installScriptEngine() {
    installEngineThrough<EngineFolder::scriptlib>();
}
