/*
 * Runs the engine's installers one after another in a single fixed sequence and returns nothing;
 * it keeps no record of having run, so a second call goes through every installer again in the
 * same order.
 */
#include "scriptlib/ScriptEngineInstall.h"

#include "base/Translations.h"
#include "script/FileEventInstaller.h"
#include "script/LogForwardingInstaller.h"
#include "script/TranslationEventInstaller.h"
#include "scriptlib/RandomGenerators.h"
#include "scriptlib/TRegion.h"
#include "vm/CompiledScripts.h"
#include "vm/EngineSetup.h"
#include "vm/OfflineScripts.h"
#include "vm/ScriptMachineInstall.h"
#include "vm/ScriptStateInstall.h"

void installScriptEngine() {
    installCompiledScripts();
    installScriptMachine();
    installEngineSetup();
    installScriptStates();
    installOfflineScripts();
    installRandomHooks();
    installRegionHooks();
    installFileEventHooks();
    installLogForwarding();
    installTranslationReload();
    installTranslationEvents();
}
