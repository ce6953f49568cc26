// The element, text and call budgets of a run, the limit a stopped run tells its state, and
// temporaries freed when they are popped.
#include <gtest/gtest.h>

#include <span>
#include <string>
#include <vector>

#include "script/ScriptNative.h"
#include "script/TKelnoVar.h"
#include "script/TScriptProperty.h"
#include "script/TScriptState.h"
#include "script/TScriptUniverseProperties.h"
#include "script/hooks.h"
#include "vm/Interpreter.h"
#include "vm/TVarHandle.h"
#include "vm/tests/InterpTestSupport.h"

namespace {

std::string repeated(const std::string& text, int count) {
    std::string out;
    for (int i = 0; i < count; ++i) out += text;
    return out;
}

// Natives of these tests: a new text of n bytes, the text given back as it came, and a new
// array of n numbers.
TNativeValue newText(std::span<const TNativeValue> args) {
    const int count = args.empty() ? 0 : static_cast<int>(args[0].integer);
    return TNativeValue::ofText(
        TString(std::string(static_cast<size_t>(count > 0 ? count : 0), 't').c_str()));
}
TNativeValue sameText(std::span<const TNativeValue> args) {
    return TNativeValue::ofText(args.empty() ? TString() : args[0].text);
}
TNativeValue newNumbers(std::span<const TNativeValue> args) {
    TKelnoVar* array = machineServices().newArrayVar(true);
    for (int64_t i = 0; !args.empty() && i < args[0].integer; ++i) array->insertArrayCellFloat(-1, 0);
    return TNativeValue::ofObject(array);
}

void registerNatives() {
    static const bool registered = [] {
        TScriptUniverseProperties* globals = TScriptUniverseProperties::get();
        if (!globals->findProperty("bt_text")) new TScriptProperty("bt_text", 's', "i", newText);
        if (!globals->findProperty("bt_same")) new TScriptProperty("bt_same", 's', "s", sameText);
        if (!globals->findProperty("bt_numbers")) new TScriptProperty("bt_numbers", 'o', "i", newNumbers);
        return true;
    }();
    (void)registered;
}

class InterpBudget : public vm_test::InterpFixture {
protected:
    InterpBudget() { registerNatives(); }
    void TearDown() override {
        if (TScriptState* state = runner->scriptState) {
            state->elementBudget = TScriptState::defaultElementBudget;
            state->textBudget = TScriptState::defaultTextBudget;
            state->callBudget = TScriptState::defaultCallBudget;
        }
        InterpFixture::TearDown();
    }

    struct Case {
        const char* name;
        std::string program;
        const char* message;  // null: the run passes
    };
    // Runs each program with the budgets given and a loop limit that no row meets: a row with a
    // message ends with status 1 and that one diagnostic, any other passes without a word.
    void runCases(const std::vector<Case>& cases, int elementBudget, int textBudget) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            load(c.program);
            runner->scriptState->elementBudget = elementBudget;
            runner->scriptState->textBudget = textBudget;
            runner->setMaxLoopLimit(1000000);
            world.clearDebugMessages();
            const int status = runMain();
            if (!c.message) {
                EXPECT_NE(status, 1);
                EXPECT_TRUE(world.debugMessages().empty());
            } else {
                EXPECT_EQ(status, 1);
                ASSERT_EQ(world.debugMessages().size(), 1u);
                EXPECT_NE(world.debugMessages()[0].find(c.message), std::string::npos)
                    << world.debugMessages()[0];
            }
            machine.reset();
        }
        runner->setMaxLoopLimit(TScriptState::defaultLoopLimit);
    }
};

