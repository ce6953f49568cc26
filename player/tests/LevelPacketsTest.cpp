// The level packets dispatched to a client without a connection, on real levels, maps and the
// local player: the handlers level/ registers (the level name, the packet level, links, the
// leader flag) and those player/ registers (the cache time, the server's warps, the minimap,
// ground heights).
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
namespace level_packets_test {

using namespace level_packets_world;

namespace {

using LevelPackets = LevelPacketsChecks;

// --- packets 6 and 156: which level the server speaks of -------------------------------------

TEST_F(LevelPackets, LevelNameIsTheLowerCaseFileNameAndItsLoadedLevel) {
    // The path "Levels/" is dropped and the case lowered before the lookup, so "Levels/Start.NW"
    // finds the level loaded as start.nw.
    TServerLevel* start = addLevel("start.nw");
    give(6, "Levels/Start.NW");
    EXPECT_EQ(str(client->currentLevelName), "start.nw");
    EXPECT_EQ(client->currentLevel, start);
    // A name that is not loaded is still stored, but the current level becomes null rather than
    // staying on start.nw. The count of 1 below shows that packet 6 does not create the level.
    give(6, "elsewhere.nw");
    EXPECT_EQ(str(client->currentLevelName), "elsewhere.nw");
    EXPECT_EQ(client->currentLevel, nullptr);
    EXPECT_EQ(levelList().count(), 1);
}

TEST_F(LevelPackets, LevelNameOfAMapMakesThePlayersLevelCurrentOnlyOnItsOwnMap) {
    // Both maps are loaded, so what decides is whether the named map is the one the player is on,
    // not whether it is known. The level made current is the player's own, since a map name does
    // not say which cell is meant.
    TServerLevel* map = addMap("world.kmap", 2, 1, {"a.nw", "b.nw"});
    addMap("other.kmap", 1, 1, {"c.nw"});
    TServerLevel* before = addLevel("before.nw");
    TServerLevel* onMap = addLevel("a.nw");
    place(onMap);
    player.currentMap = map;

    client->currentLevel = before;
    // The name changes even though the player is not on that map, while the current level keeps
    // its old value. From here until the next packet 6 the name and the level do not belong
    // together.
    give(6, "other.kmap");
    EXPECT_EQ(str(client->currentLevelName), "other.kmap");
    EXPECT_EQ(client->currentLevel, before);

    give(6, "World.KMAP");
    EXPECT_EQ(str(client->currentLevelName), "world.kmap");
    EXPECT_EQ(client->currentLevel, onMap);
}

TEST_F(LevelPackets, PacketLevelMakesAnEmptyMapOrFindsALoadedLevel) {
    TServerLevel* start = addLevel("start.nw");
    give(156, "start.nw");
    EXPECT_EQ(client->packetLevel, start);
    // An unknown plain level clears the packet level left by the packet before, so later packets
    // cannot address start.nw by mistake.
    give(156, "unknown.nw");
    EXPECT_EQ(client->packetLevel, nullptr);
    give(156, "World.kmap");
    TServerLevel* map = client->packetLevel;
    ASSERT_NE(map, nullptr);
    EXPECT_TRUE(map->isMap);
    EXPECT_EQ(mapList().count(), 1);
    // The lookup ignores case: the map made for "World.kmap" is found again, and no second one is
    // added.
    give(156, "world.kmap");
    EXPECT_EQ(client->packetLevel, map);
    EXPECT_EQ(mapList().count(), 1);
}

// --- packet 1: links -----------------------------------------------------------------------

TEST_F(LevelPackets, LinkNeedsACurrentLevel) {
    TServerLevel* start = addLevel("start.nw");
    // Without a current level the link is dropped, not kept for later: the count is still 1 after
    // the same data is given a second time with a level set.
    give(1, "next.nw 0 0 1 64 61 30");
    EXPECT_EQ(start->links.count(), 0);
    client->currentLevel = start;
    give(1, "next.nw 0 0 1 64 61 30");
    ASSERT_EQ(start->links.count(), 1);
    EXPECT_EQ(static_cast<TServerLevelLink*>(start->links.get(0))->destlevel, TString("next.nw"));
}

// --- packet 39: the web-level cache time ----------------------------------------------------

TEST_F(LevelPackets, ModTimeNeedsExactlyFiveBytesAndACurrentLevel) {
    // The time cannot be filed without a current level, because the packet carries no name. The
    // cache is read back through a separate level object, so cachedTime checks the file and not
    // the level in memory.
    give(39, fiveCharacters(1234567));
    EXPECT_EQ(cachedTime("start.nw"), 0u);
    TServerLevel* start = standOn("start.nw");
    // One byte short and one byte long are both ignored; a longer packet is not cut to its first
    // five bytes.
    give(39, fiveCharacters(1234567).substr(0, 4));
    give(39, fiveCharacters(1234567) + "x");
    EXPECT_EQ(cachedTime("start.nw"), 0u);
    give(39, fiveCharacters(1234567));
    EXPECT_EQ(start->modTime, 1234567);
    EXPECT_EQ(cachedTime("start.nw"), 1234567u);
}

// --- packets 14 and 49: the server's warps -------------------------------------------------

TEST_F(LevelPackets, PlayerWarpLeavesThePlayerWaitingForTheNamedLevel) {
    client->leader = true;
    // Position bytes are half tiles offset by 32: 61 / 2 = 30.5 and 7 / 2 = 3.5. The level is not
    // loaded, so the player has no level yet and the target is kept in the warp fields.
    give(14, chars({32 + 61, 32 + 7}) + "Levels/Next.NW");
    EXPECT_FALSE(client->leader);
    EXPECT_TRUE(player.levelLoading);
    EXPECT_EQ(str(player.warpLevelName), "next.nw");
    EXPECT_EQ(player.warpX, 30.5);
    EXPECT_EQ(player.warpY, 3.5);
    EXPECT_EQ(warpRecord(), "next.nw 30.5 3.5");
    EXPECT_EQ(player.level, nullptr);

    // Too short, or on a 3D server: nothing.
    player.levelLoading = false;
    // Leadership is given back first so that a warp handled in part would show by taking it away
    // again.
    client->leader = true;
    give(14, chars({40}));
    server_change::server3D = true;
    give(14, chars({40, 40}) + "x.nw");
    // The flag is global, so it is reset before the checks; the fixture's TearDown resets it as
    // well, should the test stop early.
    server_change::server3D = false;
    EXPECT_FALSE(player.levelLoading);
    EXPECT_TRUE(client->leader);
    EXPECT_EQ(str(player.warpLevelName), "next.nw");
}

TEST_F(LevelPackets, PlayerWarpToALoadedMapEntersItsFirstLevel) {
    // None of the map's levels is loaded beforehand. Packet 14 carries no cell, so the position
    // (10, 15) applies to the map's first level, west.nw, while the warp record keeps the map's
    // name.
    addMap("world.kmap", 2, 1, {"west.nw", "east.nw"});
    client->currentLevel = addLevel("old.nw");
    give(14, chars({32 + 20, 32 + 30}) + "World.kmap");
    EXPECT_EQ(str(client->currentLevelName), "world.kmap");
    EXPECT_FALSE(player.levelLoading);
    EXPECT_EQ(levelOfPlayer(), "west.nw");
    EXPECT_EQ(player.warpX, 10);
    EXPECT_EQ(warpRecord(), "world.kmap 10 15");
    // The entered level is not the map: nothing is current until packet 6 names it.
    EXPECT_EQ(client->currentLevel, nullptr);

    // A map that is not loaded has no first level to enter: the player stays where it was but is
    // marked as waiting.
    TServerLevel* entered = player.level;
    give(14, chars({32, 32}) + "nowhere.kmap");
    EXPECT_EQ(player.level, entered);
    EXPECT_TRUE(player.levelLoading);
}

TEST_F(LevelPackets, MapWarpEntersTheCellUnlessItEchoesTheClientsOwnMove) {
    // Names fill the map row by row, so a, b, c are row 0 and d, e, f are row 1; f.nw is column 2,
    // row 1.
    TServerLevel* map = addMap("world.kmap", 3, 2, {"a.nw", "b.nw", "c.nw", "d.nw", "e.nw", "f.nw"});
    TServerLevel* onMap = addLevel("f.nw");
    place(onMap);
    player.currentMap = map;
    auto warp = [](int column, int row) {
        // Bytes are x and y in half tiles, one that stays at 32 here, then column and row, each
        // offset by 32. Row -1 is therefore byte 31, which the handler has to read as negative.
        return chars({32 + 21, 32 + 6, 32, 32 + column, 32 + row}) + "world.kmap";
    };

    // Column 5 is clamped to 2, row -1 to 0.
    client->lastOwnMapWarp = "something else";
    give(49, warp(5, -1));
    EXPECT_EQ(player.mapLevelX, 2);
    EXPECT_EQ(player.mapLevelY, 0);
    EXPECT_EQ(levelOfPlayer(), "c.nw");
    EXPECT_EQ(str(client->currentLevelName), "c.nw");
    EXPECT_FALSE(player.levelLoading);
    // The key is used up by one map warp whether it matches or not, so it cannot swallow a later
    // warp to the same place.
    EXPECT_TRUE(client->lastOwnMapWarp.isEmpty());
    EXPECT_EQ(warpRecord(), "world.kmap 10.5 3");

    // The echo: key map name, 2 x 64 + 10.5, 1 x 64 + 3.
    place(onMap);
    // The warp above moved the player to c.nw, so level and map are both set back; the echo is
    // recognised by the player's map as well as by the key.
    player.currentMap = map;
    client->lastOwnMapWarp = "world.kmap,138.5,67";
    give(49, chars({32 + 21, 32 + 6, 32, 32 + 2, 32 + 1}) + "world.kmap");
    EXPECT_EQ(player.level, onMap);
    // The name was c.nw before this packet. An echo leaves the player in place but still makes the
    // player's level the current one, by name and by pointer.
    EXPECT_EQ(str(client->currentLevelName), "f.nw");
    EXPECT_EQ(client->currentLevel, onMap);
    EXPECT_TRUE(client->lastOwnMapWarp.isEmpty());

    // The same key from another map than the player's is a move.
    player.currentMap = nullptr;
    client->lastOwnMapWarp = "world.kmap,138.5,67";
    give(49, chars({32 + 21, 32 + 6, 32, 32 + 2, 32 + 1}) + "world.kmap");
    EXPECT_EQ(levelOfPlayer(), "f.nw");
    EXPECT_EQ(str(client->currentLevelName), "f.nw");
    EXPECT_TRUE(client->lastOwnMapWarp.isEmpty());
}

TEST_F(LevelPackets, MapWarpToAMissingMapWaitsAndTooShortChangesNothing) {
    client->lastOwnMapWarp = "key";
    // Unlike packet 156, this packet does not create a missing map. The position (4 / 2 = 2) is
    // kept with the lower-case name for when the map arrives, and the key is used up even though
    // nothing could be entered.
    give(49, chars({32 + 4, 32 + 6, 32, 33, 33}) + "Missing.kmap");
    EXPECT_TRUE(player.levelLoading);
    EXPECT_EQ(str(player.warpLevelName), "missing.kmap");
    EXPECT_EQ(player.warpX, 2);
    EXPECT_TRUE(client->lastOwnMapWarp.isEmpty());
    EXPECT_EQ(player.level, nullptr);
    EXPECT_EQ(mapList().count(), 0);

    player.levelLoading = false;
    client->lastOwnMapWarp = "key";
    // The length is checked before the key is touched, so a packet that is too short leaves it for
    // the real echo.
    give(49, chars({40}));
    EXPECT_FALSE(player.levelLoading);
    EXPECT_EQ(str(client->lastOwnMapWarp), "key");
}

// --- packets 10 and 172 ----------------------------------------------------------------------

TEST_F(LevelPackets, LeaderOnlyWhileThePlayersLevelIsCurrent) {
    client->leader = false;
    TServerLevel* start = standOn("start.nw");
    // The player stands on start.nw while another level is current: leadership is meant for the
    // current level, so it is not taken for the player's.
    client->currentLevel = addLevel("other.nw");
    give(10, "");
    EXPECT_FALSE(client->leader);
    client->currentLevel = start;
    give(10, "");
    EXPECT_TRUE(client->leader);
}

TEST_F(LevelPackets, MinimapNamesItsTextFileFirstAndTakesThePositionFromFour) {
    // Positions are map cells turned into tiles: 2 x 64 = 128 and 3 x 64 = 192. With three fields
    // the -2 is not used and the position stays 0; a text file without an image loads nothing.
    // Quotes and surrounding blanks are not part of a name.
    struct Case {
        const char* data;
        bool loads;
        const char* image;
        int x, y;
    } cases[] = {
        {"m.txt,m.png,2,3", true, "m.png", 128, 192},
        {"\"m.txt\", other.png ,-2", true, "other.png", 0, 0},
        {"m.txt,m.png", true, "m.png", 0, 0},
        {"m.txt", false, "", 0, 0},
        {"", false, "", 0, 0},
    };
    // The list file is looked up by its bare name, so it has to be registered first. Its two names
    // are the count checked below.
    registerFileByPath(text(dir.write("base/m.txt", "a.nw,b.nw\n")));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.data);
        // The fields are emptied for each case, or a case that loads nothing would still show the
        // file and image of the one before.
        player.minimapListFile = TString();
        player.minimapImage = TString();
        player.minimapPosX = 0;
        player.minimapPosY = 0;
        give(172, c.data);
        EXPECT_EQ(str(player.minimapListFile), c.loads ? "m.txt" : "");
        EXPECT_EQ(str(player.minimapImage), c.image);
        EXPECT_EQ(player.minimapPosX, c.x);
        EXPECT_EQ(player.minimapPosY, c.y);
        if (c.loads) {
            ASSERT_NE(player.minimapLevels, nullptr);
            EXPECT_EQ(player.minimapLevels->count(), 2);
        }
    }
}

