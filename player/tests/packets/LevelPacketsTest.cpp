// The level and board packets on the recording world, dispatched to a client that could not
// connect (port 0): it is current, runs no thread and dispatches at once. The levels, the maps
// and the local player's level state are the fakes of FakeLevels.h.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "client/hooks.h"
#include "net/ServerChange.h"
#include "net/ServerState.h"
#include "net/TClient.h"
#include "net/Wire.h"
#include "net/hooks.h"
#include "net/tests/FakeLevels.h"
#include "net/tests/RecordingWorld.h"
#include "script/TKelnoVar.h"
#include "testing/LogCapture.h"
#include "testing/ScopedHooks.h"

// Everything below is local to this file (the tests build in unity batches).
namespace level_packets_test {

using namespace net_test;

namespace {

// The length is given explicitly because packet data may hold zero bytes, as a raw board does for
// tile 0. Reading it as a C string would cut the data at the first of them.
TString text(const std::string& bytes) {
    return TString(bytes.data(), static_cast<int>(bytes.size()));
}


// Packet 39 carries its time in this form. The tests also shorten or lengthen the result by one
// character to show that the field is accepted at exactly five.
std::string fiveCharacters(int64_t value) {
    TString out;
    wire::appendNumber(out, value, 5);
    return str(out);
}

// Fixture of the packet tests: a test sets up the fake levels and the player, hands packets to the
// client with give, then reads the recorded world calls, the fake state and the log lines.
class LevelPackets : public ::testing::Test {
protected:
    LevelPackets() {
        // Only the client left current by this call matters here; with port 0 the handlers run
        // without a server at the other end.
        EXPECT_TRUE(server_change::connectToServer("Main", "127.0.0.1", 0));
        client = currentClient();
        // Connecting may itself leave calls and log lines behind. Both records are emptied so that
        // a test can compare the whole list, or expect it to be empty.
        worldCalls().clear();
        log.clear();
    }

    void give(int id, const std::string& data) { client->dispatch(id, text(data)); }
    FakeActor& me() { return *fakeFields(world.localPlayer); }
    LevelFakes& fakes() { return levelFakes(); }
    // The player stands on a level that is also the current one.
    TKelnoVar* standOn(const std::string& name) {
        TKelnoVar* level = fakes().addLevel(name);
        // Four values have to agree: the player's level and its name, and the current level and
        // its name. A handler that compares the player's level with the current one sees the same
        // pointer.
        me().level = level;
        me().levelName = name;
        net_state::currentLevel = level;
        net_state::currentLevelName = name.c_str();
        return level;
    }
    // Sets only the flag and the name, not the awaited position, which is enough for a board
    // packet to enter the level.
    void awaitLevel(const std::string& name) {
        me().waiting = true;
        fakes().player.awaitedName = name;
    }
    // The number of these lines tells a packet that was refused with a message from one that was
    // silently ignored.
    std::vector<std::string> netLines() { return log.texts("net"); }

