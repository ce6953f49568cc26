// The script machine: its value stack and limits, array arguments, starting functions with their
// frames, forgetting dying objects (also from the outer machine of a nested run), the current
// objects chosen from the object chain, the position text of messages and the profiler's call
// paths.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "script/ScriptSwitches.h"
#include "script/TKelnoVar.h"
#include "script/TScriptFunction.h"
#include "script/TScriptMachine.h"
#include "script/TScriptState.h"
#include "script/TScriptUniverse.h"
#include "script/hooks.h"
#include "testing/ControllableClock.h"
#include "testing/ScopedSeam.h"
#include "testing/StringHelpers.h"
#include "testing/script/ForwardingScriptActors.h"
#include "vm/Install.h"
#include "vm/TCallStackEntry.h"
#include "vm/TCompiledScript.h"
#include "vm/TFunctionProfile.h"
#include "vm/TScriptMachineImpl.h"
#include "vm/hooks.h"
#include "vm/tests/OwnMachineTest.h"

// Everything below is local to this file (the tests build in unity batches).
namespace machine_test {

namespace {

using testing_support::bytes;

// A universe of its own with a machine running in it.
class CoreMachine : public vm_test::OwnMachineTest {
protected:
    void TearDown() override {
        OwnMachineTest::TearDown();
        setFunctionProfiling(false);
    }