// --- packet 185: ground heights of a map's level ---------------------------------------------

class LevelMapHeights : public LevelPackets {
protected:
    void SetUp() override {
        LevelPackets::SetUp();
        // The base SetUp has to run first, since it makes the client used below. The 99 given to
        // b.nw is its time, which turns up in the cache once a change rewrites the file.
        map = addMap("world.kmap", 2, 2, {"a.nw", "b.nw", "c.nw", "d.nw"});
        level = addLevel("b.nw", 99);
        // b.nw at column 2, row 1 of the local player's view grid.
        localPlayers().add(&player);
        place(addLevel("centre.nw"));
        // The view grid is indexed column x 3 + row, so column 2, row 1 is entry 7. Redraw
        // positions are worked out from this place and not from the level's cell on the map.
        player.levelGrid[2 * 3 + 1] = level;
        client->packetLevel = map;
        // Regenerating starts over from "not generated"; b.nw has no map borders to generate
        // from, so the flag shows whether a change regenerated it.
        level->heightsGenerated = true;
    }
    void TearDown() override {
        // The list holds a pointer to a member of the fixture, so the player has to leave it
        // before the fixture goes.
        localPlayers().remove(&player);
        LevelPackets::TearDown();
    }
    // Cell (1, 0) is b.nw; a height of value v is (v + 82, 32) for whole numbers.
    void give185(int x0, int y0, int width, int height, const std::string& heights) {
        // Width and height count steps between corners, so (width + 1) x (height + 1) heights of
        // two bytes follow the six leading bytes: 0, 0 makes 8 bytes in all and 1, 1 makes 14.
        give(185, chars({33, 32, 32 + x0, 32 + y0, 32 + width, 32 + height}) + heights);
    }

