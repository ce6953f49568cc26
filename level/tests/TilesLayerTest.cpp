// Tile layers and the script arrays over a level's tiles: new layers, tile values from numbers
// and texts, cells outside the level, the board through the local player's neighbourhood (and
// only for code acting for a player), layers of a world map, the layer's script properties and
// updateboard.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <span>
#include <string>
#include <vector>

#include "anim/TKaniObject.h"
#include "anim/TLevelObject.h"
#include "client/SessionState.h"
#include "client/hooks.h"
#include "client/tests/ForwardingPlayerWorld.h"
#include "level/TServerLevel.h"
#include "level/TTilesLayer.h"
#include "level/TileTypes.h"
#include "level/TilesArrays.h"
#include "level/hooks.h"
#include "script/TNumberArrayVar.h"
#include "script/TProperties.h"
#include "script/TScriptMachine.h"
#include "script/TScriptProperty.h"
#include "script/hooks.h"
#include "testing/LogCapture.h"
#include "testing/PlayerTokens.h"
#include "testing/ScopedSeam.h"
#include "testing/client/ScopedLocalPlayers.h"

namespace {

std::string str(const TString& text) {
    return std::string(text.text(), text.length());
}

// The cast gives null both when the level has no "tiles" variable and when that variable has
// another type. NewLayersAndTheirArrays asserts that neither happens; the other tests use the
// pointer without a check.
TTilesVar* boardArray(TServerLevel& level) {
    return dynamic_cast<TTilesVar*>(level.findVar("tiles"));
}

TLayerTilesVar* layerArray(TTilesLayer* layer) {
    return dynamic_cast<TLayerTilesVar*>(layer->findVar("tiles"));
}

// Reaches the stored tile directly, past the script arrays, so a test can prepare or inspect a
// cell without relying on the code it tests. Cells lie row by row: x 6, y 10 is index 6 + 64 * 10
// = 646. Nothing is range-checked here, so the layer must exist and x and y must be in 0..63.
int16_t& cell(TServerLevel& level, int layer, int x, int y) {
    return level.layerAt(layer)->tiles[x + 64 * y];
}

// The defaulted comparison lets a whole vector of updates be compared with an expected one in a
// single check.
struct BoardUpdate {
    TPlayer* player;
    int layer, x, y, width, height;
    bool operator==(const BoardUpdate&) const = default;
};

// The world the hooks see: the local player (a level object standing in a level at a map cell)
// with its 3 x 3 neighbourhood of levels, the player a script acts for, and the board updates
// asked for.
struct World {
    // The session's local player (none at first).
    testing_support::ScopedLocalPlayers locals;
    // The player the local player stands for at the local player's seam.
    TPlayer* const localToken = testing_support::playerToken(0);
    // Indexed by column first, then row. The player's own level belongs in [1][1], the level to
    // its right in [2][1] and the one to its left in [0][1]; null means that no level is loaded
    // there.
    TServerLevel* slots[3][3] = {};
    // When false, every slot is reported as empty, whatever the slots array holds.
    bool neighbourhood = true;
    std::vector<BoardUpdate> updates;
};
// The seam objects below have no link to the fixture, so they find the running test's state
// through this pointer. It is set only while a fixture exists.
World* world = nullptr;

class TilesLayerTest : public ::testing::Test {
protected:
    // Most tests need code that acts for a player, so one is set from the start;
    // BoardArrayNeedsAScriptPlayer clears it itself. There is no local player until standIn is
    // called.
    TilesLayerTest() {
        world = &world_;
        savedScriptPlayer_ = currentPlayer;
        currentPlayer = &scriptPlayer_;
    }
    // currentPlayer is a global that outlives the fixture and would otherwise keep pointing at the
    // destroyed scriptPlayer_.
    ~TilesLayerTest() override {
        currentPlayer = savedScriptPlayer_;
        world = nullptr;
    }

    // The local player in a level at a map cell, with that level in the middle slot.
    void standIn(TServerLevel* level, int column, int row) {
        // Only the middle slot is replaced. Neighbours set by an earlier call stay where they are,
        // so a test can move the player to another map cell and keep the same levels around it.
        player_.level = level;
        player_.mapX = column;
        player_.mapY = row;
        world_.locals.set(&player_);
        world_.slots[1][1] = level;
    }

