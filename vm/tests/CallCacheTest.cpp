// The called-function cache changes no result: a call made once, then the world changed, then the
// same compiled call run again calls what a run with the caches off calls.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/Profiler.h"
#include "script/TKelnoVar.h"
#include "script/TProperties.h"
#include "script/TScriptFunction.h"
#include "vm/NameResolution.h"
#include "vm/Opcodes.h"
#include "vm/TCallStackEntry.h"
#include "vm/tests/InterpTestSupport.h"

// Everything below is local to this file (the tests build in unity batches).
namespace call_cache_test {

namespace {

// f gives 1, g gives 2; the main code gives f()'s value. "sleeps" waits 5 s between two calls of
// f (the value is then the sum).
std::string program(const char* mainBody, const char* fValue) {
    return std::string(".func \"f\" f\n.func \"g\" g\n") + mainBody + "f: pushn " + fValue +
           "\nret\ng: pushn 2\nret\n";
}
const char* const callOnce = "mark\ncallf \"f\"\nret\n";
const char* const callSleepCall = "mark\ncallf \"f\"\npushn 5\nsleep\nmark\ncallf \"f\"\nadd\nret\n";

class CallCache : public vm_test::InterpFixture {
protected:
    void TearDown() override {
        vm::setResolutionCaches(true);
        InterpFixture::TearDown();
    }
    double top() const { return machine.topIndex >= 0 ? machine.cellAt(machine.topIndex)->number : -1; }
    // Runs the main code again with the caches as they are, then off; both results must agree.
    double runAgainBothWays() {
        EXPECT_EQ(runMain(), 3);
        const double cached = top();
        vm::setResolutionCaches(false);
        EXPECT_EQ(runMain(), 3);
        const double searched = top();
        vm::setResolutionCaches(true);
        EXPECT_EQ(cached, searched);
        return cached;
    }
};

TEST_F(CallCache, EveryChangeIsSeenByTheNextCall) {
    struct Row {
        const char* name;
        std::function<void()> change;
        double expected;
    };
    const std::vector<Row> rows = {
        {"nothing changes", [] {}, 1},
        {"a function object is stored in a variable named like the function",
         [this] { runner->createVar("f")->setReference(script->findFunction("g")); }, 2},
        {"that variable is removed again",
         [this] {
             runner->createVar("f")->setReference(script->findFunction("g"));
             ASSERT_EQ(runAgainBothWays(), 2);
             runner->ownVariables()->deleteByName("f");
         },
         1},
        {"the code is reloaded into the same script",
         [this] {
             const kasm::AssembleResult again = kasm::assemble(program(callOnce, "4"));
             ASSERT_TRUE(again.ok) << again.error;
             script->loadCode(again.code());
         },
         4},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_EQ(run(program(callOnce, "1")), 3);
        ASSERT_EQ(top(), 1);
        row.change();
        EXPECT_EQ(runAgainBothWays(), row.expected);
    }
}

// Every load publishes each function as a variable of the object that refers to it, and a call by
// name asks that variable first. Such a variable replaces nothing: the call site keeps the function
// (a call by name and a method of thiso alike) and trusts the variable until it is written.
TEST_F(CallCache, ACallSiteKeepsAPublishedFunctionUntilItsVariableIsWritten) {
    // What the site keeps is what this looks at, in the run with the caches off too.
    vm::setResolutionCaches(true);
    for (const char* call : {"mark\ncallf \"f\"\nret\n", "mark\nthiso\ncallm \"f\"\nret\n"}) {
        SCOPED_TRACE(call);
        load(program(call, "1"));
        for (int i = 0; i < script->functionCount(); ++i)
            runner->createVar(script->functionAt(i)->name)->setReference(script->functionAt(i));
        ASSERT_EQ(runMain(), 3);
        ASSERT_EQ(top(), 1);
        TKelnoVar* published = runner->findVar("f");
        TScriptFunction* f = script->findFunction("f");
        ASSERT_TRUE(published && f);
        const TCompiledScript::CallSiteCache* entry = nullptr;
        for (size_t i = 0; i < script->code.size(); ++i) {
            if (script->code[i].opcode == vm::opCall) entry = script->callSiteAt(static_cast<int32_t>(i));
        }
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->function, f);
        EXPECT_TRUE(entry->throughVariable);
        EXPECT_EQ(static_cast<int>(published->trustedByCallSite), 1);
        // The write forgets the trust and moves the figure every entry was stored with.
        const uint64_t trustedBefore = TKelnoVar::lastTrustedWrite;
        published->setReference(script->findFunction("g"));
        EXPECT_EQ(static_cast<int>(published->trustedByCallSite), 0);
        EXPECT_GT(TKelnoVar::lastTrustedWrite, trustedBefore);
        EXPECT_EQ(runAgainBothWays(), 2);
        // Referring to another function, the variable replaces f and is trusted by no site.
        EXPECT_EQ(static_cast<int>(published->trustedByCallSite), 0);
        runner->ownVariables()->deleteByName("f");
        runner->ownVariables()->deleteByName("g");
    }
}

// The main code calls h, which no function has (the call gives 0), then the world changes so
// that h is there: the next run calls it, with the caches on as off.
TEST_F(CallCache, ACallOfAMissingNameFindsTheFunctionOnceThereIsOne) {
    static constexpr const char* callH = "mark\ncallf \"h\"\nret\n";
    TCompiledScript* cls = vm_test::assembled("cls", ".func \"h\" h\npushn 0\nret\nh: pushn 5\nret\n");
    struct Row {
        const char* name;
        std::function<void()> change;
        double expected;
    };
    const std::vector<Row> rows = {
        {"nothing changes", [] {}, 0},
        {"a function object is stored in a variable named h",
         [this] { runner->createVar("h")->setReference(script->findFunction("g")); }, 2},
        {"the code is reloaded with a function h",
         [this] {
             const kasm::AssembleResult again =
                 kasm::assemble(".func \"h\" h\n" + std::string(callH) + "h: pushn 4\nret\n");
             ASSERT_TRUE(again.ok) << again.error;
             script->loadCode(again.code());
         },
         4},
        {"the code joins a class that has h", [this, cls] { script->addJoinedClass(cls); }, 5},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        runner->ownVariables()->deleteByName("h");
        ASSERT_EQ(run(program(callH, "1")), 3);
        ASSERT_EQ(top(), 0);
        row.change();
        EXPECT_EQ(runAgainBothWays(), row.expected);
    }
    unload();
    delete cls;
}

// f(n) gives n as text; the main code calls it twice and joins the two texts. The second call
// reuses the first call's frame and its parameter variable: whatever the first value was (and
// whether its text was formed), the second call reads only its own argument.
TEST_F(CallCache, AReusedFrameBindsEachCallsOwnArgument) {
    struct Row {
        const char* first;
        const char* second;
        const char* expected;
    };
    const std::vector<Row> rows = {
        {"pushn 3", "pushn 4", "s:34"},
        {"pushs \"ab\"", "pushn 4", "s:ab4"},
        {"pushn 3", "pushs \"cd\"", "s:3cd"},
        {"pushn 3", "pushn 0", "s:30"},
        {"pushs \"ab\"", "pushs \"cd\"", "s:abcd"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.first) + " then " + row.second);
        const std::string code = std::string(".func \"f\" f\nmark\n") + row.first + "\ncallf \"f\"\nmark\n" +
                                 row.second + "\ncallf \"f\"\ncat\nret\nf: .proc n\nname \"n\"\nstr\nret\n";
        ASSERT_EQ(run(code), 3);
        EXPECT_EQ(stack(), (std::vector<std::string>{row.expected}));
    }
}

