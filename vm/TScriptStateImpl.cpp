/*
 * Collects the events waiting for one script object and turns script time into further events.
 * Run-out timeouts and due scheduled events enter the queue through addNamedEvent like direct
 * requests, so they too are refused for a paused owner, a full queue or a duplicate. The state
 * owns its queued and scheduled records; a caller that gets a record back only borrows it.
 * Emptying the queue during a pass parks the records instead of deleting them.
 */
#include "vm/TScriptStateImpl.h"

#include "script/TKelnoVar.h"
#include "script/TScriptUniverse.h"
#include "script/hooks.h"
#include "vm/TQueuedEvent.h"
#include "vm/TScheduledEvent.h"
#include "vm/TSuspendedCall.h"

namespace {

// Named events that may be queued twice without parameters.
bool repeatsWithoutParameters(const TString& eventName) {
    return eventName == "onshow" || eventName == "onhide";
}

// Named events that go ahead of the queued ones.
bool goesToFront(const TString& eventName) {
    return eventName == "istimeout" || eventName == "created" || eventName == "initialized";
}

bool ownerRefuses(TKelnoVar* owner) {
    return owner && owner->isPaused();
}

// Whether an equal event waits already: a record that `same` accepts and that, like the new
// event, has no parameters, or (in a long queue) whose parameters read as the same text.
template <typename Same>
bool alreadyQueued(const TList& queue, TKelnoVar* params, bool many, Same same) {
    // Missing parameters read as the empty text, so in a long queue an event without parameters
    // equals one whose parameters read as empty.
    const TString newText = many && params ? params->readString() : TString();
    for (int i = 0; i < queue.count(); ++i) {
        auto* queued = static_cast<TQueuedEvent*>(queue.get(i));
        if (!same(queued)) continue;
        if (!params && !queued->params) return true;
        if (many) {
            const TString queuedText = queued->params ? queued->params->readString() : TString();
            if (queuedText == newText) return true;
        }
    }
    return false;
}

}  // namespace

TScriptStateImpl::TScriptStateImpl(TKelnoVar* owner) : TScriptState(owner) {
    queueCreatedEvent();
    // addNamedEvent activates the owner only when it accepts the event; a paused owner refuses
    // "created" and still has to become active here.
    if (owner) owner->addToActiveList();
}

TScriptStateImpl::~TScriptStateImpl() {
    // Goes before the retired records are deleted, because during a running pass it moves the
    // queue's records into that list.
    clearEventQueue();
    for (int i = 0; i < retiredEvents.count(); ++i) delete static_cast<TQueuedEvent*>(retiredEvents.get(i));
    retiredEvents.clear();
    deleteScheduledEvents();
    deleteSuspendedCalls();
    deleteLeaveList();
    onObjectDestroyed();
}

// --- queue -----------------------------------------------------------------------------------------

TQueuedEvent* TScriptStateImpl::addBuiltinEvent(const TString& firstName, int32_t id, TKelnoVar* params) {
    if (ownerRefuses(owner) || eventQueue.count() >= maxQueuedEvents) return nullptr;
    // Parameter texts are compared only in a long queue.
    const bool many = eventQueue.count() >= manyQueuedEvents;
    // With 9 events waiting, a repeat that has parameters skips the scan and is added; with 10 it
    // is refused when the parameter texts match.
    if ((!params || many) && alreadyQueued(eventQueue, params, many, [&](const TQueuedEvent* queued) {
            return queued->id == id && queued->objectName == firstName;
        })) {
        return nullptr;
    }
    auto* record = new TQueuedEvent(firstName, id, params);
    eventQueue.add(record);
    if (owner) owner->addToActiveList();
    return record;
}

TQueuedEvent* TScriptStateImpl::addNamedEvent(const TString& objectName, const TString& eventName,
                                              TKelnoVar* params) {
    if (ownerRefuses(owner) || eventQueue.count() >= maxQueuedEvents) return nullptr;
    const bool many = eventQueue.count() >= manyQueuedEvents;
    // Names starting with "action" are never tested for duplicates. "onshow" and "onhide" without
    // parameters may repeat while fewer than 10 events wait; from 10 on a second one is refused.
    if (!eventName.startsWith("action") && (many || (!params && !repeatsWithoutParameters(eventName))) &&
        alreadyQueued(eventQueue, params, many, [&](const TQueuedEvent* queued) {
            return queued->objectName == objectName && queued->eventName == eventName;
        })) {
        return nullptr;
    }
    auto* record = new TQueuedEvent(objectName, eventName, params);
    if (goesToFront(eventName)) {
        // A later front event goes ahead of earlier ones: adding "created" and then "initialized"
        // leaves "initialized" first.
        eventQueue.insert(0, record);
    } else {
        eventQueue.add(record);
    }
    if (owner) owner->addToActiveList();
    return record;
}