    World world_;
    TLevelObject player_;
    TKelnoVar scriptPlayer_{"scriptplayer"};
    TKelnoVar* savedScriptPlayer_ = nullptr;
    // The neighbourhood and the board updates.
    struct Neighbourhood final : ForwardingPlayerWorld {
        // Only the session's current local player is turned into the token; any other object, or
        // null, gives null. The code under test therefore counts as having a local player only
        // after standIn.
        TPlayer* asLocalPlayer(TKelnoVar* object) override {
            return object && object == localPlayer() ? world->localToken : nullptr;
        }
        // The result is true in either case, so a missing level shows only as null in the output
        // parameter.
        bool neighbourhoodLevel(TPlayer* player, int column, int row, TServerLevel*& level) override {
            level = player && world->neighbourhood ? world->slots[column][row] : nullptr;
            return true;
        }
    } neighbourhood_;
    // Declared after the object it installs. Members are destroyed in reverse order, so the seam
    // is taken out before that object goes away; the view seam below follows the same rule.
    ScopedSeam<LocalPlayerWorld> local_{neighbourhood_};
    // The board updates of the own player's view, recorded by the player it is.
    struct Views final : LevelViews {
        // Without a local player nothing is recorded, which is how the updateboard test can tell
        // an ignored call from one that was carried out.
        void updateBoard(int32_t layer, int32_t x, int32_t y, int32_t width, int32_t height) override {
            if (TPlayer* player = ownLocalPlayer())
                world->updates.push_back({player, layer, x, y, width, height});
        }
    } views_;
    ScopedSeam<LevelViews> viewSeam_{views_};
};

// Layer 0 of a new level starts filled with tile 0, while a layer above it starts with -1, the
// value of an empty cell. The board array shows layer 0, so it must read 0 as well. The loops use
// ASSERT so that a wrong fill stops at its first cell instead of reporting thousands.
TEST_F(TilesLayerTest, NewLayersAndTheirArrays) {
    TServerLevel level("fresh.nw");
    level.setLayerCount(2);
    TTilesLayer* board = level.layerAt(0);
    TTilesLayer* upper = level.layerAt(1);
    ASSERT_NE(layerArray(board), nullptr);
    ASSERT_NE(layerArray(upper), nullptr);
    ASSERT_NE(boardArray(level), nullptr);

    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) {
            ASSERT_EQ(layerArray(upper)->getArrayCellFloat2(x, y), -1) << x << "," << y;
            ASSERT_EQ(layerArray(board)->getArrayCellFloat2(x, y), 0) << x << "," << y;
            ASSERT_EQ(boardArray(level)->getArrayCellFloat2(x, y), 0) << x << "," << y;
        }
    }
    EXPECT_EQ(str(layerArray(upper)->getArrayCellString2(3, 3)), "-1");
    EXPECT_EQ(str(boardArray(level)->getArrayCellString2(3, 3)), "0");

    EXPECT_EQ(str(upper->getObjectType()), "TTilesLayer");
    EXPECT_EQ(upper->objectKind, TKelnoVar::objectNative);
    EXPECT_EQ(upper->level, &level);
    EXPECT_EQ(upper->layerindex, 1);
    for (float factor : {upper->red, upper->green, upper->blue, upper->alpha}) EXPECT_EQ(factor, 1.0f);
    EXPECT_EQ(upper->effectMode, 1);
    EXPECT_EQ(layerArray(upper)->objectKind, TKelnoVar::objectNative);
    EXPECT_EQ(layerArray(upper)->layer, upper);
    EXPECT_FALSE(layerArray(upper)->mapFlag);
    EXPECT_EQ(boardArray(level)->objectKind, TKelnoVar::objectNative);
    EXPECT_EQ(boardArray(level)->level, &level);
}

