// The local player's world maps: loading and reloading kmaps, asking the server for a missing
// one and loading it on arrival, and taking the map of the level the player enters. Maps are
// set up by hand (size, names, parts) or read from a small kmap the index knows.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "actors/TServerPlayer.h"
#include "base/FileIndex.h"
#include "base/FileUpdates.h"
#include "level/hooks.h"
#include "player/tests/LevelPacketsWorld.h"
#include "script/hooks.h"
#include "testing/ScopedSeam.h"
#include "testing/client/ScopedLocalPlayers.h"

namespace player_maps_test {

using namespace level_packets_world;

namespace {

constexpr const char* kKmapText = "KLMAP001\nWIDTH 2\nHEIGHT 1\nLEVELNAMES\na.nw,b.nw\nLEVELNAMESEND\n";

class PlayerMapsTest : public LevelPacketsWorld {
protected:
    void TearDown() override {
        player.candidateMap = nullptr;
        LevelPacketsWorld::TearDown();
    }

    // Writes base/maps/<name> and enters it into the index; its full path.
    std::string addKmap(const std::string& name) {
        const std::string path = dir.write("base/maps/" + name, kKmapText);
        registerFile(nullptr, text(dir.file("base/maps/")), text(name),
                     static_cast<int32_t>(std::strlen(kKmapText)), 1000, true);
        return path;
    }

    // A map whose parts were prepared: one record per member level. Its kmap let it keep them.
    static void giveParts(TServerLevel* map) {
        map->noAutoMapping = false;
        map->mapParts = new TList();
        map->mapParts->add(new MapPartRecord());
        map->mapPartsEnabled = true;
    }

