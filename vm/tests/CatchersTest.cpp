// Catching the events of other objects, of the universe, of oneself and of objects that do not
// exist yet; what becomes of catcher tables when their objects die; catcher functions.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "script/TEventObject.h"
#include "vm/TQueuedEvent.h"
#include "vm/tests/ScriptStateTestSupport.h"

// Everything below is local to this file (the tests build in unity batches).
namespace catchers_test {

namespace {

class Catchers : public vm_test::StateFixture {
protected:
    // A named object with its state, its "created" event already run.
    TKelnoVar* settled(const char* name) {
        TKelnoVar* made = object(name);
        stateOf(made)->clearEventQueue();
        return made;
    }
    static TEventObject* tableOf(TKelnoVar* object) {
        return object && object->scriptState ? object->scriptState->eventObject : nullptr;
    }
    THashList* kept() const { return world.universe()->keptEventObjects; }
    // "object/event" of every queued event of the catcher, then empties its queue.
    static std::vector<std::string> takeReceived(TKelnoVar* catcher) {
        std::vector<std::string> texts;
        TScriptStateImpl* state = stateOf(catcher);
        for (int i = 0; state && i < state->queuedCount(); ++i) {
            const TQueuedEvent* event = state->queuedAt(i);
            texts.push_back(std::string(event->objectName.text()) + "/" + event->eventName.text());
        }
        if (state) state->clearEventQueue();
        return texts;
    }
    static std::vector<std::string> caught(TKelnoVar* catcher) {
        std::vector<std::string> names;
        for (const TString& name : stateOf(catcher)->caughtObjects) names.emplace_back(name.text());
        return names;
    }
};

using Texts = std::vector<std::string>;

TEST_F(Catchers, OneListPerEventNameAndOneEntryPerCatcher) {
    TKelnoVar* door = settled("door");
    TKelnoVar* a = settled("a");
    TKelnoVar* c = settled("c");
    EXPECT_TRUE(stateOf(a)->catchEvent("door", "onFoo", "first"));
    EXPECT_TRUE(stateOf(c)->catchEvent("door", "ONFOO", "other"));
    EXPECT_TRUE(stateOf(a)->catchEvent("door", "onfoo", "second"));

    TEventObject* table = tableOf(door);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->name, "door");
    TEventCatcherList* list = table->findList("OnFoo");
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->name, "onfoo");
    ASSERT_EQ(list->count(), 2);
    EXPECT_EQ(list->catcherAt(0), a);
    EXPECT_EQ(list->functionNameAt(0), "second");
    EXPECT_EQ(list->catcherAt(1), c);
    EXPECT_EQ(stateOf(a)->getCatcherFunctionName("door", "ONFOO"), "second");
    EXPECT_EQ(caught(a), Texts{"door"});
    EXPECT_TRUE(door->hasEventCatchers("ONFOO"));
    EXPECT_FALSE(door->hasEventCatchers("onbar"));

    // Delivery: in registration order, the source's name, the lower-cased event name, and each
    // catcher its own copy of the parameters.
    door->triggerEvent("onFOO", "is", 7, "x");
    for (TKelnoVar* catcher : {a, c}) {
        TScriptStateImpl* state = stateOf(catcher);
        ASSERT_EQ(state->queuedCount(), 1);
        const TQueuedEvent* event = state->queuedAt(0);
        EXPECT_EQ(event->objectName, "door");
        EXPECT_EQ(event->eventName, "onfoo");
        ASSERT_NE(event->params, nullptr);
        EXPECT_EQ(event->params->readString(), "7,x");
    }
    EXPECT_NE(stateOf(a)->queuedAt(0)->params, stateOf(c)->queuedAt(0)->params);
}

TEST_F(Catchers, EmptyEventNameRegistersNothingButSucceeds) {
    TKelnoVar* door = settled("door");
    TKelnoVar* a = settled("a");
    EXPECT_TRUE(stateOf(a)->catchEvent("door", TString(), "f"));
    ASSERT_NE(tableOf(door), nullptr);
    EXPECT_FALSE(tableOf(door)->hasLists());
    EXPECT_EQ(caught(a), Texts{"door"});
}