TEST_F(TilesLayerTest, LayerCellsOutsideTheLevelReadMinusOneAndTakeNothing) {
    TServerLevel level("edges.nw");
    level.setLayerCount(2);
    for (int layer : {0, 1}) {
        // Each cell holds its own index, so a read from the wrong cell gives a wrong number and a
        // stray write leaves a visible mismatch.
        for (int i = 0; i < 4096; ++i) level.layerAt(layer)->tiles[i] = static_cast<int16_t>(i);
    }
    struct Place {
        int x, y;
    };
    // Several of these would land on a real cell if only the final index were checked: (64, 0)
    // gives index 64, which is cell (0, 1). The extreme values would overflow in 64 * y, so the
    // range check has to come before the index is computed.
    const Place outside[] = {{64, 0}, {0, 64}, {-1, 0}, {0, -1}, {INT_MAX, 0}, {INT_MIN, INT_MIN}, {63, 64}};
    for (int layer : {0, 1}) {
        TLayerTilesVar* tiles = layerArray(level.layerAt(layer));
        for (const Place& place : outside) {
            SCOPED_TRACE(testing::Message() << "layer " << layer << " at " << place.x << "," << place.y);
            EXPECT_EQ(tiles->getArrayCellFloat2(place.x, place.y), -1);
            EXPECT_EQ(str(tiles->getArrayCellString2(place.x, place.y)), "-1");
            tiles->setArrayCellFloat2(place.x, place.y, 7);
            tiles->setArrayCellString2(place.x, place.y, "7");
        }
        for (int i = 0; i < 4096; ++i) ASSERT_EQ(level.layerAt(layer)->tiles[i], i) << "tile " << i;
        EXPECT_EQ(tiles->getArrayCellFloat2(63, 63), 4095);
        // Cell (5, 1) is index 5 + 64 = 69, and (63, 63) above is the last one, 63 + 4032 = 4095.
        EXPECT_EQ(str(tiles->getArrayCellString2(5, 1)), "69");
    }
}

TEST_F(TilesLayerTest, TileValuesFromNumbersAndTexts) {
    struct Number {
        double written;
        int16_t stored;
    };
    // Fractions go down, so 2.5 gives 2 and -0.5 gives -1, but 3.99995 is close enough to 4 to
    // count as 4. Beyond 16 bits only the low bits are kept: 70000 - 65536 = 4464, and 65535 reads
    // back as -1. 1e20 does not fit an int either and ends as -1, the low 16 bits of INT_MAX;
    // not-a-number gives 0.
    const Number numbers[] = {
        {3.99995, 4},    {70000, 4464},     {-0.5, -1}, {2.5, 2}, {65535, -1},
        {-70000, -4464}, {std::nan(""), 0}, {1e20, -1}, {-1, -1}, {32767, 32767},
    };
    struct Text {
        const char* written;
        int16_t stored;
    };
    // Empty text and text that is no number both store -1, the empty tile, not 0. Numbers in text
    // wrap to 16 bits as above.
    const Text texts[] = {
        {"", -1}, {"true", 1}, {"false", 0}, {"0x10", 16}, {"abc", -1}, {"70000", 4464}, {"0", 0}, {"-2", -2},
    };

    TServerLevel level("values.nw");
    level.setLayerCount(2);
    // Each value through the board array and through both layers' arrays.
    struct Target {
        const char* name;
        TDoubleArrayVar* array;
        int layer;
    };
    // The board array and the layer 0 array write to the same cells, so both rows check layer 0.
    const Target targets[] = {
        {"board array", boardArray(level), 0},
        {"layer 0 array", layerArray(level.layerAt(0)), 0},
        {"layer 1 array", layerArray(level.layerAt(1)), 1},
    };
    for (const Target& target : targets) {
        for (const Number& row : numbers) {
            // No row expects 99, so a write that is silently dropped cannot pass by leaving the
            // previous row's value behind.
            cell(level, target.layer, 10, 20) = 99;
            target.array->setArrayCellFloat2(10, 20, row.written);
            EXPECT_EQ(cell(level, target.layer, 10, 20), row.stored) << target.name << ": " << row.written;
        }
        for (const Text& row : texts) {
            cell(level, target.layer, 10, 20) = 99;
            target.array->setArrayCellString2(10, 20, row.written);
            EXPECT_EQ(cell(level, target.layer, 10, 20), row.stored)
                << target.name << ": \"" << row.written << "\"";
        }
    }

    // The level's 16-bit board array and the tile arrays show the same cells.
    auto* board = dynamic_cast<TNumberArrayVar<short>*>(level.findVar("board"));
    // The "board" variable is one-dimensional: its index is x + 64 * y, against the x and y pairs
    // of the tile arrays. Writing through one and reading through the other, in both directions,
    // shows that they share storage and hold no copies.
    ASSERT_NE(board, nullptr);
    boardArray(level)->setArrayCellFloat2(6, 10, 1234);
    EXPECT_EQ(board->getArrayCellFloat(6 + 64 * 10), 1234);
    board->setArrayCellFloat(7 + 64 * 10, 77);
    EXPECT_EQ(boardArray(level)->getArrayCellFloat2(7, 10), 77);
    EXPECT_EQ(layerArray(level.layerAt(0))->getArrayCellFloat2(7, 10), 77);
}

