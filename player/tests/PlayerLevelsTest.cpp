// Entering levels: the server's board road and the offline loader, and what every entry does
// (position, respawn point, map flags, the script names' stamp, the view origin).
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "anim/TKaniObject.h"
#include "anim/TLevelObject.h"
#include "base/FolderScan.h"
#include "base/THashList.h"
#include "level/TServerLevelLink.h"
#include "player/hooks.h"
#include "player/tests/PlayerLevelsTestWorld.h"
#include "testing/ScopedSeam.h"

// Everything below is local to this file (the tests build in unity batches).
namespace player_levels_test {

namespace {

using player_levels_test::OfflineWorld;
using player_levels_test::str;
using player_levels_test::textLevel;

class PlayerLevelsTest : public OfflineWorld {};

void addLink(TServerLevel* level, const char* text) {
    auto* link = new TServerLevelLink;
    link->setFromString(TString(text));
    level->links.add(link);
}

bool holdsPlayer(TServerLevel* level, TPlayer& player) {
    return level->players.indexOf(static_cast<TKelnoVar*>(&player)) >= 0;
}

TEST_F(PlayerLevelsTest, EnteringByTheBoardRoads) {
    struct Row {
        const char* name;
        bool loaded;
        bool raw;
        double hpBefore;
        double hpAfter;
        int linksAfter;
    };
    const Row rows[] = {
        {"chunks keep the links, no hearts become half a heart", true, false, 0.0, 0.5, 2},
        {"a raw board empties the links", true, true, -1.0, 0.5, 0},
        {"hearts above 0 stay", true, false, 2.5, 2.5, 2},
        {"an unknown level is made and listed", false, false, 3.0, 3.0, 0},
    };
    // The board entry comes with a server: its client holds the login stage.
    goOnline();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        clearLevelLists();
        client->loginStage = 0;
        TServerLevel* home = loadedLevel("home.kelno");
        place(home, 10, 12, 2);
        TServerLevel* town = nullptr;
        if (row.loaded) {
            town = loadedLevel("town.kelno");
            addLink(town, "a.kelno 0 0 1 64 playerx playery");
            addLink(town, "b.kelno 63 0 1 64 playerx playery");
        }
        player.setHP(row.hpBefore);
        player.playState = 2;
        player.warpLevelName = str("town.kelno");
        player.warpX = 20.5;
        player.warpY = 10.0;

        player.enterLevel(TString(), row.raw);

        if (!town) town = findLevel(str("town.kelno"));
        ASSERT_NE(town, nullptr);
        EXPECT_EQ(player.level, town);
        EXPECT_EQ(player.levelName, str("town.kelno"));
        EXPECT_EQ(player.respawnLevelName2, str("town.kelno"));
        EXPECT_DOUBLE_EQ(player.getHP(), row.hpAfter);
        EXPECT_EQ(player.playState, 0);
        EXPECT_EQ(client->loginStage, 6);
        EXPECT_EQ(town->links.count(), row.linksAfter);
        EXPECT_DOUBLE_EQ(player.getlocalx(), 20.5);
        EXPECT_DOUBLE_EQ(player.getlocaly(), 10.0);
        EXPECT_TRUE(holdsPlayer(town, player));
        EXPECT_FALSE(holdsPlayer(home, player));
        player.setLevel(nullptr);
    }
}

TEST_F(PlayerLevelsTest, TheServersCurrentLevelNameMakesTheEnteredLevelCurrent) {
    goOnline();
    client->currentLevelName = str("town.kelno");
    player.warpLevelName = str("town.kelno");
    player.enterLevel(TString(), false);
    EXPECT_EQ(client->currentLevel, static_cast<TKelnoVar*>(player.level));

    player.warpLevelName = str("other.kelno");
    player.enterLevel(TString(), false);
    EXPECT_NE(client->currentLevel, static_cast<TKelnoVar*>(player.level));
}

// What a refused file must leave: the player where it was, the notice up, one line naming it.
TEST_F(PlayerLevelsTest, RefusedLevelFilesShowTheNoticeAndChangeNothing) {
    struct Row {
        const char* name;
        std::string content;
    };
    const Row rows[] = {
        {"a server level 1.04", textLevel({"BOARD 0 0 1 0 AB"}, "KL-V1.04")},
        {"a server level 1.05", textLevel({"BOARD 0 0 1 0 AB"}, "KL-V1.05")},
        {"seven bytes", "KLEVNW0"},
        {"one byte", "K"},
        {"lower case", textLevel({}, "klevnw01")},
        {"not a level", "<html>not found</html>"},
    };
    int n = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string name = "bad" + std::to_string(n++) + ".kelno";
        TServerLevel* home = loadedLevel("home.kelno");
        place(home, 10, 12, 2);
        player.levelFailed = false;
        player.levelFailedFrames = 0;
        const int levels = levelList().count();
        addFile(name, row.content);
        log.clear();

        player.loadLevelLocally(str(name), 20.5, 10.0);

        EXPECT_TRUE(player.levelFailed);
        EXPECT_EQ(player.levelFailedFrames, 40);
        EXPECT_EQ(player.level, home);
        EXPECT_EQ(player.levelName, str("home.kelno"));
        EXPECT_DOUBLE_EQ(player.getlocalx(), 10);
        EXPECT_DOUBLE_EQ(player.getlocaly(), 12);
        EXPECT_EQ(levelList().count(), levels);
        EXPECT_TRUE(holdsPlayer(home, player));
        const auto lines = log.texts("levels");
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].find(name), std::string::npos) << lines[0];

        // The road of the levels around the player refuses the same files.
        log.clear();
        EXPECT_EQ(TPlayer::readLevelFileOffline(str(name)), nullptr);
        EXPECT_EQ(levelList().count(), levels);
        EXPECT_EQ(log.texts("levels").size(), 1u);
        player.setLevel(nullptr);
        clearLevelLists();
    }
}

