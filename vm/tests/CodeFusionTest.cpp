// The fusion pass: which sequences fuse, into what, and what stays of the absorbed commands.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "vm/CodeFusion.h"
#include "vm/Opcodes.h"
#include "vm/tests/CodeTestSupport.h"

// Everything below is local to this file (the tests build in unity batches).
namespace code_fusion_test {

namespace {

using namespace code_test;

// Commands with number operands where the fused opcodes read them: 20 carries 5, 45 and 46
// carry slot 3, 22 carries the name "x".
std::vector<TScriptCom> commandsOf(const std::vector<int>& opcodes) {
    std::vector<TScriptCom> code;
    for (int opcode : opcodes) {
        TScriptCom command(static_cast<uint8_t>(opcode));
        if (opcode == vm::opPushn) command.setNumber(5);
        if (opcode == vm::opStl || opcode == vm::opLdl) command.setNumber(3);
        if (opcode == vm::opName) command.setText("x");
        code.push_back(command);
    }
    return code;
}

std::vector<int> opcodesAfterFusion(const std::vector<int>& opcodes) {
    std::vector<TScriptCom> code = commandsOf(opcodes);
    vm::fuseCommands(code);
    std::vector<int> out;
    for (const TScriptCom& command : code) out.push_back(command.opcode);
    return out;
}

// What each command also runs after fusion (TScriptCom::alsoRuns), by position.
std::vector<int> marksAfterFusion(const std::vector<int>& opcodes) {
    std::vector<TScriptCom> code = commandsOf(opcodes);
    vm::fuseCommands(code);
    std::vector<int> marks;
    for (const TScriptCom& command : code) marks.push_back(command.alsoRuns);
    return marks;
}

TEST(CodeFusion, Patterns) {
    struct Row {
        const char* name;
        std::vector<int> in;
        std::vector<int> out;
    };
    const std::vector<Row> rows = {
        {"constant, add, assign", {20, 60, 50}, {216, 60, 50}},
        {"constant, or, assign", {20, 67, 50}, {223, 67, 50}},
        {"constant, add at the end", {20, 60}, {200, 60}},
        {"constant, add, something else", {20, 62, 24}, {202, 62, 24}},
        {"constant, less than", {20, 72}, {224, 72}},
        {"constant, greater or equal", {20, 75}, {227, 75}},
        {"constant, equal does not fuse", {20, 70}, {20, 70}},
        {"constant, element", {20, 131}, {240, 131}},
        {"name, member, num", {22, 35, 33}, {236, 35, 33}},
        {"name, member, str", {22, 35, 34}, {237, 35, 34}},
        {"name, member, obj", {22, 35, 36}, {238, 35, 36}},
        {"name, member, ref, add", {22, 35, 47, 60}, {239, 35, 47, 60}},
        {"name, member, ref at the end", {22, 35, 47}, {239, 35, 47}},
        {"name, member, ref, store: the store fuses with the ref", {22, 35, 47, 45}, {234, 35, 242, 45}},
        {"name, member, other", {22, 35, 60}, {234, 35, 60}},
        {"name, member at the end", {22, 35}, {234, 35}},
        {"name, obj", {22, 36}, {235, 36}},
        {"local, dup", {46, 30}, {233, 30}},
        {"local, num", {46, 33}, {228, 33}},
        {"local, str", {46, 34}, {229, 34}},
        {"local, obj", {46, 36}, {230, 36}},
        {"local, inc, pop", {46, 52, 32}, {231, 52, 32}},
        {"local, dec, pop", {46, 53, 32}, {232, 53, 32}},
        {"local, inc at the end does not fuse", {46, 52}, {46, 52}},
        {"local, inc, other does not fuse", {46, 52, 24}, {46, 52, 24}},
        {"ref, store", {47, 45}, {242, 45}},
        {"add, assign", {60, 50}, {208, 50}},
        {"or, assign", {67, 50}, {215, 50}},
        {"the walk goes on after a match", {20, 60, 60, 50}, {200, 60, 208, 50}},
        {"a fused byte as read stays", {216, 60, 50}, {216, 208, 50}},
        {"one command", {20}, {20}},
        {"no commands", {}, {}},
    };
    for (const Row& row : rows) EXPECT_EQ(opcodesAfterFusion(row.in), row.out) << row.name;
}

// The loop and array steps the loader marks to run whole after fusion (TScriptCom::alsoRuns, by
// position): the mark sits on the first command; a shape that differs in one command is not marked
// as that step.
TEST(CodeFusion, MarksLoopAndArraySteps) {
    struct Row {
        const char* name;
        std::vector<int> in;
        std::vector<int> marks;
    };
    const std::vector<Row> rows = {
        {"name, num, constant, lt, jf", {22, 33, 20, 72, 4}, {224, 0, 0, 0, 0}},
        {"name, num, constant, lt, jmp: only the read", {22, 33, 20, 72, 1}, {33, 0, 0, 0, 0}},
        {"name, num, constant, lt, jf, loop", {22, 33, 20, 72, 4, 9}, {224, 0, 0, 0, 9, 0}},
        {"dup, constant, ge, jf", {30, 20, 75, 4}, {227, 0, 0, 0}},
        {"dup, constant, lt, jt", {30, 20, 72, 2}, {0, 0, 0, 0}},
        {"constant, add, jmp", {20, 60, 1}, {1, 0, 0}},
        {"constant, sub, jmp", {20, 61, 1}, {1, 0, 0}},
        {"constant, mul, jmp", {20, 62, 1}, {0, 0, 0}},
        {"x = x + a[i]",
         {22, 22, 33, 22, 36, 22, 33, 131, 33, 60, 50},
         {208, 33, 0, 0, 0, 33, 0, 33, 0, 0, 0}},
        {"x = x * a[i]",
         {22, 22, 33, 22, 36, 22, 33, 131, 33, 62, 50},
         {210, 33, 0, 0, 0, 33, 0, 33, 0, 0, 0}},
        {"x = x / a[i]", {22, 22, 33, 22, 36, 22, 33, 131, 33, 63, 50}, {0, 33, 0, 0, 0, 33, 0, 33, 0, 0, 0}},
        {"a[i] = v", {22, 36, 22, 33, 22, 33, 132}, {132, 0, 33, 0, 33, 0, 0}},
        {"a[i] = constant", {22, 36, 22, 33, 20, 132}, {0, 0, 33, 0, 0, 0}},
        // the jmp (to command 0) of x = x + K back to the loop test of x
        {"x = x + 5; jmp to the test of x",
         {22, 33, 20, 72, 4, 9, 22, 22, 33, 20, 60, 50, 1},
         {224, 0, 0, 0, 9, 0, 216, 33, 0, 0, 0, 0, 22}},
        {"x = x - 5; jmp to the test of x",
         {22, 33, 20, 75, 4, 22, 22, 33, 20, 61, 50, 1},
         {227, 0, 0, 0, 0, 217, 33, 0, 0, 0, 0, 22}},
        {"x = x + 5; jmp to a read of x",
         {22, 33, 22, 22, 33, 20, 60, 50, 1},
         {33, 0, 216, 33, 0, 0, 0, 0, 0}},
        {"x = x * 5; jmp to the test of x",
         {22, 33, 20, 72, 4, 22, 22, 33, 20, 62, 50, 1},
         {224, 0, 0, 0, 0, 218, 33, 0, 0, 0, 0, 0}},
    };
    for (const Row& row : rows) EXPECT_EQ(marksAfterFusion(row.in), row.marks) << row.name;
}

// A number read, summed or pushed right before a ret is marked to return at once (opRet on the
// num, the add or the pushn); a fused constant step and any other operation are not.
TEST(CodeFusion, MarksReturnsOfANumber) {
    struct Row {
        const char* name;
        std::vector<int> in;
        std::vector<int> marks;
    };
    const std::vector<Row> rows = {
        {"name, num, ret", {22, 33, 7}, {33, 7, 0}},
        {"add, ret", {60, 7}, {7, 0}},
        {"sub, ret", {61, 7}, {0, 0}},
        {"num, pop", {33, 32}, {0, 0}},
        {"constant, add, ret: the fused step is not marked, its add (for a jump onto it) is",
         {20, 60, 7},
         {0, 7, 0}},
        {"ret, num, ret", {7, 33, 7}, {0, 7, 0}},
        {"constant, ret", {20, 7}, {7, 0}},
        {"constant, pop", {20, 32}, {0, 0}},
    };
    for (const Row& row : rows) EXPECT_EQ(marksAfterFusion(row.in), row.marks) << row.name;
}

// A method of thiso with a constant argument is marked on its mark (opThiso), as the method's update
// of its object's variable by a name is on its first name (opAssign); a shape that differs in one
// command is not.
TEST(CodeFusion, MarksMethodCallsAndUpdatesByAName) {
    struct Row {
        const char* name;
        std::vector<int> in;
        std::vector<int> marks;
    };
    const std::vector<Row> rows = {
        {"mark, constant, thiso, name, member, call", {23, 20, 181, 22, 35, 6}, {181, 0, 0, 0, 0, 0}},
        {"mark, constant, thiso, name, member, call, pop",
         {23, 20, 181, 22, 35, 6, 32},
         {181, 0, 0, 0, 0, 0, 0}},
        {"mark, constant, thiso, name, member at the end", {23, 20, 181, 22, 35}, {0, 0, 0, 0, 0}},
        {"mark, name, num, thiso, name, member, call: no constant",
         {23, 22, 33, 181, 22, 35, 6},
         {0, 33, 0, 0, 0, 0, 0}},
        {"mark, constant, constant, thiso, name, member, call",
         {23, 20, 20, 181, 22, 35, 6},
         {0, 0, 0, 0, 0, 0, 0}},
        {"x = x + d", {22, 22, 33, 22, 33, 60, 50}, {50, 33, 0, 33, 0, 0, 0}},
        {"x = x * d", {22, 22, 33, 22, 33, 62, 50}, {50, 33, 0, 33, 0, 0, 0}},
        {"x = x / d", {22, 22, 33, 22, 33, 63, 50}, {0, 33, 0, 33, 0, 0, 0}},
        {"x = x + d at the end, no assign", {22, 22, 33, 22, 33, 60}, {0, 33, 0, 33, 0, 0}},
    };
    for (const Row& row : rows) EXPECT_EQ(marksAfterFusion(row.in), row.marks) << row.name;
    // The name assigned must be the name read.
    std::vector<TScriptCom> code = commandsOf({22, 22, 33, 22, 33, 60, 50});
    code[0].setText(TString("x"));
    code[1].setText(TString("y"));
    vm::fuseCommands(code);
    EXPECT_EQ(code[0].alsoRuns, 0);
}

// A name compared with a constant before a jf is marked with where the jf leads (testLeadsTo): on
// into "name X; num; ret" of the same name text, and forward onto the call-with-argument mark of
// the same name text. Texts match by their buffer, as the interpreter's lookups share them.
TEST(CodeFusion, MarksWhereAParameterTestLeads) {
    const TString x("x");
    const TString y("y");
    const TString f("f");
    struct Row {
        const char* name;
        TString returned;  // the name read and returned after the jf
        TString argument;  // the name read into the call's argument
        int jumpTarget;
        int opcodeAfterCompare;
        int expected;
    };
    const std::vector<Row> rows = {
        {"a recursion's test", x, x, 7, vm::opJf,
         TScriptCom::testFallsIntoReturn | TScriptCom::testJumpsIntoCall},
        {"another name returned", y, x, 7, vm::opJf, TScriptCom::testJumpsIntoCall},
        {"another name read into the argument", x, y, 7, vm::opJf, TScriptCom::testFallsIntoReturn},
        {"the same text in a buffer of its own", TString("x"), TString("x"), 7, vm::opJf, 0},
        {"a jump back", x, x, 0, vm::opJf, TScriptCom::testFallsIntoReturn},
        {"a jump onto the num after the mark", x, x, 9, vm::opJf, TScriptCom::testFallsIntoReturn},
        {"a jt", x, x, 7, vm::opJt, 0},
    };
    for (const Row& row : rows) {
        // name x; pushn 2; lt; jf; name; num; ret; mark; name; num; pushn 1; sub; name f; call; ret
        std::vector<TScriptCom> code;
        const auto add = [&code](int opcode) -> TScriptCom& {
            return code.emplace_back(static_cast<uint8_t>(opcode));
        };
        add(vm::opName).setText(x);
        add(vm::opPushn).setNumber(2);
        add(vm::opLt);
        add(row.opcodeAfterCompare).setNumber(row.jumpTarget);
        add(vm::opName).setText(row.returned);
        add(vm::opNum);
        add(vm::opRet);
        add(vm::opMark);
        add(vm::opName).setText(row.argument);
        add(vm::opNum);
        add(vm::opPushn).setNumber(1);
        add(vm::opSub);
        add(vm::opName).setText(f);
        add(vm::opCall);
        add(vm::opRet);
        vm::fuseCommands(code);
        ASSERT_EQ(code[1].opcode, vm::opLtConst) << row.name;
        EXPECT_EQ(code[0].testLeadsTo, row.expected) << row.name;
        for (size_t i = 1; i < code.size(); ++i) EXPECT_EQ(code[i].testLeadsTo, 0) << row.name << " at " << i;
    }
}

// A jmp marked to run the loop test at its target was marked for that target: setting its number
// again drops the mark.
TEST(CodeFusion, AJumpSetAgainLosesItsLoopMark) {
    std::vector<TScriptCom> code = commandsOf({22, 33, 20, 72, 4, 22, 22, 33, 20, 60, 50, 1});
    vm::fuseCommands(code);
    ASSERT_EQ(code[11].alsoRuns, vm::opName);
    code[11].setNumber(5);
    EXPECT_EQ(code[11].alsoRuns, 0);
    EXPECT_EQ(code[11].jumpTarget, 5);
}

TEST(CodeFusion, AbsorbedCommandsKeepOpcodeAndOperand) {
    std::vector<TScriptCom> code = commandsOf({20, 60, 50, 22, 35, 33});
    code[1].setNumber(9);
    const std::vector<TScriptCom> before = code;
    vm::fuseCommands(code);
    EXPECT_EQ(describe(code[0]), "216<20 n=5");
    EXPECT_EQ(describe(code[3]), "236<22 s=x");
    for (size_t i : {1u, 2u, 4u, 5u}) EXPECT_EQ(describe(code[i]), describe(before[i])) << i;
}

TEST(CodeFusion, RefStoreTakesTheSlotOfTheStore) {
    std::vector<TScriptCom> code = commandsOf({47, 45});
    code[1].setNumber(3);
    vm::fuseCommands(code);
    EXPECT_EQ(describe(code[0]), "242<47 n=3");
    EXPECT_EQ(describe(code[1]), "45 n=3");
}

// Every fused opcode of the table stands for a sequence that the pass fuses into it, and the
// fused command remembers the sequence's first opcode.
TEST(CodeFusion, AgreesWithTheOpcodeTable) {
    int fusedCount = 0;
    for (int opcode = 0; opcode < 256; ++opcode) {
        const vm::OpcodeFacts& facts = vm::opcodeFacts(static_cast<uint8_t>(opcode));
        if (!facts.isFused()) continue;
        ++fusedCount;
        std::vector<int> sequence(facts.sequence, facts.sequence + facts.fusedLength);
        std::vector<TScriptCom> code = commandsOf(sequence);
        vm::fuseCommands(code);
        EXPECT_EQ(code[0].opcode, opcode) << facts.name;
        EXPECT_EQ(code[0].fusedFrom, facts.fusedFrom()) << facts.name;
        for (int i = 0; i < facts.fusedLength; ++i)
            EXPECT_TRUE(vm::opcodeFacts(facts.sequence[i]).hasOperation()) << facts.name;
    }
    EXPECT_EQ(fusedCount, 42);

    // The reader's quick test of where a sequence can begin names exactly those opcodes.
    std::set<int> first;
    std::set<int> quick;
    for (int opcode = 0; opcode < 256; ++opcode) {
        const vm::OpcodeFacts& facts = vm::opcodeFacts(static_cast<uint8_t>(opcode));
        if (facts.isFused()) first.insert(facts.fusedFrom());
        if (vm::mayStartFusion(static_cast<uint8_t>(opcode))) quick.insert(opcode);
    }
    EXPECT_EQ(quick, first);
}

class CodeFusionOnLoad : public CompiledScriptTest {};

TEST_F(CodeFusionOnLoad, LoadingFuses) {
    auto script = load(seg(4, "14 F3 05 3C 32 18"));
    EXPECT_EQ(opcodesOf(*script), (std::vector<std::string>{"216<20 n=5", "60", "50", "24"}));
}

}  // namespace

}  // namespace code_fusion_test
