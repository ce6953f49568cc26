// Script function calls: the call instruction's target and name, entering a script function of
// the machine's own object, binding its parameters, and calling a public function of another
// object (TScriptMachineImpl::callFunction, enterFunction, bindParameters and callObjectFunction
// are defined in FunctionCalls.cpp; natives are called through vm/NativeCalls.h).
//
// Loop counters live in the code and are zeroed when a call enters another script. When that
// script (or one of its joined classes) is still being run by an enclosing frame, its counter
// values are saved first and put back when the entered frame returns, so a loop that calls out
// and back in keeps counting and still meets the loop limit. A call into another object's
// function starts the called script from 0 on another machine; the counters of that script and
// its joined classes are kept before it and put back after it, since a loop of this run (the
// other object may share its class) is counting in them.
//
// A call into another object's public function runs that object's code in a nested run on
// another machine, inside the C++ call of the caller's run; two objects calling each other would
// nest without end, since every machine counts only its own frames. The per-object states cap
// the runs nested at once for the whole process (TScriptStateImpl::maxNestedRuns); a call that
// would go beyond gets "Callstack overrun" and 0.
//
// A refused call yields 0 and the run goes on, so a function that calls itself twice with no
// way out would refuse calls at the cap for ever (each level below the cap doubles the work).
// The refusals since the outermost run began are therefore counted across all nested runs
// (vm::noteRefusedCall): past maxRefusedCalls the run that meets its next call or refusal
// ends at the call depth limit, and so does every run it was nested in, each at its next call.
//
// The common call runs as one step: "name X; call" is a pair marked by the loader
// (vm::markPairs), and when the call command's cache holds a script function of thiso, the name
// command enters it without pushing the name (TScriptMachineImpl::enterCachedCall). A function
// whose code begins with its entry "mark; name ...; bind; base" (also a marked pair) has its
// arguments bound at once from the names' texts, its pooled frame reset in the same pass when
// each argument is a number for a plain parameter variable. An entry reached any other way binds
// in one step too while its frame shows where the caller's marker lies (bindEntry). Every other
// case runs the commands one by one, with the same result.
//
// A pair "name X; call" whose call command's cache holds no script function of thiso for X (X
// names a native, as a rule) calls the native at once when the name command's cache resolves X to
// a global function or method the call would run (TScriptMachineImpl::callCachedNative): the name
// is never pushed, and every case that would report something (too few arguments, a protected
// native, a name that no longer resolves to one) runs the two commands.
//
// A load publishes each function as a variable of its name that refers to it, which a call by
// name asks first (TKelnoVar::findFunction). Such a variable replaces nothing: the call command
// keeps the function as it would without the variable, trusting the variable until its value is
// written (TCompiledScript::CallSiteCache::trustedWrites). A method of thiso, "thiso; name X;
// member; call", enters a kept function as "name X; call" does.
//
// The recursion's call "mark; name X; num; pushn K; add|sub; name F; call" with X a parameter
// (the call-with-argument mark) takes a shorter way still when F is a function of the running
// code whose entry names one parameter and whose newest pooled frame was left bound clean
// (TScriptMachineImpl::enterMarkedCall, inline below): the argument is never pushed as a cell of
// its own but written where its push would leave it, and the frame is entered and bound in one
// pass. A frame entered by a cached call knows its caller and function live until any function
// dies (TScriptFunction::deaths), so its return reads them without asking their links.
//
// A method of thiso with a constant argument, "mark; pushn K; thiso; name X; member; call" (marked
// on its mark), is the call of X by name with the argument K while thiso reads as itself (a plain
// object that refers to none): "thiso; name X; member; call" enters what "name X; call" would,
// and nothing else runs in between. enterMarkedCall takes it with K as its argument, under the
// call command's own entry; any other case runs the commands from the pushn on.
#pragma once

#include <cstdint>

#include "base/Profiler.h"
#include "base/THashList.h"
#include "base/TString.h"
#include "script/TKelnoVar.h"
#include "script/TScriptFunction.h"
#include "script/TScriptState.h"
#include "vm/NameResolution.h"
#include "vm/TCallStackEntry.h"
#include "vm/TCompiledScript.h"
#include "vm/TScriptMachineImpl.h"

