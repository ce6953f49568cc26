// The interpreter's dispatch table and the small helpers the opcode operations share.
//
// TScriptMachineImpl::run (Interpreter.cpp) fetches a command, advances the instruction index
// and calls the operation of its opcode through one table lookup. An operation returns
// keepRunning to go on, or the status that ends the run (it has already cleaned up for 1 and 3).
// The operations are grouped by what they do: stack, variables, control flow and scopes
// (InstructionsFlow.cpp), arithmetic, logic, comparison and maths (InstructionsMath.cpp), texts
// and arrays (InstructionsText.cpp), and the combined opcodes of the fusion pass
// (InstructionsFused.cpp).
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

struct TScriptCom;
class TScriptMachineImpl;

namespace vm {

// Run statuses.
constexpr int runEnded = 0;
constexpr int runFailed = 1;
constexpr int runSuspended = 2;
constexpr int runReturned = 3;
// An operation's result that lets the run go on.
constexpr int keepRunning = -1;

using OpcodeOperation = int (*)(TScriptMachineImpl& machine, TScriptCom& command);

// Fill their opcodes' entries of the dispatch table.
void addFlowOperations(OpcodeOperation* table);
void addMathOperations(OpcodeOperation* table);
void addTextOperations(OpcodeOperation* table);
void addFusedOperations(OpcodeOperation* table);

// A command's number operand as a command index, a slot number or a mode: truncated toward zero
// and saturated to 32 bits; NaN gives 0.
inline int32_t operandIndex(double value) {
    if (!(value == value)) return 0;
    if (value >= 2147483647.0) return std::numeric_limits<int32_t>::max();
    if (value <= -2147483648.0) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

// Cleans the machine up and gives status 1 (an operation that cannot go on).
int failRun(TScriptMachineImpl& machine);

// Cuts the stack back so that index is the top index (-1: empty).
void cutStackTo(TScriptMachineImpl& machine, int index);

}  // namespace vm