TEST_F(Catchers, OwnEventsCarryTheOwnNameAndNoCaughtEntry) {
    TKelnoVar* a = settled("a");
    EXPECT_TRUE(stateOf(a)->catchEvent(TString(), "onPing", TString()));
    // Asked by its own name, the object reaches its own table as well.
    EXPECT_TRUE(stateOf(a)->catchEvent("a", "onPong", TString()));
    a->triggerEvent("onPing", "");
    a->triggerEvent("onPong", "");
    EXPECT_EQ(takeReceived(a), (Texts{"a/onping", "a/onpong"}));
    EXPECT_TRUE(caught(a).empty());
}

TEST_F(Catchers, UniverseEventsReachTheirCatchers) {
    TKelnoVar* a = settled("a");
    EXPECT_TRUE(stateOf(a)->catchEvent("universe", "onPlayerLogin", TString()));
    world.universe()->triggerEvent("onplayerlogin", "");
    EXPECT_EQ(takeReceived(a), Texts{"universe/onplayerlogin"});
    EXPECT_EQ(caught(a), Texts{"universe"});
}

TEST_F(Catchers, CatchingBeforeTheObjectExists) {
    TKelnoVar* a = settled("a");
    EXPECT_TRUE(stateOf(a)->catchEvent("door", "onOpen", "opened"));
    ASSERT_NE(kept()->find("door"), nullptr);
    EXPECT_EQ(caught(a), Texts{"door"});

    TKelnoVar* door = world.addObject("door");
    EXPECT_EQ(kept()->find("door"), nullptr) << "taken over by the new door";
    door->triggerEvent("onOpen", "");
    EXPECT_EQ(takeReceived(a), Texts{"door/onopen"});
    EXPECT_EQ(stateOf(a)->getCatcherFunctionName("door", "onopen"), "opened");
}

// The catchers a new object already had join those that waited for its name.
TEST_F(Catchers, AnObjectWithCatchersOfItsOwnTakesOverTheWaitingOnes) {
    TKelnoVar* a = settled("a");
    TKelnoVar* b = settled("b");
    EXPECT_TRUE(stateOf(a)->catchEvent("door", "onOpen", TString()));
    auto* door = new TKelnoVar("door");
    door->createScriptState();
    stateOf(door)->clearEventQueue();
    stateOf(door)->catchEvent(TString(), "onOpen", TString());
    stateOf(b)->catchEventOf(door, "onOpen", TString());
    world.universe()->addObject(door);
    door->triggerEvent("onOpen", "");
    EXPECT_EQ(takeReceived(a), Texts{"door/onopen"});
    EXPECT_EQ(takeReceived(b), Texts{"door/onopen"});
    EXPECT_EQ(takeReceived(door), Texts{"door/onopen"});
}

TEST_F(Catchers, ADyingObjectsTableWaitsForTheNextObjectOfItsName) {
    struct Case {
        const char* name;
        const char* objectName;
        bool transient;
        bool kept;
    };
    const std::vector<Case> cases = {
        {"ordinary object", "door", false, true},
        {"transient object", "gate", true, false},
        {"unknown_object", "unknown_object", false, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TKelnoVar* a = settled(("a" + std::to_string(n++)).c_str());
        TKelnoVar* source = settled(c.objectName);
        source->transient = c.transient ? 1 : 0;
        EXPECT_TRUE(stateOf(a)->catchEventOf(source, "onOpen", TString()));
        const Texts named = source->name == "unknown_object" ? Texts{} : Texts{c.objectName};
        EXPECT_EQ(caught(a), named);
        source->destroy();
        EXPECT_EQ(tableOf(source), nullptr);
        tick();  // deletes it
        EXPECT_EQ(kept()->find(c.objectName) != nullptr, c.kept);
        // A transient object's table is gone for good: its catchers forget it.
        EXPECT_EQ(caught(a), c.transient ? Texts{} : named);

        TKelnoVar* next = world.addObject(c.objectName);
        next->triggerEvent("onOpen", "");
        EXPECT_EQ(takeReceived(a), c.kept ? Texts{std::string(c.objectName) + "/onopen"} : Texts{});
    }
}

// A table that came from the kept tables goes back there when its object dies, whatever that
// object was, and stays for the life of the universe.
TEST_F(Catchers, ATakenOverTableGoesBackWhenItsObjectDies) {
    TKelnoVar* a = settled("a");
    EXPECT_TRUE(stateOf(a)->catchEvent("door", "onOpen", TString()));
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        TKelnoVar* door = world.addObject("door");
        // The last one is transient: the table it took over is still not its own to forget.
        door->transient = round == 2 ? 1 : 0;
        door->triggerEvent("onOpen", "");
        EXPECT_EQ(takeReceived(a), Texts{"door/onopen"});
        door->destroy();
        tick();
        EXPECT_EQ(world.universe()->findVar("door"), nullptr);
        ASSERT_NE(kept()->find("door"), nullptr);
    }
    EXPECT_EQ(kept()->count(), 1);
}

