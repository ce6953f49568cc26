/*
 * Checks which native script objects a universe frees and when. A collection keeps natives that
 * are pinned or referred to from outside the set of natives, together with what those reach, and
 * frees the rest, cycles included. Tests build a graph of tracked natives, hold part of it through
 * a plain variable or a pin, run a collection or a tick, and then ask by name what was freed.
 * Asking by name matters because a pointer to a freed object must not be touched. The fixture
 * closes its universe in TearDown, while the set of freed names still exists.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "script/TScriptProperty.h"
#include "script/TScriptUniverse.h"
#include "script/TScriptUniverseProperties.h"
#include "script/TStaticVar.h"
#include "script/tests/ScriptMachineDouble.h"
#include "testing/ControllableClock.h"
#include "testing/script/TestUniverse.h"

// Everything below is local to this file (the tests build in unity batches).
namespace t_collector_test {

using script_testing::ScriptMachineDouble;
using testing_support::ControllableClock;

namespace {

std::string str(const TString& text) {
    return std::string(text.text(), text.length());
}

// A native object that notes its deletion.
class TrackedNative : public TStaticVar {
public:
    TrackedNative(const TString& name, std::set<std::string>& freed) : TStaticVar(name), freed_(freed) {}
    // The name belongs to the base class, which is destroyed after this body, so it can still be
    // read here.
    ~TrackedNative() override { freed_.insert(str(name)); }

private:
    // Must outlive the tracked objects. The fixture's set does, as the universe is closed before
    // the fixture's members are destroyed.
    std::set<std::string>& freed_;
};

class CollectorTest : public ::testing::Test {
protected:
    void SetUp() override { universe = testUniverse.open(); }
    void TearDown() override {
        testUniverse.close();
        // The test without a universe at the end relies on none being left behind.
        EXPECT_EQ(currentUniverse, nullptr);
    }

    // The caller does not delete the result, as the collector does that. Names should differ
    // within a test, because the set of freed objects knows them by name alone.
    TrackedNative* native(const char* name) { return new TrackedNative(name, freed); }
    // from.<variable> refers to to.
    static void refer(TKelnoVar* from, const char* variable, TKelnoVar* to) {
        from->createVar(variable)->setReference(to);
    }
    // Also true for a name that was never created, so the spelling must match the one given to
    // native().
    bool alive(const char* name) const { return !freed.count(name); }

    ScriptMachineDouble machine;
    ControllableClock clock{5000};
    testing_support::TestUniverse testUniverse;
    TScriptUniverse* universe = nullptr;
    std::set<std::string> freed;
};

// The clock starts at 5000. The first tick records that time and frees nothing, at 5009.5 it is
// still too early, and at 5010 exactly ten seconds have passed and the collection runs, so the
// limit is inclusive.
TEST_F(CollectorTest, FirstTickOnlyStampsThenCollectsTenSecondsLater) {
    native("loose");
    universe->tick();
    EXPECT_EQ(universe->lastCollection, 5000);
    EXPECT_TRUE(alive("loose"));

    clock.advance(9.5);
    universe->tick();
    EXPECT_TRUE(alive("loose"));
    EXPECT_EQ(universe->lastCollection, 5000);

    clock.advance(0.5);
    universe->tick();
    EXPECT_FALSE(alive("loose"));
    EXPECT_EQ(universe->lastCollection, 5010);
    EXPECT_EQ(universe->nativeObjects->count(), 0);
}

TEST_F(CollectorTest, KeepsWhatOutsideValuesReachAndFreesTheRest) {
    // held -> chained -> end are kept through held; the pair and the loose one are not.
    TrackedNative* held = native("held");
    TrackedNative* chained = native("chained");
    TrackedNative* end = native("end");
    refer(held, "next", chained);
    refer(chained, "next", end);
    refer(end, "back", held);  // a cycle through a root stays
    TrackedNative* left = native("left");
    TrackedNative* right = native("right");
    refer(left, "other", right);
    refer(right, "other", left);
    TrackedNative* named = native("named");
    // Being findable by name in the universe is not a reference: this object is expected to go,
    // and its name with it.
    universe->addObject(named);
    TKelnoVar holder;
    holder.setReference(held);

    universe->collectGarbage();
    EXPECT_EQ(freed, (std::set<std::string>{"left", "right", "named"}))
        << "a cycle alone is freed, and a name holds nothing";
    EXPECT_EQ(universe->findVar("named"), nullptr);
    EXPECT_EQ(holder.readObject(), held);
    // Walks held, chained, end through their variables, which works only if the collection left
    // the links in between intact.
    EXPECT_EQ(str(held->findVar("next")->readObject()->findVar("next")->readObject()->name), "end");

    // The three now form a closed cycle, held to chained to end and back, with nothing outside
    // referring to it.
    holder.clearReference();
    universe->collectGarbage();
    EXPECT_FALSE(alive("held"));
    EXPECT_FALSE(alive("chained"));
    EXPECT_FALSE(alive("end"));
    EXPECT_EQ(universe->nativeObjects->count(), 0);
}

TEST_F(CollectorTest, ReferencesFromPlainObjectsAndArraysCountAsOutside) {
    TrackedNative* inArray = native("inArray");
    TrackedNative* viaArray = native("viaArray");
    TKelnoVar list;
    // A cell of a plain array is an outside reference just as a plain variable is.
    list.insertArrayCellObject(-1, inArray);  // a native is referred to, not copied
    TrackedNative* owner = native("owner");
    refer(owner, "x", viaArray);
    owner->insertArrayCellObject(-1, owner);  // its own reference is not an outside one
    TKelnoVar holder;
    holder.setReference(owner);

    universe->collectGarbage();
    EXPECT_TRUE(freed.empty());
    // Both outside references go before the next collection. The owner still refers to itself
    // through its cell, which must not keep it.
    holder.clearReference();
    list.clear();
    universe->collectGarbage();
    EXPECT_EQ(freed, (std::set<std::string>{"inArray", "viaArray", "owner"}));
}

TEST_F(CollectorTest, PinnedNativeIsARootUntilLetGo) {
    TrackedNative* socket = native("socket");
    TrackedNative* buffer = native("buffer");
    refer(socket, "buffer", buffer);
    universe->addObject(socket);
    // The pin is what holds it. The name given by addObject would not, as an earlier test shows.
    socket->pin();

    universe->collectGarbage();
    EXPECT_TRUE(freed.empty()) << "engine code holds the socket, and the socket its buffer";
    socket->unpin();
    universe->collectGarbage();
    EXPECT_EQ(freed, (std::set<std::string>{"socket", "buffer"}));
}

TEST_F(CollectorTest, NativeInsideANativeCountsItsReferencesOnce) {
    // An unreachable outer object holds a registered native as a variable, which refers to a
    // target that a plain variable also refers to: the target is held from outside and stays.
    TrackedNative* outer = native("outer");
    TrackedNative* inner = native("inner");
    outer->ownVariables()->add(inner);
    TrackedNative* target = native("target");
    // The target has two references, one from inner and one from the holder. Inner can be met
    // twice, as a registered native and as a variable of outer. Counting its reference both times
    // would account for two out of two, leave none from outside, and free the target while the
    // holder still refers to it.
    refer(inner, "t", target);
    TKelnoVar holder;
    holder.setReference(target);

    universe->collectGarbage();
    EXPECT_TRUE(alive("target"));
    EXPECT_EQ(holder.readObject(), target);
    EXPECT_FALSE(alive("outer"));
    EXPECT_FALSE(alive("inner")) << "deleted with its owner";
}

TEST_F(CollectorTest, DeepChainsAndDeepNestingNeedNoNativeStack) {
    // A chain of natives each referring to the next, and an array nested as deep, both far
    // deeper than a recursive walk could go.
    constexpr int depth = 100000;
    std::vector<TStaticVar*> chain;
    // Untracked on purpose: the universe's own count is enough to check 100000 equal links.
    for (int i = 0; i < depth; ++i) chain.push_back(new TStaticVar("link"));
    for (int i = 0; i + 1 < depth; ++i) refer(chain[i], "next", chain[i + 1]);

    std::vector<TKelnoVar*> levels(depth);
    levels[depth - 1] = new TKelnoVar;
    TrackedNative* leafTarget = native("leafTarget");
    levels[depth - 1]->setReference(leafTarget);
    for (int i = depth - 2; i >= 0; --i) {
        levels[i] = new TKelnoVar;
        levels[i]->insertArrayCell(0, levels[i + 1]);  // built from the bottom: no walk upwards
    }
    // Hangs the nested array below the last link, so the leaf target is reached only after walking
    // the whole chain and then all the levels.
    chain.back()->ownVariables()->add(levels[0]);

    TKelnoVar holder;
    holder.setReference(chain.front());
    universe->collectGarbage();
    // The 100000 links and the leaf target. The nested levels are plain objects and are not
    // counted.
    EXPECT_EQ(universe->nativeObjects->count(), depth + 1);
    EXPECT_TRUE(alive("leafTarget"));

    // Take the nesting apart level by level so that tearing it down needs no deep recursion.
    chain.back()->ownVariables()->remove(levels[0]);
    for (int i = 0; i + 1 < depth; ++i) {
        // Detaching both ways, the cell from its array and the parent from the cell, leaves each
        // level on its own, so deleting one touches no other.
        levels[i]->elementList()->clear();
        levels[i + 1]->parent = nullptr;
    }
    for (TKelnoVar* level : levels) delete level;

    holder.clearReference();
    universe->collectGarbage();
    EXPECT_EQ(universe->nativeObjects->count(), 0);
}

TEST_F(CollectorTest, RunGarbageCollectorCollectsAtOnce) {
    TScriptProperty* entry = TScriptUniverseProperties::get()->findProperty("rungarbagecollector");
    ASSERT_NE(entry, nullptr);
    ASSERT_NE(entry->function, nullptr);
    EXPECT_EQ(entry->resultLetter, 'v');
    EXPECT_EQ(str(entry->signature), "");

    native("loose");
    TrackedNative* busy = native("busy");
    // The list and the object's own mark are set together, as they have to agree.
    universe->activeList->add(busy);
    busy->inActiveList = 1;

    entry->function({});
    EXPECT_FALSE(alive("loose"));
    EXPECT_TRUE(alive("busy")) << "listed objects are only destroyed";
    EXPECT_EQ(busy->destroyed, 1);
    // Two releases although only one object has been freed so far: the listed one is released when
    // it is destroyed, not when it is deleted.
    EXPECT_EQ(machine.count("releaseVar"), 2);

    // The clock has not moved, so no timed collection is due. It is the tick's handling of
    // destroyed objects in the active list that frees this one.
    universe->tick();
    EXPECT_FALSE(alive("busy"));
}

TEST_F(CollectorTest, PinnedObjectsOutliveTheTickAndDestroyUntilLetGo) {
    TrackedNative* held = native("held");
    held->pin();
    universe->activeList->add(held);
    held->inActiveList = 1;
    TScriptProperty* destroy = held->classTable->findProperty("destroy");
    ASSERT_NE(destroy, nullptr);
    // Called through the class table as a script call would be, with the object itself as the
    // first argument.
    destroy->function(std::vector<TNativeValue>{TNativeValue::ofObject(held)});
    EXPECT_EQ(held->destroyed, 1);

    // The tick takes the destroyed object off the active list but may not delete it while it is
    // pinned. After that, only a collection can free it.
    universe->tick();
    EXPECT_TRUE(alive("held"));
    EXPECT_EQ(universe->activeList->count(), 0);
    EXPECT_EQ(held->inActiveList, 0);
    universe->collectGarbage();
    EXPECT_TRUE(alive("held"));

    held->unpin();
    universe->collectGarbage();
    EXPECT_FALSE(alive("held")) << "a destroyed object left behind is freed once let go";
}

// Uses no fixture, so no universe is open and the function has to cope with there being none.
TEST(CollectorWithoutUniverseTest, RunGarbageCollectorDoesNothing) {
    ASSERT_EQ(currentUniverse, nullptr);
    TScriptProperty* entry = TScriptUniverseProperties::get()->findProperty("rungarbagecollector");
    ASSERT_NE(entry, nullptr);
    entry->function({});
    TStaticVar loose("loose");  // registered nowhere: its destructor leaves no list
    EXPECT_EQ(loose.universe, nullptr);
}

}  // namespace

}  // namespace t_collector_test
