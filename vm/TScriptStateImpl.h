// TScriptStateImpl: the working per-object script state. Every object that gets code, an event,
// a timeout or a scheduled event makes one (through the newScriptState hook that
// installVm() sets) and owns it.
//
// It keeps the object's compiled script, the queue of events for the next frame pass (at most
// 1000, with a duplicate rule), the timeout, the scheduled events, and the mask of built-in
// events that the code handles. Once per frame the universe calls processEvents: the timers are
// counted down, then the queued events run in order, each on a machine from the universe's pool.
// callFunction runs one function of the object at once.
//
// The filter: until the first "created" event is taken from the queue every built-in event is
// admitted; afterwards only those in the event mask. Loading code that turns out empty (no
// commands, no joined classes) admits every built-in event again.
//
// Runs nest (a handler may call functions of other objects, which run on their own states at
// once); every run takes its own machine and puts the universe's running machine back when it
// ends. Nested runs are capped process-wide at maxNestedRuns, since each one also costs native
// stack.
//
// The sources: TScriptStateImpl.cpp (queue, timers, scheduling, mask), EventRouting.cpp (running
// events and functions), CodeLoading.cpp (code, relinking and the frame pass).
//
// Game thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "base/TList.h"
#include "base/TString.h"
#include "script/TScriptState.h"
#include "vm/TVarHandle.h"

class TCompiledScript;
class TQueuedEvent;
class TScriptMachineImpl;
class TSuspendedCall;

class TScriptStateImpl : public TScriptState {
public:
    // More queued events than this are refused until the next pass empties the queue.
    static constexpr int maxQueuedEvents = 1000;
    // From this many queued events on, parameter texts take part in the duplicate test.
    static constexpr int manyQueuedEvents = 10;
    // Runs (events and direct calls) nested deeper than this are refused with "Callstack
    // overrun".
    static constexpr int maxNestedRuns = 256;
    // Timeouts, due times and their sums are compared with this tolerance.
    static constexpr double timeTolerance = 0.0001;

    // Queues "created" and puts the owner into the active list.
    explicit TScriptStateImpl(TKelnoVar* owner);
    ~TScriptStateImpl() override;

    // --- queue ----------------------------------------------------------------------------------
    void queueEvent(const TString& objectName, const TString& eventName, TKelnoVar* params) override;
    void queueBuiltinEvent(const TString& firstName, script_event event, TKelnoVar* params) override;
    // The same, giving the queued record (null when refused).
    TQueuedEvent* addNamedEvent(const TString& objectName, const TString& eventName, TKelnoVar* params);
    TQueuedEvent* addBuiltinEvent(const TString& firstName, int32_t id, TKelnoVar* params);
    // Queues "created" with the created flag, unless it is a duplicate.
    void queueCreatedEvent();
    void clearEventQueue() override;
    int queuedCount() const { return eventQueue.count(); }
    TQueuedEvent* queuedAt(int index) const { return static_cast<TQueuedEvent*>(eventQueue.get(index)); }
    bool hasEventHandler(script_event event) override;

    // --- timers and scheduled events ------------------------------------------------------------
    void setTimeout(double seconds) override;
    double getTimeout() override { return timeout; }
    TScheduledEvent* scheduleEvent(double delay, const TString& eventName, TKelnoVar* params) override;
    void cancelEvents(const TString& eventName) override;
    bool hasScheduledWork() override;
    // Counts the timeout down (queuing "istimeout" when it runs out) and queues the scheduled
    // events that are due. Nothing without a current universe.
    void updateTimers();
    int scheduledCount() const { return scheduledEvents.count(); }
    TScheduledEvent* scheduledAt(int index) const {
        return static_cast<TScheduledEvent*>(scheduledEvents.get(index));
    }

