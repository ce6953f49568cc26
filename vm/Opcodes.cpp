#include "vm/Opcodes.h"

#include <array>

namespace vm {

namespace {

using U = OperandUse;

// The cells each command needs on the stack (its operation ends the run when there are fewer)
// stand after the operand.
struct Basic {
    uint8_t opcode;
    const char* name;
    OperandUse operand;
    uint8_t stackDepth;
    bool jumps = false;
};

constexpr Basic basicOpcodes[] = {
    {opJmp, "jmp", U::index, 0, true},
    {opJt, "jt", U::index, 1, true},
    {opJtk, "jtk", U::index, 1, true},
    {opJf, "jf", U::index, 1, true},
    {opJfk, "jfk", U::index, 1, true},
    {opCall, "call", U::none, 0},
    {opRet, "ret", U::none, 0},
    {opSleep, "sleep", U::none, 1},
    {opLoop, "loop", U::number, 0},
    {opBase, "base", U::none, 0},
    {opWait, "wait", U::none, 3},
    {opPushn, "pushn", U::number, 0},
    {opPushs, "pushs", U::text, 0},
    {opName, "name", U::text, 0},
    {opMark, "mark", U::none, 0},
    {opOne, "one", U::none, 0},
    {opZero, "zero", U::none, 0},
    {opNull, "null", U::none, 0},
    {opPi, "pi", U::none, 0},
    {opDup, "dup", U::none, 1},
    {opSwap, "swap", U::none, 2},
    {opPop, "pop", U::none, 1},
    {opNum, "num", U::none, 1},
    {opStr, "str", U::none, 1},
    {opMember, "member", U::none, 2},
    {opObj, "obj", U::none, 1},
    {opArrlit, "arrlit", U::none, 1},
    {opNewarr, "newarr", U::none, 1},
    {opSetsize, "setsize", U::none, 2},
    {opNameify, "nameify", U::none, 1},
    {opPath, "path", U::none, 1},
    {opNew, "new", U::none, 2},
    {opMakevar, "makevar", U::none, 1},
    {opBool, "bool", U::none, 1},
    {opStl, "stl", U::index, 1},
    {opLdl, "ldl", U::index, 0},
    {opRef, "ref", U::none, 1},
    {opAssign, "assign", U::none, 2},
    {opBind, "bind", U::none, 2},
    {opInc, "inc", U::none, 1},
    {opDec, "dec", U::none, 1},
    {opSetmember, "setmember", U::none, 3},
    {opAdd, "add", U::none, 2},
    {opSub, "sub", U::none, 2},
    {opMul, "mul", U::none, 2},
    {opDiv, "div", U::none, 2},
    {opMod, "mod", U::none, 2},
    {opPow, "pow", U::none, 2},
    {opLand, "land", U::none, 2},
    {opLor, "lor", U::none, 2},
    {opLnot, "lnot", U::none, 1},
    {opNeg, "neg", U::none, 1},
    {opEq, "eq", U::none, 2},
    {opNe, "ne", U::none, 2},
    {opLt, "lt", U::none, 2},
    {opGt, "gt", U::none, 2},
    {opLe, "le", U::none, 2},
    {opGe, "ge", U::none, 2},
    {opBor, "bor", U::none, 2},
    {opBand, "band", U::none, 2},
    {opBxor, "bxor", U::none, 2},
    {opBnot, "bnot", U::none, 1},
    {opInrange, "inrange", U::index, 3},
    {opIn, "in", U::none, 2},
    {opIndexof, "indexof", U::none, 2},
    {opTypeof, "typeof", U::none, 1},
    {opFormat, "format", U::none, 1},
    {opInt, "int", U::none, 1},
    {opAbs, "abs", U::none, 1},
    {opRand, "rand", U::none, 2},
    {opSin, "sin", U::none, 1},
    {opCos, "cos", U::none, 1},
    {opAtan, "atan", U::none, 1},
    {opExp, "exp", U::none, 1},
    {opLog, "log", U::none, 2},
    {opMin, "min", U::none, 2},
    {opMax, "max", U::none, 2},
    {opAngle, "angle", U::none, 2},
    {opDir, "dir", U::none, 2},
    {opDirx, "dirx", U::none, 1},
    {opDiry, "diry", U::none, 1},
    {opFindall, "findall", U::none, 2},
    {opNewref, "newref", U::none, 1},
    {opShl, "shl", U::none, 2},
    {opShr, "shr", U::none, 2},
    {opChr, "chr", U::none, 1},
    {opCmp, "cmp", U::none, 2},
    {opTrim, "trim", U::none, 1},
    {opLen, "len", U::none, 1},
    {opPos, "pos", U::none, 2},
    {opCat, "cat", U::none, 2},
    {opCharat, "charat", U::none, 2},
    {opSubstr, "substr", U::none, 3},
    {opStarts, "starts", U::none, 2},
    {opEnds, "ends", U::none, 2},
    {opTokenize, "tokenize", U::none, 2},
    {opTr, "tr", U::none, 1},
    {opFindallstr, "findallstr", U::none, 2},
    {opAddany, "addany", U::none, 2},
    {opSize, "size", U::none, 1},
    {opElem, "elem", U::none, 2},
    {opSetelem, "setelem", U::none, 3},
    {opElem2, "elem2", U::none, 3},
    {opSetelem2, "setelem2", U::none, 4},
    {opSlice, "slice", U::none, 3},
    {opAppend, "append", U::none, 2},
    {opDelat, "delat", U::none, 2},
    {opRemove, "remove", U::none, 2},
    {opSetorappend, "setorappend", U::none, 3},
    {opInsert, "insert", U::none, 3},
    {opCleararr, "cleararr", U::none, 1},
    {opAdddim, "adddim", U::none, 2},
    {opWith, "with", U::index, 1, true},
    {opEndwith, "endwith", U::none, 0},
    {opForeach, "foreach", U::index, 3, true},
    {opThis, "this", U::none, 0},
    {opThiso, "thiso", U::none, 0},
    {opPlayer, "player", U::none, 0},
    {opPlayero, "playero", U::none, 0},
    {opLevel, "level", U::none, 0},
    {opTemp, "temp", U::none, 0},
    {opParams, "params", U::none, 0},
};

struct Fused {
    uint8_t opcode;
    const char* name;
    OperandUse operand;
    uint8_t stackDepth;
    uint8_t length;
    uint8_t sequence[3];
    uint8_t unlessFollowedBy = 0;
    bool takesLastOperand = false;
};

// The operand of a fused command is the one its first command carried (for 242, the slot of the
// absorbed 45, which the fusion pass copies onto the first command). A name's member read as a
// ref is left unfused when a store follows, so that the ref fuses with the store.
constexpr Fused fusedOpcodes[] = {
    {opAddConst, "pushn+add", U::number, 1, 2, {opPushn, opAdd}},
    {opSubConst, "pushn+sub", U::number, 1, 2, {opPushn, opSub}},
    {opMulConst, "pushn+mul", U::number, 1, 2, {opPushn, opMul}},
    {opDivConst, "pushn+div", U::number, 1, 2, {opPushn, opDiv}},
    {opModConst, "pushn+mod", U::number, 1, 2, {opPushn, opMod}},
    {opPowConst, "pushn+pow", U::number, 1, 2, {opPushn, opPow}},
    {opLandConst, "pushn+land", U::number, 1, 2, {opPushn, opLand}},
    {opLorConst, "pushn+lor", U::number, 1, 2, {opPushn, opLor}},
    {opAddAssign, "add+assign", U::none, 3, 2, {opAdd, opAssign}},
    {opSubAssign, "sub+assign", U::none, 3, 2, {opSub, opAssign}},
    {opMulAssign, "mul+assign", U::none, 3, 2, {opMul, opAssign}},
    {opDivAssign, "div+assign", U::none, 3, 2, {opDiv, opAssign}},
    {opModAssign, "mod+assign", U::none, 3, 2, {opMod, opAssign}},
    {opPowAssign, "pow+assign", U::none, 3, 2, {opPow, opAssign}},
    {opLandAssign, "land+assign", U::none, 3, 2, {opLand, opAssign}},
    {opLorAssign, "lor+assign", U::none, 3, 2, {opLor, opAssign}},
    {opAddConstAssign, "pushn+add+assign", U::number, 2, 3, {opPushn, opAdd, opAssign}},
    {opSubConstAssign, "pushn+sub+assign", U::number, 2, 3, {opPushn, opSub, opAssign}},
    {opMulConstAssign, "pushn+mul+assign", U::number, 2, 3, {opPushn, opMul, opAssign}},
    {opDivConstAssign, "pushn+div+assign", U::number, 2, 3, {opPushn, opDiv, opAssign}},
    {opModConstAssign, "pushn+mod+assign", U::number, 2, 3, {opPushn, opMod, opAssign}},
    {opPowConstAssign, "pushn+pow+assign", U::number, 2, 3, {opPushn, opPow, opAssign}},
    {opLandConstAssign, "pushn+land+assign", U::number, 2, 3, {opPushn, opLand, opAssign}},
    {opLorConstAssign, "pushn+lor+assign", U::number, 2, 3, {opPushn, opLor, opAssign}},
    {opLtConst, "pushn+lt", U::number, 1, 2, {opPushn, opLt}},
    {opGtConst, "pushn+gt", U::number, 1, 2, {opPushn, opGt}},
    {opLeConst, "pushn+le", U::number, 1, 2, {opPushn, opLe}},
    {opGeConst, "pushn+ge", U::number, 1, 2, {opPushn, opGe}},
    {opLdlNum, "ldl+num", U::index, 0, 2, {opLdl, opNum}},
    {opLdlStr, "ldl+str", U::index, 0, 2, {opLdl, opStr}},
    {opLdlObj, "ldl+obj", U::index, 0, 2, {opLdl, opObj}},
    {opLdlInc, "ldl+inc+pop", U::index, 0, 3, {opLdl, opInc, opPop}},
    {opLdlDec, "ldl+dec+pop", U::index, 0, 3, {opLdl, opDec, opPop}},
    {opLdlDup, "ldl+dup", U::index, 0, 2, {opLdl, opDup}},
    {opNameMember, "name+member", U::text, 1, 2, {opName, opMember}},
    {opNameObj, "name+obj", U::text, 0, 2, {opName, opObj}},
    {opNameMemberNum, "name+member+num", U::text, 1, 3, {opName, opMember, opNum}},
    {opNameMemberStr, "name+member+str", U::text, 1, 3, {opName, opMember, opStr}},
    {opNameMemberObj, "name+member+obj", U::text, 1, 3, {opName, opMember, opObj}},
    {opNameMemberRef, "name+member+ref", U::text, 1, 3, {opName, opMember, opRef}, opStl},
    {opElemConst, "pushn+elem", U::number, 1, 2, {opPushn, opElem}},
    {opRefStl, "ref+stl", U::index, 1, 2, {opRef, opStl}, 0, true},
};

constexpr std::array<OpcodeFacts, 256> buildTable() {
    std::array<OpcodeFacts, 256> table{};
    for (const Basic& b : basicOpcodes) {
        table[b.opcode].name = b.name;
        table[b.opcode].operand = b.operand;
        table[b.opcode].stackDepth = b.stackDepth;
        table[b.opcode].jumps = b.jumps;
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

constexpr size_t fusedCount = std::size(fusedOpcodes);

// The fused opcodes ordered by first opcode, then longest first, then table order; for each
// first opcode where its run begins and how long it is.
struct FusionIndex {
    std::array<uint8_t, fusedCount> order{};
    std::array<uint8_t, 256> start{};
    std::array<uint8_t, 256> count{};
};

constexpr FusionIndex buildFusionIndex() {
    FusionIndex index;
    size_t at = 0;
    for (int first = 0; first < 256; ++first) {
        index.start[static_cast<size_t>(first)] = static_cast<uint8_t>(at);
        for (int length = 3; length >= 2; --length) {
            for (const Fused& f : fusedOpcodes) {
                if (f.sequence[0] != first || f.length != length) continue;
                index.order[at++] = f.opcode;
                ++index.count[static_cast<size_t>(first)];
            }
        }
    }
    return index;
}

constexpr FusionIndex fusionIndex = buildFusionIndex();
static_assert(fusionIndex.start[255] + fusionIndex.count[255] == fusedCount,
              "every fused sequence is two or three commands long");

}  // namespace

namespace opcode_detail {
constinit const std::array<OpcodeFacts, 256> table = buildTable();
}

std::span<const uint8_t> fusionsStartingWith(uint8_t opcode) {
    return std::span<const uint8_t>(fusionIndex.order.data() + fusionIndex.start[opcode], fusionIndex.count[opcode]);
}

}  // namespace vm
