// CodeWriter: writes a TCompiledScript as compiled script bytes (".code"): the header word, the
// function table (functions and event functions in the order they were made), the string
// table and the commands, each in its own segment.
//
// Commands go out as they were read: a command the fusion pass changed is written with its
// opcode before fusion, every other command with its opcode as it stands. Numbers are written
// in the smallest form that holds them: whole numbers (within 0.0001) of the signed 32-bit
// range as 1, 2 or 4 bytes, other numbers as their text in the engine's number form when that
// reads back as the same number, else as the shortest text that does (beyond the 32-bit range,
// NaN, more than nine fraction digits). A command that
// carries both a text and a number (a later prefix changed its kind) gets both, the operand of
// its kind last.
#pragma once

#include "base/TString.h"

class TCompiledScript;

class CodeWriter {
public:
    // The bytes; empty for a script without commands, header word, functions and event
    // functions.
    static TString write(const TCompiledScript& script);
};
