#include <gtest/gtest.h>

#include <clocale>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "actors/TServerPlayer.h"
#include "anim/StandardAnimations.h"
#include "base/FileSystem.h"
#include "base/LogForwarding.h"
#include "base/TStringList.h"
#include "base/hooks.h"
#include "client/Host.h"
#include "client/settings/ClientOptions.h"
#include "client/settings/LoginInfo.h"
#include "graphics/TDrawingPanelPort.h"
#include "graphics/TWindow.h"
#include "graphics/hooks.h"
#include "level/TileDefinitions.h"
#include "net/Lookups.h"
#include "net/ServerChange.h"
#include "net/SocialLists.h"
#include "net/TClient.h"
#include "net/TStreamSocket.h"
#include "net/UrlCache.h"
#include "net/hooks.h"
#include "player/PlayerForNet.h"
#include "player/TPlayer.h"
#include "script/TKelnoVar.h"
#include "script/TScriptState.h"
#include "script/TScriptUniverse.h"
#include "session/Connection.h"
#include "session/Game.h"
#include "session/Session.h"
#include "session/tests/ClientStates.h"
#include "session/tests/ClientTestSupport.h"
#include "session/tests/PeerClient.h"
#include "testing/ScopedSeam.h"
#include "testing/StringHelpers.h"
#include "view/PlayerView.h"

