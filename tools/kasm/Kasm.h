// The script assembler: a readable text form to compiled script bytes (".code"), and the raw
// disassembly back to that text form.
//
// Text form, one statement per line, ';' starting a comment:
//   [label:] mnemonic [operand] [!prefix]   a command; operands are numbers, "texts" or labels
//   [label:] op N [operand] [!prefix]       a command with any opcode byte N
//   callf "f" / callm "f"                   name "f"; call   /   name "f"; member; call
//   .proc a b                               mark; name "b"; name "a"; bind; base
//   .events name... | number                the header word (event names or a number)
//   .func "stored name" label|index         a function-table entry
//   .bytes F4 FF "text"                     raw bytes
//   .segment T [len=N] | .segment raw       an explicit segment (declared length) or bare bytes
// Without .segment the output is segments 1 to 4 with an automatic string table, written the
// way the script writer writes them.
#pragma once

#include <string>
#include <string_view>

#include "base/TString.h"

namespace kasm {

struct AssembleResult {
    bool ok = false;
    // The compiled script when ok.
    std::string bytes;
    // "file:line: message" when not ok.
    std::string error;
    int line = 0;

    // The compiled script as the engine's string.
    TString code() const { return TString(bytes.data(), static_cast<int>(bytes.size())); }
};

// Assembles the text; fileName only labels error messages.
AssembleResult assemble(std::string_view text, std::string_view fileName = "input");

// The text form of compiled script bytes, command by command as they are stored (no fusion).
// Any bytes give valid assembler input, and assembling it gives back the same bytes.
std::string disassembleRaw(std::string_view bytes);

}  // namespace kasm