    // The fixture's player is the user's own, as the file refresh and the levels' loader ask.
    testing_support::ScopedLocalPlayers own_;
    void SetUp() override {
        LevelPacketsWorld::SetUp();
        own_.set(static_cast<TKelnoVar*>(static_cast<TPlayer*>(&player)));
    }
};

TEST_F(PlayerMapsTest, AListedMapWithoutReloadGivesNothingAndStaysAsItIs) {
    TServerLevel* map = addMap("world.kmap", 2, 1, {"a.nw", "b.nw"});
    // The extension is added to a bare name; the case of the name does not count.
    EXPECT_EQ(TPlayer::loadMap(&player, text("World"), false), nullptr);
    EXPECT_EQ(TPlayer::loadMap(nullptr, text("WORLD.kmap"), false), nullptr);
    EXPECT_EQ(mapList().count(), 1);
    ASSERT_EQ(map->levelNames->count(), 2);
    EXPECT_EQ(str(map->levelNames->at(0)), "a.nw");
}

// The levels reach the loader through their seam: the reload empties what the map held and
// reads the file the index knows into the same object.
TEST_F(PlayerMapsTest, AReloadThroughTheLevelsReadsTheFileAgainIntoTheSameObject) {
    const std::string path = addKmap("world.kmap");
    TServerLevel* map = addMap("world.kmap", 2, 1, {"old.nw", "older.nw"});
    map->links.add(new TServerLevelLink());
    map->levelHeightRecords->add(new LevelHeightRecord());

    EXPECT_EQ(levelPlayer().loadMap(text("world"), true), map);

    EXPECT_EQ(mapList().count(), 1);
    EXPECT_EQ(str(map->fileName), path);
    EXPECT_EQ(map->links.count(), 0);
    EXPECT_EQ(map->levelHeightRecords->count(), 0);
    EXPECT_EQ(map->levelNames->indexOf(text("old.nw")), -1);
    // The file's own names, in its order.
    ASSERT_EQ(map->levelNames->count(), 2);
    EXPECT_EQ(str(map->levelNames->at(0)), "a.nw");
    EXPECT_EQ(str(map->levelNames->at(1)), "b.nw");
}

TEST_F(PlayerMapsTest, AnUnknownKmapIsAskedOfTheServerAndLoadedWhenItArrives) {
    EXPECT_EQ(TPlayer::loadMap(&player, text("far"), false), nullptr);
    EXPECT_GE(client->fileRequests->indexOf(text("far.kmap")), 0);
    EXPECT_EQ(findLoadedMap(text("far.kmap")), nullptr);

    // A member level loaded before its map takes its place on the map when the map is read.
    TServerLevel* member = addLevel("b.nw");
    const std::string path = addKmap("far.kmap");
    notifyFileUpdated(text(path), true);

    TServerLevel* map = findLoadedMap(text("far.kmap"));
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(str(map->fileName), path);
    EXPECT_EQ(mapList().count(), 1);
    EXPECT_EQ(map->mapWidth, 2);
    EXPECT_EQ(member->map, map);
    EXPECT_EQ(member->mapX, 1);
    // Another file of the same step is no map.
    notifyFileUpdated(text(dir.write("base/maps/far.txt", "a.nw")), false);
    EXPECT_EQ(mapList().count(), 1);
}

// The kmap of the level the player stands on comes after the level: the level takes its place
// on the map, and so does the player, whose world position and view follow (the map is the
// world the view draws from now on).
TEST_F(PlayerMapsTest, APlayerWhoseLevelJoinsAMapLaterStandsOnTheLevelsPlace) {
    TServerLevel* level = standOn("b.nw");
    player.levelName = text("b.nw");
    player.setlocalx(30.5);
    ASSERT_EQ(player.mapX, 0);
    notifyFileUpdated(text(addKmap("world.kmap")), true);

    TServerLevel* map = findLoadedMap(text("world.kmap"));
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(player.candidateMap, map);
    EXPECT_EQ(player.currentMap, map);
    EXPECT_EQ(level->mapX, 1);
    EXPECT_EQ(player.mapX, 1);
    EXPECT_EQ(player.mapY, 0);
    EXPECT_EQ(player.getWorldX(), 64 + 30.5);
    EXPECT_EQ(player.mapLevelX, 1);
}

// On a map the world view draws the players of the map's own list: one the server says is in
// the player's view joins it, one it says is out of view leaves it.
TEST_F(PlayerMapsTest, APlayerInViewOnTheMapIsListedWithTheMap) {
    TServerLevel* map = addMap("world.kmap", 2, 1, {"a.nw", "b.nw"});
    standOn("b.nw");
    player.levelChanged(TString(), false);
    ASSERT_EQ(player.currentMap, map);
    TServerPlayer other(7);
    const std::string inView = "\x52\x21", outOfView = "\x52\x20";
    other.applyAttributes(inView.data(), static_cast<int>(inView.size()));
    EXPECT_EQ(player.mapPlayers->indexOf(static_cast<TKelnoVar*>(&other)), 0);
    EXPECT_EQ(other.mapLevel, map);
    other.applyAttributes(outOfView.data(), static_cast<int>(outOfView.size()));
    EXPECT_EQ(player.mapPlayers->indexOf(static_cast<TKelnoVar*>(&other)), -1);
}

TEST_F(PlayerMapsTest, OfflineAnUnknownKmapGivesNothing) {
    client.reset();
    EXPECT_EQ(TPlayer::loadMap(&player, text("far.kmap"), false), nullptr);
    EXPECT_EQ(mapList().count(), 0);
}

// A loaded level that its map lists joins it when the map is taken; a level of the map the
// player is on already changes nothing but the map's parts.
TEST_F(PlayerMapsTest, TakingTheMapOfALevel) {
    struct Case {
        const char* name;
        const char* level;
        bool alreadyOnWorld;
        bool switched;
        const char* candidate;  // the map the player is on afterwards
        bool oldPartsKept;
        bool memberAttached;
    };
    const std::vector<Case> cases = {
        {"a level of another map", "b.nw", false, true, "world.kmap", false, true},
        {"a level of the map the player is on", "b.nw", true, false, "world.kmap", true, false},
        {"a level of no map", "elsewhere.nw", false, false, "old.kmap", true, false},
        {"the name's folder and case do not count", "Levels/B.NW", false, true, "world.kmap", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clearLevelLists();
        // Loaded before the maps: nothing attached it yet.
        TServerLevel* member = addLevel("b.nw");
        TServerLevel* old = addMap("old.kmap", 1, 1, {"o.nw"});
        TServerLevel* world = addMap("world.kmap", 2, 1, {"a.nw", "b.nw"});
        // A later map listing the level too is not taken: the first one is.
        addMap("later.kmap", 1, 1, {"b.nw"});
        player.candidateMap = c.alreadyOnWorld ? world : old;
        giveParts(player.candidateMap);
        // A map with a minimap image of its own becomes the minimap when it is taken.
        world->minimapImage = "world.png";
        player.minimapImage = TString();

        EXPECT_EQ(player.switchToMapOfLevel(text(c.level)), c.switched);
        EXPECT_EQ(str(player.minimapImage), c.switched ? "world.png" : "");

        ASSERT_NE(player.candidateMap, nullptr);
        EXPECT_EQ(str(player.candidateMap->levelName), c.candidate);
        TServerLevel* before = c.alreadyOnWorld ? world : old;
        EXPECT_EQ(before->mapParts != nullptr, c.oldPartsKept);
        EXPECT_EQ(before->mapPartsEnabled, c.oldPartsKept);
        EXPECT_EQ(member->map == world, c.memberAttached);
        if (c.memberAttached) {
            EXPECT_EQ(member->mapX, 1);
            EXPECT_EQ(member->mapY, 0);
        }
        player.candidateMap = nullptr;
    }
}

// Every level change of the player takes the map of its new level.
TEST_F(PlayerMapsTest, ALevelChangeTakesTheMapOfTheNewLevel) {
    TServerLevel* old = addMap("old.kmap", 1, 1, {"o.nw"});
    TServerLevel* world = addMap("world.kmap", 2, 1, {"a.nw", "b.nw"});
    player.candidateMap = old;
    giveParts(old);
    TServerLevel* level = standOn("b.nw");
    player.levelChanged(text("o.nw"), false);
    EXPECT_EQ(player.candidateMap, world);
    EXPECT_EQ(old->mapParts, nullptr);
    EXPECT_EQ(player.currentMap, world);
    EXPECT_EQ(level->map, world);
}

}  // namespace

}  // namespace player_maps_test
