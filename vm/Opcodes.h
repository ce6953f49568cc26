// The opcodes of compiled script code and the facts about each: its name, the operand field it
// reads and, for a fused opcode, the command sequence it stands for. The loader, the fusion
// pass, the writer and the disassembler all read this one table; the fusion pass takes its
// sequences from it, longest first.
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

namespace opcode_detail {
extern const std::array<OpcodeFacts, 256> table;
}

// The facts of every byte value.
inline const OpcodeFacts& opcodeFacts(uint8_t opcode) {
    return opcode_detail::table[opcode];
}

// The fused opcodes whose sequence begins with the opcode, longest sequence first (in table
// order among equal lengths): the first whose sequence matches is the one to take.
std::span<const uint8_t> fusionsStartingWith(uint8_t opcode);

}  // namespace vm