namespace vm {

// The calls refused at the frame or nesting cap that a run and the runs nested in it may meet
// before they end: a recursion that reaches the cap once (and goes on, as a refused call does)
// is far below it.
constexpr int maxRefusedCalls = 100;

// Refusals since the outermost run began; the game thread alone runs scripts. Read inline by the
// cached calls, which end the run at the call as the call command would.
inline int refusedCalls = 0;

// Counts one refused call; true when the refusals since the outermost run began now pass
// maxRefusedCalls.
bool noteRefusedCall();
// True once the refusals passed maxRefusedCalls, until the next outermost run begins.
inline bool refusedCallsPastLimit() {
    return refusedCalls > maxRefusedCalls;
}
// Starts the count again; run() calls it when no other run encloses the one it starts.
void resetRefusedCalls();

// The calls into script functions that the running run and the runs nested in it may still make
// (thiso's call budget when the outermost run began); every way into a function takes one,
// inline in the cached calls, and the call that finds none left ends the run (spendCall).
inline int64_t callsLeft = TScriptState::defaultCallBudget;
// The budget callsLeft started from, for the diagnostic.
inline int64_t callBudgetOfNest = TScriptState::defaultCallBudget;
// Starts the count again; run() calls it when no other run encloses the one it starts.
inline void startCallBudget(int budget) {
    callBudgetOfNest = budget > 0 ? budget : 0;
    callsLeft = callBudgetOfNest;
}
// Takes one call from callsLeft; with none left, reports the call command at the running
// position, marks the machine (callsOverBudget, which ends the run) and gives false.
bool spendCall(TScriptMachineImpl& machine);

// The compiled script of the object's state; null when none.
inline TCompiledScript* codeOf(TKelnoVar* target) {
    return target->scriptState ? asCompiledScript(target->scriptState->compiledScript) : nullptr;
}

// An entry stored through the function's published variable: the function's script (the
// target's code) still has the rights that TKelnoVar::findFunction asks of a replacement.
// Asked on every hit of the cached call. New rights or a new protection level take a stamp
// (TCompiledScript::setRightsFrom, TKelnoVar::setProtectedObject), so the call-with-argument
// step's record of an entry found holding covers them.
inline bool variableRightsHold(const TCompiledScript::CallSiteCache& entry, const TKelnoVar* target,
                               const TCompiledScript* script) {
    return !entry.throughVariable || script->rightsLevel >= target->protectionLevel;
}

// True while the call command's cache entry holds for a call of name on target, whose code is
// script: the same name text, script, variable table and stamps as when it was stored, no
// trusted variable written since, and the rights for a published variable.
inline bool cachedCallHolds(const TCompiledScript::CallSiteCache& entry, const TString& name,
                            const TKelnoVar* target, const TCompiledScript* script) {
    const THashList* variables = target->variables;
    return entry.name.sharesBufferWith(name) && entry.script == script && entry.variables == variables &&
           (!variables || variables->stamp() == entry.variablesStamp) &&
           script->loadStamp == entry.loadStamp && script->functionsStamp() == entry.functionsStamp &&
           entry.trustedWrites == TKelnoVar::lastTrustedWrite && variableRightsHold(entry, target, script);
}

// True when entering the call's section and leaving it at once would leave the profiler as it
// was (ProfilerData::leavesSectionsAlone): the cached calls then skip the section.
inline bool profilerLeavesCallsAlone() {
    const ProfilerData* profiler = globalProfiler;
    return !profiler || profiler->leavesSectionsAlone();
}

// cachedCallHolds for the call-with-argument step, which enters only a function of one parameter
// whose code begins with its entry, while the caches are on.
inline bool markedCallHolds(const TCompiledScript::CallSiteCache& entry, const TString& name,
                            const TKelnoVar* target, const TCompiledScript* script) {
    return resolutionCachesOnFlag && entry.function && entry.entryParameters == 1 &&
           cachedCallHolds(entry, name, target, script);
}

// Whether the named member cell of a call names a function of the machine's thiso: no object
// (a bare name), or an object that reads as thiso, as "thiso; name X; member" leaves it.
bool namesMemberOfThiso(TScriptMachineImpl& machine, const TScriptStackCell* cell);

// The name command of a method call "name X; member; call" whose call command is site, the
// command the machine runs; null for any other shape.
const TScriptCom* methodNameOf(const TScriptMachineImpl& machine, const TScriptCom* site);

// The name command of a plain call "name X; call" whose call command is site and whose name is
// text; null for any other shape.
const TScriptCom* plainNameOf(const TScriptMachineImpl& machine, const TScriptCom* site, const TString& text);

// Saves the counters of script and its joined classes that an enclosing frame of the machine
// (or its running function) still runs, under the machine's current frame depth, then zeroes
// them all.
void resetLoopCountersKeepingRunning(TScriptMachineImpl& machine, TCompiledScript* script);

// The arguments array that a call into another object is handing to the called run right now
// (made for that call alone and deleted after it): the run's parameters take its elements over
// instead of copying them. Null at any other time.
TKelnoVar* argumentsHandedOver();

// How long a call waits for the classes of its target object, in script seconds.
constexpr double classWaitSeconds = 60;

// When target's class code is still downloading (its state has not yet run "created"), owner's
// state catches target's "onClassesDownloaded", the machine is suspended so that the call
// instruction runs again on resumption, and the result is true. False otherwise (nothing done).
bool waitForClassesOf(TScriptMachineImpl& machine, TKelnoVar* target, TKelnoVar* owner);

}  // namespace vm

