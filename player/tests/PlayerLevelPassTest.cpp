// The level animation pass, the script world's lists of players and NPCs, the run list after a
// level change, and the player's operations on its level's NPCs.
#include <gtest/gtest.h>

#include <vector>

#include "actors/TServerNPC.h"
#include "anim/TKaniObject.h"
#include "base/TByteBuffer.h"
#include "base/hooks.h"
#include "client/SessionState.h"
#include "client/hooks.h"
#include "level/TServerLevel.h"
#include "net/tests/OnlineSwitch.h"
#include "player/TPlayer.h"
#include "script/TScriptMachine.h"
#include "script/TScriptUniverse.h"
#include "script/hooks.h"
#include "testing/ScopedSeam.h"
#include "testing/ScopedValue.h"
#include "testing/script/TestUniverse.h"

// Everything below is local to this file (the tests build in unity batches).
namespace player_level_pass_test {

namespace {

// Another player in a level: the level's pass steps it once per animation.
class Bystander : public TLevelObject {
public:
    // Only counts the call, so steps equals the number of passes that reached this object.
    void playAnimation() override { ++steps; }
    int steps = 0;
};

// An object that stands in a level as an NPC would.
class FakeNpc : public TKaniObject {};

// Copies the pointers in list order, so that a comparison checks order and duplicates as well as
// membership.
std::vector<void*> itemsOf(const TList& list) {
    std::vector<void*> out;
    for (int i = 0; i < list.count(); ++i) out.push_back(list.get(i));
    return out;
}

// Each test gets one local player standing in one level. The fixture owns the player, that level
// and every level made through newLevel.
class PlayerLevelPass : public ::testing::Test {
protected:
    PlayerLevelPass() : network_(currentServerName()) {
        player = new TPlayer(1);
        localPlayers().add(player);
        level = new TServerLevel(TString("middle.kelno"));
        player->setLevel(level);
    }
    // The player is taken off the local list and cut loose from its level, map and grid before
    // anything is deleted, so no deletion works through a pointer to an object already gone. The
    // main level is not in others and is therefore deleted separately, once.
    ~PlayerLevelPass() override {
        localPlayers().remove(player);
        player->setLevel(nullptr);
        player->currentMap = nullptr;
        player->levelGrid.fill(nullptr);
        delete player;
        delete level;
        for (TServerLevel* other : others) delete other;
    }

    // The fixture keeps ownership; callers must not delete the returned level.
    TServerLevel* newLevel(const char* name) {
        others.push_back(new TServerLevel(TString(name)));
        return others.back();
    }