    testing_support::LogCapture log;
    RecordingWorld world;
    TClient* client = nullptr;
};

// --- packets 6 and 156: which level the server speaks of -------------------------------------

TEST_F(LevelPackets, LevelNameIsTheLowerCaseFileNameAndItsLoadedLevel) {
    TKelnoVar* start = fakes().addLevel("start.nw");
    // The folder is dropped and the rest lowered, so the level registered as start.nw is found.
    // The unknown name further down still becomes the current name, but resets the level to null
    // instead of leaving the old one.
    give(6, "Levels/Start.NW");
    EXPECT_EQ(str(net_state::currentLevelName), "start.nw");
    EXPECT_EQ(net_state::currentLevel, start);
    give(6, "elsewhere.nw");
    EXPECT_EQ(str(net_state::currentLevelName), "elsewhere.nw");
    EXPECT_EQ(net_state::currentLevel, nullptr);
    EXPECT_TRUE(worldCalls().empty());
}

TEST_F(LevelPackets, LevelNameOfAMapMakesThePlayersLevelCurrentOnlyOnItsOwnMap) {
    TKelnoVar* map = fakes().addMap("world.kmap", 2, 1, {"a.nw", "b.nw"});
    fakes().addMap("other.kmap", 1, 1, {"c.nw"});
    TKelnoVar* before = fakes().addLevel("before.nw");
    TKelnoVar* onMap = fakes().addLevel("a.nw");
    fakes().player.map = map;
    me().level = onMap;

    // This level is neither the player's nor on a map, so the two outcomes can be told apart:
    // another map's name leaves it in place, the player's own map replaces it with the level the
    // player is on.
    net_state::currentLevel = before;
    give(6, "other.kmap");
    EXPECT_EQ(str(net_state::currentLevelName), "other.kmap");
    EXPECT_EQ(net_state::currentLevel, before);

    give(6, "World.KMAP");
    EXPECT_EQ(str(net_state::currentLevelName), "world.kmap");
    EXPECT_EQ(net_state::currentLevel, onMap);
}

TEST_F(LevelPackets, PacketLevelMakesAnEmptyMapOrFindsALoadedLevel) {
    TKelnoVar* start = fakes().addLevel("start.nw");
    give(156, "start.nw");
    EXPECT_EQ(net_state::packetLevel, start);
    // An unknown ordinary name gives null, while an unknown map name makes a map. The map keeps
    // the spelling it was sent with.
    give(156, "unknown.nw");
    EXPECT_EQ(net_state::packetLevel, nullptr);
    give(156, "World.kmap");
    ASSERT_NE(net_state::packetLevel, nullptr);
    EXPECT_TRUE(isMapLevel(net_state::packetLevel));
    EXPECT_EQ(str(net_state::packetLevel->name), "World.kmap");
    // The lookup ignores case: this finds the map made above, so the list still holds a single
    // creation.
    give(156, "world.kmap");
    EXPECT_EQ(worldCalls(), std::vector<std::string>{"findMap created World.kmap"});
}

// --- packets 0, 101 and 107: boards --------------------------------------------------------

TEST_F(LevelPackets, BoardEntersTheAwaitedLevelOrChangesTheCurrentOne) {
    // The current name is b.nw in every row. A board enters the awaited level if that name is the
    // current one or if the player already stands on the current level. Otherwise it changes the
    // current level, and without one it does nothing.
    struct Case {
        const char* name;
        bool waiting;
        const char* awaited;
        bool playerOnCurrent;
        bool currentLoaded;
        std::vector<std::string> calls;
    } cases[] = {
        {"awaited name is current", true, "b.nw", false, false, {"enterLevel b.nw raw=0 bytes=3"}},
        {"player's level is current", true, "a.nw", true, true, {"enterLevel a.nw raw=0 bytes=3"}},
        {"waits for another level", true, "a.nw", false, true, {"applyBoardChanges b.nw 3"}},
        {"not waiting", false, "b.nw", false, true, {"applyBoardChanges b.nw 3"}},
        {"nothing current", false, "b.nw", false, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this, b.nw from an earlier row would still be loaded in the rows that need it
        // missing.
        fakes().levels.clear();
        TKelnoVar* old = fakes().addLevel("old.nw");
        TKelnoVar* b = c.currentLoaded ? fakes().addLevel("b.nw") : nullptr;
        // The player otherwise stands on old.nw and not on null, so that in rows without a current
        // level two null pointers do not pass for the same level.
        me().level = c.playerOnCurrent ? b : old;
        net_state::currentLevel = b;
        net_state::currentLevelName = "b.nw";
        me().waiting = c.waiting;
        fakes().player.awaitedName = c.awaited;
        worldCalls().clear();
        give(0, "abc");
        EXPECT_EQ(worldCalls(), c.calls);
        const bool entered = !c.calls.empty() && c.calls[0].rfind("enterLevel", 0) == 0;
        // Only entering ends the wait. In the third row the board changes b.nw while the player
        // goes on waiting for a.nw.
        EXPECT_EQ(me().waiting, c.waiting && !entered);
    }
}

TEST_F(LevelPackets, TheConnectMessageGoesWhenTheAwaitedLevelIsEntered) {
    ScopedHooks<GuiCoreHooks> gui(guiCoreHooks());
    // Reports the message as visible, so that hiding it is called for; the hiding is recorded
    // among the world calls, which also shows its place in the order.
    gui->namedControlVisible = [](const TString& name) { return name == "StartConnectMessage"; };
    gui->hideNamedControl = [](const TString& name) { worldCalls().push_back("hide " + str(name)); };
    TKelnoVar* b = fakes().addLevel("b.nw");
    me().level = b;
    net_state::currentLevel = b;
    net_state::currentLevelName = "b.nw";

    // A board that only changes the current level leaves the message as it is.
    me().waiting = false;
    give(0, "abc");
    EXPECT_EQ(worldCalls(), std::vector<std::string>{"applyBoardChanges b.nw 3"});

    worldCalls().clear();
    me().waiting = true;
    fakes().player.awaitedName = "b.nw";
    give(0, "abc");
    // The message is hidden after the level is entered, not before.
    EXPECT_EQ(worldCalls(), (std::vector<std::string>{"enterLevel b.nw raw=0 bytes=3", "hide StartConnectMessage"}));
}

TEST_F(LevelPackets, BoardPacketsRaiseTheLoginStageAndClearTheLeaderUnlessOnA3DServer) {
    const std::string board(8192, 'x');
    for (int id : {0, 101, 107}) {
        SCOPED_TRACE(id);
        for (int stage : {3, 6}) {
            net_state::loginStage = stage;
            client->leader = true;
            // Packet 101 needs its full 8192 bytes, as a shorter one is ignored and would leave
            // stage and leader as they were. The other two have these effects even with no data.
            give(id, id == 101 ? board : "");
            // The stage is raised to at least 5 and never lowered: 3 becomes 5, 6 stays 6.
            EXPECT_EQ(net_state::loginStage, std::max(stage, 5));
            EXPECT_FALSE(client->leader);
        }
        server_change::server3D = true;
        net_state::loginStage = 3;
        client->leader = true;
        give(id, id == 101 ? board : "");
        EXPECT_EQ(net_state::loginStage, 3);
        EXPECT_TRUE(client->leader);
        // The flag belongs to server_change and not to the fixture, so it is put back for the next
        // packet id and for later tests.
        server_change::server3D = false;
    }
}

TEST_F(LevelPackets, RawBoardDeletesTheLinksFirstAndHandsOverTheBytes) {
    TKelnoVar* start = standOn("start.nw");
    fakes().level(start)->links = {"a.nw 0 0 1 1 2 2"};
    std::string board;
    // Each tile holds its own index, low byte first, so a shifted or swapped byte shows. Tile 4095
    // is 0x0FFF and is sent as FF 0F.
    for (int tile = 0; tile < 4096; ++tile) {
        board += static_cast<char>(tile & 0xFF);
        board += static_cast<char>(tile >> 8);
    }
    std::string handed;
    // Records the bytes themselves as a second call. Together with the deletion of the links that
    // makes the three calls expected below.
    netLocalPlayerHooks().applyRawBoard = [](TKelnoVar*, TKelnoVar* level, const TString& data, bool redraw) {
        worldCalls().push_back("applyRawBoard " + str(level->name) + " redraw=" + std::to_string(redraw));
        worldCalls().push_back(str(data));
    };
    give(101, board);
    ASSERT_EQ(worldCalls().size(), 3u);
    EXPECT_EQ(worldCalls()[0], "deleteLevelLinks start.nw");
    EXPECT_EQ(worldCalls()[1], "applyRawBoard start.nw redraw=1");
    handed = worldCalls()[2];
    ASSERT_EQ(handed.size(), 8192u);
    // Tile 4095 of the last row, little-endian.
    EXPECT_EQ(static_cast<unsigned char>(handed[8190]) | static_cast<unsigned char>(handed[8191]) << 8, 4095);
    EXPECT_TRUE(fakes().level(start)->links.empty());

    worldCalls().clear();
    awaitLevel("start.nw");
    give(101, board);
    // For an awaited level the same packet enters the level instead of applying the board to it;
    // the links are deleted first in both cases.
    EXPECT_EQ(worldCalls(), (std::vector<std::string>{"deleteLevelLinks start.nw", "enterLevel start.nw raw=1 bytes=8192"}));
    EXPECT_FALSE(me().waiting);
}

TEST_F(LevelPackets, ARawBoardShortOfAFullBoardIsIgnored) {
    standOn("start.nw");
    awaitLevel("start.nw");
    net_state::loginStage = 3;
    // A full board is 64 x 64 tiles of two bytes, 8192 in all, so this is one byte short. The
    // player waits and the stage is 3, so that any handling of the packet would show.
    give(101, std::string(8191, 'x'));
    give(101, "");
    EXPECT_TRUE(worldCalls().empty());
    EXPECT_TRUE(me().waiting);
    // A board that is taken clears the leader, so the flag still being set shows that the packet
    // was dropped before that point.
    EXPECT_TRUE(client->leader);
    EXPECT_EQ(net_state::loginStage, 3);
}

TEST_F(LevelPackets, BoardLayerChunksMustLieOnTheBoard) {
    // A chunk is five plain bytes, without the offset of 32 that other packets use, followed by
    // two bytes for each tile.
    auto chunk = [](int layer, int x, int y, int width, int height) {
        std::string out = chars({layer, x, y, width, height});
        out.append(static_cast<size_t>(2 * width * height), '\x07');
        return out;
    };
    // 5 header bytes and 2 x 2 tiles of two bytes make 13 bytes.
    const std::string first = chunk(1, 0, 0, 2, 2);
    // The handler passes on the leading run of whole chunks that fit and drops the rest. In the
    // first row the second chunk adds 5 + 16 = 21 bytes and ends exactly at the edges, 60 + 4 and
    // 62 + 2. A chunk off the board or without width is logged, while data that merely ends early
    // is not.
    struct Case {
        const char* name;
        std::string data;
        int handed;  // bytes handed over; 0: no call
        size_t netLines;
    } cases[] = {
        {"two chunks", first + chunk(2, 60, 62, 4, 2), static_cast<int>(first.size()) + 21, 0},
        {"whole board", chunk(0, 0, 0, 64, 64), 5 + 8192, 0},
        {"chunk past the right edge", first + chunk(2, 61, 0, 4, 1), static_cast<int>(first.size()), 1},
        {"chunk past the bottom edge", chunk(3, 0, 63, 1, 2), 0, 1},
        {"x at 64", chunk(3, 64, 0, 1, 1), 0, 1},
        {"width 0", chunk(3, 0, 0, 0, 1), 0, 1},
        {"tiles cut short", first + chunk(1, 0, 0, 2, 2).substr(0, 8), static_cast<int>(first.size()), 0},
        {"four bytes left over", first + "abcd", static_cast<int>(first.size()), 0},
    };
    standOn("start.nw");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        worldCalls().clear();
        log.clear();
        give(107, c.data);
        const std::vector<std::string> expected =
            c.handed ? std::vector<std::string>{"applyBoardLayerData start.nw " + std::to_string(c.handed) + " redraw=1"}
                     : std::vector<std::string>{};
        EXPECT_EQ(worldCalls(), expected);
        EXPECT_EQ(netLines().size(), c.netLines);
    }
    worldCalls().clear();
    // With no level to apply it to, even a well-formed chunk leads to no call.
    net_state::currentLevel = nullptr;
    give(107, first);
    EXPECT_TRUE(worldCalls().empty());
}

// --- packet 1: links -----------------------------------------------------------------------

TEST_F(LevelPackets, LinkNeedsACurrentLevel) {
    give(1, "next.nw 0 0 1 64 61 30");
    EXPECT_TRUE(worldCalls().empty());
    // The same packet is sent before and after this line, so the current level is the only thing
    // that differs.
    TKelnoVar* start = standOn("start.nw");
    give(1, "next.nw 0 0 1 64 61 30");
    EXPECT_EQ(worldCalls(), std::vector<std::string>{"addLevelLink start.nw next.nw 0 0 1 64 61 30"});
    EXPECT_EQ(fakes().level(start)->links.size(), 1u);
}

// --- packets 7 and 186: rectangles of tiles ------------------------------------------------

TEST_F(LevelPackets, BoardModifyReadsTheRectangleAndHandsItOverColumnByColumn) {
    // A tile is two characters, each offset by 32, the first counting 128s. Tile 0 is (33, 32),
    // which is 1 x 128 + 0 = 128, and proves that the high character is used; tile i after it is
    // simply i.
    auto tiles = [](int count) {
        std::string out;
        for (int i = 0; i < count; ++i) out += chars({32 + (i == 0 ? 1 : 0), 32 + i});
        return out;
    };
    // Fields are offset by 32, and a first byte of 96 or more can name a layer: 95 is still x 63,
    // 98 is layer 2. The 2 x 3 packet lists the rows 128,1 then 2,3 then 4,5; read by columns this
    // gives 128,2,4,1,3,5.
    struct Case {
        const char* name;
        std::string data;
        const char* call;  // null: ignored
    } cases[] = {
        {"layer 0 at x 63", chars({32 + 63, 32 + 5, 33, 33}) + tiles(1),
         "modifyLevelBoard null layer=0 63,5 1x1 tiles=128 send=0"},
        {"layer 2", chars({96 + 2, 32 + 3, 32 + 4, 33, 33}) + tiles(1),
         "modifyLevelBoard null layer=2 3,4 1x1 tiles=128 send=0"},
        {"layer field without room", chars({96 + 2, 32, 32, 33}), nullptr},
        {"2 x 3, rows in, columns out", chars({32 + 10, 32 + 20, 34, 35}) + tiles(6),
         "modifyLevelBoard null layer=0 10,20 2x3 tiles=128,2,4,1,3,5 send=0"},
        {"2 x 3 one byte short", chars({32 + 10, 32 + 20, 34, 35}) + tiles(6).substr(0, 11), nullptr},
        {"layer 1, 2 x 3 one byte short", chars({97, 32 + 10, 32 + 20, 34, 35}) + tiles(6).substr(0, 11), nullptr},
        {"x 64", chars({32 + 64, 32, 33, 33}) + tiles(1), nullptr},
        {"negative x", chars({31, 32, 33, 33}) + tiles(1), nullptr},
        {"y 64", chars({32, 32 + 64, 33, 33}) + tiles(1), nullptr},
        {"width 0", chars({32, 32, 32, 33}) + tiles(1), nullptr},
        {"height 0", chars({32, 32, 33, 32}) + tiles(1), nullptr},
        {"past the right edge", chars({32 + 63, 32, 34, 33}) + tiles(2), nullptr},
        {"three bytes", chars({32, 32, 33}), nullptr},
    };
    standOn("start.nw");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        worldCalls().clear();
        give(7, c.data);
        EXPECT_EQ(worldCalls(), c.call ? std::vector<std::string>{c.call} : std::vector<std::string>{});
    }
    worldCalls().clear();
    // The recorded call names no level, yet a current level is still required before it is made.
    net_state::currentLevel = nullptr;
    give(7, chars({32, 32, 33, 33}) + tiles(1));
    EXPECT_TRUE(worldCalls().empty());
}

TEST_F(LevelPackets, MapBoardModifyNeedsALoadedLevelInsideThePlayersMap) {
    // A cell is found at column + row x 2. Only three names fill the 2 x 2 map, so cell (1, 1) is
    // index 3 and has no name; a.nw has a name but is not loaded.
    fakes().addMap("world.kmap", 2, 2, {"a.nw", "b.nw", "c.nw"});
    fakes().addLevel("b.nw");
    // Loaded on purpose: column 2 of row 0 would come out as index 2, this level, if the column
    // were not checked against the map's width.
    fakes().addLevel("c.nw");
    // Position (1, 2), one tile wide and high, with the tile characters (32, 40), which are 0 x
    // 128 + 8 = 8.
    const std::string rectangle = chars({32 + 1, 32 + 2, 33, 33, 32, 40});
    struct Case {
        const char* name;
        bool onMap;
        int column, row;
        const char* call;
    } cases[] = {
        {"loaded cell", true, 1, 0, "modifyLevelBoard b.nw layer=0 1,2 1x1 tiles=8 send=0"},
        {"unloaded cell", true, 0, 0, nullptr},
        {"column outside", true, 2, 0, nullptr},
        {"row outside", true, 0, 2, nullptr},
        {"negative column", true, -1, 0, nullptr},
        {"cell past the names", true, 1, 1, nullptr},
        {"no map", false, 1, 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fakes().player.map = c.onMap ? fakes().maps[0] : nullptr;
        worldCalls().clear();
        give(186, chars({32 + c.column, 32 + c.row}) + rectangle);
        EXPECT_EQ(worldCalls(), c.call ? std::vector<std::string>{c.call} : std::vector<std::string>{});
    }
    fakes().player.map = fakes().maps[0];
    worldCalls().clear();
    // After the two cell characters only three remain, too few for a rectangle, though the cell
    // itself is loaded.
    give(186, chars({33, 32, 33, 33, 33}));
    EXPECT_TRUE(worldCalls().empty());
}

// --- packet 39: the web-level cache time ----------------------------------------------------

TEST_F(LevelPackets, ModTimeNeedsExactlyFiveBytesAndACurrentLevel) {
    give(39, fiveCharacters(1234567));
    EXPECT_TRUE(worldCalls().empty());
    standOn("start.nw");
    // Four and six characters are both refused; the time is not read from the first five of a
    // longer packet.
    give(39, fiveCharacters(1234567).substr(0, 4));
    give(39, fiveCharacters(1234567) + "x");
    EXPECT_TRUE(worldCalls().empty());
    give(39, fiveCharacters(1234567));
    EXPECT_EQ(worldCalls(), std::vector<std::string>{"saveToWebLevelCache start.nw 1234567"});
    EXPECT_EQ(fakes().readCacheFile("start.nw"), 1234567u);
}

TEST_F(LevelPackets, ModTimeBeforeTheBoardOfAFirstVisitIsWrittenOnceTheLevelIsEntered) {
    give(14, chars({32 + 61, 32 + 80}) + "First.nw");
    give(6, "first.nw");
    // The time comes before the board, when the level is not loaded yet. The client keeps it in
    // pendingLevelModTime, writes it once the level is entered, and then empties the field.
    give(39, fiveCharacters(4242));
    EXPECT_TRUE(worldCallsStartingWith({"saveToWebLevelCache"}).empty());
    // The current name equals the awaited one, so even an empty board enters the level and
    // releases the kept time.
    give(0, "");
    EXPECT_EQ(worldCallsStartingWith({"enterLevel", "saveToWebLevelCache"}),
              (std::vector<std::string>{"enterLevel first.nw raw=0 bytes=0", "saveToWebLevelCache first.nw 4242"}));
    EXPECT_EQ(fakes().readCacheFile("first.nw"), 4242u);
    EXPECT_TRUE(client->pendingLevelModTime.isEmpty());

    // A time for a level the player does not wait for is dropped.
    worldCalls().clear();
    // The player waits for second.nw while the server speaks of third.nw, so the time must not be
    // kept: it would later be written for the wrong level.
    give(14, chars({32, 32}) + "second.nw");
    give(6, "third.nw");
    give(39, fiveCharacters(5));
    EXPECT_TRUE(client->pendingLevelModTime.isEmpty());
}

// --- packets 14 and 49: the server's warps -------------------------------------------------

TEST_F(LevelPackets, PlayerWarpLeavesThePlayerWaitingForTheNamedLevel) {
    client->leader = true;
    // The position is sent in half tiles offset by 32: 61 gives 30.5 and 7 gives 3.5. Folder and
    // upper case are dropped from the name.
    give(14, chars({32 + 61, 32 + 7}) + "Levels/Next.NW");
    EXPECT_FALSE(client->leader);
    EXPECT_TRUE(me().waiting);
    const FakePlayerLevelState& p = fakes().player;
    EXPECT_EQ(p.awaitedName, "next.nw");
    EXPECT_EQ(p.awaitedX, 30.5);
    EXPECT_EQ(p.awaitedY, 3.5);
    EXPECT_EQ(p.warpName, "next.nw");
    EXPECT_EQ(p.warpX, 30.5);
    EXPECT_EQ(p.warpY, 3.5);
    EXPECT_TRUE(worldCalls().empty());

    // Too short, or on a 3D server: nothing.
    me().waiting = false;
    client->leader = true;
    // One character is no complete position, so neither the wait nor the leader flag changes.
    give(14, chars({40}));
    server_change::server3D = true;
    give(14, chars({40, 40}) + "x.nw");
    server_change::server3D = false;
    EXPECT_FALSE(me().waiting);
    EXPECT_TRUE(client->leader);
    EXPECT_EQ(fakes().player.awaitedName, "next.nw");
}

TEST_F(LevelPackets, PlayerWarpToALoadedMapEntersItsFirstLevel) {
    fakes().addMap("world.kmap", 2, 1, {"west.nw", "east.nw"});
    // Set so that the null expected at the end is a change made by the warp and not just the
    // starting state.
    net_state::currentLevel = fakes().addLevel("old.nw");
    give(14, chars({32 + 20, 32 + 30}) + "World.kmap");
    EXPECT_EQ(str(net_state::currentLevelName), "world.kmap");
    EXPECT_EQ(worldCalls(), std::vector<std::string>{"enterLevel west.nw raw=0 bytes=0"});
    EXPECT_FALSE(me().waiting);
    EXPECT_EQ(me().levelName, "west.nw");
    // 20 half tiles are 10. The first level of the map is entered with the position as sent, while
    // the warp name stays that of the map.
    EXPECT_EQ(me().x, 10);
    EXPECT_EQ(fakes().player.warpName, "world.kmap");
    // The entered level is not the map: nothing is current until packet 6 names it.
    EXPECT_EQ(net_state::currentLevel, nullptr);

    worldCalls().clear();
    // Unlike packet 156, a warp does not make a missing map: no call is recorded and the player is
    // left waiting.
    give(14, chars({32, 32}) + "nowhere.kmap");
    EXPECT_TRUE(worldCalls().empty());
    EXPECT_TRUE(me().waiting);
}

TEST_F(LevelPackets, MapWarpEntersTheCellUnlessItEchoesTheClientsOwnMove) {
    TKelnoVar* map = fakes().addMap("world.kmap", 3, 2, {"a.nw", "b.nw", "c.nw", "d.nw", "e.nw", "f.nw"});
    TKelnoVar* onMap = fakes().addLevel("f.nw");
    fakes().player.map = map;
    me().level = onMap;
    me().levelName = "f.nw";
    // The fields are x and y in half tiles, one further character, the column, the row and the
    // map's name.
    auto warp = [](int column, int row) { return chars({32 + 21, 32 + 6, 32, 32 + column, 32 + row}) + "world.kmap"; };

    // Column 5 is clamped to 2, row -1 to 0.
    client->lastOwnMapWarp = "something else";
    // After clamping, cell (2, 0) of the three columns is index 2, c.nw.
    give(49, warp(5, -1));
    EXPECT_EQ(worldCalls(),
              (std::vector<std::string>{"setMapColumn 2", "setMapRow 0", "enterLevel c.nw raw=0 bytes=0"}));
    EXPECT_EQ(str(net_state::currentLevelName), "c.nw");
    EXPECT_FALSE(me().waiting);
    // The key is used up by the first map warp, whether it matched or not, so it cannot swallow a
    // later one.
    EXPECT_TRUE(client->lastOwnMapWarp.isEmpty());
    EXPECT_EQ(fakes().player.warpName, "world.kmap");

    // The echo: key map name, 2 x 64 + 10.5, 1 x 64 + 3.
    worldCalls().clear();
    me().level = onMap;
    me().levelName = "f.nw";
    client->lastOwnMapWarp = "world.kmap,138.5,67";
    // Cell (2, 1) is index 2 + 1 x 3 = 5, f.nw, where the player already is. The position 10.5, 3
    // inside it yields the stored key, so the packet is taken as the answer to the client's own
    // move and nothing is entered.
    give(49, chars({32 + 21, 32 + 6, 32, 32 + 2, 32 + 1}) + "world.kmap");
    EXPECT_TRUE(worldCalls().empty());
    EXPECT_EQ(str(net_state::currentLevelName), "f.nw");
    EXPECT_EQ(net_state::currentLevel, onMap);
    EXPECT_TRUE(client->lastOwnMapWarp.isEmpty());

    // The same key from another map than the player's is a move.
    fakes().player.map = nullptr;
    client->lastOwnMapWarp = "world.kmap,138.5,67";
    give(49, chars({32 + 21, 32 + 6, 32, 32 + 2, 32 + 1}) + "world.kmap");
    EXPECT_EQ(worldCallsStartingWith({"enterLevel"}), std::vector<std::string>{"enterLevel f.nw raw=0 bytes=0"});
    EXPECT_TRUE(client->lastOwnMapWarp.isEmpty());
}

TEST_F(LevelPackets, MapWarpToAMissingMapWaitsAndTooShortChangesNothing) {
    client->lastOwnMapWarp = "key";
    // The position 4 in half tiles becomes 2. A map that is not loaded still uses up the key, and
    // its lowered name is awaited.
    give(49, chars({32 + 4, 32 + 6, 32, 33, 33}) + "Missing.kmap");
    EXPECT_TRUE(me().waiting);
    EXPECT_EQ(fakes().player.awaitedName, "missing.kmap");
    EXPECT_EQ(fakes().player.awaitedX, 2);
    EXPECT_TRUE(client->lastOwnMapWarp.isEmpty());
    EXPECT_TRUE(worldCalls().empty());

    me().waiting = false;
    client->lastOwnMapWarp = "key";
    // A packet without all its fields is dropped before the key is touched.
    give(49, chars({40}));
    EXPECT_FALSE(me().waiting);
    EXPECT_EQ(str(client->lastOwnMapWarp), "key");
}

// --- packets 10 and 172 ----------------------------------------------------------------------

TEST_F(LevelPackets, LeaderOnlyWhileThePlayersLevelIsCurrent) {
    client->leader = false;
    TKelnoVar* start = standOn("start.nw");
    // The player stays on start.nw while another level is current, so the first packet 10 must not
    // make the client leader.
    net_state::currentLevel = fakes().addLevel("other.nw");
    give(10, "");
    EXPECT_FALSE(client->leader);
    net_state::currentLevel = start;
    give(10, "");
    EXPECT_TRUE(client->leader);
}

TEST_F(LevelPackets, MinimapNeedsTwoTokensAndTakesThePositionFromFour) {
    // Tokens are split at commas, with quotes and surrounding blanks removed. The second row has
    // three tokens: its -2 is no complete position, so both coordinates are 0.
    struct Case {
        const char* data;
        const char* call;
    } cases[] = {
        {"map.png,map.txt,10.5,3", "setMinimap map.png map.txt 10.5 3"},
        {"\"big map.png\", map.txt ,-2", "setMinimap big map.png map.txt 0 0"},
        {"map.png,map.txt", "setMinimap map.png map.txt 0 0"},
        {"map.png", nullptr},
        {"", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.data);
        worldCalls().clear();
        give(172, c.data);
        EXPECT_EQ(worldCalls(), c.call ? std::vector<std::string>{c.call} : std::vector<std::string>{});
    }
}

// --- packet 185: ground heights of a map's level ---------------------------------------------

class LevelMapHeights : public LevelPackets {
protected:
    // The level lies in cell (1, 0) of the packet's map but has grid column 2 and row 1. As the
    // numbers differ, the redraw position shows which of them was used.
    LevelMapHeights() {
        map = fakes().addMap("world.kmap", 2, 2, {"a.nw", "b.nw", "c.nw", "d.nw"});
        // The 99 comes back as the time when the changed level is written to the cache again.
        level = fakes().addLevel("b.nw", 99);
        fakes().level(level)->gridColumn = 2;
        fakes().level(level)->gridRow = 1;
        net_state::packetLevel = map;
    }
    // Cell (1, 0) is b.nw; a height of value v is (v + 82, 32) for whole numbers.
    void give185(int x0, int y0, int width, int height, const std::string& heights) {
        // The first two characters are the cell, then come the corner and the extent beyond it:
        // extent 0, 0 is a single corner, 1, 1 is four corners.
        give(185, chars({33, 32, 32 + x0, 32 + y0, 32 + width, 32 + height}) + heights);
    }
    FakeLevel& grid() { return *fakes().level(level); }

    TKelnoVar* map = nullptr;
    TKelnoVar* level = nullptr;
};

TEST_F(LevelMapHeights, OneCornerNeedsEightBytesAndFourNeedFourteen) {
    // Six characters of fields and one of the height are seven bytes, one short.
    give185(3, 4, 0, 0, chars({84}));
    EXPECT_FALSE(grid().heightsSet);
    // The grid is made before the length is known.
    EXPECT_TRUE(grid().hasGrid);
    give185(3, 4, 0, 0, chars({84, 48}));
    EXPECT_TRUE(grid().heightsSet);
    // A level has nine corners in a row, so corner (3, 4) is index 3 + 4 x 9. The characters (84,
    // 48) give 84 - 82 = 2 plus (48 - 32) / 128 = 0.125.
    EXPECT_EQ(grid().heights[3 + 4 * 9], 2.125f);

    // The last height lacks its second character, and then none of the four is stored, not even
    // the three complete ones.
    give185(7, 7, 1, 1, chars({83, 32, 84, 32, 85, 32, 86}));
    EXPECT_EQ(grid().heights[7 + 7 * 9], 0.0f);
    // The four heights 1 to 4 arrive row by row, x running first. Corner 8 is the last on each
    // axis.
    give185(7, 7, 1, 1, chars({83, 32, 84, 32, 85, 32, 86, 32}));
    EXPECT_EQ(grid().heights[7 + 7 * 9], 1.0f);
    EXPECT_EQ(grid().heights[8 + 7 * 9], 2.0f);
    EXPECT_EQ(grid().heights[7 + 8 * 9], 3.0f);
    EXPECT_EQ(grid().heights[8 + 8 * 9], 4.0f);
}

TEST_F(LevelMapHeights, ASmallChangeIsOnlyStoredALargerOneRedrawsAndRewritesTheCache) {
    // Brings the first change below the limit of 0.0625, so the new height is stored without a
    // redraw or a write to the cache.
    grid().heights[3 + 4 * 9] = 0.0125f;
    // 0.0625 - 0.0125 = 0.05.
    give185(3, 4, 0, 0, chars({82, 40}));
    EXPECT_EQ(grid().heights[3 + 4 * 9], 0.0625f);
    EXPECT_TRUE(grid().heightsSet);
    EXPECT_TRUE(worldCalls().empty());

    give185(3, 4, 0, 0, chars({82, 48}));
    EXPECT_EQ(worldCalls(), (std::vector<std::string>{
                                "updateGroundHeights b.nw",
                                // (3 + 2 x 8) x 8 - 65, (4 + 1 x 8) x 8 - 65, 0 x 8 + 2, 0 x 8 + 2
                                "redrawTilesArea 0 87 31 2 2",
                                "saveToWebLevelCache b.nw 99",
                            }));
    EXPECT_EQ(fakes().readCacheFile("b.nw"), 99u);

    // Exactly 0.0625 counts; the extent comes into the redraw.
    worldCalls().clear();
    // Extent 1, 2 means 2 x 3 corners, so twelve characters. Only the first height differs from
    // the stored 0; the redraw still covers the whole extent: 1 x 8 + 2 = 10 by 2 x 8 + 2 = 18.
    give185(0, 0, 1, 2, chars({82, 40, 82, 32, 82, 32, 82, 32, 82, 32, 82, 32}));
    EXPECT_EQ(worldCallsStartingWith({"redrawTilesArea"}), std::vector<std::string>{"redrawTilesArea 0 63 -1 10 18"});
}

TEST_F(LevelMapHeights, IgnoredWithoutAMapALoadedCellOrWithCornersBeyondTheGrid) {
    const std::string one = chars({84, 32});
    // Missing data or a cell without a loaded level is passed over silently, while corners outside
    // 0 to 8 leave one log line. The row with corner 5 and extent 4 reaches 9 and has more than
    // enough bytes, so it is the range that stops it.
    struct Case {
        const char* name;
        std::string data;
        size_t netLines;
    } cases[] = {
        {"five bytes", chars({33, 32, 32, 32, 32}), 0},
        {"unloaded cell", chars({32, 32, 32, 32, 32, 32}) + one, 0},
        {"cell outside", chars({34, 32, 32, 32, 32, 32}) + one, 0},
        {"corner column 9", chars({33, 32, 32 + 9, 32, 32, 32}) + one, 1},
        {"extent past the grid", chars({33, 32, 32 + 5, 32, 32 + 4, 32}) + std::string(20, 'x'), 1},
        {"row past the grid", chars({33, 32, 32, 32 + 8, 32, 32 + 1}) + one + one, 1},
        {"negative corner", chars({33, 32, 31, 32, 32, 32}) + one, 1},
        {"negative extent", chars({33, 32, 32, 32, 31, 31}) + one, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        give(185, c.data);
        EXPECT_FALSE(grid().heightsSet);
        EXPECT_EQ(netLines().size(), c.netLines);
    }
    // The packet level is now an ordinary level and not a map, so it has no cells to look in.
    net_state::packetLevel = level;
    give(185, chars({33, 32, 32, 32, 32, 32}) + one);
    EXPECT_FALSE(grid().heightsSet);
    EXPECT_TRUE(worldCalls().empty());
}

// --- what a hostile server can send ----------------------------------------------------------

TEST_F(LevelPackets, LevelNamesThatCouldLeaveTheCacheFolderAreRefused) {
    const char* hostile[] = {
        "../x.nw", "a/../b.nw", "..", "a\\..\\b.nw", "/etc/x.nw", "\\x.nw", "x\x01.nw", "x.nw\x7f", "dir/..",
    };
    TKelnoVar* start = standOn("start.nw");
    fakes().addMap("world.kmap", 1, 1, {"start.nw"});
    for (const char* name : hostile) {
        const std::string bad(name);
        // Every packet here carries a level name. The last one has a good target name and the bad
        // one as the seventh field of the link, which must be checked as well.
        struct Packet {
            int id;
            std::string data;
        } packets[] = {
            {6, bad},
            {156, bad},
            {14, chars({40, 40}) + bad},
            {49, chars({40, 40, 32, 32, 32}) + bad},
            {1, bad + " 0 0 1 1 30 30"},
            {1, "next.nw,0,0,1,1,30," + bad},
        };
        for (const Packet& p : packets) {
            SCOPED_TRACE(std::to_string(p.id) + " " + p.data);
            log.clear();
            worldCalls().clear();
            // Key and packet level are set again for each packet, so that a change made by one
            // cannot hide what the next one does.
            client->lastOwnMapWarp = "key";
            net_state::packetLevel = start;
            give(p.id, p.data);
            // Exactly one line for each refused packet: the refusal is reported, and reported
            // once.
            EXPECT_EQ(netLines().size(), 1u);
            EXPECT_TRUE(worldCalls().empty());
            EXPECT_EQ(str(net_state::currentLevelName), "start.nw");
            EXPECT_EQ(net_state::currentLevel, start);
            EXPECT_FALSE(me().waiting);
            EXPECT_EQ(str(client->lastOwnMapWarp), "key");
            EXPECT_TRUE(fakes().level(start)->links.empty());
            // The NPC packets after a refused 156 address no level.
            EXPECT_EQ(net_state::packetLevel, p.id == 156 ? nullptr : start);
        }
    }
    // Refusing the names does not cost the connection: the same client is still the current one.
    EXPECT_EQ(currentClient(), client);
}

TEST_F(LevelPackets, NamesThatOnlyLookOddAreAccepted) {
    // Two dots count only as a whole path part, so a..b.nw and ...nw pass, as do subfolders and
    // bytes above 0x7F.
    for (const char* name : {"a..b.nw", "...nw", ".hidden.nw", "sub/dir/x.nw", "caf\xe9.nw"}) {
        SCOPED_TRACE(name);
        log.clear();
        // A refused name leaves a log line, so an empty log after both packets shows that the name
        // was accepted.
        give(6, name);
        give(1, std::string(name) + " 0 0 1 1 30 30");
        EXPECT_TRUE(netLines().empty());
    }
}

TEST_F(LevelPackets, AfterAHostileRunEveryFileLiesInTheUserFolder) {
    const std::string board(8192, '\x01');
    const std::string time = fiveCharacters(777);
    // A plain first visit, so the cache is written at all.
    give(14, chars({40, 40}) + "plain.nw");
    give(6, "plain.nw");
    give(101, board);
    give(39, time);
    for (const char* name : {"../../escape.nw", "..", "/tmp/escape.nw", "..\\..\\escape.nw", "a/../../../escape.nw"}) {
        const std::string bad(name);
        // Each name goes through warp, level name, time, board and time again. The time is sent
        // before and after the board to try both ways to the cache: kept until the level is
        // entered, and written at once.
        give(14, chars({40, 40}) + bad);
        give(6, bad);
        give(39, time);
        give(101, board);
        give(39, time);
        give(1, bad + " 0 0 1 1 30 30");
        give(156, bad);
        give(185, chars({32, 32, 32, 32, 32, 32, 84, 32}));
        give(49, chars({40, 40, 32, 32, 32}) + bad);
        give(39, time);
    }
    EXPECT_EQ(fakes().readCacheFile("plain.nw"), 777u);
    namespace fs = std::filesystem;
    const std::string user = world.userFolder();
    int files = 0;
    // The walk starts at the temporary folder and not at the user folder, so that files written
    // beside the user folder are found too.
    for (const auto& entry : fs::recursive_directory_iterator(world.dir.path())) {
        if (!entry.is_regular_file()) continue;
        ++files;
        // Parts such as .. are resolved before the comparison; otherwise a path could begin with
        // the user folder and still lead out of it.
        const std::string path = entry.path().lexically_normal().string();
        EXPECT_EQ(path.compare(0, user.size(), user), 0) << path;
    }
    // Without a single file the loop above would have checked nothing.
    EXPECT_GE(files, 1);
}

}  // namespace

}  // namespace level_packets_test
