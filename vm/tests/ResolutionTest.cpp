// Name resolution through the scopes of a machine, paths, makevar and setFlagVar.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "base/THashList.h"
#include "script/ScriptSwitches.h"
#include "script/TActionScriptVar.h"
#include "script/TKelnoVar.h"
#include "script/TProperties.h"
#include "script/TScriptMachine.h"
#include "script/TScriptProperty.h"
#include "script/TScriptUniverse.h"
#include "testing/vm/VmTestWorld.h"
#include "vm/EngineSetup.h"
#include "vm/NameResolution.h"
#include "vm/TCallStackEntry.h"
#include "vm/TScriptMachineImpl.h"
#include "vm/TScriptStackCell.h"

// Everything below is local to this file (the tests build in unity batches).
namespace resolution_test {

using testing_support::RunningMachine;
using testing_support::VmTestWorld;

namespace {

// A class whose table declares the property "x" (always 7).
TProperties* thingTable() {
    // The table is built by the lambda on the first call and kept in a static pointer, so each
    // later call hands back the same one. The tests depend on that: they compare a found property
    // by address with the entry that thingTable()->findProperty("x") gives, which would fail if
    // each call built a new table.
    static TProperties* const table = [] {
        auto* made = new TProperties("CoreResolutionThing", "TKelnoVar");
        // The getter ignores the object it is given. What matters to the lookups is which entry
        // and which owner they find; the number matters only in that this member is no object,
        // which MemberObject relies on.
        made->addProperty(
            "x", 'd', [](TKelnoVar*) -> double { return 7; }, nullptr);
        made->resolveParent();
        return made;
    }();
    return table;
}

// The two outputs of a lookup. Both null means that nothing was found. An object alone is a
// variable, a named object or a keyword's target. Both set is a property declared by a class, with
// the object it belongs to: "join" gives the entry from the class table and thiso. Starting from
// null keeps an earlier result from showing through.
struct Resolved {
    TScriptProperty* property = nullptr;
    TKelnoVar* object = nullptr;
};

// Text for a failed assertion; gtest evaluates what is streamed into an assertion only when it
// fails. It reads the object's name, so the object must still be alive. Property "x" of thiso
// comes out as "property x, object 'thiso'".
std::string describe(const Resolved& r) {
    std::string text = r.property ? "property " + std::string(r.property->getName().text()) : "no property";
    text += r.object ? ", object '" + std::string(r.object->name.text()) + "'" : ", no object";
    return text;
}

// A world with a machine running for thiso; every table row gets a fresh one.
struct Scene {
    // The body runs after world and machine are built, so thiso can come from the world and be
    // handed to the machine at once. Rows that need an event name or another thiso call
    // setCurrentObjects again.
    Scene() {
        thiso = world.addObject("thiso");
        machine.setCurrentObjects(thiso, TString(), nullptr);
    }

    // The frame belongs to the machine once it is pushed; the returned pointer is for adding
    // variables and must not be deleted by the caller. The order of pushes matters: the first is
    // frameAt(0), the last is the one the lookups treat as current.
    TCallStackEntry* pushFrame(const char* name) {
        auto* frame = new TCallStackEntry(name);  // no function: the machine deletes it at reset
        machine.pushFrame(frame);
        return frame;
    }

    // A null scope searches the scopes of the machine; a given scope is searched alone. With
    // create set, a name that is not found may be made, and where it is made depends on thiso and
    // on the name, which the rows below pin down.
    Resolved resolve(const char* name, bool create, TKelnoVar* scope = nullptr) {
        Resolved r;
        machine.resolveName(scope, name, create, r.property, r.object);
        return r;
    }

    TKelnoVar* globalVar(const char* name) { return world.universe()->createVar(name); }

