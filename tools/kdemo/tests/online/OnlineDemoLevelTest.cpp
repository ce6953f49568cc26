// The online demo of the build (tools/kdemo writes it as a peer scenario) against the whole
// engine: a guest logs in to its login listener, follows the server switch to its game listener,
// is warped to the demo level, receives it and caches it with its time; warping away and back
// offers that time.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "base/TList.h"
#include "base/hooks.h"
#include "client/settings/LoginInfo.h"
#include "level/TServerLevel.h"
#include "net/TClient.h"
#include "net/Wire.h"
#include "net/tests/DemoPeers.h"
#include "player/PlayerLevelPackets.h"
#include "player/TPlayer.h"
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
namespace online_demo_level_test {

namespace {

using namespace online_demo;
using testing_support::bytes;

// Packet ids of the two warp requests.
constexpr int levelWarpPacket = 0;
constexpr int levelWarpWithTimePacket = 30;

TPlayer* localPlayer() {
    return localPlayers().count() > 0 ? dynamic_cast<TPlayer*>(static_cast<TKelnoVar*>(localPlayers().get(0)))
                                      : nullptr;
}

// The demo level once its time came (packet 39 stores it in the level and writes the cache) and
// the server speaks of it again: the neighbours the demo map gives it come right after it, each
// named as the current level (packet 6), and the server names the level once more after them.
bool demoLevelCached() {
    TServerLevel* level = findLevel(demoLevel);
    TPlayer* me = localPlayers().count() > 0
                      ? dynamic_cast<TPlayer*>(static_cast<TKelnoVar*>(localPlayers().get(0)))
                      : nullptr;
    TServerLevel* neighbour = findLevel(TString("offlinetutorial_a-2.kelno"));
    return level && level->modTime == static_cast<int32_t>(demoLevelTime) && neighbour &&
           neighbour->modTime == static_cast<int32_t>(demoLevelTime) && me && currentClient() &&
           currentClient()->currentLevel == me->level;
}

TEST(OnlineDemoLevel, TheOnlineDemoLogsInEntersTheLevelAndComesBackWithItsTime) {
    testing_support::TempDir user;
    ASSERT_TRUE(startOnlineDemoClient(user));
    testing_support::LogCapture log;
    resetLoginInfo();
    createGame();

    demo_peers::DemoPeers peers;
    std::string error;
    ASSERT_TRUE(demo_peers::startDemoPeers(peers, error)) << error;
    testing_support::ProtocolPeer* login = peers.login;
    testing_support::ProtocolPeer* game = peers.game;

    ASSERT_TRUE(connectToLoginServer());
    ASSERT_TRUE(runFramesUntil(demoLevelCached)) << ::testing::PrintToString(log.texts());
    EXPECT_TRUE(login->failures().empty() && game->failures().empty());
    EXPECT_EQ(bytes(currentServerName()), "Demo");
    ASSERT_NE(currentClient(), nullptr);
    EXPECT_EQ(currentClient()->loginStage, 6);
    TPlayer* me = localPlayer();
    ASSERT_NE(me, nullptr);
    EXPECT_EQ(bytes(me->levelName), demoLevel);
    EXPECT_EQ(me->getlocalx(), 30.5);
    EXPECT_EQ(me->getlocaly(), 40.0);
    EXPECT_EQ(currentClient()->currentLevel, me->level);
    // The cache holds the level with its time.
    TServerLevel cached{TString(demoLevel)};
    cached.loadFromWebLevelCache();
    EXPECT_EQ(cached.modTime, static_cast<int32_t>(demoLevelTime));

    // Away to a level this client never had (the server is asked for it), and back: the copy in
    // memory is offered with its time and entered at once.
    TClient* client = currentClient();
    ASSERT_NE(client, nullptr);
    TString away = "elsewhere.kelno";
    warpToLevel(*client, away, 10, 10);
    EXPECT_TRUE(me->levelLoading);
    // The scenario waits for the client to ask for the banner NPC's image before its second
    // player comes; the request is sent here too, so that the steps added below play whether the
    // client asked already or not.
    client->sendPacket(23, "demo_banner.png");
    game->send(6, "elsewhere.kelno").send(101, std::string(8192, '\0'));
    ASSERT_TRUE(runFramesUntil([&] { return bytes(me->levelName) == "elsewhere.kelno"; }));
    TString back = demoLevel;
    warpToLevel(*client, back, 30.5, 40);
    EXPECT_FALSE(me->levelLoading);
    EXPECT_EQ(bytes(me->levelName), demoLevel);
    // The login (5) and the language (37) came first; then the two warps.
    auto warps = [&] {
        std::vector<testing_support::PeerPacket> found;
        for (const auto& packet : game->received()) {
            if (packet.id == levelWarpPacket || packet.id == levelWarpWithTimePacket) found.push_back(packet);
        }
        return found;
    };
    ASSERT_TRUE(runFramesUntil([&] { return warps().size() >= 2; }));
    const std::vector<testing_support::PeerPacket> got = game->received();
    ASSERT_GE(got.size(), 2u);
    EXPECT_EQ(got[0].id, 5);
    EXPECT_EQ(got[1].id, 37);
    const std::vector<testing_support::PeerPacket> sent = warps();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].id, levelWarpPacket);
    EXPECT_EQ(sent[1].id, levelWarpWithTimePacket);
    TString time;
    wire::appendNumber(time, demoLevelTime, 5);
    EXPECT_EQ(sent[1].data.substr(0, 5), bytes(time));
    // (30.5, 40) in half tiles, + 32.
    EXPECT_EQ(sent[1].data.substr(5, 2), "]p");
    EXPECT_EQ(sent[1].data.substr(7), demoLevel);

    endFrame(50);
    for (TString& host : loginHosts) host = "";
    loginPort = 14900;
    resetLoginInfo();
}

}  // namespace

}  // namespace online_demo_level_test
