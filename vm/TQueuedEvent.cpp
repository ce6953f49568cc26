#include "vm/TQueuedEvent.h"

#include "script/TKelnoVar.h"
#include "vm/ScriptEvents.h"

namespace {

TKelnoVar* copyOf(TKelnoVar* params) {
    return params ? params->clone() : nullptr;
}

}  // namespace

TQueuedEvent::TQueuedEvent(const TString& firstName, int32_t builtinId, TKelnoVar* params)
    : eventName(scriptEventName(builtinId)), id(builtinId), params(copyOf(params)) {
    setFirstName(firstName);
}

TQueuedEvent::TQueuedEvent(const TString& firstName, const TString& name, TKelnoVar* params)
    : eventName(name), params(copyOf(params)) {
    setFirstName(firstName);
    // Only the object's own events can stand for built-in events. An empty name never does,
    // although several built-in ids have an empty name.
    if (objectName.isEmpty() && !eventName.isEmpty()) id = findScriptEvent(eventName);
}

TQueuedEvent::~TQueuedEvent() {
    delete params;
}

void TQueuedEvent::setFirstName(const TString& firstName) {
    if (firstName.startsWith("player:")) {
        playerAccount = firstName.subString(7);
    } else {
        objectName = firstName;
    }
}