    // The level's corner heights, 9 x 9.
    float* grid() { return level->ensureHeightRecord()->heights; }
    // Looks without creating the record, unlike grid(), so it can be asked after a packet that
    // should have left nothing behind.
    bool heightsUsed() const { return level->heightRecord && level->heightRecord->used; }

    TServerLevel* map = nullptr;
    TServerLevel* level = nullptr;
};

TEST_F(LevelMapHeights, OneCornerNeedsEightBytesAndFourNeedFourteen) {
    give185(3, 4, 0, 0, chars({84}));
    // The grid is made before the length is known.
    ASSERT_NE(level->heightRecord, nullptr);
    EXPECT_FALSE(level->heightRecord->used);
    EXPECT_EQ(level->heightRecord->sampledFrom, level);
    // The second byte counts in steps of 1/128 from 32: 84 - 82 + (48 - 32) / 128 = 2.125. Corners
    // are stored at x + y x 9.
    give185(3, 4, 0, 0, chars({84, 48}));
    EXPECT_TRUE(level->heightRecord->used);
    EXPECT_EQ(grid()[3 + 4 * 9], 2.125f);

    // One byte is missing from the fourth height. The three complete ones are not stored either,
    // so a short packet cannot leave a half-changed area.
    give185(7, 7, 1, 1, chars({83, 32, 84, 32, 85, 32, 86}));
    EXPECT_EQ(grid()[7 + 7 * 9], 0.0f);
    // Heights run along x first, then y. Corner 7 plus extent 1 reaches 8, the last corner of the
    // 9 x 9 grid.
    give185(7, 7, 1, 1, chars({83, 32, 84, 32, 85, 32, 86, 32}));
    EXPECT_EQ(grid()[7 + 7 * 9], 1.0f);
    EXPECT_EQ(grid()[8 + 7 * 9], 2.0f);
    EXPECT_EQ(grid()[7 + 8 * 9], 3.0f);
    EXPECT_EQ(grid()[8 + 8 * 9], 4.0f);
}