TEST_F(PlayerLevelsTest, LevelsAroundThePlayerAreReadAsTheLoaderReadsThem) {
    const std::string path = addFile("side.kelno", textLevel({"LINK home.kelno 0 0 1 64"}));
    TServerLevel* side = TPlayer::readLevelFileOffline(str("side.kelno"));
    ASSERT_NE(side, nullptr);
    EXPECT_EQ(findLevel(str("side.kelno")), side);
    EXPECT_EQ(side->links.count(), 1);
    EXPECT_EQ(player.level, nullptr);
    // Not in the index: nothing; online: nothing.
    EXPECT_EQ(TPlayer::readLevelFileOffline(str("gone.kelno")), nullptr);
    goOnline();
    EXPECT_EQ(TPlayer::readLevelFileOffline(str("side.kelno")), nullptr);
    EXPECT_EQ(levelList().count(), 1);
}

TEST_F(PlayerLevelsTest, AcceptedFilesAreEnteredAndNamedByTheirPath) {
    const char* magics[] = {"Z3-V1.03", "Z3-V1.04", "KL-V1.00", "KL-V1.01",
                            "KL-V1.02", "KL-V1.03", "KLEVNW01"};
    int n = 0;
    for (const char* magic : magics) {
        SCOPED_TRACE(magic);
        const std::string name = "lv" + std::to_string(n++) + ".kelno";
        // The binary ones end right after the magic: the reader keeps what it found.
        const std::string path =
            addFile(name, textLevel({"LINK next.kelno 63 0 1 64 playerx playery"}, magic));
        player.levelFailed = false;

        player.loadLevelLocally(str(name), 20.5, 10.0);

        EXPECT_FALSE(player.levelFailed);
        ASSERT_NE(player.level, nullptr);
        EXPECT_EQ(player.level, findLevel(str(name)));
        EXPECT_EQ(player.levelName, str(path));
        EXPECT_DOUBLE_EQ(player.getlocalx(), 20.5);
        EXPECT_DOUBLE_EQ(player.getlocaly(), 10.0);
        EXPECT_TRUE(holdsPlayer(player.level, player));
    }
    // The text level's link was read.
    EXPECT_EQ(player.level->links.count(), 1);
    EXPECT_EQ(levelList().count(), 7);
}

