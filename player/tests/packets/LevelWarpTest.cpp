// The level warp against the loopback peer, which decodes what the client sends: every warp
// packet is checked byte for byte, and a warp that must send nothing is followed by a marker
// packet that has to arrive next. The levels, maps and web-level cache are the fakes of
// FakeLevels.h. Last, the online scenario: the server's packets bring the player into a level
// and its cache time, and the warps away and back use them.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "base/hooks.h"
#include "client/hooks.h"
#include "net/ServerChange.h"
#include "net/ServerState.h"
#include "net/TClient.h"
#include "net/Wire.h"
#include "net/tests/FakeLevels.h"
#include "player/PlayerLevelPackets.h"
#include "net/tests/NetTestSupport.h"
#include "net/tests/RecordingWorld.h"
#include "testing/LogCapture.h"

// Everything below is local to this file (the tests build in unity batches).
namespace level_warp_test {

using namespace net_test;

namespace {


// The number is written by the client's own wire writer, so an expectation built with it checks
// which number is sent and where it stands in the packet, not the encoding itself.
std::string fiveCharacters(int64_t value) {
    TString out;
    wire::appendNumber(out, value, 5);
    return str(out);
}

const char* const marker = "nothing before this";

// Each test calls connect() first, queues what the peer must see and then warps. The packets are
// compared only while play() runs, so a test that queues steps has to end with it.
class LevelWarp : public ::testing::Test {
protected:
    // Connects to the peer (the login and language packets are taken first); fails the test when
    // the peer cannot listen or the client does not connect.
    void connect() {
        peer.expectPackets(2);
        ASSERT_TRUE(peer.listen());
        ASSERT_TRUE(server_change::connectToServer("Main", "127.0.0.1", peer.port()));
        client = currentClient();
        ASSERT_NE(client, nullptr);
        ASSERT_FALSE(client->hasFailedFlag());
        // Connecting may leave calls and log lines behind. They are dropped so that a test can
        // compare the whole call list and count log lines from zero.
        worldCalls().clear();
        log.clear();
    }
    // warpToLevel() takes the name by reference and may rewrite it, so it gets a copy here. Tests
    // that look at the rewritten name call it directly.
    void warp(const std::string& name, double x, double y) {
        TString given(name.c_str());
        warpToLevel(*client, given, x, y);
    }
    // What the peer must see next: nothing but the marker.
    void expectNothingSent() {
        // Packets arrive in the order they were sent, so a packet from the warp before this would
        // meet the marker's step and fail it. The result shows up in play().
        client->sendPacket(16, marker);
        peer.expect(16, marker);
    }
    // Plays frames until the peer has played every step; the failures the peer saw.
    std::vector<std::string> play() {
        const bool done = runUntil(
            [] {
                clientDispatchReceivedPackets();
                clientFlush();
            },
            [&] { return peer.waitDone(0); });
        // A time-out is added as a failure of its own, so an empty list means both that every step
        // was played and that nothing differed.
        std::vector<std::string> failures = peer.failures();
        if (!done) failures.push_back("time-out");
        return failures;
    }
    FakeActor& me() { return *fakeFields(world.localPlayer); }
    LevelFakes& fakes() { return levelFakes(); }

