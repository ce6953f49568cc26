/*
 * Checks the life of a universe: how a tick moves the script clock, steps the active list and
 * deletes destroyed objects, how named objects and classes are found, replaced and removed, and
 * what goes when the universe itself is deleted. The fixture opens a new universe for each test,
 * with a clock the test controls and a machine that records calls. Step objects write their steps
 * and their deletion into the fixture's containers, so a test can still ask about an object that
 * is gone. The tests at the end call script functions straight from the global table and use no
 * fixture.
 */
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "base/TStringList.h"
#include "base/hooks.h"
#include "script/TKelnoVarLink.h"
#include "script/TScript.h"
#include "script/TScriptExecutionStats.h"
#include "script/TScriptMachine.h"
#include "script/TScriptProperty.h"
#include "script/TScriptState.h"
#include "script/TScriptUniverse.h"
#include "script/TScriptUniverseProperties.h"
#include "script/TStaticVar.h"
#include "script/tests/ScriptMachineDouble.h"
#include "testing/ControllableClock.h"
#include "testing/ScopedSeam.h"
#include "testing/ScopedValue.h"
#include "testing/script/TestUniverse.h"

// Everything below is local to this file (the tests build in unity batches).
namespace t_script_universe_test {

using script_testing::DoubleEventObject;
using script_testing::ScriptMachineDouble;
using testing_support::ControllableClock;

namespace {

// Copies by length, so a zero byte inside the text does not cut it short.
std::string str(const TString& text) {
    return std::string(text.text(), text.length());
}

// An object whose step and pending work the test decides; it notes its steps and its deletion.
class StepObject : public TKelnoVar {
public:
    StepObject(const TString& name, std::vector<std::string>& steps, std::set<std::string>& deleted)
        : TKelnoVar(name), steps_(steps), deleted_(deleted) {}
    // Notes the name, because the pointer is of no use to a test once the object is gone.
    ~StepObject() override { deleted_.insert(str(name)); }

    // The step is noted before the callback runs, so it counts even if the callback destroys the
    // object. Nothing of the object is used after the callback.
    void processEvents() override {
        steps_.push_back(str(name));
        if (onStep) onStep(this);
    }
    // A destroyed object has no work left, whatever the test has set in pending.
    bool hasPendingWork() override { return !destroyed && pending; }

    std::function<void(StepObject*)> onStep;
    bool pending = true;

private:
    // Both references point into the fixture, so a step object has to be deleted while the fixture
    // still exists.
    std::vector<std::string>& steps_;
    std::set<std::string>& deleted_;
};

class UniverseTest : public ::testing::Test {
protected:
    // Tests overwrite the host state and the server name without putting them back themselves;
    // these two members look after that. Being declared first, they are destroyed last.
    ScopedValue<HostState> platform_{hostState()};
    ScopedValue<TString> network_{currentServerName()};

    void SetUp() override { universe = testUniverse.open(); }
    void TearDown() override {
        // Closed here and not left to the member destructors: objects that die with the universe
        // still write into deleted, which is declared after testUniverse and so is destroyed
        // before it.
        testUniverse.close();
        EXPECT_EQ(currentUniverse, nullptr);
    }

    // A step object in the active list; the test deletes it unless the tick does.
    StepObject* enlist(const char* name) {
        auto* obj = new StepObject(name, steps, deleted);
        universe->activeList->add(obj);
        // The list entry and this flag go together, so a test that adds an object to the list by
        // hand has to set the flag as well.
        obj->inActiveList = 1;
        return obj;
    }
    // Deletes at teardown the step objects the tick has not deleted.
    void keep(StepObject* obj) { keptSteps.push_back(obj); }
    void deleteKeptSteps() {
        for (StepObject* obj : keptSteps) {
            if (!deleted.count(str(obj->name))) delete obj;
        }
        keptSteps.clear();
    }

    // Gives the names in list order, so comparing the result checks the order of the objects too.
    std::vector<std::string> listedNames() const {
        std::vector<std::string> names;
        for (int i = 0; i < universe->activeList->count(); ++i)
            names.push_back(str(static_cast<TKelnoVar*>(universe->activeList->get(i))->name));
        return names;
    }

