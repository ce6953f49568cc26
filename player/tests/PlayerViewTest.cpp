// The local player as a viewer: split-screen view areas and their tile-buffer sizes, the 3 x 3
// neighbourhood (which cell covers a tile, which sides hold levels, how the map fills it and
// how neighbours are loaded), where the view origin may stand, the focus point, map tiles to
// view pixels, map membership and the dirty areas.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "anim/TKaniObject.h"
#include "anim/TLevelObject.h"
#include "base/FileIndex.h"
#include "base/FolderScan.h"
#include "base/TStringList.h"
#include "base/hooks.h"
#include "client/SessionState.h"
#include "client/hooks.h"
#include "client/settings/ClientOptions.h"
#include "client/settings/hooks.h"
#include "gui/GuiControl.h"
#include "level/TServerLevel.h"
#include "net/ServerChange.h"
#include "net/TClient.h"
#include "net/hooks.h"
#include "net/tests/RecordingClient.h"
#include "player/TPlayer.h"
#include "scriptlib/TRegion.h"
#include "testing/LogCapture.h"
#include "testing/ScopedSeam.h"
#include "testing/ScopedValue.h"
#include "testing/TempDir.h"

namespace {

// The fixture's world-view seam reads these two pointers on each call, so a test can swap a
// control and the next updateViewArea() works with the new one. They start out null and the
// fixture's destructor sets them back to null.
GuiControl* worldView2DControl = nullptr;
GuiControl* worldView3DControl = nullptr;

// Each test starts with no listed local players and hosted mode off. Players, controls and levels
// are created through the helpers below, which record them somewhere the teardown can reach, so a
// test that returns early from an ASSERT still gets them released.
class PlayerView : public ::testing::Test {
protected:
    // Members are initialised before this body runs, so base_ receives the host state before
    // hostedMode is switched off here.
    PlayerView() : base_(hostState()) {
        hostState().hostedMode = false;
        savedPlayers_.assign(&localPlayers());
        localPlayers().clear();
        savedDontConnect_ = clientOptions().dontConnectLevels;
    }

    // The order matters: players leave their levels and are deleted while those levels still
    // exist, and only then are the level lists cleared. The control pointers go null before
    // controls_ is destroyed, because members are destroyed after this body, so the seam cannot
    // hand out a deleted control.
    ~PlayerView() override {
        localPlayers().assign(&savedPlayers_);
        clientOptions().dontConnectLevels = savedDontConnect_;
        for (TPlayer* player : players_) {
            player->setLevel(nullptr);
            delete player;
        }
        clearLevelLists();
        worldView2DControl = worldView3DControl = nullptr;
    }

    // A listed player counts when the world view is divided between local players, an unlisted one
    // does not. Either way players_ records it and the destructor deletes it, so tests must not
    // delete players themselves.
    TPlayer* newPlayer(bool listed = true) {
        auto* player = new TPlayer(1);
        players_.push_back(player);
        if (listed) localPlayers().add(static_cast<TKelnoVar*>(player));
        return player;
    }

    // A control at (x, y) with that size, owned by the test.
    GuiControl* control(int x, int y, int width, int height) {
        // The vector holds pointers to the controls rather than the controls themselves, so when
        // it grows the addresses returned earlier stay valid.
        controls_.push_back(std::make_unique<GuiControl>());
        GuiControl* c = controls_.back().get();
        c->bounds = RectI{x, y, width, height};
        // bounds was written directly as a field, so the client area is brought up to date by hand
        // before anyone reads it.
        c->refreshClientBounds();
        return c;
    }

    // The level belongs to the level list, and clearLevelLists() in the teardown deletes it.
    // Nothing here rejects a name that is already listed, so a loop may add the same name more
    // than once.
    static TServerLevel* listedLevel(const char* name) {
        auto* level = new TServerLevel(name);
        levelList().add(level);
        return level;
    }

    // A listed world map of width x height levels named row by row.
    static TServerLevel* listedMap(const char* name, int width, int height,
                                   const std::vector<std::string>& names) {
        auto* map = new TServerLevel(name);
        map->isMap = true;
        map->mapWidth = width;
        map->mapHeight = height;
        // The index in this list gives the cell on the map: index = row x width + column, so in a
        // map 3 wide, index 4 is column 1, row 1. The number of names is not checked against width
        // x height, and some tests pass fewer on purpose.
        for (const std::string& n : names) map->levelNames->add(TString(n.c_str()));
        mapList().add(map);
        return map;
    }

    // Returns the nine names in cell order, which is column x 3 + row: 1 is left, 3 above, 4 the
    // centre, 5 below and 7 right. This runs down the columns, while a map's own name list runs
    // along the rows.
    static std::vector<std::string> gridNames(const TPlayer& player) {
        std::vector<std::string> names;
        for (const TString& n : player.neighbourNames) names.emplace_back(n.text());
        return names;
    }

