// Loading code into the per-object script state, the filter and event mask, the function
// variables, and the frame pass.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "script/ScriptSwitches.h"
#include "script/TScriptExecutionStats.h"
#include "script/TScriptFunction.h"
#include "script/hooks.h"
#include "vm/ScriptEvents.h"
#include "vm/TCompiledScript.h"
#include "vm/TQueuedEvent.h"
#include "vm/tests/ScriptStateTestSupport.h"

// Everything below is local to this file (the tests build in unity batches).
namespace script_state_load_test {

namespace {

// Checks how an object's script state queues events and runs them. Loading code that is not empty
// queues a created event, named events line up behind it, and a tick or a direct processEvents
// call takes them off and runs the script's main body. Where runs are counted, the program
// increments a global variable that the test reads back with global(). Order matters: the event
// filter takes effect once the created event has run, so a test that needs it ticks first.
class ScriptStateLoad : public vm_test::StateFixture {
protected:
    // The event's number is also its bit position in the event masks.
    static script_event builtin(const char* name) { return static_cast<script_event>(findScriptEvent(name)); }
    static bool hasCreated(TScriptStateImpl* state) {
        for (int i = 0; i < state->queuedCount(); ++i) {
            if (state->queuedAt(i)->createdFlag) return true;
        }
        return false;
    }
};

// The second load finds the first created event still waiting and adds none, so one tick leaves
// main at 1. The third load comes after that run and queues a new one, which brings main to 2.
TEST_F(ScriptStateLoad, LoadingTwiceQueuesTheSecondCreatedOnlyAfterTheFirstRan) {
    const std::string program = "name \"main\"\ninc\npushn 0\nret";
    TKelnoVar* o = objectWithCode("o", program);
    TScriptStateImpl* state = stateOf(o);
    o->loadCompiledScript(vm_test::assembledBytes(program));
    EXPECT_EQ(state->queuedCount(), 1);
    tick();
    EXPECT_EQ(global("main"), 1);
    EXPECT_TRUE(state->filterActive);

    o->loadCompiledScript(vm_test::assembledBytes(program));
    EXPECT_TRUE(hasCreated(state));
    tick();
    EXPECT_EQ(global("main"), 2);
}

TEST_F(ScriptStateLoad, FilterAndEventMask) {
    TKelnoVar* o = objectWithCode("o", R"(
            .events playerenters
            pushn 0
            ret
      h:    pushn 0
            ret
      .func "onplayerchats" h)");
    TScriptStateImpl* state = stateOf(o);
    const script_event enters = builtin("playerenters");
    const script_event chats = builtin("playerchats");
    const script_event leaves = builtin("playerleaves");
    // Before "created" ran, every built-in event is admitted.
    EXPECT_TRUE(state->hasEventHandler(leaves));
    // Each word must hold exactly one bit: the event named by .events in the low word, the one
    // with an "onplayerchats" function in the high word.
    EXPECT_EQ(state->eventMaskLow, 1u << findScriptEvent("playerenters"));
    EXPECT_EQ(state->eventMaskHigh, 1u << findScriptEvent("playerchats"));
    tick();
    EXPECT_TRUE(state->hasEventHandler(enters));
    EXPECT_TRUE(state->hasEventHandler(chats));
    EXPECT_FALSE(state->hasEventHandler(leaves));
    // Numbers that belong to no event must be refused before any shift: shifting a 32-bit value by
    // -1 or 40 is undefined in C++.
    EXPECT_FALSE(state->hasEventHandler(static_cast<script_event>(-1)));
    EXPECT_FALSE(state->hasEventHandler(static_cast<script_event>(40)));

    // Empty code admits everything again, though nothing runs for it.
    o->loadCompiledScript(TString());
    EXPECT_FALSE(state->filterActive);
    EXPECT_FALSE(hasCreated(state));
    // The same event was refused while the filter was active. Now it is queued, and the tick drops
    // it from the queue even though there is no code to run.
    o->receiveEvent(leaves);
    EXPECT_EQ(state->queuedCount(), 1);
    tick();
    EXPECT_EQ(state->queuedCount(), 0);
}

TEST_F(ScriptStateLoad, FunctionVariablesPreferTheOwnScriptThenEarlierClasses) {
    const char* functions = R"(
            pushn 0
            ret
      f:    pushn 0
            ret
      %s)";
    // The auto return type drops the reference that replace gives, so the caller gets a copy and
    // not a reference to the local text.
    auto program = [&](const char* entries) {
        std::string text = functions;
        return text.replace(text.find("%s"), 2, entries);
    };
    auto* first = vm::asCompiledScript(world.universe()->getClass("first", false));
    auto* second = vm::asCompiledScript(world.universe()->getClass("second", false));
    first->loadCode(vm_test::assembledBytes(program(".func \"a\" f\n.func \"b\" f")));
    second->loadCode(vm_test::assembledBytes(program(".func \"a\" f\n.func \"c\" f")));
    TKelnoVar* o = objectWithCode("o", program(".func \"b\" f"));
    TScriptStateImpl* state = stateOf(o);
    auto* own = vm::asCompiledScript(state->compiledScript);
    own->addJoinedClass(first);
    own->addJoinedClass(second);
    // Runs after both joins, since the lookups below need the variables of all three scripts.
    state->relink();