TEST_F(PlayerLevelsTest, LocalLoadsThatDoNothing) {
    TServerLevel* home = loadedLevel("home.kelno");
    addFile("b.kelno", textLevel({}));

    // A name the index does not know: no notice either.
    place(home, 10, 12, 2);
    player.loadLevelLocally(str("nowhere.kelno"), 1, 1);
    EXPECT_EQ(player.level, home);
    EXPECT_FALSE(player.levelFailed);
    EXPECT_DOUBLE_EQ(player.getlocalx(), 10);

    // Neither argument.
    EXPECT_FALSE(player.loadLevelFromBuffer(nullptr, nullptr));
    EXPECT_EQ(player.level, home);

    // With a connection the server moves the player.
    goOnline();
    player.loadLevelLocally(str("b.kelno"), 1, 1);
    EXPECT_EQ(player.level, home);
    EXPECT_EQ(findLevel(str("b.kelno")), nullptr);
}

TEST_F(PlayerLevelsTest, ALoadedLevelIsEnteredWithoutItsFileAndTheScriptNamesSeeIt) {
    TServerLevel* home = loadedLevel("home.kelno");
    TServerLevel* cave = loadedLevel("cave.kelno");
    place(home, 10, 12, 2);
    player.pendingWarpLevel = str("somewhere.kelno");
    const uint64_t before = THashList::lastStamp();

    player.loadLevelLocally(str("cave.kelno"), 3, 4);

    EXPECT_EQ(player.level, cave);
    EXPECT_GT(THashList::lastStamp(), before);
    EXPECT_TRUE(player.pendingWarpLevel.isEmpty());
    EXPECT_DOUBLE_EQ(player.getlocalx(), 3);
    EXPECT_DOUBLE_EQ(player.getlocaly(), 4);
    EXPECT_FALSE(holdsPlayer(home, player));
}

// The respawn point follows the player over the border of a map, not inside it.
TEST_F(PlayerLevelsTest, TheRespawnPointMovesWhenLeavingOrEnteringAMap) {
    worldMap("world.kmap", 2, 1, {"a.kelno", "b.kelno"});
    const std::string respawnFiles[] = {"a.kelno", "b.kelno", "c.kelno"};
    for (const std::string& name : respawnFiles) addFile(name, textLevel({}));
    struct Step {
        const char* name;
        const char* level;
        double x, y;
        int respawnFile;
        double respawnX, respawnY;
        bool offMap;
    };
    const Step steps[] = {
        {"the first level sets it", "a.kelno", 10, 11, 0, 10, 11, false},
        {"moving inside the map keeps it", "b.kelno", 20, 21, 0, 10, 11, false},
        {"leaving the map moves it", "c.kelno", 30, 31, 2, 30, 31, true},
        {"entering the map moves it", "a.kelno", 5, 6, 0, 5, 6, false},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        player.setdir(1);
        const bool fromFile = !findLevel(str(step.level));
        player.loadLevelLocally(str(step.level), step.x, step.y);
        // Named by its path when read from its file, by the name asked for when already loaded.
        EXPECT_EQ(player_levels_test::bytes(getLowerFileName(player.respawnLevel)),
                  respawnFiles[step.respawnFile]);
        EXPECT_DOUBLE_EQ(player.respawnX, step.respawnX);
        EXPECT_DOUBLE_EQ(player.respawnY, step.respawnY);
        EXPECT_EQ(player.respawnDir, 1);
        if (fromFile) {
            EXPECT_EQ(player.levelName, str(dir.file(std::string("base/levels/") + step.level)));
        }
        EXPECT_EQ(player.offViewerMap, step.offMap);
        EXPECT_TRUE(player.offViewerMinimap);
        // Off the map the map stays the candidate: its list tells that the player left it.
        EXPECT_EQ(player.candidateMap, findLoadedMap(str("world.kmap")));
    }
}

