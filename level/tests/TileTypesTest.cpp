// The two tile-type tables and the type of a tile number under each tileset kind.
#include <gtest/gtest.h>

#include <map>

#include "level/TileTypes.h"

namespace {

std::map<int, int> typeCounts(const TileTypeTable& table) {
    std::map<int, int> counts;
    for (uint8_t type : table) ++counts[type];
    return counts;
}

TEST(TileTypes, KindZeroTableHoldsEachTypeAsOftenAsListed) {
    const std::map<int, int> expected = {{22, 2914}, {0, 814}, {20, 129}, {12, 67}, {11, 47},
                                         {3, 40},    {8, 30},  {21, 18},  {6, 12},  {7, 8},
                                         {2, 6},     {4, 4},   {5, 4},    {9, 3}};
    EXPECT_EQ(typeCounts(tileTypesOfKind0), expected);
    // A few cells where a shifted row or a misread letter would show: the first wall of row 0,
    // water and a type-3 tile that level files use, and the last tile.
    EXPECT_EQ(tileTypesOfKind0[2], 20);
    EXPECT_EQ(tileTypesOfKind0[264], 11);
    EXPECT_EQ(tileTypesOfKind0[681], 3);
    EXPECT_EQ(tileTypesOfKind0[632], 22);
    EXPECT_EQ(tileTypesOfKind0[64 * 62 + 63], 21);
    EXPECT_EQ(tileTypesOfKind0[4095], 22);
}

TEST(TileTypes, KindsOneAndTwoTableFollowsItsRuns) {
    struct Run {
        int first;
        int last;
        int type;
    };
    const Run runs[] = {
        {0, 31, 0},       {32, 32, 22},     {33, 63, 0},      {64, 287, 11},    {288, 319, 2},
        {320, 383, 3},    {384, 399, 4},    {400, 415, 5},    {416, 417, 6},    {418, 431, 22},
        {432, 433, 6},    {434, 447, 22},   {448, 479, 0},    {480, 487, 22},   {488, 495, 21},
        {496, 503, 22},   {504, 511, 21},   {512, 767, 20},   {768, 799, 6},    {800, 831, 7},
        {832, 911, 8},    {912, 943, 9},    {944, 991, 10},   {992, 1343, 0},   {1344, 1535, 22},
        {1536, 1855, 0},  {1856, 2047, 22}, {2048, 2303, 0},  {2304, 2559, 22}, {2560, 2815, 0},
        {2816, 3071, 22}, {3072, 3327, 0},  {3328, 3583, 22}, {3584, 3839, 0},  {3840, 4095, 22},
    };
    int next = 0;
    for (const Run& run : runs) {
        ASSERT_EQ(run.first, next);
        for (int tile = run.first; tile <= run.last; ++tile) {
            ASSERT_EQ(tileTypesOfKinds1And2[static_cast<size_t>(tile)], run.type) << "tile " << tile;
        }
        next = run.last + 1;
    }
    EXPECT_EQ(next, 4096);
}

TEST(TileTypes, TypeOfATileFollowsTheTilesetKind) {
    const int32_t savedKind = tilesetType;
    struct Case {
        int32_t kind;
        int32_t tile;
        int32_t type;
    };
    const Case cases[] = {
        {0, 264, 11},
        {0, 632, 22},
        {0, 32, 20},
        {1, 32, 22},
        {1, 264, 11},
        {2, 32, 22},
        {2, 912, 9},
        // Kind 5 has no types.
        {5, 264, 0},
        {5, 632, 0},
        // A number a layer can hold but no table lists reads as a wall.
        {0, 4096, 22},
        {1, 4464, 22},
        {0, -1, 22},
    };
    for (const Case& c : cases) {
        tilesetType = c.kind;
        EXPECT_EQ(tileTypeOf(c.tile), c.type) << "kind " << c.kind << ", tile " << c.tile;
    }
    tilesetType = 0;
    EXPECT_EQ(defaultTile(), 632);
    tilesetType = 1;
    EXPECT_EQ(defaultTile(), 32);
    tilesetType = savedKind;
}

}  // namespace