TEST_F(LevelMapHeights, ASmallChangeIsOnlyStoredALargerOneRedrawsAndRewritesTheCache) {
    grid()[3 + 4 * 9] = 0.0125f;
    // 0.0625 - 0.0125 = 0.05.
    give185(3, 4, 0, 0, chars({82, 40}));
    // The value is stored although the change is below the limit of 0.0625. The next change is
    // measured from this stored height.
    EXPECT_EQ(grid()[3 + 4 * 9], 0.0625f);
    EXPECT_TRUE(level->heightRecord->used);
    EXPECT_TRUE(level->heightsGenerated);
    EXPECT_TRUE(repaints.areas.empty());
    EXPECT_EQ(cachedTime("b.nw"), 0u);

    // 0.125 - 0.0625 is 0.0625, which reaches the limit: the heights are regenerated, the area is
    // redrawn and the cache file is written with the level's time.
    give185(3, 4, 0, 0, chars({82, 48}));
    EXPECT_FALSE(level->heightsGenerated);
    // (3 + 2 x 8) x 8 - 65, (4 + 1 x 8) x 8 - 65, 0 x 8 + 2, 0 x 8 + 2
    EXPECT_EQ(repaints.areas, std::vector<Area>{Area(0, 87, 31, 2, 2)});
    EXPECT_EQ(cachedTime("b.nw"), 99u);

    // Exactly 0.0625 counts; the extent comes into the redraw.
    repaints.areas.clear();
    // Six heights for 2 x 3 corners, of which just the first differs from the stored 0. One
    // changed corner is enough to redraw the whole extent sent: 1 x 8 + 2 = 10 wide and 2 x 8 + 2
    // = 18 high.
    give185(0, 0, 1, 2, chars({82, 40, 82, 32, 82, 32, 82, 32, 82, 32, 82, 32}));
    EXPECT_EQ(repaints.areas, std::vector<Area>{Area(0, 63, -1, 10, 18)});
}

