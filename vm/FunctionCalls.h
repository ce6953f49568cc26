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
// The common call runs as one step: "name X; call" is a pair marked by the loader
// (vm::markPairs), and when the call command's cache holds a script function of thiso, the name
// command enters it without pushing the name (TScriptMachineImpl::enterCachedCall). A function
// whose code begins with its entry "mark; name ...; bind; base" (also a marked pair) has its
// arguments bound at once from the names' texts, its pooled frame reset in the same pass when
// each argument is a number for a plain parameter variable. An entry reached any other way binds
// in one step too while its frame shows where the caller's marker lies (bindEntry). Every other
// case runs the commands one by one, with the same result.
#pragma once

class TCompiledScript;
class TKelnoVar;
class TScriptMachineImpl;

namespace vm {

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
