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

class UniverseEvents final : public ScriptEvents {
public:
    void levelFileUpdated(const TString& name) override {
        if (currentUniverse) currentUniverse->triggerEvent("onLevelFileUpdated", "s", name.text());
    }
    bool catchesLogMessages() override {
        return currentUniverse && currentUniverse->hasEventCatchers(logMessageEvent());
    }
    void deliverLogRecord(const TLogRecord& record) override {
        if (!currentUniverse) return;
        currentUniverse->triggerEvent(logMessageEvent(), "sfffs", record.text.text(), record.red,
                                      record.green, record.blue, record.category.text());
    }
    void translationUpdated(const TString& domain) override {
        if (currentUniverse) currentUniverse->triggerEvent("onTranslationUpdated", "s", domain.text());
    }
};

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
    static UniverseEvents events;
    Seam<ScriptEvents>::install(&events);
    registerOnce();
}