TEST_F(LevelMapHeights, IgnoredWithoutAMapALoadedCellOrWithCornersBeyondTheGrid) {
    // A height of 2 for a corner at 0 would be well past the redraw limit, so an accepted packet
    // would show in the flags and repaints checked at the end.
    const std::string one = chars({84, 32});
    struct Case {
        const char* name;
        std::string data;
        // Packets that are too short or whose cell has no loaded level are dropped silently;
        // corners outside 0 to 8 are logged with one line. Corner and extent are checked as a sum:
        // 5 + 4 = 9 is out although each fits alone.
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
        EXPECT_FALSE(heightsUsed());
        EXPECT_EQ(netLines().size(), c.netLines);
    }
    // The data is good this time, but the packet level is b.nw itself, which is no map and so has
    // no cells to pick from.
    client->packetLevel = level;
    give(185, chars({33, 32, 32, 32, 32, 32}) + one);
    EXPECT_FALSE(heightsUsed());
    EXPECT_TRUE(level->heightsGenerated);
    EXPECT_TRUE(repaints.areas.empty());
}

// --- what a hostile server can send ----------------------------------------------------------

TEST_F(LevelPackets, LevelNamesThatCouldLeaveTheCacheFolderAreRefused) {
    // The names cover ".." as a whole step of a path with either kind of slash, a leading slash of
    // either kind, and the control bytes 0x01 and 0x7f.
    const char* hostile[] = {
        "../x.nw", "a/../b.nw", "..", "a\\..\\b.nw", "/etc/x.nw", "\\x.nw", "x\x01.nw", "x.nw\x7f", "dir/..",
    };
    // One level and one map are loaded so that the counts of 1 below would show both an added and
    // a removed entry.
    TServerLevel* start = standOn("start.nw");
    addMap("world.kmap", 1, 1, {"start.nw"});
    for (const char* name : hostile) {
        const std::string bad(name);
        // Each packet id that carries a level name gets the bad one. Packet 1 gets it twice: as
        // the destination and, behind a good destination, in the seventh field.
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
            calls().clear();
            // Both values are set again for each packet, because a refused 156 empties the packet
            // level and the key has to be there to show that a refused 49 leaves it.
            client->lastOwnMapWarp = "key";
            client->packetLevel = start;
            give(p.id, p.data);
            EXPECT_EQ(netLines().size(), 1u);
            EXPECT_TRUE(calls().empty());
            EXPECT_EQ(str(client->currentLevelName), "start.nw");
            EXPECT_EQ(client->currentLevel, start);
            EXPECT_EQ(player.level, start);
            EXPECT_FALSE(player.levelLoading);
            // A refused name leaves the key alone, whereas a good name of a missing map uses it
            // up: the name is checked first.
            EXPECT_EQ(str(client->lastOwnMapWarp), "key");
            EXPECT_EQ(start->links.count(), 0);
            EXPECT_EQ(levelList().count(), 1);
            EXPECT_EQ(mapList().count(), 1);
            // The NPC packets after a refused 156 address no level.
            EXPECT_EQ(client->packetLevel, p.id == 156 ? nullptr : start);
        }
    }
    // The refusals cost the packet, not the session: the client is still the current one after all
    // of them.
    EXPECT_EQ(currentClient(), client.get());
}

TEST_F(LevelPackets, NamesThatOnlyLookOddAreAccepted) {
    // Two dots are refused as a whole step, not inside a longer name; subfolders are allowed, and
    // so are bytes above 0x7f such as 0xe9.
    for (const char* name : {"a..b.nw", "...nw", ".hidden.nw", "sub/dir/x.nw", "caf\xe9.nw"}) {
        SCOPED_TRACE(name);
        log.clear();
        // No level of these names is loaded, so the link that follows has no current level to
        // join. The empty net log is what tells acceptance from refusal here.
        give(6, name);
        give(1, std::string(name) + " 0 0 1 1 30 30");
        EXPECT_TRUE(netLines().empty());
    }
}

}  // namespace

}  // namespace level_packets_test
