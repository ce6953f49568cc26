// The ways out of a level: edge links, ordinary links, the borders of a map's level and the
// server's map cell; offline through the loader, online through the connection's warp.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "level/TServerLevelLink.h"
#include "player/tests/PlayerLevelsTestWorld.h"

namespace {

using player_levels_test::OfflineWorld;
using player_levels_test::str;
using player_levels_test::textLevel;

// These facings go into setdir(), and the facing moves the point that testLinks() tests. The
// EdgeLinks rows show it: facing left from x -0.5 tests 0, facing right from 61.5 tests 64.
constexpr int kUp = 0;
constexpr int kLeft = 1;
constexpr int kDown = 2;
constexpr int kRight = 3;

// Indexes into the player's neighbourNames and levelGrid. They fit a 3 by 3 block counted column
// by column with 4 in the centre: right is column 2, row 1, so 2 * 3 + 1 = 7.
constexpr int kLeftSlot = 1;
constexpr int kUpSlot = 3;
constexpr int kDownSlot = 5;
constexpr int kRightSlot = 7;

class PlayerLinksTest : public OfflineWorld {
protected:
    // The base SetUp must run first: it sets the data folders that addFile writes into and empties
    // the file index, which would drop files registered earlier. Home goes into the level list but
    // not into the index.
    void SetUp() override {
        OfflineWorld::SetUp();
        addFile("b.kelno", textLevel({}));
        addFile("c.kelno", textLevel({}));
        addFile("d.kelno", textLevel({}));
        home = loadedLevel("home.kelno");
    }

    // The text holds the target, the link's x, y, width and height, and for ordinary links the
    // arrival x and y. Edge links leave out the arrival, as the player's own position gives it.
    void link(const char* text) {
        auto* made = new TServerLevelLink;
        made->setFromString(TString(text));
        home->links.add(made);
    }

    // The level the player ended in (its file name) and where.
    struct Where {
        std::string level;
        double x, y;
    };
    // The level comes from the player's levelName, reduced to its lower-case file name, so a full
    // path and a bare name compare equal.
    Where where() { return {levelOfPlayer(), player.getlocalx(), player.getlocaly()}; }

