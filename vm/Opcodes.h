// The opcodes of compiled script code and the facts about each: its name, the operand field it
// reads, the cells it needs on the stack and, for a fused opcode, the command sequence it stands
// for, all taken from the one list of opcodes (vm/OpcodeList.h). The loader, the fusion pass, the
// interpreter's dispatch, the writer and the disassembler all read this one table; the fusion pass
// takes its sequences from it, longest first.
//
// Opcodes 1 to 190 are what compiled code contains. 200 to 240 and 242 are fused opcodes: the
// loader puts them on the first command of a frequent sequence and leaves the other commands in
// place, so they exist only in memory. Every other byte value is a command without an
// operation.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "vm/OpcodeList.h"

namespace vm {

enum Opcode : uint8_t {
#define VM_ENUMERATOR(Name, byte, ...) op##Name = byte,
    VM_OPCODES(VM_ENUMERATOR, VM_ENUMERATOR)
#undef VM_ENUMERATOR
};

// Which field of a command an opcode reads.
enum class OperandUse : uint8_t {
    none,
    number,  // the number operand
    index,   // the number operand as a whole number: a command index, a local slot or a mode
    text,    // the text operand
};

struct OpcodeFacts {
    // Lower-case name; null for a byte without an operation.
    const char* name = nullptr;
    OperandUse operand = OperandUse::none;
    // The cells the command needs on the stack: with fewer, the interpreter ends the run before
    // the operation starts.
    uint8_t stackDepth = 0;
    // For a fused opcode the number of commands it stands for (2 or 3) and those commands'
    // opcodes; 0 for every other opcode.
    uint8_t fusedLength = 0;
    uint8_t sequence[3] = {0, 0, 0};
    // A fused sequence is not taken when the command right after it has this opcode (0: none),
    // so that the later commands can fuse with that one instead.
    uint8_t unlessFollowedBy = 0;
    // The fused command takes the number operand of the sequence's last command.
    bool takesLastOperand = false;
    // The command may jump to the command its number operand names (vm::jumpTo); a jump to its
    // own position or before it counts towards the loop limit.
    bool jumps = false;
    // Some fused sequence begins with this opcode.
    bool startsFusion = false;

    bool hasOperation() const { return name != nullptr; }
    bool isFused() const { return fusedLength != 0; }
    // The opcode a fused command had before fusion.
    uint8_t fusedFrom() const { return sequence[0]; }
};

// The table, kept here so that the facts of a known opcode are known at compile time.
namespace opcode_detail {

// A row's operand: a target is a command index the command may jump to.
enum class ListOperand : uint8_t { none, number, index, target, text };

constexpr OperandUse operandUse(ListOperand operand) {
    switch (operand) {
        case ListOperand::none:
            return OperandUse::none;
        case ListOperand::number:
            return OperandUse::number;
        case ListOperand::index:
        case ListOperand::target:
            return OperandUse::index;
        case ListOperand::text:
            break;
    }
    return OperandUse::text;
}

struct Basic {
    uint8_t opcode;
    const char* name;
    ListOperand operand;
    uint8_t stackDepth;
};

#define VM_NO_ROW(...)

inline constexpr Basic basicOpcodes[] = {
#define VM_BASIC_ROW(Name, byte, text, operand, cells, ...) {op##Name, text, ListOperand::operand, cells},
    VM_OPCODES(VM_BASIC_ROW, VM_NO_ROW)
#undef VM_BASIC_ROW
};

// The opcodes of a fused row's sequence, written in the row as (first, second[, third]).
struct Sequence {
    uint8_t opcodes[3];
    uint8_t length;
    constexpr Sequence(uint8_t first, uint8_t second, uint8_t third = 0)
        : opcodes{first, second, third}, length(third ? 3 : 2) {}
};

struct Fused {
    uint8_t opcode;
    const char* name;
    OperandUse operand;
    uint8_t stackDepth;
    uint8_t length;
    uint8_t sequence[3];
    uint8_t unlessFollowedBy;
    bool takesLastOperand;
    constexpr Fused(uint8_t byte, const char* text, ListOperand use, uint8_t cells, Sequence commands,
                    uint8_t unlessBefore, bool lastOperand)
        : opcode(byte),
          name(text),
          operand(operandUse(use)),
          stackDepth(cells),
          length(commands.length),
          sequence{commands.opcodes[0], commands.opcodes[1], commands.opcodes[2]},
          unlessFollowedBy(unlessBefore),
          takesLastOperand(lastOperand) {}
};

inline constexpr Fused fusedOpcodes[] = {
#define VM_FUSED_ROW(Name, byte, text, operand, cells, step, nameStep, sequence, unlessFollowedBy, \
                     takesLastOperand)                                                             \
    {op##Name, text, ListOperand::operand, cells, Sequence sequence, unlessFollowedBy, takesLastOperand},
    VM_OPCODES(VM_NO_ROW, VM_FUSED_ROW)
#undef VM_FUSED_ROW
#undef VM_NO_ROW
};

// No two rows share a byte: the enum would take both without a word.
constexpr bool eachByteOnce() {
    bool seen[256] = {};
    for (const Basic& b : basicOpcodes) {
        if (seen[b.opcode]) return false;
        seen[b.opcode] = true;
    }
    for (const Fused& f : fusedOpcodes) {
        if (seen[f.opcode]) return false;
        seen[f.opcode] = true;
    }
    return true;
}
static_assert(eachByteOnce(), "two opcodes of vm/OpcodeList.h share a byte");

constexpr std::array<OpcodeFacts, 256> buildTable() {
    std::array<OpcodeFacts, 256> table{};
    for (const Basic& b : basicOpcodes) {
        table[b.opcode].name = b.name;
        table[b.opcode].operand = operandUse(b.operand);
        table[b.opcode].stackDepth = b.stackDepth;
        table[b.opcode].jumps = b.operand == ListOperand::target;
    }
    for (const Fused& f : fusedOpcodes) {
        OpcodeFacts& facts = table[f.opcode];
        facts.name = f.name;
        facts.operand = f.operand;
        facts.stackDepth = f.stackDepth;
        facts.fusedLength = f.length;
        for (int i = 0; i < 3; ++i) facts.sequence[i] = f.sequence[i];
        facts.unlessFollowedBy = f.unlessFollowedBy;
        facts.takesLastOperand = f.takesLastOperand;
        table[f.sequence[0]].startsFusion = true;
    }
    return table;
}

inline constexpr std::array<OpcodeFacts, 256> table = buildTable();

}  // namespace opcode_detail

// The facts of every byte value.
constexpr const OpcodeFacts& opcodeFacts(uint8_t opcode) {
    return opcode_detail::table[opcode];
}

// The fused opcodes whose sequence begins with the two opcodes, longest sequence first (in table
// order among equal lengths): the first whose sequence matches is the one to take.
std::span<const uint8_t> fusionsStartingWith(uint8_t first, uint8_t second);

}  // namespace vm
