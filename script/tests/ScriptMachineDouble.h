// A recording stand-in for the script machine, for tests of the script object model.
//
// While a ScriptMachineDouble lives it stands behind the MachineServices seam: every script
// state an object makes is a RecordingScriptState, every machine a RecordingScriptMachine, and
// every service call (arrays, releaseVar, initScripting, diagnostics) is recorded in order. The
// states keep a real event queue, a schedule, a timeout and catcher tables (DoubleEventObject)
// so that event traffic can be followed without an interpreter. Its destructor puts the
// services that answered before back and frees what it owns (temporary arrays, a universe made by
// initScripting).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "base/TString.h"
#include "script/ScriptEvent.h"
#include "script/TEventObject.h"
#include "script/TScriptMachine.h"
#include "script/TScriptState.h"
#include "script/hooks.h"
#include "testing/ScopedSeam.h"

class TKelnoVar;
class TScriptUniverse;

namespace script_testing {

// One recorded call: what was called, on which object (or state owner), and its texts.
struct DoubleCall {
    std::string what;
    TKelnoVar* object = nullptr;
    // The object's creation serial: an object made later may reuse the address of a freed one
    // (a stack slot, a heap block), never its serial, so calls are matched to objects by this.
    uint32_t serial = 0;
    std::string first;
    std::string second;
    double number = 0;
};

// A catcher table that delivers to live catchers; a catcher is held through a reference, so a
// destroyed one reads as gone and is dropped at the next dispatch.
class DoubleEventObject : public TEventObject {
public:
    explicit DoubleEventObject(const TString& name = TString()) : TEventObject(name) {}
    ~DoubleEventObject() override;

    void addCatcher(const TString& eventName, TKelnoVar* catcher, const TString& functionName);
    // Removes the catcher's registrations for one event (empty name: all events).
    void removeCatcher(TKelnoVar* catcher, const TString& eventName);
    int catcherCount(const TString& eventName) const;

    void dispatchEvent(const TString& eventName, TKelnoVar* params) override;

private:
    struct Catcher {
        TKelnoVar* holder;  // refers to the catching object
        std::string function;
    };
    std::map<std::string, std::vector<Catcher>> catchers_;  // by lower-cased event name
};

struct DoubleQueuedEvent {
    std::string function;
    std::string event;
    int id = -1;                  // built-in event id, -1 for a named event
    TKelnoVar* params = nullptr;  // the state's own copy; owned
};

struct DoubleScheduledEvent {
    std::string name;
    double delay = 0;
    TKelnoVar* params = nullptr;  // owned copy
};

class RecordingScriptState : public TScriptState {
public:
    explicit RecordingScriptState(TKelnoVar* owner);
    ~RecordingScriptState() override;

    void loadCode(const TString& code) override;
    void clearScript() override;
    void processEvents() override;
    void queueEvent(const TString& functionName, const TString& eventName, TKelnoVar* params) override;
    void queueBuiltinEvent(const TString& functionName, script_event event, TKelnoVar* params) override;
    bool hasEventHandler(script_event event) override;
    bool hasScheduledWork() override;
    TScheduledEvent* scheduleEvent(double delay, const TString& eventName, TKelnoVar* params) override;
    void cancelEvents(const TString& eventName) override;
    void clearEventQueue() override;
    void setTimeout(double seconds) override;
    double getTimeout() override;
    TKelnoVar* callFunction(TScriptFunction* function, TKelnoVar* params, bool wantResult,
                            TScriptMachine* callingMachine) override;
    bool catchEvent(const TString& objectName, const TString& eventName,
                    const TString& functionName) override;
    void ignoreEvent(const TString& objectName, const TString& eventName) override;
    void ignoreEvents(const TString& objectName) override;
    bool isInClass(const TString& className) override;
    void joinClass(const TString& className, bool flag) override;
    void addClassToLeave(const TString& className) override;
    void setJoinedClasses(const TString& list) override;
    void onObjectDestroyed() override;

    // The queued events in order (the records behind eventQueue).
    std::vector<DoubleQueuedEvent*> queuedEvents() const;
    std::vector<DoubleScheduledEvent> schedule;
    double timeout = 0;
    // Bit i set: the script handles built-in event i. All by default.
    uint32_t handledEvents = 0xFFFFFFFFu;

private:
    DoubleEventObject* ownCatchers();
    void queue(const TString& functionName, const TString& eventName, int id, TKelnoVar* params);
};

class RecordingScriptMachine : public TScriptMachine {
public:
    void forgetObject(TKelnoVar* object) override;
    TKelnoVar* createObjectByType(const TString& typeName, const TString& name) override;
};

class ScriptMachineDouble : public MachineServices {
public:
    ScriptMachineDouble();
    ~ScriptMachineDouble() override;
    ScriptMachineDouble(const ScriptMachineDouble&) = delete;
    ScriptMachineDouble& operator=(const ScriptMachineDouble&) = delete;

    // The double installed now; null when none.
    static ScriptMachineDouble* current();

    void record(const char* what, TKelnoVar* object, const TString& first = TString(),
                const TString& second = TString(), double number = 0);
    const std::vector<DoubleCall>& calls() const { return calls_; }
    // Recorded calls of that name.
    int count(const std::string& what) const;
    // Calls of that name on that live object (matched by creation serial, not by address).
    int count(const std::string& what, const TKelnoVar* object) const;
    // The same for an object already deleted: take its creationSerial before it goes.
    int countBySerial(const std::string& what, uint32_t serial) const;
    void clearCalls() { calls_.clear(); }

    // Texts given to scriptDebugMessage, in order.
    const std::vector<std::string>& diagnostics() const { return diagnostics_; }

    // The script state made for an object through the hook; null when none.
    RecordingScriptState* stateOf(const TKelnoVar* object) const;

    // Keeps a temporary array until freeTemporaries (the call frame's part).
    void adoptTemporary(TKelnoVar* array);
    void freeTemporaries();

private:
    TScriptState* newScriptState(TKelnoVar* owner) override;
    TScriptMachine* newScriptMachine() override;
    TKelnoVar* newArrayVar(bool temporary) override;
    TKelnoVar* newArrayVarFromString(const TString& text) override;
    TKelnoVar* newArrayVarFromStringList(TStringList* list, bool temporary) override;
    void releaseVar(TKelnoVar* obj) override;
    void initScripting() override;
    void scriptDebugMessage(TScriptState* state, const TString& text) override;

    // Puts the double behind the seam as it is made, and what answered before back after the
    // destructor.
    ScopedSeam<MachineServices> seam_{*this};
    std::vector<DoubleCall> calls_;
    std::vector<std::string> diagnostics_;
    std::vector<TKelnoVar*> temporaries_;
    TScriptUniverse* madeUniverse_ = nullptr;
    bool savedWriteToReadOnly_;
    bool savedProfiling_;
};

}  // namespace script_testing