TEST_F(TilesLayerTest, BoardArrayNeedsAScriptPlayer) {
    TServerLevel level("noplayer.nw");
    cell(level, 0, 1, 1) = 55;
    TTilesVar* tiles = boardArray(level);

    // With no script player the array is closed altogether: reads give 0 or empty text, even
    // outside the level, and writes are dropped. The same calls are then repeated with a player to
    // show that this alone makes the difference.
    currentPlayer = nullptr;
    EXPECT_EQ(tiles->getArrayCellFloat2(1, 1), 0);
    EXPECT_EQ(str(tiles->getArrayCellString2(1, 1)), "");
    EXPECT_EQ(tiles->getArrayCellFloat2(100, 1), 0) << "not even the default tile";
    tiles->setArrayCellFloat2(1, 1, 3);
    tiles->setArrayCellString2(1, 1, "3");
    EXPECT_EQ(cell(level, 0, 1, 1), 55);

    currentPlayer = &scriptPlayer_;
    EXPECT_EQ(tiles->getArrayCellFloat2(1, 1), 55);
    EXPECT_EQ(str(tiles->getArrayCellString2(1, 1)), "55");
    EXPECT_EQ(tiles->getArrayCellFloat2(100, 1), defaultTile()) << "outside the level";
    tiles->setArrayCellFloat2(1, 1, 3);
    EXPECT_EQ(cell(level, 0, 1, 1), 3);
    tiles->setArrayCellFloat2(64, 1, 4);
    tiles->setArrayCellFloat2(-1, 1, 4);
    // These are cells a missing range check could hit: (-1, 1) is index 63, which is cell (63, 0),
    // and wrapping x within its row would turn 64 into 0 and -1 into 63.
    EXPECT_EQ(cell(level, 0, 0, 1), 0);
    EXPECT_EQ(cell(level, 0, 63, 0), 0);
    EXPECT_EQ(cell(level, 0, 63, 1), 0);

    // An NPC's inner level takes no board writes of its own.
    TKaniObject owner;
    level.ownerObject = &owner;
    tiles->setArrayCellFloat2(1, 1, 9);
    EXPECT_EQ(cell(level, 0, 1, 1), 3);
    // The owner is declared after the level and so destroyed before it; clearing the pointer keeps
    // the level's destructor from seeing a dead object.
    level.ownerObject = nullptr;
}

// Board positions are world positions: x / 64 picks the map column, its distance from the player's
// column picks the slot, and the remainder is the cell. With the player in column 0, x 70 is one
// column to the right, slot [2][1], cell 6. The level whose array is used matters only when no
// slot covers the position.
TEST_F(TilesLayerTest, BoardArrayGoesThroughTheLocalPlayersNeighbourhood) {
    TServerLevel middle("middle.nw");
    TServerLevel right("right.nw");
    TServerLevel other("other.nw");
    cell(right, 0, 6, 10) = 640;
    cell(middle, 0, 5, 5) = 505;
    // A decoy: if the array of this level answered from its own board, reading (5, 5) would give 1
    // instead of the middle level's 505.
    cell(other, 0, 5, 5) = 1;
    standIn(&middle, 0, 0);
    world_.slots[2][1] = &right;

    struct Read {
        const char* name;
        TServerLevel* through;
        int x, y;
        double tile;
    };
    const Read reads[] = {
        {"the right neighbour", &middle, 70, 10, 640},
        {"the player's own level", &middle, 5, 5, 505},
        {"another level asks the neighbourhood first", &other, 5, 5, 505},
        {"another level reaches the neighbour too", &other, 70, 10, 640},
        {"no level to the left: the default tile", &middle, -5, 10, static_cast<double>(defaultTile())},
    };
    for (const Read& read : reads) {
        EXPECT_EQ(boardArray(*read.through)->getArrayCellFloat2(read.x, read.y), read.tile) << read.name;
    }

    boardArray(other)->setArrayCellFloat2(70, 10, 12);
    EXPECT_EQ(cell(right, 0, 6, 10), 12);
    boardArray(other)->setArrayCellFloat2(5, 5, 13);
    EXPECT_EQ(cell(middle, 0, 5, 5), 13);
    EXPECT_EQ(cell(other, 0, 5, 5), 1) << "the other level's own board is covered by the player's";
    // x -5 belongs to the column on the left, where it would be cell 59. The check below makes
    // sure it is not wrapped into the middle level instead.
    boardArray(middle)->setArrayCellFloat2(-5, 10, 14);
    EXPECT_EQ(cell(middle, 0, 59, 10), 0) << "nothing covers it: dropped";

    // The player in map column 1: world x 70 lies in its own level.
    standIn(&middle, 1, 0);
    // Column 1 is now the player's own, so x 70 means cell 6 of the middle level. The right level
    // holds 12 at that cell, so answering from the old slot would be noticed.
    EXPECT_EQ(boardArray(middle)->getArrayCellFloat2(70, 10), cell(middle, 0, 6, 10));
    EXPECT_EQ(boardArray(middle)->getArrayCellFloat2(5, 5), 13)
        << "column 0 is not loaded: the level's own board";

    // A level that is no part of a world map: only the player's own level answers.
    world_.neighbourhood = false;
    // standIn fills the middle slot again, so the slot has to be cleared after the call.
    standIn(&middle, 0, 0);
    world_.slots[1][1] = nullptr;
    EXPECT_EQ(boardArray(middle)->getArrayCellFloat2(70, 10), defaultTile());
}

