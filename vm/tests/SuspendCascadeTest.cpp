// Calls into another object's function that stops (the caller stops too and continues with the
// callee's result), and calls into an object whose class code is still downloading.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "vm/TCompiledScript.h"
#include "vm/tests/SuspendTestSupport.h"

namespace {

using Lines = std::vector<std::string>;

class SuspendCascade : public vm_test::SuspendFixture {};

// b's public nap sleeps 1 s and gives 5; napTwice sleeps 0.5 s twice and gives 7.
constexpr const char* callee = R"(
            pushn 0
            ret
  nap:      pushn 1
            sleep
            mark
            pushs "nap-end"
            callf "sus_rec"
            pop
            pushn 5
            ret
  twice:    pushn 0.5
            sleep
            mark
            pushs "twice-half"
            callf "sus_rec"
            pop
            pushn 0.5
            sleep
            pushn 7
            ret
  .func "public.nap" nap
  .func "public.napTwice" twice
)";

// The caller stores -1 in its global, then the result of b's function in it.
std::string caller(const char* global, const char* function) {
    return std::string(R"(
            pushn 0
            ret
  created:  name ")") +
           global + R"("
            pushn -1
            assign
            name ")" +
           global + R"("
            mark
            name "b"
            obj
            callm ")" +
           function + R"("
            assign
            pushn 0
            ret
  .func "onCreated" created
)";
}

TEST_F(SuspendCascade, TheCallerContinuesWithTheCalleesResult) {
    objectWithCode("b", callee);
    const uint64_t first = TSuspendedCall::nextCascadeNumber();
    TKelnoVar* a = objectWithCode("a", caller("got", "nap"));
    tick();
    EXPECT_EQ(global("got"), -1);
    ASSERT_EQ(stateOf(a)->suspendedCount(), 1);
    EXPECT_EQ(std::string(stateOf(a)->suspendedAt(0)->eventName.text()),
              "cascadedsuspend_" + std::to_string(first));
    tick(19);
    EXPECT_EQ(global("got"), -1);
    EXPECT_TRUE(log().empty());
    // b's nap ends on the 20th pass; a continues on its first pass after that.
    tick(2);
    EXPECT_EQ(log(), Lines{"nap-end"});
    EXPECT_EQ(global("got"), 5);
    EXPECT_EQ(stateOf(a)->suspendedCount(), 0);
}

TEST_F(SuspendCascade, ACalleeThatStopsAgainKeepsTheCallerWaiting) {
    objectWithCode("b", callee);
    objectWithCode("a", caller("got", "napTwice"));
    tick();
    tick(11);
    EXPECT_EQ(log(), Lines{"twice-half"});
    EXPECT_EQ(global("got"), -1);
    tick(9);
    EXPECT_EQ(global("got"), -1);
    tick(2);
    EXPECT_EQ(global("got"), 7);
}

TEST_F(SuspendCascade, EachCascadeTakesTheNextWaitName) {
    objectWithCode("b", callee);
    const uint64_t first = TSuspendedCall::nextCascadeNumber();
    TKelnoVar* a1 = objectWithCode("a1", caller("g1", "nap"));
    tick();
    TKelnoVar* a2 = objectWithCode("a2", caller("g2", "napTwice"));
    tick();
    ASSERT_EQ(stateOf(a1)->suspendedCount(), 1);
    ASSERT_EQ(stateOf(a2)->suspendedCount(), 1);
    EXPECT_EQ(std::string(stateOf(a1)->suspendedAt(0)->eventName.text()),
              "cascadedsuspend_" + std::to_string(first));
    EXPECT_EQ(std::string(stateOf(a2)->suspendedAt(0)->eventName.text()),
              "cascadedsuspend_" + std::to_string(first + 1));
}