    void pushNumbers(int count) {
        for (int i = 0; i < count; ++i) machine->pushNumber(i);
    }
};

// The kinds of the stack cells from the bottom, as letters: m marker, n number, t text, o object,
// N named member, R resolved member.
std::string stackKinds(const TScriptMachineImpl& machine) {
    static const char letters[] = "mntoNR";
    std::string out;
    for (int i = 0; i <= machine.topIndex; ++i) out += letters[machine.cellAt(i)->kind];
    return out;
}

TEST_F(CoreMachine, ANewMachineHas100LinkedCellsAndGrowsByBlocksOf100) {
    EXPECT_EQ(machine->cellCount(), 100);
    EXPECT_EQ(machine->topIndex, -1);
    EXPECT_EQ(machine->topCell, nullptr);
    EXPECT_EQ(machine->bottomCell, machine->cellAt(0));
    EXPECT_EQ(machine->formatBaseIndex, -1);
    EXPECT_EQ(machine->formatFirstIndex, -1);
    ASSERT_NE(machine->params, nullptr);
    EXPECT_EQ(bytes(machine->params->name), "params");
    EXPECT_EQ(machine->params->valueKind, TKelnoVar::valueObject);
    ASSERT_NE(machine->params->elementList(), nullptr);
    EXPECT_EQ(machine->params->getArraySize(), 0);

    pushNumbers(100);
    EXPECT_EQ(machine->cellCount(), 100);
    machine->pushNumber(100);
    EXPECT_EQ(machine->cellCount(), 200);
    EXPECT_EQ(machine->topIndex, 100);
    EXPECT_EQ(machine->topCell, machine->cellAt(100));
    EXPECT_EQ(machine->topCell->number, 100);
    // The new block continues the chain in both directions.
    EXPECT_EQ(machine->cellAt(99)->up, machine->cellAt(100));
    EXPECT_EQ(machine->cellAt(100)->down, machine->cellAt(99));
    EXPECT_EQ(machine->cellAt(0)->down, nullptr);
    EXPECT_EQ(machine->cellAt(199)->up, nullptr);

    // Popping walks down the chain and keeps the popped cell's contents.
    machine->pop();
    EXPECT_EQ(machine->topIndex, 99);
    EXPECT_EQ(machine->topCell, machine->cellAt(99));
    EXPECT_EQ(machine->cellAt(100)->number, 100);
}

TEST_F(CoreMachine, ReserveFollowsTheTopIndexAndTheLimit) {
    struct Case {
        const char* name;
        int pushes;  // numbers pushed first (-1: pop from the empty stack, breaking it)
        int request;
        bool fits;
        int cellsAfter;
    };
    const std::vector<Case> cases = {
        {"room left", 50, 1, true, 100},
        {"top 99 of 100 grows", 100, 1, true, 200},
        {"more than one block at once", 0, 250, true, 300},
        {"last block up to the limit", 9900, 1, true, 10000},
        {"top 9999 of 10000", 10000, 1, false, 10000},
        {"beyond the limit at once", 0, 10001, false, 100},
        {"broken stack", -1, 1, false, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TScriptMachineImpl fresh;
        if (c.pushes < 0) {
            fresh.pop();
        } else {
            for (int i = 0; i < c.pushes; ++i) fresh.pushNumber(i);
        }
        EXPECT_EQ(fresh.reserve(c.request), c.fits);
        EXPECT_EQ(fresh.cellCount(), c.cellsAfter);
    }
}

TEST_F(CoreMachine, APushBeyond10000CellsIsDropped) {
    pushNumbers(10000);
    ASSERT_EQ(machine->topIndex, 9999);
    machine->pushText("lost");
    machine->pushObject(universe);
    EXPECT_EQ(machine->topIndex, 9999);
    EXPECT_EQ(machine->cellCount(), 10000);
    EXPECT_EQ(machine->topCell->kind, TScriptStackCell::kindNumber);
    EXPECT_EQ(machine->topCell->number, 9999);
    EXPECT_EQ(machine->pushCell(), nullptr);
}

// What a cell held before is no part of a fresh push: an operation that reads the number or the
// text of a cell of another kind (a marker, a name) reads the same in every run, whichever steps
// pushed and popped that cell before (the caches skip pushes the commands make).
TEST_F(CoreMachine, AFreshPushReadsAsZeroAndNoTextWhateverTheCellHeld) {
    machine->pushText("left");
    machine->topCell->number = 42;
    machine->pop();
    TScriptStackCell* cell = machine->pushCell();
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->number, 0);
    EXPECT_TRUE(cell->text.isEmpty());
}

TEST_F(CoreMachine, ArrayElementsArePushedLastFirst) {
    TKelnoVar target("target");
    // A native object (referred to, not copied, by the array) whose value is itself.
    target.objectKind = TKelnoVar::objectNative;
    target.valueKind = TKelnoVar::valueObject;
    TKelnoVar array("array");
    array.insertArrayCellFloat(0, 7);
    array.insertArrayCellString(1, "text");
    array.insertArrayCellObject(2, &target);
    array.insertArrayCell(3, new TKelnoVar);  // an element without value

    machine->pushArrayElements(&array);
    EXPECT_EQ(stackKinds(*machine), "notn");
    EXPECT_EQ(machine->cellAt(0)->number, 0);
    EXPECT_EQ(machine->cellAt(1)->object(), &target);
    EXPECT_EQ(bytes(machine->cellAt(2)->text), "text");
    EXPECT_EQ(machine->cellAt(3)->number, 7);

    machine->pushArrayElements(nullptr);
    EXPECT_EQ(machine->topIndex, 3);
}

TEST_F(CoreMachine, ArrayElementsStopAtTheFirstRefusedPush) {
    pushNumbers(9998);
    TKelnoVar array("array");
    array.insertArrayCellFloat(0, 1);
    array.insertArrayCellFloat(1, 2);
    array.insertArrayCellFloat(2, 3);
    machine->pushArrayElements(&array);
    // Elements 3 and 2 fit; the first element is lost.
    EXPECT_EQ(machine->topIndex, 9999);
    EXPECT_EQ(machine->cellAt(9998)->number, 3);
    EXPECT_EQ(machine->cellAt(9999)->number, 2);
}

// A class script "C" with a main body and one function "f" at command 2; its command 1 counts
// loop iterations.
struct ScriptWithFunction {
    ScriptWithFunction() : script(new TCompiledScript("C")) {
        script->code.resize(4);
        script->code[1].setNumber(0);
        script->loopCounterPositions = {1};
        script->addFunction("f", 2, TScriptFunction::accessPublic);
        function = script->findFunction("f");
    }
    ~ScriptWithFunction() { delete script; }
    TCompiledScript* script;
    TScriptFunction* function;
};

TEST_F(CoreMachine, StartingTheMainBodyTakesNoMarkerAndNoFrame) {
    ScriptWithFunction s;
    ASSERT_NE(s.script->mainFunction, nullptr);
    machine->pushNumber(1);
    s.script->code[1].number = 9;
    s.script->countersClean = 0;

    machine->startFunction(s.script->mainFunction);
    EXPECT_EQ(machine->function, s.script->mainFunction);
    EXPECT_EQ(machine->instructionIndex, 0);
    EXPECT_EQ(machine->topIndex, -1);
    EXPECT_EQ(machine->frameCount(), 0);
    EXPECT_EQ(machine->currentFrame, nullptr);
    EXPECT_EQ(s.script->code[1].number, 0);
    EXPECT_EQ(s.script->countersClean, 0);
}

TEST_F(CoreMachine, StartingAFunctionPushesAMarkerAndTakesAPooledFrame) {
    ScriptWithFunction s;
    ASSERT_NE(s.function, nullptr);
    // A frame left from an earlier call waits in the pool, holding an old temporary.
    TCallStackEntry* pooled = vm::acquireFrame(s.function);
    pooled->createVar("old")->writeFloat(3);
    vm::releaseFrame(s.function, pooled);
    s.script->code[1].number = 9;
    s.script->countersClean = 0;

    machine->startFunction(s.function);
    EXPECT_EQ(machine->instructionIndex, 2);
    EXPECT_EQ(stackKinds(*machine), "m");
    ASSERT_EQ(machine->frameCount(), 1);
    EXPECT_EQ(machine->frameAt(0), pooled);
    EXPECT_EQ(machine->currentFrame, pooled);
    EXPECT_EQ(pooled->returnIndex, -1);
    EXPECT_EQ(pooled->machine, machine);
    EXPECT_EQ(s.function->framePool.count(), 0);
    // The old temporary was the last call's, not this one's.
    EXPECT_EQ(pooled->findVar("old"), nullptr);
    // The loop counters start from 0 and are marked as used.
    EXPECT_EQ(s.script->code[1].number, 0);
    EXPECT_EQ(s.script->countersClean, 0);

    // Resetting gives the frame back to its function.
    machine->reset();
    EXPECT_EQ(machine->frameCount(), 0);
    EXPECT_EQ(machine->currentFrame, nullptr);
    EXPECT_EQ(machine->function, nullptr);
    EXPECT_EQ(s.function->framePool.count(), 1);
    EXPECT_EQ(pooled->machine, nullptr);
}

TEST_F(CoreMachine, AFrameWhoseFunctionIsGoneIsDeletedNotPooled) {
    ScriptWithFunction s;
    machine->startFunction(s.function);
    ASSERT_EQ(machine->frameCount(), 1);
    machine->currentFrame->functionReference.clearReference();
    machine->releaseFrames();
    EXPECT_EQ(machine->frameCount(), 0);
    EXPECT_EQ(s.function->framePool.count(), 0);  // deleted instead (ASan reports a leak otherwise)
}

TEST_F(CoreMachine, ResetDeletesTheTemporariesAndEmptiesTheChain) {
    auto* temporary = new TKelnoVar;
    temporary->objectKind = TKelnoVar::objectTemporary;
    machine->addTemporary(temporary);
    TKelnoVar scope("scope");
    machine->appendToChain(&scope);
    machine->pushNumber(1);
    ASSERT_EQ(machine->temporaryCount(), 1);

    machine->reset();
    EXPECT_EQ(machine->temporaryCount(), 0);
    EXPECT_EQ(machine->chainCount(), 0);
    EXPECT_EQ(machine->topIndex, -1);
    EXPECT_EQ(machine->topCell, nullptr);
}

// Counters saved for an enclosing frame name a script that may be gone after a reset: the next
// run's returns must not put them back.
TEST_F(CoreMachine, ResetDropsTheSavedLoopCounters) {
    machine->saveLoopCounters({0, nullptr, {3}});

    machine->reset();
    EXPECT_FALSE(machine->hasSavedLoopCounters());
}

// A dying object that is thiso and this, sits in two cells and in the chain: those places let it
// go, and values that only look alike (a null object, a name without scope) stay as they are.
TEST_F(CoreMachine, ForgettingAnObjectClearsItsCellsChainEntryAndCurrentObjects) {
    auto* dying = new TKelnoVar("dying");
    TKelnoVar other("other");
    machine->setCurrentObjects(dying, "onCreated", nullptr);
    EXPECT_EQ(machine->currentObject, dying);
    machine->appendToChain(dying);
    machine->appendToChain(&other);
    machine->pushObject(dying);                     // 0
    machine->pushObject(nullptr);                   // 1: the script's null
    TScriptStackCell* named = machine->pushCell();  // 2: a bare name
    named->kind = TScriptStackCell::kindNamedMember;
    named->text = "x";
    named->setObject(nullptr);
    TScriptStackCell* member = machine->pushCell();  // 3: a member of the dying object
    member->kind = TScriptStackCell::kindResolvedMember;
    member->setObject(dying);
    member->property = nullptr;
    machine->pushObject(&other);  // 4

    delete dying;  // its destruction tells the running machine

    EXPECT_EQ(machine->thiso(), nullptr);
    EXPECT_EQ(machine->thisObject(), nullptr);
    EXPECT_EQ(machine->currentObject, nullptr);
    EXPECT_EQ(stackKinds(*machine), "noNno");
    EXPECT_EQ(machine->cellAt(0)->number, 0);
    EXPECT_EQ(machine->cellAt(1)->object(), nullptr);
    EXPECT_EQ(bytes(machine->cellAt(2)->text), "x");
    EXPECT_EQ(machine->cellAt(3)->number, 0);
    EXPECT_EQ(machine->cellAt(4)->object(), &other);
    ASSERT_EQ(machine->chainCount(), 2);
    EXPECT_EQ(machine->chainAt(0), nullptr);
    EXPECT_EQ(machine->chainAt(1), &other);
}

TEST_F(CoreMachine, ForgettingALiveObjectDirectlyHasTheSameEffects) {
    TKelnoVar object("object");
    machine->setCurrentObjects(&object, "", nullptr);
    machine->appendToChain(&object);
    machine->pushObject(&object);
    machine->pushObject(&object);
    machine->forgetObject(&object);
    EXPECT_EQ(machine->thiso(), nullptr);
    EXPECT_EQ(machine->thisObject(), nullptr);
    EXPECT_EQ(stackKinds(*machine), "nn");
    EXPECT_EQ(machine->chainCount(), 1);
    EXPECT_EQ(machine->chainAt(0), nullptr);
}

// The outer machine of a nested run is not told about an object that dies in the inner run; it
// reads the object as null everywhere, without touching freed memory.
TEST_F(CoreMachine, AnObjectDestroyedInANestedRunReadsNullInTheOuterMachine) {
    auto* dying = new TKelnoVar("dying");
    TKelnoVar survivor("survivor");
    machine->setCurrentObjects(dying, "onTimeout", nullptr);
    machine->appendToChain(dying);
    machine->pushObject(dying);
    machine->pushObject(&survivor);
    machine->pushObject(dying);

    TScriptMachineImpl* inner = TScriptMachineImpl::from(universe->allocMachine());
    ASSERT_NE(inner, nullptr);
    universe->machine = inner;
    inner->setCurrentObjects(&survivor, "", machine);
    inner->pushObject(dying);
    delete dying;
    EXPECT_EQ(inner->topCell->kind, TScriptStackCell::kindNumber);
    inner->reset();
    universe->releaseMachine(inner);
    universe->machine = machine;

    EXPECT_EQ(machine->thiso(), nullptr);
    EXPECT_EQ(machine->thisObject(), nullptr);
    EXPECT_EQ(machine->currentObject, nullptr);
    EXPECT_EQ(machine->cellAt(0)->object(), nullptr);
    EXPECT_EQ(machine->cellAt(1)->object(), &survivor);
    EXPECT_EQ(machine->cellAt(2)->object(), nullptr);
    ASSERT_EQ(machine->chainCount(), 1);
    EXPECT_EQ(machine->chainAt(0), nullptr);

    // The next object that dies while the outer machine runs also clears what is left.
    TKelnoVar().destroy();
    EXPECT_EQ(stackKinds(*machine), "non");
}

TEST_F(CoreMachine, TheMachinePoolMakesWorkingMachinesOnceInstalled) {
    ScopedSeam<MachineServices> none;
    TScriptMachine* inert = machineServices().newScriptMachine();
    EXPECT_EQ(TScriptMachineImpl::from(inert), nullptr);
    delete inert;
    installVm();
    installVm();
    TScriptMachine* working = machineServices().newScriptMachine();
    EXPECT_NE(TScriptMachineImpl::from(working), nullptr);
    delete working;
}

// Fake players and NPCs for the chain walks.
std::set<TKelnoVar*>* fakePlayers = nullptr;
std::set<TKelnoVar*>* fakeNpcs = nullptr;

TEST_F(CoreMachine, CurrentObjectsComeFromTheNewestMatchingChainEntry) {
    TKelnoVar running("running"), base("base"), baseNpc("basenpc");
    TKelnoVar player1("player1"), player2("player2"), npc("npc"), plain("plain");
    std::set<TKelnoVar*> players = {&player1, &player2, &base};
    std::set<TKelnoVar*> npcs = {&npc, &baseNpc};
    fakePlayers = &players;
    fakeNpcs = &npcs;
    struct ChainActors : testing_support::ForwardingScriptActors {
        bool isServerPlayer(TKelnoVar* object) override { return fakePlayers->count(object) > 0; }
        bool isServerNPC(TKelnoVar* object) override { return fakeNpcs->count(object) > 0; }
    } actors;
    ScopedSeam<ScriptActors> actorSeam(actors);
    TKelnoVar* savedPlayers[4] = {currentPlayer, basePlayer, currentNPC, baseNPC};
    basePlayer = &base;
    baseNPC = &baseNpc;
    machine->setCurrentObjects(&running, "", nullptr);

    // An empty chain gives the base objects and thiso.
    EXPECT_EQ(machine->findCurrentPlayer(), &base);
    EXPECT_EQ(machine->findCurrentNPC(), &baseNpc);
    machine->findThis();
    EXPECT_EQ(machine->thisObject(), &running);

    auto* gone = new TKelnoVar("gone");
    machine->appendToChain(&player1);
    machine->appendToChain(&npc);
    machine->appendToChain(&plain);
    machine->appendToChain(&player2);
    machine->appendToChain(gone);
    delete gone;  // a null entry is skipped
    EXPECT_EQ(machine->findCurrentPlayer(), &player2);
    EXPECT_EQ(currentPlayer, &player2);
    EXPECT_EQ(machine->findCurrentNPC(), &npc);
    EXPECT_EQ(currentNPC, &npc);
    machine->findThis();
    EXPECT_EQ(machine->thisObject(), &plain);

    currentPlayer = savedPlayers[0];
    basePlayer = savedPlayers[1];
    currentNPC = savedPlayers[2];
    baseNPC = savedPlayers[3];
    fakePlayers = nullptr;
    fakeNpcs = nullptr;
}

TEST_F(CoreMachine, PositionTextNamesTheFunctionAndAnotherClass) {
    struct Case {
        const char* name;
        const char* scriptName;
        bool runnerOfSameScript;
        std::vector<int> lines;  // the script's line table; empty: none
        int instructionIndex;
        const char* expected;
    };
    const std::vector<Case> cases = {
        {"other class", "C", false, {}, 3, " in function f of C"},
        {"own class", "C", true, {}, 3, " in function f"},
        {"unnamed script", "", false, {}, 3, " in function f"},
        {"line of another class", "C", false, {10, 11, 12, 13}, 3, " at line 12 of C"},
        {"line of its own class", "C", true, {10, 11, 12, 13}, 3, " at line 12"},
        {"index outside the line table", "C", false, {10, 11}, 3, " in function f of C"},
        {"unnamed script with lines", "", false, {10, 11, 12, 13}, 1, " at line 10"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* script = new TCompiledScript(c.scriptName);
        TScriptFunction function("f", script, TScriptFunction::accessPublic, 0);
        if (!c.lines.empty()) {
            script->lineNumbers = new TList;
            for (int line : c.lines)
                script->lineNumbers->add(reinterpret_cast<void*>(static_cast<intptr_t>(line)));
        }
        TKelnoVar runner("runner");
        TScriptState* state = runner.createScriptState();
        TCompiledScript otherScript("D");
        state->compiledScript = c.runnerOfSameScript ? script : &otherScript;
        machine->setCurrentObjects(&runner, "", nullptr);
        machine->function = &function;
        machine->instructionIndex = c.instructionIndex;
        EXPECT_EQ(bytes(machine->getPositionText()), c.expected);
        state->compiledScript = nullptr;
        machine->function = nullptr;
        delete script;
    }
    EXPECT_EQ(bytes(machine->getPositionText()), "");
}

TEST_F(CoreMachine, ProfilingRecordsTheCallPathOfAtMostTenFrames) {
    testing_support::ControllableClock clock(1000);
    TCompiledScript script("C");
    TScriptFunction a("a", &script, TScriptFunction::accessPublic, 0);
    TScriptFunction b("b", &script, TScriptFunction::accessPublic, 0);
    setFunctionProfiling(true);
    functionProfilingStart = 999;

    machine->startFunction(&a);
    machine->pushFrame(vm::acquireFrame(&b));
    clock.advance(0.25);
    machine->profileCall(&script);
    ASSERT_NE(script.profiles, nullptr);
    auto* profile = static_cast<TFunctionProfile*>(script.profiles->find("a=>b"));
    ASSERT_NE(profile, nullptr);
    EXPECT_DOUBLE_EQ(profile->seconds, 0.25);
    EXPECT_EQ(script.profiles->count(), 1);

    // Nothing without a target, nor with profiling off, nor beyond ten frames.
    clock.advance(0.25);
    machine->profileCall(nullptr);
    setFunctionProfiling(false);
    machine->profileCall(&script);
    setFunctionProfiling(true);
    for (int i = 0; i < 9; ++i) machine->pushFrame(vm::acquireFrame(&b));
    ASSERT_EQ(machine->frameCount(), 11);
    machine->profileCall(&script);
    EXPECT_EQ(script.profiles->count(), 1);
    EXPECT_DOUBLE_EQ(profile->seconds, 0.25);
    machine->reset();
}

TEST_F(CoreMachine, TheProfilingSwitchReachesEveryLiveMachine) {
    // Both made before the switch: only the machine's services can tell them.
    ScriptWithFunction s;
    TScriptMachineImpl other;
    machine->startFunction(s.function);
    other.startFunction(s.function);
    ASSERT_TRUE(machine->plainReturn());
    ASSERT_TRUE(other.plainReturn());

    setFunctionProfiling(true);
    EXPECT_FALSE(machine->plainReturn()) << "the return has profiling to do";
    EXPECT_FALSE(other.plainReturn());
    setFunctionProfiling(false);
    EXPECT_TRUE(machine->plainReturn());
    EXPECT_TRUE(other.plainReturn());
    machine->reset();
    other.reset();
}

TEST_F(CoreMachine, FrameTimersPauseOnlyWhileProfilingAndOnlyTheOldestTen) {
    testing_support::ControllableClock clock(1000);
    TCompiledScript script("C");
    TScriptFunction f("f", &script, TScriptFunction::accessPublic, 0);
    machine->startFunction(&f);
    for (int i = 0; i < 10; ++i) machine->pushFrame(vm::acquireFrame(&f));
    ASSERT_EQ(machine->frameCount(), 11);

    clock.advance(2);
    machine->pauseFrameTimers();
    EXPECT_EQ(machine->frameAt(0)->accumulatedTime, 0);
    setFunctionProfiling(true);
    machine->pauseFrameTimers();
    EXPECT_DOUBLE_EQ(machine->frameAt(0)->accumulatedTime, 2);
    EXPECT_DOUBLE_EQ(machine->frameAt(9)->accumulatedTime, 2);
    EXPECT_EQ(machine->frameAt(10)->accumulatedTime, 0);

    machine->restartFrameTimers();
    EXPECT_EQ(machine->frameAt(0)->startTime, 1002);
    EXPECT_EQ(machine->frameAt(10)->startTime, 1000);
    machine->reset();
}

}  // namespace

}  // namespace machine_test
