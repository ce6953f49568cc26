#include "script/Install.h"

#include "base/LogForwarding.h"
#include "base/hooks.h"
#include "script/ScriptFunctions.h"
#include "script/ScriptSwitches.h"
#include "script/TKelnoVar.h"
#include "script/TKelnoVarProperties.h"
#include "script/TScriptUniverse.h"

namespace {

const TString& logMessageEvent() {
    static const TString& name = *new TString("onLogMessage");
    return name;
}

void raiseLevelFileUpdatedOnUniverse(const TString& name) {
    if (currentUniverse) currentUniverse->triggerEvent("onLevelFileUpdated", "s", name.text());
}

bool universeCatchesLogMessages() {
    return currentUniverse && currentUniverse->hasEventCatchers(logMessageEvent());
}

void deliverToUniverse(const TLogRecord& record) {
    if (!currentUniverse) return;
    currentUniverse->triggerEvent(logMessageEvent(), "sfffs", record.text.text(), record.red, record.green,
                                  record.blue, record.category.text());
}

void raiseTranslationUpdatedOnUniverse(const TString& domain) {
    if (currentUniverse) currentUniverse->triggerEvent("onTranslationUpdated", "s", domain.text());
}

// Made once: the entries and creators live until the process ends.
void registerOnce() {
    static bool registered = false;
    if (registered) return;
    registered = true;
    // First, so that every table naming "TKelnoVar" as its parent finds it when the tables are
    // merged, even before the first object exists.
    TKelnoVarProperties::get();
    registerNativeScriptObjects();
    registerScriptSwitches();
    registerScriptSystemIdFunctions();
    registerScriptDigestFunctions();
    registerScriptFileFunctions();
    registerCollectorFunctions();
}

}  // namespace

void installScript() {
    ScriptHooks& hooks = scriptHooks();
    hooks.levelFileUpdated = raiseLevelFileUpdatedOnUniverse;
    hooks.catchesLogMessages = universeCatchesLogMessages;
    hooks.deliverLogRecord = deliverToUniverse;
    hooks.translationUpdated = raiseTranslationUpdatedOnUniverse;
    registerOnce();
}