// The weapons' particles were placed in the old map's coordinates: a change to no map or to
// another map removes them, a move inside one map keeps them.
TEST_F(PlayerLevelsTest, LeavingAMapRemovesTheWeaponsParticles) {
    struct Recording : PlayerDisplay {
        std::vector<TLevelObject*> removed;
        void removeShowImgParticles(TLevelObject* showImg) override { removed.push_back(showImg); }
    } display;
    ScopedSeam<PlayerDisplay> seam(display);
    worldMap("world.kmap", 2, 1, {"a.kelno", "b.kelno"});
    worldMap("other.kmap", 1, 1, {"d.kelno"});
    for (const char* name : {"a.kelno", "b.kelno", "c.kelno", "d.kelno"}) addFile(name, textLevel({}));
    auto* weapon = dynamic_cast<TKaniObject*>(player.addWeapon(str("Sparks"), TString()));
    ASSERT_NE(weapon, nullptr);
    TLevelObject picture;
    weapon->showImgs.add(&picture);
    struct Step {
        const char* name;
        const char* level;
        bool removes;
    };
    const Step steps[] = {
        {"into a map", "a.kelno", true},       {"inside the map", "b.kelno", false},
        {"out of every map", "c.kelno", true}, {"from no map to no map", "c.kelno", true},
        {"into another map", "d.kelno", true}, {"back into the first", "a.kelno", true},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        display.removed.clear();
        player.loadLevelLocally(str(step.level), 5, 5);
        EXPECT_EQ(display.removed,
                  step.removes ? std::vector<TLevelObject*>{&picture} : std::vector<TLevelObject*>{});
    }
    weapon->showImgs.clear();
}

TEST_F(PlayerLevelsTest, AJumpStartMovesWithThePlayer) {
    addFile("b.kelno", textLevel({}));
    place(loadedLevel("home.kelno"), 10, 12, 3);
    player.actionState = 2;
    player.jumpStartX = 9;
    player.groundY = 12;
    player.loadLevelLocally(str("b.kelno"), 30, 40);
    EXPECT_DOUBLE_EQ(player.jumpStartX, 29);
    EXPECT_DOUBLE_EQ(player.groundY, 40);
}

// The shipped offline start: the demo weapon puts the player into the demo start level at
// (30.5, 40.0), which must be a place the player can stand on.
TEST_F(PlayerLevelsTest, TheDemoStartPositionIsOpenGround) {
#ifdef KELNO_BUILD_DATA_DIR
    const std::string data = std::string(KELNO_BUILD_DATA_DIR) + "/";
    setDataFolders(str(data), str(dir.file("user/")));
    clearFileIndex();
    scanFolder(str(data + "levels/"));

    player.loadLevelLocally(str("offlinetutorial_b-2.kelno"), 30.5, 40.0);

    ASSERT_NE(player.level, nullptr);
    EXPECT_FALSE(player.levelFailed);
    EXPECT_EQ(levelOfPlayer(), "offlinetutorial_b-2.kelno");
    EXPECT_DOUBLE_EQ(player.getlocalx(), 30.5);
    EXPECT_DOUBLE_EQ(player.getlocaly(), 40.0);
    // The body box: (x + 0.5, y + 1) to (x + 2.5, y + 3).
    EXPECT_FALSE(player.level->isWallInArea(31.0, 41.0, 2.0, 2.0, false));
    EXPECT_FALSE(player.level->isWaterInArea(31.0, 41.0, 2.0, 2.0));
    // The level has walls elsewhere, so the check above can see them.
    int walls = 0;
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) walls += player.level->isWallInArea(x, y, 1, 1, false) ? 1 : 0;
    }
    EXPECT_GT(walls, 0);
#else
    GTEST_SKIP() << "the player tests are built without the build tree's data folder";
#endif
}

TEST(PlayerViewOrigin, MovesInWholePixels) {
    struct Row {
        double focus;
        int32_t size;
        double origin;
    };
    const Row rows[] = {
        {31.5, 320, 21.5},           // 504 - 160 pixels
        {31.5, 321, 21.5},           // half of an odd view rounds down
        {10.0 / 3.0, 320, -6.6875},  // 53 - 160 pixels
        {-3.2, 100, -6.375},         // -52 - 50 pixels: down, not toward zero
        {0, 0, 0},
        {63.999995, 480, 49},  // the 0.0001 reaches the next pixel
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.focus);
        const double origin = TPlayer::viewOriginFor(row.focus, row.size);
        EXPECT_DOUBLE_EQ(origin, row.origin);
        EXPECT_DOUBLE_EQ(origin * 16, std::floor(origin * 16));
    }
}

}  // namespace

}  // namespace player_levels_test
