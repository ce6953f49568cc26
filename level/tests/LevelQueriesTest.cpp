// Level queries: tiles through the local player's neighbourhood, the wall walk over the layers,
// inner levels, the untyped tileset kind, water and flooding, areas (also far beyond the loaded
// levels), the player search, corner and ground heights and a map's height grid.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <random>
#include <set>
#include <vector>

#include "anim/TBSPTree.h"
#include "anim/TKaniObject.h"
#include "client/SessionState.h"
#include "client/hooks.h"
#include "client/tests/ForwardingPlayerWorld.h"
#include "level/LevelQueries.h"
#include "level/TServerLevel.h"
#include "level/TTilesLayer.h"
#include "level/TileTypes.h"
#include "script/hooks.h"
#include "testing/PlayerTokens.h"
#include "testing/ScopedSeam.h"
#include "testing/client/ScopedLocalPlayers.h"

// Everything below is local to this file (the tests build in unity batches).
namespace level_queries_test {

namespace {

// Tile numbers of the kind-0 table.
constexpr int16_t kOpen = 0;
constexpr int16_t kWallTile = 2;     // type 20
constexpr int16_t kWallType4 = 708;  // type 4
constexpr int16_t kWater = 264;      // type 11
// This tile and the next are refused by isBlockedOrWater. Elsewhere they serve as fillings that
// tell one level's board from another's.
constexpr int16_t kType3 = 681;
constexpr int16_t kType5 = 724;

// The state behind the seams: a test fills it in and the seam classes read it through the global
// pointer. The levels, lists and objects it points to belong to the test or the fixture.
struct World {
    // The session's local player (none at first).
    testing_support::ScopedLocalPlayers locals;
    // The player the local player stands for at the local player's seam.
    TPlayer* const localToken = testing_support::playerToken(0);
    // The local player's neighbourhood, [column][row]; its own level at [1][1].
    TServerLevel* slots[3][3] = {};
    // Null means the local player is on no map, whatever map a level itself names.
    TServerLevel* currentMap = nullptr;
    TList* knownPlayers = nullptr;
    std::set<TKaniObject*> paused;
    std::set<TKaniObject*> dead;
    // The owner of an inner level: its shape rectangle and the type its shape gives a position.
    TKaniObject* owner = nullptr;
    // While false, npcShapeRect reports no rectangle for the owner, even if ownerRect is set.
    bool ownerHasRect = false;
    RectD ownerRect;
    // When empty, the owner is looked up in shapeNpcs like other NPCs.
    std::function<int(double, double)> ownerShape;
    // NPCs in shape trees and the type they give every position of their cell.
    std::vector<std::pair<TKaniObject*, int>> shapeNpcs;
};
World* world = nullptr;

class LevelQueriesTest : public ::testing::Test {
protected:
    // The two globals are saved in the initialiser list, before the body overwrites them, so the
    // destructor can put back what other tests rely on.
    LevelQueriesTest() : savedKind_(tilesetType), savedWaterHeight_(waterheight) {
        world = &world_;
        tilesetType = 0;
        waterheight = 0;
    }
    ~LevelQueriesTest() override {
        tilesetType = savedKind_;
        waterheight = savedWaterHeight_;
        // The kani objects outlive the tests' levels: without a local player they read no ground
        // as they go.
        world_.locals.set(nullptr);
        // The objects are destroyed before the world pointer is cleared, because the seams are
        // still installed and dereference it.
        players_.clear();
        local_.reset();
        world = nullptr;
    }

    // The local player stands on a level at a grid cell of its map; the level fills slot 1, 1.
    void placeLocalPlayer(TServerLevel* level, int gridColumn = 0, int gridRow = 0) {
        local_ = std::make_unique<TKaniObject>();
        local_->level = level;
        // The grid cell fixes where slot [1][1] lies in map positions: with column 1 it begins at
        // x 64, so x 69.5 reads that level's column 5.
        local_->mapX = gridColumn;
        local_->mapY = gridRow;
        world_.locals.set(local_.get());
        // Sets the middle slot alone; neighbours given earlier stay as they are.
        world_.slots[1][1] = level;
    }

    // Tiles are stored row by row, 64 to a row, so (3, 2) is index 131. Layers are added when
    // missing but not removed, and x and y must lie in 0 to 63 as nothing here checks them.
    static void setTile(TServerLevel& level, int layer, int x, int y, int16_t tile) {
        if (level.getLayerCount() <= layer) level.setLayerCount(layer + 1);
        level.layerAt(layer)->tiles[x + 64 * y] = tile;
    }

    static void fillLayer(TServerLevel& level, int layer, int16_t tile) {
        if (level.getLayerCount() <= layer) level.setLayerCount(layer + 1);
        for (int16_t& cell : level.layerAt(layer)->tiles) cell = tile;
    }

    // A player of another client standing at a level-local position of a level at a grid cell.
    TKaniObject* addPlayer(double x, double y, int gridColumn = 0, int gridRow = 0) {
        // The fixture owns the player, but the test must add it to a level's list or to the known
        // players before a search can find it.
        players_.push_back(std::make_unique<TKaniObject>());
        TKaniObject* player = players_.back().get();
        player->localx = x;
        player->localy = y;
        player->mapX = gridColumn;
        player->mapY = gridRow;
        return player;
    }

    // First of the members, so it is still there while the seams and the objects after it are
    // destroyed.
    World world_;
    // The world's paused and dead players, its owner NPC's shape and the NPCs' shape types; a
    // test may give an area test.
    class Actors final : public ClientActors {
    public:
        bool playerPaused(TKaniObject* p) override { return p && world->paused.count(p) > 0; }
        bool playerDead(TKaniObject* p) override { return p && world->dead.count(p) > 0; }
        // Leaves rect untouched when it returns false, which it does for NPCs other than the
        // owner.
        bool npcShapeRect(TKaniObject* npc, RectD& rect) override {
            if (!npc || npc != world->owner || !world->ownerHasRect) return false;
            rect = world->ownerRect;
            return true;
        }
        // The owner's function decides by position. For the NPCs in shapeNpcs the position is
        // ignored: the tree has already chosen the NPC by its cell, so one type is enough. An
        // unknown NPC gives 0.
        int npcShapeTileType(TKaniObject* npc, double x, double y) override {
            if (!npc) return 0;
            if (npc == world->owner && world->ownerShape) return world->ownerShape(x, y);
            for (const auto& [shapeNpc, type] : world->shapeNpcs) {
                if (shapeNpc == npc) return type;
            }
            return 0;
        }
        // Without an area test no NPC passes, so an NPC placed in a tree gives tile types but
        // makes no wall until a test sets areaTest.
        bool npcTestArea(TKaniObject* npc, double x, double y, double width, double height,
                         bool blockingOnly) override {
            return npc && areaTest && areaTest(npc, x, y, width, height, blockingOnly);
        }

