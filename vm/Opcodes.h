// The opcodes of compiled script code and the facts about each: its name, the operand field it
// reads, the cells it needs on the stack and, for a fused opcode, the command sequence it stands
// for. The loader, the fusion pass, the interpreter's dispatch, the writer and the disassembler
// all read this one table; the fusion pass takes its sequences from it, longest first.
//
// Opcodes 1 to 190 are what compiled code contains. 200 to 240 and 242 are fused opcodes: the
// loader puts them on the first command of a frequent sequence and leaves the other commands in
// place, so they exist only in memory. Every other byte value is a command without an
// operation.
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace vm {

enum Opcode : uint8_t {
    // control flow and runs: InstructionsFlow.cpp
    opJmp = 1,
    opJt = 2,
    opJtk = 3,
    opJf = 4,
    opJfk = 5,
    opCall = 6,
    opRet = 7,
    opSleep = 8,
    opLoop = 9,
    opBase = 10,
    opWait = 11,
    // pushing values: InstructionsStack.cpp
    opPushn = 20,
    opPushs = 21,
    opName = 22,
    opMark = 23,
    opOne = 24,
    opZero = 25,
    opNull = 26,
    opPi = 27,
    // stack, conversions, members: InstructionsStack.cpp
    opDup = 30,
    opSwap = 31,
    opPop = 32,
    opNum = 33,
    opStr = 34,
    opMember = 35,
    opObj = 36,
    // making arrays: InstructionsText.cpp
    opArrlit = 37,
    opNewarr = 38,
    opSetsize = 39,
    // names, objects, variables, local slots: InstructionsStack.cpp
    opNameify = 40,
    opPath = 41,
    opNew = 42,
    opMakevar = 43,
    opBool = 44,
    opStl = 45,
    opLdl = 46,
    opRef = 47,
    // assignment: InstructionsStack.cpp
    opAssign = 50,
    opBind = 51,
    opInc = 52,
    opDec = 53,
    opSetmember = 54,
    // arithmetic and logic: InstructionsMath.cpp
    opAdd = 60,
    opSub = 61,
    opMul = 62,
    opDiv = 63,
    opMod = 64,
    opPow = 65,
    opLand = 66,
    opLor = 67,
    opLnot = 68,
    opNeg = 69,
    // comparison, bits, searching, formatting: InstructionsMath.cpp
    opEq = 70,
    opNe = 71,
    opLt = 72,
    opGt = 73,
    opLe = 74,
    opGe = 75,
    opBor = 76,
    opBand = 77,
    opBxor = 78,
    opBnot = 79,
    opInrange = 80,
    opIn = 81,
    opIndexof = 82,
    opTypeof = 83,
    opFormat = 84,
    // maths and conversions: InstructionsMath.cpp
    opInt = 85,
    opAbs = 86,
    opRand = 87,
    opSin = 88,
    opCos = 89,
    opAtan = 90,
    opExp = 91,
    opLog = 92,
    opMin = 93,
    opMax = 94,
    opAngle = 95,
    opDir = 96,
    opDirx = 97,
    opDiry = 98,
    opFindall = 99,
    opNewref = 100,
    opShl = 101,
    opShr = 102,
    opChr = 103,
    opCmp = 104,
    // text: InstructionsText.cpp
    opTrim = 110,
    opLen = 111,
    opPos = 112,
    opCat = 113,
    opCharat = 114,
    opSubstr = 115,
    opStarts = 116,
    opEnds = 117,
    opTokenize = 118,
    opTr = 119,
    opFindallstr = 120,
    opAddany = 121,
    // arrays: InstructionsText.cpp
    opSize = 130,
    opElem = 131,
    opSetelem = 132,
    opElem2 = 133,
    opSetelem2 = 134,
    opSlice = 135,
    opAppend = 136,
    opDelat = 137,
    opRemove = 138,
    opSetorappend = 139,
    opInsert = 140,
    opCleararr = 141,
    opAdddim = 142,
    // scopes and loops: InstructionsFlow.cpp
    opWith = 150,
    opEndwith = 151,
    opForeach = 163,
    // current objects: InstructionsStack.cpp
    opThis = 180,
    opThiso = 181,
    opPlayer = 182,
    opPlayero = 183,
    opLevel = 184,
    opTemp = 189,
    opParams = 190,

    // Every fused opcode runs in InstructionsFused.cpp.
    // fused: push a constant, then operate (20 c, 60..67)
    opAddConst = 200,
    opSubConst = 201,
    opMulConst = 202,
    opDivConst = 203,
    opModConst = 204,
    opPowConst = 205,
    opLandConst = 206,
    opLorConst = 207,
    // fused: operate, then assign (60..67, 50)
    opAddAssign = 208,
    opSubAssign = 209,
    opMulAssign = 210,
    opDivAssign = 211,
    opModAssign = 212,
    opPowAssign = 213,
    opLandAssign = 214,
    opLorAssign = 215,
    // fused: push a constant, operate, assign (20 c, 60..67, 50)
    opAddConstAssign = 216,
    opSubConstAssign = 217,
    opMulConstAssign = 218,
    opDivConstAssign = 219,
    opModConstAssign = 220,
    opPowConstAssign = 221,
    opLandConstAssign = 222,
    opLorConstAssign = 223,
    // fused: compare with a constant (20 c, 72..75)
    opLtConst = 224,
    opGtConst = 225,
    opLeConst = 226,
    opGeConst = 227,
    // fused: local slots (46 n, ...)
    opLdlNum = 228,
    opLdlStr = 229,
    opLdlObj = 230,
    opLdlInc = 231,
    opLdlDec = 232,
    opLdlDup = 233,
    // fused: names (22 name, ...)
    opNameMember = 234,
    opNameObj = 235,
    opNameMemberNum = 236,
    opNameMemberStr = 237,
    opNameMemberObj = 238,
    opNameMemberRef = 239,
    // fused: array element at a constant index (20 c, 131)
    opElemConst = 240,
    // fused: store the top cell into a local slot (47, 45 n)
    opRefStl = 242,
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

inline constexpr Basic basicOpcodes[] = {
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
inline constexpr Fused fusedOpcodes[] = {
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