// A run suspended between two calls of f while the code is reloaded: the next run of the reloaded
// code calls the new f, with the caches on as off.
TEST_F(CallCache, CodeReloadedWhileARunIsSuspended) {
    ASSERT_EQ(run(program(callSleepCall, "1")), 2);
    const kasm::AssembleResult again = kasm::assemble(program(callOnce, "6"));
    ASSERT_TRUE(again.ok) << again.error;
    machine.reset();
    script->loadCode(again.code());
    EXPECT_EQ(runAgainBothWays(), 6);
}

// "name f; call" and a function's entry "mark; name ...; bind; base" run as one step each when
// the call's cache holds; every program runs twice (the second run reuses the cached call and the
// pooled frames, changed in between by the row's change), and must end exactly as it does with
// both pairs run as their separate commands.
TEST_F(CallCache, ACallAndItsEntryRunAsTheirCommands) {
    // The frame f left in its pool, for the rows that change it between the runs.
    const auto pooledFrame = [this]() -> TCallStackEntry* {
        TScriptFunction* f = script->findFunction("f");
        if (!f || f->framePool.count() == 0) return nullptr;
        return static_cast<TCallStackEntry*>(static_cast<TKelnoVar*>(f->framePool.get(0)));
    };
    // f(a, b) gives a * 10 + b; the first name on top binds the last argument pushed.
    const std::string tens = "f: .proc a b\nname \"a\"\nnum\npushn 10\nmul\nname \"b\"\nnum\nadd\nret\n";
    // f(n) counts down from n to 0 through calls with a parameter argument, and gives the sum.
    const std::string countDownBody =
        "name \"n\"\npushn 1\nlt\njf deeper\npushn 0\nret\n"
        "deeper: name \"n\"\nnum\nmark\nname \"n\"\nnum\npushn 1\nsub\ncallf \"f\"\nadd\n";
    const std::string countDownCall = ".func \"f\" f\nmark\npushn 3\ncallf \"f\"\nret\n";
    const std::string countDown = countDownCall + "f: .proc n\n" + countDownBody + "ret\n";
    // The same, adding what the local slot 0 stands for (a frame starts with it as the number 0,
    // which stands for nothing), then leaving the name x in it.
    const std::string countDownWithSlot =
        countDownCall + "f: .proc n\n" + countDownBody + "ldl 0\nnum\nadd\nname \"x\"\nstl 0\npop\nret\n";
    // The same, adding the bare x (none but a variable left in the frame).
    const std::string countDownReadingX =
        countDownCall + "f: .proc n\n" + countDownBody + "name \"x\"\nnum\nadd\nret\n";
    // Main calls f three times as "<before>mark; <argument>; thiso; name f; member; call; pop",
    // and gives what x gained meanwhile (each run and load keeps the x of the last).
    const auto methodLoop = [](const std::string& argument, const std::string& before) {
        return ".func \"f\" f\nname \"s\"\nname \"x\"\nnum\nassign\nname \"i\"\npushn 0\nassign\n"
               "top: name \"i\"\nnum\npushn 3\nlt\njf done\nloop 0\n" +
               before + argument +
               "\nthiso\ncallm \"f\"\npop\n"
               "name \"i\"\nname \"i\"\nnum\npushn 1\nadd\nassign\njmp top\n"
               "done: name \"x\"\nnum\nname \"s\"\nnum\nsub\nret\n";
    };
    // f(d) adds d to thiso's x (found after the frame) and gives 0.
    const std::string addToXBody =
        "name \"x\"\nname \"x\"\nnum\nname \"d\"\nnum\nadd\nassign\npushn 0\nret\n";
    const std::string addToX = "f: .proc d\n" + addToXBody;
    struct Row {
        const char* name;
        std::string program;
        std::vector<std::string> stack;
        int status = 3;
        std::function<void()> change = [] {};
        const char* message = nullptr;  // the start of the one message both runs give
        // The code joins the class whose j(n) gives f(n - 1) (a call from another code).
        bool joinsJ = false;
    };
    const std::vector<Row> rows = {
        {"two arguments",
         ".func \"f\" f\nmark\npushn 1\npushn 2\ncallf \"f\"\nret\n" + tens,
         {"n:21.000000"}},
        {"fewer arguments than parameters",
         ".func \"f\" f\nmark\npushn 7\ncallf \"f\"\nret\n" + tens,
         {"n:70.000000"}},
        {"more arguments than parameters",
         ".func \"f\" f\nmark\npushn 1\npushn 2\npushn 3\npushn 4\ncallf \"f\"\nret\n" + tens,
         {"n:43.000000"}},
        {"a text and an object argument",
         ".func \"f\" f\nmark\npushs \"ab\"\nthiso\ncallf \"f\"\nret\n"
         "f: .proc o t\nname \"t\"\nstr\nname \"o\"\nobj\nthiso\neq\nstr\ncat\nret\n",
         {"s:ab1"}},
        {"a marker among the arguments",
         ".func \"f\" f\nmark\npushn 5\nmark\npushn 1\npushn 2\ncallf \"f\"\nadd\nret\n" + tens,
         {"kind0", "n:26.000000"}},
        {"a recursion",
         ".func \"f\" f\nmark\npushn 10\ncallf \"f\"\nret\n"
         "f: .proc n\nname \"n\"\npushn 2\nlt\njf deeper\nname \"n\"\nnum\nret\n"
         "deeper: mark\nname \"n\"\nnum\npushn 1\nsub\ncallf \"f\"\nmark\nname \"n\"\nnum\npushn "
         "2\nsub\ncallf \"f\"\nadd\nret\n",
         {"n:55.000000"}},
        {"a call whose argument adds a constant to a parameter",
         ".func \"f\" f\nmark\npushn 0\ncallf \"f\"\nret\n"
         "f: .proc n\nname \"n\"\npushn 3\nlt\njf done\n"
         "mark\nname \"n\"\nnum\npushn 1\nadd\ncallf \"f\"\npushn 1\nadd\nret\ndone: name \"n\"\nnum\nret\n",
         {"n:6.000000"}},
        {"a call whose argument takes a constant from a variable that is no parameter",
         ".func \"f\" f\n.func \"g\" g\nmark\npushn 1\ncallf \"f\"\nret\n"
         "f: .proc a\nname \"shift\"\npushn 5\nassign\nmark\nname \"shift\"\nnum\npushn 1\nsub\ncallf "
         "\"g\"\nret\n"
         "g: .proc b\nname \"b\"\nnum\npushn 10\nmul\nret\n",
         {"n:40.000000"}},
        {"a call whose argument takes a constant from a parameter holding text",
         ".func \"f\" f\n.func \"g\" g\nmark\npushs \"7\"\ncallf \"f\"\nret\n"
         "f: .proc a\nmark\nname \"a\"\nnum\npushn 1\nsub\ncallf \"g\"\nret\n"
         "g: .proc b\nname \"b\"\nnum\npushn 10\nmul\nret\n",
         {"n:60.000000"}},
        // The marker pushed above a compared parameter reads as the number 0, as every fresh push
        // does, whatever the compare left in that cell.
        {"a compared parameter leaves the cell above the top as the commands leave it",
         ".func \"f\" f\nmark\npushn 0\ncallf \"f\"\nret\n"
         "f: .proc n\npushn 7\nname \"n\"\npushn 2\nlt\njf done\nmark\nadd\nret\ndone: ret\n",
         {"n:7.000000"}},
        {"a parameter deleted from the pooled frame",
         ".func \"f\" f\nmark\npushn 1\npushn 2\ncallf \"f\"\nret\n" + tens,
         {"n:21.000000"},
         3,
         [&] {
             TCallStackEntry* frame = pooledFrame();
             ASSERT_NE(frame, nullptr);
             frame->ownVariables()->deleteByName("a");
         }},
        {"a variable added to the pooled frame",
         ".func \"f\" f\nmark\npushn 1\npushn 2\ncallf \"f\"\nret\n"
         "f: .proc a b\nname \"a\"\nnum\nname \"x\"\nnum\nadd\nret\n",
         {"n:2.000000"},
         3,
         [&] {
             TCallStackEntry* frame = pooledFrame();
             ASSERT_NE(frame, nullptr);
             frame->createVar("x")->writeFloat(40);
         }},
        {"a parameter holding text from the last call",
         ".func \"f\" f\nmark\npushn 3\ncallf \"f\"\nret\n"
         "f: .proc a\nname \"a\"\nnum\nret\n",
         {"n:3.000000"},
         3,
         [&] {
             TCallStackEntry* frame = pooledFrame();
             ASSERT_NE(frame, nullptr);
             frame->findVar("a")->writeString("left over");
         }},
        {"a member left below a parameter by the last call",
         ".func \"f\" f\nmark\npushn 1\ncallf \"f\"\nmark\npushn 2\ncallf \"f\"\nadd\nret\n"
         "f: .proc a\nname \"a\"\nobj\nname \"m\"\nmember\nnum\n"
         "name \"a\"\nobj\nname \"m\"\nmember\npushn 5\nassign\nret\n",
         {"n:0.000000"}},
        {"a local slot left by the last call",
         ".func \"f\" f\nmark\npushn 1\ncallf \"f\"\nmark\npushn 2\ncallf \"f\"\nadd\nret\n"
         "f: .proc a\nldl 0\nnum\nname \"a\"\nnum\nstl 0\npop\nret\n",
         {"n:0.000000"}},
        {"a jump onto the call command",
         ".func \"f\" f\nmark\npushs \"f\"\njmp onto\nname \"g\"\nonto: call\nret\n"
         "f: .proc a\npushn 8\nret\ng: pushn 9\nret\n",
         {"n:8.000000"}},
        {"a function entered in the middle of an entry",
         ".func \"f\" inside\nmark\nmark\npushn 6\ncallf \"f\"\nret\n"
         "f: mark\nname \"b\"\ninside: name \"a\"\nbind\nbase\nname \"a\"\nnum\nret\n",
         {"n:0.000000"}},
        {"an entry with no call", "mark\nname \"a\"\nbind\nbase\nname \"a\"\nnum\nret\n", {"n:0.000000"}},
        {"a call with a parameter argument into a pooled frame whose parameter holds text",
         countDown,
         {"n:6.000000"},
         3,
         [&] {
             TCallStackEntry* frame = pooledFrame();
             ASSERT_NE(frame, nullptr);
             frame->findVar("n")->writeString("left over");
         }},
        {"a call with a parameter argument into a pooled frame whose last call made a local slot",
         countDownWithSlot,
         {"n:6.000000"},
         3,
         [this] { runner->createVar("x")->writeFloat(100); }},
        {"a call with a parameter argument into a pooled frame given a variable",
         countDownReadingX,
         {"n:6.000000"},
         3,
         [&] {
             TCallStackEntry* frame = pooledFrame();
             ASSERT_NE(frame, nullptr);
             frame->createVar("x")->writeFloat(40);
         }},
        {"a compare jumping onto the call-with-argument mark of another parameter",
         ".func \"f\" f\nmark\npushn 5\npushn 3\ncallf \"f\"\nret\n"
         "f: .proc a b\nname \"b\"\npushn 1\nlt\njf deeper\nname \"a\"\nnum\nret\n"
         "deeper: mark\nname \"a\"\nnum\npushn 1\nadd\ncallf \"f\"\nret\n",
         {"n:4.000000"}},
        {"a call with a parameter argument from a joined class's code",
         ".func \"f\" f\nmark\npushn 3\ncallf \"j\"\nret\nf: .proc n\nname \"n\"\nnum\npushn 10\nmul\nret\n",
         {"n:20.000000"},
         3,
         [] {},
         nullptr,
         true},
        {"a recursion past the frame limit",
         ".func \"f\" f\nmark\npushn 1\ncallf \"f\"\nret\n"
         "f: .proc a\nmark\nname \"a\"\nnum\ncallf \"f\"\nret\n",
         {"n:0.000000"},
         3,
         [] {},
         "Callstack overrun"},
        {"a recursion past the frame limit with a parameter and a constant as its argument",
         ".func \"f\" f\nmark\npushn 1\ncallf \"f\"\nret\n"
         "f: .proc a\nmark\nname \"a\"\nnum\npushn 1\nadd\ncallf \"f\"\nret\n",
         {"n:0.000000"},
         3,
         [] {},
         "Callstack overrun"},
        // Methods of thiso with a constant argument ("mark; pushn K; thiso; name f; member; call",
        // one step from the mark): f adds its argument to thiso's x and gives 0, which is popped.
        {"a method of thiso with a constant argument, called in a loop",
         methodLoop("pushn 2", "mark\n") + addToX,
         {"n:6.000000"}},
        {"a jump onto the constant after a method's mark",
         methodLoop("pushn 2", "mark\njmp onto\nmark\nonto: ") + addToX,
         {"n:6.000000"}},
        {"a method of thiso with a constant argument into a pooled frame whose parameter holds text",
         methodLoop("pushn 2", "mark\n") + addToX,
         {"n:6.000000"},
         3,
         [&] {
             TCallStackEntry* frame = pooledFrame();
             ASSERT_NE(frame, nullptr);
             frame->findVar("d")->writeString("left over");
         }},
        {"a method of thiso with a constant argument, of two parameters",
         methodLoop("pushn 2", "mark\n") + "f: .proc d c\n" + addToXBody,
         {"n:6.000000"}},
        {"a method of thiso with a text constant argument",
         methodLoop("pushs \"2\"", "mark\n") + addToX,
         {"n:6.000000"}},
    };
    // The class of the rows that join one: j(n) gives f(n - 1), a call of the runner's code.
    TCompiledScript* joinedJ = vm_test::assembled(
        "joinedJ",
        ".func \"j\" j\npushn 0\nret\nj: .proc n\nmark\nname \"n\"\nnum\npushn 1\nsub\ncallf \"f\"\nret\n");
    // As the commands alone: the pairs' marks taken off.
    const auto asCommands = [this] {
        for (TScriptCom& command : script->code) {
            const uint8_t also = command.alsoRuns;
            if (also == vm::opCall || also == vm::opBind || also == vm::opThiso) command.alsoRuns = 0;
        }
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        for (const bool paired : {true, false}) {
            SCOPED_TRACE(paired ? "paired" : "as commands");
            load(row.program);
            if (row.joinsJ) script->addJoinedClass(joinedJ);
            bool marked = false;
            for (const TScriptCom& command : script->code)
                marked = marked || command.alsoRuns == vm::opCall || command.alsoRuns == vm::opBind;
            EXPECT_TRUE(marked);
            if (!paired) asCommands();
            for (int runCount = 0; runCount < 2; ++runCount) {
                if (runCount == 1) row.change();
                world.clearDebugMessages();
                EXPECT_EQ(runMain(), row.status);
                EXPECT_EQ(stack(), row.stack);
                if (row.message) {
                    ASSERT_EQ(world.debugMessages().size(), 1u);
                    EXPECT_EQ(world.debugMessages()[0].rfind(row.message, 0), 0u) << world.debugMessages()[0];
                } else {
                    EXPECT_TRUE(world.debugMessages().empty());
                }
            }
        }
    }
    unload();
    delete joinedJ;
}