// Everything below is local to this file (the tests build in unity batches).
namespace game_test {

namespace {

using client_test::calls;
using client_test::callsStartingWith;
using client_test::ClientFixture;
using testing_support::bytes;

class Game : public ClientFixture {
protected:
    void SetUp() override {
        ClientFixture::SetUp();
        machineServices().initScripting();
        ASSERT_NE(currentUniverse, nullptr);
        addLocalPlayer();
        calls().clear();
    }
    void TearDown() override {
        clearSocialLists();
        ClientFixture::TearDown();
    }
    static void clearSocialLists() {
        for (TStringList* list : {&buddyAccounts(), &mutedAccounts(), &ignoredAccounts()}) list->clear();
        initStaffTags();
        setPlayerListIcon(0);
    }
    void writeFile(const std::string& path, const std::string& text) {
        createFoldersForFile(TString(path.c_str()));
        ASSERT_TRUE(saveBytesToFile(TString(path.c_str()), text.data(), static_cast<int>(text.size()), 0));
    }
};

// What the player and the world hold, as one line: its tile buffers and whether they wait for a
// redraw, its hearts, whether a standard animation name is replaced and the first ground height.
std::string gameState() {
    auto* player = dynamic_cast<TPlayer*>(localPlayer());
    return "tile buffers " + std::to_string(PlayerView::of(*player).tileBufferCount()) + ", redraw " +
           std::to_string(PlayerView::of(*player).redrawPending) + ", hearts " +
           std::to_string(player->getHP()) + ", standard replaced " +
           std::to_string(!(standardAniReplacement(0) == standardAniName(0))) + ", heights " +
           std::to_string(static_cast<int>(tiledefs::groundHeights[0]));
}

// The player's icon marks as the game is built: "player-list icon changed: " and the game state.
struct IconMarks final : PlayerForNet {
    void markPlayerListIconChanged() override {
        client_test::record("player-list icon changed: " + gameState());
        PlayerView::of(*dynamic_cast<TPlayer*>(localPlayer())).redrawPending = false;
    }
};

TEST_F(Game, TheFirstGameIsBuiltOnceInOrder) {
    tiledefs::mainTileset = TString();
    // Values none of the steps gives: no tile buffers, hearts no respawn sets (they are whole), a
    // replaced standard animation name and a changed ground height.
    auto* player = dynamic_cast<TPlayer*>(localPlayer());
    ASSERT_NE(player, nullptr);
    player->setHP(1.5);
    setStandardAniReplacement(0, TString("stand"));
    tiledefs::groundHeights[0] = -7;
    // Lists the game replaces: the account lists from their files, the staff tags.
    writeFile(userFolder() + "buddyaccounts.txt", "Ann\n");
    writeFile(userFolder() + "mutedaccounts.txt", "Bob\ncarl\n");
    buddyAccounts().add("zoe");
    setStaffTags("Mods)");
    // The icons come between the two tile-buffer steps: the second one asks for a redraw again.
    // A chosen icon past the three names moves to the last one, which the player is told of.
    setPlayerListIcon(5);
    IconMarks icons;
    ScopedSeam<NetLocalPlayer> iconsSeam(icons);
    TGame* game = createGame();
    // The tile buffers, the icons, the tile buffers again and the respawn in place, then the
    // standard animation names and the ground heights back to their defaults, then the lists.
    EXPECT_EQ(calls(), (std::vector<std::string>{
                           "player-list icon changed: tile buffers 1, redraw 1, hearts 1.500000, "
                           "standard replaced 1, heights -7"}));
    EXPECT_EQ(PlayerView::of(*player).tileBufferCount(), 1);
    EXPECT_TRUE(PlayerView::of(*player).redrawPending);
    EXPECT_EQ(chosenPlayerListIcon(), 2);
    EXPECT_EQ(bytes(playerListIconNames().joinTokens()), "Online,Away,DND");
    EXPECT_EQ(bytes(buddyAccounts().joinTokens()), "ann");
    EXPECT_EQ(bytes(mutedAccounts().joinTokens()), "bob,carl");
    EXPECT_EQ(ignoredAccounts().count(), 0);
    EXPECT_TRUE(isStaffGuild("RC"));
    EXPECT_FALSE(isStaffGuild("Mods"));

    // The game's defaults chose the main tileset of the player's level.
    EXPECT_EQ(bytes(tiledefs::mainTileset), bytes(tiledefs::defaultTileset()));
    calls().clear();
    // The lists are read once: a second request keeps the game and what the lists hold.
    buddyAccounts().add("yves");
    EXPECT_EQ(createGame(), game);
    EXPECT_TRUE(calls().empty());
    EXPECT_EQ(buddyAccounts().count(), 2);
}

TEST_F(Game, AGameMadeWhileOneExistsRebuildsTheViewsFirst) {
    createGame();
    // The player's views go: the next game's first step builds them again, before the icons.
    auto* player = dynamic_cast<TPlayer*>(localPlayer());
    ASSERT_NE(player, nullptr);
    PlayerView::of(*player).freeTileBuffers();
    setPlayerListIcon(5);
    IconMarks icons;
    ScopedSeam<NetLocalPlayer> iconsSeam(icons);
    calls().clear();
    TGame second;
    ASSERT_FALSE(calls().empty());
    EXPECT_EQ(calls().front().rfind("player-list icon changed: tile buffers 1, redraw 1,", 0), 0u)
        << calls().front();
    // And after the icons the tile buffers once more.
    EXPECT_EQ(PlayerView::of(*player).tileBufferCount(), 1);
    EXPECT_TRUE(PlayerView::of(*player).redrawPending);
}

TEST_F(Game, TheDestructorFreesViewsStopsSoundAndDropsTheMissionGroup) {
    createGame();
    auto* missionGroup = new TKelnoVar(TString("MissionGroup"));
    currentUniverse->addObject(missionGroup);
    ASSERT_EQ(currentUniverse->findVar("MissionGroup"), missionGroup);
    // The player's view has a tile buffer; the sound's stop tells whether it is gone by then.
    static TPlayer* viewer = nullptr;
    viewer = dynamic_cast<TPlayer*>(localPlayer());
    ASSERT_NE(viewer, nullptr);
    PlayerView::of(*viewer).initTileBuffers();
    struct ViewsAtSoundStop : client_test::RecordingShell {
        void shutdownSound() override {
            client_test::record(PlayerView::of(*viewer).tileBufferCount() == 0 ? "shutdownSound, views freed"
                                                                               : "shutdownSound");
        }
    } sound;
    ScopedSeam<PlatformShell> soundSeam(sound);
    calls().clear();
    deleteGame();
    EXPECT_EQ(currentGame, nullptr);
    EXPECT_EQ(calls(), (std::vector<std::string>{"shutdownSound, views freed"}));
    EXPECT_EQ(currentUniverse->findVar("MissionGroup"), nullptr);
}

TEST_F(Game, TheWebPageOpensAtOnceOffline) {
    TGame* game = createGame();
    calls().clear();
    game->openKelnoURL("/accounts/login.php");
    EXPECT_EQ(calls(), (std::vector<std::string>{"host_openURL /accounts/login.php 0"}));
    EXPECT_EQ(game->webRequestTime, 0);
}

TEST_F(Game, OnlineTheServerGetsARandomCookieFirst) {
    TGame* game = createGame();
    client_test::PeerClient server;
    ASSERT_NE(server.open(asLocalPlayer(localPlayer()), 1), nullptr);
    calls().clear();
    clock.setAbsoluteTime(7000.5);
    game->openKelnoURL("/accounts/login.php");
    const std::string cookie = bytes(game->webCookie);
    EXPECT_TRUE(std::regex_match(cookie, std::regex("[0-9a-f]{32}"))) << cookie;
    EXPECT_TRUE(calls().empty());
    const auto sent = server.sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].id, 154);
    EXPECT_EQ(sent[0].data, "KelnoEngine,lister,setcookie,account1," + cookie);
    EXPECT_EQ(game->webRequestTime, 7000.5);
    EXPECT_EQ(bytes(game->webPage), "/accounts/login.php");

