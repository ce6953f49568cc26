/*
 * Serves format arguments from the machine's value stack, using the machine's own top as the read
 * cursor. A sequential read checks that the top is still an argument, converts it and pops it; an
 * indexed read first moves the top, then runs the same sequential reader.
 */
#include "vm/ScriptFormatParameters.h"

#include "script/ScriptConversions.h"
#include "vm/ScriptValues.h"
#include "vm/TScriptMachineImpl.h"
#include "vm/TScriptStackCell.h"

// With a base of 2 and the top at 5, cells 5, 4 and 3 are arguments; at 2 the reads stop.
TScriptStackCell* TScriptMachine_FormatParameters::argumentOnTop() const {
    if (!machine || machine->topIndex < 0 || machine->topIndex <= machine->formatBaseIndex) return nullptr;
    return machine->topCell;
}

bool TScriptMachine_FormatParameters::moveToArgument(int index) {
    if (!machine || index < 0) return false;
    // Counted in 64 bits: a large index below a small first index must not wrap around.
    const int64_t position = int64_t(machine->formatFirstIndex) - index;
    // The target may lie above the current top, so an argument already popped can be read again.
    if (position >= machine->cellCount()) return false;
    if (position < 0) {
        // No cell: the stack reads as empty (never below, which would mark it broken).
        machine->topIndex = -1;
        machine->topCell = nullptr;
        return true;
    }
    // A position at or below the base is accepted here; argumentOnTop then refuses the cell, and
    // the read gives 0 or null.
    machine->topIndex = static_cast<int32_t>(position);
    machine->topCell = machine->cellAt(machine->topIndex);
    return true;
}

double TScriptMachine_FormatParameters::getNextF64() {
    TScriptStackCell* cell = argumentOnTop();
    if (!cell) return 0;
    const double value = vm::toNumber(cell, machine, false);
    machine->pop();
    return value;
}

int32_t TScriptMachine_FormatParameters::getNextS32() {
    return scriptNumberToInt(getNextF64());
}

uint32_t TScriptMachine_FormatParameters::getNextU32() {
    return static_cast<uint32_t>(getNextS32());
}

const char* TScriptMachine_FormatParameters::getNextString() {
    TScriptStackCell* cell = argumentOnTop();
    if (!cell) return nullptr;
    // The pointer is taken before the pop, while the cell is still the top.
    const char* chars = vm::toString(cell, machine, false).text();
    machine->pop();
    return chars;
}

double TScriptMachine_FormatParameters::getIndexedF64(int index) {
    return moveToArgument(index) ? getNextF64() : 0;
}

int32_t TScriptMachine_FormatParameters::getIndexedS32(int index) {
    return moveToArgument(index) ? getNextS32() : 0;
}

uint32_t TScriptMachine_FormatParameters::getIndexedU32(int index) {
    return moveToArgument(index) ? getNextU32() : 0;
}

const char* TScriptMachine_FormatParameters::getIndexedString(int index) {
    return moveToArgument(index) ? getNextString() : nullptr;
}
