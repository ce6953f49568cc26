// The board packets dispatched to a client without a connection, on real levels, maps and the
// local player with its view: boards and rectangles of tiles, and the level entries and cache
// writes that boards complete.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "client/hooks.h"
#include "gui/CanvasGuiCore.h"
#include "net/hooks.h"
#include "player/tests/LevelPacketsWorld.h"
#include "testing/ScopedSeam.h"

// Everything below is local to this file (the tests build in unity batches).
namespace board_packets_test {

using namespace level_packets_world;

namespace {

using LevelPackets = LevelPacketsChecks;

// A board-change chunk of packet 0 (and of packet 7's rectangle): x, y, width, height, then the
// tiles row by row as two characters.
std::string boardChunk(int x, int y, int width, int height, const std::vector<int>& tiles) {
    // Every number travels as one character offset by 32. A tile takes two, the multiple of 128
    // first: 40 becomes 32 and 72, while 128 becomes 33 and 32.
    std::string out = chars({32 + x, 32 + y, 32 + width, 32 + height});
    for (int t : tiles) out += chars({32 + t / 128, 32 + t % 128});
    return out;
}

// --- packets 0, 101 and 107: boards --------------------------------------------------------

TEST_F(LevelPackets, BoardEntersTheAwaitedLevelOrChangesTheCurrentOne) {
    // One tile (1, 1) of value 40: the board of an entered level, or a change of the current one.
    const std::string board = boardChunk(1, 1, 1, 1, {40});
    // Waiting alone does not decide where the board goes. The awaited level is entered when its
    // name is the current name or the player stands on the current level. Otherwise the board
    // changes the current level, if one is loaded.
    struct Case {
        const char* name;
        bool waiting;
        const char* awaited;
        // Whether the player stands on b.nw or on old.nw. This alone separates the second case
        // from the third, where the same awaited name ends in a change of b.nw.
        bool playerOnCurrent;
        bool currentLoaded;
        const char* entered;  // the level the player is in afterwards when it entered one
        bool changesCurrent;
    } cases[] = {
        {"awaited name is current", true, "b.nw", false, false, "b.nw", false},
        {"player's level is current", true, "a.nw", true, true, "a.nw", false},
        {"waits for another level", true, "a.nw", false, true, nullptr, true},
        {"not waiting", false, "b.nw", false, true, nullptr, true},
        {"nothing current", false, "b.nw", false, false, nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The player is taken off its level before the lists are emptied, so that no case starts
        // on a level of the case before.
        place(nullptr);
        clearLevelLists();
        TServerLevel* old = addLevel("old.nw");
        // Without this level the client knows only the current name. In the first case the entry
        // must still end with the player on a level called b.nw.
        TServerLevel* b = c.currentLoaded ? addLevel("b.nw") : nullptr;
        place(c.playerOnCurrent ? b : old);
        client->currentLevel = b;
        client->currentLevelName = "b.nw";
        player.levelLoading = c.waiting;
        player.warpLevelName = c.awaited;
        give(0, board);
        if (c.entered) {
            EXPECT_EQ(levelOfPlayer(), c.entered);
            ASSERT_NE(player.level, nullptr);
            // Tiles lie row by row, 64 to a row, so tile (1, 1) is index 1 + 64 = 65.
            EXPECT_EQ(player.level->layerAt(0)->tiles[1 + 64], 40);
        } else {
            EXPECT_EQ(player.level, old);
        }
        const bool bChanged = c.changesCurrent || (c.entered && std::string(c.entered) == "b.nw");
        if (b) {
            EXPECT_EQ(b->layerAt(0)->tiles[1 + 64] == 40, bChanged);
        }
        // The level the player came from must never take the board, whether the player leaves it
        // or stays on it.
        EXPECT_NE(old->layerAt(0)->tiles[1 + 64], 40);
        // Only an entry ends the waiting. In the third case the board changes b.nw and the player
        // goes on waiting for a.nw.
        EXPECT_EQ(player.levelLoading, c.waiting && !c.entered);
    }
}

TEST_F(LevelPackets, TheConnectMessageGoesWhenTheAwaitedLevelIsEntered) {
    // Reports just this one control as visible and records each hiding, so the list of calls shows
    // both that the message went and that nothing else was hidden.
    struct ConnectMessageGui final : CanvasGuiCore {
        bool namedControlVisible(const TString& name) override { return name == "StartConnectMessage"; }
        void hideNamedControl(const TString& name) override { calls().push_back("hide " + str(name)); }
    } gui;
    ScopedSeam<GuiCore> guiSeam(gui);
    TServerLevel* b = standOn("b.nw");

    // A board that only changes the current level leaves the message as it is.
    player.levelLoading = false;
    give(0, boardChunk(1, 1, 1, 1, {40}));
    EXPECT_EQ(b->layerAt(0)->tiles[1 + 64], 40);
    EXPECT_TRUE(calls().empty());

    awaitLevel("b.nw");
    // Three characters are too few for the four that start a chunk. The awaited level is entered
    // all the same, so the message does not depend on tiles arriving.
    give(0, "abc");
    EXPECT_FALSE(player.levelLoading);
    EXPECT_EQ(calls(), std::vector<std::string>{"hide StartConnectMessage"});
}

TEST_F(LevelPackets, BoardPacketsRaiseTheLoginStageAndClearTheLeaderUnlessOnA3DServer) {
    // 64 x 64 tiles of two bytes each: 8192 bytes, the least that packet 101 accepts.
    const std::string board(8192, 'x');
    for (int id : {0, 101, 107}) {
        SCOPED_TRACE(id);
        // One stage below 5 and one above it: 3 is raised to 5, but 6 must not be lowered.
        for (int stage : {3, 6}) {
            client->loginStage = stage;
            client->leader = true;
            // Packets 0 and 107 have these effects even with no data, while 101 needs its full
            // board to have them.
            give(id, id == 101 ? board : "");
            EXPECT_EQ(client->loginStage, std::max(stage, 5));
            EXPECT_FALSE(client->leader);
        }
        server_change::server3D = true;
        client->loginStage = 3;
        client->leader = true;
        give(id, id == 101 ? board : "");
        EXPECT_EQ(client->loginStage, 3);
        EXPECT_TRUE(client->leader);
        // The flag is a global, not part of the client, so it has to be put back before the next
        // packet id expects the ordinary behaviour.
        server_change::server3D = false;
    }
}

TEST_F(LevelPackets, RawBoardDeletesTheLinksFirstAndHandsOverTheBytes) {
    TServerLevel* start = standOn("start.nw");
    auto* link = new TServerLevelLink();
    link->setFromString("a.nw 0 0 1 1 2 2");
    start->links.add(link);
    std::string board;
    // Each tile's value is its own index, low byte first, so a shifted or swapped byte shows up.
    // Tile 4095 is sent as 0xFF, 0x0F.
    for (int tile = 0; tile < 4096; ++tile) {
        board += static_cast<char>(tile & 0xFF);
        board += static_cast<char>(tile >> 8);
    }
    give(101, board);
    EXPECT_EQ(start->links.count(), 0);
    // Tile 4095 of the last row, little-endian.
    EXPECT_EQ(start->layerAt(0)->tiles[4095], 4095);
    // Index 64 is the first tile of the second row, so the rows follow each other without a gap.
    EXPECT_EQ(start->layerAt(0)->tiles[64], 64);

    auto* again = new TServerLevelLink();
    again->setFromString("a.nw 0 0 1 1 2 2");
    start->links.add(again);
    // The first board left 4095 here. Clearing it makes the check below prove that the second
    // board was written, this time by way of entering the awaited level.
    start->layerAt(0)->tiles[4095] = 0;
    awaitLevel("start.nw");
    give(101, board);
    EXPECT_EQ(start->links.count(), 0);
    EXPECT_EQ(player.level, start);
    EXPECT_EQ(start->layerAt(0)->tiles[4095], 4095);
    EXPECT_FALSE(player.levelLoading);
}

// The length is checked before anything else happens: a refused board writes no tile, does not
// enter the level and leaves login stage and leader alone.
TEST_F(LevelPackets, ARawBoardShortOfAFullBoardIsIgnored) {
    TServerLevel* start = standOn("start.nw");
    const auto before = snapshot(start);
    awaitLevel("start.nw");
    client->loginStage = 3;
    // One byte less than 64 x 64 x 2 = 8192.
    give(101, std::string(8191, 'x'));
    give(101, "");
    EXPECT_TRUE(changes(start, before).empty());
    EXPECT_TRUE(player.levelLoading);
    EXPECT_TRUE(client->leader);
    EXPECT_EQ(client->loginStage, 3);
}

TEST_F(LevelPackets, BoardLayerChunksMustLieOnTheBoard) {
    auto chunk = [](int layer, int x, int y, int width, int height) {
        // Unlike the chunks of packet 0, these five numbers and the tiles are plain bytes without
        // the offset of 32.
        std::string out = chars({layer, x, y, width, height});
        // Both bytes of a tile are 7, so it reads as 0x0707 in either byte order.
        out.append(static_cast<size_t>(2 * width * height), '\x07');
        return out;
    };
    // Five header bytes and eight tile bytes. Put in front of a bad chunk, it shows that chunks
    // already read stay written when a later one is refused.
    const std::string first = chunk(1, 0, 0, 2, 2);
    struct Case {
        const char* name;
        std::string data;
        size_t tiles;  // tiles written (each 0x0707)
        // A rectangle that leaves the board is reported with one line, but data that simply ends
        // too early is dropped silently. The chunk at (60, 62) of 4 x 2 just fits, since 60 + 4
        // and 62 + 2 are both 64.
        size_t netLines;
    } cases[] = {
        {"two chunks", first + chunk(2, 60, 62, 4, 2), 12, 0},
        {"whole board", chunk(0, 0, 0, 64, 64), 4096, 0},
        {"chunk past the right edge", first + chunk(2, 61, 0, 4, 1), 4, 1},
        {"chunk past the bottom edge", chunk(3, 0, 63, 1, 2), 0, 1},
        {"x at 64", chunk(3, 64, 0, 1, 1), 0, 1},
        {"width 0", chunk(3, 0, 0, 0, 1), 0, 1},
        {"tiles cut short", first + chunk(1, 0, 0, 2, 2).substr(0, 8), 4, 0},
        {"four bytes left over", first + "abcd", 4, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        place(nullptr);
        clearLevelLists();
        TServerLevel* start = standOn("start.nw");
        const auto before = snapshot(start);
        // The lines are counted per case, so those of the case before must go.
        log.clear();
        give(107, c.data);
        const std::vector<TileChange> changed = changes(start, before);
        EXPECT_EQ(changed.size(), c.tiles);
        EXPECT_TRUE(std::all_of(changed.begin(), changed.end(),
                                [](const TileChange& t) { return std::get<3>(t) == 0x0707; }));
        EXPECT_EQ(netLines().size(), c.netLines);
        // What is handed on is whole and lies on the board: the levels refuse nothing.
        EXPECT_TRUE(log.texts("levels").empty());
    }
    TServerLevel* start = addLevel("other.nw");
    const auto before = snapshot(start);
    // Without a current level the chunk has no target, and a level that is merely loaded does not
    // take its place.
    client->currentLevel = nullptr;
    give(107, first);
    EXPECT_TRUE(changes(start, before).empty());
}

TEST_F(LevelPackets, BoardModifyReadsTheRectangleAndHandsItOverColumnByColumn) {
    auto tiles = [](int count) {
        std::string out;
        // The first tile is 33, 32 and so reads as 128, which needs the high character. The others
        // read as their index: 1, 2, 3 and so on.
        for (int i = 0; i < count; ++i) out += chars({32 + (i == 0 ? 1 : 0), 32 + i});
        return out;
    };
    // A first character of 96 or more cannot be an x on the board, since 96 - 32 is 64. It is read
    // as a layer, 98 being layer 2, and the rectangle then starts one character later.
    struct Case {
        const char* name;
        std::string data;
        std::vector<TileChange> changed;  // empty: ignored
    } cases[] = {
        {"layer 0 at x 63", chars({32 + 63, 32 + 5, 33, 33}) + tiles(1), {{0, 63, 5, 128}}},
        {"layer 2", chars({96 + 2, 32 + 3, 32 + 4, 33, 33}) + tiles(1), {{2, 3, 4, 128}}},
        {"layer field without room", chars({96 + 2, 32, 32, 33}), {}},
        {"2 x 3, rows in, columns out",
         chars({32 + 10, 32 + 20, 34, 35}) + tiles(6),
         {{0, 10, 20, 128}, {0, 11, 20, 1}, {0, 10, 21, 2}, {0, 11, 21, 3}, {0, 10, 22, 4}, {0, 11, 22, 5}}},
        {"2 x 3 one byte short", chars({32 + 10, 32 + 20, 34, 35}) + tiles(6).substr(0, 11), {}},
        {"layer 1, 2 x 3 one byte short", chars({97, 32 + 10, 32 + 20, 34, 35}) + tiles(6).substr(0, 11), {}},
        {"x 64", chars({32 + 64, 32, 33, 33}) + tiles(1), {}},
        {"negative x", chars({31, 32, 33, 33}) + tiles(1), {}},
        {"y 64", chars({32, 32 + 64, 33, 33}) + tiles(1), {}},
        {"width 0", chars({32, 32, 32, 33}) + tiles(1), {}},
        {"height 0", chars({32, 32, 33, 32}) + tiles(1), {}},
        {"past the right edge", chars({32 + 63, 32, 34, 33}) + tiles(2), {}},
        {"three bytes", chars({32, 32, 33}), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        place(nullptr);
        clearLevelLists();
        TServerLevel* start = standOn("start.nw");
        const auto before = snapshot(start);
        give(7, c.data);
        EXPECT_EQ(changes(start, before), c.changed);
        // A change from the server is not sent back.
        EXPECT_TRUE(client->packets.empty());
    }
    // The last case was ignored and left its level current, so that level can be used here to show
    // that clearing the pointer stops the change.
    TServerLevel* start = client->currentLevel ? dynamic_cast<TServerLevel*>(client->currentLevel) : nullptr;
    ASSERT_NE(start, nullptr);
    const auto before = snapshot(start);
    client->currentLevel = nullptr;
    give(7, chars({32, 32, 33, 33}) + tiles(1));
    EXPECT_TRUE(changes(start, before).empty());
}

TEST_F(LevelPackets, MapBoardModifyNeedsALoadedLevelInsideThePlayersMap) {
    // Cells are named row by row: column 1, row 0 is b.nw and column 0, row 1 is c.nw. The fourth
    // cell, column 1, row 1, has no name.
    TServerLevel* map = addMap("world.kmap", 2, 2, {"a.nw", "b.nw", "c.nw"});
    TServerLevel* b = addLevel("b.nw");
    // c.nw is loaded to catch a missing column check: column 2 of row 0 would give index 0 x 2 + 2
    // = 2, which is c.nw.
    TServerLevel* c3 = addLevel("c.nw");
    const std::string rectangle = chars({32 + 1, 32 + 2, 33, 33, 32, 40});
    struct Case {
        const char* name;
        bool onMap;
        int column, row;
        bool changesB;
    } cases[] = {
        {"loaded cell", true, 1, 0, true},       {"unloaded cell", true, 0, 0, false},
        {"column outside", true, 2, 0, false},   {"row outside", true, 0, 2, false},
        {"negative column", true, -1, 0, false}, {"cell past the names", true, 1, 1, false},
        {"no map", false, 1, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        player.currentMap = c.onMap ? map : nullptr;
        // The case before may have left the 8 here, and writing it again would not show as a
        // change.
        b->layerAt(0)->tiles[1 + 2 * 64] = 0;
        const auto beforeB = snapshot(b);
        const auto beforeC = snapshot(c3);
        give(186, chars({32 + c.column, 32 + c.row}) + rectangle);
        const std::vector<TileChange> expected =
            c.changesB ? std::vector<TileChange>{{0, 1, 2, 8}} : std::vector<TileChange>{};
        EXPECT_EQ(changes(b, beforeB), expected);
        EXPECT_TRUE(changes(c3, beforeC).empty());
    }
    player.currentMap = map;
    const auto before = snapshot(b);
    // The cell is the loaded one and the map is set, so the rectangle, which ends after its width,
    // is the sole reason to ignore this.
    give(186, chars({33, 32, 33, 33, 33}));
    EXPECT_TRUE(changes(b, before).empty());
}

TEST_F(LevelPackets, ModTimeBeforeTheBoardOfAFirstVisitIsWrittenOnceTheLevelIsEntered) {
    give(14, chars({32 + 61, 32 + 80}) + "First.nw");
    give(6, "first.nw");
    give(39, fiveCharacters(4242));
    // The time came before the board, so it is held in pendingLevelModTime and nothing is in the
    // cache yet.
    EXPECT_EQ(cachedTime("first.nw"), 0u);
    // A board without any chunk is enough to enter the awaited level, and the entry is what writes
    // the held time.
    give(0, "");
    EXPECT_EQ(levelOfPlayer(), "first.nw");
    EXPECT_EQ(client->currentLevel, player.level);
    EXPECT_EQ(cachedTime("first.nw"), 4242u);
    EXPECT_TRUE(client->pendingLevelModTime.isEmpty());

    // A time for a level the player does not wait for is dropped.
    give(14, chars({32, 32}) + "second.nw");
    give(6, "third.nw");
    give(39, fiveCharacters(5));
    EXPECT_TRUE(client->pendingLevelModTime.isEmpty());
}

// Level names become file names in the cache, so names with parent steps, absolute paths and
// backslashes are sent through the packets that carry one.
TEST_F(LevelPackets, AfterAHostileRunEveryFileLiesInTheUserFolder) {
    const std::string board(8192, '\x01');
    const std::string time = fiveCharacters(777);
    // A plain first visit, so the cache is written at all.
    give(14, chars({40, 40}) + "plain.nw");
    give(6, "plain.nw");
    give(101, board);
    give(39, time);
    for (const char* name :
         {"../../escape.nw", "..", "/tmp/escape.nw", "..\\..\\escape.nw", "a/../../../escape.nw"}) {
        const std::string bad(name);
        give(14, chars({40, 40}) + bad);
        give(6, bad);
        // The time is sent both before and after the board, to take the held path as well as the
        // direct one.
        give(39, time);
        give(101, board);
        give(39, time);
        give(1, bad + " 0 0 1 1 30 30");
        give(156, bad);
        give(185, chars({32, 32, 32, 32, 32, 32, 84, 32}));
        give(49, chars({40, 40, 32, 32, 32}) + bad);
        give(39, time);
    }
    EXPECT_EQ(cachedTime("plain.nw"), 777u);
    namespace fs = std::filesystem;
    // The closing slash matters for the prefix check: a neighbouring folder whose name merely
    // begins with the same letters does not match.
    const std::string user = dir.file("user/");
    int files = 0;
    for (const auto& entry : fs::recursive_directory_iterator(dir.path())) {
        if (!entry.is_regular_file()) continue;
        ++files;
        // Normalised first, because a path such as user/../x would otherwise still begin with the
        // user folder.
        const std::string path = entry.path().lexically_normal().string();
        EXPECT_EQ(path.compare(0, user.size(), user), 0) << path;
    }
    // If nothing had been written at all, the loop above would have had nothing to check.
    EXPECT_GE(files, 1);
}

}  // namespace

}  // namespace board_packets_test