    // Not a digest of the time: the same request time gives another cookie.
    game->openKelnoURL("/accounts/login.php");
    EXPECT_NE(bytes(game->webCookie), cookie);
}

// A real client that records where the frame flushes it.
class FlushRecordingClient : public TClient {
public:
    using TClient::TClient;
    void flush() override {
        client_test::record("flush");
        TClient::flush();
    }
};

// The probe packet's handler: where the frame dispatches what the peer sent.
void recordProbePacket(TClient&, const TString& data) {
    client_test::record("packet " + bytes(data));
}

// A player near the local one that announced a datagram port, so that every poll without a
// datagram counts as silence.
class DatagramNeighbour {
public:
    DatagramNeighbour() { neighbours().add(&neighbour_); }
    ~DatagramNeighbour() { neighbours().clear(); }

private:
    static TList& neighbours() {
        static TList list;
        return list;
    }
    TKelnoVar neighbour_{TString("neighbour")};
    struct NeighbourMap : NetLocalPlayer {
        TList* mapPlayers(TPlayer* player) override { return player ? &neighbours() : nullptr; }
    } localPlayer_;
    ScopedSeam<NetLocalPlayer> localPlayerSeam_{localPlayer_};
    struct AnnouncedPorts : NetActors {
        int datagramPort(TServerPlayer* player) override { return player ? 14900 : 0; }
    } actors_;
    ScopedSeam<NetActors> actorSeam_{actors_};
};

class GameTimer : public Game {
protected:
    void SetUp() override {
        Game::SetUp();
        game = createGame();
        // A login record whose held nickname the frame moves to a fresh buffer: whether it has
        // after the frame.
        setLoginNickname("Kay");
        heldNickname() = loginInfoHeldText(0);
        calls().clear();
    }
    static TString& heldNickname() {
        static TString& held = *new TString;
        return held;
    }
    static std::string loginRecordState() {
        return loginInfoHeldText(0).sharesBufferWith(heldNickname()) ? "record kept" : "record renewed";
    }
    void TearDown() override {
        heldNickname() = TString();
        Game::TearDown();
    }
    // The tile definitions' reload marked for the frame: the page's opening records first that
    // the reload is done.
    void markTileDefinitionsForReload() {
        tiledefs::markTileDefinitionsReload();
        reloadHostSeam_.emplace(reloadHost_);
    }
    struct ReloadWatchingHost : client_test::RecordingHost {
        void openURL(const TString& url, bool flag) override {
            if (!tiledefs::tileDefinitionsReloadMarked()) client_test::record("tile definitions reloaded");
            RecordingHost::openURL(url, flag);
        }
    } reloadHost_;
    std::optional<ScopedSeam<HostProgram>> reloadHostSeam_;
    // A web page whose delay has passed, which the timer opens in its place among the steps:
    // the opening it records.
    std::string dueWebPage() {
        game->webPage = "http://www.example.com/page";
        game->webCookie = "c00k1e";
        game->webRequestTime = clock.absoluteTime() - 1;
        return "host_openURL " + bytes(buildWebPageUrl("account1", "c00k1e", "http://www.example.com/page")) +
               " 0";
    }
    TGame* game = nullptr;
};

