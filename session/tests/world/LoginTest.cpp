// Connecting and logging in against the loopback peer, which reads the login packet with its own
// decoder: the packet's fields, the guest login to the login server, the server switch it asks
// for, the next login host after a failed connect, and offline play when no host answers.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "base/FileSystem.h"
#include "base/FolderScan.h"
#include "base/SystemIdentifiers.h"
#include "base/TList.h"
#include "base/TStringList.h"
#include "base/Translations.h"
#include "base/ZipArchive.h"
#include "base/hooks.h"
#include "client/ConnectMessage.h"
#include "client/GameState.h"
#include "client/SessionState.h"
#include "client/hooks.h"
#include "client/settings/LoginInfo.h"
#include "net/NetworkThread.h"
#include "net/ServerChange.h"
#include "net/TClient.h"
#include "net/tests/NetTestSupport.h"
#include "net/tests/RecordingWorld.h"
#include "script/TScriptUniverse.h"
#include "session/Connection.h"
#include "session/Game.h"
#include "session/GuestLogin.h"
#include "session/Providers.h"
#include "session/ServerChange.h"
#include "testing/LogCapture.h"
#include "testing/ScopedSeam.h"
#include "testing/peer/LoginPacket.h"
#include "testing/script/ForwardingScriptActors.h"

// Everything below is local to this file (the tests build in unity batches).
namespace login_test {

using namespace net_test;
using testing_support::LoginPacket;
using testing_support::ProtocolPeer;

namespace {

LoginPacket loginOf(ProtocolPeer& peer) {
    LoginPacket login;
    std::string error;
    const auto received = peer.received();
    EXPECT_FALSE(received.empty());
    if (received.empty()) return login;
    EXPECT_EQ(received[0].id, 5);
    EXPECT_TRUE(testing_support::decodeLoginPacket(received[0].data, login, error)) << error;
    return login;
}

// Runs frames of the game until done() holds; false after 20 s.
template <typename Done>
bool runFramesUntil(Done done) {
    return runUntil([] { Game_Timer(currentGame); }, done);
}

class Login : public ::testing::Test {
protected:
    Login() {
        recordUniverseEvents(false);
        resetLoginInfo();
        for (TString& host : loginHosts) host = "";
        createGame();
        worldCalls().clear();
    }
    ~Login() override {
        deleteGame();
        resetLoginInfo();
        for (TString& host : loginHosts) host = "";
        loginPort = 14900;
    }

