// The timeout and the scheduled events of the per-object script state.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "vm/TQueuedEvent.h"
#include "vm/TScheduledEvent.h"
#include "vm/tests/ScriptStateTestSupport.h"

namespace {

// onTimeout counts into "fired"; onFoo stores its parameter count in "size" and its first
// parameter in "first".
constexpr const char* handlers = R"(
        pushn 0
        ret
  t:    name "fired"
        inc
        pushn 0
        ret
  f:    name "size"
        params
        size
        assign
        name "first"
        params
        pushn 0
        elem
        assign
        pushn 0
        ret
  .func "onTimeout" t
  .func "onFoo" f
)";

// Drives the timeout and the scheduled events of a script state by ticking the universe, each tick
// being 0.05 s of script time. SetUp loads the shared handlers and spends one tick on the
// "created" event, so each test starts with nothing waiting. A timeout shows up as a count in
// "fired", a scheduled "foo" as values in "size" and "first". What still waits is read from the
// state's scheduled records.
class ScriptStateTimers : public vm_test::StateFixture {
protected:
    void SetUp() override {
        owner = objectWithCode("o", handlers);
        state = stateOf(owner);
        ASSERT_NE(state, nullptr);
        tick();  // "created"
    }
    TKelnoVar* owner = nullptr;
    TScriptStateImpl* state = nullptr;
};