    ScopedValue<TString> network_;
    net_test::OnlineSwitch server_;
    TPlayer* player = nullptr;
    TServerLevel* level = nullptr;
    std::vector<TServerLevel*> others;
};

TEST_F(PlayerLevelPass, EveryLevelOfTheGridAndTheMapMovesOncePerPass) {
    Bystander inCentre, inCorner, onMap, notShown;
    // This level is also the player's own level. Two passes must still give two steps, not four.
    player->levelGrid[4] = level;
    player->levelGrid[0] = newLevel("corner.kelno");
    TServerLevel* map = newLevel("world.gmap");
    TServerLevel* hidden = newLevel("far.kelno");
    player->currentMap = map;
    level->players.add(&inCentre);
    player->levelGrid[0]->players.add(&inCorner);
    // The map is in no grid slot; the pass reaches it through currentMap.
    map->players.add(&onMap);
    hidden->players.add(&notShown);

    player->animateLevels();
    player->animateLevels();
    EXPECT_EQ(inCentre.steps, 2);
    EXPECT_EQ(inCorner.steps, 2);
    EXPECT_EQ(onMap.steps, 2);
    EXPECT_EQ(notShown.steps, 0) << "a level no local player looks at stands still";
}

TEST_F(PlayerLevelPass, ScriptsSeeTheLocalPlayersThenThoseAround) {
    testing_support::TestUniverse universe;
    TScriptUniverse* world = universe.open();
    Bystander first, second, onMap;
    FakeNpc levelNpc, mapNpc;
    level->players.add(&first);
    level->players.add(&second);
    level->npcs.add(&levelNpc);

    player->refreshUniverseLists();
    EXPECT_EQ(itemsOf(*world->players), (std::vector<void*>{player, &first, &second}));
    EXPECT_EQ(itemsOf(*world->npcs), (std::vector<void*>{&levelNpc}));
    // The second refresh has the same three players to list, so rebuilding the list must not make
    // it grow.
    const int capacity = world->players->capacity();
    player->refreshUniverseLists();
    EXPECT_EQ(world->players->capacity(), capacity) << "a steady frame reuses the slots";

    // On a map the map's players and NPCs take the level's place.
    TServerLevel* map = newLevel("world.gmap");
    map->npcs.add(&mapNpc);
    TList mapPlayers;
    mapPlayers.add(&onMap);
    // mapPlayers is a pointer to a list, and here it is aimed at one on the stack. The old pointer
    // has to be put back before the test ends, because the player outlives that list.
    TList* savedMapPlayers = player->mapPlayers;
    player->mapPlayers = &mapPlayers;
    // The player still stands in its level, yet first, second and levelNpc must now vanish from
    // the lists: currentMap takes precedence.
    player->currentMap = map;
    player->refreshUniverseLists();
    EXPECT_EQ(itemsOf(*world->players), (std::vector<void*>{player, &onMap}));
    EXPECT_EQ(itemsOf(*world->npcs), (std::vector<void*>{&mapNpc}));

    // Nowhere, only the local players remain.
    player->currentMap = nullptr;
    player->mapPlayers = savedMapPlayers;
    player->setLevel(nullptr);
    player->refreshUniverseLists();
    EXPECT_EQ(itemsOf(*world->players), (std::vector<void*>{player}));
    EXPECT_TRUE(world->npcs->isEmpty());

    // The lists borrow the NPCs; the level must not delete stack objects.
    level->npcs.remove(&levelNpc);
    map->npcs.remove(&mapNpc);
}

// Four objects cover the cases: an NPC of the player's level, an NPC of another level, a weapon of
// that other level and a variable that is no NPC. Only the second is dropped; isWeapon protects
// the third although its level is the wrong one.
TEST_F(PlayerLevelPass, AfterALevelChangeOnlyTheNewLevelsNpcsKeepRunning) {
    testing_support::TestUniverse universe;
    TScriptUniverse* world = universe.open();
    TServerLevel* old = newLevel("old.kelno");
    TServerNPC here(1), there(2), weapon(3);
    weapon.isWeapon = true;
    here.level = level;
    there.level = old;
    weapon.level = old;
    TKelnoVar plain;
    for (TKelnoVar* object : std::vector<TKelnoVar*>{&here, &there, &weapon, &plain}) {
        world->activeList->add(object);
        // The list entry and the flag belong together. The test sets both by hand, and the call
        // must undo both for the object it drops.
        object->inActiveList = 1;
    }

    player->deactivateOtherLevelNPCs();
    EXPECT_EQ(itemsOf(*world->activeList), (std::vector<void*>{&here, &weapon, &plain}));
    EXPECT_EQ(there.inActiveList, 0);
    EXPECT_EQ(here.inActiveList, 1);

    // These objects live on the stack, so they leave the run list before they are destroyed. The
    // call under test has already removed there.
    for (TKelnoVar* object : std::vector<TKelnoVar*>{&here, &weapon, &plain}) {
        world->activeList->remove(object);
        object->inActiveList = 0;
    }
}

TEST_F(PlayerLevelPass, AddingAndRemovingNpcs) {
    testing_support::TestUniverse universe;
    TScriptUniverse* world = universe.open();

    // An NPC of the model moves into the player's level; another kani object is only woken.
    TServerNPC npc(7);
    FakeNpc other;
    // Both objects go through the same call, but only the TServerNPC gets a level and a place in
    // its npcs list; the other ends up active and nothing more.
    player->addNPCToLevel(&npc);
    player->addNPCToLevel(&other);
    EXPECT_EQ(npc.level, level);
    EXPECT_EQ(itemsOf(level->npcs), std::vector<void*>{&npc});
    EXPECT_TRUE(npc.isActive());
    EXPECT_TRUE(other.isActive());

    // Enters the NPC in the two script-side places by hand, so that the removal has three
    // references to clear: the level's list, the world's list and currentNPC.
    world->npcs->add(&npc);
    currentNPC = &npc;
    player->removeNPCFromLevel(&npc);
    EXPECT_EQ(level->npcs.indexOf(&npc), -1);
    EXPECT_EQ(world->npcs->indexOf(&npc), -1);
    EXPECT_EQ(currentNPC.get(), nullptr) << "no script record keeps the NPC";
    // Removal from the level is not relied on to put the NPC to sleep; both stack objects are
    // deactivated before they go out of scope.
    npc.setActive(false);
    other.setActive(false);
}

TEST_F(PlayerLevelPass, ReloadingClearsTheLevelsEffectsOnlyOffline) {
    auto* effect = new TKelnoVar(TString("fading"));
    level->fadingShowImgs.add(effect);
    TByteBuffer empty;

    server_.setOnline(true);
    player->reloadLevelFromStream(&empty);
    EXPECT_EQ(level->fadingShowImgs.count(), 1) << "online the server owns the level";

    server_.setOnline(false);
    // Offline, a null stream still leaves the effects alone. The next call shows that a stream
    // without any bytes is enough to clear them.
    player->reloadLevelFromStream(nullptr);
    EXPECT_EQ(level->fadingShowImgs.count(), 1);
    player->reloadLevelFromStream(&empty);
    EXPECT_TRUE(level->fadingShowImgs.isEmpty());
}

}  // namespace

}  // namespace player_level_pass_test