    // Members are destroyed in reverse order, so the machine goes first, while the world objects
    // its chain, frames and thiso point to still exist. Swapping these two declarations would turn
    // that round.
    VmTestWorld world;
    TScriptMachineImpl machine;
    TKelnoVar* thiso = nullptr;
};

// For tests that need a single scene. The table tests build a Scene for each row instead and use
// plain TEST, under another suite name because gtest does not allow TEST and TEST_F to share one.
class CoreResolution : public ::testing::Test, public Scene {};

// Where "x" can be, and which holder wins: chain, frame, thiso's class, level, universe.
TEST(CoreResolutionScopes, ScopeOrder) {
    // The five flags say which scopes hold an "x" of their own, and winner names the one that must
    // be found. The word is turned into a pointer after the lookup.
    struct Row {
        const char* name;
        bool chain, frame, thisoClass, level, universe;
        const char* winner;
    };
    // Each row takes away the scope that won in the row before, so the next one in order must win.
    // In the third row chain and frame have no "x", thiso's class, the level and the universe do,
    // and the class is expected.
    const std::vector<Row> rows = {
        {"chain first", true, true, true, true, true, "chain"},
        {"then one frame", false, true, true, true, true, "frame"},
        {"then thiso's class", false, false, true, true, true, "thisoClass"},
        {"then the level", false, false, false, true, true, "level"},
        {"then the universe", false, false, false, false, true, "universe"},
        {"nowhere", false, false, false, false, false, "none"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Scene t;
        // The chain entry, the frame and the level are set up in every row, with or without an
        // "x". A scope that is there but lacks the name must therefore let the search go on to the
        // next.
        TKelnoVar* chained = t.world.addObject("chained");
        t.machine.appendToChain(chained);
        TCallStackEntry* frame = t.pushFrame("f");
        TKelnoVar* player = t.world.addPlayer("p");
        TKelnoVar* level = t.world.addLevel("lv");
        t.world.setLevel(player, level);
        // The level scope is reached through the current player, so without this assignment the
        // level's "x" would not be met.
        currentPlayer = player;
        if (row.thisoClass) t.thiso->classTable = thingTable();

        // The holders all use the same name, so only the address tells them apart. The pointers
        // are kept here for the comparison below, and a scope that is switched off leaves null.
        TKelnoVar* inChain = row.chain ? chained->createVar("x") : nullptr;
        TKelnoVar* inFrame = row.frame ? frame->createVar("x") : nullptr;
        TKelnoVar* inLevel = row.level ? level->createVar("x") : nullptr;
        TKelnoVar* inUniverse = row.universe ? t.globalVar("x") : nullptr;

        const Resolved r = t.resolve("x", false);
        const std::string winner = row.winner;
        // The class is the one scope that answers with a property: the entry comes from the table
        // and the object is its owner, thiso. In the other cases the property must be null and the
        // object is the variable itself.
        if (winner == "thisoClass") {
            EXPECT_EQ(r.property, thingTable()->findProperty("x")) << describe(r);
            EXPECT_EQ(r.object, t.thiso);
        } else {
            TKelnoVar* expected = winner == "chain"      ? inChain
                                  : winner == "frame"    ? inFrame
                                  : winner == "level"    ? inLevel
                                  : winner == "universe" ? inUniverse
                                                         : nullptr;
            EXPECT_EQ(r.property, nullptr) << describe(r);
            EXPECT_EQ(r.object, expected) << describe(r);
        }
    }
}

// Keywords, the event name, the fall-backs and the create flag, one situation per row.
TEST(CoreResolutionScopes, Names) {
    // One lookup with its surroundings. A null setup leaves the plain Scene: no frame, and thiso
    // as the running object.
    struct Row {
        const char* name;
        std::function<void(Scene&)> setup;
        const char* lookup;
        bool create;
        // What the lookup must give (evaluated after the lookup).
        std::function<Resolved(Scene&)> expected;
    };
    // Wraps a plain object as an expected result without a property. The rows' lambdas hold this
    // helper by reference, so it has to be declared before them and live as long as they do.
    auto object = [](TKelnoVar* o) { return Resolved{nullptr, o}; };
    const std::vector<Row> rows = {
        {"temp names the current frame", [](Scene& t) { t.pushFrame("f"); }, "temp", false,
         [&](Scene& t) { return object(t.machine.currentFrame); }},
        {"Temp is no keyword (case-sensitive)", [](Scene& t) { t.pushFrame("f"); }, "Temp", false,
         [&](Scene&) { return Resolved{}; }},
        {"Temp with create is an ordinary global", [](Scene& t) { t.pushFrame("f"); }, "Temp", true,
         [&](Scene& t) { return object(t.world.universe()->findVar("Temp")); }},
        {"temp without a frame names the universe", nullptr, "temp", false,
         [&](Scene& t) { return object(t.world.universe()); }},
        {"params is the machine's array", nullptr, "params", false,
         [&](Scene& t) { return object(t.machine.params); }},
        {"this is the current object", [](Scene& t) { t.machine.setThis(t.world.addObject("other")); },
         "this", false, [&](Scene& t) { return object(t.world.universe()->findVar("other")); }},
        {"thiso is the running object", nullptr, "thiso", false, [&](Scene& t) { return object(t.thiso); }},
        {"player without a current player is nothing", nullptr, "player", true,
         [&](Scene&) { return Resolved{}; }},
        {"player is the current player", [](Scene& t) { currentPlayer = t.world.addPlayer("p"); }, "player",
         false, [&](Scene&) { return object(currentPlayer); }},
        {"playero is the base player", [](Scene& t) { basePlayer = t.world.addPlayer("base"); }, "playero",
         false, [&](Scene&) { return object(basePlayer); }},
        {"level is the current player's",
         [](Scene& t) {
             // Both the player and the NPC have a level, so the row shows which of the two is
             // asked first: the player's wins although an NPC is current.
             currentPlayer = t.world.addPlayer("p");
             t.world.setLevel(currentPlayer, t.world.addLevel("playerlevel"));
             currentNPC = t.world.addNpc("n");
             t.world.setLevel(currentNPC, t.world.addLevel("npclevel"));
         },
         "level", false, [&](Scene&) { return object(vmLevels().levelOf(currentPlayer)); }},
        {"level of a weapon is the local player's",
         [](Scene& t) {
             // Two levels compete here. The current player has none to give, so the choice falls
             // between the weapon's own level and the local player's, and the local player's is
             // expected.
             currentPlayer = t.world.addPlayer("p");  // has no level
             currentNPC = t.world.addWeapon("w");
             t.world.setLevel(currentNPC, t.world.addLevel("weaponlevel"));
             TKelnoVar* local = t.world.addPlayer("me");
             t.world.setLevel(local, t.world.addLevel("locallevel"));
             t.world.setLocalPlayer(local);
         },
         "level", false,
         [&](Scene&) { return object(vmLevels().levelOf(scriptLocalPlayers().localPlayer())); }},
        {"level of a weapon without a local level is its own",
         [](Scene& t) {
             // No local player is set, so the weapon's own level is what remains.
             currentNPC = t.world.addWeapon("w");
             t.world.setLevel(currentNPC, t.world.addLevel("weaponlevel"));
         },
         "level", false, [&](Scene&) { return object(vmLevels().levelOf(currentNPC)); }},
        {"level of an NPC",
         [](Scene& t) {
             // The same arrangement of levels as for the weapon with a local player, with the
             // opposite outcome: an ordinary NPC's own level comes before the local player's.
             currentNPC = t.world.addNpc("n");
             t.world.setLevel(currentNPC, t.world.addLevel("npclevel"));
             TKelnoVar* local = t.world.addPlayer("me");
             t.world.setLevel(local, t.world.addLevel("locallevel"));
             t.world.setLocalPlayer(local);
         },
         "level", false, [&](Scene&) { return object(vmLevels().levelOf(currentNPC)); }},
        {"the running event's name reads as true",
         [](Scene& t) { t.machine.setCurrentObjects(t.thiso, "playerenters", nullptr); }, "playerenters",
         false, [&](Scene&) { return object(trueObject); }},
        {"the event name is compared exactly",
         [](Scene& t) { t.machine.setCurrentObjects(t.thiso, "playerenters", nullptr); }, "PlayerEnters",
         false, [&](Scene&) { return Resolved{}; }},
        {"client is the base player's member",
         [](Scene& t) {
             // The universe gets a variable of the same name, so that a lookup treating "client"
             // as an ordinary global would find the wrong one and fail the row.
             basePlayer = t.world.addPlayer("base");
             basePlayer->createVar("client");
             t.globalVar("client");
         },
         "client", false, [&](Scene&) { return object(basePlayer->findVar("client")); }},
        {"serverr is made on the base player", [](Scene& t) { basePlayer = t.world.addPlayer("base"); },
         "serverr", true, [&](Scene&) { return object(basePlayer->findVar("serverr")); }},
        {"clientr without a base player is nothing", [](Scene& t) { t.globalVar("clientr"); }, "clientr",
         true, [&](Scene&) { return Resolved{}; }},
        // Every object's class table has the method "join", so thiso's member is that entry.
        {"join is thiso's member", [](Scene& t) { t.globalVar("join"); }, "join", false,
         [&](Scene& t) {
             // The expected entry is taken from thiso's own class table, and the owner must be
             // thiso. The global "join" made in the setup must lose to it.
             return Resolved{t.thiso->classTable->findProperty(TString("join")), t.thiso};
         }},
        {"a missing global reads the base player's variable",
         [](Scene& t) {
             // The universe has no "g", and only then is the base player asked. With create set,
             // as in the next row, the name is made on the universe instead.
             basePlayer = t.world.addPlayer("base");
             basePlayer->createVar("g");
         },
         "g", false, [&](Scene&) { return object(basePlayer->findVar("g")); }},
        {"a missing global with create is made on the universe",
         [](Scene& t) { basePlayer = t.world.addPlayer("base"); }, "g", true,
         [&](Scene& t) {
             // The base player is checked as well, because the variable must be made in one place
             // only: reading may fall back to the base player, making may not.
             EXPECT_EQ(basePlayer->findVar("g"), nullptr);
             return object(t.world.universe()->findVar("g"));
         }},
        {"a name being bound is looked up in the caller's frame",
         [](Scene& t) {
             // Both frames have an "a", as when a caller passes its own "a" to a parameter of that
             // name. While bindingParameters is set on the callee, the lookup must give the
             // caller's variable, which is in frame 0.
             t.pushFrame("caller")->createVar("a");
             TCallStackEntry* callee = t.pushFrame("callee");
             callee->createVar("a");
             callee->bindingParameters = 1;
         },
         "a", false, [&](Scene& t) { return object(t.machine.frameAt(0)->findVar("a")); }},
        {"only the newest frame is searched",
         [](Scene& t) {
             // The caller's "b" must stay out of reach. The newest frame has none, so the search
             // leaves the frames and ends at the global.
             t.pushFrame("caller")->createVar("b");
             t.pushFrame("callee");
             t.globalVar("b");
         },
         "b", false, [&](Scene& t) { return object(t.world.universe()->findVar("b")); }},
        {"thiso's variables are not a scope",
         [](Scene& t) {
             // Only what thiso's class declares can be reached by a bare name. A variable stored
             // on thiso itself is passed over, and the global "y" is found.
             t.thiso->createVar("y");
             t.globalVar("y");
         },
         "y", false, [&](Scene& t) { return object(t.world.universe()->findVar("y")); }},
        {"a chain entry that died is passed over",
         [](Scene& t) {
             // The object has the name and is in the chain before it is deleted, so the lookup
             // meets an entry whose object is gone. It must go on to the global.
             TKelnoVar* gone = t.world.addObject("gone");
             gone->createVar("c");
             t.machine.appendToChain(gone);
             t.world.universe()->removeObject(gone);
             delete gone;
             t.globalVar("c");
         },
         "c", false, [&](Scene& t) { return object(t.world.universe()->findVar("c")); }},
        {"an empty name is nothing, even with create", nullptr, "", true, [&](Scene&) { return Resolved{}; }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Scene t;
        // A row given nullptr has an empty std::function, and calling an empty one throws
        // std::bad_function_call.
        if (row.setup) row.setup(t);
        const Resolved r = t.resolve(row.lookup, row.create);
        // This has to come after the lookup: where create is set, the variable that expected looks
        // for exists only once resolve has made it.
        const Resolved expected = row.expected(t);
        EXPECT_EQ(r.property, expected.property) << describe(r);
        EXPECT_EQ(r.object, expected.object) << describe(r);
    }
}

// An action script object as thiso changes two rules: "level" loses its meaning as a keyword, and
// a name made by a lookup goes onto thiso, where an ordinary thiso would have it made on the
// universe.
TEST_F(CoreResolution, ActionScriptThisoKeepsWhatItsScriptsMake) {
    auto* action = new TActionScriptVar("action");  // the universe's native objects own it
    machine.setCurrentObjects(action, TString(), nullptr);
    // The player gets a level so that the keyword would have something to answer with. Otherwise
    // the lookup of "level" would not show that the keyword is passed over.
    currentPlayer = world.addPlayer("p");
    world.setLevel(currentPlayer, world.addLevel("lv"));

    // "level" is an ordinary name: made on thiso, not the player's level.
    Resolved r = resolve("level", true);
    EXPECT_EQ(r.object, action->findVar("level"));
    // The comparison before this would also hold if both sides were null, so this line proves that
    // the variable was really made.
    EXPECT_NE(r.object, nullptr);

    r = resolve("unknown", true);
    EXPECT_EQ(r.object, action->findVar("unknown"));
    EXPECT_EQ(world.universe()->findVar("unknown"), nullptr);

    // The universe's class properties (global variables) are still reached.
    r = resolve("scriptlogwritetoreadonly", false);
    EXPECT_NE(r.property, nullptr);
    EXPECT_EQ(r.object, world.universe());

    // The same name for an ordinary thiso is the level.
    machine.setCurrentObjects(thiso, TString(), nullptr);
    // Even with create set, the keyword gives the existing level and makes no variable.
    EXPECT_EQ(resolve("level", true).object, vmLevels().levelOf(currentPlayer));
}

// The universe has an "x" and holder has none, so a null result shows that a given scope does not
// fall back to the machine's scopes.
TEST_F(CoreResolution, ScopeObjectAloneIsSearched) {
    TKelnoVar* holder = world.addObject("holder");
    globalVar("x");
    EXPECT_EQ(resolve("x", false, holder).object, nullptr);
    // A scope given as a reference is read as the object it refers to.
    TKelnoVar reference;
    reference.setReference(holder);
    const Resolved made = resolve("x", true, &reference);
    EXPECT_EQ(made.object, holder->findVar("x"));
    EXPECT_NE(made.object, nullptr);
    // The new variable must be on the object referred to, not on the variable that holds the
    // reference.
    EXPECT_EQ(reference.findVar("x"), nullptr);
}

TEST_F(CoreResolution, HashedLookupMatchesPlainLookup) {
    TKelnoVar* var = globalVar("speed");
    Resolved r;
    // The hash is handed in by the caller and has to be the hash of the very name passed beside
    // it. The result must be the one a lookup by name gives.
    vm::resolveNameHashed(&machine, nullptr, "speed", getNameHash(TString("speed")), false, r.property,
                          r.object);
    EXPECT_EQ(r.object, var);
}

TEST_F(CoreResolution, Paths) {
    // A path is split at its last dot: what comes before leads to the holder, the rest is handed
    // back as lastName. An empty lastName alone does not mean failure, since "a." gives it with a
    // valid holder; only the holder tells the two apart.
    struct Row {
        const char* name;
        const char* path;
        const char* holderName;  // the object expected as holder (a named object), null for none
        const char* lastName;
    };
    TKelnoVar* a = world.addObject("a");
    a->createVar("b");
    const std::vector<Row> rows = {
        {"two parts", "a.b", "a", "b"},
        {"one name", "b", nullptr, "b"},
        {"leading dot", ".a", nullptr, ""},
        {"two dots in a row", "a..b", nullptr, ""},
        {"trailing dot", "a.", "a", ""},
        {"a keyword that names nothing holds nothing", "player.x", nullptr, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TKelnoVar* holder = nullptr;
        TString lastName;
        // "player.x" gives no holder because this test sets no current player.
        vm::resolvePath(&machine, row.path, holder, lastName);
        EXPECT_EQ(holder, row.holderName ? world.universe()->findVar(row.holderName) : nullptr);
        EXPECT_STREQ(lastName.text(), row.lastName);
    }
    // A path that cannot be reached makes nothing on its way.
    TKelnoVar* holder = nullptr;
    TString lastName;
    vm::resolvePath(&machine, "fresh..x", holder, lastName);
    // "fresh" stands before the empty part, so making parts while walking from left to right would
    // have left it behind.
    EXPECT_EQ(world.universe()->findVar("fresh"), nullptr);
    // A reachable one makes the parts it needs.
    vm::resolvePath(&machine, "fresh.inner.x", holder, lastName);
    TKelnoVar* fresh = world.universe()->findVar("fresh");
    // An ASSERT, because the next line goes through the pointer.
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(holder, fresh->findVar("inner"));
    EXPECT_STREQ(lastName.text(), "x");
}

// resolveTopName rewrites the top cell. A path with a last name becomes a named member of its
// holder, "a.b" giving a and "b"; a path ending in a dot becomes the holder itself; a path without
// a holder becomes a null object.
TEST_F(CoreResolution, TopNameBecomesMemberOrObject) {
    TKelnoVar* a = world.addObject("a");
    machine.pushText("a.b");
    vm::resolveTopName(&machine);
    EXPECT_EQ(machine.topCell->kind, TScriptStackCell::kindNamedMember);
    EXPECT_EQ(machine.topCell->object(), a);
    EXPECT_STREQ(machine.topCell->text.text(), "b");

    machine.pushText("a.");
    vm::resolveTopName(&machine);
    EXPECT_EQ(machine.topCell->kind, TScriptStackCell::kindObject);
    EXPECT_EQ(machine.topCell->object(), a);

    // With no holder the member must not fall back to the machine's scopes.
    globalVar("x")->writeFloat(5);
    // The global "x" made above is the bait: "player" names nothing here, and dropping that part
    // to look up "x" alone would find the global.
    machine.pushText("player.x");
    vm::resolveTopName(&machine);
    EXPECT_EQ(machine.topCell->kind, TScriptStackCell::kindObject);
    EXPECT_EQ(machine.topCell->object(), nullptr);
}

// resolveCell turns a cell of any kind in the table into a resolved member, which may be empty.
// Holder and universe both have a "v", so the address shows where the name was looked up.
TEST_F(CoreResolution, CellsBecomeResolvedMembers) {
    TKelnoVar* holder = world.addObject("holder");
    TKelnoVar* inner = holder->createVar("v");
    TKelnoVar* global = globalVar("v");
    struct Row {
        const char* name;
        std::function<void(TScriptStackCell&)> fill;
        TKelnoVar* object;
    };
    const std::vector<Row> rows = {
        {"text from the scopes",
         [](TScriptStackCell& c) { c.kind = TScriptStackCell::kindText, c.text = "v"; }, global},
        {"named member of its scope",
         [&](TScriptStackCell& c) {
             c.kind = TScriptStackCell::kindNamedMember;
             c.text = "v";
             c.setObject(holder);
         },
         inner},
        {"object cell refers to its object",
         [&](TScriptStackCell& c) {
             c.kind = TScriptStackCell::kindObject;
             c.setObject(holder);
         },
         holder},
        {"number stands for nothing", [](TScriptStackCell& c) { c.kind = TScriptStackCell::kindNumber; },
         nullptr},
        {"marker stands for nothing", [](TScriptStackCell& c) { c.kind = TScriptStackCell::kindMarker; },
         nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TScriptStackCell cell;
        row.fill(cell);
        // Create is off, so the cells must be answered from what already exists.
        machine.resolveCell(&cell, false);
        EXPECT_EQ(cell.kind, TScriptStackCell::kindResolvedMember);
        EXPECT_EQ(cell.property, nullptr);
        EXPECT_EQ(cell.object(), row.object);
    }
}

// A named member whose scope object died (in a run nested inside this one, so this machine was
// not told) names nothing; it must not turn into the global of that name.
TEST_F(CoreResolution, NamedMemberOfDeadScopeNamesNothing) {
    // The cell must take the object while it is alive; the deletion comes after, and the cell is
    // resolved last.
    TKelnoVar* holder = world.addObject("holder");
    holder->createVar("v");
    globalVar("v");
    TScriptStackCell cell;
    cell.kind = TScriptStackCell::kindNamedMember;
    cell.text = "v";
    cell.setObject(holder);
    world.universe()->removeObject(holder);
    delete holder;
    // Create is on, the harder case: the name must neither be found as the global "v" nor be made
    // anywhere.
    machine.resolveCell(&cell, true);
    EXPECT_EQ(cell.kind, TScriptStackCell::kindResolvedMember);
    EXPECT_EQ(cell.object(), nullptr);
    EXPECT_EQ(cell.property, nullptr);
}

// getMemberObject reports by its return value whether the member stands for an object, and puts
// that object in result. A variable holding a reference gives its target, while no member at all,
// or a property that yields a number, gives false.
TEST_F(CoreResolution, MemberObject) {
    TKelnoVar* target = world.addObject("target");
    TKelnoVar holder;
    holder.setReference(target);
    TScriptProperty* numberProperty = thingTable()->findProperty("x");
    TKelnoVar* result = nullptr;

    EXPECT_TRUE(vm::getMemberObject(&machine, nullptr, &holder, result));
    EXPECT_EQ(result, target);
    EXPECT_FALSE(vm::getMemberObject(&machine, nullptr, nullptr, result));
    EXPECT_FALSE(vm::getMemberObject(&machine, numberProperty, thiso, result));
    // An object cell on top wins, even a null one.
    machine.pushObject(nullptr);
    // The same arguments gave false three lines earlier. The pushed cell alone makes the
    // difference, and true with a null result means that the object is known to be null.
    EXPECT_TRUE(vm::getMemberObject(&machine, numberProperty, thiso, result));
    EXPECT_EQ(result, nullptr);
}

// --- makevar and setFlagVar ------------------------------------------------------------------

class CoreMakevar : public ::testing::Test {
protected:
    // Current and base player are two different objects, so each row shows which of them a path
    // starts from. No machine is running in this fixture unless a test starts one.
    void SetUp() override {
        player = world.addPlayer("current");
        base = world.addPlayer("base");
        currentPlayer = player;
        basePlayer = base;
    }

    VmTestWorld world;
    TKelnoVar* player = nullptr;
    TKelnoVar* base = nullptr;
};

TEST_F(CoreMakevar, Paths) {
    // "client" exists beforehand and "serverr" does not, so the rows cover both finding and making
    // the first part on the base player.
    TKelnoVar* client = base->createVar("client");
    struct Row {
        const char* name;
        const char* path;
        // The variable expected, looked up after the call; null: the result must be null.
        std::function<TKelnoVar*()> expected;
    };
    const std::vector<Row> rows = {
        {"a bare name is the current player's", "x", [&] { return player->findVar("x"); }},
        {"a path descends", "x.y.z", [&] { return player->findVar("x")->findVar("y")->findVar("z"); }},
        {"client is the base player's", "client.x", [&] { return client->findVar("x"); }},
        {"serverr is made on the base player", "serverr.f",
         [&] { return base->findVar("serverr")->findVar("f"); }},
        {"player", "player.k", [&] { return player->findVar("k"); }},
        {"playero", "playero.k", [&] { return base->findVar("k"); }},
        {"two dots in a row", "a..b", [] { return nullptr; }},
        {"a leading dot", ".a", [] { return nullptr; }},
        {"only a dot", ".", [] { return nullptr; }},
        {"empty", "", [] { return nullptr; }},
        {"this without a running machine", "this.v", [] { return nullptr; }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The call comes before expected, which looks for what the call made. The rows share one
        // world and build on each other: "x.y.z" goes through the "x" of the first row, and the
        // check after the loop uses its "x.y".
        TKelnoVar* made = makevar(row.path);
        EXPECT_EQ(made, row.expected());
    }
    EXPECT_EQ(player->findVar("a"), nullptr) << "an unreachable path makes nothing";
    // A trailing dot names the same variable.
    TKelnoVar* withDot = makevar("x.y.");
    EXPECT_EQ(withDot, makevar("x.y"));
    EXPECT_EQ(withDot, player->findVar("x")->findVar("y"));
}

TEST_F(CoreMakevar, StartsFromTheRunningMachineOrNothing) {
    TScriptMachineImpl machine;
    TKelnoVar* runner = world.addObject("runner");
    TKelnoVar* other = world.addObject("other");
    machine.setCurrentObjects(runner, TString(), nullptr);
    machine.setThis(other);
    // makevar takes no machine, so it can only find the running one. Without this object "this.v"
    // gives null, as the table above shows.
    RunningMachine running(&machine);
    TKelnoVar* made = makevar("thiso.v");
    EXPECT_EQ(made, runner->findVar("v"));
    EXPECT_NE(made, nullptr);
    made = makevar("this.v");
    EXPECT_EQ(made, other->findVar("v"));
    EXPECT_NE(made, nullptr);

    // The base player is still set, yet neither a bare name nor "player" may fall back to it.
    currentPlayer = nullptr;
    EXPECT_EQ(makevar("x"), nullptr);
    EXPECT_EQ(makevar("player.x"), nullptr);
}

class CoreSetFlagVar : public ::testing::Test {
protected:
    void SetUp() override {
        local = world.addPlayer("me");
        world.setLocalPlayer(local);
    }

    VmTestWorld world;
    TKelnoVar* local = nullptr;
};

TEST_F(CoreSetFlagVar, Values) {
    // Exactly one of number and text is expected; expectedText is null where expectNumber is set
    // and is not read then.
    struct Row {
        const char* name;
        const char* text;
        bool on;
        bool expectNumber;  // the number 1; else the text below
        const char* expectedText;
    };
    const std::vector<Row> rows = {
        {"=0 with the flag on", "f=0", true, false, ""},
        {"bare name with the flag off", "f", false, false, ""},
        {"bare name with the flag on", "f", true, true, nullptr},
        {"=1 is the number", "f=1", true, true, nullptr},
        {"other value is text", "f=abc", true, false, "abc"},
        {"other value with the flag off", "f=abc", false, false, ""},
        {"empty value", "f=", true, false, ""},
        {"only the first = splits", "f=a=b", true, false, "a=b"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TKelnoVar* f = local->findVar("f");
        // The variable carries over from row to row. Filling it with another text first makes a
        // call that stores nothing show up. In the first row it does not exist yet, and setFlagVar
        // has to make it.
        if (f) f->writeString("previous");
        setFlagVar(row.text, row.on);
        f = local->findVar("f");
        ASSERT_NE(f, nullptr);
        // The kind is checked along with the value, because "f=1" must be stored as a number and
        // not as the text "1". A flag that is off leaves an empty text in the variable, which is
        // not removed.
        if (row.expectNumber) {
            EXPECT_EQ(f->valueKind, TKelnoVar::valueNumber);
            EXPECT_EQ(f->readFloat(), 1);
        } else {
            EXPECT_EQ(f->valueKind, TKelnoVar::valueText);
            EXPECT_STREQ(f->readString().text(), row.expectedText);
        }
    }
}

TEST_F(CoreSetFlagVar, PathsAndTargets) {
    // A dotted name descends from the local player.
    setFlagVar("group.flag=on", true);
    ASSERT_NE(local->findVar("group"), nullptr);
    EXPECT_STREQ(local->findVar("group")->findVar("flag")->readString().text(), "on");

    // A native variable takes nothing.
    TKelnoVar* native = local->createVar("native");
    // The kind is set by hand on a plain variable that has no value yet, so valueNone afterwards
    // shows that nothing was written.
    native->objectKind = TKelnoVar::objectNative;
    setFlagVar("native=x", true);
    EXPECT_EQ(native->valueKind, TKelnoVar::valueNone);

    // Without a local player there is nowhere to store.
    world.setLocalPlayer(nullptr);
    setFlagVar("g", true);
    // The player object still exists and has only stopped being the local one, so it can be
    // searched for a stray variable.
    EXPECT_EQ(local->findVar("g"), nullptr);
}

TEST_F(CoreSetFlagVar, ClientVariablesAreNotReportedBack) {
    // The recording variable counts the writes it reports. The three calls store a number, a text
    // and an empty text, and the count must stay 0 through all of them.
    testing_support::RecordingClientVar* cv = world.addClientVar(local, "cv");
    setFlagVar("cv", true);
    EXPECT_EQ(cv->readFloat(), 1);
    setFlagVar("cv=text", true);
    EXPECT_STREQ(cv->readString().text(), "text");
    setFlagVar("cv", false);
    EXPECT_STREQ(cv->readString().text(), "");
    EXPECT_EQ(cv->reportedWrites, 0);
}

// setFlagVar changes the globals and does not put them back: the local player becomes both current
// and base player, and both NPC pointers become null. Code that still needs the earlier values
// must save them before the call.
TEST_F(CoreSetFlagVar, LeavesTheLocalPlayerCurrent) {
    currentPlayer = world.addPlayer("someone");
    basePlayer = currentPlayer;
    currentNPC = world.addNpc("npc");
    baseNPC = currentNPC;
    setFlagVar("f", true);
    EXPECT_EQ(currentPlayer, local);
    EXPECT_EQ(basePlayer, local);
    EXPECT_EQ(currentNPC, nullptr);
    EXPECT_EQ(baseNPC, nullptr);
}

}  // namespace

}  // namespace resolution_test
