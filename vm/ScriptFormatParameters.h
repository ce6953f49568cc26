// TScriptMachine_FormatParameters: the argument source through which the script's format
// operation feeds the engine's formatter (TString::formatWithParameters) with values a script
// pushed on a machine's value stack.
//
// The arguments are the cells above the machine's formatBaseIndex; argument 0 is the cell at
// formatFirstIndex, argument 1 the cell below it, and so on. The format operation sets both
// indexes before formatting and cuts the stack back afterwards.
//
// Every read converts its cell in place (numbers and texts as the machine converts them, never
// creating variables) and pops it, so the stack position after a read is just below the argument
// read: a numbered read of argument i followed by a next read gives argument i + 1.
#pragma once

#include <cstdint>

#include "base/TString.h"

class TScriptMachineImpl;
struct TScriptStackCell;

class TScriptMachine_FormatParameters : public TStringFormatParameters {
public:
    explicit TScriptMachine_FormatParameters(TScriptMachineImpl* machine) : machine(machine) {}

    // The top cell while it lies above the format base: as a number, 0 when there is none.
    double getNextF64() override;
    // floor(number + 0.0001), saturated to 32 bits (NaN gives 0); the unsigned reader gives the
    // same bits.
    int32_t getNextS32() override;
    uint32_t getNextU32() override;
    // The converted cell's characters, valid until the cell is reused; null when there is none.
    const char* getNextString() override;
    // Argument number index, read as the next one after the top has moved to it. A negative
    // index gives 0 or null and leaves the stack untouched.
    double getIndexedF64(int index) override;
    int32_t getIndexedS32(int index) override;
    uint32_t getIndexedU32(int index) override;
    const char* getIndexedString(int index) override;

    // The machine whose stack is read; not owned.
    TScriptMachineImpl* machine;

private:
    // The top cell when it is an argument; null otherwise.
    TScriptStackCell* argumentOnTop() const;
    // Moves the top to argument index; false (nothing moved) for a negative index or a position
    // past the cells the machine has made.
    bool moveToArgument(int index);
};
