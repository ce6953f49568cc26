/*
 * Records calls made through the script services and keeps just enough state to follow events
 * without running any script. A service call or state method passes through note() to the
 * installed double, which appends it to one call list. Events enter a state either directly or
 * through another state's catcher table, whose dispatch calls receiveEvent on the catching
 * objects. States are found by owner address through a map that their constructor and destructor
 * maintain. The double must outlive the objects under test if their last calls are to be recorded.
 */
#include "script/tests/ScriptMachineDouble.h"

#include <algorithm>
#include <map>

#include "base/TStringList.h"
#include "script/ScriptSwitches.h"
#include "script/TKelnoVar.h"
#include "script/TProperties.h"
#include "script/TScriptUniverse.h"
#include "script/hooks.h"

namespace script_testing {

namespace {

// Set by the double's constructor and cleared at the end of its destructor; while it is null,
// note() drops what it is given.
ScriptMachineDouble* installed = nullptr;
// Live recording states by owner.
std::map<const TKelnoVar*, RecordingScriptState*> statesByOwner;

// Gives the key form of an event name. Catcher tables and the schedule both store and look up
// names through it, so "onHit" and "ONHIT" meet in one entry.
std::string lower(const TString& text) {
    return std::string(text.toLower().text());
}

void note(const char* what, TKelnoVar* object, const TString& first = TString(),
          const TString& second = TString(), double number = 0) {
    if (installed) installed->record(what, object, first, second, number);
}

}  // namespace

// --- catcher table ----------------------------------------------------------------------------

DoubleEventObject::~DoubleEventObject() {
    // The holders are plain pointers owned by the table. Catcher has no destructor of its own
    // because dispatchEvent copies the records, and a copy must not free the holder.
    for (auto& [event, list] : catchers_) {
        for (Catcher& catcher : list) delete catcher.holder;
    }
}

void DoubleEventObject::addCatcher(const TString& eventName, TKelnoVar* catcher,
                                   const TString& functionName) {
    // The holder is a separate variable that refers to the catcher, so the table does not own the
    // catcher. Nothing checks for duplicates: registering twice gives two entries and two
    // deliveries.
    auto* holder = new TKelnoVar;
    holder->setReference(catcher);
    catchers_[lower(eventName)].push_back({holder, functionName.text()});
}

void DoubleEventObject::removeCatcher(TKelnoVar* catcher, const TString& eventName) {
    for (auto& [event, list] : catchers_) {
        if (!eventName.isEmpty() && event != lower(eventName)) continue;
        // The holder is freed inside the predicate, just before its record is erased, since
        // nothing else would free it. The map key stays even when its list becomes empty, and
        // catcherCount then reports 0.
        std::erase_if(list, [catcher](Catcher& c) {
            if (c.holder->readObject() != catcher) return false;
            delete c.holder;
            return true;
        });
    }
}

// Counts registrations, including those of catchers that have died since the last dispatch of this
// event.
int DoubleEventObject::catcherCount(const TString& eventName) const {
    auto it = catchers_.find(lower(eventName));
    return it == catchers_.end() ? 0 : static_cast<int>(it->second.size());
}

// Recorded without an object, so tests find it by name and event text. The call is recorded even
// when nobody catches the event.
void DoubleEventObject::dispatchEvent(const TString& eventName, TKelnoVar* params) {
    note("dispatchEvent", nullptr, eventName);
    auto it = catchers_.find(lower(eventName));
    if (it == catchers_.end()) return;
    // Delivery may register further catchers; walk a snapshot of the live ones.
    std::vector<Catcher> live;
    // Dead catchers are pruned before the copy is taken, so the snapshot does not carry holders
    // that were just freed.
    std::erase_if(it->second, [](Catcher& c) {
        if (c.holder->readObject()) return false;
        delete c.holder;
        return true;
    });
    live = it->second;
    for (const Catcher& catcher : live) {
        // The reference is read again because an earlier delivery in this loop may have destroyed
        // a later catcher.
        if (TKelnoVar* target = catcher.holder->readObject()) {
            target->receiveEvent(TString(catcher.function.c_str()), eventName, params);
        }
    }
}

// --- script state -----------------------------------------------------------------------------

RecordingScriptState::RecordingScriptState(TKelnoVar* owner) : TScriptState(owner) {
    // A new state replaces an entry left under the same address, so stateOf finds the latest one.
    statesByOwner[owner] = this;
}

RecordingScriptState::~RecordingScriptState() {
    // The queued records and their parameter copies belong to this state and are reachable only
    // through eventQueue, so they are freed before the base class goes.
    clearEventQueue();
    for (DoubleScheduledEvent& event : schedule) delete event.params;
    auto it = statesByOwner.find(owner);
    // The entry is erased only if it still names this state; a newer state registered for the same
    // owner address must stay findable.
    if (it != statesByOwner.end() && it->second == this) statesByOwner.erase(it);
}

// The code text is kept only in the call record. Nothing is compiled, so loading does not change
// which events hasEventHandler accepts; handledEvents decides that.
void RecordingScriptState::loadCode(const TString& code) {
    note("loadCode", owner, code);
}

void RecordingScriptState::clearScript() {
    note("clearScript", owner);
}

void RecordingScriptState::processEvents() {
    note("processEvents", owner);
}

// Both kinds of event end here. An event for a paused owner, or one arriving when 1000 are already
// waiting, is dropped silently, although the caller has already recorded the call. Tests must
// therefore check the queue as well as the call count.
void RecordingScriptState::queue(const TString& functionName, const TString& eventName, int id,
                                 TKelnoVar* params) {
    if (owner && owner->isPaused()) return;
    if (eventQueue.count() >= 1000) return;
    auto* event = new DoubleQueuedEvent;
    event->function = functionName.text();
    event->event = eventName.text();
    event->id = id;
    // The clone lets the caller change or free its parameters after queueing; clearEventQueue
    // frees the copy.
    event->params = params ? params->clone() : nullptr;
    eventQueue.add(event);
}

void RecordingScriptState::queueEvent(const TString& functionName, const TString& eventName,
                                      TKelnoVar* params) {
    note("queueEvent", owner, functionName, eventName);
    queue(functionName, eventName, -1, params);
}

void RecordingScriptState::queueBuiltinEvent(const TString& functionName, script_event event,
                                             TKelnoVar* params) {
    note("queueBuiltinEvent", owner, functionName, TString(), event);
    // A built-in event is told apart by its id and has an empty name, while a named event carries
    // id -1.
    queue(functionName, TString(), event, params);
}

bool RecordingScriptState::hasEventHandler(script_event event) {
    note("hasEventHandler", owner, TString(), TString(), event);
    // The range test comes first because shifting a 32-bit value by a negative amount or by 32 or
    // more is undefined. With handledEvents set to 5 (bits 0 and 2), event 2 gives true and event
    // 1 gives false.
    return event >= 0 && event < 32 && (handledEvents >> event & 1u);
}

bool RecordingScriptState::hasScheduledWork() {
    return !schedule.empty();
}

TScheduledEvent* RecordingScriptState::scheduleEvent(double delay, const TString& eventName,
                                                     TKelnoVar* params) {
    note("scheduleEvent", owner, eventName, TString(), delay);
    // A delay of 0 is accepted and only a negative one is refused. A refusal returns null before
    // anything is cloned, so nothing has to be freed.
    if (delay < 0 || (owner && owner->isPaused())) return nullptr;
    schedule.push_back({lower(eventName), delay, params ? params->clone() : nullptr});
    // The record's type belongs to the interpreter; any non-null pointer says "scheduled".
    return reinterpret_cast<TScheduledEvent*>(&schedule.back());
}

void RecordingScriptState::cancelEvents(const TString& eventName) {
    note("cancelEvents", owner, eventName);
    const std::string name = lower(eventName);
    // Removes every entry of that name, not just the first, and frees each parameter copy as its
    // entry goes.
    std::erase_if(schedule, [&name](DoubleScheduledEvent& event) {
        if (event.name != name) return false;
        delete event.params;
        return true;
    });
}

void RecordingScriptState::clearEventQueue() {
    for (DoubleQueuedEvent* event : queuedEvents()) {
        delete event->params;
        delete event;
    }
    // The list holds bare pointers, so it is emptied right after the records are deleted; a later
    // call, such as the destructor's, then finds nothing to free twice.
    eventQueue.clear();
}

void RecordingScriptState::setTimeout(double seconds) {
    note("setTimeout", owner, TString(), TString(), seconds);
    // Values up to 0.0001 count as no timeout: 0.00005 is stored as 0, while 2 stays 2.
    timeout = seconds <= 0.0001 ? 0 : seconds;
    timeoutFlag = 0;
}

double RecordingScriptState::getTimeout() {
    return timeout;
}

// No function is run and the result is null even when wantResult is set; a test sees only that the
// call happened.
TKelnoVar* RecordingScriptState::callFunction(TScriptFunction* function, TKelnoVar* params, bool wantResult,
                                              TScriptMachine* callingMachine) {
    note("callFunction", owner);
    return nullptr;
}

DoubleEventObject* RecordingScriptState::ownCatchers() {
    // Made at the first registration and named after the owner. The cast below relies on the event
    // object of a recording state having been created here.
    if (!eventObject) eventObject = new DoubleEventObject(owner ? owner->name : TString());
    return static_cast<DoubleEventObject*>(eventObject);
}

bool RecordingScriptState::catchEvent(const TString& objectName, const TString& eventName,
                                      const TString& functionName) {
    note("catchEvent", owner, objectName, eventName);
    // An empty name means the owner itself and "universe" the current universe; other names are
    // looked up in that universe. With no universe, only the empty name can find a target.
    TKelnoVar* target = nullptr;
    if (objectName.isEmpty()) {
        target = owner;
    } else if (objectName == "universe") {
        target = currentUniverse;
    } else if (currentUniverse) {
        target = currentUniverse->findVar(objectName);
    }
    if (!target || !owner) return false;
    // The registration is stored on the target's state, not on the catcher's, because the target
    // is the one that dispatches. The target gets a state here if it has none, and the cast needs
    // that state to come from the double.
    auto* state = static_cast<RecordingScriptState*>(target->createScriptState());
    if (!state) return false;
    state->ownCatchers()->addCatcher(eventName, owner, functionName);
    return true;
}

void RecordingScriptState::ignoreEvent(const TString& objectName, const TString& eventName) {
    note("ignoreEvent", owner, objectName, eventName);
    TKelnoVar* target = objectName == "universe" ? currentUniverse
                        : currentUniverse        ? currentUniverse->findVar(objectName)
                                                 : nullptr;
    // Unlike catchEvent, this creates nothing: a target without a state or a catcher table has no
    // registrations to remove.
    if (target && target->scriptState && target->scriptState->eventObject) {
        static_cast<DoubleEventObject*>(target->scriptState->eventObject)->removeCatcher(owner, eventName);
    }
}

void RecordingScriptState::ignoreEvents(const TString& objectName) {
    ignoreEvent(objectName, TString());
}

bool RecordingScriptState::isInClass(const TString& className) {
    note("isInClass", owner, className);
    return false;
}

void RecordingScriptState::joinClass(const TString& className, bool flag) {
    note("joinClass", owner, className);
}

void RecordingScriptState::addClassToLeave(const TString& className) {
    note("addClassToLeave", owner, className);
}

void RecordingScriptState::setJoinedClasses(const TString& list) {
    note("setJoinedClasses", owner, list);
}

void RecordingScriptState::onObjectDestroyed() {
    note("onObjectDestroyed", owner);
    for (DoubleScheduledEvent& event : schedule) delete event.params;
    // Clearing matters as much as freeing, because the destructor walks the schedule again and
    // would delete the same parameters twice.
    schedule.clear();
}

// The vector is a copy but the records are not; they remain owned by the queue and are gone after
// clearEventQueue.
std::vector<DoubleQueuedEvent*> RecordingScriptState::queuedEvents() const {
    std::vector<DoubleQueuedEvent*> events;
    for (int i = 0; i < eventQueue.count(); ++i)
        events.push_back(static_cast<DoubleQueuedEvent*>(eventQueue.get(i)));
    return events;
}

// --- machine ----------------------------------------------------------------------------------

void RecordingScriptMachine::forgetObject(TKelnoVar* object) {
    note("forgetObject", object);
    // Drops the machine's pointer when it names this object, so it does not outlast the object.
    if (currentObject == object) currentObject = nullptr;
}

TKelnoVar* RecordingScriptMachine::createObjectByType(const TString& typeName, const TString& name) {
    note("createObjectByType", nullptr, typeName, name);
    // Null tells the caller that no object was made; the requested type and name can be read from
    // the call record.
    return nullptr;
}

// --- the double -------------------------------------------------------------------------------

ScriptMachineDouble::ScriptMachineDouble()
    : savedWriteToReadOnly_(scriptlogwritetoreadonly), savedProfiling_(functionProfilingEnabled) {
    installed = this;
}

ScriptMachineDouble::~ScriptMachineDouble() {
    // Arrays and the universe go first, while the double is still installed, so calls caused by
    // deleting them are still answered and recorded. The seam is a member and is released only
    // after this body ends.
    freeTemporaries();
    delete madeUniverse_;
    scriptlogwritetoreadonly = savedWriteToReadOnly_;
    setFunctionProfiling(savedProfiling_);
    installed = nullptr;
}

ScriptMachineDouble* ScriptMachineDouble::current() {
    return installed;
}

void ScriptMachineDouble::record(const char* what, TKelnoVar* object, const TString& first,
                                 const TString& second, double number) {
    // The serial is copied now because the object may be deleted before the test counts its calls.
    // A call without an object gets serial 0.
    calls_.push_back(
        {what, object, object ? object->creationSerial : 0u, first.text(), second.text(), number});
}

int ScriptMachineDouble::count(const std::string& what) const {
    return static_cast<int>(
        std::count_if(calls_.begin(), calls_.end(), [&](const DoubleCall& c) { return c.what == what; }));
}

int ScriptMachineDouble::count(const std::string& what, const TKelnoVar* object) const {
    // Reads the serial from the object, which must therefore still be alive. A null object asks
    // for the calls that were recorded without one.
    if (object) return countBySerial(what, object->creationSerial);
    return static_cast<int>(std::count_if(calls_.begin(), calls_.end(),
                                          [&](const DoubleCall& c) { return c.what == what && !c.object; }));
}

int ScriptMachineDouble::countBySerial(const std::string& what, uint32_t serial) const {
    return static_cast<int>(std::count_if(calls_.begin(), calls_.end(), [&](const DoubleCall& c) {
        // The object check keeps calls without an object, stored with serial 0, out of the count.
        return c.what == what && c.object && c.serial == serial;
    }));
}

RecordingScriptState* ScriptMachineDouble::stateOf(const TKelnoVar* object) const {
    auto it = statesByOwner.find(object);
    return it == statesByOwner.end() ? nullptr : it->second;
}

void ScriptMachineDouble::adoptTemporary(TKelnoVar* array) {
    temporaries_.push_back(array);
}

void ScriptMachineDouble::freeTemporaries() {
    for (TKelnoVar* array : temporaries_) delete array;
    // Emptied so that the destructor's own call does not delete the arrays again after a test has
    // freed them.
    temporaries_.clear();
}

TScriptState* ScriptMachineDouble::newScriptState(TKelnoVar* owner) {
    note("newScriptState", owner);
    return new RecordingScriptState(owner);
}

TScriptMachine* ScriptMachineDouble::newScriptMachine() {
    note("newScriptMachine", nullptr);
    return new RecordingScriptMachine;
}

TKelnoVar* ScriptMachineDouble::newArrayVar(bool temporary) {
    auto* array = new TKelnoVar;
    array->valueKind = TKelnoVar::valueObject;
    array->arrayMarker = TKelnoVar::arrayMarkerArray;
    array->ensureElementList();
    // A temporary array passes to the double and must not be deleted by the caller; any other
    // array is the caller's to delete.
    if (temporary && installed) {
        array->objectKind = TKelnoVar::objectTemporary;
        installed->adoptTemporary(array);
    }
    note("newArrayVar", array, TString(), TString(), temporary ? 1 : 0);
    return array;
}

TKelnoVar* ScriptMachineDouble::newArrayVarFromString(const TString& text) {
    note("newArrayVarFromString", nullptr, text);
    TKelnoVar* array = newArrayVar(false);
    // Text that is not a token list is quoted and given a trailing comma, so that it is read as a
    // list of one element.
    array->writeString(text.isTokenList() ? text : text.quoteToken() + ",");
    return array;
}

TKelnoVar* ScriptMachineDouble::newArrayVarFromStringList(TStringList* list, bool temporary) {
    note("newArrayVarFromStringList", nullptr, TString(), TString(), temporary ? 1 : 0);
    // The nested call is recorded too, so one request adds both its own name and "newArrayVar". A
    // null list leaves the array empty.
    TKelnoVar* array = newArrayVar(temporary);
    if (list) {
        for (int i = 0; i < list->count(); ++i) array->insertArrayCellString(-1, list->at(i));
    }
    return array;
}

void ScriptMachineDouble::releaseVar(TKelnoVar* obj) {
    // Recorded before the release, since the record reads the object's serial.
    note("releaseVar", obj);
    if (!obj) return;
    // A listed object is only marked as destroyed, because the active list still refers to its
    // memory.
    if (obj->inActiveList) {
        obj->destroy();
    } else {
        delete obj;
    }
}

void ScriptMachineDouble::initScripting() {
    note("initScripting", nullptr);
    // A universe that already exists is left alone and stays with its owner. One made here becomes
    // current by being constructed and is deleted by the double, so a test must not delete it.
    if (!currentUniverse && installed) {
        installed->madeUniverse_ = new TScriptUniverse;
    }
    TProperties::resolveAllParents();
}

void ScriptMachineDouble::scriptDebugMessage(TScriptState* state, const TString& text) {
    note("scriptDebugMessage", state ? state->owner : nullptr, text);
    if (installed) installed->diagnostics_.push_back(text.text());
}

}  // namespace script_testing
