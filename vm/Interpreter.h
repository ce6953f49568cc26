// The interpreter's dispatch table and the small helpers the opcode operations share.
//
// TScriptMachineImpl::run (Interpreter.cpp) fetches a command, advances the instruction index
// and calls the operation of its opcode through one table lookup. An operation returns
// keepRunning to go on, or the status that ends the run (it has already cleaned up for runFailed
// and runReturned).
// The operations are grouped by what they do: jumps, calls, sleep, wait, scopes and loops
// (InstructionsFlow.cpp), pushes, the stack, conversions, variables and assignment
// (InstructionsStack.cpp), arithmetic, logic, comparison and maths (InstructionsMath.cpp), texts
// and arrays (InstructionsText.cpp), and the combined opcodes of the fusion pass
// (InstructionsFused.cpp), as vm/OpcodeList.h groups the opcodes.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

#include "vm/OpcodeList.h"
#include "vm/TScriptMachineImpl.h"

struct TScriptCom;

namespace vm {

// What an operation gives: keepRunning to go on, or the status that ends the run. The names are
// usable unqualified in namespace vm.
enum class RunStatus : int {
    keepRunning = -1,
    runEnded = 0,
    runFailed = 1,
    runSuspended = 2,
    runReturned = 3,
};
using enum RunStatus;

// TScriptMachineImpl::run gives a run's status as this number, which compares with the statuses.
constexpr int statusCode(RunStatus status) {
    return static_cast<int>(status);
}
constexpr bool operator==(int code, RunStatus status) {
    return code == statusCode(status);
}

using OpcodeOperation = RunStatus (*)(TScriptMachineImpl& machine, TScriptCom& command);

// Fill their opcodes' entries of the dispatch table: each file's group of vm/OpcodeList.h, a row's
// entry being its operation run<Name> (VM_SET_OPERATION).
void addFlowOperations(OpcodeOperation* table);
void addStackOperations(OpcodeOperation* table);
void addMathOperations(OpcodeOperation* table);
void addTextOperations(OpcodeOperation* table);
void addFusedOperations(OpcodeOperation* table);
#define VM_SET_OPERATION(Name, ...) table[op##Name] = run##Name;

// A command's number operand as a command index, a slot number or a mode: truncated toward zero
// and saturated to 32 bits; NaN gives 0.
inline int32_t operandIndex(double value) {
    if (!(value == value)) return 0;
    if (value >= 2147483647.0) return std::numeric_limits<int32_t>::max();
    if (value <= -2147483648.0) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

// b - floor(b / a) * a with the floor kept in a double, so no integer conversion can overflow
// whatever the operands' size; 0 for a = 0 and for a NaN result. Shared by opcode 64 and the
// combined opcodes that contain it, which must give the same result.
inline double modulo(double b, double a) {
    if (a == 0) return 0;
    const double quotient = b / a;
    double whole = std::trunc(quotient);
    if (quotient < 0 && whole != quotient) whole -= 1;
    const double result = b - whole * a;
    return std::isnan(result) ? 0 : result;
}

// Whether the stack holds at least count cells. The interpreter checks each opcode's own need
// (OpcodeFacts::stackDepth) before its operation runs; this is for needs beyond that.
inline bool has(const TScriptMachineImpl& machine, int count) {
    return machine.topIndex >= count - 1;
}

// Cleans the machine up and gives status 1 (an operation that cannot go on). After a push that
// the full value stack refused (TScriptMachineImpl::stackFull), thiso's script state notes that
// the run ended at the call depth limit.
RunStatus failRun(TScriptMachineImpl& machine);

// Jumps to the command the number operand names. A jump to the command's own position or before
// it counts on the command (TScriptCom::jumpCount); past the machine's loop limit, or to a
// negative position, the run ends instead.
RunStatus jumpTo(TScriptMachineImpl& machine, TScriptCom& command);

// Cuts the stack back so that index is the top index (-1: empty).
void cutStackTo(TScriptMachineImpl& machine, int index);

// The errors the instruction groups report to a script. Each one's text is built by
// scriptErrorText alone, so that every report of one error reads the same.
enum class ScriptError : uint8_t {
    loopLimitExceeded,      // Loop limit exceeded
    outOfMemory,            // Out of memory
    elementBudgetExceeded,  // Element budget exceeded by <name> at command <first>
    textBudgetExceeded,     // Text budget exceeded by <name> at command <first>
    callBudgetExceeded,     // Call budget exceeded by <name> at command <first>
    notEnoughParameters,    // Not enough parameters for <name> (<first> needed, <second> given)
    callstackOverrun,       // Callstack overrun
    functionNotFound,       // Function <name> not found (<name>: the function, after "object." for another
                            // object's)
    functionNotAccessible,  // Function <name> not accessible (the same)
    objectTypeMissing,      // Couldn't create object: type <name> is not existing
};

// What an error's text names besides its kind: a command or function, and up to two counts.
struct ScriptErrorDetail {
    TString name;
    int first = 0;
    int second = 0;
};

// The text of an error, without the position of the command (the reporter adds that).
TString scriptErrorText(ScriptError error, const ScriptErrorDetail& detail = {});

// Tells thiso's script the error followed by the position of the running command, then
// cleans the machine up and gives status 1: a run stopped by one of its limits.
RunStatus stopRun(TScriptMachineImpl& machine, ScriptError error);

// The diagnostic of a command that would make more elements than the run may still make.
void reportElementBudget(TScriptMachineImpl& machine, const TScriptCom& command);

// The diagnostic of a budget (element, text or call budget exceeded) passed by what the
// name says (a command's or a native's) at command position command, written once for every
// report of it; thiso's script state also notes the stop (TScriptState::lastLimitStop).
void reportBudget(TScriptMachineImpl& machine, ScriptError error, const char* name, int32_t command);

// The text budget's diagnostic for the running command.
void reportTextBudget(TScriptMachineImpl& machine, const TScriptCom& command);

// Takes the bytes a command is about to write into a text from the run's text budget; length is
// the length of the text it gives. Past the budget, or for a text longer than a TString holds
// (whose append TString would drop without a word), nothing is taken, the command is reported
// and the result is false: the operation then ends the run with failRun before building it.
inline bool spendText(TScriptMachineImpl& machine, const TScriptCom& command, int64_t bytes, int64_t length) {
    if (bytes <= machine.textLeft && length <= TString::maxLength) {
        machine.textLeft -= bytes;
        return true;
    }
    reportTextBudget(machine, command);
    return false;
}

// Takes count elements that the command is about to make from the run's element budget, and
// their fixed bytes from its text budget (TScriptMachineImpl::takeElements); past either nothing
// is taken, the command is reported and the result is false: the operation then ends the run with
// failRun before making anything.
inline bool spendElements(TScriptMachineImpl& machine, const TScriptCom& command, int64_t count) {
    if (machine.takeElements(count)) return true;
    reportElementBudget(machine, command);
    return false;
}

// The index of the first element of the array equal to the cell's plain value (a text, an
// object or a number, compared by that kind); -1 for a null array, a cell of another kind or no
// such element. Shared by opcodes 82 (indexof) and 138 (remove).
int indexOfValue(TKelnoVar* array, const TScriptStackCell* value);

// Makes the cell element `index` of the array (not null), as the element read does: a number of
// a number array, the array's own value for element 0 of an object without elements, else the
// element object or null.
void readElement(TScriptStackCell* cell, TKelnoVar* array, int32_t index);
// An element read at once as a number (elem then num), as readElement and num would read it,
// without making an element object (a number buffer is read directly).
double elementNumber(TKelnoVar* array, int32_t index);

// "name X; name X; num; pushn K; op; assign" (X = X op K) in one step, for a first name command
// whose alsoRuns is the constant's fused opcode: X is read as the number command would read it,
// then looked up with creation as the assignment does and written, without a stack cell.
RunStatus runNameUpdate(TScriptMachineImpl& machine, TScriptCom& command);
// The same for A.B = A.B op K, for a first command (name A; obj) whose alsoRuns is the constant's
// fused opcode: A is looked up for the target and again for the value as the two object reads
// do, B read in the second and written (made when missing) in the first.
RunStatus runNameMemberUpdate(TScriptMachineImpl& machine, TScriptCom& command);

}  // namespace vm
