// The one list of opcodes: a row per opcode, from which the enum and the facts table
// (vm/Opcodes.h), each instruction group's share of the dispatch table (Instructions*.cpp) and
// the interpreter's label tables and switches (Interpreter.cpp) are all expanded. A new opcode is
// a row in the group of the file that runs it plus its operation there, run<Name>; the byte
// values are the compiled script format and never change.
//
// A row of a plain opcode:  OP(Name, byte, text, operand, cells, step, nameStep)
// A row of a fused opcode:  FUSED(Name, byte, text, operand, cells, step, nameStep, sequence,
//                                 unlessFollowedBy, takesLastOperand)
//   Name      the enumerator is op<Name>; its operation is run<Name> in its group's file
//   byte      the opcode
//   text      its lower-case name (a fused one's names the sequence it stands for)
//   operand   the command field it reads: none, number, index (a whole number: a local slot or a
//             mode), target (a command index it may jump to, vm::jumpTo) or text
//   cells     the cells it needs on the stack; with fewer the run ends before the operation
//   step      where TScriptMachineImpl::run starts the command: one of its own steps, or generic
//             (the operation through the dispatch table)
//   nameStep  where run starts a name command marked to run this opcode's commands with it
//             (TScriptCom::alsoRuns); generic when no such mark exists
//   sequence  the opcodes of the commands a fused opcode stands for, in order (2 or 3)
//   unlessFollowedBy   the sequence is not fused when the command after it has this opcode (0:
//             none), so that its last commands can fuse with that one instead
//   takesLastOperand   the fused command takes the number operand of the sequence's last command
//
// The fusion pass prefers the longer of two sequences that match, then the earlier row: keep the
// fused rows' order.
#pragma once

// clang-format off

// Control flow, runs, scopes and loops: InstructionsFlow.cpp.
#define VM_FLOW_OPCODES(OP)                                                     \
    OP(Jmp,         1,   "jmp",         target, 0, jmp,             generic)    \
    OP(Jt,          2,   "jt",          target, 1, generic,         generic)    \
    OP(Jtk,         3,   "jtk",         target, 1, generic,         generic)    \
    OP(Jf,          4,   "jf",          target, 1, jf,              generic)    \
    OP(Jfk,         5,   "jfk",         target, 1, generic,         generic)    \
    OP(Call,        6,   "call",        none,   0, generic,         namedCall)  \
    OP(Ret,         7,   "ret",         none,   0, ret,             generic)    \
    OP(Sleep,       8,   "sleep",       none,   1, generic,         generic)    \
    OP(Loop,        9,   "loop",        number, 0, loop,            generic)    \
    OP(Base,        10,  "base",        none,   0, generic,         generic)    \
    OP(Wait,        11,  "wait",        none,   3, generic,         generic)    \
    OP(With,        150, "with",        target, 1, generic,         generic)    \
    OP(Endwith,     151, "endwith",     none,   0, generic,         generic)    \
    OP(Foreach,     163, "foreach",     target, 3, generic,         generic)

// Pushed values, the stack, conversions, members, names, variables, local slots, assignment, the
// current objects: InstructionsStack.cpp.
#define VM_STACK_OPCODES(OP)                                                    \
    OP(Pushn,       20,  "pushn",       number, 0, pushn,           generic)    \
    OP(Pushs,       21,  "pushs",       text,   0, generic,         generic)    \
    OP(Name,        22,  "name",        text,   0, name,            generic)    \
    OP(Mark,        23,  "mark",        none,   0, mark,            generic)    \
    OP(One,         24,  "one",         none,   0, generic,         generic)    \
    OP(Zero,        25,  "zero",        none,   0, generic,         generic)    \
    OP(Null,        26,  "null",        none,   0, generic,         generic)    \
    OP(Pi,          27,  "pi",          none,   0, generic,         generic)    \
    OP(Dup,         30,  "dup",         none,   1, dup,             generic)    \
    OP(Swap,        31,  "swap",        none,   2, generic,         generic)    \
    OP(Pop,         32,  "pop",         none,   1, pop,             generic)    \
    OP(Num,         33,  "num",         none,   1, generic,         nameNum)    \
    OP(Str,         34,  "str",         none,   1, generic,         generic)    \
    OP(Member,      35,  "member",      none,   2, generic,         generic)    \
    OP(Obj,         36,  "obj",         none,   1, generic,         generic)    \
    OP(Nameify,     40,  "nameify",     none,   1, generic,         generic)    \
    OP(Path,        41,  "path",        none,   1, generic,         generic)    \
    OP(New,         42,  "new",         none,   2, generic,         generic)    \
    OP(Makevar,     43,  "makevar",     none,   1, generic,         generic)    \
    OP(Bool,        44,  "bool",        none,   1, generic,         generic)    \
    OP(Stl,         45,  "stl",         index,  1, generic,         generic)    \
    OP(Ldl,         46,  "ldl",         index,  0, generic,         generic)    \
    OP(Ref,         47,  "ref",         none,   1, generic,         generic)    \
    OP(Assign,      50,  "assign",      none,   2, generic,         nameUpdate) \
    OP(Bind,        51,  "bind",        none,   2, generic,         generic)    \
    OP(Inc,         52,  "inc",         none,   1, generic,         generic)    \
    OP(Dec,         53,  "dec",         none,   1, generic,         generic)    \
    OP(Setmember,   54,  "setmember",   none,   3, generic,         generic)    \
    OP(This,        180, "this",        none,   0, generic,         generic)    \
    OP(Thiso,       181, "thiso",       none,   0, thisoMethodCall, generic)    \
    OP(Player,      182, "player",      none,   0, generic,         generic)    \
    OP(Playero,     183, "playero",     none,   0, generic,         generic)    \
    OP(Level,       184, "level",       none,   0, generic,         generic)    \
    OP(Temp,        189, "temp",        none,   0, generic,         generic)    \
    OP(Params,      190, "params",      none,   0, generic,         generic)

