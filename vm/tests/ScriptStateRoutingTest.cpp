// What runs for one queued event: the main code, "on" handlers, handler functions stored in
// variables, object-event functions; and the NPC fields set around events.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/hooks.h"
#include "script/TScriptFunction.h"
#include "script/hooks.h"
#include "testing/ScopedSeam.h"
#include "vm/ScriptEvents.h"
#include "vm/TCompiledScript.h"
#include "vm/TQueuedEvent.h"
#include "vm/tests/ScriptStateTestSupport.h"

namespace {

// Runs small kasm programs and tells from counters in global variables which code an event
// reached. A test loads a program into an object, lets a first tick use up the "created" event,
// then sends events and ticks again to run them. The globals belong to the universe and are shared
// by the objects of a test, so tests with several cases set them back to zero in between. The NPC
// fixture further down adds replaced actor and player lookups that record what the state reports.
class ScriptStateRouting : public vm_test::StateFixture {
protected:
    static script_event builtin(const char* name) { return static_cast<script_event>(findScriptEvent(name)); }
    // Variables that do not exist yet are skipped, which is enough because global() reads a
    // missing one as 0.
    void zeroGlobals(std::initializer_list<const char*> names) {
        for (const char* name : names) {
            if (TKelnoVar* var = world.universe()->findVar(name)) var->writeFloat(0);
        }
    }
    // A class script of that name holding the program.
    TCompiledScript* classWithCode(const char* name, const std::string& program) {
        // The result is null if the class is not a compiled script, so the caller has to check it
        // before joining.
        auto* cls = vm::asCompiledScript(world.universe()->getClass(name, false));
        if (cls) cls->loadCode(vm_test::assembledBytes(program));
        return cls;
    }
};

// Main code counts into "main" (and into "named" while the event named like it runs); the
// handler into "handler".
TEST_F(ScriptStateRouting, TimeoutRunsMainCodeAndTheTimeoutHandler) {
    // While an event runs, a variable named like it reads as non-zero. The main code tests
    // "istimeout" and jumps to done when it is 0, so "named" counts only during that event. The
    // handler's name is in capitals to show that case does not matter.
    TKelnoVar* o = objectWithCode("o", R"(
            name "main"
            inc
            name "istimeout"
            num
            jf done
            name "named"
            inc
      done: pushn 0
            ret
      h:    name "handler"
            inc
            pushn 0
            ret
      .func "ONTIMEOUT" h
    )");
    tick();  // "created"
    EXPECT_EQ(global("main"), 1);
    EXPECT_EQ(global("named"), 0);
    EXPECT_EQ(global("handler"), 0);

    o->receiveEvent(TString("istimeout"));
    tick();
    // One event ran both parts: the main code went from 1 to 2, and the handler ran for the first
    // time.
    EXPECT_EQ(global("main"), 2);
    EXPECT_EQ(global("named"), 1);
    EXPECT_EQ(global("handler"), 1);
}

TEST_F(ScriptStateRouting, EventMaskBitsChooseMainCodeOrHandler) {
    struct Case {
        const char* name;
        const char* program;
        double main;
        double named;
        double handler;
    };
    // The .events line makes the main code run for a built-in event, and an "on" function makes
    // the handler run. Neither implies the other: with only the function, main stays 0, and with
    // only the header line there is no handler to count.
    const std::vector<Case> cases = {
        {"only the handler's bit", R"(
                name "main"
                inc
                pushn 0
                ret
          h:    name "handler"
                inc
                pushn 0
                ret
          .func "onplayerenters" h)",
         0, 0, 1},
        {"only the header bit", R"(
                .events playerenters
                name "main"
                inc
                name "playerenters"
                num
                jf done
                name "named"
                inc
          done: pushn 0
                ret)",
         1, 1, 0},
        {"both bits", R"(
                .events playerenters
                name "main"
                inc
                pushn 0
                ret
          h:    name "handler"
                inc
                pushn 0
                ret
          .func "onPlayerEnters" h)",
         1, 0, 1},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The index gives every case its own object name (o0, o1, o2). Earlier objects stay in the
        // world but are sent nothing more.
        TKelnoVar* o = objectWithCode(("o" + std::to_string(index++)).c_str(), c.program);
        tick();  // "created"
        // The "created" event has just run the main code, so without the reset "main" would
        // already be 1 when the event under test arrives.
        zeroGlobals({"main", "named", "handler"});
        o->receiveEvent(builtin("playerenters"));
        // A built-in event the code does not handle is not even queued.
        o->receiveEvent(builtin("playerleaves"));
        // Two events were sent but one waits: playerleaves was turned away on arrival, not ignored
        // later during the pass.
        EXPECT_EQ(stateOf(o)->queuedCount(), 1);
        tick();
        EXPECT_EQ(global("main"), c.main);
        EXPECT_EQ(global("named"), c.named);
        EXPECT_EQ(global("handler"), c.handler);
    }
}

