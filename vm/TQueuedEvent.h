// TQueuedEvent: one event waiting in an object's queue for the next frame pass.
//
// A first name beginning with "player:" names the player the event concerns (the account after
// the seven characters) and leaves the object name empty; any other first name is the name of
// the object the event comes from (empty for the object's own events). A named event whose
// object name is empty and whose name is one of the built-in event names becomes that built-in
// event. The record owns its copy of the parameters.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/TString.h"

class TKelnoVar;

class TQueuedEvent final {
public:
    // A built-in event (id 0 to 26); params are deep-copied (null stays null).
    TQueuedEvent(const TString& firstName, int32_t builtinId, TKelnoVar* params);
    // A named event; params are deep-copied (null stays null).
    TQueuedEvent(const TString& firstName, const TString& name, TKelnoVar* params);
    TQueuedEvent(const TQueuedEvent&) = delete;
    TQueuedEvent& operator=(const TQueuedEvent&) = delete;
    ~TQueuedEvent();

    TString objectName;
    TString playerAccount;
    // The built-in event's name for a built-in event, else the name given.
    TString eventName;
    // The built-in event id; -1 for a named event.
    int32_t id = -1;
    // Owned; may be null.
    TKelnoVar* params = nullptr;
    // Marks the "created" event that the state queues for itself.
    bool createdFlag = false;

    // Timers and per-frame events queue a record and drop it every frame, so the memory of a few
    // dropped records is kept per thread for the next ones instead of going back to the heap
    // (plain heap memory under the address checker, which then still sees a record used after
    // its deletion).
    static void* operator new(size_t size);
    static void operator delete(void* memory, size_t size) noexcept;

private:
    void setFirstName(const TString& firstName);
};
