// TScriptState: the per-object script state (compiled script, event queue, timeout, scheduled
// events, catchers), created on demand by its object through the machine's services
// (MachineServices::newScriptState, script/hooks.h) and deleted by the object's destructor.
//
// The interpreter derives the working state from it; this base keeps the fields and answers
// every operation with nothing: no events queued, no handlers, no timeout.
#pragma once

#include <cstdint>

#include "base/THashList.h"
#include "base/TList.h"
#include "base/TString.h"
#include "script/ScriptEvent.h"

class TEventObject;
class TKelnoVar;
class TScript;
class TScriptFunction;
class TScriptMachine;
class TStringList;

// A record of an event that fires later; defined by the interpreter.
class TScheduledEvent;

class TScriptState {
public:
    // The loop limit of an object until its script sets "maxlooplimit", and the limit of a run
    // whose object has no script state.
    static constexpr int defaultLoopLimit = 10000;
    // The array elements one run may make (see elementBudget).
    static constexpr int defaultElementBudget = 1000000;
    // The bytes of text one run may build (see textBudget).
    static constexpr int defaultTextBudget = 64 * 1024 * 1024;
    // The calls into script functions one run may make (see callBudget).
    static constexpr int defaultCallBudget = 10000000;

    // The limits that end a run of compiled code before it is done, for a host that tells its
    // user why (krun does): the loop limit, the element, text and call budgets, the value stack (which
    // a recursion fills as it nears the frame cap: every pending call keeps a marker on it) and
    // an allocation that failed.
    enum class RunLimit : uint8_t {
        none,
        loopLimit,
        elementBudget,
        textBudget,
        callDepth,
        outOfMemory,
        callBudget
    };
    struct LimitStop {
        RunLimit limit = RunLimit::none;
        // What the limit allowed: passes, elements, bytes or calls; for callDepth the frames the run
        // had when it stopped (0: the main code filled the value stack itself).
        int64_t allowed = 0;
        // The command that stopped, counted from 0 as the diagnostics count it.
        int32_t command = 0;
    };

    // No compiled script, empty queue, no timeout, default loop limit, missing functions logged.
    // Making and deleting a state takes a stamp (see compiledScript).
    explicit TScriptState(TKelnoVar* owner);
    TScriptState(const TScriptState&) = delete;
    TScriptState& operator=(const TScriptState&) = delete;
    // Frees the compiled script, the catcher object and the error list.
    virtual ~TScriptState();

    // Loads ".code" bytes into the compiled script (made on demand) and starts it.
    virtual void loadCode(const TString& code);
    // Installs a ready compiled script (owned from now on) and starts it.
    virtual void setCompiledScript(TScript* script);
    // Removes the compiled script and the pending calls.
    virtual void clearScript();
    // The owner's per-frame script work.
    virtual void processEvents();
    // Queues a named event with a copy of params (the caller keeps params).
    virtual void queueEvent(const TString& functionName, const TString& eventName, TKelnoVar* params);
    virtual void queueBuiltinEvent(const TString& functionName, script_event event, TKelnoVar* params);
    // True when the owner's script handles the built-in event.
    virtual bool hasEventHandler(script_event event);
    // True while scheduled events or suspended calls wait.
    virtual bool hasScheduledWork();
    // Schedules the named event after delay seconds; null when refused.
    virtual TScheduledEvent* scheduleEvent(double delay, const TString& eventName, TKelnoVar* params);
    // Removes the scheduled events of that name.
    virtual void cancelEvents(const TString& eventName);
    // Deletes the queued events and their parameter objects.
    virtual void clearEventQueue();
    virtual void setTimeout(double seconds);
    // The remaining timeout in seconds; 0 when none.
    virtual double getTimeout();
    // Runs a function of the owner at once; the caller deletes the result. Null for a null
    // function.
    virtual TKelnoVar* callFunction(TScriptFunction* function, TKelnoVar* params, bool wantResult,
                                    TScriptMachine* callingMachine);
    // Registers the owner as catcher of eventName on an object's catcher table; false when
    // nothing could be registered.
    virtual bool catchEvent(const TString& objectName, const TString& eventName, const TString& functionName);
    virtual void ignoreEvent(const TString& objectName, const TString& eventName);
    virtual void ignoreEvents(const TString& objectName);
    // True when the class is among the classes joined by the compiled script.
    virtual bool isInClass(const TString& className);
    virtual void joinClass(const TString& className, bool flag);
    virtual void addClassToLeave(const TString& className);
    // Leaves every joined class, then joins each class of the comma-separated list.
    virtual void setJoinedClasses(const TString& list);
    // The owner is being destroyed: scheduled events and its own catcher registrations go.
    virtual void onObjectDestroyed();

    TKelnoVar* owner;
    // Null until code is loaded; owned. Every change takes a stamp from the tables' counter
    // (base/THashList.h: Stamped), as does making or deleting a state (an object's scriptState is
    // set only to a state just made, and cleared only as it is deleted): a call cache that found an
    // object's code to be the running code keeps that fact while the counter stands
    // (TScriptMachineImpl::enterMarkedCall).
    Stamped<TScript*> compiledScript;
    // The pending events (records of the interpreter); its count is read.
    TList eventQueue;
    // While set, an NPC shows its remaining timeout.
    uint8_t timeoutFlag = 0;
    // Who catches the owner's events; null until someone does; owned.
    TEventObject* eventObject = nullptr;
    int loopLimit = defaultLoopLimit;
    // The array elements a run of the owner's code may make, counted by every command that makes
    // them; the command that would pass it stops the run. Downloaded code must not exhaust the
    // memory of the client; a million elements is far more than any script needs in one run. Each
    // element also charges its fixed size to the text budget below, so at the default budgets a run
    // makes at most about 400,000.
    int elementBudget = defaultElementBudget;
    // The bytes of text a run of the owner's code may build (concatenation, format, the texts
    // natives give back), counted by each command that builds one: the whole text when it makes a
    // new one, only what it appends when it grows a text nothing else holds. The command that would
    // pass it stops the run. A few bytes of downloaded code doubling a text would otherwise take
    // gigabytes; 64 MiB is far more than any script builds in one run.
    int textBudget = defaultTextBudget;
    // The calls into script functions a run of the owner's code may make, the runs nested in it
    // (calls into other objects, natives that run code) taking from the same count; the call that
    // would pass it stops the run. A recursion with a sound base case can still make a billion
    // calls (fib(40)) and hold the game thread for minutes; read when the outermost run starts.
    int callBudget = defaultCallBudget;
    // The newest run of the owner's code that one of its limits ended; set as the run stops and
    // left for the host to read and clear. The machine itself never reads it.
    LimitStop lastLimitStop;
    uint8_t logMissingFunctions = 1;
    // Script error texts; may be null; owned.
    TStringList* scriptErrors = nullptr;
};
