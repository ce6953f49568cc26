// The running code after native code ran in the middle of a run.
//
// A property read or write, a native method, an element or member read through a class of its
// own, or a nested run may load, clear or delete code, the running function's own among it: its
// compiled script reloaded in place (the commands rewritten, every function but the main body
// freed), replaced by another compiled script or taken away (the script, its main body and its
// functions freed). The interpreter reads the commands again after every operation; it asks here
// first whenever a function died since it last looked (TScriptFunction::deaths), before it reads the
// function, its script or its commands. A step of its own that goes on with its commands after a
// read through a class of its own looks at the code stamp (vm::lastStamp), which every load,
// clearing and deletion of code moves.
//
// What the run does then is what it already did where the machine met the case before:
// - the running function still lives (a main body whose code was reloaded in place, or a change
//   to other code): the run goes on at the same index, in the code as it is now;
// - the running function died, and the next command is a return: the return runs as every return
//   does (a frame holds its function and its caller weakly), going back into its caller when that
//   lives and ending the run as returned when not;
// - the running function died, any other next command: the run ends, failed, as a run whose
//   function died during a call into another object ends.
//
// Game thread only.
#pragma once

class TCompiledScript;
class TScriptFunction;
class TScriptMachineImpl;

namespace vm {

// The function that the run goes on with after code changed while codeFunction (of the compiled
// script running) ran an operation, the machine's instruction index where it goes on: codeFunction
// itself while it lives; the main body of its script, still there, as the function that runs the
// return that comes next; null (the run ends) otherwise. Reads neither codeFunction nor running
// unless they are known to live.
TScriptFunction* functionAfterCodeChange(TScriptMachineImpl& machine, TScriptFunction* codeFunction,
                                         TCompiledScript* running);

}  // namespace vm
