/*
 * Feeds log records to scripts: one hook tells whether a script catches the event, the other
 * raises it, and both look up the current universe at each call.
 */
#include "script/LogForwardingInstaller.h"

#include "base/LogForwarding.h"
#include "script/TKelnoVar.h"
#include "script/TScriptUniverse.h"

namespace {

// Never freed, so the name outlives static destruction.
const TString& logMessageEvent() {
    static const TString* name = new TString("onLogMessage");
    return *name;
}

bool universeCatchesLogMessages() {
    return currentUniverse && currentUniverse->hasEventCatchers(logMessageEvent());
}

void deliverToUniverse(const TLogRecord& record) {
    if (!currentUniverse) return;
    currentUniverse->triggerEvent(logMessageEvent(), "sfffs", record.text.text(), record.red, record.green,
                                  record.blue, record.category.text());
}

}  // namespace

void installLogForwarding() {
    LogForwardingHooks& hooks = logForwardingHooks();
    hooks.hasCatcher = universeCatchesLogMessages;
    hooks.deliver = deliverToUniverse;
}
