// The minimap: its text file read into a grid, the world map that overrides it, the bounds on a
// file's names, the request that waits for a missing file and the refresh when it arrives, and
// the players' places on the minimap and on the world map. (Packet 172: LevelPacketsTest.cpp.)
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/FileIndex.h"
#include "base/FileUpdates.h"
#include "base/TStringList.h"
#include "player/tests/LevelPacketsWorld.h"
#include "script/TScriptUniverse.h"
#include "testing/script/TestUniverse.h"

namespace minimap_test {
namespace {

using level_packets_world::LevelPacketsWorld;
using level_packets_world::str;
using level_packets_world::text;

std::vector<std::string> names(const TStringList* list) {
    std::vector<std::string> out;
    for (int i = 0; list && i < list->count(); ++i) out.push_back(str(list->get(i)));
    return out;
}

class Minimap : public LevelPacketsWorld {
protected:
    // A file of the data folder, in the file index; its full path.
    TString dataFile(const std::string& name, const std::string& bytes) {
        const TString path = text(dir.write("base/" + name, bytes));
        registerFileByPath(path);
        return path;
    }
    std::vector<std::string> levelLines() { return log.texts("levels"); }
    // The files asked of the server (packet 23's names).
    std::vector<std::string> requested() { return client->sent(23); }
};

TEST_F(Minimap, TextFilesMakeTheGrid) {
    struct Row {
        const char* what;
        std::string file;
        int columns, rows;
        std::vector<std::string> names;
    };
    const std::string wide = [] {
        std::string line;
        for (int i = 0; i <= TPlayer::kMinimapMaxColumns; ++i) line += (i ? ",l" : "l") + std::to_string(i);
        return line + "\n";
    }();
    const std::string tall = [] {
        std::string lines;
        for (int i = 0; i <= TPlayer::kMinimapMaxNames / 2; ++i) lines += "a,b\n";
        return lines;
    }();
    const std::vector<Row> rows = {
        {"two rows of three",
         "a.nw,b.nw,c.nw\nd.nw,e.nw,f.nw\n",
         3,
         2,
         {"a.nw", "b.nw", "c.nw", "d.nw", "e.nw", "f.nw"}},
        {"names lose their folder and case", "Levels/Town.NW\n", 1, 1, {"town.nw"}},
        {"a seventh name has no row", "a,b,c\nd,e,f\ng\n", 3, 2, {"a", "b", "c", "d", "e", "f", "g"}},
        {"CR LF lines, read up to the first empty line", "a,\"b c\"\r\n\r\nd,e\r\n", 2, 1, {"a", "b c"}},
        {"an empty first line: an empty 1 x 1 grid", "\na,b\n", 1, 1, {}},
        {"more than 256 columns: refused", wide, 1, 1, {}},
        {"more than 65536 names: refused", tall, 1, 1, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        player.minimapImage = TString();
        dataFile("list.txt", row.file);
        player.loadMinimap("list.txt", "list.png");
        EXPECT_EQ(player.minimapColumns, row.columns);
        EXPECT_EQ(player.minimapRows, row.rows);
        EXPECT_EQ(names(player.minimapLevels), row.names);
        EXPECT_EQ(player.minimapListFile, TString("list.txt"));
        // A grid that was read takes its image; a failed one keeps the image it had.
        EXPECT_EQ(str(player.minimapImage), row.names.empty() ? "" : "list.png");
    }
    // e.nw of the first file: index 4, column 1, row 1.
    dataFile("list.txt", rows[0].file);
    player.loadMinimap("list.txt", "list.png");
    const int index = player.minimapLevels->indexOf("e.nw");
    EXPECT_EQ(index % player.minimapColumns, 1);
    EXPECT_EQ(index / player.minimapColumns, 1);
}

TEST_F(Minimap, LoadsAreLoggedAndRefusalsSaySo) {
    dataFile("minimaps/Town.TXT", "a.nw\n");
    log.clear();
    player.loadMinimap("Town.TXT", "town.png");
    EXPECT_EQ(levelLines(), std::vector<std::string>{"Loaded minimap from town.txt"});

    std::string wide;
    for (int i = 0; i <= TPlayer::kMinimapMaxColumns; ++i) wide += "l,";
    dataFile("wide.txt", wide + "\n");
    log.clear();
    player.loadMinimap("wide.txt", "wide.png");
    EXPECT_EQ(levelLines(), std::vector<std::string>{"Refused minimap wide.txt: more than 256 columns"});
}

TEST_F(Minimap, AFailedLoadKeepsTheDefaultInsideAnEmptyGrid) {
    struct Row {
        const char* what;
        int x, y;
        int expectedX, expectedY;
    };
    const std::vector<Row> rows = {
        {"past the right edge", 100, 20, 63, 20},
        {"past both edges", 64, 640, 63, 63},
        {"inside", 5, 6, 5, 6},
        {"negative", -5, -300, 0, 0},
    };
    // A file without names cannot make a grid.
    dataFile("empty.txt", "\n");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        player.minimapPosX = row.x;
        player.minimapPosY = row.y;
        player.minimapColumns = 10;
        player.minimapRows = 16;
        player.loadMinimap("empty.txt", "map.png");
        EXPECT_EQ(player.minimapColumns, 1);
        EXPECT_EQ(player.minimapRows, 1);
        ASSERT_NE(player.minimapLevels, nullptr);
        EXPECT_TRUE(player.minimapLevels->isEmpty());
        EXPECT_EQ(player.minimapPosX, row.expectedX);
        EXPECT_EQ(player.minimapPosY, row.expectedY);
    }
}

TEST_F(Minimap, AFileTheIndexDoesNotKnowKeepsTheGrid) {
    // Offline, so it is asked of nobody; its arrival would load it.
    client.reset();
    player.minimapPosX = 2000;
    player.minimapPosY = 30;
    player.loadMinimap("missing.txt", "map.png");
    EXPECT_EQ(player.minimapListFile, TString("missing.txt"));
    EXPECT_EQ(player.minimapColumns, 10);
    EXPECT_EQ(player.minimapRows, 16);
    EXPECT_EQ(player.minimapPosX, 639);
    EXPECT_EQ(player.minimapPosY, 30);
}

TEST_F(Minimap, AWorldMapWithItsOwnMinimapWinsOverTheTextFile) {
    dataFile("list.txt", "a.nw,b.nw\n");
    TServerLevel* map =
        addMap("Maps/World.kmap", 2, 3, {"w1.nw", "w2.nw", "w3.nw", "w4.nw", "w5.nw", "w6.nw"});
    player.candidateMap = map;
    player.currentMap = map;
    log.clear();

    // Without a minimap image the map leaves the text file to speak.
    player.loadMinimap("list.txt", "list.png");
    EXPECT_EQ(names(player.minimapLevels), (std::vector<std::string>{"a.nw", "b.nw"}));

    map->minimapImage = "worldmini.png";
    player.minimapPosX = 7;
    player.loadMinimap("list.txt", "list.png");
    EXPECT_EQ(player.minimapColumns, 2);
    EXPECT_EQ(player.minimapRows, 3);
    EXPECT_EQ(names(player.minimapLevels), names(map->levelNames));
    EXPECT_EQ(player.minimapImage, TString("worldmini.png"));
    EXPECT_EQ(player.minimapPosX, 0);
    EXPECT_EQ(player.minimapPosY, 3 * 64);
    EXPECT_EQ(levelLines(),
              (std::vector<std::string>{"Loaded minimap from list.txt", "Loaded minimap from world.kmap"}));
}

TEST_F(Minimap, AnUnknownFileWaitsOnlineAndLoadsWhenItArrives) {
    // A known file loads at once with the default position in levels, and is checked for a newer
    // version.
    dataFile("known.txt", "a.nw,b.nw\n");
    player.setMinimap("known.txt", "known.png", 1.5, 2);
    EXPECT_EQ(player.minimapListFile, TString("known.txt"));
    EXPECT_EQ(player.minimapPosX, 96);
    EXPECT_EQ(player.minimapPosY, 128);

    // Online, an unknown one is asked for and waits.
    player.setMinimap("later.txt", "later.png", 2, 1);
    EXPECT_EQ(requested(), std::vector<std::string>{"later.txt"});
    EXPECT_EQ(player.minimapListFile, TString("known.txt"));

    // The request is the first local player's.
    localPlayers().insert(0, static_cast<TKelnoVar*>(&player));
    const TString path = text(dir.write("base/later.txt", "x.nw,y.nw,z.nw\n"));
    notifyFileUpdated(path, false);
    EXPECT_EQ(player.minimapListFile, TString("later.txt"));
    EXPECT_EQ(player.minimapImage, TString("later.png"));
    EXPECT_EQ(player.minimapColumns, 3);
    EXPECT_EQ(player.minimapPosX, 128);
    EXPECT_EQ(player.minimapPosY, 64);

    // The request was taken: the file changing again reloads it as the player's own file.
    dir.write("base/later.txt", "x.nw\ny.nw\n");
    notifyFileUpdated(path, false);
    EXPECT_EQ(player.minimapColumns, 1);
    EXPECT_EQ(player.minimapRows, 2);
    localPlayers().remove(static_cast<TKelnoVar*>(&player));
}

TEST_F(Minimap, OfflineAnUnknownFileIsNotRemembered) {
    client.reset();
    player.setMinimap("offline.txt", "offline.png", 2, 1);
    localPlayers().insert(0, static_cast<TKelnoVar*>(&player));
    notifyFileUpdated(text(dir.write("base/offline.txt", "a.nw\n")), false);
    localPlayers().remove(static_cast<TKelnoVar*>(&player));
    EXPECT_EQ(player.minimapListFile, TString("minimap.txt"));
    EXPECT_EQ(player.minimapImage, TString());
}

// The players of the universe, placed on the minimap and the world map.
class MapPositions : public Minimap {
protected:
    void SetUp() override {
        Minimap::SetUp();
        universe_.open();
        if (!currentUniverse->allPlayers) currentUniverse->allPlayers = new TList();
    }
    void TearDown() override {
        currentUniverse->allPlayers->clear();
        universe_.close();
        player.candidateMap = nullptr;
        Minimap::TearDown();
    }
    TServerPlayer* remote(int32_t id, const char* level, const char* map = "") {
        players_.push_back(std::make_unique<TServerPlayer>(id));
        TServerPlayer* p = players_.back().get();
        p->levelName = level;
        p->mapName = map;
        p->setlocalx(10);
        p->setlocaly(20);
        currentUniverse->allPlayers->add(static_cast<TKelnoVar*>(p));
        return p;
    }
    testing_support::TestUniverse universe_;
    std::vector<std::unique_ptr<TServerPlayer>> players_;
};

TEST_F(MapPositions, EveryPlayerIsPlacedOnTheMinimap) {
    TServerPlayer* listed = remote(2, "Levels/E.nw");
    TServerPlayer* unlisted = remote(3, "elsewhere.nw");
    TServerPlayer* noLevel = remote(4, "");
    player.levelName = "b.nw";
    player.setlocalx(1);
    player.setlocaly(2);
    dataFile("list.txt", "a.nw,b.nw,c.nw\nd.nw,e.nw,f.nw\n");
    player.setMinimap("list.txt", "list.png", 2, 1);

    // e.nw is column 1, row 1; b.nw column 1, row 0.
    EXPECT_FALSE(listed->offViewerMinimap);
    EXPECT_EQ(std::make_pair(listed->minimapX, listed->minimapY), std::make_pair(74, 84));
    EXPECT_FALSE(player.offViewerMinimap);
    EXPECT_EQ(std::make_pair(player.minimapX, player.minimapY), std::make_pair(65, 2));
    // The others keep the default position and are hidden from the minimap.
    for (TServerPlayer* p : {unlisted, noLevel}) {
        EXPECT_TRUE(p->offViewerMinimap);
        EXPECT_EQ(std::make_pair(p->minimapX, p->minimapY), std::make_pair(128, 64));
    }
}

TEST_F(MapPositions, AMapSwitchPlacesThePlayersTheWorldMapShows) {
    TServerLevel* map = addMap("World.kmap", 3, 2, {"a.nw", "b.nw", "c.nw", "d.nw", "e.nw", "f.nw"});
    TServerPlayer* listed = remote(2, "e.nw");
    TServerPlayer* onTheMap = remote(3, "", "WORLD.KMAP");
    TServerPlayer* elsewhere = remote(4, "elsewhere.nw");
    for (TServerPlayer* p : {listed, onTheMap, elsewhere}) {
        p->mapX = 1;
        p->mapY = 1;
        p->offViewerMap = false;
        p->worldMapX = 500;
        p->worldMapY = 500;
    }

    // No world map: nobody is on it.
    player.refreshWorldMapPositions();
    EXPECT_TRUE(player.offViewerMap);
    for (TServerPlayer* p : {listed, onTheMap, elsewhere}) {
        EXPECT_TRUE(p->offViewerMap);
        EXPECT_EQ(std::make_pair(p->worldMapX, p->worldMapY), std::make_pair(-1, -1));
    }

    player.candidateMap = map;
    player.currentMap = map;
    player.refreshWorldMapPositions();
    EXPECT_FALSE(player.offViewerMap);
    for (TServerPlayer* p : {listed, onTheMap}) {
        EXPECT_FALSE(p->offViewerMap);
        EXPECT_EQ(std::make_pair(p->worldMapX, p->worldMapY), std::make_pair(74, 84));
    }
    EXPECT_TRUE(elsewhere->offViewerMap);
    EXPECT_EQ(std::make_pair(elsewhere->worldMapX, elsewhere->worldMapY), std::make_pair(-1, -1));

    // Shown a map it is not on, the player counts only by its level's name.
    player.currentMap = nullptr;
    player.levelName = "elsewhere.nw";
    player.refreshWorldMapPositions();
    EXPECT_TRUE(player.offViewerMap);
    player.levelName = "Levels/C.NW";
    player.refreshWorldMapPositions();
    EXPECT_FALSE(player.offViewerMap);
}

TEST_F(MapPositions, TheFrameStepPlacesThePlayerOnItsMapOrItsMinimap) {
    // A 3 x 2 world map and a 2-wide minimap that both list the player's level.
    TServerLevel* map = addMap("world.kmap", 3, 2, {"a.nw", "b.nw", "c.nw", "d.nw", "e.nw", "f.nw"});
    player.candidateMap = map;
    player.currentMap = map;
    player.minimapLevels = new TStringList;
    player.minimapLevels->add("x.nw");
    player.minimapLevels->add("e.nw");
    player.minimapColumns = 2;
    player.levelName = "e.nw";
    player.mapX = 1;
    player.mapY = 1;
    player.setlocalx(3);
    player.setlocaly(4);
    player.offViewerMap = false;
    player.offViewerMinimap = false;
    player.worldMapX = player.worldMapY = player.minimapX = player.minimapY = 500;

    player.updateMapPosition(false);
    EXPECT_EQ(std::make_pair(player.worldMapX, player.worldMapY), std::make_pair(67, 68));
    EXPECT_EQ(std::make_pair(player.minimapX, player.minimapY), std::make_pair(500, 500));
    player.updateMapPosition(true);
    EXPECT_EQ(std::make_pair(player.minimapX, player.minimapY), std::make_pair(67, 4));
}

}  // namespace
}  // namespace minimap_test