TEST_F(ScriptStateTimers, SetTimeoutStoresSmallValuesAsNone) {
    struct Case {
        const char* name;
        double seconds;
        double stored;
        bool flagKept;
    };
    const std::vector<Case> cases = {
        {"below the tolerance", 0.00005, 0, false},
        {"at the tolerance", 0.0001, 0, false},
        {"negative", -3, 0, false},
        {"not a number", std::numeric_limits<double>::quiet_NaN(), 0, false},
        {"positive keeps the flag", 0.5, 0.5, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set again for each case, because storing a value as none also clears the flag.
        state->timeoutFlag = 1;
        state->setTimeout(c.seconds);
        EXPECT_EQ(state->getTimeout(), c.stored);
        EXPECT_EQ(state->timeoutFlag != 0, c.flagKept);
        // The reference time moves to the current script time even when the value is stored as
        // none.
        EXPECT_EQ(state->timerReference, world.universe()->scriptTime);
    }
}

TEST_F(ScriptStateTimers, TwoSecondTimeoutFiresOnTheFortiethTick) {
    state->timeoutFlag = 1;
    state->setTimeout(2);
    int firedOn = 0;
    // 2 s / 0.05 s = 40 ticks. The loop runs to 45 so that a slightly late timeout is reported
    // with its tick number and not as 0.
    for (int i = 1; i <= 45 && firedOn == 0; ++i) {
        tick();
        if (global("fired") > 0) firedOn = i;
    }
    EXPECT_EQ(firedOn, 40);
    EXPECT_EQ(state->getTimeout(), 0);
    EXPECT_EQ(state->timeoutFlag, 0);
    // The timeout fires once and is then 0, so more time brings no second run.
    tick(5);
    EXPECT_EQ(global("fired"), 1);
}

TEST_F(ScriptStateTimers, TimeoutOfAPausedOwnerCountsOnAfterThePause) {
    state->setTimeout(1);
    owner->setPaused(true);
    // 30 ticks are 1.5 s, longer than the 1 s timeout. Script time goes on during the pause and
    // only the firing is held back, so a single tick afterwards is enough.
    tick(30);
    EXPECT_EQ(global("fired"), 0);
    owner->setPaused(false);
    tick();
    EXPECT_EQ(global("fired"), 1);
}

TEST_F(ScriptStateTimers, ScheduledEventRunsOnTheNextPassWithAnArray) {
    TKelnoVar* five = TKelnoVar::create(TString());
    five->writeFloat(5);
    ASSERT_NE(owner->scheduleEvent(0, "Foo", five), nullptr);
    // Deleted before the event runs: the record holds its own copy, wrapped as an array with one
    // cell, so the handler sees size 1 and first 5.
    delete five;
    tick();
    EXPECT_EQ(global("size"), 1);
    EXPECT_EQ(global("first"), 5);
    EXPECT_EQ(state->scheduledCount(), 0);

    // A delay of 0 is valid, but a negative one or one that is not a number is refused and leaves
    // no record.
    EXPECT_EQ(state->scheduleEvent(-0.5, "foo", nullptr), nullptr);
    EXPECT_EQ(state->scheduleEvent(std::numeric_limits<double>::quiet_NaN(), "foo", nullptr), nullptr);
    EXPECT_EQ(state->scheduledCount(), 0);
}

TEST_F(ScriptStateTimers, ScheduledEventWaitsForItsDueTime) {
    ASSERT_NE(state->scheduleEvent(1, "foo", nullptr), nullptr);
    // 19 ticks are 0.95 s, just short of the due time; the 20th reaches 1 s.
    tick(19);
    EXPECT_EQ(global("size"), 0);
    EXPECT_EQ(state->scheduledCount(), 1);
    // A waiting record keeps the owner in the active list although no event is queued.
    EXPECT_TRUE(owner->inActiveList);
    tick();
    EXPECT_EQ(state->scheduledCount(), 0);
    // global() would return 0 for a missing variable too, so the variable itself is looked up to
    // prove that the handler ran.
    TKelnoVar* size = world.universe()->findVar("size");
    ASSERT_NE(size, nullptr);
    EXPECT_EQ(size->readFloat(), 0);  // ran, without parameters
}

TEST_F(ScriptStateTimers, ScheduledParametersAreAlwaysArrays) {
    struct Case {
        const char* name;
        void (*fill)(TKelnoVar*);
        bool null;
        const char* text;
        int size;
    };
    // A single value becomes an array with one cell, shown by the comma at the end of "5,". An
    // empty variable becomes an array of size 0, and only a null pointer leaves the record without
    // parameters.
    const std::vector<Case> cases = {
        {"a number is wrapped", [](TKelnoVar* v) { v->writeFloat(5); }, false, "5,", 1},
        {"a text is wrapped", [](TKelnoVar* v) { v->writeString("a b"); }, false, "\"a b\",", 1},
        {"an array is copied",
         [](TKelnoVar* v) {
             v->insertArrayCellFloat(-1, 1);
             v->insertArrayCellFloat(-1, 2);
         },
         false, "1,2", 2},
        {"nothing is copied", [](TKelnoVar*) {}, false, "", 0},
        {"null stays null", nullptr, true, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TKelnoVar* params = c.fill ? TKelnoVar::create(TString()) : nullptr;
        if (c.fill) c.fill(params);
        TScheduledEvent* record = state->scheduleEvent(3, "Bar", params);
        ASSERT_NE(record, nullptr);
        EXPECT_STREQ(record->name.text(), "bar");
        // The record stores an absolute script time and not the remaining delay: at 1000.05 a
        // delay of 3 gives 1003.05.
        EXPECT_DOUBLE_EQ(record->dueTime, world.universe()->scriptTime + 3);
        if (c.null) {
            EXPECT_EQ(record->params, nullptr);
        } else {
            ASSERT_NE(record->params, nullptr);
            EXPECT_NE(record->params, params);
            EXPECT_STREQ(record->params->readString().text(), c.text);
            EXPECT_EQ(record->params->getArraySize(), c.size);
        }
        delete params;
    }
}

TEST_F(ScriptStateTimers, CancelEventsRemovesEveryRecordOfTheName) {
    state->scheduleEvent(1, "foo", nullptr);
    state->scheduleEvent(2, "other", nullptr);
    state->scheduleEvent(3, "Foo", nullptr);
    state->scheduleEvent(0, "foo", nullptr);
    tick();  // the last one has fired
    // Four were scheduled and the one with delay 0 has run. Of the three left, the two named foo
    // go, whatever the case of the name given.
    EXPECT_EQ(state->scheduledCount(), 3);
    owner->cancelEvents("FOO");
    ASSERT_EQ(state->scheduledCount(), 1);
    EXPECT_STREQ(state->scheduledAt(0)->name.text(), "other");
}

TEST_F(ScriptStateTimers, ParameterOfADeadObjectFiresAsText) {
    TKelnoVar* victim = world.addObject("victim");
    TKelnoVar* ref = TKelnoVar::create(TString());
    ref->setReference(victim);
    ASSERT_NE(state->scheduleEvent(0, "foo", ref), nullptr);
    delete ref;
    // Destroyed after scheduling but before the pass, so the stored reference has lost its object
    // when the event runs. The handler then gets the object's name as text.
    victim->destroy();
    tick();
    EXPECT_EQ(global("size"), 1);
    TKelnoVar* first = world.universe()->findVar("first");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->valueKind, TKelnoVar::valueText);
    EXPECT_STREQ(first->readString().text(), "victim");
}

TEST_F(ScriptStateTimers, DestroyedOwnerTakesNoScheduledEvents) {
    state->scheduleEvent(5, "foo", nullptr);
    state->setTimeout(1);
    // A native object leaves the universe's named objects when destroyed; the tick deletes it.
    owner->objectKind = TKelnoVar::objectNative;
    owner->destroy();
    // Destroying the owner removes waiting records at once, without a tick, and both ways to
    // schedule refuse from then on.
    EXPECT_EQ(state->scheduledCount(), 0);
    EXPECT_EQ(owner->scheduleEvent(0, "foo", nullptr), nullptr);
    EXPECT_EQ(state->scheduleEvent(0, "foo", nullptr), nullptr);
    tick(30);
    EXPECT_EQ(global("fired"), 0);
    // 30 ticks are 1.5 s, past the 1 s timeout set above. The owner has been deleted by now, so
    // its pointer may only be compared, not followed.
    EXPECT_EQ(world.universe()->activeList->indexOf(owner), -1);
}

}  // namespace