TEST_F(ScriptStateRouting, HandlerFunctionsStoredInVariables) {
    TKelnoVar* library = objectWithCode("library", R"(
            pushn 0
            ret
      h:    name "handler"
            inc
            pushn 0
            ret
      .func "public.h" h)");
    // The holder has no code of its own, so a count in "handler" can come only through the
    // function references stored in its variables.
    TKelnoVar* holder = object("holder");
    holder->createVar("onFoo")->setReference(library->findFunction("h"));
    holder->createVar("onplayerenters")->setReference(library->findFunction("h"));

    // Before and after the "created" event: built-in events never reach the variables.
    holder->receiveEvent(builtin("playerenters"));
    tick();
    holder->receiveEvent(builtin("playerenters"));
    tick();
    EXPECT_EQ(global("handler"), 0);

    // The event "foo" reaches the variable "onFoo", so this lookup ignores case.
    holder->receiveEvent(TString("foo"));
    tick();
    EXPECT_EQ(global("handler"), 1);
    // Only "on" + name, unless the object lets events call variables named like them.
    holder->createVar("bar")->setReference(library->findFunction("h"));
    holder->receiveEvent(TString("bar"));
    tick();
    EXPECT_EQ(global("handler"), 1);
    // With this set, "bar" is called directly. The handler's counter is then created in the holder
    // and starts from nothing, so it reads 1 while the global keeps its earlier 1.
    holder->eventVariables = 1;
    holder->receiveEvent(TString("bar"));
    tick();
    // Such an object's scripts keep their variables in the object itself.
    TKelnoVar* count = holder->findVar("handler");
    ASSERT_NE(count, nullptr);
    EXPECT_EQ(count->readFloat(), 1);
}

// Each onCreated appends its digit to "order".
TEST_F(ScriptStateRouting, CreatedRunsOwnThenJoinedHandlersInJoinOrder) {
    // The leading return ends the main code at once, so that it does not fall through into the
    // handler and append a digit itself.
    auto handler = [](int digit) {
        return "pushn 0\nret\n" + vm_test::appendingHandler("Created", digit, "h");
    };
    TCompiledScript* first = classWithCode("first", handler(2));
    TCompiledScript* second = classWithCode("second", handler(3));
    TKelnoVar* o = objectWithCode("o", handler(1));
    auto* own = vm::asCompiledScript(o->scriptState->compiledScript);
    ASSERT_TRUE(own && first && second);
    // The classes must be joined before the tick, because the "created" event is already waiting
    // and runs only once.
    own->addJoinedClass(first);
    own->addJoinedClass(second);
    tick();
    // Each handler stores order * 10 + digit, so the value goes 0, 1, 12, 123. Joining in the
    // other order would give 132.
    EXPECT_EQ(global("order"), 123);
}