TEST_F(InterpBudget, CommandsThatMakeElementsStopAtTheBudget) {
    const std::string array100 = "pushn 100\nnewarr\n";
    const std::vector<Case> cases = {
        {"newarr within the budget", "pushn 1000\nnewarr\nret", nullptr},
        {"newarr beyond it", "pushn 1001\nnewarr\nret", "Element budget exceeded by newarr at command 1"},
        {"two arrays share one budget", "pushn 600\nnewarr\npop\npushn 600\nnewarr\nret",
         "Element budget exceeded by newarr at command 4"},
        {"adddim counts the product of the sizes", array100 + "pushn 9\nadddim\nret", nullptr},
        {"adddim beyond it", array100 + "pushn 10\nadddim\nret",
         "Element budget exceeded by adddim at command 3"},
        {"setsize counts what it adds",
         "name \"a\"\npushn 0\nassign\nname \"a\"\nobj\npushn 900\nsetsize\nname \"a\"\nobj\npushn "
         "1002\nsetsize",
         "Element budget exceeded by setsize at command 10"},
        {"append counts one", array100 + "top: dup\npushn 1\nappend\njmp top", "by append"},
        {"append of an array into itself counts its copy", array100 + "top: dup\ndup\nappend\njmp top",
         "by append at command 4"},
        {"insert", array100 + "top: dup\npushn 1\npushn 0\ninsert\njmp top", "by insert"},
        {"setorappend appending", array100 + "top: dup\npushn 1\npushn -1\nsetorappend\njmp top",
         "by setorappend"},
        {"setelem counts the copy it stores", array100 + "dup\npushn 0\npushn 500\nnewarr\nsetelem\nret",
         "Element budget exceeded by setelem at command 6"},
        {"array literal", "mark\n" + repeated("pushn 1\n", 1001) + "arrlit\nret",
         "Element budget exceeded by arrlit at command 1002"},
        {"tokenize", "pushs \"" + repeated("a ", 1001) + "\"\npushs \" \"\ntokenize\nret",
         "Element budget exceeded by tokenize at command 2"},
        {"findallstr", "pushs \"" + std::string(1001, 'a') + "\"\npushs \"a\"\nfindallstr\nret",
         "Element budget exceeded by findallstr at command 2"},
        // Copies of an array that lives on: an assignment copies a variable's array whole, while
        // a new array (a temporary) gives its elements up and copies nothing.
        {"assign copies a variable's array",
         "name \"a\"\n" + array100 + "assign\n" + repeated("name \"b\"\nname \"a\"\nassign\n", 9) +
             "name \"c\"\nname \"a\"\nassign\nret",
         "Element budget exceeded by assign at command 33"},
        {"assign moves a new array",
         "name \"a\"\npushn 900\nnewarr\nassign\nname \"b\"\npushn 100\nnewarr\nassign\nret", nullptr},
        {"setmember copies a variable's array",
         "name \"a\"\npushn 600\nnewarr\nassign\nthiso\npushs \"b\"\nname \"a\"\nsetmember\nret",
         "Element budget exceeded by setmember at command 7"},
        {"copyfrom",
         "name \"a\"\npushn 600\nnewarr\nassign\nmark\nname \"a\"\nname \"b\"\nobj\ncallm \"copyfrom\"\nret",
         "Element budget exceeded by copyfrom at command 10"},
        {"addarray",
         "name \"a\"\npushn 600\nnewarr\nassign\nmark\nname \"a\"\nname \"b\"\nobj\ncallm \"addarray\"\nret",
         "Element budget exceeded by addarray at command 10"},
        {"insertarray",
         "name \"a\"\npushn 600\nnewarr\nassign\nmark\nname \"a\"\npushn 0\nname \"b\"\nobj\ncallm "
         "\"insertarray\"\nret",
         "Element budget exceeded by insertarray at command 11"},
        {"copyfrom within the budget",
         "name \"a\"\npushn 400\nnewarr\nassign\nmark\nname \"a\"\nname \"b\"\nobj\ncallm \"copyfrom\"\nret",
         nullptr},
        {"an array a native makes", "mark\npushn 1001\ncallf \"bt_numbers\"\nret",
         "Element budget exceeded by bt_numbers at command 3"},
        {"an array a native makes within the budget", "mark\npushn 1000\ncallf \"bt_numbers\"\nret", nullptr},
    };
    runCases(cases, 1000, TScriptState::defaultTextBudget);
}