// A plain named object destroyed while it has work is deleted by the next tick, which takes it
// out of the named objects too (the universe's teardown would otherwise free it again).
TEST_F(Catchers, DestroyedNamedObjectLeavesTheNamedObjectsWhenDeleted) {
    TKelnoVar* door = object("door");
    ASSERT_TRUE(door->inActiveList);
    door->destroy();
    EXPECT_EQ(world.universe()->findVar("door"), door) << "destroyed, not yet deleted";
    tick();
    EXPECT_EQ(world.universe()->findVar("door"), nullptr);
    // The universe's destructor, at the end of the test, must not meet it again.
}

TEST_F(Catchers, DeadCatchersVanish) {
    TKelnoVar* door = settled("door");
    TKelnoVar* a = settled("a");
    TKelnoVar* c = settled("c");
    auto* nameless = new TKelnoVar("unknown_object");
    world.universe()->addObject(nameless);
    nameless->createScriptState();
    for (TKelnoVar* catcher : {a, c}) {
        stateOf(catcher)->catchEvent("door", "onOpen", TString());
        stateOf(catcher)->catchEventOf(nameless, "onOpen", TString());
    }
    // No caught-objects entry for "unknown_object": c's entry there outlives c.
    EXPECT_EQ(caught(c), Texts{"door"});

    c->destroy();
    EXPECT_EQ(tableOf(door)->findList("onopen")->count(), 1) << "unregistered at its death";
    TEventCatcherList* left = tableOf(nameless)->findList("onopen");
    EXPECT_EQ(left->count(), 2);
    EXPECT_EQ(left->catcherAt(1), nullptr);
    nameless->triggerEvent("onOpen", "");
    EXPECT_EQ(left->count(), 1) << "dropped at the next delivery";
    EXPECT_EQ(takeReceived(a), Texts{"unknown_object/onopen"});
}

TEST_F(Catchers, IgnoringRemovesOnlyTheOwnersEntries) {
    TKelnoVar* door = settled("door");
    TKelnoVar* a = settled("a");
    TKelnoVar* c = settled("c");
    for (const char* event : {"onOpen", "onClose", "onLock"})
        stateOf(a)->catchEvent("door", event, TString());
    stateOf(c)->catchEvent("door", "onOpen", TString());
    TEventObject* table = tableOf(door);

    stateOf(a)->ignoreEvent("door", "ONCLOSE");
    EXPECT_EQ(table->findList("onclose"), nullptr) << "an emptied list goes";
    stateOf(a)->ignoreEvent("door", TString());
    EXPECT_NE(table->findList("onlock"), nullptr);

    stateOf(a)->ignoreEvents("door");
    EXPECT_EQ(table->findList("onlock"), nullptr);
    ASSERT_NE(table->findList("onopen"), nullptr);
    EXPECT_EQ(table->findList("onopen")->catcherAt(0), c);
    EXPECT_EQ(caught(a), Texts{"door"}) << "the caught-objects list stays";

    // Ignoring never makes anything.
    stateOf(a)->ignoreEvents("nobody");
    stateOf(a)->ignoreEvent("nobody", "onOpen");
    EXPECT_EQ(kept()->find("nobody"), nullptr);
}