TEST_F(GameTimer, StepsInOrder) {
    // A real client logged in to the loopback peer, which sends it one packet: the packet's
    // handler shows the dispatch, the datagram poll takes the silence to the warning's limit, and
    // the client records its flush.
    client_test::PacketProbe probe(recordProbePacket);
    ASSERT_TRUE(probe.registered());
    clientOptions().noUdp = false;
    client_test::PeerClient server;
    FlushRecordingClient* client = server.open<FlushRecordingClient>(asLocalPlayer(localPlayer()), 0);
    ASSERT_NE(client, nullptr);
    server.peer().send(client_test::PacketProbe::id, "hello").sendFrame();
    ASSERT_TRUE(client_test::waitForReceivedPackets(1));
    DatagramNeighbour neighbour;
    client->udpPort = 14901;
    client->udpSilentPolls = 1199;
    const std::string page = dueWebPage();
    calls().clear();
    markTileDefinitionsForReload();
    Game_Timer(game);
    client_test::record(loginRecordState());
    EXPECT_EQ(calls(), (std::vector<std::string>{
                           "packet hello",
                           "showMessageBox Warning|It seems that the UDP protocol is not working, it "
                           "might be better to disable UDP in the options|0",
                           "updateMusic", "updateMicrophoneQuality", "frameTimer player1", "flush",
                           "tile definitions reloaded", page, "record renewed"}));
}

// The URL cache is written by the frame once its due time has come, and not before.
TEST_F(GameTimer, WritesTheUrlCacheOnceDue) {
    const TString file = getUserFolder() + "URLCACHE.txt";
    TURLCache::setLastModified("http://example.com/a.png", "Mon, 01 Jan 2024 00:00:00 GMT");
    clock.advance(TURLCache::saveDelay - 0.5);
    Game_Timer(game);
    EXPECT_FALSE(isRegularFile(file));
    clock.advance(0.5);
    Game_Timer(game);
    EXPECT_TRUE(isRegularFile(file));
}

TEST_F(GameTimer, WithoutAConnectionTheOtherStepsStillRun) {
    const std::string page = dueWebPage();
    markTileDefinitionsForReload();
    Game_Timer(game);
    client_test::record(loginRecordState());
    EXPECT_EQ(calls(),
              (std::vector<std::string>{"updateMusic", "updateMicrophoneQuality", "frameTimer player1",
                                        "tile definitions reloaded", page, "record renewed"}));
}

// The lines of the dropped connect requests in the log.
size_t droppedConnectRequests(const testing_support::LogCapture& log) {
    size_t count = 0;
    for (const std::string& line : log.texts("net")) count += line.rfind("Server connect request", 0) == 0;
    return count;
}