// Arithmetic, logic, comparison, bits, searching, formatting, maths: InstructionsMath.cpp.
#define VM_MATH_OPCODES(OP)                                                     \
    OP(Add,         60,  "add",         none,   2, add,             generic)    \
    OP(Sub,         61,  "sub",         none,   2, sub,             generic)    \
    OP(Mul,         62,  "mul",         none,   2, mul,             generic)    \
    OP(Div,         63,  "div",         none,   2, generic,         generic)    \
    OP(Mod,         64,  "mod",         none,   2, generic,         generic)    \
    OP(Pow,         65,  "pow",         none,   2, generic,         generic)    \
    OP(Land,        66,  "land",        none,   2, generic,         generic)    \
    OP(Lor,         67,  "lor",         none,   2, generic,         generic)    \
    OP(Lnot,        68,  "lnot",        none,   1, generic,         generic)    \
    OP(Neg,         69,  "neg",         none,   1, generic,         generic)    \
    OP(Eq,          70,  "eq",          none,   2, generic,         generic)    \
    OP(Ne,          71,  "ne",          none,   2, generic,         generic)    \
    OP(Lt,          72,  "lt",          none,   2, compare,         generic)    \
    OP(Gt,          73,  "gt",          none,   2, compare,         generic)    \
    OP(Le,          74,  "le",          none,   2, compare,         generic)    \
    OP(Ge,          75,  "ge",          none,   2, compare,         generic)    \
    OP(Bor,         76,  "bor",         none,   2, generic,         generic)    \
    OP(Band,        77,  "band",        none,   2, generic,         generic)    \
    OP(Bxor,        78,  "bxor",        none,   2, generic,         generic)    \
    OP(Bnot,        79,  "bnot",        none,   1, generic,         generic)    \
    OP(Inrange,     80,  "inrange",     index,  3, generic,         generic)    \
    OP(In,          81,  "in",          none,   2, generic,         generic)    \
    OP(Indexof,     82,  "indexof",     none,   2, generic,         generic)    \
    OP(Typeof,      83,  "typeof",      none,   1, generic,         generic)    \
    OP(Format,      84,  "format",      none,   1, generic,         generic)    \
    OP(Int,         85,  "int",         none,   1, generic,         generic)    \
    OP(Abs,         86,  "abs",         none,   1, generic,         generic)    \
    OP(Rand,        87,  "rand",        none,   2, generic,         generic)    \
    OP(Sin,         88,  "sin",         none,   1, generic,         generic)    \
    OP(Cos,         89,  "cos",         none,   1, generic,         generic)    \
    OP(Atan,        90,  "atan",        none,   1, generic,         generic)    \
    OP(Exp,         91,  "exp",         none,   1, generic,         generic)    \
    OP(Log,         92,  "log",         none,   2, generic,         generic)    \
    OP(Min,         93,  "min",         none,   2, generic,         generic)    \
    OP(Max,         94,  "max",         none,   2, generic,         generic)    \
    OP(Angle,       95,  "angle",       none,   2, generic,         generic)    \
    OP(Dir,         96,  "dir",         none,   2, generic,         generic)    \
    OP(Dirx,        97,  "dirx",        none,   1, generic,         generic)    \
    OP(Diry,        98,  "diry",        none,   1, generic,         generic)    \
    OP(Findall,     99,  "findall",     none,   2, generic,         generic)    \
    OP(Newref,      100, "newref",      none,   1, generic,         generic)    \
    OP(Shl,         101, "shl",         none,   2, generic,         generic)    \
    OP(Shr,         102, "shr",         none,   2, generic,         generic)    \
    OP(Chr,         103, "chr",         none,   1, generic,         generic)    \
    OP(Cmp,         104, "cmp",         none,   2, generic,         generic)

