/*
 * Holds the opcode tables as constant arrays and answers lookups in them by number or by mnemonic.
 * Lookups by number go through an index over all 256 byte values, built from the arrays on first
 * use; a lookup by mnemonic walks the array. Results are pointers or spans into the arrays, so
 * they stay valid for the whole run and need no release. Ordinary and fused numbers do not
 * overlap, so a byte is found by at most one of the two number lookups.
 */
#include "tools/kasm/OpcodeTable.h"

#include <array>

namespace kasm {

namespace {

using K = OperandKind;

// A new row belongs at its place by number, because all() hands the array out as it stands and
// promises opcode order. Number and mnemonic must both be unique: with a repeated number the index
// keeps the last row, with a repeated mnemonic the search stops at the first. Numbers left out,
// such as 12, make find return null.
constexpr OpcodeInfo opcodes[] = {
    // control flow and runs
    {1, "jmp", K::Label},
    {2, "jt", K::Label},
    {3, "jtk", K::Label},
    {4, "jf", K::Label},
    {5, "jfk", K::Label},
    {6, "call", K::None},
    {7, "ret", K::None},
    {8, "sleep", K::None},
    {9, "loop", K::Number},
    {10, "base", K::None},
    {11, "wait", K::None},
    // pushing values
    {20, "pushn", K::Number},
    {21, "pushs", K::Text},
    {22, "name", K::Text},
    {23, "mark", K::None},
    {24, "one", K::None},
    {25, "zero", K::None},
    {26, "null", K::None},
    {27, "pi", K::None},
    // stack handling, conversions, variables, arrays
    {30, "dup", K::None},
    {31, "swap", K::None},
    {32, "pop", K::None},
    {33, "num", K::None},
    {34, "str", K::None},
    {35, "member", K::None},
    {36, "obj", K::None},
    {37, "arrlit", K::None},
    {38, "newarr", K::None},
    {39, "setsize", K::None},
    {40, "nameify", K::None},
    {41, "path", K::None},
    {42, "new", K::None},
    {43, "makevar", K::None},
    {44, "bool", K::None},
    {45, "stl", K::Index},
    {46, "ldl", K::Index},
    {47, "ref", K::None},
    // assignment
    {50, "assign", K::None},
    {51, "bind", K::None},
    {52, "inc", K::None},
    {53, "dec", K::None},
    {54, "setmember", K::None},
    // arithmetic and logic
    {60, "add", K::None},
    {61, "sub", K::None},
    {62, "mul", K::None},
    {63, "div", K::None},
    {64, "mod", K::None},
    {65, "pow", K::None},
    {66, "land", K::None},
    {67, "lor", K::None},
    {68, "lnot", K::None},
    {69, "neg", K::None},
    // comparison, bits, searching
    {70, "eq", K::None},
    {71, "ne", K::None},
    {72, "lt", K::None},
    {73, "gt", K::None},
    {74, "le", K::None},
    {75, "ge", K::None},
    {76, "bor", K::None},
    {77, "band", K::None},
    {78, "bxor", K::None},
    {79, "bnot", K::None},
    {80, "inrange", K::Index},
    {81, "in", K::None},
    {82, "indexof", K::None},
    {83, "typeof", K::None},
    {84, "format", K::None},
    // maths
    {85, "int", K::None},
    {86, "abs", K::None},
    {87, "rand", K::None},
    {88, "sin", K::None},
    {89, "cos", K::None},
    {90, "atan", K::None},
    {91, "exp", K::None},
    {92, "log", K::None},
    {93, "min", K::None},
    {94, "max", K::None},
    {95, "angle", K::None},
    {96, "dir", K::None},
    {97, "dirx", K::None},
    {98, "diry", K::None},
    {99, "findall", K::None},
    {100, "newref", K::None},
    {101, "shl", K::None},
    {102, "shr", K::None},
    {103, "chr", K::None},
    {104, "cmp", K::None},
    // texts
    {110, "trim", K::None},
    {111, "len", K::None},
    {112, "pos", K::None},
    {113, "cat", K::None},
    {114, "charat", K::None},
    {115, "substr", K::None},
    {116, "starts", K::None},
    {117, "ends", K::None},
    {118, "tokenize", K::None},
    {119, "tr", K::None},
    {120, "findallstr", K::None},
    {121, "addany", K::None},
    // array elements
    {130, "size", K::None},
    {131, "elem", K::None},
    {132, "setelem", K::None},
    {133, "elem2", K::None},
    {134, "setelem2", K::None},
    {135, "slice", K::None},
    {136, "append", K::None},
    {137, "delat", K::None},
    {138, "remove", K::None},
    {139, "setorappend", K::None},
    {140, "insert", K::None},
    {141, "cleararr", K::None},
    {142, "adddim", K::None},
    // scopes and loops
    {150, "with", K::Label},
    {151, "endwith", K::None},
    {163, "foreach", K::Label},
    // current objects
    {180, "this", K::None},
    {181, "thiso", K::None},
    {182, "player", K::None},
    {183, "playero", K::None},
    {184, "level", K::None},
    {189, "temp", K::None},
    {190, "params", K::None},
};

// {216, 20, 3} covers three commands, the first of which was a pushn (20); {208, 60, 2} starts
// with the operation itself, an add. 240 and 242 are also prefix bytes for isPrefix: as fused
// opcodes they stand on loaded commands, as prefixes in stored code, so the context decides the
// meaning.
constexpr FusedOpcodeInfo fusedOpcodes[] = {
    // push a constant, then operate
    {200, 20, 2},
    {201, 20, 2},
    {202, 20, 2},
    {203, 20, 2},
    {204, 20, 2},
    {205, 20, 2},
    {206, 20, 2},
    {207, 20, 2},
    // operate, then assign
    {208, 60, 2},
    {209, 61, 2},
    {210, 62, 2},
    {211, 63, 2},
    {212, 64, 2},
    {213, 65, 2},
    {214, 66, 2},
    {215, 67, 2},
    // push a constant, operate, assign
    {216, 20, 3},
    {217, 20, 3},
    {218, 20, 3},
    {219, 20, 3},
    {220, 20, 3},
    {221, 20, 3},
    {222, 20, 3},
    {223, 20, 3},
    // compare with a constant
    {224, 20, 2},
    {225, 20, 2},
    {226, 20, 2},
    {227, 20, 2},
    // local slots
    {228, 46, 2},
    {229, 46, 2},
    {230, 46, 2},
    {231, 46, 3},
    {232, 46, 3},
    {233, 46, 2},
    // names
    {234, 22, 2},
    {235, 22, 2},
    {236, 22, 3},
    {237, 22, 3},
    {238, 22, 3},
    {239, 22, 3},
    // array element with a constant index
    {240, 20, 2},
    // store into a local slot without resolving
    {242, 47, 2},
};

// Index of every byte value into `opcodes`, -1 for none; built once.
struct ByNumber {
    // Signed 16-bit entries leave room for -1 beside any row number.
    std::array<int16_t, 256> index{};
    std::array<int16_t, 256> fusedIndex{};
    ByNumber() {
        // Must come before the loops: a zero left in place would point to row 0, so an unknown
        // byte would look like jmp.
        index.fill(-1);
        fusedIndex.fill(-1);
        for (size_t i = 0; i < std::size(opcodes); ++i) index[opcodes[i].number] = static_cast<int16_t>(i);
        for (size_t i = 0; i < std::size(fusedOpcodes); ++i)
            fusedIndex[fusedOpcodes[i].number] = static_cast<int16_t>(i);
    }
};

const ByNumber& byNumber() {
    // Built on the first call, once even with several threads, and only read afterwards.
    static const ByNumber table;
    return table;
}

}  // namespace

std::span<const OpcodeInfo> OpcodeTable::all() {
    return opcodes;
}

const OpcodeInfo* OpcodeTable::find(uint8_t number) {
    // A uint8_t cannot leave the 256 entries, so no range check is needed. 20 gives row 11, pushn;
    // 12 gives -1 and so null.
    int i = byNumber().index[number];
    return i < 0 ? nullptr : &opcodes[i];
}

const OpcodeInfo* OpcodeTable::find(std::string_view mnemonic) {
    // The comparison covers the whole word and its case, so "Pop" and "po" find nothing.
    for (const OpcodeInfo& info : opcodes)
        if (mnemonic == info.mnemonic) return &info;
    return nullptr;
}

std::span<const FusedOpcodeInfo> OpcodeTable::fused() {
    return fusedOpcodes;
}

const FusedOpcodeInfo* OpcodeTable::findFused(uint8_t number) {
    int i = byNumber().fusedIndex[number];
    return i < 0 ? nullptr : &fusedOpcodes[i];
}

}  // namespace kasm