    TServerLevel* home = nullptr;
};

// Edge links lead to the neighbour of their side; unless that neighbour is missing, only walking
// past the border (or facing it with the test point beyond it) takes them.
TEST_F(PlayerLinksTest, EdgeLinks) {
    struct Row {
        const char* name;
        const char* link;
        int slot;
        // The neighbour's name is set in every row; this decides whether its level is in the grid
        // too.
        bool neighbourLoaded;
        double x, y;
        int dir;
        const char* level;  // where the player ends
        double toX, toY;
    };
    // Crossing shifts the position by one level, 64 tiles: left from x -2.6 arrives at -2.6 + 64 =
    // 61.4, right from 61.5 at -2.5. The rows come in pairs around each limit: -2.5 stays while
    // -2.6 leaves, and facing right 61.5 puts the test point on 64 while 61.4 leaves it at 63.9.
    // Without a loaded neighbour that same 61.4 is enough.
    const Row rows[] = {
        {"left, in the link, not facing left", "b.kelno 0 0 1 64", kLeftSlot, true, -1.0, 30, kDown,
         "home.kelno", -1.0, 30},
        {"left, facing left, test point in the level", "b.kelno 0 0 1 64", kLeftSlot, true, -0.4, 30, kLeft,
         "home.kelno", -0.4, 30},
        {"left, x at -2.5", "b.kelno 0 0 1 64", kLeftSlot, true, -2.5, 30, kDown, "home.kelno", -2.5, 30},
        {"left, x below -2.5", "b.kelno 0 0 1 64", kLeftSlot, true, -2.6, 30, kDown, "b.kelno", 61.4, 30},
        {"left, test point at 0 facing left", "b.kelno 0 0 1 64", kLeftSlot, true, -0.5, 30, kLeft, "b.kelno",
         63.5, 30},
        {"left, no neighbour loaded, in the link", "b.kelno 0 0 1 64", kLeftSlot, false, -1.0, 30, kDown,
         "b.kelno", 63, 30},
        {"right, test point at 64", "b.kelno 63 0 1 64", kRightSlot, true, 61.5, 30, kRight, "b.kelno", -2.5,
         30},
        {"right, test point at 63.9", "b.kelno 63 0 1 64", kRightSlot, true, 61.4, 30, kRight, "home.kelno",
         61.4, 30},
        {"right, test point at 63.9, no neighbour", "b.kelno 63 0 1 64", kRightSlot, false, 61.4, 30, kRight,
         "b.kelno", -2.6, 30},
        {"right, x beyond 63.5", "b.kelno 63 0 1 64", kRightSlot, true, 63.6, 30, kUp, "b.kelno", -0.4, 30},
        {"up, test point at 0 facing up", "b.kelno 0 0 64 1", kUpSlot, true, 30, -1.0, kUp, "b.kelno", 30,
         63},
        {"up, y below -3", "b.kelno 0 0 64 1", kUpSlot, true, 30, -3.5, kDown, "b.kelno", 30, 60.5},
        {"up, y at -3", "b.kelno 0 0 64 1", kUpSlot, true, 30, -3.0, kLeft, "home.kelno", 30, -3.0},
        {"down, test point at 64 facing down", "b.kelno 0 63 64 1", kDownSlot, true, 30, 61, kDown, "b.kelno",
         30, -3},
        {"down, y beyond 63", "b.kelno 0 63 64 1", kDownSlot, true, 30, 63.5, kUp, "b.kelno", 30, -0.5},
        {"a name that is not the neighbour's is an ordinary link", "c.kelno 0 0 1 64 7 8", kLeftSlot, true,
         -0.5, 30, kLeft, "c.kelno", 7, 8},
    };
    // Named differently from the link's target on purpose: the grid entry only says that a
    // neighbour is there, and the player must arrive in b.kelno, never in n.kelno.
    TServerLevel* neighbour = loadedLevel("n.kelno");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        home->links.clear();
        link(row.link);
        // Names and grid are emptied for each row, so a slot filled by an earlier side cannot turn
        // this row's link into an edge link.
        player.neighbourNames = {};
        player.levelGrid = {};
        player.neighbourNames[static_cast<size_t>(row.slot)] = str("b.kelno");
        if (row.neighbourLoaded) player.levelGrid[static_cast<size_t>(row.slot)] = neighbour;
        place(home, row.x, row.y, row.dir);

        player.testLinks();

        const Where now = where();
        EXPECT_EQ(now.level, row.level);
        // A tolerance is needed because sums such as -2.6 + 64 are not exact in binary floating
        // point.
        EXPECT_NEAR(now.x, row.toX, 1e-9);
        EXPECT_NEAR(now.y, row.toY, 1e-9);
        // link() made these with new, so they are deleted while the list still holds their
        // pointers; clearing first would lose them.
        for (int i = 0; i < home->links.count(); ++i)
            delete static_cast<TServerLevelLink*>(home->links.get(i));
        home->links.clear();
    }
}

