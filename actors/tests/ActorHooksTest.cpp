// What installActors() answers through the lower folders' seams: identity and fields for
// the script layer, the idle step and flags for the client, making and deleting remote players
// and the fields the packet code reads and writes.
#include <gtest/gtest.h>

#include <string>

#include "actors/TServerNPC.h"
#include "actors/TServerPlayer.h"
#include "actors/TServerWeapon.h"
#include "actors/tests/PlayerTestWorld.h"
#include "anim/TKaniObject.h"
#include "client/hooks.h"
#include "net/hooks.h"
#include "script/hooks.h"
#include "testing/StringHelpers.h"

// Everything below is local to this file (the tests build in unity batches).
namespace actor_hooks_test {

namespace {

using actors_test::PlayerWorld;
using testing_support::bytes;

class ActorHooksTest : public ::testing::Test {
protected:
    PlayerWorld world_;
};

TEST_F(ActorHooksTest, ScriptLayerSeesPlayersButNotNpcs) {
    TServerPlayer& p = world_.player(42);
    TServerPlayer& npc = world_.player(1000);
    npc.isNPC = true;
    TKelnoVar plain(TString("plain"));
    EXPECT_TRUE(scriptActors().isServerPlayer(&p));
    EXPECT_FALSE(scriptActors().isServerPlayer(&npc));
    EXPECT_FALSE(scriptActors().isServerPlayer(&plain));

    p.account = "acc";
    p.communityName = "Community";
    p.levelName = "start.kelno";
    p.setlocalx(1.5);
    p.setlocaly(2.0);
    p.mapX = 1;
    p.mapY = 3;
    p.setEnabledFeatures(0x1234);
    EXPECT_EQ(scriptActors().playerId(&p), 42);
    EXPECT_EQ(bytes(scriptActors().playerAccount(&p)), "acc");
    EXPECT_EQ(bytes(scriptActors().playerCommunityName(&p)), "Community");
    EXPECT_EQ(bytes(scriptActors().playerLevelName(&p)), "start.kelno");
    EXPECT_DOUBLE_EQ(scriptActors().playerX(&p), 65.5);
    EXPECT_DOUBLE_EQ(scriptActors().playerY(&p), 194.0);
    EXPECT_EQ(scriptActors().enabledFeatures(&p), 0x1234u);
    // Other objects get the defaults.
    EXPECT_EQ(scriptActors().playerId(&plain), 0);
    EXPECT_DOUBLE_EQ(scriptActors().playerX(&plain), 0.0);
}

TEST_F(ActorHooksTest, ClientStepsAndReadsRemotePlayers) {
    TServerPlayer& p = world_.player();
    ClientActors& hooks = clientActors();
    // The session steps remote players directly: idle time runs up until a move comes.
    p.updateIdle();
    EXPECT_DOUBLE_EQ(p.idleTime, 0.05);
    p.movedFlag = true;
    p.updateIdle();
    EXPECT_EQ(p.idleTime, 0.0);

    p.leaveTime = 1700000000;
    p.pmText = "hello";
    p.setPaused(true);
    p.setDead(true);
    p.setNick(TString("Nick (Guild)"));
    EXPECT_EQ(bytes(hooks.waitingPMText(&p)), "hello");
    EXPECT_TRUE(hooks.playerPaused(&p));
    EXPECT_TRUE(hooks.playerDead(&p));
}

// The levels hand over whatever their lists and trees hold: no player or NPC, or nothing at all,
// gets the defaults and changes nothing.
TEST_F(ActorHooksTest, ClientEntriesAnswerTheDefaultsForOtherObjects) {
    ClientActors& hooks = clientActors();
    TKaniObject plain;
    TServerLevel* const noLevel = nullptr;
    for (TKaniObject* object : {static_cast<TKaniObject*>(nullptr), &plain}) {
        SCOPED_TRACE(object ? "plain kani object" : "null");
        EXPECT_FALSE(hooks.playerPaused(object));
        EXPECT_FALSE(hooks.playerDead(object));
        EXPECT_FALSE(hooks.npcTestArea(object, 0, 0, 100, 100, false));
        EXPECT_EQ(hooks.npcShapeTileType(object, 1, 1), 0);
        RectD rect{-1, -2, -3, -4};
        EXPECT_FALSE(hooks.npcShapeRect(object, rect));
        EXPECT_EQ(rect.x, -1);
        EXPECT_FALSE(hooks.npcHasMoves(object));
        EXPECT_FALSE(hooks.npcBlocksProjectiles(object));
        hooks.setNpcLevel(object, noLevel);
        hooks.npcReinsertInTrees(object);
    }
    EXPECT_EQ(bytes(hooks.waitingPMText(nullptr)), "");
}

TEST_F(ActorHooksTest, NetworkDeletesAndReadsRemotePlayers) {
    NetActors& hooks = netActors();
    auto* p = new TServerPlayer(200);
    EXPECT_EQ(bytes(hooks.encodedId(p)), "!h");
    EXPECT_EQ(hooks.playerId(p), 200);

    p->muting = true;
    hooks.setIndicatorCounter(p, 10);
    EXPECT_TRUE(hooks.isMuting(p));
    EXPECT_FALSE(hooks.isMuted(p));
    EXPECT_EQ(p->talkFrames, 10);

    p->setlocalx(3.5);
    p->setAlignment(70);
    p->setHP(2.5);
    p->setSwordPower(3);
    p->udpPort = 14802;
    p->voiceOff = true;
    p->levelName = "elsewhere.kelno";
    EXPECT_DOUBLE_EQ(hooks.localX(p), 3.5);
    EXPECT_DOUBLE_EQ(hooks.localY(p), 30.0);
    EXPECT_EQ(hooks.alignment(p), 70);
    EXPECT_EQ(hooks.datagramPort(p), 14802);
    EXPECT_EQ(hooks.statusAttribute(p), 8);
    EXPECT_EQ(bytes(hooks.levelName(p)), "elsewhere.kelno");
    EXPECT_EQ(hooks.level(p), nullptr);
    EXPECT_FALSE(hooks.isWeapon(p));

    // Deleting it takes it out of the all-players list as well.
    world_.allPlayers.add(p);
    hooks.deletePlayer(p);
    EXPECT_EQ(world_.allPlayers.count(), 0);
}

// A script may destroy a weapon or a plain NPC: the request that goes out tells them apart by
// these, and names a weapon by its object's name.
TEST_F(ActorHooksTest, NetworkTellsWeaponsFromOtherNpcs) {
    NetActors& hooks = netActors();
    TServerWeapon weapon(TString("Bow/Fire"));
    TServerNPC npc(5);
    EXPECT_TRUE(hooks.isWeapon(&weapon));
    EXPECT_EQ(bytes(hooks.objectName(&weapon)), "Bow/Fire");
    EXPECT_FALSE(hooks.isWeapon(&npc));
    EXPECT_FALSE(hooks.isWeapon(nullptr));
    EXPECT_EQ(bytes(hooks.objectName(nullptr)), "");
}

}  // namespace

}  // namespace actor_hooks_test