    // Members are built in this order and destroyed in reverse, so the log capture is in place
    // before the world and the peer and outlasts both.
    testing_support::LogCapture log;
    RecordingWorld world;
    testing_support::ProtocolPeer peer{peerOptions()};
    TClient* client = nullptr;
};

// A byte is 32 plus the position in half tiles, rounded: 30.25 gives 60.5, rounded to 61 and sent
// as 93, while 30.24 gives 60.48 and is sent as 92. The lower limits are -2.5 for x (27) and -3
// for y (26).
TEST_F(LevelWarp, PositionsAreRoundedHalfTilesClampedIntoOneByte) {
    connect();
    struct Case {
        double x, y;
        int sentX, sentY;
        // The position the player waits for takes the lower limits only. It is neither rounded nor
        // cut at the top: 112 is sent as 255 but awaited as 112.
        double awaitedX, awaitedY;
    } cases[] = {
        {-3, 0, 27, 32, -2.5, 0},
        {-2.5, -3, 27, 26, -2.5, -3},
        {0, -4, 32, 26, 0, -3},
        {30.25, 40, 93, 112, 30.25, 40},
        {30.24, 39.74, 92, 111, 30.24, 39.74},
        {111, 0.2, 254, 32, 111, 0.2},
        // Past 111.5 the byte would wrap to another place.
        {111.5, 0, 255, 32, 111.5, 0},
        {112, 1e12, 255, 255, 112, 1e12},
    };
    for (const Case& c : cases) {
        peer.expect(0, chars({c.sentX, c.sentY}) + "far.nw");
        warp("far.nw", c.x, c.y);
        EXPECT_EQ(fakes().player.awaitedX, c.awaitedX) << c.x;
        EXPECT_EQ(fakes().player.awaitedY, c.awaitedY) << c.y;
    }
    EXPECT_EQ(play(), std::vector<std::string>{});
}

TEST_F(LevelWarp, ToTheCurrentLevelWhileAliveOnlyMovesWhileDeadWarpsFully) {
    connect();
    fakes().addLevel("start.nw", 50);
    me().levelName = "start.nw";
    // A pending request is set up so that the test can see it cleared even when the warp turns out
    // to be a plain move.
    fakes().player.warpRequest = "start.nw";
    warp("Start.NW", -5, 2);
    // A plain move hands the position on as given: -5 stays -5, because the limits belong to the
    // packet. The name matches whatever its case.
    EXPECT_EQ(worldCalls(), (std::vector<std::string>{"clearWarpRequest", "setPosition -5 2"}));
    EXPECT_TRUE(fakes().player.warpRequest.empty());
    EXPECT_FALSE(me().waiting);
    EXPECT_TRUE(client->leader);
    expectNothingSent();

    worldCalls().clear();
    // The same call with the player in state 2 takes the whole path: the level is offered with its
    // time 50, and -5 is now limited to -2.5, so 32 - 5 = 27 goes out, with 32 + 4 = 36 for y.
    fakes().player.state = 2;
    peer.expect(30, fiveCharacters(50) + chars({27, 36}) + "start.nw");
    warp("Start.NW", -5, 2);
    EXPECT_EQ(worldCallsStartingWith({"enterLevel", "setPosition"}),
              std::vector<std::string>{"enterLevel start.nw raw=0 bytes=0"});
    EXPECT_EQ(play(), std::vector<std::string>{});
}

TEST_F(LevelWarp, WithoutACopyPacketZeroAsksAndThePlayerWaitsForTheNameInLowerCase) {
    connect();
    // Set here so that the false value below can only come from the warp.
    client->leader = true;
    peer.expect(0, chars({93, 112}) + "start.kelno");
    // The folder is cut off and the rest put in lower case, and the caller's own string is
    // changed. The same short name goes into the packet and into the awaited name.
    TString name = "Levels/Start.Kelno";
    warpToLevel(*client, name, 30.5, 40);
    EXPECT_EQ(str(name), "start.kelno");
    EXPECT_EQ(fakes().player.awaitedName, "start.kelno");
    EXPECT_TRUE(me().waiting);
    EXPECT_FALSE(client->leader);
    // An empty level is made first, the cache is asked to fill it, and when the cache has no file
    // the level is deleted again, so no half-made level can be found afterwards.
    EXPECT_EQ(worldCalls(), (std::vector<std::string>{"clearWarpRequest", "newLevel start.kelno",
                                                      "loadFromWebLevelCache start.kelno", "deleteLevel start.kelno"}));
    EXPECT_EQ(fakes().find("start.kelno", false), nullptr);
    EXPECT_EQ(play(), std::vector<std::string>{});
}

TEST_F(LevelWarp, ACopyInMemoryOrInTheCacheIsOfferedWithItsTimeAndEnteredAtOnce) {
    connect();
    TKelnoVar* inMemory = fakes().addLevel("memory.nw", 123456);
    // The mark is set by hand to show that warping into a level kept as a neighbour takes the mark
    // away before the level is entered.
    fakes().level(inMemory)->neighbourhood = true;
    fakes().writeCacheFile("disk.nw", 777);

    peer.expect(30, fiveCharacters(123456) + chars({52, 52}) + "memory.nw");
    warp("memory.nw", 10, 10);
    EXPECT_EQ(worldCalls(), (std::vector<std::string>{"clearWarpRequest", "clearNeighbourhoodMark memory.nw",
                                                      "enterLevel memory.nw raw=0 bytes=0"}));
    EXPECT_FALSE(fakes().level(inMemory)->neighbourhood);
    EXPECT_FALSE(me().waiting);
    // The player stands in the very object that was in memory; it was not loaded a second time.
    EXPECT_EQ(me().level, inMemory);
    EXPECT_FALSE(client->leader);

    worldCalls().clear();
    // 0.4 is 0.8 half tiles, rounded to 1 and sent as 33. The time 777 comes from the cache file,
    // so the file has to be loaded before the packet can be written.
    peer.expect(30, fiveCharacters(777) + chars({33, 32}) + "disk.nw");
    warp("Disk.nw", 0.4, 0);
    EXPECT_EQ(worldCallsStartingWith({"newLevel", "loadFrom", "addTo", "deleteLevel", "enterLevel"}),
              (std::vector<std::string>{"newLevel disk.nw", "loadFromWebLevelCache disk.nw", "addToLevelList disk.nw",
                                        "enterLevel disk.nw raw=0 bytes=0"}));
    EXPECT_NE(fakes().find("disk.nw", false), nullptr);
    EXPECT_EQ(me().levelName, "disk.nw");
    EXPECT_EQ(play(), std::vector<std::string>{});
}

TEST_F(LevelWarp, InsideThePlayersMapNothingIsSentAndTheMoveIsKeyed) {
    connect();
    TKelnoVar* map = fakes().addMap("world.kmap", 3, 2, {"a.nw", "b.nw", "c.nw", "d.nw", "e.nw", "f.nw"});
    fakes().addLevel("f.nw", 5);
    fakes().player.map = map;
    me().levelName = "e.nw";
    me().mapColumn = 2;
    me().mapRow = 1;
    warp("F.nw", 10.5, 3);
    expectNothingSent();
    // The key is the map's name and the position in tiles over the whole map, 64 tiles to a level:
    // 2 * 64 + 10.5 = 138.5 and 1 * 64 + 3 = 67.
    EXPECT_EQ(str(client->lastOwnMapWarp), "world.kmap,138.5,67");
    EXPECT_EQ(worldCallsStartingWith({"enterLevel", "sendLook"}),
              (std::vector<std::string>{"enterLevel f.nw raw=0 bytes=0", "sendLook localplayer null"}));

    // A level off the map is announced even from the map.
    fakes().addLevel("elsewhere.nw", 6);
    peer.expect(30, fiveCharacters(6) + chars({32, 32}) + "elsewhere.nw");
    warp("elsewhere.nw", 0, 0);
    EXPECT_EQ(play(), std::vector<std::string>{});
}

TEST_F(LevelWarp, WhileHostedOrOnA3DServerOnlyTheKeyIsEmptied) {
    connect();
    // With this copy in memory an ordinary warp would send packet 30, so the silence checked below
    // comes from the two switches.
    fakes().addLevel("start.nw", 5);
    fakes().player.warpRequest = "start.nw";
    platformHooks().hostedMode = true;
    client->lastOwnMapWarp = "key";
    warp("start.nw", 1, 1);
    EXPECT_TRUE(client->lastOwnMapWarp.isEmpty());
    // Both switches are global. Each is set back before the next part, or it would reach the tests
    // that run later.
    platformHooks().hostedMode = false;
    server_change::server3D = true;
    client->lastOwnMapWarp = "key";
    warp("start.nw", 1, 1);
    EXPECT_TRUE(client->lastOwnMapWarp.isEmpty());
    server_change::server3D = false;

    // Not even the pending request is cleared, unlike in a refused or an ordinary warp.
    EXPECT_TRUE(worldCalls().empty());
    EXPECT_EQ(fakes().player.warpRequest, "start.nw");
    EXPECT_FALSE(me().waiting);
    expectNothingSent();
    EXPECT_EQ(play(), std::vector<std::string>{});
}

TEST_F(LevelWarp, AHostileNameIsRefusedWithOneLine) {
    connect();
    // Steps to a parent folder with either slash, a path from the root and a control byte. A plain
    // folder in front, as in "Levels/Start.Kelno" above, is accepted and cut off.
    for (const char* name : {"../x.nw", "/x.nw", "a\\..\\x.nw", "x\x02.nw"}) {
        SCOPED_TRACE(name);
        log.clear();
        worldCalls().clear();
        TString given(name);
        warpToLevel(*client, given, 1, 1);
        // A refused name is left exactly as the caller passed it, neither shortened nor put in
        // lower case.
        EXPECT_EQ(str(given), name);
        EXPECT_EQ(worldCalls(), std::vector<std::string>{"clearWarpRequest"});
        EXPECT_EQ(log.texts("net").size(), 1u);
        EXPECT_FALSE(me().waiting);
    }
    expectNothingSent();
    EXPECT_EQ(play(), std::vector<std::string>{});
}

TEST_F(LevelWarp, AHostileLevelNameFromTheServerKeepsTheConnection) {
    connect();
    peer.send(6, "../../x.nw").send(14, chars({40, 40}) + "/x.nw").send(16, "still here");
    EXPECT_EQ(play(), std::vector<std::string>{});
    // play() ends once the peer has played its steps, which may be before the client has handled
    // the packets. The last message marks the point where both bad names have been dealt with.
    ASSERT_TRUE(runUntil([] { clientDispatchReceivedPackets(); },
                         [&] { return str(client->disconnectMessage) == "still here"; }));
    EXPECT_EQ(log.texts("net").size(), 2u);
    EXPECT_FALSE(client->hasFailedFlag());
    EXPECT_EQ(currentClient(), client);
    EXPECT_TRUE(net_state::currentLevelName.isEmpty());
    EXPECT_FALSE(me().waiting);
}

TEST_F(LevelWarp, OnlineScenarioEntersCachesAndComesBackWithTheTime) {
    connect();
    std::string board;
    // 64 * 64 tiles of two bytes each, low byte first, make the 8192 bytes expected below. Tile
    // 258 is written as 2, 1.
    for (int tile = 0; tile < 4096; ++tile) {
        board += static_cast<char>(tile & 0xFF);
        board += static_cast<char>(tile >> 8);
    }
    // The mask keeps the low 28 bits, here 89388498, which also fits the 32-bit value read back
    // from the cache file.
    const int64_t time = 1700001234 & 0x0FFFFFFF;
    peer.send(14, chars({32 + 61, 32 + 80}) + "Start.nw")
        .send(6, "start.nw")
        .send(101, board)
        .send(1, "west.nw 0 0 1 64 61 30")
        .send(1, "east.nw 63 0 1 64 0 30")
        .send(39, fiveCharacters(time));
    EXPECT_EQ(play(), std::vector<std::string>{});
    ASSERT_TRUE(runUntil([] { clientDispatchReceivedPackets(); },
                         [] { return !worldCallsStartingWith({"saveToWebLevelCache"}).empty(); }));
    // raw=1 with 8192 bytes is a level built from the server's board; a copy is entered with raw=0
    // and no bytes. Saving comes last, with the time from packet 39.
    EXPECT_EQ(worldCalls(), (std::vector<std::string>{
                                "enterLevel start.nw raw=1 bytes=8192",
                                "addLevelLink start.nw west.nw 0 0 1 64 61 30",
                                "addLevelLink start.nw east.nw 63 0 1 64 0 30",
                                "saveToWebLevelCache start.nw " + std::to_string(time),
                            }));
    EXPECT_EQ(net_state::loginStage, 6);
    EXPECT_EQ(me().levelName, "start.nw");
    EXPECT_EQ(me().x, 30.5);
    EXPECT_EQ(me().y, 40);
    EXPECT_EQ(net_state::currentLevel, me().level);
    EXPECT_EQ(fakes().readCacheFile("start.nw"), static_cast<uint32_t>(time));

    // Away to a level the client never had: the server sends it.
    peer.expect(0, chars({32 + 2, 32 + 60}) + "other.nw").send(6, "other.nw").send(101, board);
    warp("other.nw", 1, 30);
    EXPECT_EQ(play(), std::vector<std::string>{});
    ASSERT_TRUE(runUntil([] { clientDispatchReceivedPackets(); }, [&] { return me().levelName == "other.nw"; }));

    // And back: the copy in memory is offered with its time and entered at once.
    worldCalls().clear();
    // 61.5 is 123 half tiles and 30 is 60. The time is the one packet 39 gave this level on the
    // first visit.
    peer.expect(30, fiveCharacters(time) + chars({32 + 123, 32 + 60}) + "start.nw");
    warp("start.nw", 61.5, 30);
    EXPECT_EQ(worldCallsStartingWith({"enterLevel"}), std::vector<std::string>{"enterLevel start.nw raw=0 bytes=0"});
    EXPECT_FALSE(me().waiting);
    EXPECT_EQ(me().levelName, "start.nw");
    EXPECT_EQ(play(), std::vector<std::string>{});
}

}  // namespace

}  // namespace level_warp_test
