/*
 * Checks the script services in two settings: first with nothing installed, so that the built-in
 * defaults answer, then with the recording double in place. The default tests pin down array
 * parsing, ownership of results and the start-up of the universe. The double's tests follow events
 * from receiveEvent or a catcher table into a state's queue. Universe and switches are global, so
 * each test has to leave them as it found them.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/TStringList.h"
#include "script/ScriptSwitches.h"
#include "script/TEventObject.h"
#include "script/TKelnoVar.h"
#include "script/TProperties.h"
#include "script/TScriptMachine.h"
#include "script/TScriptState.h"
#include "script/TScriptUniverse.h"
#include "script/hooks.h"
#include "script/tests/ElementTexts.h"
#include "script/tests/ScriptMachineDouble.h"
#include "testing/LogCapture.h"
#include "testing/ScopedSeam.h"

// Everything below is local to this file (the tests build in unity batches).
namespace script_machine_services_test {

using script_testing::DoubleEventObject;
using script_testing::RecordingScriptState;
using script_testing::ScriptMachineDouble;

using script_testing::elementTexts;

namespace {

// Copies by length, so a zero byte inside the text would not cut the comparison short.
std::string str(const TString& text) {
    return std::string(text.text(), text.length());
}

// The services as they are before an interpreter installs anything.
class DefaultScriptServicesTest : public ::testing::Test {
protected:
    // Built without a service object, it keeps the seam empty for the length of each test, so
    // machineServices() answers with the defaults.
    ScopedSeam<MachineServices> none_;
};

// The default state and machine must be usable objects rather than null, so that object code can
// call them without an interpreter. Their answers are neutral: no timeout, no scheduled work, no
// created objects.
TEST_F(DefaultScriptServicesTest, InertStateAndMachine) {
    TKelnoVar owner;
    TScriptState* state = owner.createScriptState();
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(owner.createScriptState(), state) << "one state per object";
    EXPECT_EQ(state->owner, &owner);
    EXPECT_EQ(state->loopLimit, 10000);
    EXPECT_EQ(state->logMissingFunctions, 1);
    EXPECT_EQ(state->compiledScript, nullptr);
    EXPECT_EQ(state->getTimeout(), 0);
    EXPECT_TRUE(state->hasEventHandler(static_cast<script_event>(0))) << "no code loaded handles everything";
    EXPECT_FALSE(state->hasScheduledWork());
    EXPECT_FALSE(owner.hasPendingWork());

    TScriptMachine* machine = machineServices().newScriptMachine();
    EXPECT_EQ(machine->currentObject, nullptr);
    EXPECT_EQ(machine->createObjectByType("TStaticVar", "x"), nullptr);
    // The machine belongs to the caller, while the state is left to the object that made it.
    delete machine;
}

TEST_F(DefaultScriptServicesTest, ArraysBelongToTheCallerWithoutAnInterpreter) {
    // A temporary array is requested but a plain one comes back: no call frame exists to free it,
    // so the caller has to.
    TKelnoVar* array = machineServices().newArrayVar(true);
    EXPECT_EQ(array->objectKind, TKelnoVar::objectPlain);
    EXPECT_EQ(array->valueKind, TKelnoVar::valueObject);
    EXPECT_EQ(array->arrayMarker, TKelnoVar::arrayMarkerArray);
    EXPECT_NE(array->elementList(), nullptr);
    EXPECT_EQ(str(array->readString()), "");
    delete array;

    struct Case {
        const char* name;
        const char* text;
        std::vector<std::string> elements;
    };
    // An unquoted comma splits the text; a blank does not, and quotes protect a comma inside them.
    // Empty text gives one empty element, not an empty array.
    const std::vector<Case> cases = {
        {"token list", "a,b,c", {"a", "b", "c"}},
        {"one word", "hello", {"hello"}},
        {"blank without comma", "hello world", {"hello world"}},
        {"quoted token", "\"a,b\"", {"a,b"}},
        {"empty", "", {""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TKelnoVar* fromText = machineServices().newArrayVarFromString(c.text);
        EXPECT_EQ(elementTexts(*fromText), c.elements);
        EXPECT_EQ(fromText->arrayMarker, TKelnoVar::arrayMarkerArray);
        delete fromText;
    }

    TStringList list;
    list.add("one");
    // The comma and blank show that list entries are taken whole: two entries must give two
    // elements, not three.
    list.add("two, three");
    TKelnoVar* fromList = machineServices().newArrayVarFromStringList(&list, false);
    EXPECT_EQ(elementTexts(*fromList), (std::vector<std::string>{"one", "two, three"}));
    delete fromList;
    // A null list gives an array of size 0, unlike empty text, which gives one element.
    TKelnoVar* fromNothing = machineServices().newArrayVarFromStringList(nullptr, false);
    EXPECT_EQ(fromNothing->getArraySize(), 0);
    delete fromNothing;
}

TEST_F(DefaultScriptServicesTest, ReleaseVarLeavesListedObjectsToTheTick) {
    machineServices().releaseVar(nullptr);

    auto* listed = new TKelnoVar;
    // Set by hand to imitate membership in the active list; no list really holds the object, so
    // the test resets the flag and deletes the object itself.
    listed->inActiveList = 1;
    machineServices().releaseVar(listed);
    EXPECT_EQ(listed->destroyed, 1) << "only destroyed; the memory stays valid";
    listed->inActiveList = 0;
    delete listed;

    machineServices().releaseVar(new TKelnoVar);  // deleted at once; LeakSanitizer would report it otherwise
}

TEST_F(DefaultScriptServicesTest, InitScriptingCreatesOneUniverseAndMergesTables) {
    // The child is built first and names a parent table that does not exist yet, so the inherited
    // property can only arrive when initScripting resolves parents by name. Both tables are static
    // and stay for the rest of the run.
    static TProperties* const child = [] {
        auto* table = new TProperties("ServicesTestChild", "ServicesTestParent");
        table->addProperty(
            "own", 'd', [](TKelnoVar*) -> double { return 1; }, nullptr);
        return table;
    }();
    static TProperties* const parent = [] {
        auto* table = new TProperties("ServicesTestParent", "");
        table->addProperty(
            "inherited", 'd', [](TKelnoVar*) -> double { return 2; }, nullptr);
        return table;
    }();

    // Start-up creates a universe only when there is none, so one left over from another test
    // would make the rest meaningless.
    ASSERT_EQ(currentUniverse, nullptr);
    machineServices().initScripting();
    TScriptUniverse* universe = currentUniverse;
    ASSERT_NE(universe, nullptr);
    EXPECT_EQ(child->merged, 1);
    EXPECT_NE(child->findProperty("inherited"), nullptr);
    EXPECT_EQ(parent->merged, 1);

    machineServices().initScripting();
    EXPECT_EQ(currentUniverse, universe) << "a second start-up creates nothing";
    // The default services keep no ownership of the universe. Deleting it also resets
    // currentUniverse, which lets later tests start without one.
    delete universe;
    EXPECT_EQ(currentUniverse, nullptr);
}

TEST_F(DefaultScriptServicesTest, DiagnosticsAreDiscardedByDefault) {
    // Capturing starts before the messages are sent, so a default that logged them would be
    // noticed. Both a real state and a null one are tried.
    testing_support::LogCapture log;
    TKelnoVar owner;
    machineServices().scriptDebugMessage(owner.createScriptState(), "Function x not found");
    machineServices().scriptDebugMessage(nullptr, "no state");
    EXPECT_TRUE(log.texts().empty());
}

// Reads the globals without a fixture, so it passes only if tests run earlier in the same process
// restored the switches they changed.
TEST(ScriptSwitchesTest, OffAtStart) {
    EXPECT_FALSE(scriptlogwritetoreadonly);
    EXPECT_FALSE(functionProfilingEnabled);
    EXPECT_EQ(functionProfilingStart, 0);
}

// --- the recording double ----------------------------------------------------------------------

TEST(ScriptMachineDoubleTest, RecordsServiceCallsAndRestoresTheDefaults) {
    {
        ScriptMachineDouble machine;
        EXPECT_EQ(ScriptMachineDouble::current(), &machine);
        // Declared after the double and thus destroyed before it, so the owner's state goes while
        // the double is still installed.
        TKelnoVar owner("owner");
        machineServices().scriptDebugMessage(owner.createScriptState(), "text");
        TKelnoVar* array = machineServices().newArrayVar(true);
        EXPECT_EQ(array->objectKind, TKelnoVar::objectTemporary) << "the double frees temporaries itself";
        // Not a temporary, so the test deletes it. The request also records a nested newArrayVar,
        // which brings that count to 2 below.
        delete machineServices().newArrayVarFromString("a,b");
        machineServices().releaseVar(nullptr);

        EXPECT_EQ(machine.diagnostics(), std::vector<std::string>{"text"});
        EXPECT_EQ(machine.count("newScriptState", &owner), 1);
        EXPECT_EQ(machine.count("newArrayVarFromString"), 1);
        EXPECT_EQ(machine.count("releaseVar"), 1);
        EXPECT_NE(machine.stateOf(&owner), nullptr);
        EXPECT_EQ(machine.count("newArrayVar"), 2) << "one direct, one for the text";
    }
    EXPECT_EQ(ScriptMachineDouble::current(), nullptr);
    // A null here means that no service object is left in the seam, so the defaults answer again.
    EXPECT_EQ(Seam<MachineServices>::installed(), nullptr);
}

TEST(ScriptMachineDoubleTest, StatesKeepQueueTimeoutAndSchedule) {
    ScriptMachineDouble machine;
    TKelnoVar obj("obj");
    TKelnoVar params;
    params.writeString("1,2");
    // No state was created beforehand: receiving the event makes one through the service, which is
    // why stateOf finds it on the next line.
    obj.receiveEvent("", "moved", &params);
    RecordingScriptState* state = machine.stateOf(&obj);
    ASSERT_NE(state, nullptr);
    ASSERT_EQ(state->queuedEvents().size(), 1u);
    EXPECT_EQ(state->queuedEvents()[0]->event, "moved");
    ASSERT_NE(state->queuedEvents()[0]->params, nullptr);
    EXPECT_NE(state->queuedEvents()[0]->params, &params) << "the state keeps its own copy";
    EXPECT_EQ(str(state->queuedEvents()[0]->params->readString()), "1,2");

    // Half of the 0.0001 limit, so it is stored as 0. The value 2 is then read through the
    // object's own state pointer to show that both are the same state.
    state->setTimeout(0.00005);
    EXPECT_EQ(state->getTimeout(), 0);
    state->setTimeout(2);
    EXPECT_EQ(obj.scriptState->getTimeout(), 2);

    // A negative delay is refused and leaves no entry, while 0 is accepted.
    EXPECT_EQ(state->scheduleEvent(-1, "later", nullptr), nullptr);
    EXPECT_NE(state->scheduleEvent(0, "Later", &params), nullptr);
    EXPECT_TRUE(obj.hasPendingWork());
    // The entry was scheduled as "Later" and is cancelled as "LATER"; both become "later", so it
    // is found and its parameter copy freed.
    state->cancelEvents("LATER");
    EXPECT_TRUE(state->schedule.empty());
}

TEST(ScriptMachineDoubleTest, CatchersReceiveDispatchedEventsWhileAlive) {
    ScriptMachineDouble machine;
    TKelnoVar source("source");
    // On the heap so that it can be deleted halfway through while the source and its catcher table
    // live on.
    auto* catcher = new TKelnoVar("catcher");
    TScriptState* sourceState = source.createScriptState();
    // The catcher registers on the source through the universe's named objects.
    TScriptUniverse universe;
    // Without this entry, looking up "source" would find nothing and catchEvent would return
    // false.
    universe.ownVariables()->add(&source);
    ASSERT_TRUE(catcher->createScriptState()->catchEvent("source", "onHit", "handleHit"));
    ASSERT_NE(sourceState->eventObject, nullptr);

    // The upper-case name must still reach the handler registered for "onHit". Delivery only
    // queues the event on the catcher's state; no handler runs.
    sourceState->eventObject->dispatchEvent("ONHIT", nullptr);
    RecordingScriptState* catcherState = machine.stateOf(catcher);
    ASSERT_EQ(catcherState->queuedEvents().size(), 1u);
    EXPECT_EQ(catcherState->queuedEvents()[0]->function, "handleHit");

    catcher->destroy();
    delete catcher;
    // A dispatch is needed before counting, because dead catchers are removed then and not at the
    // moment they are destroyed.
    sourceState->eventObject->dispatchEvent("onHit", nullptr);
    EXPECT_EQ(static_cast<DoubleEventObject*>(sourceState->eventObject)->catcherCount("onhit"), 0)
        << "a dead catcher is dropped";
    // The source is a local variable, so the universe's list must let go of it before the universe
    // is destroyed.
    universe.ownVariables()->remove(&source);
}

}  // namespace

}  // namespace script_machine_services_test
