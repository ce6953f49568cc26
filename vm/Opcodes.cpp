#include "vm/Opcodes.h"

#include <array>

namespace vm {

namespace {

using U = OperandUse;

struct Basic {
    uint8_t opcode;
    const char* name;
    OperandUse operand;
    bool jumps = false;
};

constexpr Basic basicOpcodes[] = {
    {opJmp, "jmp", U::index, true},
    {opJt, "jt", U::index, true},
    {opJtk, "jtk", U::index, true},
    {opJf, "jf", U::index, true},
    {opJfk, "jfk", U::index, true},
    {opCall, "call", U::none},
    {opRet, "ret", U::none},
    {opSleep, "sleep", U::none},
    {opLoop, "loop", U::number},
    {opBase, "base", U::none},
    {opWait, "wait", U::none},
    {opPushn, "pushn", U::number},
    {opPushs, "pushs", U::text},
    {opName, "name", U::text},
    {opMark, "mark", U::none},
    {opOne, "one", U::none},
    {opZero, "zero", U::none},
    {opNull, "null", U::none},
    {opPi, "pi", U::none},
    {opDup, "dup", U::none},
    {opSwap, "swap", U::none},
    {opPop, "pop", U::none},
    {opNum, "num", U::none},
    {opStr, "str", U::none},
    {opMember, "member", U::none},
    {opObj, "obj", U::none},
    {opArrlit, "arrlit", U::none},
    {opNewarr, "newarr", U::none},
    {opSetsize, "setsize", U::none},
    {opNameify, "nameify", U::none},
    {opPath, "path", U::none},
    {opNew, "new", U::none},
    {opMakevar, "makevar", U::none},
    {opBool, "bool", U::none},
    {opStl, "stl", U::index},
    {opLdl, "ldl", U::index},
    {opRef, "ref", U::none},
    {opAssign, "assign", U::none},
    {opBind, "bind", U::none},
    {opInc, "inc", U::none},
    {opDec, "dec", U::none},
    {opSetmember, "setmember", U::none},
    {opAdd, "add", U::none},
    {opSub, "sub", U::none},
    {opMul, "mul", U::none},
    {opDiv, "div", U::none},
    {opMod, "mod", U::none},
    {opPow, "pow", U::none},
    {opLand, "land", U::none},
    {opLor, "lor", U::none},
    {opLnot, "lnot", U::none},
    {opNeg, "neg", U::none},
    {opEq, "eq", U::none},
    {opNe, "ne", U::none},
    {opLt, "lt", U::none},
    {opGt, "gt", U::none},
    {opLe, "le", U::none},
    {opGe, "ge", U::none},
    {opBor, "bor", U::none},
    {opBand, "band", U::none},
    {opBxor, "bxor", U::none},
    {opBnot, "bnot", U::none},
    {opInrange, "inrange", U::index},
    {opIn, "in", U::none},
    {opIndexof, "indexof", U::none},
    {opTypeof, "typeof", U::none},
    {opFormat, "format", U::none},
    {opInt, "int", U::none},
    {opAbs, "abs", U::none},
    {opRand, "rand", U::none},
    {opSin, "sin", U::none},
    {opCos, "cos", U::none},
    {opAtan, "atan", U::none},
    {opExp, "exp", U::none},
    {opLog, "log", U::none},
    {opMin, "min", U::none},
    {opMax, "max", U::none},
    {opAngle, "angle", U::none},
    {opDir, "dir", U::none},
    {opDirx, "dirx", U::none},
    {opDiry, "diry", U::none},
    {opFindall, "findall", U::none},
    {opNewref, "newref", U::none},
    {opShl, "shl", U::none},
    {opShr, "shr", U::none},
    {opChr, "chr", U::none},
    {opCmp, "cmp", U::none},
    {opTrim, "trim", U::none},
    {opLen, "len", U::none},
    {opPos, "pos", U::none},
    {opCat, "cat", U::none},
    {opCharat, "charat", U::none},
    {opSubstr, "substr", U::none},
    {opStarts, "starts", U::none},
    {opEnds, "ends", U::none},
    {opTokenize, "tokenize", U::none},
    {opTr, "tr", U::none},
    {opFindallstr, "findallstr", U::none},
    {opAddany, "addany", U::none},
    {opSize, "size", U::none},
    {opElem, "elem", U::none},
    {opSetelem, "setelem", U::none},
    {opElem2, "elem2", U::none},
    {opSetelem2, "setelem2", U::none},
    {opSlice, "slice", U::none},
    {opAppend, "append", U::none},
    {opDelat, "delat", U::none},
    {opRemove, "remove", U::none},
    {opSetorappend, "setorappend", U::none},
    {opInsert, "insert", U::none},
    {opCleararr, "cleararr", U::none},
    {opAdddim, "adddim", U::none},
    {opWith, "with", U::index, true},
    {opEndwith, "endwith", U::none},
    {opForeach, "foreach", U::index, true},
    {opThis, "this", U::none},
    {opThiso, "thiso", U::none},
    {opPlayer, "player", U::none},
    {opPlayero, "playero", U::none},
    {opLevel, "level", U::none},
    {opTemp, "temp", U::none},
    {opParams, "params", U::none},
};

struct Fused {
    uint8_t opcode;
    const char* name;
    OperandUse operand;
    uint8_t length;
    uint8_t sequence[3];
    uint8_t unlessFollowedBy = 0;
    bool takesLastOperand = false;
};

// The operand of a fused command is the one its first command carried (for 242, the slot of the
// absorbed 45, which the fusion pass copies onto the first command). A name's member read as a
// ref is left unfused when a store follows, so that the ref fuses with the store.
constexpr Fused fusedOpcodes[] = {
    {opAddConst, "pushn+add", U::number, 2, {opPushn, opAdd}},
    {opSubConst, "pushn+sub", U::number, 2, {opPushn, opSub}},
    {opMulConst, "pushn+mul", U::number, 2, {opPushn, opMul}},
    {opDivConst, "pushn+div", U::number, 2, {opPushn, opDiv}},
    {opModConst, "pushn+mod", U::number, 2, {opPushn, opMod}},
    {opPowConst, "pushn+pow", U::number, 2, {opPushn, opPow}},
    {opLandConst, "pushn+land", U::number, 2, {opPushn, opLand}},
    {opLorConst, "pushn+lor", U::number, 2, {opPushn, opLor}},
    {opAddAssign, "add+assign", U::none, 2, {opAdd, opAssign}},
    {opSubAssign, "sub+assign", U::none, 2, {opSub, opAssign}},
    {opMulAssign, "mul+assign", U::none, 2, {opMul, opAssign}},
    {opDivAssign, "div+assign", U::none, 2, {opDiv, opAssign}},
    {opModAssign, "mod+assign", U::none, 2, {opMod, opAssign}},
    {opPowAssign, "pow+assign", U::none, 2, {opPow, opAssign}},
    {opLandAssign, "land+assign", U::none, 2, {opLand, opAssign}},
    {opLorAssign, "lor+assign", U::none, 2, {opLor, opAssign}},
    {opAddConstAssign, "pushn+add+assign", U::number, 3, {opPushn, opAdd, opAssign}},
    {opSubConstAssign, "pushn+sub+assign", U::number, 3, {opPushn, opSub, opAssign}},
    {opMulConstAssign, "pushn+mul+assign", U::number, 3, {opPushn, opMul, opAssign}},
    {opDivConstAssign, "pushn+div+assign", U::number, 3, {opPushn, opDiv, opAssign}},
    {opModConstAssign, "pushn+mod+assign", U::number, 3, {opPushn, opMod, opAssign}},
    {opPowConstAssign, "pushn+pow+assign", U::number, 3, {opPushn, opPow, opAssign}},
    {opLandConstAssign, "pushn+land+assign", U::number, 3, {opPushn, opLand, opAssign}},
    {opLorConstAssign, "pushn+lor+assign", U::number, 3, {opPushn, opLor, opAssign}},
    {opLtConst, "pushn+lt", U::number, 2, {opPushn, opLt}},
    {opGtConst, "pushn+gt", U::number, 2, {opPushn, opGt}},
    {opLeConst, "pushn+le", U::number, 2, {opPushn, opLe}},
    {opGeConst, "pushn+ge", U::number, 2, {opPushn, opGe}},
    {opLdlNum, "ldl+num", U::index, 2, {opLdl, opNum}},
    {opLdlStr, "ldl+str", U::index, 2, {opLdl, opStr}},
    {opLdlObj, "ldl+obj", U::index, 2, {opLdl, opObj}},
    {opLdlInc, "ldl+inc+pop", U::index, 3, {opLdl, opInc, opPop}},
    {opLdlDec, "ldl+dec+pop", U::index, 3, {opLdl, opDec, opPop}},
    {opLdlDup, "ldl+dup", U::index, 2, {opLdl, opDup}},
    {opNameMember, "name+member", U::text, 2, {opName, opMember}},
    {opNameObj, "name+obj", U::text, 2, {opName, opObj}},
    {opNameMemberNum, "name+member+num", U::text, 3, {opName, opMember, opNum}},
    {opNameMemberStr, "name+member+str", U::text, 3, {opName, opMember, opStr}},
    {opNameMemberObj, "name+member+obj", U::text, 3, {opName, opMember, opObj}},
    {opNameMemberRef, "name+member+ref", U::text, 3, {opName, opMember, opRef}, opStl},
    {opElemConst, "pushn+elem", U::number, 2, {opPushn, opElem}},
    {opRefStl, "ref+stl", U::index, 2, {opRef, opStl}, 0, true},
};

constexpr std::array<OpcodeFacts, 256> buildTable() {
    std::array<OpcodeFacts, 256> table{};
    for (const Basic& b : basicOpcodes) {
        table[b.opcode].name = b.name;
        table[b.opcode].operand = b.operand;
        table[b.opcode].jumps = b.jumps;
    }
    for (const Fused& f : fusedOpcodes) {
        OpcodeFacts& facts = table[f.opcode];
        facts.name = f.name;
        facts.operand = f.operand;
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