TEST_F(PlayerLinksTest, OrdinaryLinks) {
    struct Row {
        const char* name;
        std::vector<const char*> links;
        double x, y;
        int dir;
        const char* level;
        double toX, toY;
    };
    // The link borders are inclusive: a link at x 10 with width 4 ends at 14, and facing left from
    // 13.5 tests 14 and is taken, while 13.6 tests 14.1 and is not. Arrival terms are worked out
    // from the position before the warp: playerx+2 from 10 gives 12, playery-1.5 from 9 gives 7.5.
    // The last row shows that the first matching link ends the search even when its level cannot
    // be loaded; c.kelno is not tried.
    const Row rows[] = {
        {"near the top, facing up", {"c.kelno 10 0 4 2 20 30"}, 11, -0.5, kUp, "c.kelno", 20, 30},
        {"near the top, facing left", {"c.kelno 10 0 4 2 20 30"}, 11, -1.0, kLeft, "home.kelno", 11, -1.0},
        {"near the bottom, facing right",
         {"c.kelno 10 62 4 2 20 30"},
         10,
         61.5,
         kRight,
         "home.kelno",
         10,
         61.5},
        {"in the middle, any direction", {"c.kelno 10 10 4 4 20 30"}, 10, 9, kLeft, "c.kelno", 20, 30},
        {"borders belong to the link", {"c.kelno 10 10 4 4 20 30"}, 13.5, 12, kLeft, "c.kelno", 20, 30},
        {"just outside", {"c.kelno 10 10 4 4 20 30"}, 13.6, 12, kLeft, "home.kelno", 13.6, 12},
        {"playerx+2 and a number", {"c.kelno 10 10 4 4 playerx+2 30"}, 10, 9, kLeft, "c.kelno", 12, 30},
        {"playery-1.5 and playerx",
         {"c.kelno 10 10 4 4 playerx playery-1.5"},
         10,
         9,
         kLeft,
         "c.kelno",
         10,
         7.5},
        {"the first of two links wins",
         {"c.kelno 10 10 4 4 1 2", "d.kelno 10 10 4 4 3 4"},
         10,
         9,
         kLeft,
         "c.kelno",
         1,
         2},
        {"a link left behind does not count",
         {"d.kelno 30 30 2 2 3 4", "c.kelno 10 10 4 4 1 2"},
         10,
         9,
         kLeft,
         "c.kelno",
         1,
         2},
        {"offline, an unindexed target does nothing",
         {"x.kelno 10 10 4 4 1 2", "c.kelno 10 10 4 4 1 2"},
         10,
         9,
         kLeft,
         "home.kelno",
         10,
         9},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Links are added in the order of the row, since that order decides which of two
        // overlapping ones is taken.
        for (const char* text : row.links) link(text);
        place(home, row.x, row.y, row.dir);

        player.testLinks();

        const Where now = where();
        EXPECT_EQ(now.level, row.level);
        EXPECT_NEAR(now.x, row.toX, 1e-9);
        EXPECT_NEAR(now.y, row.toY, 1e-9);
        for (int i = 0; i < home->links.count(); ++i)
            delete static_cast<TServerLevelLink*>(home->links.get(i));
        home->links.clear();
    }
}

TEST_F(PlayerLinksTest, NoLinkIsTestedWhileWaitingAttachedOrWithoutALevel) {
    link("c.kelno 10 10 4 4 20 30");
    // This position takes the link, as the last step proves, so the two refusals before it come
    // from the player's state and not from a missed link.
    place(home, 10, 9, kLeft);
    player.levelLoading = true;
    player.testLinks();
    EXPECT_EQ(levelOfPlayer(), "home.kelno");
    player.levelLoading = false;

    TLevelObject host(home);
    player.setAttachedTo(&host);
    player.testLinks();
    EXPECT_EQ(levelOfPlayer(), "home.kelno");
    // Detaching lets the final test through and also ends the player's pointer to host, a local
    // object that is gone before TearDown runs.
    player.setAttachedTo(nullptr);

    player.testLinks();
    EXPECT_EQ(levelOfPlayer(), "c.kelno");
}