// Every command and native that builds a text takes what it writes from the run's text budget:
// the whole text when it makes a new one, only what it appends to a text nothing else holds.
TEST_F(InterpBudget, CommandsThatBuildTextsStopAtTheBudget) {
    const auto text = [](char letter, int count) {
        return "pushs \"" + std::string(static_cast<size_t>(count), letter) + "\"\n";
    };
    const std::string doubling =
        "name \"s\"\npushs \"0123456789\"\nassign\n"
        "top: name \"s\"\nname \"s\"\nstr\nname \"s\"\nstr\ncat\nassign\njmp top";
    const std::string selfAppend =
        "name \"s\"\npushs \"\"\nassign\ntop: name \"s\"\nname \"s\"\nstr\npushs "
        "\"abcdefghij\"\ncat\nassign\njmp top";
    const std::vector<Case> cases = {
        {"cat within the budget", text('a', 600) + text('b', 400) + "cat\nret", nullptr},
        {"cat beyond it", text('a', 600) + text('b', 401) + "cat\nret",
         "Text budget exceeded by cat at command 2"},
        {"a cat onto a text it made appends in place",
         text('a', 400) + text('b', 300) + "cat\n" + text('c', 300) + "cat\nret", nullptr},
        {"a text doubled in a loop", doubling, "Text budget exceeded by cat at command 8"},
        {"a variable appended to in place, ten bytes a pass", selfAppend,
         "Text budget exceeded by cat at command 7"},
        {"addany", text('a', 600) + "pushn 1\naddany\n" + text('b', 400) + "addany\nret",
         "Text budget exceeded by addany at command 4"},
        {"format", "mark\n" + text('a', 300) + "pushs \"%1$s%1$s%1$s%1$s\"\nformat\nret",
         "Text budget exceeded by format at command 3"},
        {"format within the budget", "mark\n" + text('a', 300) + "pushs \"%1$s%1$s%1$s\"\nformat\nret",
         nullptr},
        {"a text a native builds", "mark\npushn 1001\ncallf \"bt_text\"\nret",
         "Text budget exceeded by bt_text at command 3"},
        {"a text a native builds within the budget", "mark\npushn 1000\ncallf \"bt_text\"\nret", nullptr},
        // The array's three or four elements take their fixed bytes first.
        {"str of an array joins within the budget",
         "mark\n" + text('a', 100) + text('b', 100) + text('c', 100) + "arrlit\nstr\nret", nullptr},
        {"str of an array beyond it",
         "mark\n" + text('a', 100) + text('b', 100) + text('c', 100) + text('d', 100) + "arrlit\nstr\nret",
         "Text budget exceeded by str at command 6"},
        {"a text a native gives back as it came is not counted",
         "mark\n" + text('a', 900) + "callf \"bt_same\"\npop\nmark\n" + text('a', 900) +
             "callf \"bt_same\"\nret",
         nullptr},
    };
    runCases(cases, TScriptState::defaultElementBudget, 1000);
}

// A format that may pass the budget is built one conversion at a time: the pieces give what one
// pass over the whole format gives.
TEST_F(InterpBudget, AFormatBuiltPieceByPieceGivesWhatOnePassGives) {
    const std::vector<std::string> formats = {
        "a%sb%dc", "%1$s-%2$s-%1$s", "%5.2f|%-8s|%x|%%|%c", "100%", "%+#08X%",
        "%l",      "%.3s%10s",       "no conversion",
    };
    for (const std::string& format : formats) {
        SCOPED_TRACE(format);
        const std::string program = "mark\npushn 65\npushs \"text\"\npushn 2.5\npushs \"word\"\npushs \"" +
                                    format + "\"\nformat\nret";
        load(program);
        ASSERT_EQ(runMain(), 3);
        const std::string whole = machine.topCell->text.text();
        machine.reset();
        // A budget that a conversion writing its most could pass, but the format does not.
        runner->scriptState->textBudget = 100;
        ASSERT_EQ(runMain(), 3);
        EXPECT_EQ(std::string(machine.topCell->text.text()), whole);
        machine.reset();
        runner->scriptState->textBudget = TScriptState::defaultTextBudget;
    }
}