    // The test's two world views.
    struct Views final : SettingsWorldView {
        GuiControl* worldView2D() override { return worldView2DControl; }
        GuiControl* worldView3D() override { return worldView3DControl; }
    } views_;
    // Declared after views_, so it is destroyed first and the seam is gone before the object it
    // refers to.
    ScopedSeam<SettingsWorldView> worldViews_{views_};
    ScopedValue<HostState> base_;
    std::vector<TPlayer*> players_;
    std::vector<std::unique_ptr<GuiControl>> controls_;
    TList savedPlayers_;
    bool savedDontConnect_ = false;
};

// --- view areas ------------------------------------------------------------------------------

TEST_F(PlayerView, LocalPlayersShareTheWorldViewByHalvesAndQuarters) {
    worldView2DControl = control(10, 20, 320, 200);
    struct Case {
        int players;
        std::vector<RectI> areas;
    };
    // Two players split the width, 320 / 2 = 160 each, at full height. From three on the height is
    // halved too, 200 / 2 = 100, and the areas fill row by row: the third starts at y = 20 + 100 =
    // 120. With three players the lower right quarter is given to nobody.
    const Case cases[] = {
        {1, {{10, 20, 320, 200}}},
        {2, {{10, 20, 160, 200}, {170, 20, 160, 200}}},
        {3, {{10, 20, 160, 100}, {170, 20, 160, 100}, {10, 120, 160, 100}}},
        {4, {{10, 20, 160, 100}, {170, 20, 160, 100}, {10, 120, 160, 100}, {170, 120, 160, 100}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.players);
        // Players of the previous case leave the list so that they no longer count towards the
        // split. They stay in players_ until the teardown.
        localPlayers().clear();
        std::vector<TPlayer*> made;
        // All players of a case must be listed before the first updateViewArea(), since each share
        // depends on how many there are.
        for (int i = 0; i < c.players; ++i) made.push_back(newPlayer());
        for (size_t i = 0; i < made.size(); ++i) {
            made[i]->updateViewArea();
            const RectI& want = c.areas[i];
            EXPECT_EQ(made[i]->viewX, want.x) << "player " << i;
            EXPECT_EQ(made[i]->viewY, want.y) << "player " << i;
            EXPECT_EQ(made[i]->viewWidth, want.width) << "player " << i;
            EXPECT_EQ(made[i]->viewHeight, want.height) << "player " << i;
        }
    }
}

TEST_F(PlayerView, TheViewAreaStartsAtTheControlsGlobalPosition) {
    // The world view sits inside a parent: its own bounds are relative to the parent.
    GuiControl* parent = control(4, 5, 400, 400);
    GuiControl* view = control(6, 15, 320, 200);
    parent->addObject(view);
    worldView2DControl = view;
    TPlayer* player = newPlayer();
    player->updateViewArea();
    // The expected corner is computed from the control instead of being written as 4 + 6 and 5 +
    // 15, so the test does not depend on how a parent places its client area.
    const Point2D global = view->localToGlobal({0, 0}, true, false);
    EXPECT_EQ(player->viewX, static_cast<int>(global.x));
    EXPECT_EQ(player->viewY, static_cast<int>(global.y));
    EXPECT_EQ(player->viewWidth, 320);
    EXPECT_EQ(player->viewHeight, 200);
    // The test owns both controls separately, so the link between them is undone before the
    // fixture releases them one by one.
    parent->removeObject(view);
}

// The two controls differ in position and size, so the resulting area shows which was used. Both
// exist from the start, and the first check proves that the 3D one is ignored while hostedMode is
// off.
TEST_F(PlayerView, TheThreeDimensionalViewCountsOnlyInHostedMode) {
    worldView2DControl = control(0, 0, 320, 480);
    worldView3DControl = control(7, 9, 200, 100);
    TPlayer* player = newPlayer();
    player->updateViewArea();
    EXPECT_EQ(player->viewWidth, 320);
    hostState().hostedMode = true;
    player->updateViewArea();
    EXPECT_EQ((std::vector<int>{player->viewX, player->viewY, player->viewWidth, player->viewHeight}),
              (std::vector<int>{7, 9, 200, 100}));
    // Hosted without a 3D control: the 2D one again.
    worldView3DControl = nullptr;
    player->updateViewArea();
    EXPECT_EQ(player->viewWidth, 320);
}

TEST_F(PlayerView, TileBuffersCoverTheViewWithRoomToScroll) {
    struct Case {
        int width, height;
        int bufferWidth, bufferHeight;
    };
    // Every started 64 pixels, that is four 16-pixel tiles, counts as four tiles, and four more
    // are added for scrolling. So 320 gives 5 x 4 + 4 = 24, 480 gives 8 x 4 + 4 = 36, and 17 gives
    // 1 x 4 + 4 = 8. Zero and negative sizes leave just the spare four. For 2147483647, rounding
    // up by first adding 63 in int would overflow; the right result is 33554432 x 4 + 4.
    const Case cases[] = {
        {320, 480, 24, 36}, {0, 0, 4, 4},   {160, 240, 16, 20},
        {1, 17, 8, 8},      {16, 15, 8, 8}, {-50, 2147483647, 4, 134217732},
    };
    TPlayer* player = newPlayer();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        worldView2DControl = control(0, 0, c.width, c.height);
        player->updateViewArea();
        EXPECT_EQ(player->bufferWidth, c.bufferWidth);
        EXPECT_EQ(player->bufferHeight, c.bufferHeight);
    }
}

// --- the neighbourhood -----------------------------------------------------------------------

TEST_F(PlayerView, EachTileBelongsToOneCellOfTheNeighbourhood) {
    TPlayer* player = newPlayer();
    TServerLevel* cells[9];
    for (int i = 0; i < 9; ++i) {
        // Each cell gets a level of its own, so comparing pointers tells exactly which cell
        // answered.
        cells[i] = listedLevel(("cell" + std::to_string(i) + ".kelno").c_str());
        player->levelGrid[i] = cells[i];
    }
    struct Case {
        int x, y;
        int cell;  // -1: none
    };
    // A level is 64 x 64 tiles and the centre one starts at (0, 0), so the neighbourhood spans -64
    // to 127 on both axes. Tile (64, -64) is column 2, row 0, hence cell 2 x 3 + 0 = 6. The -1
    // cases matter because integer division rounds towards zero and would put -1 / 64 in the
    // centre. The extreme values would overflow if an offset were applied before the range check.
    const Case cases[] = {
        {-65, 0, -1},
        {128, 0, -1},
        {0, -65, -1},
        {0, 128, -1},
        {-64, 0, 1},
        {-1, -1, 0},
        {-64, -64, 0},
        {0, 0, 4},
        {63, 63, 4},
        {64, 0, 7},
        {127, 127, 8},
        {0, -1, 3},
        {0, 64, 5},
        {-1, 64, 2},
        {64, -64, 6},
        {2147483647, 0, -1},
        {0, -2147483647 - 1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        EXPECT_EQ(player->getLevelAtTile(c.x, c.y), c.cell < 0 ? nullptr : cells[c.cell]);
    }
}

// hasNeighbourLevel() takes a direction and looks at a whole side of three cells: 0 is above
// (cells 0, 3, 6), 1 left (0, 1, 2), 2 below (2, 5, 8) and 3 right (6, 7, 8). A corner therefore
// counts for two sides, as cell 8 does for below and right.
TEST_F(PlayerView, SidesOfTheNeighbourhoodHoldingALevel) {
    TServerLevel* some = listedLevel("some.kelno");
    struct Case {
        int cell;
        bool above, left, below, right, centre;
    };
    const Case cases[] = {
        {0, true, true, false, false, false},  {1, false, true, false, false, false},
        {3, true, false, false, false, false}, {4, false, false, false, false, true},
        {5, false, false, true, false, false}, {8, false, false, true, true, false},
        {6, true, false, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cell);
        // A fresh player per case keeps the other eight cells empty, so each answer comes from the
        // one level placed.
        TPlayer* player = newPlayer(false);
        player->levelGrid[c.cell] = some;
        EXPECT_EQ(player->hasNeighbourLevel(0), c.above);
        EXPECT_EQ(player->hasNeighbourLevel(1), c.left);
        EXPECT_EQ(player->hasNeighbourLevel(2), c.below);
        EXPECT_EQ(player->hasNeighbourLevel(3), c.right);
        EXPECT_EQ(player->hasNeighbourLevel(4), c.centre);
        // A direction outside 0 to 3 is answered for the centre cell, negative ones included.
        EXPECT_EQ(player->hasNeighbourLevel(-7), c.centre);
    }
}

// The map lists its names by rows and the grid stores them by columns, so the middle level a4 sees
// the table transposed: its left neighbour a3 lands in cell 1 and a1, above it, in cell 3.
TEST_F(PlayerView, TheMapFillsTheNeighbourNamesAroundTheLevel) {
    const std::vector<std::string> names = {"a0.kelno", "a1.kelno", "a2.kelno", "a3.kelno", "a4.kelno",
                                            "a5.kelno", "a6.kelno", "a7.kelno", "a8.kelno"};
    TServerLevel* map = listedMap("world.kmap", 3, 3, names);
    TServerLevel* right = listedLevel("a1.kelno");
    struct Case {
        const char* level;
        std::vector<std::string> names;  // by cell, column x 3 + row
    };
    // The first case is spelled A0 but expects a0.kelno in the centre: names match regardless of
    // case and the map's spelling is the one kept. For a8, in the last column and row, the cells
    // beyond the map stay empty instead of wrapping round to another row.
    const Case cases[] = {
        // First level: only the right and lower neighbours exist.
        {"A0.kelno", {"", "", "", "", "a0.kelno", "a3.kelno", "", "a1.kelno", "a4.kelno"}},
        {"a4.kelno",
         {"a0.kelno", "a3.kelno", "a6.kelno", "a1.kelno", "a4.kelno", "a7.kelno", "a2.kelno", "a5.kelno",
          "a8.kelno"}},
        {"a8.kelno", {"a4.kelno", "a7.kelno", "", "a5.kelno", "a8.kelno", "", "", "", ""}},
        // Not on the map: the centre alone.
        {"elsewhere.kelno", {"", "", "", "", "elsewhere.kelno", "", "", "", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        TPlayer* player = newPlayer(false);
        // Unlisted, so that no case's own level is found as another case's neighbour.
        auto ownLevel = std::make_unique<TServerLevel>(c.level);
        TServerLevel* own = ownLevel.get();
        // fillLevelGrid() works from the player's level, level name and candidate map, so all
        // three are set before the call.
        player->setLevel(own);
        player->levelName = c.level;
        player->candidateMap = map;
        player->fillLevelGrid();
        EXPECT_EQ(gridNames(*player), c.names);
        EXPECT_EQ(player->levelGrid[4], own);
        // levelGridSet tells whether the map supplied the neighbourhood. It stays false when only
        // the centre could be filled.
        EXPECT_EQ(player->levelGridSet, std::string(c.level) != "elsewhere.kelno");
        // Only loaded levels enter the grid; a listed name that is not loaded stays null.
        for (int cell = 0; cell < 9; ++cell) {
            if (cell == 4) continue;
            EXPECT_EQ(player->levelGrid[cell], c.names[cell] == "a1.kelno" ? right : nullptr)
                << "cell " << cell;
        }
        // The player lives until the teardown but ownLevel dies at the end of this pass, so the
        // player must let go of it here.
        player->setLevel(nullptr);
    }
}

TEST_F(PlayerView, DisconnectedLevelsKeepOnlyTheCentreUnlessTheMapConnectsThem) {
    TServerLevel* map = listedMap("world.kmap", 2, 1, {"w0.kelno", "w1.kelno"});
    TPlayer* player = newPlayer();
    player->setLevel(listedLevel("w0.kelno"));
    player->levelName = "w0.kelno";
    player->candidateMap = map;
    // This option cuts neighbours off even though the map has one to offer: w1 lies to the right
    // of w0 and would go to cell 7. The fixture's destructor puts the option back.
    clientOptions().dontConnectLevels = true;
    player->fillLevelGrid();
    EXPECT_EQ(gridNames(*player), (std::vector<std::string>{"", "", "", "", "w0.kelno", "", "", "", ""}));
    EXPECT_FALSE(player->levelGridSet);
    // connectLevels on the map outweighs the player's option, so the same call now fills cell 7.
    map->connectLevels = true;
    player->fillLevelGrid();
    EXPECT_EQ(player->neighbourNames[7], TString("w1.kelno"));
}

TEST_F(PlayerView, AMapWhoseNameListIsShorterThanItsGridFillsWhatItNames) {
    // A server's map may claim more levels than it names; the grid must not read past the list.
    TServerLevel* map = listedMap("short.kmap", 3, 3, {"s0.kelno", "s1.kelno"});
    TPlayer* player = newPlayer();
    player->setLevel(listedLevel("s1.kelno"));
    player->levelName = "s1.kelno";
    player->candidateMap = map;
    // s1 is index 1, column 1 of the top row. Its right neighbour would be index 2 and the row
    // below indices 3 to 5, all past the two names given, so those cells stay empty and only s0 on
    // the left is found.
    player->fillLevelGrid();
    EXPECT_EQ(gridNames(*player),
              (std::vector<std::string>{"", "s0.kelno", "", "", "s1.kelno", "", "", "", ""}));
}

// A kani object that stands in for an NPC of a level.
class Npc : public TKaniObject {};

TEST_F(PlayerView, NeighbourChangesSwitchNPCsAndClearEffects) {
    TServerLevel* map = listedMap("world.kmap", 3, 1, {"n0.kelno", "n1.kelno", "n2.kelno"});
    TServerLevel* n0 = listedLevel("n0.kelno");
    TServerLevel* n1 = listedLevel("n1.kelno");
    TServerLevel* n2 = listedLevel("n2.kelno");
    auto* left = new Npc;
    auto* right = new Npc;
    n0->npcs.add(static_cast<TKelnoVar*>(left));
    n2->npcs.add(static_cast<TKelnoVar*>(right));
    n0->projectiles.add(static_cast<TKelnoVar*>(new Npc));
    // Switched off beforehand so that the last check can show the update turning it on once n2
    // belongs to the neighbourhood.
    right->setActive(false);

    TPlayer* player = newPlayer();
    player->candidateMap = map;
    player->setLevel(n0);
    player->levelName = "n0.kelno";
    // With n0 in the centre, only n1 is adjacent. n2 is two columns away and stays outside the
    // grid.
    player->updateNeighbourLevels();
    EXPECT_EQ(player->levelGrid[4], n0);
    EXPECT_EQ(player->levelGrid[7], n1);
    EXPECT_TRUE(player->levelGrid[1] == nullptr);

    // Two levels on, the first level drops out: its NPCs stop and its projectiles go.
    player->setLevel(n2);
    player->levelName = "n2.kelno";
    // The update has to compare the old grid with the new one: n0 was the centre and is now in no
    // cell, so it is shut down, while n1 merely moves from cell 7 to cell 1.
    player->updateNeighbourLevels();
    EXPECT_EQ(player->levelGrid[1], n1);
    EXPECT_EQ(player->levelGrid[4], n2);
    EXPECT_FALSE(left->isActive());
    EXPECT_EQ(n0->projectiles.count(), 0);
    EXPECT_TRUE(right->isActive());
}

TEST_F(PlayerView, AClearedWorldLeavesNoLevelToTouch) {
    TPlayer* player = newPlayer();
    TServerLevel* gone = listedLevel("gone.kelno");
    // The cell is written directly so that the grid still holds a pointer after the level behind
    // it has been deleted.
    player->levelGrid[7] = gone;
    clearLevelLists();
    // The old cell is a deleted level: only listed levels are asked anything (ASan watches).
    player->updateNeighbourLevels();
    // The player has neither level nor level name, so even the centre cell ends up empty.
    EXPECT_EQ(gridNames(*player), std::vector<std::string>(9, ""));
    for (TServerLevel* cell : player->levelGrid) EXPECT_EQ(cell, nullptr);
}

TEST_F(PlayerView, OfflineNeighboursComeFromTheFileIndexWhenTheLoaderWouldTakeThem) {
    struct ForgetIndex {
        // A destructor does the clearing so that the index is also emptied when an ASSERT leaves
        // the test early; later tests would otherwise find entries for deleted temporary files.
        ~ForgetIndex() { clearFileIndex(); }
    } forget;
    testing_support::TempDir data;
    registerFileByPath(
        TString(data.write("levels/good.kelno", "KLEVNW01\nLINK back.kelno 1 2 3 4 5 6\n").c_str()));
    // The level reader knows this form, the offline loader does not take it.
    registerFileByPath(TString(data.write("levels/newer.kelno", "KL-V1.04 and more bytes").c_str()));
    registerFileByPath(TString(data.write("levels/tiny.kelno", "KLEV").c_str()));
    TServerLevel* map =
        listedMap("world.kmap", 2, 2, {"home.kelno", "good.kelno", "newer.kelno", "tiny.kelno"});
    // The map also names a level the index does not hold.
    map->levelNames->set(3, "missing.kelno");
    TPlayer* player = newPlayer();
    player->candidateMap = map;
    player->setLevel(listedLevel("home.kelno"));
    player->levelName = "home.kelno";

    testing_support::LogCapture log;
    player->updateNeighbourLevels();
    TServerLevel* good = player->levelGrid[7];
    ASSERT_NE(good, nullptr);
    EXPECT_EQ(good->levelName, TString("good.kelno"));
    // The single LINK line of the file has become a link, which shows that the content was read
    // and not just a level created under that name.
    EXPECT_EQ(good->links.count(), 1);
    // Offline levels are read whole from the files: none is a mere neighbour.
    EXPECT_FALSE(good->neighbourhoodOnly);
    // Being listed is what lets the second pass find the level, and it also hands the level to the
    // teardown.
    EXPECT_GE(levelList().indexOf(good), 0);
    EXPECT_EQ(player->levelGrid[5], nullptr);
    EXPECT_EQ(player->levelGrid[8], nullptr);
    // Exactly one message: the file that was refused is reported, the name absent from the index
    // is passed over silently.
    EXPECT_EQ(log.texts("levels").size(), 1u);
    // An EXPECT does not stop the test, so this ASSERT guards the access to element 0 below.
    ASSERT_FALSE(log.texts("levels").empty());
    EXPECT_NE(log.texts("levels")[0].find("newer.kelno"), std::string::npos);

    // A second pass finds the loaded level instead of reading it again.
    const int levels = levelList().count();
    player->updateNeighbourLevels();
    EXPECT_EQ(player->levelGrid[7], good);
    EXPECT_EQ(levelList().count(), levels);
}

// A client without a connection that keeps what it would send.
using net_test::RecordingClient;

TEST_F(PlayerView, OnlineNeighboursAreMadeFromTheCacheAndAskedForAfresh) {
    testing_support::TempDir user;
    // Folders and target host are global, so their values are kept here and put back at the end.
    const TString savedBase = getBaseFolder();
    const TString savedUser = getUserFolder();
    const TString savedHost = server_change::targetHost;
    // A fresh user folder keeps cached levels from the real one out of the test.
    setDataFolders(savedBase, TString(user.path().c_str()));
    // No server to connect to: the client fails at once and stays current.
    server_change::targetHost = TString();
    auto* client = new RecordingClient;
    // Creating the client has made it the current one, and that is what turns the neighbour lookup
    // below into the online case.
    ASSERT_EQ(currentClient(), client);
    client->packets.clear();

    // With the player on o1, the left neighbour o0 is already loaded and the right one o2 is not,
    // so a single update shows both paths.
    TServerLevel* map = listedMap("world.kmap", 3, 1, {"o0.kelno", "o1.kelno", "o2.kelno"});
    TServerLevel* loaded = listedLevel("o0.kelno");
    TPlayer* player = newPlayer();
    // A new local player announces its first animation online; only the requests count here.
    client->packets.clear();
    player->candidateMap = map;
    player->setLevel(listedLevel("o1.kelno"));
    player->levelName = "o1.kelno";
    player->updateNeighbourLevels();

    EXPECT_EQ(player->levelGrid[1], loaded);
    TServerLevel* made = player->levelGrid[7];
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->levelName, TString("o2.kelno"));
    EXPECT_GE(levelList().indexOf(made), 0);
    // Only the level made for the neighbourhood carries the mark (a warp to it takes it away).
    EXPECT_TRUE(made->neighbourhoodOnly);
    EXPECT_FALSE(loaded->neighbourhoodOnly);
    EXPECT_FALSE(player->level->neighbourhoodOnly);
    // One request, for the level that was made; the loaded one is not asked for.
    ASSERT_EQ(client->packets.size(), 1u);
    EXPECT_EQ(client->packets[0].first, 35);
    EXPECT_NE(client->packets[0].second.find("o2.kelno"), std::string::npos);

    // The client goes while the target host is still empty. The folders are restored before the
    // temporary directory is removed at the end of the scope.
    delete client;
    server_change::targetHost = savedHost;
    setDataFolders(savedBase, savedUser);
}

// --- the view origin -------------------------------------------------------------------------

TEST_F(PlayerView, TheOriginKeepsTheVoidOutOfViewWhereNoNeighbourLies) {
    TServerLevel* some = listedLevel("side.kelno");
    struct Case {
        const char* name;
        std::vector<int> cells;  // cells holding a level besides the centre
        int viewWidth, viewHeight;
        double x, y;
        double wantX, wantY;
    };
    // The view is measured in 16-pixel tiles: 320 x 200 is 20 x 12.5, so on a 64-tile level the
    // origin may go up to 44 and 51.5. A neighbour lifts the limit on its own side only, which is
    // why a level on the left allows -10 but still stops at 44. A view of 1280 is 80 tiles, wider
    // than the level, and the range turns round to 64 - 80 = -16 up to 0. Whole pixels: 10.3 x 16
    // = 164.8, cut to 164, gives 10.25.
    const Case cases[] = {
        {"alone, left of the level", {}, 320, 200, -5, -3, 0, 0},
        {"alone, past the right edge", {}, 320, 200, 50, 60, 44, 51.5},
        {"alone, inside", {}, 320, 200, 20.5, 7.25, 20.5, 7.25},
        {"everywhere", {0, 1, 2, 3, 5, 6, 7, 8}, 320, 200, -30, 100, -30, 100},
        {"a level on the left", {1}, 320, 200, -10, -10, -10, 0},
        {"a level on the left, past the right", {1}, 320, 200, 50, 0, 44, 0},
        {"a level below", {5}, 320, 200, 0, 70, 0, 70},
        {"a view wider than a level", {}, 1280, 1280, -20, 5, -16, 0},
        {"a view wider than a level, inside", {}, 1280, 1280, -3.5, -20, -3.5, -16},
        // Off the pixel grid: the origin moves by whole pixels.
        {"a fraction of a pixel", {}, 320, 200, 10.3, 2.01, 10.25, 2},
        {"not a number", {0, 1, 2, 3, 5, 6, 7, 8}, 320, 200, std::nan(""), std::nan(""), 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TPlayer* player = newPlayer(false);
        player->setLevel(listedLevel("centre.kelno"));
        // The grid is filled by hand, since setViewOrigin() is tested here without
        // fillLevelGrid().
        player->levelGrid[4] = player->level;
        for (int cell : c.cells) player->levelGrid[cell] = some;
        player->viewWidth = c.viewWidth;
        player->viewHeight = c.viewHeight;
        player->setViewOrigin(c.x, c.y);
        EXPECT_EQ(player->viewOriginX, c.wantX);
        EXPECT_EQ(player->viewOriginY, c.wantY);
        // Holds when the origin is a whole number of sixteenths of a tile, so the view starts on a
        // pixel boundary.
        EXPECT_EQ(player->viewOriginX * 16, std::floor(player->viewOriginX * 16));
    }
}

TEST_F(PlayerView, OnAHeightMapTheVerticalOriginFollowsBeyondTheEdges) {
    TServerLevel* map = listedMap("hills.kmap", 1, 1, {"hill.kelno"});
    map->hasHeightMap = true;
    TServerLevel* hill = listedLevel("hill.kelno");
    // Nothing ties the level to the map except its name in the listed map, so this confirms the
    // connection before the limits are tested.
    ASSERT_TRUE(hill->usesHeightMap());
    TPlayer* player = newPlayer();
    player->setLevel(hill);
    player->levelGrid[4] = hill;
    player->viewWidth = 320;
    player->viewHeight = 480;
    player->setViewOrigin(-4, -9);
    // Only the vertical limits are lifted. Horizontally the origin still stays between 0 and 64 -
    // 20 = 44, while 80 is kept vertically although a view 30 tiles high would otherwise stop at
    // 34.
    EXPECT_EQ(player->viewOriginX, 0);
    EXPECT_EQ(player->viewOriginY, -9);
    player->setViewOrigin(70, 80);
    EXPECT_EQ(player->viewOriginX, 44);
    EXPECT_EQ(player->viewOriginY, 80);
}

TEST_F(PlayerView, OnlyAMovedOriginRepaintsTheView) {
    TPlayer* player = newPlayer();
    player->viewWidth = 320;
    player->viewHeight = 480;
    player->bufferWidth = 24;
    player->bufferHeight = 36;
    player->bufferOriginX = 8;
    player->bufferOriginY = 4;
    player->mapLevelX = 1;
    player->setViewOrigin(10, 12);
    ASSERT_NE(player->worldDirtyRegion, nullptr);
    // The repaint covers the whole tile buffer in map tiles: x is the buffer origin 8 plus 64 for
    // map column 1, so 72, and y is 4 because the map row is 0.
    const RectD all = player->worldDirtyRegion->getBounds();
    EXPECT_EQ((std::vector<double>{all.x, all.y, all.width, all.height}),
              (std::vector<double>{72, 4, 24, 36}));
    // Emptied so that the following checks see only what the next calls add.
    player->worldDirtyRegion->clear();
    player->setViewOrigin(10, 12);
    EXPECT_TRUE(player->worldDirtyRegion->isEmpty());
    // A request clamped to where the origin already stands is no move either.
    player->setViewOrigin(10, 12.01);
    EXPECT_TRUE(player->worldDirtyRegion->isEmpty());
    player->setViewOrigin(10, 13);
    EXPECT_FALSE(player->worldDirtyRegion->isEmpty());
}

// --- coordinates -----------------------------------------------------------------------------

TEST_F(PlayerView, MapTilesBecomeViewPixels) {
    TPlayer* player = newPlayer();
    player->mapLevelX = 1;
    player->mapLevelY = 2;
    player->viewOriginX = 2;
    player->viewOriginY = 3.5;
    double x = 64 + 10;
    double y = 128 + 4.25;
    // The conversion overwrites its arguments. The level's place on the map and the view origin
    // are subtracted, then tiles become pixels: (74 - 64 - 2) x 16 = 128 and (132.25 - 128 - 3.5)
    // x 16 = 12.
    player->worldToScreen(x, y);
    EXPECT_EQ(x, 128);
    EXPECT_EQ(y, 12);
    double left = 60;
    double top = 100;
    player->worldToScreen(left, top);
    // Points outside the view are not clamped: (60 - 64 - 2) x 16 = -96.
    EXPECT_EQ(left, -96);
    EXPECT_EQ(top, -504);
}

class Host : public TLevelObject {};

TEST_F(PlayerView, TheFocusFollowsTheOverrideTheHostOrThePlayer) {
    TPlayer* player = newPlayer();
    player->setlocalx(10);
    player->setlocaly(20);
    // The focus lies 1.5 tiles right of and below the position, whichever source supplies that
    // position.
    EXPECT_EQ(player->getViewFocusX(), 11.5);
    EXPECT_EQ(player->getViewFocusY(), 21.5);

    Host host;
    host.setlocalx(5);
    host.setlocaly(6);
    player->setAttachedTo(&host);
    EXPECT_EQ(player->getViewFocusX(), 6.5);
    EXPECT_EQ(player->getViewFocusY(), 7.5);

    // The override is in map tiles and wins over the host.
    player->mapLevelX = 1;
    player->mapLevelY = 2;
    player->focusOverrideX = 100;
    player->focusOverrideY = 200;
    // The override is brought back to the level's own tiles before the offset is added: 100 - 64 +
    // 1.5 = 37.5 across and 200 - 128 + 1.5 = 73.5 down.
    EXPECT_EQ(player->getViewFocusX(), 100 - 64 + 1.5);
    EXPECT_EQ(player->getViewFocusY(), 200 - 128 + 1.5);
    // -1000 still counts; below it there is no override.
    player->focusOverrideX = -1000;
    EXPECT_EQ(player->getViewFocusX(), -1000 - 64 + 1.5);
    player->focusOverrideX = -1000.5;
    player->focusOverrideY = -1001;
    EXPECT_EQ(player->getViewFocusX(), 6.5);
    EXPECT_EQ(player->getViewFocusY(), 7.5);
    // host is a local variable and the player outlives it, so the two must be separated before the
    // test ends.
    player->setAttachedTo(nullptr);
}

// --- map membership --------------------------------------------------------------------------

TEST_F(PlayerView, MapMembershipSetsTheCellAndMarksWhatChanged) {
    TServerLevel* map =
        listedMap("World.kmap", 3, 2, {"m0.kelno", "m1.kelno", "m2.kelno", "m3.kelno", "m4.kelno"});
    TPlayer* player = newPlayer();
    // Change marks 43 and 44 stand for the map column and the map row. They are cleared first so
    // that only what updateMapMembership() sets is seen.
    player->clearChanged(43);
    player->clearChanged(44);
    player->candidateMap = map;
    player->setLevel(listedLevel("M4.kelno"));
    player->updateMapMembership();
    EXPECT_EQ(player->currentMap, map);
    EXPECT_EQ(player->mapName, map->name);
    // M4 matches m4.kelno regardless of case. Its index 4 in a map 3 wide gives column 4 % 3 = 1
    // and row 4 / 3 = 1.
    EXPECT_EQ(player->mapLevelX, 1);
    EXPECT_EQ(player->mapLevelY, 1);
    EXPECT_TRUE(player->isChanged(43));
    EXPECT_TRUE(player->isChanged(44));

    // Same column, another row: only the row is marked.
    player->clearChanged(43);
    player->clearChanged(44);
    player->setLevel(listedLevel("m1.kelno"));
    player->updateMapMembership();
    EXPECT_EQ(player->mapLevelX, 1);
    EXPECT_EQ(player->mapLevelY, 0);
    EXPECT_FALSE(player->isChanged(43));
    EXPECT_TRUE(player->isChanged(44));

    // Off the map: no map, no name, cell (0, 0).
    player->clearChanged(44);
    player->setLevel(listedLevel("outside.kelno"));
    player->updateMapMembership();
    EXPECT_EQ(player->currentMap, nullptr);
    EXPECT_TRUE(player->mapName.isEmpty());
    EXPECT_EQ(player->mapLevelX, 0);
    // The column went from 1 to 0 and is marked. The row was already 0, so leaving the map does
    // not mark it.
    EXPECT_TRUE(player->isChanged(43));
    EXPECT_FALSE(player->isChanged(44));

    // A candidate that is no map, or no level at all, is no membership.
    player->setLevel(listedLevel("m0.kelno"));
    // m0.kelno is named by this candidate, so isMap alone decides that there is no membership.
    map->isMap = false;
    player->updateMapMembership();
    EXPECT_EQ(player->currentMap, nullptr);
    // Made a map again so that the missing level is the only reason for the last result.
    map->isMap = true;
    player->setLevel(nullptr);
    player->updateMapMembership();
    EXPECT_EQ(player->currentMap, nullptr);
}

// --- dirty areas -----------------------------------------------------------------------------

TEST_F(PlayerView, WorldDirtyAreasAreClippedToTheTileBuffers) {
    TPlayer* player = newPlayer();
    player->bufferOriginX = 4;
    player->bufferOriginY = 8;
    player->bufferWidth = 24;
    player->bufferHeight = 36;
    player->mapLevelX = 1;  // the buffers cover map tiles 68..92 x 8..44
    struct Case {
        const char* name;
        RectD rect;
        std::vector<double> want;  // empty: nothing added
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Rectangles are given in map tiles and cut to the buffers: 60 to 70 leaves 68 to 70, and 90
    // to 100 leaves 90 to 92. The far edge is exclusive, so a rectangle starting at 92 adds
    // nothing. One at x = 6 would lie inside if level coordinates were translated, since 6 + 64 =
    // 70, but they are taken as they are and dropped.
    const Case cases[] = {
        {"inside", {70, 10, 2, 3}, {70, 10, 2, 3}},
        {"over the left and top edges", {60, 0, 10, 10}, {68, 8, 2, 2}},
        {"over the far edges", {90, 40, 10, 10}, {90, 40, 2, 4}},
        {"in the level's own coordinates, left of the buffers", {6, 10, 2, 2}, {}},
        {"touching the right edge", {92, 10, 5, 5}, {}},
        {"empty", {70, 10, 0, 3}, {}},
        {"not a number", {nan, 10, 2, 2}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The region may not exist before something has been added, so here and below null counts
        // as empty.
        if (player->worldDirtyRegion) player->worldDirtyRegion->clear();
        player->addWorldDirtyRect(c.rect);
        if (c.want.empty()) {
            EXPECT_TRUE(!player->worldDirtyRegion || player->worldDirtyRegion->isEmpty());
            continue;
        }
        ASSERT_NE(player->worldDirtyRegion, nullptr);
        const RectD got = player->worldDirtyRegion->getBounds();
        EXPECT_EQ((std::vector<double>{got.x, got.y, got.width, got.height}), c.want);
    }
}

TEST_F(PlayerView, ScreenDirtyAreasAndTheViewRectangle) {
    TPlayer* player = newPlayer();
    player->viewWidth = 160;
    player->viewHeight = 240;
    // Partly left of the view and below its 240 pixels, yet recorded unchanged: unlike world
    // areas, screen areas are not clipped when they are added.
    player->addScreenDirtyRect(RectD{-5, 300, 20, 10});
    ASSERT_NE(player->screenDirtyRegion, nullptr);
    const RectD got = player->screenDirtyRegion->getBounds();
    EXPECT_EQ((std::vector<double>{got.x, got.y, got.width, got.height}),
              (std::vector<double>{-5, 300, 20, 10}));
    // The rectangle is relative to the view itself, so it starts at (0, 0) and carries only the
    // size.
    const RectD view = player->getViewRectangle();
    EXPECT_EQ((std::vector<double>{view.x, view.y, view.width, view.height}),
              (std::vector<double>{0, 0, 160, 240}));
}

// --- the hook entries ------------------------------------------------------------------------

TEST_F(PlayerView, TheClientSeesTheViewThroughItsHooks) {
    worldView2DControl = control(0, 0, 320, 480);
    TPlayer* player = newPlayer();
    player->updateViewArea();
    const RectI area = player->viewArea();
    EXPECT_EQ((std::vector<int>{area.x, area.y, area.width, area.height}),
              (std::vector<int>{0, 0, 320, 480}));

    TServerLevel* map = listedMap("world.kmap", 2, 1, {"h0.kelno", "h1.kelno"});
    TServerLevel* h1 = listedLevel("h1.kelno");
    TServerLevel* h0 = listedLevel("h0.kelno");
    player->candidateMap = map;
    player->setLevel(h1);
    player->levelName = "h1.kelno";
    player->updateMapMembership();
    player->updateNeighbourLevels();
    // The hook uses the grid's cell numbers: h1 is the second column of the map, so h0 to its left
    // is in cell 1.
    EXPECT_EQ(netLocalPlayer().neighbourLevelName(player, 1), TString("h0.kelno"));
    EXPECT_EQ(netLocalPlayer().neighbourLevel(player, 1), h0);
    // Cells run from 0 to 8. One past the end gives an empty name instead of reading outside the
    // array.
    EXPECT_TRUE(netLocalPlayer().neighbourLevelName(player, 9).isEmpty());

    // A new layout: the area is read again and the whole buffer area repainted (the steps of the
    // view's resize that are the player's).
    worldView2DControl = control(0, 0, 200, 100);
    // Marks left by the earlier updates are removed, otherwise they alone could satisfy the last
    // check.
    if (player->worldDirtyRegion) player->worldDirtyRegion->clear();
    player->updateViewArea();
    // Comes after updateViewArea() because the repaint covers the buffer area, whose size has just
    // changed: 200 pixels start four blocks of 64, so the width is 4 x 4 + 4 = 20 tiles.
    player->invalidateView();
    EXPECT_EQ(player->viewWidth, 200);
    EXPECT_EQ(player->bufferWidth, 20);
    ASSERT_NE(player->worldDirtyRegion, nullptr);
    EXPECT_FALSE(player->worldDirtyRegion->isEmpty());
}

}  // namespace
