// The assembler's own table of script opcodes: number, mnemonic and the operand each one reads.
// It is typed here on purpose rather than taken from the VM's enum, so that a wrong number on
// either side shows up as a disagreement between the two tables.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace kasm {

// Which field of a command an opcode reads.
enum class OperandKind : uint8_t {
    None,    // no operand
    Number,  // the number operand
    Index,   // the number operand as a whole number (a local slot or a mode)
    Label,   // the number operand as a command index (a jump target)
    Text,    // the text operand
};

struct OpcodeInfo {
    uint8_t number;
    const char* mnemonic;
    OperandKind operand;
};

// A fused opcode the loader puts on the first command of a sequence, with the opcode that
// command had before and the number of commands the fused one stands for.
struct FusedOpcodeInfo {
    uint8_t number;
    uint8_t original;
    uint8_t length;
};

class OpcodeTable {
public:
    // Every opcode with an operation, in opcode order.
    static std::span<const OpcodeInfo> all();
    // The opcode of that number, or null.
    static const OpcodeInfo* find(uint8_t number);
    // The opcode of that mnemonic (exact, lower case), or null.
    static const OpcodeInfo* find(std::string_view mnemonic);

    // Every fused opcode, in opcode order.
    static std::span<const FusedOpcodeInfo> fused();
    // The fused opcode of that number, or null.
    static const FusedOpcodeInfo* findFused(uint8_t number);

    // Bytes 240 to 246 give an operand to the current command instead of starting one.
    static bool isPrefix(uint8_t byte) { return byte >= 240 && byte <= 246; }
};

}  // namespace kasm