TEST_F(GameTimer, TheServersConnectRequest) {
    struct Case {
        const char* text;
        std::string connect;  // the current client's server afterwards; empty: none
        bool logged;
    };
    // The connects go to ports of 127.0.0.1, where they are refused or never answered.
    const Case cases[] = {
        {"x,Main,127.0.0.1,14802", "Main|127.0.0.1|14802", false},
        {"x,\"3 Dev\",127.0.0.1,1", "3 Dev|127.0.0.1|1", false},
        {"Main,127.0.0.1,14802", "", false},
        {"", "", false},
        {"x,Main,127.0.0.1,garbage", "", true},
        {"x,Main,127.0.0.1,0", "", true},
        {"x,Main,127.0.0.1,65536", "", true},
        {"x,Main,127.0.0.1,4294981698", "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        delete currentClient();
        hostState().hostedMode = false;
        log.clear();
        pendingServerConnect = c.text;
        Game_Timer(game);
        EXPECT_EQ(client_test::currentConnect(), c.connect);
        EXPECT_EQ(bytes(pendingServerConnect), "");
        EXPECT_EQ(droppedConnectRequests(log), c.logged ? 1u : 0u);
    }
    delete currentClient();
}

TEST_F(GameTimer, QueuedLogRecordsReachScriptsEveryFrame) {
    int delivered = 0;
    static int* counter = nullptr;
    counter = &delivered;
    struct Catcher : ScriptEvents {
        bool catchesLogMessages() override { return true; }
        void deliverLogRecord(const TLogRecord&) override { ++*counter; }
    } catcher;
    ScopedSeam<ScriptEvents> script(catcher);
    queueLogRecord("hello", 0, 0, 0, "scripts");
    Game_Timer(game);
    EXPECT_EQ(delivered, 1);
}

TEST_F(GameTimer, StatisticsRollOverOnTheWholeSecond) {
    // The first run rolls over at once: the first second reads 0.
    clock.setAbsoluteTime(40.5);
    frameCounter = 7;
    Game_Timer(game);
    EXPECT_EQ(lastStatSecond, 40);
    EXPECT_EQ(framesPerSecond, 7);
    EXPECT_EQ(frameCounter, 0);

    clock.setAbsoluteTime(41.2);
    Game_Timer(game);
    EXPECT_EQ(lastStatSecond, 41);

    // During second 41: two drawn frames, 1200 bytes in and 300 out.
    exchangeBytesReceived(1200);
    exchangeBytesSent(300);
    clock.setAbsoluteTime(41.6);
    Game_Draw(game);
    Game_Draw(game);
    Game_Timer(game);
    EXPECT_EQ(lastStatSecond, 41);
    EXPECT_EQ(bytesReceivedPerSecond, 0);

    // 41.99995 already counts as second 42.
    clock.setAbsoluteTime(41.99995);
    Game_Timer(game);
    EXPECT_EQ(lastStatSecond, 42);
    EXPECT_EQ(framesPerSecond, 2);
    EXPECT_EQ(bytesReceivedPerSecond, 1200);
    EXPECT_EQ(bytesSentPerSecond, 300);
    EXPECT_EQ(frameCounter, 0);
}

TEST_F(GameTimer, TheNetworkCountsAreTakenOnceEach) {
    clock.setAbsoluteTime(10.2);
    Game_Timer(game);
    // Taken (exchanged with 0) in a frame of second 10, counted once at the roll-over.
    exchangeBytesReceived(500);
    clock.setAbsoluteTime(10.6);
    Game_Timer(game);
    EXPECT_EQ(getBytesReceived(), 0);
    clock.setAbsoluteTime(11.1);
    Game_Timer(game);
    EXPECT_EQ(bytesReceivedPerSecond, 500);
    exchangeBytesReceived(100);
    clock.setAbsoluteTime(12.1);
    Game_Timer(game);
    EXPECT_EQ(bytesReceivedPerSecond, 100);
}

class NetworkStep : public GameTimer {
protected:
    struct ConnectionHost : client_test::RecordingHost {
        void setConnectionMessage(const TString& m) override {
            client_test::record("host_setConnectionMessage " + bytes(m));
        }
    } connectionHost_;
    std::optional<ScopedSeam<HostProgram>> connectionHostSeam_;
    void SetUp() override {
        GameTimer::SetUp();
        clock.setUnixTime(1700000000);
        // The disconnect handling tells the host, and logs in again (the relogin's account).
        connectionHostSeam_.emplace(connectionHost_);
    }
    void TearDown() override {
        // A real client a failed case left.
        delete currentClient();
        resetPacedRelogin();
        resetLoginInfo();
        GameTimer::TearDown();
    }
    // A real client whose connect stays pending (state 4) while the fixture lives: the step
    // has a connection to work with, and nothing arrives on it.
    TClient* connectPending() {
        TClient* client = pendingListener_.open(asLocalPlayer(localPlayer()));
        EXPECT_NE(client, nullptr);
        return client;
    }
    client_test::PendingListener pendingListener_;
};

TEST_F(NetworkStep, NothingWithoutAConnectionOrAUniverse) {
    networkStep(game);
    EXPECT_TRUE(calls().empty());

    connectPending();
    TScriptUniverse* saved = currentUniverse;
    currentUniverse = nullptr;
    networkStep(game);
    currentUniverse = saved;
    EXPECT_TRUE(calls().empty());
}

TEST_F(NetworkStep, AReconnectRestoresTheHostedPrefix) {
    for (bool hosted : {false, true}) {
        SCOPED_TRACE(hosted);
        delete currentClient();
        connectPending();
        // The last server is the pending listener's: the new client's connect stays pending too.
        server_change::lastServerName = "Main";
        server_change::targetHost = "127.0.0.1";
        server_change::targetPort = pendingListener_.port();
        hostState().hostedMode = hosted;
        server_change::reconnectRequested = true;
        networkStep(game);
        const std::string target = "127.0.0.1|" + std::to_string(pendingListener_.port());
        EXPECT_EQ(client_test::currentConnect(), (hosted ? "3 Main|" : "Main|") + target);
        // The new client took the request, and the step went on with it.
        EXPECT_FALSE(server_change::reconnectRequested);
        ASSERT_NE(currentClient(), nullptr);
        EXPECT_FALSE(currentClient()->hasFailedFlag());
    }
}

// The moved flags of the remote players, as a packet handler sees them.
void recordClearedFlags(TClient&, const TString&) {
    std::string cleared;
    for (auto& entry : client_test::remotePlayers()) {
        auto* player = dynamic_cast<TServerPlayer*>(entry.first);
        if (player && !player->movedFlag) cleared += " " + bytes(player->name);
    }
    client_test::record("packet cleared:" + cleared);
}

TEST_F(NetworkStep, UpdatedFlagsAreClearedBeforeDispatch) {
    client_test::PacketProbe probe(recordClearedFlags);
    ASSERT_TRUE(probe.registered());
    client_test::PeerClient server;
    ASSERT_NE(server.open(asLocalPlayer(localPlayer()), 0), nullptr);
    server.peer().send(client_test::PacketProbe::id, "x").sendFrame();
    ASSERT_TRUE(client_test::waitForReceivedPackets(1));
    TServerPlayer* other = addRemotePlayer("other", 5, true);
    other->movedFlag = true;
    other->idleTime = 1.0;
    // A waiting message keeps the entry known past the step, so that it can be read after.
    other->pmText = "unread";
    calls().clear();
    networkStep(game);
    EXPECT_EQ(calls().front(), "packet cleared: other");
    // No move came in the frame: the idle step runs the idle time up.
    EXPECT_DOUBLE_EQ(other->idleTime, 1.05);
}

TEST_F(NetworkStep, TheConnectTimeOutIsFiveSeconds) {
    // A real connect that the listener never answers, started at 100.
    client_test::PendingListener listener;
    clock.setAbsoluteTime(100.0);
    TClient* client = listener.open(asLocalPlayer(localPlayer()));
    ASSERT_NE(client, nullptr);
    ASSERT_EQ(client->socketState(), 4);
    EXPECT_EQ(client->connectStartTime, 100.0);
    clock.setAbsoluteTime(104.9);
    networkStep(game);
    EXPECT_TRUE(callsStartingWith({"host_setConnectionMessage"}).empty());
    ASSERT_EQ(currentClient(), client);
    EXPECT_FALSE(client->hasFailedFlag());
    EXPECT_EQ(client->socketState(), 4);

    calls().clear();
    clock.setAbsoluteTime(105.0);
    networkStep(game);
    // The connect is closed (state 2, which only a failed connect gives) and the closed
    // connection's handling deletes the client, told to the host as a failed connect.
    EXPECT_EQ(callsStartingWith({"host_setConnectionMessage"}),
              (std::vector<std::string>{"host_setConnectionMessage Couldn't connect to the server"}));
    EXPECT_EQ(currentClient(), nullptr);
}

TEST_F(NetworkStep, TheUdpWarningComesOnce) {
    // A real client with its datagram socket (its port stays -1 here: nothing is polled).
    clientOptions().noUdp = false;
    client_test::PeerClient server;
    TClient* client = server.open(asLocalPlayer(localPlayer()), 0);
    ASSERT_NE(client, nullptr);
    ASSERT_NE(client->udpSocket, nullptr);
    client->udpSilentPolls = 1199;
    networkStep(game);
    EXPECT_TRUE(callsStartingWith({"showMessageBox"}).empty());

    for (int i = 0; i < 3; ++i) {
        client->udpSilentPolls = client->udpSilentPolls < 0 ? -1 : 1200;
        networkStep(game);
    }
    EXPECT_EQ(
        callsStartingWith({"showMessageBox"}),
        (std::vector<std::string>{"showMessageBox Warning|It seems that the UDP protocol is not working, it "
                                  "might be better to disable UDP in the options|0"}));
    EXPECT_EQ(client->udpSilentPolls, -1);
}

TEST_F(NetworkStep, PlayersThatLeftAreRemovedAfterFiveSeconds) {
    int64_t now = 1700000000;
    TServerPlayer* waiting = addRemotePlayer("waiting", 100001, false);
    waiting->pmText = "hi";
    waiting->leaveTime = now - 100;
    TServerPlayer* announced = addRemotePlayer("announced", 100000, false);
    announced->leaveTime = now - 6;
    TServerPlayer* quiet = addRemotePlayer("quiet", 99999, false);
    quiet->leaveTime = now - 6;
    TServerPlayer* recent = addRemotePlayer("recent", 100002, false);
    recent->leaveTime = now - 5;

    connectPending();
    networkStep(game);
    EXPECT_EQ(callsStartingWith({"remote player deleted"}),
              (std::vector<std::string>{"remote player deleted quiet", "remote player deleted announced"}));
    ASSERT_EQ(knownPlayers().count(), 2);
    EXPECT_EQ(knownPlayers().get(0), waiting);
    EXPECT_EQ(knownPlayers().get(1), recent);
}

TEST_F(NetworkStep, LogoutEventFollowsTheIdRule) {
    int64_t now = 1700000000;
    static std::vector<std::pair<TKelnoVar*, int>> events;
    events.clear();
    TServerPlayer* high = addRemotePlayer("high", 100000, false);
    high->leaveTime = now - 10;
    TServerPlayer* low = addRemotePlayer("low", 99999, false);
    (void)low;
    low->leaveTime = now - 10;
    class Catcher : public TKelnoVar {
    public:
        using TKelnoVar::receiveEvent;
        using TKelnoVar::TKelnoVar;
        void receiveEvent(const TString& function, const TString& event, TKelnoVar* params) override {
            if (event.equalsNoCase("onPlayerLogout") && params && params->getArraySize() == 2) {
                events.emplace_back(params->getArrayCellObject(0),
                                    static_cast<int>(params->getArrayCellFloat(1)));
            }
            TKelnoVar::receiveEvent(function, event, params);
        }
    };
    auto* catcher = new Catcher(TString("catcher"));
    ASSERT_TRUE(catcher->createScriptState()->catchEvent("universe", "onPlayerLogout", "onLogout"));
    connectPending();
    networkStep(game);
    catcher->destroy();
    delete catcher;
    // Only the id from 100000 is announced, with the player (a plain test object arrives as
    // its copy) and its id.
    ASSERT_EQ(events.size(), 1u);
    EXPECT_NE(events[0].first, nullptr);
    EXPECT_EQ(events[0].second, 100000);
}

}  // namespace

