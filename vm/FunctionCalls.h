// Calls inside one machine: the call instruction's target and name, entering a script function
// of the machine's own object and binding its parameters (TScriptMachineImpl::callFunction,
// enterFunction, bindParameters are defined in FunctionCalls.cpp).
//
// Loop counters live in the code and are zeroed when a call enters another script. When that
// script (or one of its joined classes) is still being run by an enclosing frame, its counter
// values are saved first and put back when the entered frame returns, so a loop that calls out
// and back in keeps counting and still meets the loop limit.
#pragma once

class TCompiledScript;
class TScriptMachineImpl;

namespace vm {

// Saves the counters of script and its joined classes that an enclosing frame of the machine
// (or its running function) still runs, under the machine's current frame depth, then zeroes
// them all.
void resetLoopCountersKeepingRunning(TScriptMachineImpl& machine, TCompiledScript* script);

}  // namespace vm