void TScriptStateImpl::queueEvent(const TString& objectName, const TString& eventName, TKelnoVar* params) {
    addNamedEvent(objectName, eventName, params);
}

void TScriptStateImpl::queueBuiltinEvent(const TString& firstName, script_event event, TKelnoVar* params) {
    addBuiltinEvent(firstName, static_cast<int32_t>(event), params);
}

void TScriptStateImpl::queueCreatedEvent() {
    if (TQueuedEvent* record = addNamedEvent(TString(), "created", nullptr)) record->createdFlag = true;
}

void TScriptStateImpl::clearEventQueue() {
    for (int i = 0; i < eventQueue.count(); ++i) {
        auto* record = static_cast<TQueuedEvent*>(eventQueue.get(i));
        // A handler that empties the queue (by pausing its owner) must not free the event that
        // is running; those records wait for the end of the pass.
        if (runningQueue) {
            retiredEvents.add(record);
        } else {
            delete record;
        }
    }
    eventQueue.clear();
}

bool TScriptStateImpl::hasEventHandler(script_event event) {
    rebuildEventMask();
    if (!filterActive) return true;
    const int32_t id = static_cast<int32_t>(event);
    // The masks have 32 bits; shifting by a negative id or by 32 and more would be undefined.
    if (id < 0 || id > 31) return false;
    return ((eventMaskLow | eventMaskHigh) >> id) & 1u;
}

// --- timers and scheduled events -------------------------------------------------------------------

void TScriptStateImpl::setTimeout(double seconds) {
    // NaN and negative values count as no timeout.
    timeout = seconds > timeTolerance ? seconds : 0;
    if (timeout == 0) timeoutFlag = 0;
    dropPendingSleep();
    // Without this the next updateTimers would also take off script time that passed before this
    // call.
    if (currentUniverse) timerReference = currentUniverse->scriptTime;
    if (timeout > 0 && owner) owner->addToActiveList();
}

TScheduledEvent* TScriptStateImpl::scheduleEvent(double delay, const TString& eventName, TKelnoVar* params) {
    // NaN counts as negative.
    if (!(delay >= 0) || ownerRefuses(owner) || ownerGone) return nullptr;
    // The due time is absolute: at script time 12 a delay of 0.5 gives 12.5.
    const double due = currentUniverse ? currentUniverse->scriptTime + delay : delay;
    auto* record = new TScheduledEvent(eventName, due, params);
    scheduledEvents.add(record);
    if (owner) owner->addToActiveList();
    return record;
}

void TScriptStateImpl::cancelEvents(const TString& eventName) {
    // Runs backwards so that a removal shifts just records already checked. Every match goes, but
    // an event that updateTimers has already queued stays.
    for (int i = scheduledEvents.count() - 1; i >= 0; --i) {
        TScheduledEvent* record = scheduledAt(i);
        if (!record->name.equalsNoCase(eventName)) continue;
        scheduledEvents.removeAt(i);
        delete record;
    }
}

bool TScriptStateImpl::hasScheduledWork() {
    return scheduledEvents.count() > 0 || !suspendedCalls.empty();
}

void TScriptStateImpl::updateTimers() {
    if (!currentUniverse) return;
    const double now = currentUniverse->scriptTime;
    if (timeout > 0) {
        timeout -= now - timerReference;
        if (!(timeout >= timeTolerance)) {
            // Zeroed before queuing, so the timeout fires once; if the queue refuses "istimeout"
            // there is no second try.
            timeout = 0;
            timeoutFlag = 0;
            addNamedEvent(TString(), "istimeout", nullptr);
        }
    }
    // A due record leaves the list before its event is queued.
    for (int i = 0; i < scheduledEvents.count();) {
        TScheduledEvent* record = scheduledAt(i);
        // A record due at 5.0 already fires at 4.99995, since 5.0 is below 5.00005. After a
        // removal the index stays, because the next record has moved into its place.
        if (!(record->dueTime < now + timeTolerance)) {
            ++i;
            continue;
        }
        scheduledEvents.removeAt(i);
        record->dropDeadReferences();
        // Records due in the same call are handed over in list order, not by due time. A refusal
        // loses the event, as the record is deleted either way.
        addNamedEvent(TString(), record->name, record->params);
        delete record;
    }
    expireSuspendedCalls();
}

void TScriptStateImpl::deleteScheduledEvents() {
    for (int i = 0; i < scheduledEvents.count(); ++i) delete scheduledAt(i);
    scheduledEvents.clear();
}

void TScriptStateImpl::deleteLeaveList() {
    if (!leaveList) return;
    for (int i = 0; i < leaveList->count(); ++i) delete static_cast<TString*>(leaveList->get(i));
    delete leaveList;
    leaveList = nullptr;
}
