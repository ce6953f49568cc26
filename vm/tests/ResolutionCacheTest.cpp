// The resolution caches change no result: a name resolved once, then the world changed, then the
// same name (the same text buffer, as a compiled command passes it) resolved again gives what a
// search with the caches off gives.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "base/THashList.h"
#include "script/TKelnoVar.h"
#include "script/TProperties.h"
#include "script/TScriptProperty.h"
#include "script/TScriptUniverse.h"
#include "testing/vm/VmTestWorld.h"
#include "vm/EngineSetup.h"
#include "vm/NameResolution.h"
#include "vm/TCallStackEntry.h"
#include "vm/TScriptMachineImpl.h"
#include "vm/hooks.h"

// Everything below is local to this file (the tests build in unity batches).
namespace resolution_cache_test {

namespace {

// A class whose table declares the property "x" (always 3).
TProperties* cachedThingTable() {
    static TProperties* const table = [] {
        auto* made = new TProperties("CoreResolutionCacheThing", "TKelnoVar");
        made->addProperty(
            "x", 'd', [](TKelnoVar*) -> double { return 3; }, nullptr);
        made->resolveParent();
        return made;
    }();
    return table;
}

using testing_support::VmTestWorld;

struct Scene {
    Scene() {
        thiso = world.addObject("thiso");
        machine.setCurrentObjects(thiso, TString(), nullptr);
        holder = world.addObject("holder");
    }
    ~Scene() {
        machine.reset();
        vm::setResolutionCaches(true);
    }

    struct Resolved {
        TScriptProperty* property = nullptr;
        TKelnoVar* object = nullptr;
    };
    Resolved resolve(bool member, bool create = false) {
        Resolved r;
        machine.resolveName(member ? holder : nullptr, name, create, r.property, r.object);
        return r;
    }

    VmTestWorld world;
    TScriptMachineImpl machine;
    TKelnoVar* thiso = nullptr;
    TKelnoVar* holder = nullptr;
    // One buffer for every lookup of a row, as a compiled command's text.
    TString name{"x"};
};

TEST(CoreResolutionCache, EveryChangeIsSeenByTheNextLookup) {
    struct Row {
        const char* name;
        bool member;  // x as a member of holder, else as a bare name
        std::function<void(Scene&)> before;
        std::function<void(Scene&)> change;
    };
    auto global = [](Scene& t) { t.world.universe()->createVar("x"); };
    const std::vector<Row> rows = {
        {"a frame gains the variable", false, global,
         [](Scene& t) {
             auto* frame = new TCallStackEntry("f");
             t.machine.pushFrame(frame);
             frame->createVar("x");
         }},
        {"the level gains the variable", false,
         [](Scene& t) {
             TKelnoVar* player = t.world.addPlayer("p");
             t.world.setLevel(player, t.world.addLevel("lv"));
             currentPlayer = player;
             t.world.universe()->createVar("x");
         },
         [](Scene&) { vmLevels().levelOf(currentPlayer)->createVar("x"); }},
        {"the universe loses the variable", false, global,
         [](Scene& t) { t.world.universe()->ownVariables()->deleteByName("x"); }},
        {"the universe gains a second variable of the name", false, global,
         [](Scene& t) { t.world.universe()->createVar("x"); }},
        {"thiso gets a class declaring the name", false, global,
         [](Scene& t) { t.thiso->classTable = cachedThingTable(); }},
        {"thiso leaves that class", false, [&](Scene& t) { t.thiso->classTable = cachedThingTable(); },
         [](Scene& t) { t.thiso->classTable = nullptr; }},
        {"thiso joins an object of that class", false, global,
         [](Scene& t) {
             TKelnoVar* joined = t.world.addObject("joined");
             joined->classTable = cachedThingTable();
             t.thiso->addJoinedObject(joined);
         }},
        {"a with block enters an object that has it", false, global,
         [](Scene& t) {
             TKelnoVar* entered = t.world.addObject("entered");
             entered->createVar("x");
             t.machine.appendToChain(entered);
         }},
        {"the event is named like the variable", false, global,
         [](Scene& t) { t.machine.setCurrentObjects(t.thiso, "x", nullptr); }},
        {"thiso is another object", false, [](Scene& t) { t.thiso->classTable = cachedThingTable(); },
         [](Scene& t) { t.machine.setCurrentObjects(t.world.addObject("other"), TString(), nullptr); }},
        {"the holder loses its variable", true, [](Scene& t) { t.holder->createVar("x"); },
         [](Scene& t) { t.holder->ownVariables()->deleteByName("x"); }},
        {"the holder gets a class declaring the member", true, [](Scene& t) { t.holder->createVar("x"); },
         [](Scene& t) { t.holder->classTable = cachedThingTable(); }},
        {"the holder is deleted and another made, perhaps at its address", true,
         [](Scene& t) { t.holder->createVar("x"); },
         [](Scene& t) {
             t.world.universe()->removeObject(t.holder);
             delete t.holder;
             t.holder = t.world.addObject("holder");
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Scene t;
        row.before(t);
        const Scene::Resolved first = t.resolve(row.member);
        EXPECT_TRUE(first.object || first.property);
        // Twice with nothing changed: the cached answer is the searched one.
        const Scene::Resolved again = t.resolve(row.member);
        EXPECT_EQ(again.object, first.object);
        EXPECT_EQ(again.property, first.property);

        row.change(t);
        const Scene::Resolved cached = t.resolve(row.member);
        vm::setResolutionCaches(false);
        const Scene::Resolved searched = t.resolve(row.member);
        EXPECT_EQ(cached.object, searched.object);
        EXPECT_EQ(cached.property, searched.property);
        // Most changes give another answer; the thiso change keeps the class but not the owner.
        EXPECT_TRUE(cached.object != first.object || cached.property != first.property);
    }
}

}  // namespace

}  // namespace resolution_cache_test