TEST_F(ScriptStateRouting, EventsOfOtherObjectsAndOwnOnEvents) {
    TKelnoVar* o = objectWithCode("o", R"(
            pushn 0
            ret
      d:    name "door"
            inc
            pushn 0
            ret
      f:    name "foo"
            inc
            pushn 0
            ret
      .func "door.opened" d
      .func "onfoo" f)");
    tick();
    TScriptStateImpl* state = stateOf(o);
    struct Case {
        const char* name;
        const char* objectName;
        const char* eventName;
        double door;
        double foo;
    };
    // The object part of "door.opened" must match exactly, yet the object's own name matches in
    // either case: "Door" finds nothing, while "O" counts as o.
    const std::vector<Case> cases = {
        {"object-event function", "door", "opened", 1, 0},
        {"event names ignore case", "door", "OPENED", 1, 0},
        {"object names are exact", "Door", "opened", 0, 0},
        {"an own on-event runs its handler", "", "onfoo", 0, 1},
        {"the own name counts as the own object", "O", "onfoo", 0, 1},
        {"another object's on-event runs no own handler", "door", "onfoo", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        zeroGlobals({"door", "foo"});
        // The event is queued even where no function will match, so a zero count means that
        // nothing ran, not that the event was refused.
        ASSERT_NE(state->addNamedEvent(c.objectName, c.eventName, nullptr), nullptr);
        tick();
        EXPECT_EQ(global("door"), c.door);
        EXPECT_EQ(global("foo"), c.foo);
    }
}

// Replaces the actor and player lookups while a test runs. The nested types have no link to the
// fixture object, so they reach it through the static pointer "active", which is null until SetUp.
// Nothing may call the overrides that read it before then, including the member initializers. Each
// seam is declared after the object it refers to and is therefore removed first.
class ScriptStateNpc : public ScriptStateRouting {
protected:
    // The world's actors, with the event player's id recorded, alice's id 7 and the fixture's
    // parameter text.
    struct NpcActors : testing_support::WorldActors {
        void setNpcEventPlayerId(TKelnoVar* npc, int32_t id) override { active->playerIds.push_back(id); }
        TString npcParameterText(TKelnoVar*) override { return TString(active->parameterText.c_str()); }
        int32_t playerId(TKelnoVar* player) override { return player == active->alice ? 7 : 0; }
    };
    // Only alice is found, and only on a level.
    struct AliceLookups : PlayerLookups {
        TKelnoVar* findPlayerByAccount(const TString& account, bool onLevel) override {
            // An unknown account such as bob gives null, and so does alice when the search is not
            // limited to a level.
            return account == "alice" && onLevel ? active->alice : nullptr;
        }
    };
    NpcActors actors_;
    ScopedSeam<ScriptActors> actorSeam_{actors_};
    AliceLookups lookups_;
    ScopedSeam<PlayerLookups> lookupSeam_{lookups_};

    void SetUp() override { active = this; }
    void TearDown() override { active = nullptr; }

    static inline ScriptStateNpc* active = nullptr;
    TKelnoVar* alice = world.addPlayer("alice");
    std::vector<int32_t> playerIds;
    std::string parameterText;
};

// The main code stores the size of its parameters in "size".
TEST_F(ScriptStateNpc, EventPlayerAndParameterText) {
    TKelnoVar* npc = world.addNpc("npc");
    npc->loadCompiledScript(vm_test::assembledBytes(R"(
            name "size"
            params
            size
            assign
            pushn 0
            ret)"));
    parameterText = "a,b,c";
    tick();  // "created", without parameters
    // With no parameters on the event, the text "a,b,c" is split at its commas and gives three.
    EXPECT_EQ(global("size"), 3);

    TScriptStateImpl* state = stateOf(npc);
    TKelnoVar* one = TKelnoVar::create(TString());
    one->insertArrayCellFloat(-1, 5);
    state->addNamedEvent(TString(), "withparams", one);
    state->addNamedEvent("player:alice", "fromalice", nullptr);
    state->addNamedEvent("player:bob", "frombob", nullptr);
    // Drops what the "created" pass recorded, so that the list holds only the three events below.
    playerIds.clear();
    tick();
    delete one;
    // One id is set per event, in queue order: no player gives -1, alice gives 7, and bob, who is
    // not found, gives -1 again.
    EXPECT_EQ(playerIds, (std::vector<int32_t>{-1, 7, -1}));
    // The last event came without parameters: the text stood in.
    EXPECT_EQ(global("size"), 3);

    parameterText.clear();
    state->addNamedEvent(TString(), "plain", nullptr);
    tick();
    // An empty text yields no parameters at all, not one empty parameter.
    EXPECT_EQ(global("size"), 0);
}

TEST_F(ScriptStateNpc, OtherObjectsLeaveTheNpcFieldsAlone) {
    TKelnoVar* o = objectWithCode("o", "pushn 0\nret");
    // The same kind of event gives alice's id on an NPC; on a plain object no id is set, not even
    // -1.
    stateOf(o)->addNamedEvent("player:alice", "foo", nullptr);
    tick();
    EXPECT_TRUE(playerIds.empty());
}

}  // namespace