// The loader marks the mark before a call by name whose one argument is a name read as a number
// plus or minus a constant; ACallAndItsEntryRunAsTheirCommands runs such calls both ways.
TEST_F(CallCache, TheMarkOfACallWithANameAndAConstantAsItsArgumentIsMarked) {
    struct Row {
        const char* name;
        const char* argument;
        bool marked;
    };
    const std::vector<Row> rows = {
        {"the name minus a constant", "name \"n\"\nnum\npushn 1\nsub\n", true},
        {"the name plus a constant", "name \"n\"\nnum\npushn 1\nadd\n", true},
        {"the name times a constant", "name \"n\"\nnum\npushn 2\nmul\n", false},
        {"the name alone", "name \"n\"\nnum\n", false},
        {"a constant alone", "pushn 1\n", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        load(std::string(".func \"f\" f\nmark\npushn 3\ncallf \"f\"\nret\nf: .proc n\nmark\n") +
             row.argument + "callf \"f\"\nret\n");
        int marks = 0;
        for (const TScriptCom& command : script->code) {
            if (command.opcode == vm::opMark && command.alsoRuns == vm::opCall) ++marks;
        }
        EXPECT_EQ(marks, row.marked ? 1 : 0);
    }
}

// While the profiler measures, every call shows as the call section, however the call is made:
// the recursion's calls by name with a parameter argument, one step each, count as the commands
// one by one count them.
TEST_F(CallCache, TheProfilerCountsEachCallOfAMarkedRecursion) {
    // The section is declared before the profiler, whose nodes point at it.
    ProfilerRootData startSection{"CallCache_Start"};
    ProfilerData profiler;
    struct Restore {
        ProfilerData* saved;
        ~Restore() { globalProfiler = saved; }
    } restore{globalProfiler};
    globalProfiler = &profiler;
    profiler.requestProfiling(true);
    profiler.enterSection(&startSection);
    profiler.leaveSection();
    ASSERT_TRUE(profiler.running);
    const auto callSections = [&profiler] {
        for (const ProfilerNode* node = profiler.rootNode->firstChild; node; node = node->nextSibling) {
            if (node->section && node->section->name == "Scripts_CallFunction") return node->invokeCount;
        }
        return 0;
    };
    // f(6) of the recursion f(n) = n below 2, else f(n - 1) + f(n - 2): 25 calls.
    const std::string recursion =
        ".func \"f\" f\nmark\npushn 6\ncallf \"f\"\nret\n"
        "f: .proc n\nname \"n\"\npushn 2\nlt\njf deeper\nname \"n\"\nnum\nret\n"
        "deeper: mark\nname \"n\"\nnum\npushn 1\nsub\ncallf \"f\"\n"
        "mark\nname \"n\"\nnum\npushn 2\nsub\ncallf \"f\"\nadd\nret\n";
    for (const bool paired : {true, false}) {
        SCOPED_TRACE(paired ? "paired" : "as commands");
        load(recursion);
        if (!paired) {
            for (TScriptCom& command : script->code) command.alsoRuns = 0;
        }
        const int before = callSections();
        EXPECT_EQ(runMain(), 3);
        EXPECT_EQ(stack(), std::vector<std::string>{"n:8.000000"});
        EXPECT_EQ(callSections() - before, 25);
    }
}

// A main code that tests its event's name before a recursion, as a script written for one event
// does: the event's name reads as the event's flag for the whole run, so the parameter reads are
// decided as often as in the same recursion without the test (not at each read); a parameter
// named like the event still reads as the event's flag, through every call.
TEST_F(CallCache, AnEventNameGuardKeepsTheParameterReadsDecidedOverARecursion) {
    struct Row {
        const char* name;
        const char* guard;
        const char* parameter;
        double result;
    };
    // f(6) of f(p) = p below 2, else f(p - 1) + f(p - 2): 8. Named "go", the parameter reads as 1
    // (the event's flag), so f(6) gives 1 at once.
    const char* const guard = "name \"go\"\nnum\njf skip\n";
    const std::vector<Row> rows = {
        {"no guard", "", "n", 8},
        {"the guard names the event", guard, "n", 8},
        {"the parameter is named like the event", guard, "go", 1},
    };
    uint64_t unguarded = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string p = row.parameter;
        load(".func \"f\" f\n" + std::string(row.guard) +
             "mark\npushn 6\ncallf \"f\"\nret\nskip: pushn 0\nret\n" + "f: .proc " + p + "\nname \"" + p +
             "\"\npushn 2\nlt\njf deeper\nname \"" + p + "\"\nnum\nret\n" + "deeper: mark\nname \"" + p +
             "\"\nnum\npushn 1\nsub\ncallf \"f\"\nmark\nname \"" + p +
             "\"\nnum\npushn 2\nsub\ncallf \"f\"\nadd\nret\n");
        for (const bool caches : {true, false}) {
            SCOPED_TRACE(caches ? "caches on" : "caches off");
            vm::setResolutionCaches(caches);
            const uint64_t before = machine.parameterReadsDecided;
            machine.setCurrentObjects(runner, "go", nullptr);
            machine.startFunction(script->mainFunction);
            {
                testing_support::RunningMachine running(&machine);
                EXPECT_EQ(machine.run(), 3);
            }
            EXPECT_EQ(top(), row.result);
            if (!caches || row.result != 8) continue;
            const uint64_t decided = machine.parameterReadsDecided - before;
            if (!*row.guard) {
                unguarded = decided;
                EXPECT_GT(decided, 0u);
            } else {
                EXPECT_EQ(decided, unguarded);
            }
        }
        vm::setResolutionCaches(true);
    }
}

