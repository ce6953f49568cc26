// Hostile scripts of at most 200 bytes of compiled code, each run at the default limits and
// budgets by an object "a" beside an object "b" whose public function "take" binds one parameter:
// every one ends its run at a limit or budget, with its diagnostic and the limit noted on a's
// script state. Each row is a test of its own, so one can be run (and measured) alone:
// vm_tests --gtest_filter='*HostileScripts*<row>*'.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "script/TKelnoVar.h"
#include "script/TScriptState.h"
#include "vm/TScriptStateImpl.h"
#include "vm/tests/ScriptStateTestSupport.h"

// Everything below is local to this file (the tests build in unity batches).
namespace hostile_scripts_test {

namespace {

struct Row {
    const char* name;
    std::string program;  // a's function "go"
    const char* message;  // the first diagnostic begins with it; null: none
    TScriptState::RunLimit limit;
};

void PrintTo(const Row& row, std::ostream* out) {
    *out << row.name;
}

// n times "dup; cat": the text on top doubled n times, on the stack, where no write splits it.
std::string doubled(int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += "dup\ncat\n";
    return out;
}

// A variable "s" holding a text doubled n times by a loop counted on the stack.
std::string doubledVariable(const char* text, int n) {
    return "name \"s\"\npushs \"" + std::string(text) + "\"\nassign\npushn 0\nd: dup\npushn " +
           std::to_string(n) +
           "\nlt\njf e\nname \"s\"\nname \"s\"\nstr\nname \"s\"\nstr\ncat\nassign\npushn 1\nadd\njmp d\ne: "
           "pop\n";
}

// The text on top passed to f (a's own, bound in a's frame) or to b.take (copied into the
// arguments of b's run) on every pass of an endless loop.
const char* const passedToOwnFunction =
    "t: dup\nmark\nswap\ncallf \"f\"\npop\njmp t\nf: .proc x\npushn 0\nret\n.func \"f\" f";
const char* const passedToOtherObject = "t: dup\nmark\nswap\nname \"b\"\nobj\ncallm \"take\"\npop\njmp t\n";

const std::vector<Row>& rows() {
    using L = TScriptState::RunLimit;
    static const std::vector<Row> list = {
        {"LoopWithoutEnd", "x: jmp x", "Loop limit exceeded", L::loopLimit},
        {"RecursionWithoutBaseCase", "mark\ncallf \"f\"\nret\nf: mark\ncallf \"f\"\nret\n.func \"f\" f",
         nullptr, L::callDepth},
        {"RecursionCallingItselfTwice",
         "mark\npushn 5\ncallf \"f\"\nret\nf: pushn 1\nsub\ncallf \"f\"\nmark\npushn 0\ncallf "
         "\"f\"\nadd\nret\n.func \"f\" f",
         "Callstack overrun", L::callDepth},
        {"RecursionOfABillionCalls",
         "mark\npushn 40\ncallf \"f\"\nret\nf: .proc n\nname \"n\"\npushn 2\nlt\njf g\nname \"n\"\nnum\nret\n"
         "g: mark\nname \"n\"\nnum\npushn 1\nsub\ncallf \"f\"\nmark\nname \"n\"\nnum\npushn 2\nsub\ncallf "
         "\"f\"\nadd\nret\n.func \"f\" f",
         "Call budget exceeded by call", L::callBudget},
        {"TextDoubling", "pushs \"0123456789\"\nt: dup\ncat\njmp t", "Text budget exceeded by cat",
         L::textBudget},
        {"ArrayOfOneLargeTextJoined",
         doubledVariable("0123456789abcdef", 20) +
             "mark\nname \"s\"\nname \"s\"\nname \"s\"\nname \"s\"\narrlit\nstr\nret",
         "Text budget exceeded by str", L::textBudget},
        {"TextOfManyTokensBoundToAParameter", "pushs \"a,\"\n" + doubled(20) + passedToOwnFunction,
         "Element budget exceeded by bind", L::elementBudget},
        {"TextOfLongTokensBoundToAParameter",
         "pushs \"" + std::string(42, 'x') + ",\"\n" + doubled(19) + passedToOwnFunction,
         "Text budget exceeded by bind", L::textBudget},
        {"TextOfManyTokensPassedToAnotherObject", "pushs \"a,\"\n" + doubled(18) + passedToOtherObject,
         "Element budget exceeded by bind", L::elementBudget},
        {"ArrayPassedToAnotherObject",
         "name \"v\"\npushn 200000\nnewarr\nassign\nt: mark\nname \"v\"\nname \"b\"\nobj\ncallm "
         "\"take\"\npop\njmp t",
         "Element budget exceeded by call", L::elementBudget},
        {"TextSplitByAssignment", doubledVariable("a,", 40), "Element budget exceeded by assign",
         L::elementBudget},
        {"ArraysNestedEverDeeper", "pushn 0\nt: mark\nswap\narrlit\njmp t",
         "Element budget exceeded by arrlit", L::elementBudget},
    };
    return list;
}

class HostileScripts : public vm_test::StateFixture, public ::testing::WithParamInterface<Row> {};

TEST_P(HostileScripts, EndAtALimitWithTheirDiagnostic) {
    const Row& row = GetParam();
    const TString code = vm_test::assembledBytes("pushn 0\nret\ngo: " + row.program + "\n.func \"go\" go");
    EXPECT_LE(code.length(), 200);
    objectWithCode("b", "pushn 0\nret\ntake: .proc x\npushn 0\nret\n.func \"public.take\" take");
    TKelnoVar* a = world.addObject("a");
    a->loadCompiledScript(code);
    tick();
    world.clearDebugMessages();
    delete a->callFunction("go", nullptr);
    ASSERT_NE(a->scriptState, nullptr);
    EXPECT_EQ(a->scriptState->lastLimitStop.limit, row.limit);
    if (row.message) {
        ASSERT_FALSE(world.debugMessages().empty());
        EXPECT_EQ(world.debugMessages()[0].rfind(row.message, 0), 0u) << world.debugMessages()[0];
    }
    EXPECT_EQ(TScriptStateImpl::nestedRuns(), 0);
}

// A run into another object's function spends from what its caller's run has left and hands
// the spending back: a's small text budget holds for everything built in b's runs on a's
// behalf, which would otherwise start afresh at every call, b's own budget being large.
class NestedBudgets : public vm_test::StateFixture {};

TEST_F(NestedBudgets, RunsIntoOtherObjectsSpendTheCallersBudget) {
    objectWithCode("b", "pushn 0\nret\ngrow: pushs \"" + std::string(100, 'x') +
                            "\"\ndup\ncat\ndup\ncat\npop\npushn 0\nret\n.func \"public.grow\" grow");
    const std::string callGrow = "mark\nname \"b\"\nobj\ncallm \"grow\"\npop\n";
    TKelnoVar* a = world.addObject("a");
    a->loadCompiledScript(vm_test::assembledBytes("pushn 0\nret\ngo: " + callGrow + callGrow +
                                                  "pushn 0\nret\n.func \"go\" go"));
    tick();
    ASSERT_NE(a->scriptState, nullptr);
    a->scriptState->textBudget = 1000;  // the first grow builds 600 bytes, the second 200 more fit
    world.clearDebugMessages();
    delete a->callFunction("go", nullptr);
    ASSERT_EQ(world.debugMessages().size(), 1u);
    EXPECT_EQ(world.debugMessages()[0].rfind("Text budget exceeded by cat", 0), 0u)
        << world.debugMessages()[0];
    EXPECT_EQ(TScriptStateImpl::nestedRuns(), 0);

    // With room for both, nothing is refused: the budget changes nothing below it.
    a->scriptState->textBudget = 1200;
    world.clearDebugMessages();
    delete a->callFunction("go", nullptr);
    EXPECT_TRUE(world.debugMessages().empty());
}

INSTANTIATE_TEST_SUITE_P(AtTheDefaultBudgets, HostileScripts, ::testing::ValuesIn(rows()),
                         [](const ::testing::TestParamInfo<Row>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace

}  // namespace hostile_scripts_test