    // --- code (CodeLoading.cpp) -----------------------------------------------------------------
    void loadCode(const TString& code) override;
    void setCompiledScript(TScript* script) override;
    void clearScript() override;
    // The handled built-in events of the compiled script and every class joined to it.
    void rebuildEventMask();
    // Points the owner's variables named like the functions at the function objects: the joined
    // classes from the last to the first, then the own script, so the own functions win.
    void publishFunctions();
    // Load time now, the event mask, the function variables.
    void relink();
    // Attaches joined classes reloaded since the load time again; relinks when one was.
    void reattachReloadedClasses();
    // Leaves the classes named in the leave list; run after every event.
    void processLeaveList();
    void addClassToLeave(const TString& className) override;
    bool isInClass(const TString& className) override;
    // Empties the owner's variables named like the class's functions and removes the class from
    // the joined classes; nothing when it is not joined.
    void leaveClass(TScript* cls);
    // The frame pass.
    void processEvents() override;
    void onObjectDestroyed() override;

    // --- running (EventRouting.cpp) -------------------------------------------------------------
    void runEvent(TQueuedEvent* event);
    // The compiled script's main code for the event.
    void runCompiledEvent(const TString& objectName, const TString& eventName, TKelnoVar* params);
    // The "on" handler of that name for the event.
    void runNamedHandler(const TString& name, TQueuedEvent* event);
    // The catcher function the owner registered for the source's event.
    void runCaughtEvent(TKelnoVar* source, TQueuedEvent* event);
    // The object-event functions ("object.event") of the script and its joined classes.
    void runAutoCatchers(TQueuedEvent* event);
    // The function name of the owner's catcher entry for that object's event; empty when none.
    TString getCatcherFunctionName(const TString& objectName, const TString& eventName);
    TKelnoVar* callFunction(TScriptFunction* function, TKelnoVar* params, bool wantResult,
                            TScriptMachine* callingMachine) override;
    // How many runs are nested right now (all states together).
    static int nestedRuns() { return runDepth; }

    // --- catchers (CatcherTables.cpp) -----------------------------------------------------------
    // A name resolves to a catcher table like this: empty, the owner's own table; "universe",
    // the current universe's; the name of a live named object of the current universe, that
    // object's; any other name, the universe's kept table of that name.
    //
    // Registers the owner as catcher of the event on the table of that name, with the function
    // to call for it (may be empty). State and table are made on demand; a kept table too,
    // unless the universe keeps maxKeptEventObjects already. False when no table could be had
    // (also for the own table without an owner). An empty event name registers nothing but
    // still gives true.
    bool catchEvent(const TString& objectName, const TString& eventName,
                    const TString& functionName) override;
    // The same on the table of a given object (a live one; its table is named after it, the
    // universe's "universe").
    bool catchEventOf(TKelnoVar* object, const TString& eventName, const TString& functionName);
    // Remove the owner from one event's catchers / from all catchers of the table of that name;
    // nothing is made.
    void ignoreEvent(const TString& objectName, const TString& eventName) override;
    void ignoreEvents(const TString& objectName) override;
    // Takes the owner out of every table it registered in (the caught-objects list), then
    // forgets the list.
    void removeOwnCatches();
    // The table of that name, without making anything; null when none.
    TEventObject* findEventObject(const TString& objectName);
    // The owner's death for the catchers: its registrations go, and its own table is kept by
    // the universe under its name (or deleted).
    void releaseCatchers();
    // Names of the other tables the owner registered in, each once.
    std::vector<TString> caughtObjects;

    // --- joining classes (CodeLoading.cpp) ------------------------------------------------------
    // Joins the class of that name (made by the universe when needed, its code then asked for)
    // unless it is joined already or its rights level is above both the owner's and the
    // server's. Not deferred: the compiled script is made when missing, the name leaves the
    // leave list, and the class is attached and the state relinked at once; deferred, nothing
    // happens without a compiled script and the caller attaches and relinks.
    void joinClass(const TString& className, bool deferred) override;
    // Leaves every joined class (last first), then joins the listed ones in order (a
    // comma-separated token list) and relinks once.
    void setJoinedClasses(const TString& list) override;
    // Takes every occurrence of the name out of the leave list.
    void removeFromLeaveList(const TString& className);