// The code reloaded from inside a recursion whose calls with a parameter argument entered their
// frames at once: their functions die while the frames run, and the frames return as the calls
// made by the commands one by one return (their links read the functions as gone).
TEST_F(CallCache, ARecursionWhoseCodeIsReloadedInsideReturnsAsTheCommandsDo) {
    // f(n) = f(n - 1) + 10; f(0) reads the property "reload" of the global p, which reloads the
    // code the second time it is read, and gives 0.
    const std::string recursion =
        ".func \"f\" f\nmark\npushn 2\ncallf \"f\"\nret\n"
        "f: .proc n\nname \"n\"\npushn 1\nlt\njf deeper\n"
        "name \"p\"\nobj\nname \"reload\"\nmember\nnum\nret\n"
        "deeper: mark\nname \"n\"\nnum\npushn 1\nsub\ncallf \"f\"\npushn 10\nadd\nret\n";
    static TCompiledScript* reloaded = nullptr;
    static int reads = 0;
    static std::string code;
    code = recursion;
    auto table = std::make_unique<TProperties>("CallCacheReloader", "TKelnoVar");
    table->resolveParent();
    table->addProperty(
        "reload", 'd',
        [](TKelnoVar*) -> double {
            if (++reads == 2 && reloaded) reloaded->loadCode(kasm::assemble(code).code());
            return 0;
        },
        nullptr);
    TKelnoVar* reloader = world.addObject("reloader");
    reloader->classTable = table.get();
    world.universe()->createVar("p")->setReference(reloader);
    std::vector<std::vector<std::string>> stacks;
    for (const bool paired : {true, false}) {
        SCOPED_TRACE(paired ? "paired" : "as commands");
        reloaded = load(recursion);
        if (!paired) {
            for (TScriptCom& command : script->code) {
                if (command.alsoRuns == vm::opCall || command.alsoRuns == vm::opBind) command.alsoRuns = 0;
            }
        }
        reads = 0;
        EXPECT_EQ(runMain(), 3);
        EXPECT_EQ(stack(), (std::vector<std::string>{"n:20.000000"}));
        // The second run's calls reuse the frames of the first; its f(0) reloads the code.
        runMain();
        stacks.push_back(stack());
    }
    EXPECT_EQ(stacks[0], stacks[1]);
    reloaded = nullptr;
    reloader->classTable = nullptr;
}

}  // namespace

}  // namespace call_cache_test
