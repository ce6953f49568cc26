// Generated terrain: the midpoint steps, borders shared between neighbours, height records, and
// a fixed kmap whose member grids are checked in bit for bit and must not depend on (nor move)
// the random sequence scripts draw from.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/MathUtil.h"
#include "base/TStringList.h"
#include "level/TServerLevel.h"
#include "level/TerrainHeights.h"
#include "net/hooks.h"
#include "testing/TempDir.h"

namespace terrain_heights_test {
namespace {

constexpr int kSide = TServerLevel::kHeightSide;
constexpr int kCells = kSide * kSide;

uint32_t bitsOf(float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

std::vector<float> gridOf(const TServerLevel& level) {
    if (!level.heights) return {};
    return std::vector<float>(level.heights, level.heights + kCells);
}

// 64-bit FNV-1a over the grid's bit patterns.
uint64_t checksum(const std::vector<float>& grid) {
    uint64_t hash = 14695981039346656037ull;
    for (float value : grid) {
        const uint32_t bits = bitsOf(value);
        for (int b = 0; b < 4; ++b) {
            hash ^= (bits >> (8 * b)) & 0xff;
            hash *= 1099511628211ull;
        }
    }
    return hash;
}

std::string fixture(const char* name) {
    return std::string(KELNO_TEST_SOURCE_DIR) + "/" + name;
}

class TerrainHeights : public ::testing::Test {
protected:
    ~TerrainHeights() override { clearLevelLists(); }

    TServerLevel* readMap(const std::string& path) {
        auto* map = new TServerLevel(TString(path.c_str()));
        mapList().add(map);
        map->loadKmapFile(map->fileName);
        return map;
    }
    TServerLevel* readMapText(const std::string& text) { return readMap(folder.write("world.kmap", text)); }
    // A member level as the client makes one: it joins its map and generates on creation.
    static TServerLevel* member(const char* name) {
        auto* level = new TServerLevel(TString(name));
        levelList().add(level);
        return level;
    }

    testing_support::TempDir folder;
};

const char* const kFlatChaos =
    "KLMAP001\nWIDTH 2\nHEIGHT 2\nGENERATED w_a-1.nw\nGENSEED 99\nLEVHEIGHT 8\nLEVCHAOS 0\n"
    "HEIGHTMAP\n0,4,1\n3,-2,6\n2,5,0\nHEIGHTMAPEND\nRANDOMSEEDS\n1,2\n3,4\nRANDOMSEEDSEND\n";

// Walks the subdivision lines a level's square steps make and checks that every midpoint is the
// mean of its line's ends (no displacement).
void expectLineMeans(const float* h, int x0, int y0, int x1, int y1, int& checked) {
    while (x1 - x0 > 1 || y1 - y0 > 1) {
        const int mx = (x0 + x1) / 2;
        const int my = (y0 + y1) / 2;
        const float mean = (h[y0 * kSide + x0] + h[y1 * kSide + x1]) * 0.5f;
        ASSERT_EQ(bitsOf(h[my * kSide + mx]), bitsOf(mean)) << "at " << mx << ", " << my;
        ++checked;
        expectLineMeans(h, x0, y0, mx, my, checked);
        x0 = mx;
        y0 = my;
    }
}
void expectSquareMeans(const float* h, int x0, int y0, int x1, int y1, int& checked) {
    while (x1 - x0 > 1 || y1 - y0 > 1) {
        const int mx = (x0 + x1) / 2;
        const int my = (y0 + y1) / 2;
        expectLineMeans(h, x0, my, x1, my, checked);
        expectLineMeans(h, mx, y0, mx, my, checked);
        expectLineMeans(h, mx, my, mx, y1, checked);
        expectSquareMeans(h, x0, y0, mx, my, checked);
        expectSquareMeans(h, mx, y0, x1, my, checked);
        expectSquareMeans(h, x0, my, mx, y1, checked);
        x0 = mx;
        y0 = my;
    }
}

TEST_F(TerrainHeights, WithoutChaosTheInteriorIsTheMeanOfItsEnds) {
    readMapText(kFlatChaos);
    for (const char* name : {"w_a-1.nw", "w_b-1.nw", "w_a-2.nw", "w_b-2.nw"}) {
        SCOPED_TRACE(name);
        TServerLevel* level = member(name);
        ASSERT_TRUE(level->heightsGenerated);
        int checked = 0;
        expectSquareMeans(level->heights, 0, 0, 64, 64, checked);
        EXPECT_GT(checked, 60 * 60);
    }
}

TEST_F(TerrainHeights, TheFirstBorderMidpointTakesTheMapSeedsFirstDraw) {
    // Corners 0 and 4 along the top border of level (0, 0); the map's genSeed draws first.
    TServerLevel* map = readMapText(kFlatChaos);
    map->generateHeights();
    ASSERT_TRUE(map->heightsGenerated);
    const uint32_t seed = 99u * 134775813u + 1u;
    const double r = seed * (1.0 / 4294967296.0);
    const float expected = static_cast<float>((0.0f + 4.0f) * 0.5f + ((r - 0.5) + (r - 0.5)) * 8.0);
    EXPECT_EQ(bitsOf(map->columnHeights[32]), bitsOf(expected));
    // With LEVCHAOS 0 the rest of that border is straight.
    EXPECT_EQ(map->columnHeights[16], (0.0f + expected) * 0.5f);
    // Corners sit where the kmap put them: row 1 of the column grid, corner column 2.
    EXPECT_EQ(map->columnHeights[(64 * 2 + 1) + 128], 6.f);
    EXPECT_EQ(map->rowHeights[64 * 2 * 3 + 1], 5.f);
}

TEST_F(TerrainHeights, NeighboursShareTheirBorderCornersExactly) {
    readMap(fixture("terrain.kmap"));
    TServerLevel* a1 = member("terrain_a-1.kelno");
    TServerLevel* b1 = member("terrain_b-1.kelno");
    TServerLevel* a2 = member("terrain_a-2.kelno");
    TServerLevel* b2 = member("terrain_b-2.kelno");
    for (TServerLevel* level : {a1, b1, a2, b2}) ASSERT_NE(level->heights, nullptr);
    // a-1, b-1 and a-2 keep their generated borders; b-2's record tilts its own.
    for (int k = 0; k < kSide; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(bitsOf(a1->heights[kSide * k + 64]), bitsOf(b1->heights[kSide * k]));
        EXPECT_EQ(bitsOf(a1->heights[kSide * 64 + k]), bitsOf(a2->heights[k]));
    }
    for (int r = 0; r < LevelHeightRecord::kSide; ++r) {
        for (int c = 0; c < LevelHeightRecord::kSide; ++c) {
            const float wanted = b2->heightRecord->heights[LevelHeightRecord::kSide * r + c];
            EXPECT_NEAR(b2->heights[kSide * 8 * r + 8 * c], wanted, 1e-5) << c << ", " << r;
        }
    }
    // The level-corner heights of the kmap hold at the levels' corners (b-2 has its own record).
    EXPECT_EQ(a1->heights[0], 0.f);
    EXPECT_EQ(a1->heights[64], 2.f);
    EXPECT_EQ(a1->heights[kCells - 1], 3.f);
    EXPECT_EQ(b1->heights[64], 4.f);
}

TEST_F(TerrainHeights, HeightRecords) {
    readMap(fixture("terrain.kmap"));
    TServerLevel* level = member("terrain_a-1.kelno");
    const std::vector<float> generated = gridOf(*level);
    ASSERT_EQ(generated.size(), size_t(kCells));

    // A record equal to the generated samples leaves the grid as it is.
    auto* same = new LevelHeightRecord();
    sampleHeightRecord(*same, *level);
    EXPECT_EQ(same->sampledFrom, level);
    EXPECT_FALSE(same->used);
    EXPECT_EQ(same->heights[9 * 8 + 8], generated[kCells - 1]);
    same->used = true;
    level->heightRecord = same;
    level->applyHeightRecord(0, 0, 8, 8);
    EXPECT_EQ(gridOf(*level), generated);

    // 81 equal values flatten the level.
    for (float& value : same->heights) value = 2.5f;
    level->applyHeightRecord(0, 0, 8, 8);
    for (int i = 0; i < kCells; ++i) ASSERT_EQ(level->heights[i], 2.5f) << i;

    // An unused record, or blocks outside the level, change nothing.
    same->heights[40] = 9.f;
    same->used = false;
    level->applyHeightRecord(0, 0, 8, 8);
    same->used = true;
    level->applyHeightRecord(-20, 8, 100, 3);
    level->applyHeightRecord(8, 0, 1, 8);
    for (int i = 0; i < kCells; ++i) ASSERT_EQ(level->heights[i], 2.5f) << i;

    // A tilted block takes the record's values at its corners and keeps its detail in between.
    level->heightsGenerated = false;
    level->generateHeights();
    EXPECT_FLOAT_EQ(level->heights[32 * kSide + 32], 9.f);
    EXPECT_EQ(level->heights[0], 2.5f);

    // A level without a map keeps its heights.
    TServerLevel alone(TString("alone.nw"));
    alone.heights = new float[kCells]();
    auto* record = new LevelHeightRecord();
    record->used = true;
    for (float& value : record->heights) value = 7.f;
    alone.heightRecord = record;
    alone.applyHeightRecord(0, 0, 8, 8);
    EXPECT_EQ(gridOf(alone), std::vector<float>(kCells, 0.f));
    sampleHeightRecord(*record, alone);
    EXPECT_EQ(record->heights[80], 0.f);
}

TEST_F(TerrainHeights, TheNetworkClientsHeightUpdateRegeneratesTheLevel) {
    readMap(fixture("terrain.kmap"));
    TServerLevel* level = member("terrain_a-1.kelno");
    const std::vector<float> generated = gridOf(*level);
    LevelHeightRecord* record = level->ensureHeightRecord();
    record->heights[9 * 4 + 4] += 3.f;
    record->used = true;
    level->regenerateHeights();
    EXPECT_TRUE(level->heightsGenerated);
    EXPECT_FLOAT_EQ(level->heights[32 * kSide + 32], generated[32 * kSide + 32] + 3.f);
    EXPECT_EQ(level->heights[0], generated[0]);
}

TEST_F(TerrainHeights, ReadingTheMapAgainRemakesItsBorders) {
    TServerLevel* map = readMapText(kFlatChaos);
    TServerLevel* level = member("w_a-1.nw");
    EXPECT_EQ(level->heights[0], 0.f);
    // The same size, other corners: the grids stay, the borders must not.
    folder.write("world.kmap", "KLMAP001\nWIDTH 2\nHEIGHT 2\nHEIGHTMAP\n7,4,1\nHEIGHTMAPEND\n");
    map->loadKmapFile(map->fileName);
    EXPECT_FALSE(map->heightsGenerated);
    level->heightsGenerated = false;
    level->generateHeights();
    EXPECT_EQ(level->heights[0], 7.f);
}

TEST_F(TerrainHeights, MembersWithoutBordersOrSeedsKeepTheirHeights) {
    // More names than cells: the third name is listed past the map's one row.
    readMapText(
        "KLMAP001\nWIDTH 2\nHEIGHT 1\nLEVELNAMES\na.nw,b.nw,c.nw\nLEVELNAMESEND\nHEIGHTMAP\n1,2,3\n"
        "HEIGHTMAPEND\n");
    TServerLevel* past = member("c.nw");
    EXPECT_EQ(past->mapY, 1);
    EXPECT_EQ(past->heights, nullptr);
    EXPECT_FALSE(past->heightsGenerated);
    EXPECT_NE(member("b.nw")->heights, nullptr);

    // A map without a height map generates nothing for its members.
    clearLevelLists();
    readMapText("KLMAP001\nWIDTH 2\nHEIGHT 1\nGENERATED v_a-1.nw\n");
    EXPECT_EQ(member("v_a-1.nw")->heights, nullptr);
}

// The fixed kmap beside these tests gives these grids on every client. The golden file holds the
// checksum of every member's grid and the whole grid of the first as bit patterns.
struct Golden {
    std::vector<uint64_t> checksums;
    std::vector<uint32_t> firstGrid;
};

Golden readGolden() {
    Golden golden;
    std::ifstream in(fixture("terrain_golden.txt"));
    std::string word;
    while (in >> word) {
        if (word == "checksum") {
            in >> word;
            golden.checksums.push_back(std::stoull(word, nullptr, 16));
        } else {
            golden.firstGrid.push_back(static_cast<uint32_t>(std::stoul(word, nullptr, 16)));
        }
    }
    return golden;
}

const char* const kTerrainMembers[] = {"terrain_a-1.kelno", "terrain_b-1.kelno", "terrain_a-2.kelno",
                                       "terrain_b-2.kelno"};

TEST_F(TerrainHeights, TheFixedMapGivesTheGoldenGridsWhateverScriptsDraw) {
    const Golden golden = readGolden();
    ASSERT_EQ(golden.checksums.size(), 4u);
    ASSERT_EQ(golden.firstGrid.size(), size_t(kCells));

    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass == 0 ? "fresh" : "with script draws in between");
        readMap(fixture("terrain.kmap"));
        randomSeed = 12345;
        for (int i = 0; i < 4; ++i) {
            if (pass == 1) {
                // A script draws from the engine's generator between two levels.
                randomSeed = 777u * (i + 1);
                for (int draw = 0; draw < 5; ++draw) randomUnit();
            }
            const uint32_t before = randomSeed;
            TServerLevel* level = member(kTerrainMembers[i]);
            // Generating neither reseeds nor advances the scripts' sequence.
            EXPECT_EQ(randomSeed, before);
            const std::vector<float> grid = gridOf(*level);
            ASSERT_EQ(grid.size(), size_t(kCells));
            EXPECT_EQ(checksum(grid), golden.checksums[i]) << kTerrainMembers[i];
            if (i == 0) {
                for (int k = 0; k < kCells; ++k)
                    ASSERT_EQ(bitsOf(grid[k]), golden.firstGrid[k]) << "corner " << k;
            }
        }
        clearLevelLists();
    }
}

TEST_F(TerrainHeights, GridsFollowTheMapSize) {
    TServerLevel map(TString("sized.kmap"));
    map.isMap = true;
    const struct {
        int32_t width, height;
        bool made;
    } rows[] = {{0, 3, false}, {3, -1, false}, {257, 1, false}, {3, 2, true}, {256, 256, true}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.width);
        map.mapWidth = row.width;
        map.mapHeight = row.height;
        float* const before = map.heights;
        map.allocateMapHeights();
        if (!row.made) {
            EXPECT_EQ(map.heights, before);
            continue;
        }
        ASSERT_NE(map.heights, nullptr);
        EXPECT_EQ(map.heightGridWidth, row.width);
        EXPECT_EQ(map.heightGridHeight, row.height);
        EXPECT_EQ(map.levelHeightRecords->count(), row.width * row.height);
        EXPECT_EQ(map.heights[(row.width + 1) * (row.height + 1) - 1], 0.f);
        EXPECT_EQ(map.levelSeeds[row.width * row.height - 1], 0);
        EXPECT_FALSE(map.heightsGenerated);
        // The same size again keeps the grids and what was written into them.
        map.heights[0] = 4.f;
        map.allocateMapHeights();
        EXPECT_EQ(map.heights[0], 4.f);
    }
}

}  // namespace
}  // namespace terrain_heights_test
