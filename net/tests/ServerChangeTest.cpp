// The change of server and the clearing of the game world, on the recording world. The clients
// made here have port 0: they fail at once and nothing touches the network.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/TList.h"
#include "base/hooks.h"
#include "client/ConnectMessage.h"
#include "client/SessionState.h"
#include "client/TextMeasure.h"
#include "client/hooks.h"
#include "net/Lookups.h"
#include "net/ServerChange.h"
#include "net/TClient.h"
#include "net/tests/RecordingWorld.h"
#include "script/TKelnoVar.h"
#include "script/TScriptProperty.h"
#include "script/TScriptUniverse.h"
#include "script/TScriptUniverseProperties.h"

using namespace net_test;

namespace {

// Null for an unknown name. The properties found belong to no object, which is why the tests read
// and write them with a null object.
TScriptProperty* global(const char* name) {
    return TScriptUniverseProperties::get()->findProperty(name);
}

class ServerChange : public ::testing::Test {
protected:
    // Script events and frames are written to the same list as the world's calls, so a single
    // comparison can show the order among them. The body runs after `world` is built, so these
    // settings come on top of the ones the world makes.
    ServerChange() {
        recordUniverseEvents(true);
        platformHooks().beforeScriptTick = [] { worldCalls().push_back("tick"); };
    }
    RecordingWorld world;
};

// The prefix is one character and a blank, and it is cut off whatever the character; only "3" also
// selects 3D. "M" is too short to have one, "3Main" has no blank in second place, and in "  x" the
// first blank counts as the character.
TEST_F(ServerChange, NamePrefixesThreeDeeAndANewClientEachTime) {
    struct Case {
        const char* given;
        const char* stored;
        bool threeD;
    } cases[] = {
        {"3 Main", "Main", true}, {"a Main", "Main", false}, {"Main", "Main", false},
        {"M", "M", false},        {"3Main", "3Main", false}, {"  x", "x", false},
    };
    for (const Case& c : cases) {
        // The old client is marked: a new one starts unmarked (it may take the old one's address).
        if (TClient* before = currentClient()) before->storedNumber = 12345;
        worldCalls().clear();
        ASSERT_TRUE(server_change::connectToServer(c.given, "127.0.0.1", 0)) << c.given;
        ASSERT_NE(currentClient(), nullptr) << c.given;
        EXPECT_EQ(currentClient()->storedNumber, 0) << c.given;
        EXPECT_EQ(str(currentServerName()), c.stored) << c.given;
        EXPECT_EQ(server_change::server3D, c.threeD) << c.given;
        EXPECT_EQ(hostedMode(), c.threeD) << c.given;
        // A 3D server is passed to the host program and the tile setup is left out. Another server
        // gets tiles and a respawn; "host_connect" is in that filter although none is expected, so
        // that a stray one fails the comparison.
        if (c.threeD) {
            EXPECT_EQ(server_change::port3D, 1);
            EXPECT_EQ(worldCallsStartingWith({"host_connect"}),
                      std::vector<std::string>{"host_connect 127.0.0.1 1 0"});
            EXPECT_TRUE(worldCallsStartingWith({"loadServerTileDefs", "initTileBuffers"}).empty());
        } else {
            EXPECT_EQ(worldCallsStartingWith({"loadServerTileDefs", "initTileBuffers", "respawn", "host_connect"}),
                      (std::vector<std::string>{"loadServerTileDefs", "initTileBuffers localplayer",
                                                "respawn localplayer 1"}));
        }
    }
}

TEST_F(ServerChange, AnEmptyHostLeavesTheWorldAlone) {
    ASSERT_TRUE(server_change::connectToServer("Main", "127.0.0.1", 0));
    TClient* client = currentClient();
    // A mark on the client: clearing the world would reset it to false, so its survival shows that
    // the refusal came before any clearing. The empty list of calls shows that not even the
    // connecting event was raised.
    client->freezeIgnored = true;
    worldCalls().clear();
    EXPECT_FALSE(server_change::connectToServer("Other", "", 14900));
    EXPECT_TRUE(worldCalls().empty());
    EXPECT_EQ(currentClient(), client);
    EXPECT_EQ(str(currentServerName()), "Main");
    EXPECT_TRUE(client->freezeIgnored);
}

// The event gets the name as it was given, "a Main", and a script frame follows it before anything
// is taken down, so scripts can still react in the old world. Only afterwards are the dialog, the
// cursor and the ground changed. The stored name has lost its prefix.
TEST_F(ServerChange, StepsInOrder) {
    world.addOnlinePlayer("online");
    ASSERT_TRUE(server_change::connectToServer("Login", "127.0.0.1", 0));
    worldCalls().clear();
    ASSERT_TRUE(server_change::connectToServer("a Main", "game.invalid", 0));
    // Calls with other prefixes are filtered out, so this fixes the order of these steps among
    // themselves and not what may happen between them.
    const std::vector<std::string> steps = worldCallsStartingWith(
        {"event onConnectingToServer", "tick", "popDialog", "setCursorVisible", "resetGroundHeights", "loadServerTileDefs"});
    EXPECT_EQ(steps, (std::vector<std::string>{"event onConnectingToServer(\"a Main\",game.invalid,0)", "tick",
                                               "popDialog ServerListGui", "setCursorVisible 0", "resetGroundHeights",
                                               "loadServerTileDefs"}));
    EXPECT_EQ(str(server_change::targetHost), "game.invalid");
    EXPECT_EQ(server_change::targetPort, 0);
    EXPECT_EQ(str(server_change::lastServerName), "Main");
}

// Without the server list the cursor is still hidden; without a canvas neither step is taken.
TEST_F(ServerChange, WithoutCanvasOrServerListNothingIsPopped) {
    world.hasServerList = false;
    ASSERT_TRUE(server_change::connectToServer("Main", "127.0.0.1", 0));
    EXPECT_EQ(worldCallsStartingWith({"popDialog", "setCursorVisible"}), std::vector<std::string>{"setCursorVisible 0"});
    world.hasServerList = true;
    world.hasCanvas = false;
    worldCalls().clear();
    ASSERT_TRUE(server_change::connectToServer("Main", "127.0.0.1", 0));
    EXPECT_TRUE(worldCallsStartingWith({"popDialog", "setCursorVisible"}).empty());
}

// The values are first set to something other than what clearing leaves, so that each check below
// proves a reset. Players go before levels, and the local player is reset, not deleted.
TEST_F(ServerChange, ClearGameWorldInOrderAndItsValues) {
    world.addOnlinePlayer("online");
    world.addKnownPlayer("gone");
    TKelnoVar* level = world.makeObject("level");
    // A client that could not connect (no host): current all the same, it holds the state.
    TClient* client = new TClient(world.localPlayer);
    client->currentLevel = level;
    client->currentLevelName = "level.nw";
    client->packetLevel = level;
    client->freezeIgnored = true;
    client->loginStage = 5;
    screenEffectColour = ColorF{1, 0.5f, 0.25f, 1};
    gravity = 7;
    statusimage = "x.png";
    spritesimage = "y.png";
    currentServerName() = "Main";
    worldCalls().clear();

    server_change::clearGameWorld(false);
    // Compared without a filter: an added, missing or moved call fails here, so a new clearing
    // step has to be entered at its place.
    EXPECT_EQ(worldCalls(), (std::vector<std::string>{
                                "setCursorVisible 0", "deletePlayer gone", "deletePlayer online",
                                "resetForServerChange localplayer", "stopAllSoundEffects", "stopMidi", "clearLevels",
                                "clearWeaponCodeTable", "clearAnimationCache", "resetStandardAnimations",
                                "initStaffTags", "host_onGameWorldCleared", "resetGroundHeights"}));
    EXPECT_EQ(knownPlayers().count(), 0);
    EXPECT_EQ(currentUniverse->allPlayers->count(), 0);
    // The client outlives the clearing, so it must not go on pointing at levels of the old world.
    EXPECT_EQ(client->currentLevel, nullptr);
    EXPECT_EQ(str(client->currentLevelName), "");
    EXPECT_EQ(client->packetLevel, nullptr);
    EXPECT_FALSE(client->freezeIgnored);
    EXPECT_EQ(client->loginStage, 0);
    EXPECT_EQ(screenEffectColour.r, 0);
    EXPECT_EQ(screenEffectColour.a, 0);
    EXPECT_EQ(gravity, 2.0);
    EXPECT_EQ(str(statusimage), "state.png");
    EXPECT_EQ(str(spritesimage), "sprites.png");
    // This name is also what makes the server kind read as offline.
    EXPECT_EQ(str(currentServerName()), "Offline");
}

// What a server said at login, its clock and the announced file size outlive its client, through
// a change of server and through a lost connection cleared before the next one; the state the
// packets set for the world starts afresh with each client.
TEST_F(ServerChange, LoginNumberServerTimeAndFileSizeOutliveTheClient) {
    ASSERT_TRUE(server_change::connectToServer("Main", "127.0.0.1", 0));
    // The expected values fit characters that count as their code less 32, with seven bits a place
    // and the highest place first. "#" (35) is 3; "!   " is 1 shifted left by 21 bits, 2097152; "
    // !" is 1 in the last place.
    currentClient()->dispatch(25, "#");
    currentClient()->dispatch(42, "!   ");
    currentClient()->dispatch(84, "    !");
    currentClient()->dispatch(176, "");
    // The first round changes server while the old client lives. The second deletes the client
    // that round left behind and clears the world as after a disconnect, so the order of the two
    // values matters.
    for (bool lost : {false, true}) {
        if (lost) {
            delete currentClient();
            server_change::clearGameWorld(true);
        }
        ASSERT_TRUE(server_change::connectToServer("Other", "127.0.0.1", 0)) << lost;
        int32_t time = 0;
        EXPECT_TRUE(clientServerTime(time)) << lost;
        EXPECT_EQ(time, 2097152) << lost;
        EXPECT_EQ(server_change::serverLoginNumber, 3) << lost;
        EXPECT_EQ(server_change::largeFileSize, 1) << lost;
        // These two belong to the client and are back at their defaults on the new one.
        EXPECT_FALSE(currentClient()->freezeIgnored) << lost;
        EXPECT_FALSE(serverControlsMovement()) << lost;
    }
}

// Without a disconnect an object with rights 1 survives; after one it is removed, and rights 2 are
// needed to stay.
TEST_F(ServerChange, ClearingKeepsObjectsByRightsAfterADisconnectOnlyFromLevelTwo) {
    for (bool disconnect : {false, true}) {
        auto* one = new TKelnoVar("rights1");
        one->protectionLevel = 1;
        auto* two = new TKelnoVar("rights2");
        two->protectionLevel = 2;
        currentUniverse->addObject(one);
        currentUniverse->addObject(two);
        server_change::clearGameWorld(disconnect);
        // Looked up by name, because the pointer `one` may be dangling once the world was cleared.
        EXPECT_EQ(currentUniverse->findVar("rights1") != nullptr, !disconnect) << disconnect;
        EXPECT_NE(currentUniverse->findVar("rights2"), nullptr) << disconnect;
        // Removes the survivors, both below 3, so that the next round can add the same names
        // again.
        currentUniverse->removeObjectsBelowRights(3);
    }
}

TEST_F(ServerChange, OfflineLoginOrGameServer) {
    // Before any connect the answer is 2, offline. The other kinds are 1 for a login server and 0
    // for a game server.
    EXPECT_EQ(isOfflineOrLoginServer(), 2);
    struct Case {
        const char* name;
        // A name counts as login when it starts with "login" in any letter case, so "loginx" does
        // too. "a Login" matches because the prefix is cut off first, and "Offline" gives 2 even
        // after a successful connect.
        int kind;
    } cases[] = {{"Login", 1}, {"LOGIN2", 1}, {"loginx", 1}, {"Main", 0}, {"a Login", 1}, {"Offline", 2}};
    for (const Case& c : cases) {
        ASSERT_TRUE(server_change::connectToServer(c.name, "127.0.0.1", 0));
        EXPECT_EQ(isOfflineOrLoginServer(), c.kind) << c.name;
        EXPECT_EQ(isLoginServer(), c.kind == 1) << c.name;
    }
}

TEST_F(ServerChange, ScriptNames) {
    ASSERT_TRUE(server_change::connectToServer("a Main", "127.0.0.1", 0));
    TScriptProperty* name = global("servername");
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(str(name->readString(nullptr)), "Main");
    // The write is accepted without an error and has no effect: scripts can read the server's name
    // but not change it.
    name->writeString(nullptr, "Hacked");
    EXPECT_EQ(str(currentServerName()), "Main");
    ASSERT_NE(global("getServerName"), nullptr);
    EXPECT_EQ(str(global("getServerName")->function({}).asText()), "Main");

    global("serverstartconnect")->writeString(nullptr, "Elsewhere");
    global("serverstartparams")->writeString(nullptr, "level1");
    EXPECT_EQ(str(serverstartconnect), "Elsewhere");
    EXPECT_EQ(str(global("serverstartparams")->readString(nullptr)), "level1");
    // These are globals that outlive the fixture, so they are emptied for the tests that follow.
    serverstartconnect = serverstartparams = "";
}

}  // namespace