    RecordingWorld world;
    // The world's host, which also takes the message boxes, recorded by their titles.
    struct BoxHost final : WorldHost {
        bool showMessageBox(const TString& title, const TString&, bool) override {
            worldCalls().push_back("showMessageBox " + str(title));
            return true;
        }
    } host_;
    ScopedSeam<HostProgram> hostSeam_{host_};
    struct RecordingAlert : PlatformShell {
        void showNoInternetAlert() override { worldCalls().push_back("showNoInternetAlert"); }
    } alert_;
    ScopedSeam<PlatformShell> shell_{alert_};
    testing_support::LogCapture log;
};

TEST_F(Login, ConnectMakesTheFoldersAndSendsLoginThenLanguageInTwoFrames) {
    ProtocolPeer peer(peerOptions());
    peer.expectPackets(2);
    ASSERT_TRUE(peer.listen());
    selectLoginAccount("Bob");
    setLoginPassword("pw");
    ASSERT_TRUE(server_change::connectToServer("Main", "127.0.0.1", peer.port()));
    for (const char* folder : {"levels", "levels/images", "levels3d"}) {
        struct stat info {};
        EXPECT_EQ(stat((world.userFolder() + folder).c_str(), &info), 0) << folder;
        EXPECT_TRUE(S_ISDIR(info.st_mode)) << folder;
    }
    ASSERT_TRUE(runFramesUntil([&] { return peer.waitDone(0); }));
    EXPECT_EQ(log.texts("net"), (std::vector<std::string>{"Connecting to the game server...", "Done."}));
    // The peer reads the first frame as the plain zlib frame of compression mode 3: the login
    // goes alone; the language and the base package's request follow in one frame or two, as
    // the network thread takes them (counted below, once all three arrived).
    const LoginPacket login = loginOf(peer);
    EXPECT_EQ(login.protocol, "K3D04048");
    EXPECT_EQ(login.account, "Bob");
    EXPECT_EQ(login.password, "pw");
    EXPECT_EQ(login.tokens, (std::vector<std::string>{"iphone", str(getSystemID(0)), str(getSystemID(1)), "",
                                                      str(getSystemID(3))}));
    // Then the request for the base package's manifest, sent at every connect.
    ASSERT_TRUE(runFramesUntil([&] { return peer.received().size() >= 3; }));
    ASSERT_EQ(peer.received().size(), 3u);
    EXPECT_GE(peer.framesReceived(), 2);
    EXPECT_LE(peer.framesReceived(), 3);
    EXPECT_EQ(peer.received()[1].id, 37);
    EXPECT_EQ(peer.received()[1].data, getCurrentLanguageName());
    EXPECT_EQ(peer.received()[2].id, 23);
    EXPECT_EQ(peer.received()[2].data, "basepackage.kupd");
    EXPECT_EQ(str(settingsNetwork().accountName()), "Bob");
    for (const std::string& line : log.texts()) EXPECT_EQ(line.find("pw"), std::string::npos) << line;
}

TEST_F(Login, ALongAccountIsCutTo223Bytes) {
    ProtocolPeer peer(peerOptions());
    peer.expectPackets(2);
    ASSERT_TRUE(peer.listen());
    setLoginAccountName(TString(std::string(300, 'a').c_str()));
    ASSERT_TRUE(server_change::connectToServer("Main", "127.0.0.1", peer.port()));
    ASSERT_TRUE(runFramesUntil([&] { return peer.waitDone(0); }));
    EXPECT_EQ(peer.received()[0].data.substr(8, 1), "\xff");
    EXPECT_EQ(loginOf(peer).account, std::string(223, 'a'));
}

TEST_F(Login, NoHostOrNoPortSendsNothingAndStartsNoThread) {
    log.clear();
    for (int port : {0, -5}) {
        server_change::targetHost = "127.0.0.1";
        server_change::targetPort = port;
        TClient client(asLocalPlayer(world.localPlayer), asPlayer(world.localPlayer));
        EXPECT_TRUE(client.hasFailedFlag());
        EXPECT_EQ(str(client.disconnectMessage), "The connection could not be established.");
        EXPECT_FALSE(isNetworkThreadRunning());
        EXPECT_EQ(client.getSocket(), nullptr);
    }
    server_change::targetHost = "";
    server_change::targetPort = 14900;
    TClient client(asLocalPlayer(world.localPlayer), asPlayer(world.localPlayer));
    EXPECT_TRUE(client.hasFailedFlag());
    EXPECT_EQ(client.getSocket(), nullptr);
    for (const std::string& line : log.texts("net")) EXPECT_NE(line, "Connecting to the game server...");
}

// The whole road: a guest login to the login server, which answers as a login server does and
// sends the client on; the next frame clears the world and logs in to the game server.
TEST_F(Login, GuestLoginThenTheServerSwitchOfTheNextFrame) {
    ProtocolPeer loginServer(peerOptions());
    ProtocolPeer gameServer(peerOptions());
    ASSERT_TRUE(loginServer.listen());
    ASSERT_TRUE(gameServer.listen());
    loginServer.expectPackets(2).send(25, "!").send(190, "").send(
        178, "x,Main,127.0.0.1," + std::to_string(gameServer.port()));
    gameServer.expectPackets(2);
    loginHosts[0] = "127.0.0.1";
    loginPort = loginServer.port();
    selectLoginAccount("Bob");
    setLoginPassword("pw");

    ASSERT_TRUE(connectToLoginServer());
    EXPECT_EQ(isOfflineOrLoginServer(), 1);
    ASSERT_TRUE(runFramesUntil([&] { return gameServer.waitDone(0); }));
    EXPECT_TRUE(loginServer.failures().empty()) << ::testing::PrintToString(loginServer.failures());
    EXPECT_TRUE(gameServer.failures().empty()) << ::testing::PrintToString(gameServer.failures());

    const LoginPacket atLogin = loginOf(loginServer);
    EXPECT_EQ(atLogin.account, "guest");
    EXPECT_EQ(atLogin.password, str(loginPassword()));
    EXPECT_FALSE(atLogin.password.empty());
    EXPECT_EQ(str(settingsNetwork().accountName()), "guest");
    EXPECT_EQ(loginOf(gameServer).account, "guest");

    EXPECT_EQ(str(currentServerName()), "Main");
    EXPECT_EQ(isOfflineOrLoginServer(), 0);
    EXPECT_TRUE(loginServer.waitClientClosed(20));
    // Each connect clears the world first (the host hears of it).
    EXPECT_EQ(worldCallsStartingWith({"event onServer", "event onConnecting", "host_onGameWorldCleared"}),
              (std::vector<std::string>{"event onConnectingToServer", "host_onGameWorldCleared",
                                        "event onServerLogin", "event onServerListerConnect",
                                        "event onConnectingToServer", "host_onGameWorldCleared"}));
    EXPECT_EQ(str(recentAccountNames().get(0)), "Bob");
}

TEST_F(Login, AFailedConnectMovesToTheNextLoginHost) {
    ProtocolPeer peer(peerOptions());
    peer.expectPackets(2);
    ASSERT_TRUE(peer.listen());
    loginHosts[0] = "a.invalid";
    loginHosts[1] = "b.invalid";
    loginHosts[2] = "127.0.0.1";
    loginPort = peer.port();
    ASSERT_TRUE(connectToLoginServer());
    ASSERT_TRUE(runFramesUntil([&] { return peer.waitDone(0); }));
    EXPECT_EQ(str(server_change::targetHost), "127.0.0.1");
    EXPECT_EQ(loginOf(peer).account, "guest");
}

TEST_F(Login, NoHostAnsweringTakesAGuestOffline) {
    // A port that was listening a moment ago refuses now.
    int refusing = 0;
    {
        ProtocolPeer peer(peerOptions());
        ASSERT_TRUE(peer.listen());
        refusing = peer.port();
    }
    setDataFolders(TString(KELNO_BUILD_DATA_DIR "/"), TString(world.userFolder().c_str()));
    scanFolderStructure();
    static TKelnoVar* player = nullptr;
    static TList weapons;
    player = world.localPlayer;
    weapons.clear();
    struct WorldLocalPlayer : testing_support::ForwardingLocalPlayers {
        TKelnoVar* localPlayer() override { return player; }
    } localPlayer;
    ScopedSeam<ScriptLocalPlayers> localPlayerSeam(localPlayer);
    // The weapons are the test's list; a weapon given is only recorded.
    struct RecordedWeapons : LocalPlayerWeapons {
        TList* playerWeapons() override { return &weapons; }
        TKelnoVar* addWeapon(const TString& name, const TString&) override {
            worldCalls().push_back("addWeapon " + str(name));
            return nullptr;
        }
    } weaponLists;
    ScopedSeam<LocalPlayerWeapons> weaponSeam(weaponLists);
    loginHosts[0] = "127.0.0.1";
    loginPort = refusing;
    ASSERT_TRUE(connectToLoginServer());
    ASSERT_TRUE(runFramesUntil([] { return !worldCallsStartingWith({"showNoInternetAlert"}).empty(); }));
    EXPECT_EQ(currentClient(), nullptr);
    EXPECT_EQ(str(currentServerName()), "Offline");
    // The demo set's offline weapons were given to the player.
    EXPECT_EQ(worldCallsStartingWith({"addWeapon"}),
              (std::vector<std::string>{"addWeapon games/BombMaze", "addWeapon games/Pool",
                                        "addWeapon games/Shooter", "addWeapon games/Tennis",
                                        "addWeapon OfflineStart", "addWeapon tools/Lantern"}));
    ZipArchive::forgetOpenArchive();
    clearFileIndex();
}

}  // namespace

}  // namespace login_test