// The "threadsafe" style runs the statement in a new process that runs only this test, so the
// counter starts as it does in a fresh program.
TEST_F(SuspendCascade, AFreshProcessCountsFromOne) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            objectWithCode("b", callee);
            TKelnoVar* a1 = objectWithCode("a1", caller("g1", "nap"));
            TKelnoVar* a2 = objectWithCode("a2", caller("g2", "nap"));
            tick();
            const bool named = stateOf(a1)->suspendedCount() == 1 && stateOf(a2)->suspendedCount() == 1 &&
                               stateOf(a1)->suspendedAt(0)->eventName == "cascadedsuspend_1" &&
                               stateOf(a2)->suspendedAt(0)->eventName == "cascadedsuspend_2";
            std::_Exit(named ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(SuspendCascade, ACallerThatDiedIsNotNotified) {
    objectWithCode("b", callee);
    TKelnoVar* a = objectWithCode("a", caller("got", "nap"));
    tick();
    // Marked native so that destroying it also takes it out of the universe's named objects.
    a->objectKind = TKelnoVar::objectNative;
    a->destroy();
    tick(25);
    EXPECT_EQ(log(), Lines{"nap-end"});
    EXPECT_EQ(global("got"), -1);
}

// b's code was loaded again while its nap slept: the wake-up runs b's main code instead, and a
// continues with what that run gave.
TEST_F(SuspendCascade, AReloadDropsTheCallAndTheCallerGetsTheMainCodesResult) {
    const std::string reloadable = std::string(R"(
            mark
            pushs "main"
            callf "sus_rec"
            pop
            pushn 9
            ret
)") + std::string(callee).substr(std::string(callee).find("  nap:"));
    TKelnoVar* b = objectWithCode("b", reloadable);
    objectWithCode("a", caller("got", "nap"));
    tick();
    EXPECT_EQ(log(), Lines{"main"});
    tick(5);
    b->loadCompiledScript(vm_test::assembledBytes(reloadable));
    tick();
    vm_test::suspendLog().clear();
    tick(14);
    EXPECT_EQ(log(), Lines{"main"});
    tick();
    EXPECT_EQ(global("got"), 9);
    EXPECT_EQ(stateOf(b)->suspendedCount(), 0);
}

class SuspendClasses : public vm_test::SuspendFixture {
protected:
    // b's own code is empty; it joins the class "late", whose code has not arrived.
    TKelnoVar* objectWithPendingClass() {
        late = vm::asCompiledScript(world.universe()->getClass("late", false));
        EXPECT_NE(late, nullptr);
        late->pending = 1;
        TKelnoVar* b = objectWithCode("b", "pushn 0\nret");
        auto* own = vm::asCompiledScript(b->scriptState->compiledScript);
        EXPECT_TRUE(own && own->addJoinedClass(late));
        return b;
    }
    TCompiledScript* late = nullptr;
};

TEST_F(SuspendClasses, ACallWaitsForTheClassesAndRunsAgainWhenTheyArrive) {
    TKelnoVar* b = objectWithPendingClass();
    TKelnoVar* a = objectWithCode("a", caller("got", "nap"));
    tick();
    ASSERT_EQ(stateOf(a)->suspendedCount(), 1);
    TSuspendedCall* record = stateOf(a)->suspendedAt(0);
    EXPECT_EQ(std::string(record->objectName.text()), "b");
    EXPECT_EQ(std::string(record->eventName.text()), "classesdownloaded");
    EXPECT_NEAR(record->deadline, world.universe()->scriptTime + 60, 1e-9);
    EXPECT_TRUE(stateOf(b)->waitingForClasses);
    tick(3);
    EXPECT_EQ(global("got"), -1);

    // The class code arrives: b raises onClassesDownloaded, a makes its call again.
    late->loadCode(vm_test::assembledBytes(callee));
    late->pending = 0;
    tick(3);
    // The call ran again and now waits for b's nap.
    ASSERT_EQ(stateOf(a)->suspendedCount(), 1);
    EXPECT_TRUE(stateOf(a)->suspendedAt(0)->eventName.startsWith("cascadedsuspend_"));
    EXPECT_FALSE(stateOf(b)->waitingForClasses);
    tick(25);
    EXPECT_EQ(global("got"), 5);
}

TEST_F(SuspendClasses, AfterSixtySecondsTheCallRunsAgainAnyway) {
    objectWithPendingClass();
    TKelnoVar* a = objectWithCode("a", caller("got", "nap"));
    tick();
    ASSERT_EQ(stateOf(a)->suspendedCount(), 1);
    TSuspendedCall* firstWait = stateOf(a)->suspendedAt(0);
    const double firstDeadline = firstWait->deadline;
    tick(1199);
    ASSERT_EQ(stateOf(a)->suspendedCount(), 1);
    EXPECT_EQ(stateOf(a)->suspendedAt(0)->deadline, firstDeadline);
    tick();
    // The call ran again and, the class still missing, waits again for another 60 s.
    ASSERT_EQ(stateOf(a)->suspendedCount(), 1);
    EXPECT_NEAR(stateOf(a)->suspendedAt(0)->deadline, firstDeadline + 60, 1e-6);
    EXPECT_EQ(global("got"), -1);
}

}  // namespace