TEST_F(TilesLayerTest, LayerArrayOfAWorldMapWritesWhereTheWorldPositionLies) {
    TServerLevel middle("middle.nw");
    TServerLevel right("right.nw");
    TServerLevel map("world.kmap");
    map.isMap = true;
    map.setLayerCount(3);
    standIn(&middle, 0, 0);
    world_.slots[2][1] = &right;

    TLayerTilesVar* tiles = layerArray(map.layerAt(2));
    ASSERT_TRUE(tiles->mapFlag);
    ASSERT_EQ(right.getLayerCount(), 1);
    // World x 70 falls into the right level, which has a single layer. The write adds the missing
    // layers there instead of being lost, and it does not go into the map's own layer.
    tiles->setArrayCellFloat2(70, 10, 21);
    ASSERT_EQ(right.getLayerCount(), 3) << "grown to the layer written";
    EXPECT_EQ(cell(right, 2, 6, 10), 21);
    EXPECT_EQ(tiles->getArrayCellFloat2(70, 10), 21);
    EXPECT_EQ(tiles->getArrayCellFloat2(6, 10), -1) << "the middle level has no layer 2";
    // x 200 is map column 3, three away from the player and outside the 3 x 3 neighbourhood.
    EXPECT_EQ(tiles->getArrayCellFloat2(200, 10), -1) << "no level there";
    tiles->setArrayCellFloat2(200, 10, 5);
    // The dropped write must not end up in the map's own layer either; wrapped into 0..63, x 200
    // would be cell 8.
    EXPECT_EQ(map.layerAt(2)->tiles[200 % 64 + 64 * 10], -1);

    // The board of a map: a position no level covers reads -1 as well, not the default tile.
    TLayerTilesVar mapBoard(map.layerAt(0), "tiles");
    // A level starts with one layer, so the map's layer 0 already existed before isMap was set.
    // The test builds a new array over it and makes sure that this one works in map mode.
    ASSERT_TRUE(mapBoard.mapFlag);
    cell(right, 0, 6, 10) = 8;
    EXPECT_EQ(mapBoard.getArrayCellFloat2(70, 10), 8);
    EXPECT_EQ(mapBoard.getArrayCellFloat2(200, 10), -1);
    EXPECT_EQ(str(mapBoard.getArrayCellString2(200, 10)), "-1");

    // Without a local player the map's own layer answers inside 0..63.
    world_.locals.set(nullptr);
    // With nobody to give a neighbourhood, positions are no longer world positions but plain cells
    // of the map level, so x 70 is simply out of range.
    tiles->setArrayCellFloat2(3, 4, 33);
    EXPECT_EQ(map.layerAt(2)->tiles[3 + 64 * 4], 33);
    EXPECT_EQ(tiles->getArrayCellFloat2(3, 4), 33);
    EXPECT_EQ(tiles->getArrayCellFloat2(70, 10), -1);
}

