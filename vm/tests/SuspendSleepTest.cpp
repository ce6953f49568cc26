// Runs that sleep and runs that wait for an event, over many frame passes: each tick() adds
// 0.05 s of script time.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vm/tests/SuspendTestSupport.h"

namespace {

using Lines = std::vector<std::string>;

class SuspendSleep : public vm_test::SuspendFixture {};

// The main code notes "before", sleeps 1 s and notes "after".
constexpr const char* sleeper = R"(
            mark
            pushs "before"
            callf "sus_rec"
            pop
            pushn 1
            sleep
            mark
            pushs "after"
            callf "sus_rec"
            pop
            pushn 0
            ret
)";

TEST_F(SuspendSleep, ContinuesAtTheNextCommandAfterItsTime) {
    TKelnoVar* o = objectWithCode("sleeper", sleeper);
    tick();
    EXPECT_EQ(log(), Lines{"before"});
    ASSERT_EQ(stateOf(o)->suspendedCount(), 1);
    EXPECT_EQ(std::string(stateOf(o)->suspendedAt(0)->eventName.text()), "timeout");
    EXPECT_TRUE(o->scriptState->hasScheduledWork());

    tick(19);
    EXPECT_EQ(log(), Lines{"before"});
    tick();
    // Only the sleeping run continued: the main code did not start again for the timeout.
    EXPECT_EQ(log(), (Lines{"before", "after"}));
    EXPECT_EQ(stateOf(o)->suspendedCount(), 0);
    EXPECT_FALSE(o->scriptState->hasScheduledWork());
    tick(40);
    EXPECT_EQ(log().size(), 2u);
}

// onCreated sleeps 1 s, onPoke sleeps 0.5 s; each notes its start and its end.
constexpr const char* twoSleeps = R"(
            pushn 0
            ret
  created:  mark
            pushs "c"
            callf "sus_rec"
            pop
            pushn 1
            sleep
            mark
            pushs "c-end"
            callf "sus_rec"
            pop
            pushn 0
            ret
  poke:     mark
            pushs "p"
            callf "sus_rec"
            pop
            pushn 0.5
            sleep
            mark
            pushs "p-end"
            callf "sus_rec"
            pop
            pushn 0
            ret
  .func "onCreated" created
  .func "onPoke" poke
)";

TEST_F(SuspendSleep, ASecondSleepDropsTheFirst) {
    TKelnoVar* o = objectWithCode("twice", twoSleeps);
    tick();
    tick(5);
    o->receiveEvent(TString(), TString("poke"), nullptr);
    tick();
    EXPECT_EQ(log(), (Lines{"c", "p"}));
    EXPECT_EQ(stateOf(o)->suspendedCount(), 1);
    tick(9);
    EXPECT_EQ(log(), (Lines{"c", "p"}));
    tick();
    EXPECT_EQ(log(), (Lines{"c", "p", "p-end"}));
    // The first sleep's time passes without anything continuing.
    tick(40);
    EXPECT_EQ(log(), (Lines{"c", "p", "p-end"}));
}

TEST_F(SuspendSleep, SettingTheTimeoutDropsAPendingSleep) {
    TKelnoVar* o = objectWithCode("sleeper", sleeper);
    tick();
    ASSERT_EQ(stateOf(o)->suspendedCount(), 1);
    o->scriptState->setTimeout(0.00005);
    EXPECT_EQ(stateOf(o)->suspendedCount(), 0);
    tick(40);
    EXPECT_EQ(log(), Lines{"before"});
}

class SuspendWait : public vm_test::SuspendFixture {};

// onCreated stores -1 in the global "res", then waits up to 2 s for its own event onHit (empty
// object name), storing what the wait gives in "res".
constexpr const char* waiter = R"(
            pushn 0
            ret
  created:  name "res"
            pushn -1
            assign
            name "res"
            pushs ""
            pushs "onHit"
            pushn 2
            wait
            assign
            pushn 0
            ret
  hit:      mark
            pushs "handler"
            callf "sus_rec"
            pop
            pushn 0
            ret
  .func "onCreated" created
  .func "onHit" hit
)";

