// The online demo played against the whole engine: the build's scenario (tools/kdemo writes it)
// on loopback peers at ephemeral ports, and the engine as the program installs it (real network
// client, actors, local player, script machine) over the build tree's data folder. The game
// server sends the level, then its NPC with a script; the first frame after they were sent, the
// sign stands in the level's lists and search tree, has said "hi" and stepped to x 31. The weapon
// "Bow" the game server gave before the NPC is carried and its script has run.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "actors/TServerNPC.h"
#include "anim/TBSPTree.h"
#include "base/TList.h"
#include "client/hooks.h"
#include "client/settings/LoginInfo.h"
#include "level/TServerLevel.h"
#include "net/tests/DemoPeers.h"
#include "player/TPlayer.h"
#include "script/TScriptState.h"
#include "session/Connection.h"
#include "session/Frame.h"
#include "session/Game.h"
#include "session/Session.h"
#include "startup/Startup.h"
#include "testing/LogCapture.h"
#include "testing/StringHelpers.h"
#include "testing/TempDir.h"
#include "testing/peer/PeerScenario.h"
#include "tools/kdemo/tests/online/OnlineDemo.h"

// Everything below is local to this file (the tests build in unity batches).
namespace online_demo_npc_test {

namespace {

using namespace online_demo;
using testing_support::bytes;

// The scripted NPC of the scenario and the banner that follows it (tools/kdemo/DemoSources.h).
constexpr int npcId = 5;
constexpr int bannerId = 6;

TServerNPC* demoNpc(int id = npcId) {
    TServerLevel* level = findLevel(demoLevel);
    if (!level) return nullptr;
    return dynamic_cast<TServerNPC*>(static_cast<TKelnoVar*>(level->npcsById.findByHash(id)));
}

bool hasScript(TServerNPC* npc) {
    return npc && npc->scriptState && npc->scriptState->compiledScript.get();
}

// The tiles of the level's search tree that hold the item, as "x,y".
std::vector<std::string> tilesHolding(TBSPTree* tree, void* item) {
    std::vector<std::string> tiles;
    TBSPTreeIterator it;
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) {
            it.start(tree, x, y, 1, 1);
            while (it.hasMore()) {
                if (it.next() == item) tiles.push_back(std::to_string(x) + "," + std::to_string(y));
            }
        }
    }
    return tiles;
}

TEST(OnlineDemoNpc, TheSignSaysHiAndStepsEastInTheFrameItsScriptArrives) {
    testing_support::TempDir user;
    ASSERT_TRUE(startOnlineDemoClient(user));
    testing_support::LogCapture log;
    resetLoginInfo();
    createGame();

    demo_peers::DemoPeers peers;
    std::string error;
    ASSERT_TRUE(demo_peers::startDemoPeers(peers, error)) << error;
    ASSERT_TRUE(connectToLoginServer());

    // The peer sends after the client's first frame; the frame that dispatches packet 131 gives
    // the NPC its script, which handles the "playerenters" the packet raises within that frame.
    ASSERT_TRUE(runFramesUntil([] { return hasScript(demoNpc()); })) << ::testing::PrintToString(log.texts());
    EXPECT_TRUE(peers.login->failures().empty() && peers.game->failures().empty());
    TServerLevel* level = findLevel(demoLevel);
    ASSERT_NE(level, nullptr);
    TServerNPC* npc = demoNpc();
    ASSERT_NE(npc, nullptr);
    EXPECT_EQ(npc->level, level);
    EXPECT_EQ(level->npcsById.findByHash(npcId), static_cast<THashListObject*>(npc));
    EXPECT_EQ(level->npcs.indexOf(static_cast<TKelnoVar*>(npc)), 0);
    EXPECT_EQ(bytes(npc->image), "sign.png");
    EXPECT_EQ(bytes(npc->chat), "hi");
    EXPECT_EQ(npc->getlocalx(), 31);
    EXPECT_EQ(npc->getlocaly(), 32);
    // The sign image is two tiles square; the step re-placed it in the tree, which holds it at its
    // new place only.
    EXPECT_EQ(tilesHolding(level->drawTree, static_cast<TKelnoVar*>(npc)),
              (std::vector<std::string>{"31,32", "32,32", "31,33", "32,33"}));
    EXPECT_EQ(log.texts("scripts"), std::vector<std::string>{});
    // The weapon the game server gave before the NPC: carried, its code run as the player entered.
    TPlayer* player = ownLocalPlayer();
    ASSERT_NE(player, nullptr);
    EXPECT_NE(player->findWeapon(TString("Bow")), nullptr);
    const std::vector<std::string> lines = log.texts();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Bow: playerenters"), lines.end());

    // A further frame keeps what the script did.
    runFrame();
    EXPECT_EQ(bytes(npc->chat), "hi");
    EXPECT_EQ(npc->getlocalx(), 31);

    // The banner comes next, with an image the data folder does not hold.
    ASSERT_TRUE(runFramesUntil([] { return demoNpc(bannerId) != nullptr; }));
    TServerNPC* banner = demoNpc(bannerId);
    EXPECT_EQ(bytes(banner->image), "demo_banner.png");
    EXPECT_EQ(banner->getlocalx(), 34);
    EXPECT_EQ(banner->getlocaly(), 32);
    EXPECT_EQ(level->npcs.count(), 2);

    // The frame's upkeep frees the texts the start's path conversions kept.
    endFrame(50);
    for (TString& host : loginHosts) host = "";
    loginPort = 14900;
    resetLoginInfo();
}

}  // namespace

}  // namespace online_demo_npc_test
