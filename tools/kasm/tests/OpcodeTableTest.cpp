// The assembler's opcode table, checked against the opcode map and, once the VM has one,
// against the VM's own opcode enum.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "tools/kasm/OpcodeTable.h"

#if __has_include("vm/Opcodes.h")
#include "vm/Opcodes.h"
#endif

namespace {

using kasm::OpcodeTable;
using kasm::OperandKind;

// The opcodes that have an operation, as ranges of the opcode map.
std::set<int> opcodeMap() {
    // Both ends of a pair belong to the range, so {163, 163} stands for a single opcode. Numbers
    // between the ranges, such as 12 to 19, must have no table entry.
    const std::vector<std::pair<int, int>> ranges = {{1, 11},    {20, 27},   {30, 47},   {50, 54},
                                                     {60, 104},  {110, 121}, {130, 142}, {150, 151},
                                                     {163, 163}, {180, 184}, {189, 190}};
    std::set<int> numbers;
    for (auto [low, high] : ranges)
        for (int n = low; n <= high; ++n) numbers.insert(n);
    return numbers;
}

TEST(KasmOpcodeTable, CoversTheOpcodeMapOnce) {
    std::set<int> numbers;
    std::set<std::string> mnemonics;
    int previous = 0;
    for (const kasm::OpcodeInfo& info : OpcodeTable::all()) {
        // Starting from 0 and demanding a strict rise also rules out a repeated number and an
        // entry for opcode 0.
        EXPECT_GT(info.number, previous) << info.mnemonic << " is out of order";
        previous = info.number;
        EXPECT_TRUE(mnemonics.insert(info.mnemonic).second) << info.mnemonic << " twice";
        numbers.insert(info.number);
        // Compares addresses, not contents: both lookups must return the very entry that all()
        // walks, so a lookup that hands out a copy fails.
        EXPECT_EQ(OpcodeTable::find(info.number), &info);
        EXPECT_EQ(OpcodeTable::find(info.mnemonic), &info);
    }
    // Set equality catches a missing opcode as well as one the map does not list.
    EXPECT_EQ(numbers, opcodeMap());
    EXPECT_EQ(OpcodeTable::find(uint8_t{0}), nullptr);
    EXPECT_EQ(OpcodeTable::find(uint8_t{250}), nullptr);
    // Lookup by mnemonic is case-sensitive.
    EXPECT_EQ(OpcodeTable::find("JMP"), nullptr);
}

TEST(KasmOpcodeTable, OperandKinds) {
    const std::vector<std::pair<OperandKind, std::set<int>>> kinds = {
        {OperandKind::Label, {1, 2, 3, 4, 5, 150, 163}},
        {OperandKind::Index, {45, 46, 80}},
        {OperandKind::Number, {9, 20}},
        {OperandKind::Text, {21, 22}},
    };
    for (const kasm::OpcodeInfo& info : OpcodeTable::all()) {
        // An opcode listed under none of the kinds must take no operand, so giving an opcode an
        // operand means adding its number above.
        OperandKind expected = OperandKind::None;
        for (const auto& [kind, numbers] : kinds)
            if (numbers.count(info.number)) expected = kind;
        EXPECT_EQ(info.operand, expected) << info.mnemonic;
    }
}

// Every fused opcode stands for a sequence that starts with a real opcode; 241 and 243 to 255
// are never produced.
TEST(KasmOpcodeTable, FusedOpcodes) {
    std::set<int> fused;
    for (const kasm::FusedOpcodeInfo& info : OpcodeTable::fused()) {
        fused.insert(info.number);
        EXPECT_NE(OpcodeTable::find(info.original), nullptr) << int(info.number);
        EXPECT_TRUE(info.length == 2 || info.length == 3) << int(info.number);
        EXPECT_EQ(OpcodeTable::findFused(info.number), &info);
    }
    std::set<int> expected;
    // 240 and 242 are also the values of the index prefixes F0 and F2. A prefix follows an opcode,
    // so it is the position of the byte that tells the two uses apart.
    for (int n = 200; n <= 240; ++n) expected.insert(n);
    expected.insert(242);
    EXPECT_EQ(fused, expected);
    // 20 is a plain opcode, and the fused lookup must not answer for it.
    EXPECT_EQ(OpcodeTable::findFused(20), nullptr);
}

#if __has_include("vm/Opcodes.h")

// Both tables are typed separately; a wrong number, name or operand on either side shows here.
TEST(KasmOpcodeTable, MatchesTheVmTable) {
    // The counter is an int because a uint8_t would wrap from 255 to 0 and the loop would never
    // end.
    for (int byte = 0; byte < 256; ++byte) {
        auto op = static_cast<uint8_t>(byte);
        const vm::OpcodeFacts& facts = vm::opcodeFacts(op);
        const kasm::OpcodeInfo* info = OpcodeTable::find(op);
        const kasm::FusedOpcodeInfo* fused = OpcodeTable::findFused(op);
        // Fused opcodes are left out here because the assembler keeps them in a separate table,
        // where find() does not look.
        bool plain = facts.hasOperation() && !facts.isFused();
        // Both presence checks are fatal, so the comparisons below run only when the two tables
        // agree that the opcode exists.
        ASSERT_EQ(info != nullptr, plain) << "opcode " << byte;
        ASSERT_EQ(fused != nullptr, facts.isFused()) << "opcode " << byte;
        if (info) {
            EXPECT_STREQ(facts.name, info->mnemonic) << "opcode " << byte;
            vm::OperandUse expected = vm::OperandUse::none;
            switch (info->operand) {
                case OperandKind::None:
                    expected = vm::OperandUse::none;
                    break;
                case OperandKind::Number:
                    expected = vm::OperandUse::number;
                    break;
                // The VM side has one index use for both kinds. The assembler keeps labels apart
                // since their source text names a command, while the encoded operand is a plain
                // number.
                case OperandKind::Index:
                case OperandKind::Label:
                    expected = vm::OperandUse::index;
                    break;
                case OperandKind::Text:
                    expected = vm::OperandUse::text;
                    break;
            }
            EXPECT_EQ(facts.operand, expected) << info->mnemonic;
        }
        // Both sides must agree on the first opcode of the fused sequence and on how many commands
        // it covers.
        if (fused) {
            EXPECT_EQ(facts.fusedFrom(), fused->original) << "fused opcode " << byte;
            EXPECT_EQ(facts.fusedLength, fused->length) << "fused opcode " << byte;
        }
    }
}

#else

// Keeps the test name in the build without the VM header, so the run reports a skip where the
// comparison would otherwise vanish unnoticed.
TEST(KasmOpcodeTable, MatchesTheVmTable) {
    GTEST_SKIP() << "vm/Opcodes.h is not there; the VM's opcode table cannot be compared";
}

#endif

}  // namespace