// On a map the borders are the map's: edge links are ignored, crossing the border warps to the
// neighbour cell's level at the same map position.
TEST_F(PlayerLinksTest, MapBorders) {
    TServerLevel* map = worldMap("world.kmap", 3, 1, {"home.kelno", "b.kelno", "c.kelno"});
    TServerLevel* neighbour = loadedLevel("n.kelno");
    struct Row {
        const char* name;
        double x, y;
        int dir;
        bool neighbourLoaded;
        const char* level;
        double toX, toY;
        bool handled;
    };
    // The first row stands where EdgeLinks would leave through the right side, but on a map it
    // stays. Crossing subtracts 64, so 64.2 becomes 0.2, and 64 itself already counts as crossed.
    // A missing neighbour blocks the border here, whereas it makes an edge link easier to take.
    const Row rows[] = {
        {"an edge link is ignored", 61.5, 30, kRight, true, "home.kelno", 61.5, 30, false},
        {"past x = 64", 64.2, 30, kRight, true, "b.kelno", 0.2, 30, true},
        {"exactly 64", 64, 30, kDown, true, "b.kelno", 0, 30, true},
        {"past the border without a loaded neighbour", 64.2, 30, kRight, false, "home.kelno", 64.2, 30,
         false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        link("b.kelno 63 0 1 64");
        player.currentMap = map;
        player.levelGrid = {};
        player.neighbourNames = {};
        player.neighbourNames[kRightSlot] = str("b.kelno");
        if (row.neighbourLoaded) player.levelGrid[kRightSlot] = neighbour;
        place(home, row.x, row.y, row.dir);

        // The border is tested before the links, and the links only if it did nothing; after a
        // warp the player already stands in another level.
        EXPECT_EQ(player.testMapEdges(), row.handled);
        if (!row.handled) player.testLinks();

        const Where now = where();
        EXPECT_EQ(now.level, row.level);
        EXPECT_NEAR(now.x, row.toX, 1e-9);
        EXPECT_NEAR(now.y, row.toY, 1e-9);
        for (int i = 0; i < home->links.count(); ++i)
            delete static_cast<TServerLevelLink*>(home->links.get(i));
        home->links.clear();
        player.currentMap = nullptr;
    }
    // Off a map there are no map borders.
    place(home, 64.2, 30, kRight);
    // The last row left this slot empty. With the neighbour back and x past 64, the missing map is
    // what makes the result false.
    player.levelGrid[kRightSlot] = neighbour;
    EXPECT_FALSE(player.testMapEdges());
}

TEST_F(PlayerLinksTest, WarpToTheMapCell) {
    // Names run row by row, so a cell's index is row * 2 + column: c.kelno is column 0, row 1, and
    // the cell at column 1, row 1 has no name.
    TServerLevel* map = worldMap("world.kmap", 2, 2, {"home.kelno", "b.kelno", "c.kelno", ""});
    // worldMap() only lists the names, so the level's own place on the map is set by hand.
    home->map = map;
    home->mapX = 0;
    home->mapY = 0;
    place(home, 10, 20, kDown);
    player.currentMap = map;

    // Its own cell: nothing to do.
    player.mapLevelX = 0;
    player.mapLevelY = 0;
    EXPECT_FALSE(player.warpToMapPosition(true, false));
    // Outside the map, and a cell without a name.
    for (auto [column, row] : {std::pair{2, 0}, std::pair{0, 2}, std::pair{-1, 0}, std::pair{1, 1}}) {
        // Column 2 in row 0 would give index 0 * 2 + 2 = 2, the valid name c.kelno, so the column
        // needs its own range check; checking the index alone would warp to the wrong cell.
        player.mapLevelX = column;
        player.mapLevelY = row;
        EXPECT_FALSE(player.warpToMapPosition(true, false)) << column << "," << row;
    }
    EXPECT_EQ(levelOfPlayer(), "home.kelno");

    // Deferred: stored, then carried out by the frame.
    player.mapLevelX = 0;
    player.mapLevelY = 1;
    // The first argument asks for a translated position, the second for a deferred warp.
    EXPECT_TRUE(player.warpToMapPosition(true, true));
    EXPECT_EQ(player.pendingWarpLevel, str("c.kelno"));
    EXPECT_DOUBLE_EQ(player.pendingWarpX, 10);
    // The target lies one row down, so y drops by 64 and the place on the map stays the same: 0 *
    // 64 + 20 equals 1 * 64 - 44.
    EXPECT_DOUBLE_EQ(player.pendingWarpY, 20 - 64);
    EXPECT_EQ(levelOfPlayer(), "home.kelno");
    EXPECT_TRUE(player.runPendingWarp());
    EXPECT_TRUE(player.pendingWarpLevel.isEmpty());
    EXPECT_EQ(levelOfPlayer(), "c.kelno");
    EXPECT_DOUBLE_EQ(player.getlocaly(), 20 - 64);
    // Carrying out the warp emptied the stored name, so a second run finds nothing to do.
    EXPECT_FALSE(player.runPendingWarp());

    // At once, without translating; the level's path name is the same level as the map's name.
    place(home, 10, 20, kDown);
    player.levelName = str(dir.file("base/levels/home.kelno"));
    player.mapLevelX = 0;
    player.mapLevelY = 0;
    EXPECT_FALSE(player.warpToMapPosition(false, false));
    player.mapLevelX = 1;
    EXPECT_TRUE(player.warpToMapPosition(false, false));
    EXPECT_EQ(levelOfPlayer(), "b.kelno");
    EXPECT_DOUBLE_EQ(player.getlocalx(), 10);
    EXPECT_DOUBLE_EQ(player.getlocaly(), 20);
    // The player must not keep a pointer to the map when TearDown clears the level lists.
    player.currentMap = nullptr;
}

// Online every way out asks the connection for the level.
TEST_F(PlayerLinksTest, OnlineEveryWarpGoesToTheConnection) {
    TServerLevel* map = worldMap("world.kmap", 2, 1, {"home.kelno", "b.kelno"});
    TServerLevel* neighbour = loadedLevel("n.kelno");
    goOnline();

    // An ordinary link to a level the index does not know.
    link("far.kelno 10 10 4 4 20 30");
    place(home, 10, 9, kLeft);
    player.testLinks();
    // Only the answer ends the wait.
    player.levelLoading = false;
    // An edge link.
    for (int i = 0; i < home->links.count(); ++i) delete static_cast<TServerLevelLink*>(home->links.get(i));
    // The old link must go, or the next steps would still have it in the list ahead of the edge
    // link.
    home->links.clear();
    link("e.kelno 63 0 1 64");
    player.neighbourNames[kRightSlot] = str("e.kelno");
    player.levelGrid[kRightSlot] = neighbour;
    place(home, 61.5, 30, kRight);
    player.testLinks();
    // The wait is ended by hand after each request, because testLinks() does nothing while
    // levelLoading is set.
    player.levelLoading = false;
    // A map border.
    player.currentMap = map;
    player.neighbourNames[kRightSlot] = str("b.kelno");
    place(home, 64.5, 30, kRight);
    EXPECT_TRUE(player.testMapEdges());
    player.levelLoading = false;
    // The server's map cell, deferred, then carried out.
    player.mapLevelX = 1;
    // Untranslated, so the stored x stays 64.5; the request is sent when runPendingWarp() runs.
    EXPECT_TRUE(player.warpToMapPosition(false, true));
    EXPECT_TRUE(player.runPendingWarp());
    player.currentMap = nullptr;

    const auto requests = warpRequests();
    // An assertion that stops the test, as the lines below index the requests. They stand in the
    // order of the steps above.
    ASSERT_EQ(requests.size(), 4u);
    EXPECT_EQ(requests[0].level, "far.kelno");
    // Positions travel as one byte, 32 plus twice the value: 20 is sent as 72 and read back as (72
    // - 32) / 2.
    EXPECT_DOUBLE_EQ(requests[0].x, 20);
    EXPECT_DOUBLE_EQ(requests[0].y, 30);
    EXPECT_EQ(requests[1].level, "e.kelno");
    EXPECT_NEAR(requests[1].x, -2.5, 0.5);  // half tiles on the wire
    EXPECT_EQ(requests[2].level, "b.kelno");
    // The border warp translated 64.5 to 0.5, while the map cell request below keeps 64.5, sent as
    // byte 161.
    EXPECT_DOUBLE_EQ(requests[2].x, 0.5);
    EXPECT_EQ(requests[3].level, "b.kelno");
    EXPECT_DOUBLE_EQ(requests[3].x, 64.5);
    // Nothing was loaded here.
    EXPECT_EQ(levelOfPlayer(), "home.kelno");
    // The index knows b.kelno, so offline it would have been loaded; online even a known file is
    // left to the connection.
    EXPECT_EQ(findLevel(str("b.kelno")), nullptr);
}

}  // namespace