// A text longer than a TString can hold would be dropped by the append without a word: the check
// refuses it like the budget, whatever is left of the budget.
TEST_F(InterpBudget, ATextPastTheLongestTextEndsTheRunLikeTheBudget) {
    load("pushs \"a\"\npushs \"b\"\ncat\nret");
    machine.setCurrentObjects(runner, "", nullptr);
    machine.startFunction(script->mainFunction);
    machine.textLeft = int64_t{1} << 40;
    machine.instructionIndex = 3;
    const TScriptCom& cat = script->code[2];
    world.clearDebugMessages();
    EXPECT_TRUE(vm::spendText(machine, cat, 1, TString::maxLength));
    EXPECT_TRUE(world.debugMessages().empty());
    EXPECT_FALSE(vm::spendText(machine, cat, 1, int64_t{TString::maxLength} + 1));
    ASSERT_EQ(world.debugMessages().size(), 1u);
    EXPECT_EQ(world.debugMessages()[0].rfind("Text budget exceeded by cat at command 2", 0), 0u);
}

// A run that one of its limits ends tells its object's script state which, for the host; a run
// that ends otherwise leaves the state as it was.
TEST_F(InterpBudget, ARunEndedByALimitTellsItsState) {
    struct Row {
        const char* name;
        std::string program;
        TScriptState::RunLimit limit;
        int64_t allowed;  // -1: more than 9000 (the frames a recursion had)
        int32_t command;
    };
    const std::vector<Row> rows = {
        {"the loop limit", "x: jmp x", TScriptState::RunLimit::loopLimit, 10000, 0},
        {"the element budget", "pushn 200\nnewarr\npushn 10000\nadddim\nret",
         TScriptState::RunLimit::elementBudget, TScriptState::defaultElementBudget, 3},
        {"the text budget",
         "name \"s\"\npushs \"0123456789\"\nassign\ntop: name \"s\"\nname \"s\"\nstr\nname "
         "\"s\"\nstr\ncat\nassign\njmp top",
         TScriptState::RunLimit::textBudget, TScriptState::defaultTextBudget, 8},
        {"a recursion filling the value stack", ".func \"f\" f\nf: mark\ncallf \"f\"\nret",
         TScriptState::RunLimit::callDepth, -1, 1},
        {"pushes filling the value stack in the main code", repeated("pushn 1\n", 10001) + "ret",
         TScriptState::RunLimit::callDepth, 0, 10000},
        {"the call budget", vm_test::fibProgram(40), TScriptState::RunLimit::callBudget,
         TScriptState::defaultCallBudget, 29},
        {"a run that returns", "pushn 1\nret", TScriptState::RunLimit::none, 0, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        load(row.program);
        runner->scriptState->lastLimitStop = {};
        runMain();
        const TScriptState::LimitStop stop = runner->scriptState->lastLimitStop;
        EXPECT_EQ(stop.limit, row.limit);
        if (row.allowed >= 0) {
            EXPECT_EQ(stop.allowed, row.allowed);
        } else {
            EXPECT_GT(stop.allowed, 9000);
        }
        EXPECT_EQ(stop.command, row.command);
        machine.reset();
    }
}

// The reproducers at the default budget: each ends its run with the message, and the next run
// of the object goes on as usual.
TEST_F(InterpBudget, HugeArraysEndTheRunAndTheNextRunGoesOn) {
    const std::vector<std::string> programs = {
        "pushn 10000\nnewarr\npushn 10000\nadddim\nret",
        "top: loop 0\npushn 10000\nnewarr\npop\njmp top",
        // An array of 300,100 elements assigned to a fresh variable on every pass.
        "name \"a\"\npushn 100\nnewarr\npushn 3000\nadddim\nassign\n"
        "top: loop 0\nname \"b\"\nname \"a\"\nassign\njmp top",
    };
    for (const std::string& program : programs) {
        SCOPED_TRACE(program);
        load(program);
        world.clearDebugMessages();
        EXPECT_EQ(runMain(), 1);
        ASSERT_EQ(world.debugMessages().size(), 1u);
        EXPECT_EQ(world.debugMessages()[0].rfind("Element budget exceeded", 0), 0u);
        machine.reset();
    }
    EXPECT_EQ(run("pushn 10000\nnewarr\nsize\nret"), 3);
    EXPECT_EQ(machine.topCell->number, 10000);
}

// Every element takes its fixed bytes from the text budget as well as one from the element
// budget, so that one-byte texts cannot hold some 170 MB: a loop appending them to an array stops
// at whichever budget runs out first, the bytes of the texts it builds counting with the
// elements'.
TEST_F(InterpBudget, ElementsTakeTheirFixedBytesFromTheTextBudget) {
    constexpr int element = static_cast<int>(TScriptMachineImpl::elementBytes);
    struct Row {
        const char* name;
        const char* text;  // what each pass appends
        int elementBudget;
        int textBudget;
        int made;  // the elements in the array when the run stops
    };
    const std::vector<Row> rows = {
        {"the element budget runs out first", "pushs \"x\"\n", 1000, TScriptState::defaultTextBudget, 1000},
        {"the fixed bytes run out first", "pushs \"x\"\n", TScriptState::defaultElementBudget,
         1000 * element + element - 1, 1000},
        {"a built two-byte text counts with its element", "pushs \"x\"\npushs \"y\"\ncat\n",
         TScriptState::defaultElementBudget, 500 * (element + 2) + element, 500},
        {"one-byte texts at the default budgets", "pushs \"x\"\n", TScriptState::defaultElementBudget,
         TScriptState::defaultTextBudget, TScriptState::defaultTextBudget / element},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        load("name \"a\"\npushn 0\nnewarr\nassign\ntop: name \"a\"\nobj\n" + std::string(row.text) +
             "append\njmp top");
        runner->scriptState->elementBudget = row.elementBudget;
        runner->scriptState->textBudget = row.textBudget;
        runner->setMaxLoopLimit(1000000);
        world.clearDebugMessages();
        EXPECT_EQ(runMain(), 1);
        ASSERT_EQ(world.debugMessages().size(), 1u);
        EXPECT_EQ(world.debugMessages()[0].rfind("Element budget exceeded by append", 0), 0u)
            << world.debugMessages()[0];
        machine.reset();
        ASSERT_EQ(run("name \"a\"\nobj\nsize\nret"), 3);
        EXPECT_EQ(machine.topCell->number, row.made);
        machine.reset();
    }
    runner->setMaxLoopLimit(TScriptState::defaultLoopLimit);
}

// The doubling text at the default budget: the run ends with the one diagnostic when the text
// nears the budget (long before the gigabyte TString could reach), and the next run goes on.
TEST_F(InterpBudget, ADoubledTextEndsTheRunAtTheDefaultBudget) {
    load(
        "name \"s\"\npushs \"0123456789\"\nassign\n"
        "top: name \"s\"\nname \"s\"\nstr\nname \"s\"\nstr\ncat\nassign\njmp top");
    world.clearDebugMessages();
    EXPECT_EQ(runMain(), 1);
    ASSERT_EQ(world.debugMessages().size(), 1u);
    EXPECT_EQ(world.debugMessages()[0].rfind("Text budget exceeded by cat at command 8", 0), 0u);
    machine.reset();
    // The next run finds the text as the last doubling within the budget left it.
    EXPECT_EQ(run("name \"s\"\nstr\nlen\nret"), 3);
    EXPECT_EQ(machine.topCell->number, 10 << 21);
}

// A popped temporary array that nothing else refers to goes at once; one that a cell, a handle
// or a reference to one of its elements still reaches stays until the end of the run.
TEST_F(InterpBudget, PoppedTemporariesAreFreedWhenNothingRefersToThem) {
    struct Case {
        const char* name;
        const char* program;
        bool holdElement;
        int left;
    };
    const std::vector<Case> cases = {
        {"alone", "pushn 3\nnewarr\nret", false, 0},
        {"another cell holds it", "pushn 3\nnewarr\ndup\nret", false, 1},
        {"an element is held", "pushn 3\nnewarr\nret", true, 1},
        {"not an array", "pushs \"x\"\nret", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(run(c.program), 3);
        const int before = machine.temporaryCount();
        TVarHandle element;
        if (c.holdElement) element.set(machine.topCell->object()->getArrayCellObject(1));
        TScriptStackCell* popped = machine.topCell;
        machine.pop();
        machine.releasePopped(popped);
        EXPECT_EQ(machine.temporaryCount(), before == 0 ? 0 : c.left);
        if (c.holdElement) {
            EXPECT_NE(element.get(), nullptr);
        }
        machine.reset();
    }
}

}  // namespace

// Every call into a script function takes one from the run's call budget, whichever way the call
// is entered (the first calls the full way, then the cached ones, which the second run takes from
// the start); the call past it ends the run with one diagnostic, and each run starts afresh.
TEST_F(InterpBudget, CallsStopAtTheCallBudget) {
    struct Row {
        const char* name;
        int budget;
        bool passes;
    };
    const std::vector<Row> rows = {
        {"exactly the calls fib(10) makes", 177, true},
        {"one call fewer", 176, false},
        {"no call at all", 0, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        load(vm_test::fibProgram(10));
        runner->scriptState->callBudget = row.budget;
        for (int run = 0; run < 2; ++run) {
            SCOPED_TRACE(run);
            world.clearDebugMessages();
            runner->scriptState->lastLimitStop = {};
            const int status = runMain();
            if (row.passes) {
                EXPECT_EQ(status, 3);
                EXPECT_EQ(machine.topCell->number, 55);
                EXPECT_TRUE(world.debugMessages().empty());
            } else {
                EXPECT_EQ(status, 1);
                ASSERT_EQ(world.debugMessages().size(), 1u);
                EXPECT_EQ(world.debugMessages()[0].rfind("Call budget exceeded by call at command ", 0), 0u)
                    << world.debugMessages()[0];
                EXPECT_EQ(runner->scriptState->lastLimitStop.limit, TScriptState::RunLimit::callBudget);
                EXPECT_EQ(runner->scriptState->lastLimitStop.allowed, row.budget);
            }
            machine.reset();
        }
    }
}

// fib(40) at the default budget: the run ends at the budget instead of holding the thread for
// minutes, and the object's next run goes on as usual.
TEST_F(InterpBudget, ABillionCallsEndAtTheDefaultBudget) {
    load(vm_test::fibProgram(40));
    world.clearDebugMessages();
    EXPECT_EQ(runMain(), 1);
    ASSERT_EQ(world.debugMessages().size(), 1u);
    EXPECT_EQ(world.debugMessages()[0].rfind("Call budget exceeded by call", 0), 0u);
    EXPECT_EQ(runner->scriptState->lastLimitStop.allowed, TScriptState::defaultCallBudget);
    machine.reset();
    load(vm_test::fibProgram(10));
    EXPECT_EQ(runMain(), 3);
    EXPECT_EQ(machine.topCell->number, 55);
}

// One text of 16 MiB appended to an array a hundred times would join to 1.6 GB when the array is
// read as a text: the join stops at what is left of the default budget and the run ends there.
TEST_F(InterpBudget, AnArrayOfOneLargeTextEndsTheRunAtTheDefaultBudget) {
    load(R"(name "s"
            pushs "0123456789abcdef"
            assign
            pushn 0
    top:    dup
            pushn 20
            lt
            jf done
            name "s"
            name "s"
            str
            name "s"
            str
            cat
            assign
            pushn 1
            add
            jmp top
    done:   pop
            name "a"
            pushn 0
            newarr
            assign
            pushn 0
    top2:   dup
            pushn 100
            lt
            jf done2
            name "a"
            obj
            name "s"
            str
            append
            pushn 1
            add
            jmp top2
    done2:  pop
            name "a"
            str
            ret)");
    world.clearDebugMessages();
    EXPECT_EQ(runMain(), 1);
    ASSERT_EQ(world.debugMessages().size(), 1u);
    // The name before the str reads its variable as a text at once, and so names the report.
    EXPECT_EQ(world.debugMessages()[0].rfind("Text budget exceeded by name at command 37", 0), 0u)
        << world.debugMessages()[0];
    EXPECT_EQ(runner->scriptState->lastLimitStop.limit, TScriptState::RunLimit::textBudget);
}

// A text that reads as an array becomes one as it is written: its elements (a quoted token that
// reads as an array makes its own) and its bytes, less a trailing comma, come out of the run's
// budgets before the split, exactly as many as it makes; a split refused leaves the variable.
TEST_F(InterpBudget, ATextSplitIntoAnArrayTakesItsElementsAndBytes) {
    struct Row {
        const char* name;
        std::string text;  // as kasm writes it
        int elements;
        int bytes;
    };
    const std::vector<Row> rows = {
        {"three tokens", "a,b,c", 3, 5},
        {"a trailing comma closes no token", "a,b,", 2, 3},
        {"commas alone", ",,", 2, 1},
        {"a quoted token holding commas splits again", "\\\"x,y\\\",z", 4, 10},
        {"an escaped backslash inside a quoted token", "\\\"a\\\\\\\\b\\\",c", 2, 8},
        {"a whole text in quotes holding commas", "\\\"a,b\\\"", 3, 8},
        {"a whole text in quotes", "\\\"abc\\\"", 1, 5},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string program = "name \"v\"\npushs \"" + row.text + "\"\nassign\nname \"v\"\nsize\nret";
        struct Budget {
            int elements;
            int bytes;
            const char* message;
        };
        // The elements' fixed bytes come out of the text budget after the text's own.
        const int all = row.bytes + row.elements * static_cast<int>(TScriptMachineImpl::elementBytes);
        const std::vector<Budget> budgets = {
            {row.elements, all, nullptr},
            {row.elements - 1, all, "Element budget exceeded by assign at command 2"},
            {row.elements, all - 1, "Element budget exceeded by assign at command 2"},
            {row.elements, 0, "Text budget exceeded by assign at command 2"},
        };
        for (const Budget& budget : budgets) {
            load(program);
            runner->scriptState->elementBudget = budget.elements;
            runner->scriptState->textBudget = budget.bytes;
            world.clearDebugMessages();
            const int status = runMain();
            if (!budget.message) {
                EXPECT_EQ(status, 3);
                EXPECT_TRUE(world.debugMessages().empty());
            } else {
                EXPECT_EQ(status, 1);
                ASSERT_EQ(world.debugMessages().size(), 1u);
                EXPECT_EQ(world.debugMessages()[0].rfind(budget.message, 0), 0u) << world.debugMessages()[0];
                // The variable was never written.
                TKelnoVar* v = runner->findVar("v");
                EXPECT_TRUE(!v || v->getArraySize() == 0);
            }
            machine.reset();
        }
    }
}

// A pooled machine being set up for its next run (its parameters given) is the running one
// already: what its last run left of the budgets counts for nothing until that run starts.
TEST_F(InterpBudget, WritesBetweenRunsMeetNoBudget) {
    load("pushn 5\nnewarr\nret");
    runner->scriptState->elementBudget = 5;
    runner->scriptState->textBudget = 5 + 5 * static_cast<int>(TScriptMachineImpl::elementBytes);
    ASSERT_EQ(runMain(), 3);
    machine.reset();
    world.clearDebugMessages();
    TKelnoVar list;
    {
        testing_support::RunningMachine running(&machine);
        list.writeString("a,b,c,d,e,f");
    }
    EXPECT_EQ(list.getArraySize(), 6);
    EXPECT_TRUE(world.debugMessages().empty());
}