    // --- fields ---------------------------------------------------------------------------------
    uint32_t eventMaskLow = 0;
    uint32_t eventMaskHigh = 0;
    double timeout = 0;
    // The universe's script time at which the timeout was last counted down.
    double timerReference = 0;
    // TScheduledEvent*, owned.
    TList scheduledEvents;
    // Wall-clock time of the last change of the script or its joined classes (profiling).
    double loadTime = 0;
    // The process-wide stamp (vm::nextStamp) of that change; a joined class whose
    // load stamp is later was reloaded since.
    uint64_t loadStamp = 0;
    bool filterActive = false;
    // Class names (TString*) to leave after the current event; owned; null until first used.
    TList* leaveList = nullptr;
    bool waitingForClasses = false;
    // Set once the owner was destroyed: no more scheduled events, no more passes.
    bool ownerGone = false;

    // --- suspended calls (SuspendedCalls.cpp) ---------------------------------------------------
    // The record waiting for that object's event ("istimeout" stands for "timeout"; the event is
    // compared in lower case without a leading "on"); an empty object name also matches records
    // waiting for the owner's own name. With remove it leaves the list (not deleted). Null when
    // none.
    TSuspendedCall* findSuspendedCall(const TString& objectName, const TString& eventName, bool remove);
    // Takes the record (nothing for null), deleting one that waits for the same object and event.
    // A record with a deadline puts the owner into the active list.
    void addSuspendedCall(TSuspendedCall* record);
    // The newest record when it was suspended after the given stamp (vm::nextStamp);
    // else null.
    TSuspendedCall* lastSuspendedCallSince(uint64_t stamp);
    void deleteSuspendedCalls();
    int suspendedCount() const { return static_cast<int>(suspendedCalls.size()); }
    TSuspendedCall* suspendedAt(int index) const {
        return index >= 0 && index < suspendedCount() ? suspendedCalls[static_cast<size_t>(index)] : nullptr;
    }
    // A finished run tells the caller that waits for it: when this state suspended again after
    // stamp, the new record takes the caller over; otherwise the caller's record waiting for
    // callerEvent gets the run's result (the top of machine's stack when status says that the run
    // returned a value, else 0) and callerEvent is sent to the caller. Nothing when the caller
    // died.
    void notifyCaller(TVarHandle callerLink, const TString& callerEvent, uint64_t stamp, int status,
                      TScriptMachineImpl* machine);

private:
    // Deletes the record waiting for the owner's own "timeout" (a sleep).
    void dropPendingSleep();
    // Records whose deadline passed get the resume value 0 and queue their awaited event.
    void expireSuspendedCalls();
    // Owned, in the order of suspension.
    std::vector<TSuspendedCall*> suspendedCalls;

private:
    // The compiled script as a TCompiledScript; null when there is none.
    TCompiledScript* compiled() const;
    // Calls the function held by the owner's variable "on" + name (or name, for objects whose
    // events may call variables named like them); nothing when there is none.
    void callVariableHandler(const TString& name, TQueuedEvent* event);
    // Takes a machine from the pool and makes it the universe's running machine, keeping the
    // previous one in saved; null when the pool gives none that can run code or the nesting cap
    // is reached ("Callstack overrun").
    TScriptMachineImpl* beginRun(TScriptMachine*& saved);
    void endRun(TScriptMachineImpl* machine, TScriptMachine* saved);
    // Runs the queued events with the current objects set, then keeps the statistics.
    void runQueue();
    void deleteScheduledEvents();
    void deleteLeaveList();

    // The records of a queue emptied while its pass was running (a handler paused the owner);
    // deleted when the pass ends.
    TList retiredEvents;
    // True while processEvents runs the queue.
    bool runningQueue = false;
    // Runs in progress, all states together.
    static inline int runDepth = 0;
};

// The current universe's named object of exactly that name; null when none (or no universe).
TKelnoVar* findScriptObject(const TString& name);
// Writes a member of a named object from text: its class property of that name when there is
// one, else the dynamic variable (member=value). Nothing when the object does not exist.
void setScriptObjectMember(const TString& objectName, const TString& memberName, const TString& value);