namespace {

// A software panel that notes each text it draws.
class TextPanel : public TDrawingPanelPixelBuffer {
public:
    TextPanel() : TDrawingPanelPixelBuffer(nullptr, 64, 64, 2, 0) {}
    void drawText(const TString& fontName, int size, const TString& style, int x, int y,
                  const uint8_t* characters, int count, int effectMode, const ColorF& colour, bool shadow,
                  int shadowX, int shadowY, const ColorF& shadowColour) override {
        texts.push_back({std::string(reinterpret_cast<const char*>(characters), static_cast<size_t>(count)),
                         bytes(fontName), size, bytes(style), x, y, colour, shadow, shadowColour});
    }
    struct Text {
        std::string text, font;
        int size;
        std::string style;
        int x, y;
        ColorF colour;
        bool shadow;
        ColorF shadowColour;
    };
    std::vector<Text> texts;
};

class GameDraw : public GameTimer {
protected:
    void SetUp() override {
        GameTimer::SetUp();
        window.width = 320;
        window.height = 480;
        window.landscape = true;
        setMainWindow(&window);
        setCurrentDrawingPanel(&panel);
    }
    void TearDown() override {
        setCurrentDrawingPanel(nullptr);
        setMainWindow(nullptr);
        GameTimer::TearDown();
    }
    TWindow window;
    TextPanel panel;
};

TEST_F(GameDraw, BothFlagsOffDrawOnlyThePlayersViews) {
    Game_Draw(game);
    Game_Draw(game);
    EXPECT_EQ(frameCounter, 2);
    EXPECT_EQ(calls(), (std::vector<std::string>{"drawView player1", "drawView player1"}));
    EXPECT_TRUE(panel.texts.empty());
}

TEST_F(GameDraw, AnEntryThatIsNoPlayerHasNoFrameOrView) {
    TKelnoVar plain(TString("plain"));
    localPlayers().add(&plain);
    Game_Timer(game);
    Game_Draw(game);
    localPlayers().remove(&plain);
    EXPECT_EQ(callsStartingWith({"frameTimer", "drawView"}),
              (std::vector<std::string>{"frameTimer player1", "drawView player1"}));
}

TEST_F(GameDraw, TheBandwidthLineOfTheLastSecond) {
    bytesReceivedPerSecond = 1200;
    bytesSentPerSecond = 300;
    showBandwidth = true;
    Game_Draw(game);
    ASSERT_EQ(panel.texts.size(), 1u);
    const TextPanel::Text& line = panel.texts[0];
    EXPECT_EQ(line.text, "b: 1200/300");
    EXPECT_EQ(line.font, "Arial");
    EXPECT_EQ(line.size, 24);
    EXPECT_EQ(line.style, "");
    // The landscape window is 480 x 320 to the game.
    EXPECT_EQ(line.x, 480 - 150);
    EXPECT_EQ(line.y, 320 - 60);
    EXPECT_TRUE(line.shadow);
    EXPECT_EQ(line.colour.r, 1.0f);
    EXPECT_EQ(line.colour.g, 1.0f);
    EXPECT_EQ(line.colour.b, 1.0f);
    EXPECT_EQ(line.colour.a, 1.0f);
    // A bright text gets the dark shadow.
    EXPECT_EQ(line.shadowColour.r, 0.0f);
    EXPECT_EQ(line.shadowColour.g, 0.0f);

    panel.texts.clear();
    window.landscape = false;
    Game_Draw(game);
    ASSERT_EQ(panel.texts.size(), 1u);
    EXPECT_EQ(panel.texts[0].x, 170);
    EXPECT_EQ(panel.texts[0].y, 420);
}

TEST_F(GameDraw, FramesPerSecondAtTheSamePlace) {
    framesPerSecond = 19;
    showFps = true;
    Game_Draw(game);
    ASSERT_EQ(panel.texts.size(), 1u);
    EXPECT_EQ(panel.texts[0].text, "fps: 19");
    EXPECT_EQ(panel.texts[0].x, 330);
}

TEST_F(GameDraw, TheScreenSizeFollowsTheTurnedMainWindow) {
    EXPECT_EQ(getScreenWidth(), 480);
    EXPECT_EQ(getScreenHeight(), 320);
    EXPECT_EQ(graphicsClient().screenSize().x, 480);
    window.landscape = false;
    EXPECT_EQ(getScreenWidth(), 320);
    EXPECT_EQ(getScreenHeight(), 480);
    setMainWindow(nullptr);
    EXPECT_EQ(getScreenWidth(), 0);
    EXPECT_EQ(getScreenHeight(), 0);
}

}  // namespace

namespace {

// The process locale is the program's business: the client never sets it, and its numbers keep
// the "C" form under a locale with a decimal comma.
TEST_F(GameTimer, TheNumericLocaleIsLeftAlone) {
    if (!std::setlocale(LC_NUMERIC, "de_DE.utf8")) GTEST_SKIP() << "no de_DE.utf8 locale here";
    createLocalPlayer();
    pendingServerConnect = "x,Main,127.0.0.1,14802";
    Game_Timer(game);
    const std::string after = std::setlocale(LC_NUMERIC, nullptr);
    const std::string number = bytes(TString(1.5));
    std::setlocale(LC_NUMERIC, "C");
    EXPECT_EQ(after, "de_DE.utf8");
    EXPECT_EQ(number, "1.5");
    EXPECT_EQ(client_test::currentConnect(), "Main|127.0.0.1|14802");
    delete currentClient();
}

}  // namespace

}  // namespace game_test