// Making arrays, texts and arrays: InstructionsText.cpp.
#define VM_TEXT_OPCODES(OP)                                                     \
    OP(Arrlit,      37,  "arrlit",      none,   1, generic,         generic)    \
    OP(Newarr,      38,  "newarr",      none,   1, generic,         generic)    \
    OP(Setsize,     39,  "setsize",     none,   2, generic,         generic)    \
    OP(Trim,        110, "trim",        none,   1, generic,         generic)    \
    OP(Len,         111, "len",         none,   1, generic,         generic)    \
    OP(Pos,         112, "pos",         none,   2, generic,         generic)    \
    OP(Cat,         113, "cat",         none,   2, generic,         generic)    \
    OP(Charat,      114, "charat",      none,   2, generic,         generic)    \
    OP(Substr,      115, "substr",      none,   3, generic,         generic)    \
    OP(Starts,      116, "starts",      none,   2, generic,         generic)    \
    OP(Ends,        117, "ends",        none,   2, generic,         generic)    \
    OP(Tokenize,    118, "tokenize",    none,   2, generic,         generic)    \
    OP(Tr,          119, "tr",          none,   1, generic,         generic)    \
    OP(Findallstr,  120, "findallstr",  none,   2, generic,         generic)    \
    OP(Addany,      121, "addany",      none,   2, generic,         generic)    \
    OP(Size,        130, "size",        none,   1, generic,         generic)    \
    OP(Elem,        131, "elem",        none,   2, generic,         generic)    \
    OP(Setelem,     132, "setelem",     none,   3, generic,         generic)    \
    OP(Elem2,       133, "elem2",       none,   3, generic,         generic)    \
    OP(Setelem2,    134, "setelem2",    none,   4, generic,         generic)    \
    OP(Slice,       135, "slice",       none,   3, generic,         generic)    \
    OP(Append,      136, "append",      none,   2, generic,         generic)    \
    OP(Delat,       137, "delat",       none,   2, generic,         generic)    \
    OP(Remove,      138, "remove",      none,   2, generic,         generic)    \
    OP(Setorappend, 139, "setorappend", none,   3, generic,         generic)    \
    OP(Insert,      140, "insert",      none,   3, generic,         generic)    \
    OP(Cleararr,    141, "cleararr",    none,   1, generic,         generic)    \
    OP(Adddim,      142, "adddim",      none,   2, generic,         generic)