TEST_F(TilesLayerTest, LayerPropertiesAndOffsetText) {
    TServerLevel level("props.nw");
    level.setLayerCount(2);
    TTilesLayer* layer = level.layerAt(1);

    struct Offset {
        const char* written;
        float x, y, z;
        const char* read;
    };
    // At least three parts are needed; with fewer, all three values become 0, and parts after the
    // third are ignored. The fields keep full precision, but reading the text back rounds: 0.00005
    // is stored as such and shown as 0.
    const Offset offsets[] = {
        {"1,2,3", 1, 2, 3, "1,2,3"},
        {"1,2", 0, 0, 0, "0,0,0"},
        {"1.5,-2,0.00005", 1.5f, -2, 0.00005f, "1.5,-2,0"},
        {"", 0, 0, 0, "0,0,0"},
        {"4,5,6,7", 4, 5, 6, "4,5,6"},
    };
    for (const Offset& row : offsets) {
        // Starts from 9 so that a text that is too short is seen to reset the offset, not to leave
        // it alone.
        layer->x = layer->y = layer->z = 9;
        layer->setMemberString("offset", row.written);
        EXPECT_EQ(layer->x, row.x) << row.written;
        EXPECT_EQ(layer->y, row.y) << row.written;
        EXPECT_EQ(layer->z, row.z) << row.written;
        EXPECT_EQ(str(layer->getMemberString("offset")), row.read) << row.written;
    }

    // Stored as given, without clamping.
    struct Factor {
        const char* name;
        // Points at the layer's own field, so the stored value is checked apart from what the
        // property getter returns.
        float* field;
        double written;
    };
    const Factor factors[] = {
        {"red", &layer->red, 5},     {"green", &layer->green, -1}, {"blue", &layer->blue, 0.25},
        {"alpha", &layer->alpha, 2}, {"x", &layer->x, -70.5},      {"y", &layer->y, 1000},
        {"z", &layer->z, 0.5},
    };
    for (const Factor& row : factors) {
        layer->setMemberFloat(row.name, row.written);
        EXPECT_EQ(*row.field, static_cast<float>(row.written)) << row.name;
        EXPECT_EQ(layer->getMemberFloat(row.name), static_cast<float>(row.written)) << row.name;
    }

    testing_support::LogCapture quiet;
    EXPECT_EQ(layer->getMemberFloat("layerindex"), 1);
    layer->setMemberFloat("layerindex", 7);
    EXPECT_EQ(layer->layerindex, 1);
    EXPECT_EQ(layer->getMemberFloat("layerindex"), 1);
    // The refused write must not have created an ordinary variable of that name beside the
    // property.
    EXPECT_EQ(layer->findVar("layerindex"), nullptr);
}

TEST_F(TilesLayerTest, CellWritesShowOnlyAfterUpdateboard) {
    TServerLevel level("shown.nw");
    level.setLayerCount(3);
    TTilesLayer* layer = level.layerAt(2);
    TScriptProperty* updateboard = layer->classTable->findProperty("updateboard");
    ASSERT_NE(updateboard, nullptr);
    ASSERT_NE(updateboard->function, nullptr);
    EXPECT_EQ(str(updateboard->signature), "iiii");
    // Calls the script function the way a script would: the object comes first, followed by the
    // four integers the signature names, so five arguments in all.
    auto call = [&](TKelnoVar* self) {
        const TNativeValue args[] = {TNativeValue::ofObject(self), TNativeValue::ofInt(1),
                                     TNativeValue::ofInt(2), TNativeValue::ofInt(3), TNativeValue::ofInt(4)};
        updateboard->function(std::span<const TNativeValue>(args));
    };

    call(layer);
    EXPECT_TRUE(world_.updates.empty()) << "no local player";

    standIn(&level, 0, 0);
    layerArray(layer)->setArrayCellFloat2(2, 3, 17);
    boardArray(level)->setArrayCellFloat2(2, 3, 17);
    EXPECT_TRUE(world_.updates.empty()) << "writing a cell redraws nothing";
    call(layer);
    // The 2 comes from the layer the function was called on; a script passes only x, y, width and
    // height.
    const std::vector<BoardUpdate> expected = {{world_.localToken, 2, 1, 2, 3, 4}};
    EXPECT_EQ(world_.updates, expected);

    TKelnoVar notALayer("plain");
    // An object that is not a layer is ignored, so the count stays at one.
    call(&notALayer);
    EXPECT_EQ(world_.updates.size(), 1u);
}

}  // namespace