// Inline in the interpreter's call-with-argument step, its one caller.
KELNO_CALL_INLINE int32_t TScriptMachineImpl::enterMarkedCall(const TScriptCom& name,
                                                              TCompiledScript::CallSiteCache& site,
                                                              int32_t callPosition,
                                                              TCompiledScript* runningCode, double argument,
                                                              TKelnoVar* owner) {
    // The marker on top (just pushed: the top cell, at 0 or above); above it the argument's cell,
    // then the entry's mark and its name must fit, as the commands would need them.
    const int32_t markerIndex = topIndex;
    // Past the refusals' limit the call command ends the run (callFunction).
    // With no call left the call command's own way reports it.
    if (markerIndex + 3 >= cellsMade || vm::refusedCallsPastLimit() || vm::callsLeft <= 0) return -1;
    TCompiledScript* const script = runningCode;
    // The entry found holding for this very name command, no stamp taken since, for the same
    // object (see heldAtStamp; never a null one): it holds still, the rights included. Else every
    // guard is asked. The entry is one of the running code's own, and this step is the one that
    // records it holding, for the running code only: the script it holds for is that one while
    // the record stands. (The object, not its variable table: objects without variables of their
    // own share one empty table.)
    const uint64_t stamp = THashList::lastStamp();
    if (site.heldAtStamp != stamp || site.heldOwner != owner) {
        // The running code's own function: no loop counter to reset, only the clean mark to drop.
        // (The running code is a compiled script: the object's code is it when the pointers
        // agree.) Replacing the object's state or its code takes a stamp
        // (TScriptState::compiledScript), so this too holds while the record does.
        if (!owner || !owner->scriptState || owner->scriptState->compiledScript != script) return -1;
        if (!vm::markedCallHolds(site, name.text, owner, script)) return -1;
        site.heldAtStamp = stamp;
        site.heldOwner = owner;
    }
    if (!frames.hasRoom() || !vm::profilerLeavesCallsAlone()) return -1;
    TScriptFunction* const called = site.function;
    TPooledFrame* pooled = called->framePool.newest();
    if (!pooled) return -1;
    auto* frame = static_cast<TCallStackEntry*>(pooled);
    // The entry's name as the entry stored it: the code stays as it was while the entry holds.
    if (!frame->bindsOneNumber(site.entryFirstName, stamp)) return -1;
    called->framePool.take();
    --vm::callsLeft;
    frame->pooled = false;
    // As enterCachedCall enters and binds it, the argument's push included.
    frame->setLiveCaller(function);
    frame->returnIndex = callPosition + 1;
    frame->machine = this;
    frames.pushInRoom(frame);
    currentFrame = frame;
    // A method's call may come from a main body that runs without a frame.
    returnWork.noFrame = 0;
    script->countersClean = 0;
    function = called;
    TScriptStackCell* const marker = topCell;
    TScriptStackCell* const argumentCell = marker->up;
    argumentCell->kind = TScriptStackCell::kindNumber;
    argumentCell->number = argument;
    // usedCells stays: the argument's cell, above the top, takes no object, and a cell at or
    // above usedCells holds none. The stack is cut below the marker at once, as the binding
    // would leave it (the binding reads neither).
    topIndex = markerIndex - 1;
    topCell = marker->down;
    frame->savedStackHeight = markerIndex - 1;
    frame->bindingParameters = 0;
    frame->bindOneNumber(argument, stamp);
    moveScopeKeepingParameterReads();
    instructionIndex = called->instruction + 4;
    return instructionIndex;
}
