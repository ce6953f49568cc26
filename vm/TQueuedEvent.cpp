#include "vm/TQueuedEvent.h"

#include "script/TKelnoVar.h"
#include "vm/ScriptEvents.h"

#if defined(__SANITIZE_ADDRESS__)
#define KELNO_PLAIN_EVENT_MEMORY 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KELNO_PLAIN_EVENT_MEMORY 1
#endif
#endif

namespace {

#ifndef KELNO_PLAIN_EVENT_MEMORY
// The kept memory of dropped records, at most keptRecords of them; given back at thread exit.
struct KeptRecords {
    static constexpr int keptRecords = 32;
    void* slots[keptRecords];
    int count = 0;
    // Records dropped after the thread's exit began (a static's teardown) go to the heap.
    bool gone = false;
    ~KeptRecords() {
        for (int i = 0; i < count; ++i) ::operator delete(slots[i]);
        count = 0;
        gone = true;
    }
};
thread_local KeptRecords keptRecords;
#endif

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

void* TQueuedEvent::operator new(size_t size) {
#ifndef KELNO_PLAIN_EVENT_MEMORY
    if (size == sizeof(TQueuedEvent) && keptRecords.count > 0) return keptRecords.slots[--keptRecords.count];
#endif
    return ::operator new(size);
}

void TQueuedEvent::operator delete(void* memory, size_t size) noexcept {
    if (!memory) return;
#ifndef KELNO_PLAIN_EVENT_MEMORY
    if (size == sizeof(TQueuedEvent) && !keptRecords.gone && keptRecords.count < KeptRecords::keptRecords) {
        keptRecords.slots[keptRecords.count++] = memory;
        return;
    }
#endif
    ::operator delete(memory, size);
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