    // Declared before testUniverse, and so destroyed after it: the universe can still reach its
    // machine services while it goes.
    ScriptMachineDouble machine;
    ControllableClock clock{1000.25};
    testing_support::TestUniverse testUniverse;
    TScriptUniverse* universe = nullptr;
    std::vector<std::string> steps;
    std::set<std::string> deleted;
    std::vector<StepObject*> keptSteps;
};

// --- tick -------------------------------------------------------------------------------------

TEST_F(UniverseTest, ScriptClockStartsAtTheAbsoluteTimeThenAddsExactlyOneTwentiethPerTick) {
    universe->tick();
    // The first tick takes the clock's value as it is.
    EXPECT_EQ(universe->scriptTime, 1000.25);
    clock.advance(3.7);  // real time does not matter after the first tick
    universe->tick();
    EXPECT_EQ(universe->scriptTime, 1000.25 + 0.05);
    universe->tick();
    // Added in the same steps as the clock does it. EXPECT_EQ compares exactly, and 1000.25 + 0.1
    // could differ from this sum in the last bit.
    EXPECT_EQ(universe->scriptTime, 1000.25 + 0.05 + 0.05);
    EXPECT_EQ(universe->tickCount, 3);
}

// In this mode the elapsed real time counts: after an advance of 3.7 the second tick shows
// 1003.95, where the normal mode would show 1000.30.
TEST_F(UniverseTest, HostedModeTakesTheAbsoluteTimeOnEveryTick) {
    hostState().hostedMode = true;
    universe->tick();
    clock.advance(3.7);
    universe->tick();
    EXPECT_EQ(universe->scriptTime, 1000.25 + 3.7);
}

TEST_F(UniverseTest, TickRunsListedObjectsAndKeepsOnlyThoseWithWork) {
    StepObject* busy = enlist("busy");
    StepObject* idle = enlist("idle");
    // The object still gets its step in this tick. Whether it has work left only decides if it
    // stays in the list afterwards.
    idle->pending = false;
    StepObject* sleeping = enlist("sleeping");
    sleeping->paused = 1;
    keep(busy);
    keep(idle);
    keep(sleeping);

    universe->tick();
    EXPECT_EQ(steps, (std::vector<std::string>{"busy", "idle"}));
    EXPECT_EQ(listedNames(), (std::vector<std::string>{"busy", "sleeping"}))
        << "a paused object stays listed";
    EXPECT_EQ(idle->inActiveList, 0);
    EXPECT_TRUE(deleted.empty()) << "leaving the list deletes nothing";
    // The stamp is the number of the tick that last ran the object. The paused one was passed over
    // and keeps the -1 it started with.
    EXPECT_EQ(busy->tickStamp(), 1);
    EXPECT_EQ(sleeping->tickStamp(), -1);
    deleteKeptSteps();
}

TEST_F(UniverseTest, ObjectDestroyedInItsStepIsDeletedAndTheNextOneStillRuns) {
    StepObject* first = enlist("first");
    StepObject* doomed = enlist("doomed");
    StepObject* last = enlist("last");
    doomed->onStep = [](StepObject* self) { self->destroy(); };
    // Only the two survivors are kept for the test to delete; "doomed" belongs to the tick, and a
    // second delete would free it twice.
    keep(first);
    keep(last);

    universe->tick();
    EXPECT_EQ(steps, (std::vector<std::string>{"first", "doomed", "last"}));
    EXPECT_TRUE(deleted.count("doomed"));
    EXPECT_EQ(listedNames(), (std::vector<std::string>{"first", "last"}));
    deleteKeptSteps();
}

TEST_F(UniverseTest, ObjectDestroyedOutsideItsStepIsDeletedByTheNextTick) {
    StepObject* gone = enlist("gone");
    // destroy() only marks a listed object as dead. Its memory stays until a tick takes it out of
    // the list, so the pointer must not be used after the tick below.
    gone->destroy();
    universe->tick();
    EXPECT_TRUE(steps.empty()) << "a destroyed object never runs";
    EXPECT_TRUE(deleted.count("gone"));
    EXPECT_EQ(universe->activeList->count(), 0);
}

TEST_F(UniverseTest, StepThatShiftsTheListRemovesTheRightObject) {
    // The step deletes an object before it, so it no longer sits at its own index: only the
    // stepped object may leave the list, never its neighbour.
    StepObject* before = enlist("before");
    before->pending = true;
    StepObject* stepper = enlist("stepper");
    StepObject* after = enlist("after");
    keep(after);
    // "before" runs first; make it skip this tick so that "stepper" deletes it afterwards.
    before->setTickStamp(1);
    // The list is before, stepper, after, with the stepper at index 1. Deleting "before" moves the
    // stepper to 0 and "after" to 1, so a tick that removed by the old index would throw out
    // "after".
    stepper->onStep = [before](StepObject* self) {
        delete before;
        self->destroy();
    };

    universe->tick();
    EXPECT_TRUE(deleted.count("before"));
    EXPECT_TRUE(deleted.count("stepper"));
    EXPECT_EQ(listedNames(), (std::vector<std::string>{"after"}));
    // The neighbour has to keep its place and its flag together; the second tick then shows that
    // it is still stepped.
    EXPECT_EQ(after->inActiveList, 1);
    universe->tick();
    EXPECT_EQ(steps.back(), "after");
    deleteKeptSteps();
}

TEST_F(UniverseTest, ObjectThatLeftTheListInItsStepIsNotTheTicksToDelete) {
    StepObject* leaving = enlist("leaving");
    // Taken out of the list with its flag cleared, the object no longer belongs to the tick. Had
    // it stayed listed, the destroy() at the end would have made the tick delete it, as with
    // "doomed" above.
    leaving->onStep = [this](StepObject* self) {
        universe->activeList->remove(self);
        self->inActiveList = 0;
        self->destroy();
    };
    keep(leaving);
    universe->tick();
    EXPECT_FALSE(deleted.count("leaving")) << "whoever took it out keeps it";
    deleteKeptSteps();
}

TEST_F(UniverseTest, ObjectsAddedDuringATickRunInItUpToThirtyOneGrowths) {
    // Every step adds the next object, 40 times in a row.
    std::function<void(StepObject*)> spawn;
    int made = 0;
    // Each new object gets a copy of this function, but the copies refer to the local spawn and
    // made, so both have to live until the last tick of the test.
    spawn = [&](StepObject* self) {
        // 40 is more than one tick allows, so it is the tick's own limit that ends the first round
        // and not the supply of objects.
        if (made >= 40) return;
        ++made;
        StepObject* next = enlist(("s" + std::to_string(made)).c_str());
        next->onStep = spawn;
        keep(next);
    };
    StepObject* first = enlist("s0");
    first->onStep = spawn;
    keep(first);

    universe->tick();
    // s0 runs, and each of the first 31 additions runs as well, which makes 32 steps. The step of
    // s31 still adds s32, the 32nd addition, but that one has to wait.
    EXPECT_EQ(steps.size(), 32u) << "s0 and the objects of the first 31 growths";
    EXPECT_EQ(steps.back(), "s31");
    EXPECT_EQ(made, 32);

    // Emptied so that an "s32" found below can only come from the second tick.
    steps.clear();
    universe->tick();
    ASSERT_FALSE(steps.empty());
    EXPECT_NE(std::find(steps.begin(), steps.end(), "s32"), steps.end()) << "runs from the next tick";
    deleteKeptSteps();
}

TEST_F(UniverseTest, TickResetsInputDeltasThenCallsTheHostHook) {
    // A local struct cannot use the local variables of its function, but it can use a static one,
    // so the two recorders reach the calls vector through this pointer.
    static std::vector<std::string>* order = nullptr;
    std::vector<std::string> calls;
    order = &calls;
    struct RecordingDeltas : InputDeltas {
        void resetInputDeltas() override {
            // Also notes whether the universe still counts as running. The plain "reset" expected
            // below means that the stepping is over by then.
            order->push_back(currentUniverse->running ? "reset-running" : "reset");
        }
    } deltas;
    struct RecordingHost : HostProgram {
        void beforeScriptTick() override { order->push_back("after"); }
    } host;
    // The recorders are declared before the seams and so outlive them: the seams let go before the
    // objects they point to are gone.
    ScopedSeam<InputDeltas> deltasSeam(deltas);
    ScopedSeam<HostProgram> hostSeam(host);
    StepObject* obj = enlist("obj");
    obj->onStep = [&calls](StepObject*) { calls.push_back("step"); };
    keep(obj);

    universe->tick();
    // Despite its name, beforeScriptTick comes last here, after the steps of the tick and the
    // reset of the input deltas.
    EXPECT_EQ(calls, (std::vector<std::string>{"step", "reset", "after"}));
    // The vector is local, and the static pointer would outlive it.
    order = nullptr;
    deleteKeptSteps();
}

TEST_F(UniverseTest, TickMakesItsUniverseCurrentAndRestoresThePrevious) {
    auto* second = new TScriptUniverse;
    // Making a second universe leaves the first one current, so the switch seen below has to come
    // from the tick.
    ASSERT_EQ(currentUniverse, universe);
    TScriptUniverse* seen = nullptr;
    StepObject* obj = new StepObject("obj", steps, deleted);
    second->activeList->add(obj);
    obj->inActiveList = 1;
    obj->onStep = [&seen](StepObject*) { seen = currentUniverse; };

    // Runs one tick in both universes, so the step in the second is framed by a change of the
    // current universe and a change back.
    TScriptUniverse::runAll();
    EXPECT_EQ(seen, second);
    EXPECT_EQ(currentUniverse, universe);
    EXPECT_EQ(universe->tickCount, 1);
    EXPECT_EQ(second->tickCount, 1);
    delete second;
    // Deleting the universe leaves a live listed object to its holder, so the test has to delete
    // it.
    delete obj;
}

// --- named objects ------------------------------------------------------------------------------

TEST_F(UniverseTest, SameNamedObjectReplacesTheOlderAndInheritsItsReferences) {
    auto* first = new TStaticVar("door");
    universe->addObject(first);
    TKelnoVar ref;
    ref.setReference(first);
    // Cuts the name and the reference at once, though the memory stays with the test. The link
    // that ref holds is set aside in orphanedLinks for a later object of the same name.
    first->destroy();
    EXPECT_EQ(ref.readObject(), nullptr);
    EXPECT_EQ(universe->findVar("door"), nullptr);

    auto* kept = new DoubleEventObject("door");
    // Put in by hand, to stand for the catchers that an earlier "door" left behind.
    universe->keptEventObjects->add(kept);
    auto* second = new TStaticVar("door");
    universe->addObject(second);
    EXPECT_EQ(ref.readObject(), second) << "references to the dead door reach the new one";
    EXPECT_EQ(universe->orphanedLinks->count(), 0);
    // The test has not created a script state for this object; addObject did so, because there
    // were catchers to take over.
    ASSERT_NE(second->scriptState, nullptr);
    EXPECT_EQ(second->scriptState->eventObject, kept) << "the catchers of the dead door are taken over";
    EXPECT_EQ(universe->keptEventObjects->count(), 0) << "one owner for the catcher table";

    auto* third = new TStaticVar("door");
    // This time the older "door" is alive. The name moves to the new object, but the links do not.
    universe->addObject(third);
    EXPECT_EQ(universe->findVar("door"), third);
    EXPECT_EQ(ref.readObject(), second) << "a live object keeps its references";
    EXPECT_EQ(second->destroyed, 0) << "replaced, not deleted";

    // Let go before second is deleted, as ref still refers to it. The first two doors are no
    // longer known by name, so the test deletes them, while the third is left to the universe.
    ref.clearReference();
    delete first;
    delete second;
}

TEST_F(UniverseTest, ObjectAlreadyReferredToKeepsItsOwnLink) {
    auto* dead = new TKelnoVar("lamp");
    TKelnoVar oldRef;
    oldRef.setReference(dead);
    delete dead;

    auto* lamp = new TKelnoVar("lamp");
    TKelnoVar newRef;
    // Referring to the lamp before it is added gives it a link of its own. addObject must not swap
    // that for the link of the dead lamp, because newRef holds the own one and would lose touch
    // with the object.
    newRef.setReference(lamp);
    TKelnoVarLink* own = lamp->ownLink();
    universe->addObject(lamp);
    EXPECT_EQ(lamp->ownLink(), own);
    EXPECT_EQ(newRef.readObject(), lamp);
    // The price of keeping the own link: references to the dead lamp stay empty.
    EXPECT_EQ(oldRef.readObject(), nullptr);

    // Destroying it must reach the link its references hold.
    lamp->destroy();
    EXPECT_EQ(newRef.readObject(), nullptr);
}

// This name is an exception to the rule that a new object replaces an older one of the same name.
// Such objects have only the name in common, so neither the place nor the references of another
// are taken over.
TEST_F(UniverseTest, UnknownObjectsCoexistAndTakeNoDeadLinks) {
    auto* dead = new TKelnoVar("unknown_object");
    TKelnoVar ref;
    ref.setReference(dead);
    delete dead;

    auto* a = new TKelnoVar("unknown_object");
    auto* b = new TKelnoVar("unknown_object");
    universe->addObject(a);
    universe->addObject(b);
    int found = 0;
    // Walks through the whole table, since a lookup by name would give only one object and could
    // not show that both are there.
    THashListIterator it(universe->variables);
    while (THashListObject* object = it.next()) found += object == a || object == b;
    EXPECT_EQ(found, 2);
    EXPECT_EQ(ref.readObject(), nullptr);
}

TEST_F(UniverseTest, PlayerArraysShowTheUniverseListsLive) {
    TKelnoVar alice("alice");
    TKelnoVar bob("bob");
    TKelnoVar npc("npc");
    TKelnoVar* players = universe->findVar("players");
    TKelnoVar* npcs = universe->findVar("npcs");
    TKelnoVar* allPlayers = universe->findVar("allplayers");
    ASSERT_NE(players, nullptr);
    ASSERT_NE(npcs, nullptr);
    ASSERT_NE(allPlayers, nullptr);

    // Only the universe's lists are changed here, not the arrays, so what the arrays show has to
    // come from the lists at the time of reading.
    universe->players->add(&alice);
    universe->npcs->add(&npc);
    universe->allPlayers->add(&alice);
    universe->allPlayers->add(&bob);
    EXPECT_EQ(players->getArrayCellObject(0), &alice);
    EXPECT_EQ(npcs->getArraySize(), 1);
    EXPECT_EQ(allPlayers->getArrayCellObject(1), &bob);
    EXPECT_EQ(str(players->readString()), "players");
    EXPECT_EQ(players->protectionLevel, 2);

    EXPECT_EQ(players->getArrayCellObject(-1), nullptr);
    currentNPC = &npc;
    // Element -1 is the current NPC and no part of the list, which is why it was null before one
    // was set.
    EXPECT_EQ(players->getArrayCellObject(-1), &npc);
    EXPECT_EQ(npcs->getArrayCellObject(-1), nullptr) << "only \"players\" has element -1";
    // A global that points to a local variable has to be cleared before the test ends.
    currentNPC = nullptr;

    // Scripts cannot change the lists through the arrays.
    EXPECT_EQ(allPlayers->insertArrayCellFloat(0, 1), nullptr);
    allPlayers->deleteArrayCell(0);
    // Still both players: neither the insertion nor the deletion through the array has reached the
    // list.
    EXPECT_EQ(universe->allPlayers->count(), 2);
    universe->allPlayers->remove(&bob);
    EXPECT_EQ(allPlayers->getArraySize(), 1);
}

TEST_F(UniverseTest, RemoveObjectsBelowRightsKeepsThePlayerArrays) {
    auto* low = new StepObject("low", steps, deleted);
    auto* middle = new StepObject("middle", steps, deleted);
    middle->setProtectedObject(1);
    auto* high = new StepObject("high", steps, deleted);
    high->setProtectedObject(2);
    auto* held = new TStaticVar("held");
    // A pin keeps the memory when the universe would delete the object, so the test can still look
    // at it afterwards.
    held->pin();
    for (TKelnoVar* obj : {static_cast<TKelnoVar*>(low), static_cast<TKelnoVar*>(middle),
                           static_cast<TKelnoVar*>(high), static_cast<TKelnoVar*>(held)})
        universe->addObject(obj);

    // Objects with a level below 2 go: "low" has 0 and "middle" has 1, while "high" has exactly 2
    // and stays. The player arrays have protection level 2 as well, which is what keeps them.
    universe->removeObjectsBelowRights(2);
    EXPECT_EQ(deleted, (std::set<std::string>{"low", "middle"}));
    EXPECT_EQ(universe->findVar("high"), high);
    EXPECT_NE(universe->findVar("players"), nullptr);
    EXPECT_NE(universe->findVar("npcs"), nullptr);
    EXPECT_NE(universe->findVar("allplayers"), nullptr);
    EXPECT_EQ(universe->findVar("held"), nullptr);
    EXPECT_EQ(held->destroyed, 1) << "a pinned object only dies for the scripts";

    universe->clearVars();
    EXPECT_EQ(universe->findVar("high"), high) << "clearVars keeps rights levels 1 and above";
    // The pin has done its work. The universe no longer lists the object, so the test gives up the
    // pin and deletes it.
    held->unpin();
    delete held;
}

// --- classes --------------------------------------------------------------------------------------

TEST_F(UniverseTest, NewClassesGetTheRightsOfTheServerKind) {
    // The server name decides the rights: 2 when offline, 1 on a server whose name starts with
    // "login" in any case, otherwise 0. A class with "::" in its name gets 0 on both of the
    // servers with rights tried here.
    struct Row {
        const char* name;
        const char* server;
        const char* className;
        int rights;
    };
    const std::vector<Row> rows = {
        {"offline", "Offline", "door", 2},
        {"offline server-side class", "Offline", "kani::door", 0},
        {"login server", "login3", "door", 1},
        {"login server, other case", "LoginMain", "door", 1},
        {"server-side class on a login server", "login", "kani::door", 0},
        {"game server", "Kelno Main", "door", 0},
        {"no server", "", "door", 0},
    };
    int n = 0;
    for (const Row& row : rows) {
        currentServerName() = row.server;
        // The number makes each class name new, as in "door1" and "kani::door2". With a repeated
        // name getClass would give back the earlier class with the rights it got then.
        TString className = TString(row.className) + TString(++n);
        TScript* script = universe->getClass(className, false);
        ASSERT_NE(script, nullptr) << row.name;
        EXPECT_EQ(script->rightsLevel, row.rights) << row.name;
        EXPECT_EQ(universe->getClass(className, false), script) << row.name << ": found again";
        EXPECT_EQ(universe->findClass(className), script) << row.name;
    }
    // findClass only looks, whereas getClass makes a class that is not there yet.
    EXPECT_EQ(universe->findClass("nothing"), nullptr);
}

TEST_F(UniverseTest, DeleteUnusedClassesKeepsUsedAndRightsLevelClassesWithCode) {
    TList code;
    // The one element only makes the list non-empty, so that a class using it counts as having
    // code.
    code.add(&code);
    currentServerName() = "Offline";
    TScript* used = universe->getClass("used", false);
    // Without rights and without code, this class is held by its user count alone.
    used->rightsLevel = 0;
    used->userCount = 1;
    TScript* trusted = universe->getClass("trusted", false);
    // Has rights 2 from the offline server and now code too. It takes both to keep a class without
    // users: the next one lacks the code and the one after it lacks the rights.
    trusted->commands = &code;
    universe->getClass("empty", false);  // rights 2, no code
    TScript* untrusted = universe->getClass("untrusted", false);
    untrusted->rightsLevel = 0;
    untrusted->commands = &code;
    // "empty" is requested twice, to show that the clean-up does not stop at the first match.
    for (const char* name : {"used", "trusted", "empty", "untrusted", "empty"}) requestedClasses().add(name);

    universe->deleteUnusedClasses();
    EXPECT_EQ(universe->findClass("used"), used);
    EXPECT_EQ(universe->findClass("trusted"), trusted);
    EXPECT_EQ(universe->findClass("empty"), nullptr);
    EXPECT_EQ(universe->findClass("untrusted"), nullptr);
    EXPECT_EQ(requestedClasses().indexOf("empty"), -1) << "every occurrence goes";
    EXPECT_EQ(requestedClasses().indexOf("untrusted"), -1);
    EXPECT_GE(requestedClasses().indexOf("used"), 0);
    // The list is a local variable of the test, so the class that is still alive must not hold on
    // to it when the universe is closed.
    trusted->commands = nullptr;
    // The list of requested classes is shared beyond this universe, so it is emptied for the tests
    // that follow.
    requestedClasses().clear();
}

// --- machines ---------------------------------------------------------------------------------------

TEST_F(UniverseTest, MachinePoolReusesReleasedMachines) {
    TScriptMachine* first = universe->allocMachine();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(machine.count("newScriptMachine"), 1);
    universe->releaseMachine(first);
    // A second release of the same machine must not put it into the pool twice, or two later calls
    // would get the same machine. Releasing null adds nothing either.
    universe->releaseMachine(first);
    universe->releaseMachine(nullptr);
    EXPECT_EQ(universe->machinePool->count(), 1);
    EXPECT_EQ(universe->allocMachine(), first);
    EXPECT_EQ(machine.count("newScriptMachine"), 1);

    // The running machine may also sit in the pool: it is deleted once.
    TScriptMachine* second = universe->allocMachine();
    // The pool is empty at this point, as first was handed out again, so this one has to be new.
    EXPECT_NE(second, first);
    universe->releaseMachine(second);
    universe->machine = first;
    universe->releaseMachine(first);
    universe->deleteMachines();
    EXPECT_EQ(universe->machine, nullptr);
    EXPECT_EQ(universe->machinePool->count(), 0);
}

// --- the universe as an object ------------------------------------------------------------------

TEST_F(UniverseTest, UniverseValueTakesTextsAndNumbersAsTheyAre) {
    // An ordinary variable would make an array of two elements from this text, as texts with
    // commas do elsewhere. The universe keeps it as one text.
    universe->writeString("a,b");
    EXPECT_EQ(str(universe->readString()), "a,b");
    EXPECT_EQ(universe->getArraySize(), 0) << "no array is made";
    universe->writeFloat(3);
    EXPECT_EQ(universe->readFloat(), 3);
    // The universe stands for itself as an object, even after a number has been written to it.
    EXPECT_EQ(universe->readObject(), universe);
}

TEST_F(UniverseTest, DeletingTheUniverseFreesNativesAndLetsPinnedOnesGo) {
    new TStaticVar("loose");  // neither named nor referred to: freed with the universe
    auto* named = new TStaticVar("named");
    universe->addObject(named);
    // Not added to the universe by name, yet its universe pointer is cleared below: a static
    // variable belongs to the universe from its construction on.
    auto* held = new TStaticVar("held");
    held->pin();

    // release() takes the universe away from the fixture, so that the teardown does not delete it
    // a second time.
    delete testUniverse.release();
    universe = nullptr;
    EXPECT_EQ(held->universe, nullptr);
    EXPECT_EQ(TScriptUniverse::universes().count(), 0);
    held->unpin();
    delete held;  // leaves no list behind
}

// A step object that lets go of a child as it dies, as a control does with the controls below
// it: a listed child is then only destroyed, for a tick to delete.
class ParentStep : public StepObject {
public:
    ParentStep(const TString& name, TKelnoVar* child, std::vector<std::string>& steps,
               std::set<std::string>& deleted)
        : StepObject(name, steps, deleted), child_(child) {}
    // Runs before the base destructor, so the child is let go while the parent is still being
    // deleted, in the middle of whatever clean-up deletes the parent.
    ~ParentStep() override { machineServices().releaseVar(child_); }

private:
    TKelnoVar* child_;
};

// The game closes and no tick comes: the destroyed objects of the active list go with the
// universe, also those destroyed while it goes (the child of a named control, the child of a
// listed one placed after it); live and pinned ones stay with their holders.
TEST_F(UniverseTest, DeletingTheUniverseDeletesTheDestroyedObjectsOfItsActiveList) {
    enlist("gone")->destroy();
    StepObject* child = enlist("child");
    // The parent is known by name only and is not in the active list. Its child is listed, and is
    // first destroyed when the universe deletes the parent.
    universe->addObject(new ParentStep("parent", child, steps, deleted));
    auto* grandchild = new StepObject("grandchild", steps, deleted);
    // Placed before the grandchild in the list, so the grandchild is still alive when the clean-up
    // begins and is destroyed only as its parent is deleted. A clean-up that had picked out the
    // dead objects beforehand would miss it.
    auto* listedParent = new ParentStep("listed parent", grandchild, steps, deleted);
    for (TKelnoVar* obj : {static_cast<TKelnoVar*>(listedParent), static_cast<TKelnoVar*>(grandchild)}) {
        universe->activeList->add(obj);
        obj->inActiveList = 1;
    }
    listedParent->destroy();
    StepObject* live = enlist("live");
    StepObject* held = enlist("held");
    held->pin();
    // Dead but pinned, so the universe has to leave it. It is missing from the expected set, and
    // the test deletes it after giving up the pin.
    held->destroy();

    delete testUniverse.release();
    universe = nullptr;
    EXPECT_EQ(deleted, (std::set<std::string>{"gone", "child", "parent", "listed parent", "grandchild"}));
    held->unpin();
    delete held;
    // Was not destroyed, so it also outlives the universe and is left to the test.
    delete live;
}

TEST_F(UniverseTest, ExecutionStatsAreKeyedByTheObjectAndOutliveIt) {
    auto* npc = new TKelnoVar("npc");
    auto* record = new TScriptExecutionStats(npc);
    universe->executionStats->add(record);
    EXPECT_EQ(universe->executionStats->find(TScriptExecutionStats::keyOf(npc)), record);
    EXPECT_EQ(str(record->logName), "npc");
    EXPECT_EQ(record->object->readObject(), npc);
    // The record stays in the universe's table. It holds its object through a reference and not a
    // bare pointer, so it can notice the deletion.
    delete npc;
    EXPECT_EQ(record->object->readObject(), nullptr) << "a dead object reads as none";
}

// --- script functions of the global table ----------------------------------------------------------

TNativeValue callGlobal(const char* name, const std::vector<TNativeValue>& args) {
    TScriptProperty* entry = TScriptUniverseProperties::get()->findProperty(name);
    if (!entry || !entry->function) {
        // Reports the failure without leaving, because the ASSERT macros need a function that
        // returns nothing. The caller then goes on with an empty value.
        ADD_FAILURE() << name << " is not a global function";
        return {};
    }
    // The span only borrows the arguments, which live in the caller's vector for the length of
    // this call.
    return entry->function(std::span<const TNativeValue>(args.data(), args.size()));
}

// The decoding rows show how odd input is taken. Decoding ends at the first character outside the
// alphabet, so "YWJj\nxyz" gives "abc" and a leading "=" gives nothing. Missing padding is
// accepted, so "YWI" gives "ab", but a lone "Y" carries only six bits, too few for a byte.
TEST(ScriptDigestFunctionsTest, TextFunctionsGiveTheirDigestsAndCodings) {
    struct Row {
        const char* function;
        // A std::string and not a char pointer, because one argument has a zero byte in the
        // middle: "a\0b" with its length of 3.
        std::string argument;
        std::string expected;
    };
    const std::vector<Row> rows = {
        {"md5", "", "d41d8cd98f00b204e9800998ecf8427e"},
        {"md5", "abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"md5", std::string("a\0b", 3), "70350f6027bce3713f6b76473084309b"},
        {"base64encode", "a", "YQ=="},
        {"base64encode", "ab", "YWI="},
        {"base64encode", "abc", "YWJj"},
        {"base64encode", "", ""},
        {"base64decode", "YWJj", "abc"},
        {"base64decode", "YWJj\nxyz", "abc"},
        {"base64decode", "=YWJj", ""},
        {"base64decode", "Y", ""},
        {"base64decode", "YWI", "ab"},
    };
    for (const Row& row : rows) {
        TScriptProperty* entry = TScriptUniverseProperties::get()->findProperty(row.function);
        ASSERT_NE(entry, nullptr) << row.function;
        EXPECT_EQ(entry->resultLetter, 's') << row.function;
        EXPECT_EQ(str(entry->signature), "s") << row.function;
        // Passes the length along with the data; from the pointer alone the text would end at its
        // first zero byte, and the digest would be that of "a".
        TNativeValue result = callGlobal(
            row.function, {TNativeValue::ofText(TString(row.argument.data(), int(row.argument.size())))});
        EXPECT_EQ(result.letter, 's');
        EXPECT_EQ(str(result.text), row.expected) << row.function << "(" << row.argument << ")";
    }
}

TEST(ScriptDigestFunctionsTest, ChecksumIsAnUnsignedNumber) {
    struct Row {
        const char* argument;
        double expected;
    };
    const std::vector<Row> rows = {
        {"123456789", 3421780262.0},  // above 2^31: never negative
        {"", 0},
        {"a", 3904355907.0},
    };
    // The result is a 'd' because a double holds any unsigned 32-bit value exactly. As a signed
    // int, 3421780262 would come out as -873187034.
    EXPECT_EQ(TScriptUniverseProperties::get()->findProperty("checksum")->resultLetter, 'd');
    for (const Row& row : rows) {
        TNativeValue result = callGlobal("checksum", {TNativeValue::ofText(row.argument)});
        EXPECT_EQ(result.number, row.expected) << row.argument;
    }
}

}  // namespace

}  // namespace t_script_universe_test
