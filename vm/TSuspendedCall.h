// TSuspendedCall: a script run that stopped in the middle (a sleep, a wait for an event, a call
// into an object whose classes are still downloading, a call into another object's function that
// itself stopped), moved out of its machine so that the machine can go back to the pool.
// TScriptMachineImpl::suspend makes it, the object's script state keeps it until the awaited
// event arrives or its deadline passes, and TScriptMachineImpl::resume moves it back into a
// machine.
//
// Everything the run referred to is held weakly: the running function, the objects of the saved
// cells (cells hold their objects through TVarHandle) and the object chain. An object that dies
// while the run waits, plain or native, reads as null when the run continues. The saved call
// frames and temporaries are owned by the record.
//
// A record whose code was replaced while it waited is not resumed: its function died (a script
// deletes its named functions when it loads code, and all of them when it dies), or the script's
// load time differs from the one noted at the suspension (any difference, so a clock that stepped
// back cannot hide a load).
//
// Which came first is decided by the process-wide sequence of stamps that only grows
// (vm/Stamps.h), never by the wall clock, so equal clock readings and clock steps cannot make a
// record look older or newer than it is. The wall-clock time is kept for profiling.
//
// Game thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "base/TString.h"
#include "vm/TScriptStackCell.h"
#include "vm/TVarHandle.h"

class TCallStackEntry;
class TKelnoVar;
class TScript;
class TScriptFunction;

class TSuspendedCall {
public:
    // Empty names, instruction index 0, nothing saved, stamped now, no deadline, no resume value,
    // no caller.
    TSuspendedCall();
    // Frames go back to their functions' pools (deleted when the function is gone); temporaries
    // and the resume value are deleted.
    ~TSuspendedCall();
    TSuspendedCall(const TSuspendedCall&) = delete;
    TSuspendedCall& operator=(const TSuspendedCall&) = delete;

    // The function that was running; null once it died.
    TScriptFunction* function() const;
    // Holds the function, and notes the load time of the script whose code it runs.
    void setFunction(TScriptFunction* running);
    // True when the code of the function was replaced since the suspension: the function or its
    // script died, or the script was loaded again.
    bool codeReplaced() const;
    // The resume value; made (the number 0) when missing.
    TScriptStackCell* resumeCell();

    // Where the run continues in the function's code.
    int32_t instructionIndex = 0;
    // Copies of the value stack from position 0 to the top.
    std::vector<TScriptStackCell> savedCells;
    // The call frames, oldest first; owned until resumed.
    std::vector<TCallStackEntry*> savedFrames;
    // The object chain, oldest first.
    std::vector<TVarHandle> savedChain;
    // The temporaries of the run; owned until resumed.
    std::vector<TKelnoVar*> savedTemporaries;
    // Wall-clock time of the suspension (profiling only).
    double suspensionTime = 0;
    // The stamp of the suspension (vm::nextStamp).
    uint64_t suspensionStamp = 0;
    // Whose event is awaited: empty for the object itself.
    TString objectName;
    // The awaited event, lower case without a leading "on" ("timeout", "classesdownloaded").
    TString eventName;
    // Universe script time at which the wait ends; 0 for none.
    double deadline = 0;
    // When set, the resume value (the number 0 when there is none) is pushed on resumption.
    bool resumeValueReady = false;
    TScriptStackCell* resumeValue = nullptr;
    // The object whose suspended run waits for this one to finish, and the event under which
    // it waits.
    TVarHandle callerLink;
    TString callerEventName;

    // "cascadedsuspend_" + the counter, which then grows by one (it starts at 1).
    static TString nextCascadeName();
    // The number the next cascade name will carry.
    static uint64_t nextCascadeNumber() { return cascadedSuspendCounter; }

private:
    TVarHandle functionHandle;
    // The load stamp of the running function's script at the suspension.
    uint64_t scriptLoadStamp = 0;

    static inline uint64_t cascadedSuspendCounter = 1;
};