TEST_F(SuspendWait, TheEventInTimeGivesOneAndRunsNoHandler) {
    TKelnoVar* o = objectWithCode("w", waiter);
    tick();
    EXPECT_EQ(global("res"), -1);
    ASSERT_EQ(stateOf(o)->suspendedCount(), 1);
    EXPECT_EQ(std::string(stateOf(o)->suspendedAt(0)->eventName.text()), "hit");
    tick(10);
    o->receiveEvent(TString(), TString("onhit"), nullptr);
    tick();
    EXPECT_EQ(global("res"), 1);
    EXPECT_TRUE(log().empty());
    // The deadline passing later changes nothing.
    tick(40);
    EXPECT_EQ(global("res"), 1);
    // The next onHit is an ordinary event again.
    o->receiveEvent(TString(), TString("onhit"), nullptr);
    tick();
    EXPECT_EQ(log(), Lines{"handler"});
}

TEST_F(SuspendWait, TheDeadlineGivesZeroAfterItsTime) {
    TKelnoVar* o = objectWithCode("w", waiter);
    tick();
    tick(39);
    EXPECT_EQ(global("res"), -1);
    tick();
    EXPECT_EQ(global("res"), 0);
    EXPECT_EQ(stateOf(o)->suspendedCount(), 0);
    EXPECT_TRUE(log().empty());
}

// Waits up to 2 s for the event onHit of the object named source, storing what the wait gives in
// the global result.
std::string otherWaiter(const std::string& source, const std::string& result) {
    return R"(
            pushn 0
            ret
  created:  name ")" +
           result + R"("
            pushn -1
            assign
            name ")" +
           result + R"("
            pushs ")" +
           source + R"("
            pushs "onHit"
            pushn 2
            wait
            assign
            pushn 0
            ret
  .func "onCreated" created
)";
}

TEST_F(SuspendWait, AnotherObjectsEventEndsTheWait) {
    struct Case {
        const char* name;
        int ticksBeforeHit;  // -1: the source never triggers onHit
        int ticksAfter;
        double expected;
    };
    const std::vector<Case> cases = {
        {"in time", 10, 1, 1},
        {"just before the deadline", 38, 1, 1},
        {"never", -1, 40, 0},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string source = "a" + std::to_string(n);
        const std::string result = "res" + std::to_string(n);
        const std::string waiterName = "w" + std::to_string(n++);
        TKelnoVar* a = object(source.c_str());
        TKelnoVar* w = objectWithCode(waiterName.c_str(), otherWaiter(source, result));
        tick();
        ASSERT_EQ(stateOf(w)->suspendedCount(), 1);
        if (c.ticksBeforeHit >= 0) {
            tick(c.ticksBeforeHit);
            EXPECT_EQ(global(result.c_str()), -1);
            a->triggerEventParams("onHit", nullptr);
        }
        tick(c.ticksAfter);
        EXPECT_EQ(global(result.c_str()), c.expected);
        EXPECT_EQ(stateOf(w)->suspendedCount(), 0);
    }
}

// A wait that cannot be made gives 0 at once and the run goes on.
TEST_F(SuspendWait, WithoutEventOrTimeItGivesZeroAtOnce) {
    struct Case {
        const char* name;
        const char* event;
        const char* timeout;
    };
    const std::vector<Case> cases = {
        {"no event name", "\"\"", "2"},
        {"zero time", "\"onHit\"", "0"},
        {"negative time", "\"onHit\"", "-1"},
        {"time not a number", "\"onHit\"", "\"2\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string program = std::string(R"(
            name "res"
            pushs ""
            pushs )") + c.event + "\npush" +
                                    (c.timeout[0] == '"' ? "s " : "n ") + c.timeout + R"(
            wait
            assign
            pushn 0
            ret
)";
        TKelnoVar* o = objectWithCode(c.name, program);
        tick();
        EXPECT_EQ(global("res"), 0);
        EXPECT_EQ(stateOf(o)->suspendedCount(), 0);
        world.universe()->findVar("res")->writeFloat(7);
    }
}

}  // namespace