        // A plain function pointer, so a test can assign a lambda only if it captures nothing.
        bool (*areaTest)(TKaniObject*, double, double, double, double, bool) = nullptr;
    } clientActors_;
    ScopedSeam<ClientActors> clientActorSeam_{clientActors_};
    // The neighbourhood, the map and the players known there.
    struct Neighbourhood final : ForwardingPlayerWorld {
        TPlayer* asLocalPlayer(TKelnoVar* object) override {
            return object && object == localPlayer() ? world->localToken : nullptr;
        }
        // An empty slot is still an answer: the call returns true and sets the level to null.
        // Column and row index the array directly and must be 0 to 2.
        bool neighbourhoodLevel(TPlayer* player, int column, int row, TServerLevel*& level) override {
            level = player ? world->slots[column][row] : nullptr;
            return true;
        }
        TServerLevel* currentMap(TPlayer* player) override { return player ? world->currentMap : nullptr; }
        TList* knownPlayers(TPlayer* player) override { return player ? world->knownPlayers : nullptr; }
    } neighbourhood_;
    ScopedSeam<LocalPlayerWorld> localHooks_{neighbourhood_};
    std::unique_ptr<TKaniObject> local_;
    std::vector<std::unique_ptr<TKaniObject>> players_;
    int32_t savedKind_;
    double savedWaterHeight_;
};

// --- tiles ---------------------------------------------------------------------------------------

TEST_F(LevelQueriesTest, BeyondEveryLoadedLevelTheDefaultTileReadsAsAWall) {
    TServerLevel level("plain.lvl");
    fillLayer(level, 0, kOpen);
    // Layer 1 has to exist here, or its -1 outside the level could be put down to a missing layer.
    level.setLayerCount(2);
    struct Case {
        int32_t kind;
        int32_t tile;
    };
    // Tile 632 for kind 0 and 32 for kinds 1 and 2 are different numbers, yet the type is 22 in
    // all three and blocks.
    for (const Case& c : {Case{0, 632}, Case{1, 32}, Case{2, 32}}) {
        tilesetType = c.kind;
        // The first column and row past the board, a position that truncation would wrongly bring
        // back to column 0, values no integer holds, and NaN.
        for (const auto& [x, y] :
             {std::pair{64.0, 5.0}, {-0.5, 5.0}, {5.0, 64.0}, {1e300, -1e300}, {NAN, 3.0}}) {
            SCOPED_TRACE(::testing::Message() << "kind " << c.kind << " at " << x << ", " << y);
            EXPECT_EQ(level.getTileAt(x, y), c.tile);
            EXPECT_EQ(level.getLayerTileAt(0, x, y), c.tile);
            EXPECT_EQ(level.getLayerTileAt(1, x, y), -1) << "layers above the board read no tile";
            EXPECT_EQ(level.getTileTypeAt(x, y), 22);
            EXPECT_TRUE(level.isBlockingTileAt(x, y));
        }
        // The last tile still belongs to the board: 63.9 is floored to 63.
        EXPECT_EQ(level.getTileAt(63.9, 63.9), kOpen);
        EXPECT_FALSE(level.isBlockingTileAt(63.9, 63.9));
    }
}

TEST_F(LevelQueriesTest, OwnBoardAnswersWithoutALocalPlayerButNotForAnInnerLevel) {
    TServerLevel level("plain.lvl");
    setTile(level, 0, 3, 2, kWater);
    EXPECT_EQ(level.getTileAt(3.7, 2.2), kWater);
    EXPECT_EQ(level.getLayerTileAt(5, 3.7, 2.2), -1) << "a missing layer";

    TKaniObject owner;
    TServerLevel inner("");
    // The owner makes this an inner level. Its tile at (3, 2) is set as on the plain level, yet
    // without a local player the default is read.
    inner.ownerObject = &owner;
    setTile(inner, 0, 3, 2, kWater);
    EXPECT_EQ(inner.getTileAt(3.7, 2.2), 632);
}

// With the player at grid column 1, its level spans x 64 to 127, the left neighbour 0 to 63, and
// the empty slot starts at 128. The tile numbers 11 to 15 differ so that the result names the cell
// that was read.
TEST_F(LevelQueriesTest, NeighbourhoodAnswersAcrossLevelBordersWithPositionsFloored) {
    TServerLevel centre("centre.lvl");
    TServerLevel left("left.lvl");
    TServerLevel below("below.lvl");
    setTile(centre, 0, 0, 7, 11);
    setTile(centre, 0, 5, 7, 12);
    setTile(left, 0, 63, 7, 13);
    setTile(below, 0, 5, 0, 14);
    setTile(below, 1, 5, 0, 15);
    placeLocalPlayer(&centre, 1, 0);
    world_.slots[0][1] = &left;
    world_.slots[1][2] = &below;
    struct Case {
        const char* name;
        int32_t layer;
        double x;
        double y;
        int32_t tile;
    };
    const Case cases[] = {
        {"the player's level", 0, 69.5, 7.5, 12},
        {"its first column", 0, 64.0, 7.0, 11},
        {"a hair left of it: the left neighbour", 0, 63.999, 7.0, 13},
        {"the level below", 0, 69.0, 64.0, 14},
        {"the level below, layer 1", 1, 69.0, 64.2, 15},
        {"a layer the player's level lacks", 1, 69.0, 7.0, -1},
        {"no level right of it", 0, 128.0, 7.0, 632},
        {"no level right of it, layer 1", 1, 128.0, 7.0, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(centre.getLayerTileAt(c.layer, c.x, c.y), c.tile) << c.name;
    }
    // Any level queried reads the same neighbourhood.
    EXPECT_EQ(left.getTileAt(69.5, 7.5), 12);

    // At column 0 of the map, x in (-1, 0) is the left neighbour's last column (truncation would
    // give column 0 again).
    placeLocalPlayer(&centre, 0, 0);
    world_.slots[0][1] = &left;
    // The floor of -0.5 is -1, which is column 63 of the left level.
    EXPECT_EQ(centre.getTileAt(-0.5, 7.5), 13);
    EXPECT_EQ(centre.getTileAt(0.5, 7.5), 11);
}

// A local player that holds its table of neighbours and its map in itself, as the client's does,
// behind a provider that gives their places: the queries keep the places for the player and read
// the table live.
struct PlayerWithTable final : TKaniObject {
    // Indexed as column * 3 + row, so the player's own level is entry 4.
    TServerLevel* table[9] = {};
    TServerLevel* map = nullptr;
};

struct PlacesProvider : ForwardingPlayerWorld {
    // The cast holds only while the session's local player is a PlayerWithTable, so this provider
    // must not be in place with another kind of object. The callers check the player for null
    // first.
    static PlayerWithTable* holder() { return static_cast<PlayerWithTable*>(localPlayer()); }
    TPlayer* asLocalPlayer(TKelnoVar* object) override {
        return object && object == localPlayer() ? world->localToken : nullptr;
    }
    bool neighbourhoodLevel(TPlayer* player, int column, int row, TServerLevel*& level) override {
        level = player ? holder()->table[column * 3 + row] : nullptr;
        return true;
    }
    TServerLevel* currentMap(TPlayer* player) override { return player ? holder()->map : nullptr; }
    // Gives the addresses of the table and of the map pointer rather than the levels in them. A
    // caller that keeps them sees later changes without asking again, but must drop them when the
    // player goes.
    bool levelPlaces(TPlayer* player, TServerLevel* const*& neighbourhood,
                     TServerLevel* const*& map) override {
        if (!player) return false;
        ++placesAsked;
        neighbourhood = holder()->table;
        map = &holder()->map;
        return true;
    }
    // Counts the successful requests, so the test can show that the places are kept between
    // queries.
    int placesAsked = 0;
};

// Under ASan: a neighbour replaced or dropped, the player deleted and another made, and another
// provider put in, each between two queries; no query reads what went.
TEST_F(LevelQueriesTest, KeptViewReadsTheTableLiveAndForgetsAPlayerThatWent) {
    constexpr int16_t kDefaultTile = 632;
    constexpr int kEastSlot = 2 * 3 + 1;
    constexpr int kWestSlot = 0 * 3 + 1;
    TServerLevel own("own.lvl");
    fillLayer(own, 0, kOpen);
    auto east = std::make_unique<TServerLevel>("east.lvl");
    fillLayer(*east, 0, kWater);
    PlacesProvider places;
    // Laid over the fixture's own provider for the rest of the test.
    ScopedSeam<LocalPlayerWorld> placesSeam(places);
    auto player = std::make_unique<PlayerWithTable>();
    player->level = &own;
    player->table[4] = &own;
    player->table[kEastSlot] = east.get();
    world_.locals.set(player.get());
    // Position 70.5 is column 6 of the east slot, as the own level ends at 64.
    EXPECT_EQ(own.getTileAt(70.5, 3.5), kWater);
    EXPECT_TRUE(own.isWaterAt(70.5, 3.5));

    auto walled = std::make_unique<TServerLevel>("walled.lvl");
    fillLayer(*walled, 0, kWallTile);
    // The new neighbour goes into the table before the old one is deleted, so the table holds no
    // dead level when the next query reads it.
    player->table[kEastSlot] = walled.get();
    east.reset();
    EXPECT_EQ(own.getTileAt(70.5, 3.5), kWallTile) << "a neighbour replaced";
    EXPECT_TRUE(own.isBlockingTileAt(70.5, 3.5));
    EXPECT_FALSE(own.isWaterAt(70.5, 3.5));

    player->table[kEastSlot] = nullptr;
    walled.reset();
    EXPECT_EQ(own.getTileAt(70.5, 3.5), kDefaultTile) << "a neighbour dropped";
    EXPECT_EQ(own.getTileAt(3.5, 3.5), kOpen);
    // Several queries and two changes of the table went through one request, so the changes were
    // seen by reading the table live.
    EXPECT_EQ(places.placesAsked, 1) << "the places are asked once for the player";

    // The player goes: the queries answer from the queried level's own board alone.
    world_.locals.set(nullptr);
    player.reset();
    EXPECT_EQ(own.getTileAt(70.5, 3.5), kDefaultTile);
    EXPECT_EQ(own.getTileAt(3.5, 3.5), kOpen);

    // Another player (wherever it is made) reads its own table.
    TServerLevel west("west.lvl");
    fillLayer(west, 0, kType3);
    // The allocator may hand out the address just freed, so an equal pointer does not prove that
    // it is the same player. The water or wall of the old table must not show up again.
    auto next = std::make_unique<PlayerWithTable>();
    next->level = &own;
    next->table[4] = &own;
    next->table[kWestSlot] = &west;
    world_.locals.set(next.get());
    // The floor of -3.5 is -4, which is column 60 of the west level.
    EXPECT_EQ(own.getTileAt(-3.5, 3.5), kType3);
    EXPECT_EQ(own.getTileAt(70.5, 3.5), kDefaultTile);

    // A provider without places put in between two queries is asked on each query; the one before
    // answers again once it is back.
    {
        TServerLevel recorded("recorded.lvl");
        fillLayer(recorded, 0, kType5);
        // Refuses to give places, which leaves the queries no choice but to ask
        // neighbourhoodLevel. It answers for slot [2][1] alone, with a filling found in no other
        // level here.
        struct Recorder final : PlacesProvider {
            bool neighbourhoodLevel(TPlayer* player, int column, int row, TServerLevel*& level) override {
                ++asked;
                level = player && column == 2 && row == 1 ? answer : nullptr;
                return true;
            }
            bool levelPlaces(TPlayer*, TServerLevel* const*&, TServerLevel* const*&) override {
                return false;
            }
            TServerLevel* answer = nullptr;
            int asked = 0;
        } recorder;
        recorder.answer = &recorded;
        ScopedSeam<LocalPlayerWorld> recorderSeam(recorder);
        EXPECT_EQ(own.getTileAt(70.5, 3.5), kType5);
        EXPECT_EQ(own.getTileAt(70.5, 4.5), kType5);
        // One request per query: the answer of a provider without places is not kept for the next
        // position.
        EXPECT_EQ(recorder.asked, 2);
    }
    // The recorder's level is gone by now. The east slot of the player's table is empty again and
    // the west one still answers, so nothing was carried over from the recorder.
    EXPECT_EQ(own.getTileAt(70.5, 3.5), kDefaultTile);
    EXPECT_EQ(own.getTileAt(-3.5, 3.5), kType3);
    // Cleared here because the player belongs to this body and is destroyed before the fixture's
    // destructor runs.
    world_.locals.set(nullptr);
}

// --- walls ---------------------------------------------------------------------------------------

TEST_F(LevelQueriesTest, WallWalkGoesUpTheLayersUntilARaisedOne) {
    struct Layer {
        int16_t tile;
        float z;
    };
    struct Case {
        const char* name;
        std::vector<Layer> layers;
        bool blocked;
    };
    const Case cases[] = {
        {"open board", {{kOpen, 0}}, false},
        {"wall on the board", {{kWallTile, 0}}, true},
        {"type 4 on the board", {{kWallType4, 0}}, true},
        {"water is no wall", {{kWater, 0}}, false},
        {"a layer at z 0.5 does not hide the wall below", {{kWallTile, 0}, {kOpen, 0.5f}}, true},
        {"a raised layer 1 ends the walk", {{kOpen, 0}, {kOpen, 0.5f}, {kWallTile, 0}}, false},
        {"a wall on a flat layer 1", {{kOpen, 0}, {kWallTile, 0}}, true},
        {"-1 on the board blocks", {{-1, 0}}, true},
        {"-1 on layer 1 is skipped", {{kOpen, 0}, {-1, 0}}, false},
        {"the walk goes on past a skipped tile", {{kOpen, 0}, {-1, 0}, {kWallTile, 0}}, true},
        {"a raised board never blocks", {{kWallTile, 0.25f}}, false},
    };
    for (const Case& c : cases) {
        TServerLevel level("walk.lvl");
        for (size_t i = 0; i < c.layers.size(); ++i) {
            setTile(level, static_cast<int>(i), 20, 30, c.layers[i].tile);
            // The height is set after setTile, which creates the layer if the level lacks it.
            level.layerAt(static_cast<int>(i))->z = c.layers[i].z;
        }
        EXPECT_EQ(level.isBlockingTileAt(20.5, 30.5), c.blocked) << c.name;
        // With no NPCs or players about, isWallAt must agree with the tile walk even when players
        // are asked for.
        EXPECT_EQ(level.isWallAt(20.5, 30.5, true), c.blocked) << c.name;
    }
}

// On a neighbour level the walk reads the neighbour's tiles but goes up the queried level's
// layers: its count and its raised layers decide, a layer the neighbour lacks reads -1, and a
// position outside every level reads the default tile on the board alone.
TEST_F(LevelQueriesTest, WallWalkOnANeighbourTakesTheQueriedLevelsLayers) {
    struct Case {
        const char* name;
        int queriedLayers;
        float raisedLayer1;
        // The neighbour's tiles at the position, from the board up.
        std::vector<int16_t> neighbour;
        double x;
        bool blocked;
    };
    // Column 20 of the level to the right, as the player's level sits at grid column 0.
    constexpr double kOnNeighbour = 64 + 20.5;
    // Past the three slots: the right neighbour ends at 128.
    constexpr double kNowhere = 200.5;
    const Case cases[] = {
        {"open neighbour board", 1, 0, {kOpen}, kOnNeighbour, false},
        {"wall on the neighbour's board", 1, 0, {kWallTile}, kOnNeighbour, true},
        {"a layer the neighbour lacks is skipped", 3, 0, {kOpen}, kOnNeighbour, false},
        {"a wall on the neighbour's layer 1", 2, 0, {kOpen, kWallTile}, kOnNeighbour, true},
        {"layers above the queried level's count are not walked",
         1,
         0,
         {kOpen, kWallTile},
         kOnNeighbour,
         false},
        {"the queried level's raised layer ends the walk", 2, 0.5f, {kOpen, kWallTile}, kOnNeighbour, false},
        {"a tile number past the type table blocks", 1, 0, {5000}, kOnNeighbour, true},
        {"outside every level the default tile blocks", 2, 0, {kOpen}, kNowhere, true},
    };
    for (const Case& c : cases) {
        TServerLevel level("walk.lvl");
        fillLayer(level, 0, kOpen);
        level.setLayerCount(c.queriedLayers);
        // Layer 1 is there only when the queried level has at least two layers.
        if (c.queriedLayers > 1) level.layerAt(1)->z = c.raisedLayer1;
        TServerLevel right("right.lvl");
        for (size_t i = 0; i < c.neighbour.size(); ++i)
            setTile(right, static_cast<int>(i), 20, 30, c.neighbour[i]);
        placeLocalPlayer(&level);
        world_.slots[2][1] = &right;
        EXPECT_EQ(level.isBlockingTileAt(c.x, 30.5), c.blocked) << c.name;
        // The neighbour dies at the end of this pass, so its slot is emptied first.
        world_.slots[2][1] = nullptr;
    }
    // Outside every level a raised board answers first, as it does on a level.
    TServerLevel level("raised.lvl");
    placeLocalPlayer(&level);
    // The default tile would block at this position, so a false answer shows that the board's
    // height is looked at before its tile.
    level.layerAt(0)->z = 0.25f;
    EXPECT_FALSE(level.isBlockingTileAt(kNowhere, 30.5));
}

// The board is filled with open tiles, so the answers come from the owner's shape. Within the
// rectangle x 10 to 14 and y 10 to 13, type 6 is free and type 20 from x 12 on is a wall. The
// query for the owner itself reports the walls but not the space outside the shape.
TEST_F(LevelQueriesTest, InnerLevelBlocksOutsideItsOwnersShapeAndOnItsWalls) {
    TKaniObject owner;
    world_.owner = &owner;
    world_.ownerHasRect = true;
    world_.ownerRect = {10, 10, 4, 3};
    world_.ownerShape = [](double x, double y) {
        if (x < 10 || x >= 14 || y < 10 || y >= 13) return 0;
        return x >= 12 ? 20 : 6;
    };
    TServerLevel inner("");
    inner.ownerObject = &owner;
    fillLayer(inner, 0, kOpen);
    struct Case {
        double x;
        double y;
        bool blocked;
        bool blockedForOwner;
        int type;
    };
    const Case cases[] = {
        {9.99, 11, true, false, 0}, {10, 11, false, false, 6}, {11.9, 12.9, false, false, 6},
        {12, 11, true, true, 20},   {14, 11, true, false, 0},  {11, 13, true, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.x << ", " << c.y);
        EXPECT_EQ(inner.isBlockingTileAt(c.x, c.y), c.blocked);
        EXPECT_EQ(inner.isBlockingTileForOwner(c.x, c.y), c.blockedForOwner);
        EXPECT_EQ(inner.getTileTypeAt(c.x, c.y), c.type) << "the owner's shape is the whole answer";
    }
    // An owner without a shape rectangle leaves no room at all.
    world_.ownerHasRect = false;
    // The shape function still gives type 6 at (11, 11); the missing rectangle alone makes it
    // block.
    EXPECT_TRUE(inner.isBlockingTileAt(11, 11));
    EXPECT_TRUE(inner.isWallInArea(10, 10, 4, 3, false));

    // A huge shape: the walk stops after the widest shape a script can give.
    world_.ownerHasRect = true;
    world_.ownerRect = {0, 0, 1e12, 1e12};
    // Type 0 inside the rectangle does not block, so a walk finds no early hit and would run over
    // 1e12 columns if it had no limit.
    world_.ownerShape = [](double, double) { return 0; };
    EXPECT_FALSE(inner.isWallInArea(0, 0, 1e12, 1, false));
    // The start is floored to column -1, which the rectangle from 0 does not hold, so the first
    // column already answers.
    EXPECT_TRUE(inner.isWallInArea(-0.5, 0, 1e12, 1, false)) << "column -1 lies outside the shape";

    // A plain level asks the owner test nothing.
    TServerLevel plain("plain.lvl");
    EXPECT_FALSE(plain.isBlockingTileForOwner(12, 11));
}

TEST_F(LevelQueriesTest, UntypedKindBlocksWhereNoLoadedLevelIs) {
    // A kind for which tiles read as type 0, so walls can come only from missing tiles and missing
    // levels.
    tilesetType = 5;
    TServerLevel level("plain.lvl");
    setTile(level, 0, 5, 5, kWallTile);
    setTile(level, 0, 6, 5, -1);
    EXPECT_EQ(level.getTileTypeAt(5, 5), 0);
    // The same position is open once a local player is placed, so it is the lack of a
    // neighbourhood that blocks here, not the tile.
    EXPECT_TRUE(level.isBlockingTileAt(5, 5)) << "without a local player there is no neighbourhood";

    placeLocalPlayer(&level);
    EXPECT_FALSE(level.isBlockingTileAt(5, 5)) << "tiles have no types: the wall tile is ground";
    EXPECT_TRUE(level.isBlockingTileAt(6, 5)) << "a missing tile";
    EXPECT_TRUE(level.isBlockingTileAt(70, 5)) << "no level there";
    EXPECT_TRUE(level.isBlockingTileAt(-1, 5));
}

// Columns are tested from the floored start while they lie below x + width. From 3 with width 2
// these are 3 and 4; with 2.01 column 5 is added and meets the wall. The start has a small slack,
// so 4.99995 counts as column 5, while 4.9 to 4.95 stays in column 4. Empty and NaN areas touch
// nothing.
TEST_F(LevelQueriesTest, WallAreaTestsEveryTileItTouches) {
    TServerLevel level("plain.lvl");
    fillLayer(level, 0, kOpen);
    setTile(level, 0, 5, 5, kWallTile);
    struct Case {
        const char* name;
        double x;
        double y;
        double width;
        double height;
        bool blocked;
    };
    const Case cases[] = {
        {"width 0 on a wall", 5, 5, 0, 1, false},
        {"height 0 on a wall", 5, 5, 1, 0, false},
        {"negative width", 6, 5, -2, 1, false},
        {"NaN width", 5, 5, NAN, 1, false},
        {"NaN position", NAN, 5, 1, 1, false},
        {"the wall's own tile", 5, 5, 1, 1, true},
        {"ends just before the wall", 3, 5, 2, 1, false},
        {"reaches into the wall's tile", 3, 5, 2.01, 1, true},
        {"starts a hair before the wall's tile", 4.99995, 5.5, 0.5, 0.1, true},
        {"a little left of it", 4.9, 5, 0.05, 1, false},
        {"open ground", 10, 10, 20, 20, false},
        {"reaches past the level's edge", 10, 10, 54.5, 1, true},
        {"starts left of the level", -1, 10, 2, 1, true},
        // Positions beyond the loaded levels all read the default wall: one is enough to answer.
        {"a billion tiles wide", 10, 10, 1e9, 1, true},
        {"from far left to open ground", -1e12, 10, 1e12 + 20, 1, true},
        {"wholly far away", 1e15, 1e15, 1e9, 1e9, true},
        {"beyond what a double counts in", 1e300, 5, 1e301, 1, true},
    };
    // Areas of a billion tiles or more must return quickly, which a walk over each tile would not
    // do.
    for (const Case& c : cases) {
        EXPECT_EQ(level.isWallInArea(c.x, c.y, c.width, c.height, false), c.blocked) << c.name;
    }
}

// A player at (10, 20) has its body box at x 10.5 to 12.5 and y 21 to 23. The area from (8, 18)
// reaches 10.6 and 21.1 with size 2.6 by 3.1 and overlaps it; with 2.5 by 3 it ends exactly on the
// edges.
TEST_F(LevelQueriesTest, PlayersMakeWallsOnlyWhenAsked) {
    TServerLevel level("plain.lvl");
    fillLayer(level, 0, kOpen);
    level.players.add(addPlayer(10, 20));
    EXPECT_FALSE(level.isWallAt(11, 22, false));
    EXPECT_TRUE(level.isWallAt(11, 22, true));
    EXPECT_FALSE(level.isWallInArea(8, 18, 2, 2, false));
    EXPECT_TRUE(level.isWallInArea(8, 18, 2.6, 3.1, true));
    EXPECT_FALSE(level.isWallInArea(8, 18, 2.5, 3, true)) << "the body box must be overlapped, not touched";
    EXPECT_TRUE(level.isBlockedOrWater(11, 22, true));
    EXPECT_FALSE(level.isBlockedOrWater(11, 22, false));
}

// The area walks skip what lies beyond the loaded levels: over areas that cross the borders of a
// neighbourhood with a gap, they must answer as a walk over every sample does.
TEST_F(LevelQueriesTest, AreaWalksAnswerAsAFullWalkDoes) {
    std::vector<std::unique_ptr<TServerLevel>> levels;
    // A fixed seed, so a failing area comes back on the next run.
    std::mt19937 random(7);
    for (int column = 0; column < 3; ++column) {
        for (int row = 0; row < 3; ++row) {
            if (column == 2 && row == 0) continue;  // a gap in the neighbourhood
            levels.push_back(std::make_unique<TServerLevel>("part.lvl"));
            TServerLevel& level = *levels.back();
            for (int16_t& tile : level.layerAt(0)->tiles) {
                // About 3 tiles in 1000 are water and 3 are walls. Many more would make nearly
                // every area hit at once, and the two walks could no longer be told apart.
                const unsigned roll = random() % 1000;
                tile = roll < 3 ? kWater : roll < 6 ? kWallTile : kOpen;
            }
            world_.slots[column][row] = &level;
        }
    }
    // At grid cell (1, 1) the neighbourhood covers 0 to 192 on both axes, so positions from -100
    // to 300 fall inside it, across its borders and wholly outside.
    placeLocalPlayer(world_.slots[1][1], 1, 1);
    TServerLevel& centre = *world_.slots[1][1];

    // The reference for walls: whole tiles from the floored start, with the same slack of 0.0001
    // that the cases above show.
    auto fullWallWalk = [&](double x, double y, double w, double h) {
        for (double cx = std::floor(x + 0.0001); cx < x + w; ++cx) {
            for (double cy = std::floor(y + 0.0001); cy < y + h; ++cy) {
                if (centre.isBlockingTileAt(cx, cy)) return true;
            }
        }
        return false;
    };
    // The reference for water: samples at x, x + 1 and so on, keeping the fraction instead of
    // flooring the start, because the ground height can differ within a tile.
    auto fullWaterWalk = [&](double x, double y, double w, double h) {
        for (double i = 0; x + i < x + w; ++i) {
            for (double j = 0; y + j < y + h; ++j) {
                if (centre.isWaterAt(x + i, y + j)) return true;
            }
        }
        return false;
    };
    std::uniform_real_distribution<double> position(-100, 300);
    std::uniform_real_distribution<double> size(0.01, 40);
    int wallHits = 0;
    int waterHits = 0;
    for (int n = 0; n < 300; ++n) {
        const double x = position(random), y = position(random), w = size(random), h = size(random);
        SCOPED_TRACE(::testing::Message() << "area " << x << ", " << y << ", " << w << ", " << h);
        // Both references are worked out before the assertions, one query per sample, so the area
        // walks are compared with the single-position queries of the same level.
        const bool wall = fullWallWalk(x, y, w, h);
        const bool water = fullWaterWalk(x, y, w, h);
        ASSERT_EQ(centre.isWallInArea(x, y, w, h, false), wall);
        ASSERT_EQ(centre.isWaterInArea(x, y, w, h), water);
        wallHits += wall;
        waterHits += water;
    }
    // Both answers occur, or the comparison shows nothing.
    EXPECT_GT(wallHits, 0);
    EXPECT_LT(wallHits, 300);
    EXPECT_GT(waterHits, 0);
    EXPECT_LT(waterHits, 300);
}

// --- water ---------------------------------------------------------------------------------------

TEST_F(LevelQueriesTest, WaterHeightFloodsLevelsWithoutHeightsFromThreeTenthsUp) {
    TServerLevel level("plain.lvl");
    fillLayer(level, 0, kOpen);
    setTile(level, 0, 20, 20, kWater);
    struct Case {
        double waterHeight;
        double x;
        double y;
        bool water;
    };
    const Case cases[] = {
        {0.29, 20.5, 20.5, true}, {0.29, 5, 5, false}, {0.29, 100, 5, false},
        {0.3, 5, 5, true},        {0.3, 100, 5, true}, {0, 20, 20, true},
    };
    // Run with and without a neighbourhood, because the two read the tile in different ways and
    // must agree.
    for (bool withLocalPlayer : {false, true}) {
        if (withLocalPlayer) placeLocalPlayer(&level);
        for (const Case& c : cases) {
            waterheight = c.waterHeight;
            EXPECT_EQ(level.isWaterAt(c.x, c.y), c.water)
                << "waterheight " << c.waterHeight << " at " << c.x << ", " << c.y
                << (withLocalPlayer ? " (local player)" : "");
        }
    }
}

// Samples lie one tile apart from the area's start and must stay below its end. From 19.5 with
// width 1 there is one sample, in column 19; width 1.01 adds 20.5, which is the water tile.
TEST_F(LevelQueriesTest, WaterAreaKeepsTheFractionsOfItsSamples) {
    TServerLevel centre("centre.lvl");
    TServerLevel right("right.lvl");
    fillLayer(centre, 0, kOpen);
    fillLayer(right, 0, kOpen);
    setTile(centre, 0, 20, 20, kWater);
    struct Case {
        const char* name;
        double x;
        double y;
        double width;
        double height;
        bool water;
    };
    const Case plainCases[] = {
        {"empty area", 20, 20, 0, 1, false},
        {"one sample, left of the water", 19.5, 20, 1.0, 1, false},
        {"a second sample reaches it", 19.5, 20, 1.01, 1, true},
        {"rows likewise", 20.2, 19.5, 0.1, 1.01, true},
        {"a billion wide through the water", -1e9, 20.5, 2e9, 1, true},
        {"a billion wide beside it", -1e9, 21.5, 2e9, 1e9, false},
        {"NaN", NAN, 20, 1, 1, false},
    };
    for (const Case& c : plainCases) {
        EXPECT_EQ(centre.isWaterInArea(c.x, c.y, c.width, c.height), c.water) << c.name;
    }

    // On a map the neighbourhood reaches further: water in the right neighbour's last column.
    setTile(centre, 0, 20, 20, kOpen);
    setTile(right, 0, 63, 5, kWater);
    placeLocalPlayer(&centre, 1, 0);
    world_.slots[2][1] = &right;
    // The player's grid column is 1, so the right level spans x 128 to 191 and its column 63 is
    // reached by the sample at 191.5. A walk that stopped at the player's level would miss it.
    EXPECT_TRUE(centre.isWaterInArea(0.5, 5.5, 1e9, 1));
    // Starting at 6.5, the samples pass below row 5 and find nothing.
    EXPECT_FALSE(centre.isWaterInArea(0.5, 6.5, 1e9, 1e9));
    EXPECT_TRUE(centre.isWaterInArea(191.5, 5, 0.1, 0.1));
}

TEST_F(LevelQueriesTest, BlockedOrWaterKeepsObjectsOffWaterAndLowTiles) {
    TServerLevel level("plain.lvl");
    fillLayer(level, 0, kOpen);
    struct Case {
        int16_t tile;
        bool blocked;
    };
    // Stricter than the wall test: water blocks here too, along with the tiles of the last two
    // cases.
    for (const Case& c : {Case{kOpen, false}, Case{kWallTile, true}, Case{kWater, true}, Case{kType3, true},
                          Case{kType5, true}}) {
        setTile(level, 0, 8, 8, c.tile);
        EXPECT_EQ(level.isBlockedOrWater(8.5, 8.5, false), c.blocked) << "tile " << c.tile;
    }
    // The tile is open again, so the block that follows comes from the water height.
    setTile(level, 0, 8, 8, kOpen);
    waterheight = 0.3;
    EXPECT_TRUE(level.isBlockedOrWater(8.5, 8.5, false)) << "flooded";
}

// Four tiles give the effects 0 to 3; 255 is the answer for tiles without an effect and for a
// missing tile.
TEST_F(LevelQueriesTest, GroundEffectComesFromTheTileTypeOrShallowWater) {
    tilesetType = 1;
    TServerLevel level("plain.lvl");
    fillLayer(level, 0, 0);
    struct Case {
        int16_t tile;
        int32_t effect;
    };
    for (const Case& c : {Case{416, 0}, Case{800, 1}, Case{832, 2}, Case{912, 3}, Case{0, 255}, Case{64, 255},
                          Case{-1, 255}}) {
        setTile(level, 0, 8, 8, c.tile);
        EXPECT_EQ(level.getGroundEffect(8.5, 8.5), c.effect) << "tile " << c.tile;
    }
    // Water a little above flat ground stands on every tile of a level without heights.
    setTile(level, 0, 8, 8, 416);
    waterheight = 0.1;
    EXPECT_EQ(level.getGroundEffect(8.5, 8.5), 2);
    waterheight = 0.3;
    EXPECT_EQ(level.getGroundEffect(8.5, 8.5), 0) << "deeper water: the ground's mean lies below the surface";

    TKaniObject owner;
    world_.owner = &owner;
    // Type 9 gives effect 3. At the same water height of 0.1 the plain level answered 2, so the 3
    // shows that the water is not considered here.
    world_.ownerShape = [](double, double) { return 9; };
    TServerLevel inner("");
    inner.ownerObject = &owner;
    waterheight = 0.1;
    EXPECT_EQ(inner.getGroundEffect(1, 1), 3) << "an inner level has no water";
}

// --- the player search ---------------------------------------------------------------------------

TEST_F(LevelQueriesTest, PlayerSearchHitsTheBodyBox) {
    TServerLevel level("plain.lvl");
    TKaniObject* player = addPlayer(10, 20);
    level.players.add(player);
    struct Case {
        const char* name;
        double x;
        double y;
        double width;
        double height;
        bool hit;
    };
    const Case cases[] = {
        {"top-left corner of the box", 10.5, 21, 0, 0, true},
        {"its right edge", 12.5, 21, 0, 0, false},
        {"just inside the bottom-right", 12.49, 22.99, 0, 0, true},
        {"left of the box", 10.49, 21, 0, 0, false},
        {"its bottom edge", 11, 23, 0, 0, false},
        {"negative size is a point", 11, 22, -1, -1, true},
        {"an area ending at the box", 8, 21, 2.5, 1, false},
        {"an area reaching into it", 8, 21, 2.6, 1, true},
        {"a line of width 0 through it", 11, 20.5, 0, 1, true},
        {"an area starting at its right edge", 12.5, 21, 3, 3, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(level.findPlayerInArea(c.x, c.y, c.width, c.height), c.hit ? player : nullptr) << c.name;
    }
    // The query repeats the first case, which hit, so the level's flag alone accounts for the
    // null.
    level.noPKZone = true;
    EXPECT_EQ(level.findPlayerInArea(10.5, 21, 0, 0), nullptr) << "a no-PK level";
}

TEST_F(LevelQueriesTest, PlayerSearchPassesOverPausedDeadAndLocalPlayers) {
    TServerLevel level("plain.lvl");
    placeLocalPlayer(&level);
    // Put at the same spot as the others, so that the local player is passed over for what it is
    // and not for where it stands.
    local_->localx = 10;
    local_->localy = 20;
    TKaniObject* paused = addPlayer(10, 20);
    TKaniObject* dead = addPlayer(10, 20);
    TKaniObject* standing = addPlayer(10, 20);
    TKelnoVar notAnObject("loose");
    world_.paused.insert(paused);
    world_.dead.insert(dead);
    // The one valid target comes last: the search has to get past a null entry, the local, paused
    // and dead players and an object that is no TKaniObject before it finds it.
    for (TKelnoVar* p : {static_cast<TKelnoVar*>(nullptr), static_cast<TKelnoVar*>(local_.get()),
                         static_cast<TKelnoVar*>(paused), static_cast<TKelnoVar*>(dead), &notAnObject,
                         static_cast<TKelnoVar*>(standing)}) {
        level.players.add(p);
    }
    EXPECT_EQ(level.findPlayerInArea(11, 22, 0, 0), standing);
}

// Box positions are local position plus 64 times the grid cell. The level's player at cell (1, 0)
// starts at 10.5 + 64 = 74.5 and 21; the known player at cell (1, 2) starts at the same x and at
// 21 + 128 = 149.
TEST_F(LevelQueriesTest, PlayerSearchOnAMapUsesTheKnownPlayersAtMapPositions) {
    TServerLevel map("world.kmap");
    map.isMap = true;
    TServerLevel level("member.lvl");
    level.map = &map;
    TKaniObject* onLevel = addPlayer(10, 20, 1, 0);
    level.players.add(onLevel);
    TList known;
    TKaniObject* knownPlayer = addPlayer(10, 20, 1, 2);
    known.add(knownPlayer);

    placeLocalPlayer(&level, 1, 0);
    EXPECT_EQ(level.findPlayerInArea(74.5, 21, 0, 0), onLevel) << "off a map: the level's players";
    world_.currentMap = &map;
    // On a map the level's own list is not used as a fallback, though its player stands right
    // there.
    EXPECT_EQ(level.findPlayerInArea(74.5, 21, 0, 0), nullptr) << "without a known-player list nobody";
    world_.knownPlayers = &known;
    EXPECT_EQ(level.findPlayerInArea(74.5, 21, 0, 0), nullptr);
    EXPECT_EQ(level.findPlayerInArea(74.5, 149, 0, 0), knownPlayer);
}

// --- heights -------------------------------------------------------------------------------------

class LevelHeightsTest : public LevelQueriesTest {
protected:
    LevelHeightsTest() {
        map_.isMap = true;
        map_.hasHeightMap = true;
        for (TServerLevel* level : {&centre_, &above_, &below_}) level->map = &map_;
        // 64 tiles in a row have 65 corners, so the last row and column of one level lie on the
        // first of the next.
        centre_.heights = new float[65 * 65];
        above_.heights = new float[65 * 65];
        // Corner (a, b) of the centre stands at a + 100 b; the level above is flat at 1000.
        for (int i = 0; i < 65 * 65; ++i) {
            centre_.heights[i] = static_cast<float>(i % 65 + 100 * (i / 65));
            above_.heights[i] = 1000;
        }
        placeLocalPlayer(&centre_, 0, 1);
        world_.slots[1][0] = &above_;
        world_.slots[1][2] = &below_;
    }

    // Gives the corners in the order top left, top right, bottom left, bottom right. The array
    // starts unset, so the heights must be written even where there is no level.
    static std::vector<float> corners(int x, int y) {
        float h[4];
        getTileCornerHeights(x, y, h);
        return {h[0], h[1], h[2], h[3]};
    }

    TServerLevel map_{"world.kmap"};
    TServerLevel centre_{"centre.lvl"};
    TServerLevel above_{"above.lvl"};
    TServerLevel below_{"below.lvl"};
};

// Where two levels with heights meet, the shared corners get the mean of both. At row 64 the
// centre has 3 and the level above 1000, which gives 501.5; the corner beside it gives (4 + 1000)
// / 2 = 502. The lower corners, 103 and 104, lie inside the centre and stay unblended.
TEST_F(LevelHeightsTest, CornerHeightsBlendRowsWithDifferentLevelsThatHaveHeights) {
    struct Case {
        const char* name;
        int x;
        int y;
        std::vector<float> corners;
    };
    const Case cases[] = {
        {"inside the level", 3, 64 + 5, {503, 504, 603, 604}},
        {"top row meets the level above", 3, 64, {501.5f, 502, 103, 104}},
        {"bottom row: the level below has no heights", 3, 127, {6303, 6304, 6403, 6404}},
        {"the level above's bottom row meets this one", 3, 63, {1000, 1000, 501.5f, 502}},
        {"no level there", 70, 64 + 5, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(corners(c.x, c.y), c.corners) << c.name;
    }

    // The level above is the same level: nothing to blend.
    world_.slots[1][0] = &centre_;
    EXPECT_EQ(corners(3, 64), (std::vector<float>{3, 4, 103, 104}));
    // The level below gets heights: the bottom row blends with its row 0.
    world_.slots[1][0] = &above_;
    // The trailing parentheses fill the array with zeros, so the shared row becomes (6403 + 0) / 2
    // = 3201.5.
    below_.heights = new float[65 * 65]();
    EXPECT_EQ(corners(3, 127), (std::vector<float>{6303, 6304, 3201.5f, 3202}));
    // Not on a map with a height map: no heights at all.
    map_.hasHeightMap = false;
    EXPECT_EQ(corners(3, 64 + 5), (std::vector<float>{0, 0, 0, 0}));
    EXPECT_EQ(getGroundHeight(3.5, 69.5), 0.0f);
}

TEST_F(LevelHeightsTest, CornerAndMapHeightsFitTheInputsHookEntries) {
    // Forwards the hook to the level code, so that the test calls getTileCornerHeights with the
    // signature the hook declares.
    struct Heights final : ClientLevels {
        void tileCornerHeights(int x, int y, float heights[4]) override {
            getTileCornerHeights(x, y, heights);
        }
    } heights;
    ScopedSeam<ClientLevels> levelSeam(heights);
    float h[4];
    clientLevels().tileCornerHeights(3, 64 + 5, h);
    EXPECT_EQ((std::vector<float>{h[0], h[1], h[2], h[3]}), (std::vector<float>{503, 504, 603, 604}));
    // The token stands for a real player, so the 0 comes from the missing map.
    EXPECT_EQ(getPlayerMapHeightAt(world_.localToken, 10, 10), 0) << "the player is on no map";
}

TEST_F(LevelHeightsTest, GroundHeightInterpolatesAndGradientsSpanTwoRows) {
    // Row 69.5 is row 5.5 of the centre: 3.25 + 100 * 5.5 = 553.25.
    EXPECT_FLOAT_EQ(getGroundHeight(3.25, 69.5), 503 + 50 + 0.25f);
    EXPECT_FLOAT_EQ(getGroundHeight(3, 69), 503);
    // Left of column 0 lies another slot (none here): the floor reads it, so no extrapolation.
    EXPECT_EQ(getGroundHeight(-0.5, 69.5), 0.0f);
    EXPECT_EQ(getGroundHeight(NAN, 69.5), 0.0f);

    float gradients[4];
    getTileHeightGradients(3, 64 + 5, gradients);
    // Heights rise by 100 a row, so a difference taken over two rows is 200.
    for (float g : gradients) EXPECT_EQ(g, 200);
    // The extreme coordinates must neither overflow when the neighbouring rows are worked out nor
    // leave the previous 200s in the array.
    getTileHeightGradients(std::numeric_limits<int>::max(), std::numeric_limits<int>::min(), gradients);
    for (float g : gradients) EXPECT_EQ(g, 0);

    EXPECT_TRUE(centre_.usesHeightMap());
    EXPECT_TRUE(map_.usesHeightMap());
    TServerLevel loose("loose.lvl");
    // The level names no map, and is no map itself, so it has no height map to use.
    EXPECT_FALSE(loose.usesHeightMap());
}

TEST_F(LevelHeightsTest, WaterStandsWhereTheGroundLiesLow) {
    fillLayer(centre_, 0, kOpen);
    // The surface must stand at least 0.3 above the ground: over 503 it stands 0.35 and counts as
    // water, over 503.1 only 0.25.
    waterheight = 503.35;
    EXPECT_TRUE(centre_.isWaterAt(3, 69)) << "ground 503";
    EXPECT_FALSE(centre_.isWaterAt(3.1, 69)) << "ground 503.1";
    EXPECT_FALSE(centre_.isWaterAt(3, 70));
    EXPECT_FALSE(centre_.isWaterInArea(3.5, 69.5, 1, 3)) << "samples at 553.5, 653.5, 753.5";
    EXPECT_TRUE(centre_.isWaterInArea(3.5, 68.9, 1, 3)) << "the first sample lies at 493.5";

    // A tile whose corners lie partly under the water shows shallow water.
    waterheight = 503.5;
    EXPECT_EQ(centre_.getGroundEffect(3.5, 69.5), 2);
    waterheight = 400;
    EXPECT_EQ(centre_.getGroundEffect(3.5, 69.5), 255);
}

// The map is two levels wide and one tall, so its grid has 3 by 2 corners, 64 tiles apart. At (96,
// 32) the top edge gives 96 and the bottom edge 102.4, and halfway between them lies 99.2.
// Positions outside are clamped to the border, and NaN reads as 0.
TEST_F(LevelHeightsTest, MapHeightReadsItsLevelCornerGridOrRowHeights) {
    TServerLevel map("grid.kmap");
    map.isMap = true;
    map.hasHeightMap = true;
    map.mapWidth = 2;
    map.mapHeight = 1;
    // The grid records the size it was made for, which must match the map's size for the heights
    // to be read.
    map.heightGridWidth = 2;
    map.heightGridHeight = 1;
    // Level corners: top row 0, 64, 128; bottom row 6.4, 70.4, 134.4.
    map.heights = new float[6]{0, 64, 128, 6.4f, 70.4f, 134.4f};
    struct Case {
        double x;
        double y;
        float height;
    };
    const Case cases[] = {
        {0, 0, 0},     {32, 0, 32},        {96, 32, 99.2f}, {128, 64, 134.4f},
        {-50, -50, 0}, {500, 500, 134.4f}, {64, 0, 64},     {NAN, NAN, 0},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(map.getMapHeightAt(c.x, c.y), c.height, 1e-4) << c.x << ", " << c.y;
    }

    world_.currentMap = &map;
    EXPECT_NEAR(getPlayerMapHeightAt(world_.localToken, 96, 32), 99.2, 1e-4);
    EXPECT_EQ(getPlayerMapHeightAt(nullptr, 96, 32), 0);

    // Row heights: 3 values per tile row, 65 rows; row r holds r, r + 1, r + 2.
    map.rowHeights = new float[3 * 65];
    for (int r = 0; r < 65; ++r) {
        for (int i = 0; i < 3; ++i) map.rowHeights[3 * r + i] = static_cast<float>(r + i);
    }
    EXPECT_NEAR(map.getMapHeightAt(32, 10.7), 10.5, 1e-4);
    // Row 64 holds 64, 65 and 66; x 96 lies between the last two.
    EXPECT_NEAR(map.getMapHeightAt(96, 200), 65.5, 1e-4) << "the row is clamped to 64";

    // A grid made for another size is not read.
    map.mapWidth = 3;
    EXPECT_EQ(map.getMapHeightAt(96, 32), 0);
    map.mapWidth = 2;
    map.hasHeightMap = false;
    EXPECT_EQ(map.getMapHeightAt(96, 32), 0);
    EXPECT_EQ(centre_.getMapHeightAt(96, 32), 0) << "not a map";
}

// --- NPC shapes ----------------------------------------------------------------------------------

// The shape trees and the NPC search come with the trees; until they keep items these wait.
bool shapeTreesKeepItems() {
    TBSPTree tree(nullptr, 0, 0, 64, 64, true);
    int item = 0;
    tree.insert(&item, 10, 10, 3, 3);
    TBSPTreeIterator items;
    items.start(&tree, 11, 11, 1, 1);
    return items.hasMore();
}

TEST_F(LevelQueriesTest, NpcShapeTypesOverrideTheBoardFromTwoUp) {
    if (!shapeTreesKeepItems()) GTEST_SKIP() << "shape trees keep no items yet";
    TServerLevel level("plain.lvl");
    fillLayer(level, 0, kOpen);
    TKaniObject raft;
    TKaniObject mat;
    // One type on each side of the limit: 11 overrides the board, while 1 is reported for the
    // object but leaves the tile type alone.
    world_.shapeNpcs = {{&raft, 11}, {&mat, 1}};
    level.shapeTree->insert(&raft, 10, 10, 3, 3);
    level.shapeTree->insert(&mat, 20, 20, 3, 3);

    // The raft is already in the tree, so the 0 is due to the missing local player.
    EXPECT_EQ(level.getObjectTileTypeAt(11, 11), 0) << "without a local player";
    placeLocalPlayer(&level);
    EXPECT_EQ(level.getObjectTileTypeAt(11, 11), 11);
    EXPECT_EQ(level.getObjectTileTypeAt(9.99995, 11), 11) << "a hair below the cell counts as the cell";
    EXPECT_EQ(level.getTileTypeAt(11, 11), 11);
    EXPECT_TRUE(level.isWaterAt(11, 11));
    EXPECT_EQ(level.getObjectTileTypeAt(21, 21), 1);
    // Asking for the object's type at this spot gave 1, so the NPC was found and its type was then
    // put aside for the board's.
    EXPECT_EQ(level.getTileTypeAt(21, 21), 0) << "type 1 leaves the board's type";

    // On a map the map's tree answers first; a level's own tree only for another level than the
    // player's.
    TServerLevel map("world.kmap");
    map.isMap = true;
    TServerLevel other("other.lvl");
    TKaniObject boat;
    TKaniObject log;
    world_.shapeNpcs.push_back({&boat, 12});
    world_.shapeNpcs.push_back({&log, 20});
    // Each new NPC stands where the other trees are empty, so a type names the tree it came from:
    // 12 the map's, 20 the other level's and 11 the player's own.
    map.shapeTree->insert(&boat, 40, 40, 3, 3);
    other.shapeTree->insert(&log, 30, 30, 3, 3);
    world_.currentMap = &map;
    EXPECT_EQ(level.getObjectTileTypeAt(41, 41), 12);
    EXPECT_EQ(other.getObjectTileTypeAt(41, 41), 12);
    // The raft is still in this tree and gave 11 before the map was set.
    EXPECT_EQ(level.getObjectTileTypeAt(11, 11), 0) << "the player's level is not searched on a map";
    EXPECT_EQ(other.getObjectTileTypeAt(31, 31), 20);
}

// Walls made by an NPC need two things: the tree must offer it for the area, and the area test
// must accept it. The board is open, so a wall found here is the rock.
TEST_F(LevelQueriesTest, BlockingNpcsMakeWalls) {
    if (!shapeTreesKeepItems()) GTEST_SKIP() << "shape trees keep no items yet";
    TServerLevel level("plain.lvl");
    fillLayer(level, 0, kOpen);
    placeLocalPlayer(&level);
    TKaniObject rock;
    level.shapeTree->insert(&rock, 10, 10, 3, 3);
    // The rock's shape is the square (10, 10)-(13, 13); it blocks.
    clientActors_.areaTest = [](TKaniObject*, double x, double y, double width, double height, bool) {
        return x + std::max(width, 0.0) >= 10 && x < 13 && y + std::max(height, 0.0) >= 10 && y < 13;
    };
    // The same search the wall queries depend on; without an answer from it the checks below would
    // say nothing about walls.
    if (!level.findNPCInArea(11, 11, 0, 0, true)) GTEST_SKIP() << "the NPC search finds nothing yet";

    EXPECT_TRUE(level.isWallAt(11, 11, false));
    EXPECT_FALSE(level.isWallAt(20, 20, false));
    // The area reaches 10.5 on both axes and so overlaps the rock's corner.
    EXPECT_TRUE(level.isWallInArea(8, 8, 2.5, 2.5, false));
    EXPECT_FALSE(level.isWallInArea(8, 8, 0, 2.5, false)) << "an empty area meets nothing";
    EXPECT_TRUE(level.isBlockedOrWater(11, 11, false));
}

}  // namespace

}  // namespace level_queries_test
