// The event queue of the per-object script state: its limit, the duplicate rule, the events that
// go to the front, "player:" names and built-in names.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vm/ScriptEvents.h"
#include "vm/TQueuedEvent.h"
#include "vm/tests/ScriptStateTestSupport.h"

// Everything below is local to this file (the tests build in unity batches).
namespace script_state_queue_test {

namespace {

// Checks how a script state accepts, refuses and orders the events waiting in its queue. The
// fixture hands each test a state whose queue is empty. The tests add events through addNamedEvent
// or addBuiltinEvent, where a null result means the event was refused, and then read the waiting
// records by index, the front being index 0. Only the limit test runs a pass; the others look at
// the queue before anything takes events from it.
class ScriptStateQueue : public vm_test::StateFixture {
protected:
    // A new state already has its "created" event waiting, so without the clearing every count
    // below would be one too high and the limit would be met one event early.
    void SetUp() override {
        owner = object("o");
        state = stateOf(owner);
        ASSERT_NE(state, nullptr);
        // The state's own "created" is not part of these cases.
        state->clearEventQueue();
    }
    // Fills the queue with count distinct named events without parameters.
    void fill(int count) {
        // The names must differ (fill0, fill1, ...), because a repeated name without parameters is
        // dropped and returns null. The assertion leaves only this helper, not the test that
        // called it.
        for (int i = 0; i < count; ++i) {
            ASSERT_NE(state->addNamedEvent(TString(), TString(("fill" + std::to_string(i)).c_str()), nullptr),
                      nullptr);
        }
    }
    // The caller owns the result and deletes it, also after passing it to the queue, which keeps
    // its own copy.
    static TKelnoVar* text(const char* value) {
        TKelnoVar* var = TKelnoVar::create(TString());
        var->writeString(value);
        return var;
    }
    std::vector<std::string> names() const {
        std::vector<std::string> result;
        for (int i = 0; i < state->queuedCount(); ++i) result.push_back(state->queuedAt(i)->eventName.text());
        return result;
    }

