// The online demo played against the whole engine: the build's scenario (tools/kdemo writes it)
// on loopback peers at ephemeral ports, and the engine as the program installs it (real network
// client, actors, local player, script machine) over the build tree's data folder. The game
// server sends the level and the demo map it is part (1, 1) of, then the map's NPC with a script;
// from the frame they arrive in, the sign glides to x 31 of the level and, arriving, shows "hi"
// over itself; it stands in the map's lists and search tree. Entering, it says that it sees the
// player's Bow and finds the player where the player stands. The weapon "Bow" the game server
// gave before the NPC is carried and its script has run. Later the server gives the sign a
// show-image and moves it back.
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
#include "display/TShowImg.h"
#include "display/TShowImgValues.h"
#include "level/LevelHooks.h"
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

// The demo map, which holds the NPCs of its levels; null until the kmap arrived.
TServerLevel* demoMap() {
    return findMap(TString("offlinetutorial.kmap"), false);
}

TServerNPC* demoNpc(int id = npcId) {
    TServerLevel* level = demoMap();
    if (!level) return nullptr;
    return dynamic_cast<TServerNPC*>(static_cast<TKelnoVar*>(level->npcsById.findByHash(id)));
}

// The NPC's show-image of that index; null when it has none.
TShowImg* showImgOf(TServerNPC* npc, int index) {
    return npc ? TShowImgList(npc->showImgs).find(index) : nullptr;
}

bool npcHasMoves(TServerNPC* npc) {
    return npc->moveQueue && npc->moveQueue->count() > 0;
}

bool hasScript(TServerNPC* npc) {
    return npc && npc->scriptState && npc->scriptState->compiledScript.get();
}

// The tiles of the map's search tree (its 2 x 2 levels) that hold the item, as "x,y".
std::vector<std::string> tilesHolding(TBSPTree* tree, void* item) {
    std::vector<std::string> tiles;
    TBSPTreeIterator it;
    for (int y = 0; y < 128; ++y) {
        for (int x = 0; x < 128; ++x) {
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
    // the NPC its script, which handles the "playerenters" the packet raises within that frame:
    // the sign starts to glide east.
    ASSERT_TRUE(runFramesUntil([] { return hasScript(demoNpc()); })) << ::testing::PrintToString(log.texts());
    EXPECT_TRUE(peers.login->failures().empty() && peers.game->failures().empty());
    ASSERT_NE(findLevel(demoLevel), nullptr);
    TServerLevel* level = demoMap();
    ASSERT_NE(level, nullptr);
    TServerNPC* npc = demoNpc();
    EXPECT_EQ(npc->mapX, 1);
    EXPECT_EQ(npc->mapY, 1);
    ASSERT_NE(npc, nullptr);
    EXPECT_EQ(npc->level, level);
    EXPECT_EQ(level->npcsById.findByHash(npcId), static_cast<THashListObject*>(npc));
    EXPECT_EQ(level->npcs.indexOf(static_cast<TKelnoVar*>(npc)), 0);
    EXPECT_EQ(bytes(npc->image), "sign.png");
    ASSERT_NE(level->movingNPCs, nullptr);
    EXPECT_GE(level->movingNPCs->indexOf(static_cast<TKelnoVar*>(npc)), 0);
    // As the player enters, the sign finds the Bow among the player's weapons and the player
    // at the middle of the player's own body.
    EXPECT_EQ(bytes(npc->chat), "I see your Bow. You are player 0");

    // Frame by frame it glides (never back, never past x 31) until it lands exactly on x 31 and
    // its script, told that the move ended, shows "hi" over it.
    double lastX = npc->getlocalx();
    EXPECT_GE(lastX, 30);
    bool steady = true;
    ASSERT_TRUE(runFramesUntil([&] {
        steady = steady && npc->getlocalx() >= lastX && npc->getlocalx() <= 31;
        lastX = npc->getlocalx();
        return showImgOf(npc, 0) != nullptr;
    })) << ::testing::PrintToString(log.texts());
    EXPECT_TRUE(steady);
    EXPECT_EQ(npc->getlocalx(), 31);
    EXPECT_EQ(npc->getlocaly(), 32);
    EXPECT_EQ(level->movingNPCs->indexOf(static_cast<TKelnoVar*>(npc)), -1);
    TShowImg* hi = showImgOf(npc, 0);
    const auto* text = hi->valuesAs<TShowImg_Text>();
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(bytes(text->text), "hi");
    // Show-images stand on the map: at the level's place plus 64 tiles a column and a row.
    EXPECT_EQ(hi->getlocalx(), 64 + 32);
    // At the sign's foot, two tiles below its top (y 32), clear of its message above it.
    EXPECT_EQ(hi->getlocaly(), 64 + 34);
    // The sign image is two tiles square; the steps re-placed it in the map's tree, which holds
    // it at its new place only.
    EXPECT_EQ(tilesHolding(level->drawTree, static_cast<TKelnoVar*>(npc)),
              (std::vector<std::string>{"95,96", "96,96", "95,97", "96,97"}));
    EXPECT_EQ(log.texts("scripts"), std::vector<std::string>{});
    // The weapon the game server gave before the NPC: carried, its code run as the player entered.
    TPlayer* player = ownLocalPlayer();
    ASSERT_NE(player, nullptr);
    EXPECT_NE(player->findWeapon(TString("Bow")), nullptr);
    const std::vector<std::string> lines = log.texts();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Bow: playerenters"), lines.end());
    // The client-side action the server sent with it reached the weapon's script.
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Bow: clientside hello"), lines.end())
        << ::testing::PrintToString(lines);

    // A further frame keeps what the script did.
    runFrame();
    EXPECT_EQ(npc->getlocalx(), 31);
    EXPECT_NE(showImgOf(npc, 0), nullptr);

    // The banner comes next, with an image the data folder does not hold.
    ASSERT_TRUE(runFramesUntil([] { return demoNpc(bannerId) != nullptr; }));
    TServerNPC* banner = demoNpc(bannerId);
    EXPECT_EQ(bytes(banner->image), "demo_banner.png");
    EXPECT_EQ(banner->getlocalx(), 34);
    EXPECT_EQ(banner->getlocaly(), 32);
    EXPECT_EQ(level->npcs.count(), 2);

    // Later the server gives the sign a show-image of its own (166) and moves it back (165) with
    // option 8: it glides back to x 30 and its script shows "hi" over it again.
    ASSERT_TRUE(runFramesUntil([&] { return showImgOf(npc, 1) != nullptr; }));
    TShowImg* given = showImgOf(npc, 1);
    EXPECT_EQ(bytes(given->getImageName()), "bow.png");
    EXPECT_EQ(given->getlocalx(), 64 + 33);
    EXPECT_EQ(given->getlocaly(), 64 + 32.5);
    ASSERT_TRUE(runFramesUntil([&] { return npc->getlocalx() == 30 && !npcHasMoves(npc); }));
    EXPECT_EQ(npc->getlocaly(), 32);
    ASSERT_NE(showImgOf(npc, 0), nullptr);
    EXPECT_EQ(showImgOf(npc, 0)->getlocalx(), 64 + 31);
    EXPECT_EQ(peers.game->failures(), std::vector<std::string>{});

    // The frame's upkeep frees the texts the start's path conversions kept.
    endFrame(50);
    for (TString& host : loginHosts) host = "";
    loginPort = 14900;
    resetLoginInfo();
}

}  // namespace

}  // namespace online_demo_npc_test
