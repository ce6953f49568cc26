// Weapons from a game server against the whole engine: the build's weapons scenario (tools/kdemo
// writes it) on loopback peers. The first game server gives the weapon "Bow" and its code, which
// lands encoded in the user folder's weapon cache and hears the player enter; it sends the client
// on to a second game server of the same name, which only says the cached copy is current, and
// the client starts the weapon from the file without asking for its code (the scenario's peer
// expects the client's next packet after the 197 to be a request it provoked in the same frame).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "actors/TServerWeapon.h"
#include "base/FileSystem.h"
#include "base/hooks.h"
#include "client/SessionState.h"
#include "client/hooks.h"
#include "client/settings/LoginInfo.h"
#include "net/PacketIds.h"
#include "net/TClient.h"
#include "player/TPlayer.h"
#include "session/Connection.h"
#include "session/Frame.h"
#include "session/Game.h"
#include "testing/LogCapture.h"
#include "testing/TempDir.h"
#include "testing/peer/PeerScenario.h"
#include "tools/kdemo/tests/online/OnlineDemo.h"

// Everything below is local to this file (the tests build in unity batches).
namespace online_weapons_test {

namespace {

using namespace online_demo;

const char* const kEnters = "Bow: playerenters";

int entersLines(const testing_support::LogCapture& log) {
    int count = 0;
    for (const std::string& line : log.texts()) count += line == kEnters ? 1 : 0;
    return count;
}

bool requestedAWeapon(testing_support::ProtocolPeer* peer) {
    for (const testing_support::PeerPacket& packet : peer->received()) {
        if (packet.id == static_cast<int>(ClientPacket::weaponRequest)) return true;
    }
    return false;
}

TEST(OnlineWeapons, CodeFromTheServerIsCachedAndASecondConnectStartsItFromTheCache) {
    testing_support::TempDir user;
    ASSERT_TRUE(startOnlineDemoClient(user));
    testing_support::LogCapture log;
    resetLoginInfo();
    createGame();

    testing_support::PeerScenario scenario;
    std::string error;
    ASSERT_TRUE(scenario.load(
        testing_support::readFileBytes(std::string(KELNO_DEMO_PEER_DIR) + "/weapons.peer"), error))
        << error;
    ASSERT_TRUE(scenario.start());
    testing_support::ProtocolPeer* game = scenario.peer("game");
    testing_support::ProtocolPeer* game2 = scenario.peer("game2");
    ASSERT_NE(game, nullptr);
    ASSERT_NE(game2, nullptr);

    loginHosts[0] = "127.0.0.1";
    loginPort = scenario.peer("login")->port();
    ASSERT_TRUE(connectToLoginServer());
    const std::string cached = user.path() + "weblevels/weapons/Weapons/Bow.code";
    // The frame that caches the code runs it: the script has heard the player enter by then, and
    // the second game server cannot have answered yet (the client connects to it after this
    // frame's packets).
    ASSERT_TRUE(runFramesUntil([&] { return isRegularFile(TString(cached.c_str())); }))
        << ::testing::PrintToString(log.texts());
    const int entersBefore = entersLines(log);
    EXPECT_GE(entersBefore, 1);
    EXPECT_EQ(testing_support::readFileBytes(cached).substr(0, 8), "KLESCR01");
    EXPECT_FALSE(requestedAWeapon(game));

    // The second connect: the copy is current and the script starts from it.
    ASSERT_TRUE(runFramesUntil([&] { return entersLines(log) > entersBefore; }))
        << ::testing::PrintToString(log.texts()) << ::testing::PrintToString(game2->failures());
    // The scenario's last step waits for the request for a class named in the same frame as the
    // 197 (the client's periodic show-image set may come before it); no weapon request may come at
    // all, checked below over everything the peer received.
    ASSERT_TRUE(runFramesUntil([&] { return game2->waitDone(0) || !game2->failures().empty(); }));
    EXPECT_EQ(game2->failures(), std::vector<std::string>{});
    // The weapon carries the image its 33 named.
    TPlayer* player = ownLocalPlayer();
    ASSERT_NE(player, nullptr);
    const auto* bow = dynamic_cast<const TServerWeapon*>(player->findWeapon(TString("Bow")));
    ASSERT_NE(bow, nullptr);
    EXPECT_EQ(bow->image, "bow.png");
    // A few more frames for a request that would follow.
    for (int i = 0; i < 20; ++i) runFrame();
    EXPECT_FALSE(requestedAWeapon(game2));
    EXPECT_EQ(game->failures(), std::vector<std::string>{});
    EXPECT_EQ(log.texts("scripts"), std::vector<std::string>{});

    endFrame(50);
    for (TString& host : loginHosts) host = "";
    loginPort = 14900;
    resetLoginInfo();
}

}  // namespace

}  // namespace online_weapons_test
