// CodeReader: reads compiled script bytes (".code") into a TCompiledScript: the header word,
// the function table, the string table and the commands. Everything outside the program is
// untrusted here: every length and count is checked against what remains, positions are
// computed in size_t, and malformed bytes end the reading early without an error (what was
// read stays).
//
// Segments: a type outside 1 to 4 ends the reading; a declared length beyond the end takes the
// rest of the bytes. In a code segment the bytes 240 to 246 give the current command its
// operand (the last of them wins); a prefix before the segment's first command is dropped; an
// operand cut by the end of its segment reads as 0. A string index that names no string of the
// tables read so far leaves the command as it was.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/TString.h"
#include "vm/TScriptCom.h"

class TCompiledScript;

class CodeReader {
public:
    // Fills the script from the bytes: its commands are replaced (the records are reused) and
    // fused, the loop-counter positions recorded, the functions added and the header word set.
    // The caller has removed the functions and loop counters, and decides noMainCode.
    static void read(const TString& bytes, TCompiledScript& script);

private:
    explicit CodeReader(TCompiledScript& script) : script_(script) {}

    void readHeader(const uint8_t* p, size_t size);
    void readFunctions(const uint8_t* p, size_t size);
    void readStrings(const uint8_t* p, size_t size);
    void readCode(const uint8_t* p, size_t size);
    // The next command record: a reused one or a new one at the end.
    TScriptCom* startCommand(uint8_t opcode);

    TCompiledScript& script_;
    // The strings of every string segment read so far, with their name hashes.
    struct Entry {
        TString text;
        uint32_t hash;
    };
    std::vector<Entry> strings_;
    // Commands read so far; the script's records beyond are left from earlier code.
    size_t used_ = 0;
    // The next position of the fusion pass, which runs behind the reading.
    size_t fuseAt_ = 0;
};