// The fused opcodes: InstructionsFused.cpp. A fused command's operand is the one its first command
// carried (for 242, the slot of the absorbed 45, which the fusion pass copies onto the first
// command). A name's member read as a ref is left unfused when a store follows, so that the ref
// fuses with the store.
#define VM_FUSED_OPCODES(FUSED)                                                                                                           \
    FUSED(AddConst,        200, "pushn+add",         number, 1, addConst,     generic,         (opPushn, opAdd),            0,     false) \
    FUSED(SubConst,        201, "pushn+sub",         number, 1, subConst,     generic,         (opPushn, opSub),            0,     false) \
    FUSED(MulConst,        202, "pushn+mul",         number, 1, mulConst,     generic,         (opPushn, opMul),            0,     false) \
    FUSED(DivConst,        203, "pushn+div",         number, 1, generic,      generic,         (opPushn, opDiv),            0,     false) \
    FUSED(ModConst,        204, "pushn+mod",         number, 1, generic,      generic,         (opPushn, opMod),            0,     false) \
    FUSED(PowConst,        205, "pushn+pow",         number, 1, generic,      generic,         (opPushn, opPow),            0,     false) \
    FUSED(LandConst,       206, "pushn+land",        number, 1, generic,      generic,         (opPushn, opLand),           0,     false) \
    FUSED(LorConst,        207, "pushn+lor",         number, 1, generic,      generic,         (opPushn, opLor),            0,     false) \
    FUSED(AddAssign,       208, "add+assign",        none,   3, generic,      nameElementStep, (opAdd, opAssign),           0,     false) \
    FUSED(SubAssign,       209, "sub+assign",        none,   3, generic,      nameElementStep, (opSub, opAssign),           0,     false) \
    FUSED(MulAssign,       210, "mul+assign",        none,   3, generic,      nameElementStep, (opMul, opAssign),           0,     false) \
    FUSED(DivAssign,       211, "div+assign",        none,   3, generic,      generic,         (opDiv, opAssign),           0,     false) \
    FUSED(ModAssign,       212, "mod+assign",        none,   3, generic,      generic,         (opMod, opAssign),           0,     false) \
    FUSED(PowAssign,       213, "pow+assign",        none,   3, generic,      generic,         (opPow, opAssign),           0,     false) \
    FUSED(LandAssign,      214, "land+assign",       none,   3, generic,      generic,         (opLand, opAssign),          0,     false) \
    FUSED(LorAssign,       215, "lor+assign",        none,   3, generic,      generic,         (opLor, opAssign),           0,     false) \
    FUSED(AddConstAssign,  216, "pushn+add+assign",  number, 2, generic,      nameConstStep,   (opPushn, opAdd, opAssign),  0,     false) \
    FUSED(SubConstAssign,  217, "pushn+sub+assign",  number, 2, generic,      nameConstStep,   (opPushn, opSub, opAssign),  0,     false) \
    FUSED(MulConstAssign,  218, "pushn+mul+assign",  number, 2, generic,      generic,         (opPushn, opMul, opAssign),  0,     false) \
    FUSED(DivConstAssign,  219, "pushn+div+assign",  number, 2, generic,      generic,         (opPushn, opDiv, opAssign),  0,     false) \
    FUSED(ModConstAssign,  220, "pushn+mod+assign",  number, 2, generic,      generic,         (opPushn, opMod, opAssign),  0,     false) \
    FUSED(PowConstAssign,  221, "pushn+pow+assign",  number, 2, generic,      generic,         (opPushn, opPow, opAssign),  0,     false) \
    FUSED(LandConstAssign, 222, "pushn+land+assign", number, 2, generic,      generic,         (opPushn, opLand, opAssign), 0,     false) \
    FUSED(LorConstAssign,  223, "pushn+lor+assign",  number, 2, generic,      generic,         (opPushn, opLor, opAssign),  0,     false) \
    FUSED(LtConst,         224, "pushn+lt",          number, 1, compareConst, nameCompare,     (opPushn, opLt),             0,     false) \
    FUSED(GtConst,         225, "pushn+gt",          number, 1, compareConst, nameCompare,     (opPushn, opGt),             0,     false) \
    FUSED(LeConst,         226, "pushn+le",          number, 1, compareConst, nameCompare,     (opPushn, opLe),             0,     false) \
    FUSED(GeConst,         227, "pushn+ge",          number, 1, compareConst, nameCompare,     (opPushn, opGe),             0,     false) \
    FUSED(LdlNum,          228, "ldl+num",           index,  0, generic,      generic,         (opLdl, opNum),              0,     false) \
    FUSED(LdlStr,          229, "ldl+str",           index,  0, generic,      generic,         (opLdl, opStr),              0,     false) \
    FUSED(LdlObj,          230, "ldl+obj",           index,  0, generic,      generic,         (opLdl, opObj),              0,     false) \
    FUSED(LdlInc,          231, "ldl+inc+pop",       index,  0, generic,      generic,         (opLdl, opInc, opPop),       0,     false) \
    FUSED(LdlDec,          232, "ldl+dec+pop",       index,  0, generic,      generic,         (opLdl, opDec, opPop),       0,     false) \
    FUSED(LdlDup,          233, "ldl+dup",           index,  0, generic,      generic,         (opLdl, opDup),              0,     false) \
    FUSED(NameMember,      234, "name+member",       text,   1, generic,      generic,         (opName, opMember),          0,     false) \
    FUSED(NameObj,         235, "name+obj",          text,   0, nameObj,      generic,         (opName, opObj),             0,     false) \
    FUSED(NameMemberNum,   236, "name+member+num",   text,   1, generic,      generic,         (opName, opMember, opNum),   0,     false) \
    FUSED(NameMemberStr,   237, "name+member+str",   text,   1, generic,      generic,         (opName, opMember, opStr),   0,     false) \
    FUSED(NameMemberObj,   238, "name+member+obj",   text,   1, generic,      generic,         (opName, opMember, opObj),   0,     false) \
    FUSED(NameMemberRef,   239, "name+member+ref",   text,   1, generic,      generic,         (opName, opMember, opRef),   opStl, false) \
    FUSED(ElemConst,       240, "pushn+elem",        number, 1, generic,      generic,         (opPushn, opElem),           0,     false) \
    FUSED(RefStl,          242, "ref+stl",           index,  1, generic,      generic,         (opRef, opStl),              0,     true)

// Every opcode, plain rows first.
#define VM_OPCODES(OP, FUSED) \
    VM_FLOW_OPCODES(OP)       \
    VM_STACK_OPCODES(OP)      \
    VM_MATH_OPCODES(OP)       \
    VM_TEXT_OPCODES(OP)       \
    VM_FUSED_OPCODES(FUSED)
// clang-format on