TEST_F(Catchers, KeptTablesAreLimited) {
    TKelnoVar* a = settled("a");
    TKelnoVar* door = settled("door");
    EXPECT_TRUE(stateOf(a)->catchEvent("waiting", "onOpen", TString()));
    for (int i = kept()->count(); i < TScriptUniverse::maxKeptEventObjects; ++i) {
        TString name("filler");
        name += i;
        kept()->add(TEventObject::newTable(name));
    }

    EXPECT_FALSE(stateOf(a)->catchEvent("ghost", "onOpen", TString()));
    EXPECT_EQ(kept()->find("ghost"), nullptr);
    EXPECT_EQ(caught(a), Texts{"waiting"});
    // A table already kept, and live objects, still take catchers.
    EXPECT_TRUE(stateOf(a)->catchEvent("waiting", "onClose", TString()));
    EXPECT_TRUE(stateOf(a)->catchEvent("door", "onOpen", TString()));
    // A dying object's table is not kept either.
    door->destroy();
    EXPECT_EQ(kept()->find("door"), nullptr);
    EXPECT_EQ(kept()->count(), TScriptUniverse::maxKeptEventObjects);

    TScriptUniverse* universe = currentUniverse;
    currentUniverse = nullptr;
    EXPECT_FALSE(stateOf(a)->catchEvent("waiting", "onOpen", TString()));
    EXPECT_TRUE(stateOf(a)->catchEvent(TString(), "onOpen", TString())) << "the own table needs no universe";
    currentUniverse = universe;
}

// The catcher function "myFunc" (when registered with it) records: whether its first parameter
// is b, the second parameter, and how many there were.
const char* const catcherProgram = R"(
            pushn 0
            ret
      f:    name "isb"
            params
            pushn 0
            elem
            name "b"
            obj
            eq
            assign
            name "second"
            params
            pushn 1
            elem
            assign
            name "count"
            params
            size
            assign
            name "calls"
            inc
            pushn 0
            ret
      .func "myFunc" f
)";

TEST_F(Catchers, CatcherFunctionGetsTheSourceFirst) {
    struct Case {
        const char* name;
        const char* functionName;
        double calls;
    };
    const std::vector<Case> cases = {
        {"registered function", "myFunc", 1},
        {"letter case of the name", "MYFUNC", 1},
        {"function missing from the script", "noSuchFunc", 0},
        {"no function", "", 0},
    };
    TKelnoVar* b = settled("b");
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const char* name : {"isb", "second", "count", "calls"}) {
            if (TKelnoVar* var = world.universe()->findVar(name)) var->writeFloat(0);
        }
        TKelnoVar* a = objectWithCode(("a" + std::to_string(n++)).c_str(), catcherProgram);
        tick();  // "created"
        ASSERT_TRUE(stateOf(a)->catchEvent("b", "onHit", c.functionName));
        b->triggerEvent("onHit", "i", 7);
        tick();
        stateOf(a)->ignoreEvents("b");
        EXPECT_EQ(global("calls"), c.calls);
        if (c.calls > 0) {
            EXPECT_EQ(global("isb"), 1);
            EXPECT_EQ(global("second"), 7);
            EXPECT_EQ(global("count"), 2);
        }
    }
}

// The script methods reach the same tables (arguments are pushed last first).
TEST_F(Catchers, ScriptMethods) {
    TKelnoVar* b = settled("b");
    TKelnoVar* a = objectWithCode("a", R"(
            mark
            pushs "myFunc"
            pushs "onHit"
            pushs "b"
            thiso
            callm "catchevent"
            pop
            pushn 0
            ret
      g:    mark
            pushs "b"
            thiso
            callm "ignoreevents"
            pop
            pushn 0
            ret
      f:    name "calls"
            inc
            pushn 0
            ret
      .func "stop" g
      .func "myFunc" f
)");
    tick();  // "created" runs the main code
    ASSERT_TRUE(b->hasEventCatchers("onhit"));
    b->triggerEvent("onHit", "");
    tick();
    EXPECT_EQ(global("calls"), 1);
    delete a->callFunction("stop", nullptr);
    b->triggerEvent("onHit", "");
    tick();
    EXPECT_EQ(global("calls"), 1);
}

}  // namespace

}  // namespace catchers_test
