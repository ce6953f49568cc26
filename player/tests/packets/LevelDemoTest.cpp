// The online demo of the build (tools/kdemo writes it as a peer scenario): a guest logs in to its
// login listener, follows the server switch to its game listener, is warped to the demo level,
// receives it and caches it with its time; warping away and back offers that time.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/hooks.h"
#include "client/Connection.h"
#include "client/Game.h"
#include "client/Session.h"
#include "client/hooks.h"
#include "client/settings/LoginInfo.h"
#include "net/ServerState.h"
#include "net/TClient.h"
#include "net/Wire.h"
#include "net/tests/DemoPeers.h"
#include "net/tests/FakeLevels.h"
#include "player/PlayerLevelPackets.h"
#include "net/tests/RecordingWorld.h"
#include "testing/LogCapture.h"
#include "testing/TempDir.h"
#include "testing/peer/PeerScenario.h"

// Everything below is local to this file (the tests build in unity batches).
namespace level_demo_test {

using namespace net_test;

namespace {

const char* const demoLevel = "offlinetutorial_b-2.kelno";
// What kdemo gives the level as its time (tools/kdemo/DemoSources.h).
constexpr int64_t demoLevelTime = 1765000000;

std::vector<int> idsOf(const std::vector<testing_support::PeerPacket>& packets) {
    std::vector<int> ids;
    for (const auto& packet : packets) ids.push_back(packet.id);
    return ids;
}

TEST(LevelDemo, TheOnlineDemoLogsInEntersTheLevelAndComesBackWithItsTime) {
    RecordingWorld world;
    ScopedHooks<ShellHooks> shell(shellHooks());
    shell->showNoInternetAlert = [] { worldCalls().push_back("showNoInternetAlert"); };
    testing_support::LogCapture log;
    resetLoginInfo();
    createGame();

    demo_peers::DemoPeers peers;
    std::string error;
    ASSERT_TRUE(demo_peers::startDemoPeers(peers, error)) << error;
    testing_support::ProtocolPeer* login = peers.login;
    testing_support::ProtocolPeer* game = peers.game;

    ASSERT_TRUE(connectToLoginServer());
    const bool cached = runUntil([] { Game_Timer(currentGame); },
                                 [] { return !worldCallsStartingWith({"saveToWebLevelCache"}).empty(); });
    ASSERT_TRUE(cached) << ::testing::PrintToString(worldCalls());
    EXPECT_TRUE(login->failures().empty() && game->failures().empty());
    EXPECT_EQ(str(currentServerName()), "Demo");
    EXPECT_EQ(net_state::loginStage, 6);
    const FakeActor& me = *fakeFields(world.localPlayer);
    EXPECT_EQ(me.levelName, demoLevel);
    EXPECT_EQ(me.x, 30.5);
    EXPECT_EQ(me.y, 40.0);
    EXPECT_EQ(net_state::currentLevel, me.level);
    EXPECT_EQ(worldCallsStartingWith({"enterLevel", "saveToWebLevelCache"}),
              (std::vector<std::string>{"enterLevel " + std::string(demoLevel) + " raw=1 bytes=8192",
                                        "saveToWebLevelCache " + std::string(demoLevel) + " " +
                                            std::to_string(demoLevelTime)}));
    EXPECT_EQ(levelFakes().readCacheFile(demoLevel), static_cast<uint32_t>(demoLevelTime));

    // Away to a level this client never had (the server is asked for it), and back: the copy in
    // memory is offered with its time and entered at once.
    TClient* client = currentClient();
    ASSERT_NE(client, nullptr);
    TString away = "elsewhere.kelno";
    warpToLevel(*client, away, 10, 10);
    EXPECT_TRUE(me.waiting);
    game->send(6, "elsewhere.kelno").send(101, std::string(8192, '\0'));
    ASSERT_TRUE(runUntil([] { Game_Timer(currentGame); }, [&] { return me.levelName == "elsewhere.kelno"; }));
    worldCalls().clear();
    TString back = demoLevel;
    warpToLevel(*client, back, 30.5, 40);
    EXPECT_FALSE(me.waiting);
    EXPECT_EQ(worldCallsStartingWith({"enterLevel"}),
              std::vector<std::string>{"enterLevel " + std::string(demoLevel) + " raw=0 bytes=0"});
    ASSERT_TRUE(runUntil([] { clientFlush(); }, [&] { return game->received().size() >= 4; }));
    const std::vector<testing_support::PeerPacket> got = game->received();
    EXPECT_EQ(idsOf(got), (std::vector<int>{5, 37, 0, 30}));
    TString time;
    wire::appendNumber(time, demoLevelTime, 5);
    EXPECT_EQ(got[3].data.substr(0, 5), str(time));
    // (30.5, 40) in half tiles, + 32.
    EXPECT_EQ(got[3].data.substr(5, 2), "]p");
    EXPECT_EQ(got[3].data.substr(7), demoLevel);

    for (TString& host : loginHosts) host = "";
    loginPort = 14900;
    resetLoginInfo();
}

}  // namespace

}  // namespace level_demo_test
