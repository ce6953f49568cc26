// The interpreter loop: run statuses, joined code, the loop limit and calls inside one machine.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "script/TScriptState.h"
#include "vm/FunctionCalls.h"
#include "vm/Opcodes.h"
#include "vm/TCallStackEntry.h"
#include "vm/tests/InterpTestSupport.h"

// Everything below is local to this file (the tests build in unity batches).
namespace interp_loop_test {

namespace {

using vm_test::assembled;

class InterpLoop : public vm_test::InterpFixture {
protected:
    double topNumber() const { return machine.topCell ? machine.topCell->number : -12345; }
};

TEST_F(InterpLoop, StatusesOfSmallPrograms) {
    struct Case {
        const char* name;
        const char* program;
        int status;
        int topIndex;  // -2: not checked
        double top;
    };
    const std::vector<Case> cases = {
        {"empty code ends", "", 0, -1, 0},
        {"ret without frame returns its value", "pushn 4\nret", 3, 0, 4},
        {"opcodes without operation pass", "pushn 1\nop 0\nop 12\nop 250\nret", 3, 0, 1},
        {"too few values stop quietly", "add", 1, -2, 0},
        {"pop on an empty stack stops", "pop", 1, -2, 0},
        {"inc without a cell stops", "inc", 1, -2, 0},
        {"negative jump target stops", "jmp -1", 1, -2, 0},
        {"huge jump target ends the code", "jmp 1e30\npushn 1", 0, -1, 0},
        {"slot outside the range stops", ".func \"f\" f\nmark\ncallf \"f\"\nret\nf: pushn 1\nstl 1024", 1, -2,
         0},
        {"slot without frame stops", "pushn 1\nstl 0", 1, -2, 0},
        {"sleep 0 goes on", "pushn 0\nsleep\npushn 7\nret", 3, 0, 7},
        {"sleep 2 suspends", "pushn 2\nsleep\npushn 7\nret", 2, -2, 0},
        {"wait with empty event pushes 0", "pushs \"o\"\npushs \"\"\npushn 5\nwait\nret", 3, 0, 0},
        {"wait with time-out 0 pushes 0", "pushs \"o\"\npushs \"e\"\npushn 0\nwait\nret", 3, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        load(c.program);
        EXPECT_EQ(runMain(), c.status);
        if (c.topIndex != -2) {
            EXPECT_EQ(machine.topIndex, c.topIndex);
            if (c.topIndex >= 0) {
                EXPECT_EQ(topNumber(), c.top);
            }
        }
        EXPECT_EQ(machine.frameCount(), 0 + (c.status == 2 ? machine.frameCount() : 0));
        machine.reset();
        runner->scriptState->compiledScript = nullptr;
        delete script;
    }
}

// Each opcode's stack depth is checked once, before its operation. With one cell fewer than the
// fact the run ends quietly; with just as many the operation runs, for plain and fused opcodes
// alike. A fact set too low lets the operation reach below the bottom of the stack (which the
// sanitizers see); one set too high stops programs that other tests run.
TEST_F(InterpLoop, EachOpcodeNeedsTheCellsOfItsStackDepth) {
    auto command = [](uint8_t opcode) {
        std::string text = "op " + std::to_string(opcode);
        if (opcode == vm::opPushn) text += " 1";
        if (opcode == vm::opName) text += " \"x\"";
        if (opcode == vm::opLdl || opcode == vm::opStl) text += " 0";
        // A jump leaves the code.
        if (vm::opcodeFacts(opcode).jumps) text += " 1000";
        return text + "\n";
    };
    int checked = 0;
    for (int opcode = 1; opcode < 256; ++opcode) {
        const vm::OpcodeFacts& facts = vm::opcodeFacts(static_cast<uint8_t>(opcode));
        if (!facts.hasOperation() || facts.stackDepth == 0) continue;
        for (const int cells : {facts.stackDepth - 1, static_cast<int>(facts.stackDepth)}) {
            SCOPED_TRACE(std::string(facts.name) + " on " + std::to_string(cells) + " cells");
            std::string program;
            for (int i = 0; i < cells; ++i) program += "zero\n";
            if (facts.isFused()) {
                for (int i = 0; i < facts.fusedLength; ++i) program += command(facts.sequence[i]);
            } else {
                program += command(static_cast<uint8_t>(opcode));
            }
            load(program);
            ASSERT_EQ(script->code[static_cast<size_t>(cells)].opcode, opcode);
            world.clearDebugMessages();
            const int status = runMain();
            if (cells < facts.stackDepth) {
                EXPECT_EQ(status, 1);
                EXPECT_TRUE(world.debugMessages().empty());
            }
            machine.reset();
        }
        ++checked;
    }
    EXPECT_GT(checked, 100);
}

TEST_F(InterpLoop, EmptyCodeSetsFinished) {
    load("");
    EXPECT_EQ(runMain(), 0);
    EXPECT_EQ(script->finished, 1);
}

TEST_F(InterpLoop, SleepZeroClearsTheTimeoutFlag) {
    load("pushn 0\nsleep\npushn 1\nret");
    runner->setTimeoutFlag(1);
    EXPECT_EQ(runMain(), 3);
    EXPECT_EQ(runner->getTimeoutFlag(), 0);
}

TEST_F(InterpLoop, JoinedClassesRunAfterTheClassInOneRun) {
    load("pushn 1");
    TCompiledScript* first = assembled("First", "pushn 2");
    TCompiledScript* second = assembled("Second", "pushn 3\nret");
    ASSERT_TRUE(script->addJoinedClass(first));
    ASSERT_TRUE(script->addJoinedClass(second));
    EXPECT_EQ(runMain(), 3);
    ASSERT_EQ(machine.topIndex, 2);
    EXPECT_EQ(machine.cellAt(0)->number, 1);
    EXPECT_EQ(machine.cellAt(1)->number, 2);
    EXPECT_EQ(machine.cellAt(2)->number, 3);
    script->removeJoinedClass(first);
    script->removeJoinedClass(second);
    delete first;
    delete second;
}

// A loop that runs its counting command n times.
std::string countingLoop(int n) {
    return "pushn 0\ntop: dup\npushn " + std::to_string(n) +
           "\nlt\njf done\nloop 0\npushn 1\nadd\njmp top\ndone: ret";
}

TEST_F(InterpLoop, LoopLimitStopsTheRunAtTheFirstCountBeyondIt) {
    struct Case {
        const char* name;
        int limit;  // 0: default
        int count;
        int status;
    };
    const std::vector<Case> cases = {
        {"10000 pass", 0, 10000, 3},
        {"10001 stop", 0, 10001, 1},
        {"maxlooplimit 200 passes 200", 200, 200, 3},
        {"maxlooplimit 200 stops 201", 200, 201, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        load(countingLoop(c.count));
        if (c.limit) runner->setMaxLoopLimit(c.limit);
        world.clearDebugMessages();
        EXPECT_EQ(runMain(), c.status);
        if (c.status == 1) {
            ASSERT_EQ(world.debugMessages().size(), 1u);
            EXPECT_EQ(world.debugMessages()[0].rfind("Loop limit exceeded", 0), 0u);
        } else {
            EXPECT_TRUE(world.debugMessages().empty());
        }
        // The counters start again at 0 in the next run.
        if (c.status == 3) {
            EXPECT_EQ(runMain(), 3);
        }
        machine.reset();
        runner->scriptState->compiledScript = nullptr;
        runner->setMaxLoopLimit(TScriptState::defaultLoopLimit);
        delete script;
    }
}

// A loop without opcode 9 whose backward jt is taken `jumps` times.
std::string jumpingLoop(int jumps) {
    return "pushn 0\ntop: pushn 1\nadd\ndup\npushn " + std::to_string(jumps + 1) + "\nlt\njt top\nret";
}

// A jump goes to the command its number operand names, converted once when the operand is set:
// setting the operand anew moves the jump too (whole numbers toward zero, saturated, NaN as 0).
TEST_F(InterpLoop, AJumpFollowsItsNumberOperand) {
    struct Case {
        double operand;
        int status;
        std::vector<double> stack;
    };
    const std::vector<Case> cases = {
        {2, 3, {2}},
        {1.9, 3, {1, 2}},
        {3, 3, {}},
        {1e30, 0, {}},
        {-1, 1, {}},
        // Jumps to itself until the loop limit stops it.
        {-0.5, 1, {}},
        {std::nan(""), 1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.operand);
        load("jmp 3\npushn 1\npushn 2\nret");
        script->code[0].setNumber(c.operand);
        EXPECT_EQ(runMain(), c.status);
        if (c.status == 1) continue;
        std::vector<double> stack;
        for (int i = 0; i <= machine.topIndex; ++i) stack.push_back(machine.cellAt(i)->number);
        EXPECT_EQ(stack, c.stack);
        machine.reset();
    }
}

TEST_F(InterpLoop, BackwardJumpsCountTowardsTheLoopLimit) {
    struct Case {
        const char* name;
        std::string program;
        int limit;  // 0: default
        int status;
    };
    const std::vector<Case> cases = {
        {"a jump to itself stops", "x: jmp x", 0, 1},
        {"10000 backward jt pass", jumpingLoop(10000), 0, 3},
        {"the 10001st backward jt stops", jumpingLoop(10001), 0, 1},
        {"limit 100 passes 100", jumpingLoop(100), 100, 3},
        {"limit 100 stops at 101", jumpingLoop(101), 100, 1},
        // Each command counts alone: 10000 inner and 99 outer jumps, more than 10000 together.
        {"100 x 100 nested loops pass",
         "pushn 0\nouter: pushn 0\ninner: pushn 1\nadd\ndup\npushn 101\nlt\njt inner\npop\n"
         "pushn 1\nadd\ndup\npushn 100\nlt\njt outer\nret",
         0, 3},
        {"forward jumps do not count", "pushn 0\njmp a\nb: jmp c\na: jmp b\nc: ret", 100, 3},
        {"a growing cat loop ends", "pushs \"\"\ntop: pushs \"abc\"\ncat\njmp top", 0, 1},
        {"with on nothing jumping back stops", "x: pushn 0\nwith x", 100, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        load(c.program);
        runner->setMaxLoopLimit(c.limit ? c.limit : TScriptState::defaultLoopLimit);
        world.clearDebugMessages();
        EXPECT_EQ(runMain(), c.status);
        if (c.status == 1) {
            ASSERT_EQ(world.debugMessages().size(), 1u);
            EXPECT_EQ(world.debugMessages()[0].rfind("Loop limit exceeded", 0), 0u);
        } else {
            EXPECT_TRUE(world.debugMessages().empty());
            // The counters start again at 0 in the next run.
            EXPECT_EQ(runMain(), 3);
        }
        machine.reset();
    }
    runner->setMaxLoopLimit(TScriptState::defaultLoopLimit);
}

TEST_F(InterpLoop, BackwardJumpCountsSurviveACallIntoAJoinedClassAndBack) {
    load(
        ".func \"back\" back\n"
        "pushn 0\ntop: pushn 1\nadd\nmark\ncallf \"out\"\npop\ndup\npushn 1000000\nlt\njt top\nret\n"
        "back: pushn 0\nret");
    TCompiledScript* joined = assembled("B", ".func \"out\" out\nret\nout: mark\ncallf \"back\"\nret");
    ASSERT_TRUE(script->addJoinedClass(joined));
    runner->setMaxLoopLimit(100);
    world.clearDebugMessages();
    EXPECT_EQ(runMain(), 1);
    ASSERT_EQ(world.debugMessages().size(), 1u);
    EXPECT_EQ(world.debugMessages()[0].rfind("Loop limit exceeded", 0), 0u);
    script->removeJoinedClass(joined);
    delete joined;
}

TEST_F(InterpLoop, RecursiveFibonacci) {
    load(vm_test::fibProgram(10));
    EXPECT_EQ(runMain(), 3);
    EXPECT_EQ(machine.topIndex, 0);
    EXPECT_EQ(topNumber(), 55);
}

// A recursion whose test jumps on true (jt, not jf): the call's entry must not take the
// parameter comparison's way, which reads a jf there. f(n) counts n down to 0; the second run
// enters its frames from their pools, the way a cached call does.
TEST_F(InterpLoop, RecursionTestedWithJtCountsDown) {
    load(R"(.func "f" f
            mark
            pushn 10
            callf "f"
            mark
            pushn 10
            callf "f"
            add
            ret
        f:  .proc n
            name "n"
            pushn 1
            lt
            jt done
            mark
            name "n"
            num
            pushn 1
            sub
            callf "f"
            pushn 1
            add
            ret
     done:  pushn 0
            ret)");
    EXPECT_EQ(runMain(), 3);
    EXPECT_EQ(machine.topIndex, 0);
    EXPECT_EQ(topNumber(), 20);
}

TEST_F(InterpLoop, ParametersTakeMissingArgumentsAsZeroAndDropSurplus) {
    struct Case {
        const char* name;
        const char* arguments;
        double result;
    };
    // f returns a*100 + b*10 + c.
    const std::vector<Case> cases = {
        {"two arguments for three parameters", "pushn 1\npushn 2", 120},
        {"four arguments for three parameters", "pushn 1\npushn 2\npushn 3\npushn 4", 123},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Arguments are pushed last first, so the first argument ends nearest the top.
        std::string args = c.arguments;
        std::vector<std::string> lines;
        size_t start = 0;
        while (start < args.size()) {
            size_t end = args.find('\n', start);
            if (end == std::string::npos) end = args.size();
            lines.push_back(args.substr(start, end - start));
            start = end + 1;
        }
        std::string reversed;
        for (auto it = lines.rbegin(); it != lines.rend(); ++it) reversed += *it + "\n";
        load(".func \"f\" f\nmark\n" + reversed +
             "callf \"f\"\nret\n"
             "f: .proc a b c\nname \"a\"\nnum\npushn 100\nmul\nname \"b\"\nnum\npushn 10\nmul\nadd\n"
             "name \"c\"\nnum\nadd\nret");
        EXPECT_EQ(runMain(), 3);
        EXPECT_EQ(machine.topIndex, 0);
        EXPECT_EQ(topNumber(), c.result);
        machine.reset();
        runner->scriptState->compiledScript = nullptr;
        delete script;
    }
}

// Every pending call keeps its marker on the stack, so endless recursion fills the 10000 cells
// before it reaches 10000 frames: the run stops cleanly with status 1.
TEST_F(InterpLoop, EndlessRecursionStopsCleanly) {
    load(".func \"f\" f\nmark\ncallf \"f\"\nret\nf: mark\ncallf \"f\"\npushn 1\nadd\nret");
    EXPECT_EQ(runMain(), 1);
    EXPECT_EQ(machine.frameCount(), 0);
}

TEST_F(InterpLoop, MissingFunctionGivesZeroAndAMessage) {
    load("mark\npushn 5\ncallf \"nothere\"\nret");
    EXPECT_EQ(runMain(), 3);
    EXPECT_EQ(machine.topIndex, 0);
    EXPECT_EQ(topNumber(), 0);
    ASSERT_EQ(world.debugMessages().size(), 1u);
    EXPECT_EQ(world.debugMessages()[0].rfind("Function nothere not found", 0), 0u);
}

TEST_F(InterpLoop, LoopCallingIntoAJoinedClassAndBackStillMeetsTheLimit) {
    load(
        ".func \"back\" back\n"
        "top: loop 0\nmark\ncallf \"out\"\npop\njmp top\n"
        "back: pushn 0\nret");
    TCompiledScript* joined = assembled("B", ".func \"out\" out\nret\nout: mark\ncallf \"back\"\nret");
    ASSERT_TRUE(script->addJoinedClass(joined));
    runner->setMaxLoopLimit(100);
    EXPECT_EQ(runMain(), 1);
    ASSERT_EQ(world.debugMessages().size(), 1u);
    EXPECT_EQ(world.debugMessages()[0].rfind("Loop limit exceeded", 0), 0u);
    script->removeJoinedClass(joined);
    delete joined;
}

// A local variable holding an array returns as a temporary clone: the frame's variables end
// with the frame, and the caller must not see a dead object.
TEST_F(InterpLoop, ReturnedLocalObjectIsATemporaryClone) {
    load(
        ".func \"f\" f\nmark\ncallf \"f\"\nret\n"
        "f: temp\npushs \"v\"\nmember\npushn 2\nnewarr\nassign\n"
        "temp\npushs \"v\"\nmember\nret");
    EXPECT_EQ(runMain(), 3);
    ASSERT_EQ(machine.topCell->kind, TScriptStackCell::kindObject);
    TKelnoVar* value = machine.topCell->object();
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->objectKind, TKelnoVar::objectTemporary);
    EXPECT_EQ(value->getArraySize(), 2);
}

// Every pending call keeps its marker on the 10000-cell value stack, so a recursion in one machine
// fills the stack before it reaches the frame limit; the limit itself is met by a machine that
// already holds 10000 frames.
TEST_F(InterpLoop, TheFrameBeyondTheLimitIsRefusedAndTheRunGoesOn) {
    load(".func \"f\" f\nmark\ncallf \"f\"\npushn 4\nadd\nret\nf: pushn 1\nret");
    machine.setCurrentObjects(runner, "", nullptr);
    machine.startFunction(script->mainFunction);
    for (int i = 0; i < TScriptMachineImpl::maxFrames; ++i) machine.pushFrame(new TCallStackEntry("filler"));
    world.clearDebugMessages();
    // The filler frames carry no caller: the run ends at the first return, with the value.
    int status = 0;
    {
        testing_support::RunningMachine running(&machine);
        status = machine.run();
    }
    EXPECT_EQ(status, 3);
    ASSERT_EQ(machine.topCell->kind, Cell::kindNumber);
    EXPECT_EQ(machine.topCell->number, 4);  // the refused call yielded 0
    ASSERT_EQ(world.debugMessages().size(), 1u);
    EXPECT_EQ(world.debugMessages()[0].rfind("Callstack overrun", 0), 0u);
}

// f(n) calls f(n - 1) and f(0) with no way out, reusing its caller's marker so that the frames,
// not the value stack, meet their limit: once the cap refuses its calls every level below it
// would double the work without end. The run ends after the refusals' limit instead, and the
// next run starts counting afresh.
TEST_F(InterpLoop, ADoubleRecursionEndsAfterItsRefusedCallsPassTheirLimit) {
    load(
        ".func \"f\" f\nmark\npushn 5\ncallf \"f\"\nret\n"
        "f: pushn 1\nsub\ncallf \"f\"\nmark\npushn 0\ncallf \"f\"\nadd\nret");
    for (int pass = 0; pass < 2; ++pass) {
        world.clearDebugMessages();
        EXPECT_EQ(runMain(), 1) << "pass " << pass;
        ASSERT_EQ(world.debugMessages().size(), static_cast<size_t>(vm::maxRefusedCalls + 1))
            << "pass " << pass;
        for (const std::string& message : world.debugMessages())
            EXPECT_EQ(message.rfind("Callstack overrun", 0), 0u);
        EXPECT_EQ(runner->scriptState->lastLimitStop.limit, TScriptState::RunLimit::callDepth);
    }
}

}  // namespace

}  // namespace interp_loop_test
