// The server's connect request taken up by the game's next frame: a switch to a server whose
// name reads like a path, a request with a bad port, and one with too few tokens. The game-server
// client runs against the loopback peer over real TCP, or without a connection.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "client/GameState.h"
#include "client/hooks.h"
#include "net/NetworkThread.h"
#include "net/ServerChange.h"
#include "net/TClient.h"
#include "net/tests/NetTestSupport.h"
#include "net/tests/RecordingWorld.h"
#include "script/ClassCodeReceipt.h"
#include "session/Game.h"
#include "session/ServerChange.h"
#include "testing/ControllableClock.h"
#include "testing/LogCapture.h"

// Everything below is local to this file (the tests build in unity batches).
namespace server_switch_test {

using namespace net_test;

namespace {

class ServerSwitch : public ::testing::Test {
protected:
    ServerSwitch() { recordUniverseEvents(false); }
    ~ServerSwitch() override {
        deleteGame();
        setNetworkThreadEnabled(true);
    }

    // Connects to the peer; the login and language packets are taken first.
    TClient* connect(testing_support::ProtocolPeer& peer, const char* name = "Main") {
        peer.expectPackets(2);
        if (!peer.listen()) return nullptr;
        if (!server_change::connectToServer(name, "127.0.0.1", peer.port())) return nullptr;
        return currentClient();
    }

    RecordingWorld world;
    testing_support::LogCapture log;
};

TEST_F(ServerSwitch, SwitchToAServerNamedLikeAPathStaysInTheClassCache) {
    testing_support::ProtocolPeer first(peerOptions());
    testing_support::ProtocolPeer second(peerOptions());
    ASSERT_NE(connect(first), nullptr);
    second.expectPackets(2);
    ASSERT_TRUE(second.listen());
    createGame();
    first.send(178, "x,../../x," + std::string("127.0.0.1,") + std::to_string(second.port()));
    ASSERT_TRUE(pumpUntil([&] { return !pendingServerConnect.isEmpty(); }));
    Game_Timer(currentGame);
    EXPECT_EQ(str(currentServerName()), "../../x");
    ASSERT_TRUE(second.waitDone(20));
    const std::string path = str(getClassCodeFilename("Some/../Class"));
    const std::string prefix = world.userFolder() + "weblevels/classes/";
    ASSERT_EQ(path.compare(0, prefix.size(), prefix), 0) << path;
    const std::string rest = path.substr(prefix.size());
    EXPECT_EQ(rest.find(".."), std::string::npos) << path;
    EXPECT_EQ(std::count(rest.begin(), rest.end(), '/'), 1) << path;
}

TEST_F(ServerSwitch, ASwitchWithABadPortIsDropped) {
    testing_support::ProtocolPeer peer(peerOptions());
    TClient* client = connect(peer);
    ASSERT_NE(client, nullptr);
    createGame();
    for (const char* port : {"0", "-1", "70000"}) {
        log.clear();
        client->dispatch(178, TString((std::string("x,Main,127.0.0.1,") + port).c_str()));
        Game_Timer(currentGame);
        EXPECT_EQ(currentClient(), client) << port;
        EXPECT_EQ(log.texts("net").size(), 1u) << port;
    }
}

class ServerSwitchWithoutConnection : public ::testing::Test {
protected:
    ServerSwitchWithoutConnection() {
        recordUniverseEvents(true);
        EXPECT_TRUE(server_change::connectToServer("Main", "127.0.0.1", 0));
        client = currentClient();
        worldCalls().clear();
    }
    ~ServerSwitchWithoutConnection() override { deleteGame(); }

    testing_support::ControllableClock clock{5000.0};
    RecordingWorld world;
    TClient* client = nullptr;
};

TEST_F(ServerSwitchWithoutConnection, NextFrameSwitchNeedsFourTokens) {
    // Without the failed client, which the frame's disconnect handling would take up.
    delete client;
    createGame();
    pendingServerConnect = "x,Main,127.0.0.1";
    Game_Timer(currentGame);
    EXPECT_EQ(str(pendingServerConnect), "");
    EXPECT_EQ(currentClient(), nullptr);
    EXPECT_TRUE(worldCallsStartingWith({"event onConnectingToServer"}).empty());
}

}  // namespace

}  // namespace server_switch_test