    struct Case {
        const char* variable;
        TCompiledScript* script;
    };
    // Both classes have a, and first was joined earlier. Both o's own script and first have b, and
    // the own one wins. Only second has c.
    for (const Case& c : std::vector<Case>{{"a", first}, {"b", own}, {"c", second}}) {
        SCOPED_TRACE(c.variable);
        TKelnoVar* var = o->findVar(c.variable);
        ASSERT_NE(var, nullptr);
        auto* function = dynamic_cast<TScriptFunction*>(var->readObject());
        ASSERT_NE(function, nullptr);
        EXPECT_EQ(function->script, c.script);
    }

    // Leaving a class after the event empties its function variables.
    state->addClassToLeave("second");
    // A class named twice must still be left cleanly in one pass.
    state->addClassToLeave("second");
    state->processLeaveList();
    EXPECT_EQ(own->joinedClasses->indexOf(second), -1);
    // The variable c itself stays and only loses its function, so findVar still finds it here. The
    // function a comes from first, which is still joined.
    EXPECT_EQ(dynamic_cast<TScriptFunction*>(o->findVar("c")->readObject()), nullptr);
    EXPECT_STREQ(o->findVar("c")->readString().text(), "");
    EXPECT_NE(dynamic_cast<TScriptFunction*>(o->findVar("a")->readObject()), nullptr);
}

TEST_F(ScriptStateLoad, PausedOwnerKeepsItsQueue) {
    TKelnoVar* o = objectWithCode("o", "name \"main\"\ninc\npushn 0\nret");
    TScriptStateImpl* state = stateOf(o);
    o->paused = 1;
    state->processEvents();
    // The created event waits instead of being dropped, so the same event runs once the pause is
    // lifted.
    EXPECT_EQ(state->queuedCount(), 1);
    EXPECT_EQ(global("main"), 0);
    o->paused = 0;
    state->processEvents();
    EXPECT_EQ(state->queuedCount(), 0);
    EXPECT_EQ(global("main"), 1);
}

TEST_F(ScriptStateLoad, LoopLimitEndsOneRunAndThePassGoesOn) {
    TKelnoVar* o = objectWithCode("o", R"(
            name "runs"
            inc
            name "endless"
            num
            jf done
      top:  loop 0
            jmp top
      done: pushn 0
            ret)");
    // A low limit makes the endless loop end soon.
    o->setMaxLoopLimit(100);
    TScriptStateImpl* state = stateOf(o);
    state->addNamedEvent(TString(), "endless", nullptr);
    state->addNamedEvent(TString(), "after", nullptr);
    tick();
    // The increment comes before the loop, so the run that is cut off counts too: created, endless
    // and after make 3.
    EXPECT_EQ(global("runs"), 3);
    ASSERT_EQ(world.debugMessages().size(), 1u);
    // rfind from position 0 can match only at the start, so this tests the prefix alone.
    EXPECT_EQ(world.debugMessages()[0].rfind("Loop limit exceeded", 0), 0u);
}

// Pausing empties the queue; a handler that pauses its own object must not free the event it
// runs, and the events after it do not run.
TEST_F(ScriptStateLoad, HandlerThatPausesItsOwnerEndsThePassSafely) {
    TKelnoVar* o = objectWithCode("o", R"(
            name "main"
            inc
            name "pause"
            num
            jf done
            thiso
            pushs "ispaused"
            member
            pushn 1
            assign
      done: pushn 0
            ret
      h:    name "handler"
            inc
            pushn 0
            ret
      .func "onPause" h)");
    TScriptStateImpl* state = stateOf(o);
    // Runs the created event first, so main is 1 before the pause event is queued.
    tick();
    TKelnoVar* params = TKelnoVar::create(TString());
    params->insertArrayCellFloat(-1, 1);
    state->addNamedEvent(TString(), "pause", params);
    state->addNamedEvent(TString(), "later", nullptr);
    // The caller's array is gone before the tick, so the queued event must not depend on it.
    delete params;
    tick();
    EXPECT_TRUE(o->isPaused());
    // The event's own handler still ran with its parameters; the later event did not.
    EXPECT_EQ(global("main"), 2);
    EXPECT_EQ(global("handler"), 1);
    EXPECT_EQ(state->queuedCount(), 0);
}

TEST_F(ScriptStateLoad, ExecutionStatisticsOneEntryPerLiveObject) {
    // This switch outlives the test's world, so the last line turns it off again.
    setFunctionProfiling(true);
    TKelnoVar* o = objectWithCode("o", "pushn 0\nret");
    stateOf(o)->addNamedEvent(TString(), "foo", nullptr);
    tick();
    THashList* stats = world.universe()->executionStats;
    auto* entry = static_cast<TScriptExecutionStats*>(stats->find(TScriptExecutionStats::keyOf(o)));
    ASSERT_NE(entry, nullptr);
    // Created and foo are two runs of one object, added up in its single entry.
    EXPECT_EQ(entry->count, 2);
    EXPECT_EQ(stats->count(), 1);

    // A full table takes no new object.
    for (int i = 0; stats->count() < 10000; ++i) stats->add(new TScriptExecutionStats(nullptr));
    TKelnoVar* late = objectWithCode("late", "pushn 0\nret");
    tick();
    // The late object's script ran, but it got no entry and pushed none out.
    EXPECT_EQ(stats->find(TScriptExecutionStats::keyOf(late)), nullptr);
    EXPECT_EQ(stats->count(), 10000);
    setFunctionProfiling(false);
}

}  // namespace

}  // namespace script_state_load_test