    TKelnoVar* owner = nullptr;
    TScriptStateImpl* state = nullptr;
    const int32_t playerEnters = findScriptEvent("playerenters");
};

TEST_F(ScriptStateQueue, HoldsAtMostAThousandEventsUntilThePass) {
    fill(999);
    // 999 fillers and this one make 1000, so the last free place is still usable and the next
    // event is the first to be refused.
    EXPECT_NE(state->addNamedEvent(TString(), "last", nullptr), nullptr);
    EXPECT_EQ(state->queuedCount(), 1000);
    // Full: neither kind of event, nor one that would go to the front, nor one with parameters.
    TKelnoVar* params = text("x");
    // A refused call leaves params with the test, which passes it again after the pass and deletes
    // it at the end.
    EXPECT_EQ(state->addNamedEvent(TString(), "more", params), nullptr);
    EXPECT_EQ(state->addNamedEvent(TString(), "istimeout", nullptr), nullptr);
    EXPECT_EQ(state->addBuiltinEvent(TString(), playerEnters, params), nullptr);
    EXPECT_EQ(state->queuedCount(), 1000);

    // One pass takes all 1000 events, although the owner has no code to run for them. After it the
    // name refused above is accepted.
    tick();
    EXPECT_EQ(state->queuedCount(), 0);
    EXPECT_NE(state->addNamedEvent(TString(), "more", params), nullptr);
    delete params;
}

TEST_F(ScriptStateQueue, DuplicateRule) {
    struct Case {
        const char* name;
        int filled;              // distinct events queued first
        bool builtin;            // both events built-in (playerenters), else named
        const char* first;       // the event name (named events)
        const char* firstParam;  // null: no parameters
        const char* second;
        const char* secondParam;
        bool secondKept;
    };
    // Without parameters a repeated name is dropped, apart from onshow, onhide and action names.
    // With parameters on both sides the second event stays in a short queue, while in a long one
    // the texts decide. The cases sample only 0 and 12 earlier events.
    const std::vector<Case> cases = {
        {"onshow twice keeps both", 0, false, "onshow", nullptr, "onshow", nullptr, true},
        {"onhide twice keeps both", 0, false, "onhide", nullptr, "onhide", nullptr, true},
        {"another name twice keeps one", 0, false, "foo", nullptr, "foo", nullptr, false},
        {"names compare exactly", 0, false, "foo", nullptr, "Foo", nullptr, true},
        {"action names are never dropped", 0, false, "actionfoo", nullptr, "actionfoo", nullptr, true},
        {"action names with many queued", 12, false, "actionfoo", "a", "actionfoo", "a", true},
        {"parameters keep a short queue's event", 0, false, "foo", "a", "foo", "a", true},
        {"one side without parameters is no duplicate", 0, false, "foo", "a", "foo", nullptr, true},
        {"long queue: equal named texts drop", 12, false, "foo", "a,b", "foo", "a,b", false},
        {"long queue: other named texts stay", 12, false, "foo", "a,b", "foo", "a,c", true},
        {"built-in twice without parameters keeps one", 0, true, nullptr, nullptr, nullptr, nullptr, false},
        {"built-in with parameters in a short queue", 0, true, nullptr, "a,b", nullptr, "a,b", true},
        {"long queue: built-in equal texts drop", 12, true, nullptr, "a,b", nullptr, "a,b", false},
        {"long queue: built-in other texts stay", 12, true, nullptr, "a,b", nullptr, "a,c", true},
        {"long queue: no parameters equal the empty text", 12, true, nullptr, nullptr, nullptr, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All cases share one state, so a "foo" left from the case before could make the first add
        // of the next one a duplicate.
        state->clearEventQueue();
        fill(c.filled);
        // A null text gives no variable at all, while "" gives a variable with an empty text. The
        // last case depends on this difference.
        TKelnoVar* firstParam = c.firstParam ? text(c.firstParam) : nullptr;
        TKelnoVar* secondParam = c.secondParam ? text(c.secondParam) : nullptr;
        if (c.builtin) {
            ASSERT_NE(state->addBuiltinEvent(TString(), playerEnters, firstParam), nullptr);
            EXPECT_EQ(state->addBuiltinEvent(TString(), playerEnters, secondParam) != nullptr, c.secondKept);
        } else {
            ASSERT_NE(state->addNamedEvent(TString(), c.first, firstParam), nullptr);
            EXPECT_EQ(state->addNamedEvent(TString(), c.second, secondParam) != nullptr, c.secondKept);
        }
        // With 12 fillers, "a,b" twice leaves 12 + 1 + 0 = 13 events, and "a,b" then "a,c" leaves
        // 12 + 1 + 1 = 14.
        EXPECT_EQ(state->queuedCount(), c.filled + 1 + (c.secondKept ? 1 : 0));
        delete firstParam;
        delete secondParam;
    }
}

TEST_F(ScriptStateQueue, SomeNamedEventsGoToTheFront) {
    state->addNamedEvent(TString(), "a", nullptr);
    state->addNamedEvent(TString(), "istimeout", nullptr);
    state->addNamedEvent(TString(), "b", nullptr);
    state->addNamedEvent(TString(), "initialized", nullptr);
    state->addNamedEvent(TString(), "created", nullptr);
    // Only the exact names.
    state->addNamedEvent(TString(), "Created", nullptr);
    // The duplicate rule also holds for events that go to the front, so this one is refused and
    // the list below has six names, not seven.
    EXPECT_EQ(state->addNamedEvent(TString(), "istimeout", nullptr), nullptr);
    // Each front event goes before the earlier ones: istimeout passes a, then initialized passes
    // istimeout, then created passes both. The others keep the order in which they were added.
    EXPECT_EQ(names(),
              (std::vector<std::string>{"created", "initialized", "istimeout", "a", "b", "Created"}));
}

TEST_F(ScriptStateQueue, CreatedEventOfANewState) {
    // The fixture's own state has lost its "created" event in SetUp, so this needs a new object.
    TKelnoVar* fresh = object("fresh");
    TScriptStateImpl* freshState = stateOf(fresh);
    ASSERT_EQ(freshState->queuedCount(), 1);
    EXPECT_TRUE(freshState->queuedAt(0)->createdFlag);
    EXPECT_STREQ(freshState->queuedAt(0)->eventName.text(), "created");
    EXPECT_TRUE(fresh->inActiveList);
    // A second one is a duplicate while the first waits.
    freshState->queueCreatedEvent();
    EXPECT_EQ(freshState->queuedCount(), 1);
}

TEST_F(ScriptStateQueue, FirstNamesAndBuiltinNames) {
    struct Case {
        const char* name;
        const char* firstName;
        const char* event;  // null: built-in playerenters
        const char* objectName;
        const char* account;
        const char* eventName;
        bool builtinId;  // the id of playerenters, else -1
    };
    // A "player:" prefix moves the rest of the first name into playerAccount and leaves objectName
    // empty; another first name becomes objectName. A named event gets a built-in id only if its
    // name matches exactly and objectName is empty: "player:bob" with playerenters gets the id,
    // "door" with playerenters gets -1.
    const std::vector<Case> cases = {
        {"player name on a built-in event", "player:alice", nullptr, "", "alice", "playerenters", true},
        {"player name on a named event", "player:alice", "foo", "", "alice", "foo", false},
        {"object name", "door", "foo", "door", "", "foo", false},
        {"built-in name of the own object", "", "playerenters", "", "", "playerenters", true},
        {"built-in name with a player account", "player:bob", "playerenters", "", "bob", "playerenters",
         true},
        {"built-in name of another object stays named", "door", "playerenters", "door", "", "playerenters",
         false},
        {"built-in names compare exactly", "", "PlayerEnters", "", "", "PlayerEnters", false},
        {"an empty name is no built-in event", "", "", "", "", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Several cases queue playerenters, so each starts empty and a null record cannot come
        // from the duplicate rule.
        state->clearEventQueue();
        TQueuedEvent* record = c.event ? state->addNamedEvent(c.firstName, c.event, nullptr)
                                       : state->addBuiltinEvent(c.firstName, playerEnters, nullptr);
        ASSERT_NE(record, nullptr);
        EXPECT_STREQ(record->objectName.text(), c.objectName);
        EXPECT_STREQ(record->playerAccount.text(), c.account);
        EXPECT_STREQ(record->eventName.text(), c.eventName);
        EXPECT_EQ(record->id, c.builtinId ? playerEnters : -1);
    }
}

TEST_F(ScriptStateQueue, PlayerEventsAreNeverDuplicates) {
    // The given first name is compared with the stored (empty) object name.
    EXPECT_NE(state->addBuiltinEvent("player:alice", playerEnters, nullptr), nullptr);
    EXPECT_NE(state->addBuiltinEvent("player:alice", playerEnters, nullptr), nullptr);
    EXPECT_NE(state->addNamedEvent("player:alice", "foo", nullptr), nullptr);
    EXPECT_NE(state->addNamedEvent("player:alice", "foo", nullptr), nullptr);
    // Without the prefix, the second event of each pair would be dropped and two would remain.
    EXPECT_EQ(state->queuedCount(), 4);
}

TEST_F(ScriptStateQueue, ParametersAreCopied) {
    TKelnoVar* params = text("a,b");
    TQueuedEvent* record = state->addNamedEvent(TString(), "foo", params);
    ASSERT_NE(record, nullptr);
    ASSERT_NE(record->params, nullptr);
    EXPECT_NE(record->params, params);
    // Writing to the original after queuing shows that the record does not share its value, which
    // a comparison of the pointers alone would not prove.
    params->writeString("changed");
    EXPECT_STREQ(record->params->readString().text(), "a,b");
    delete params;
}

TEST_F(ScriptStateQueue, PausedOwnerRefusesEvents) {
    owner->setPaused(true);
    EXPECT_EQ(state->addNamedEvent(TString(), "foo", nullptr), nullptr);
    EXPECT_EQ(state->addBuiltinEvent(TString(), playerEnters, nullptr), nullptr);
    EXPECT_EQ(state->scheduleEvent(0, "foo", nullptr), nullptr);
    // This path gives no result to check, so the queue count stands in for it.
    owner->receiveEvent(TString("bar"));
    EXPECT_EQ(state->queuedCount(), 0);
    owner->setPaused(false);
    // The refused events are not kept for later: the queue was still empty before the pause ended,
    // and only new events are accepted from here on.
    EXPECT_NE(state->addNamedEvent(TString(), "foo", nullptr), nullptr);
}

}  // namespace

}  // namespace script_state_queue_test
