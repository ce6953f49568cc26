// Generated terrain: a map's border heights and its member levels' corner heights.
#include "level/TerrainHeights.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <new>

#include "level/TServerLevel.h"

namespace {

constexpr int kSide = TServerLevel::kHeightSide;  // 65 corners a side
constexpr int kLevel = TServerLevel::kSize;       // 64 tiles a side
constexpr int kRecordSide = LevelHeightRecord::kSide;
constexpr int kBlocks = kRecordSide - 1;  // 8 blocks of 8 tiles a side
// With 8 blocks over 64 tiles this is 8, so record sample n of a row lies at corner 8 * n and
// kBlockStep is 0.125.
constexpr int kBlockTiles = kLevel / kBlocks;
constexpr float kBlockStep = 1.0f / kBlockTiles;

// The map's level-corner heights and seeds were made for its current size.
bool hasCurrentGrids(const TServerLevel& map) {
    // Both arrays must exist and match in size because callers derive their strides from mapWidth;
    // a grid of another width would be read at the wrong cells or past its end.
    return map.heights && map.levelSeeds && map.heightGridWidth == map.mapWidth &&
           map.heightGridHeight == map.mapHeight && map.mapWidth > 0 && map.mapHeight > 0;
}

bool sizeAllowed(int32_t width, int32_t height) {
    return width > 0 && height > 0 && width <= TServerLevel::kMaxMapSide &&
           height <= TServerLevel::kMaxMapSide;
}

// A height as the grids store it: NaN reads as 0 and values past float's range saturate, so
// outside shape parameters never make the conversion undefined.
float toHeight(double value) {
    // Comparisons with NaN are false, so neither range test below would catch it.
    if (std::isnan(value)) return 0;
    if (value > FLT_MAX) return FLT_MAX;
    if (value < -FLT_MAX) return -FLT_MAX;
    return static_cast<float>(value);
}

// The trailing () zeroes the array. A failed allocation gives null instead of throwing, so callers
// test the result; they own it and free it with delete[].
float* newZeroedFloats(int64_t count) {
    return new (std::nothrow) float[static_cast<size_t>(count)]();
}

}  // namespace

// Each result depends only on the starting seed and the number of earlier calls, so an added,
// dropped or reordered call changes every height drawn after it. From seed 0 the first call stores
// 1 and returns 1/4294967296; the second stores 134775814 and returns about 0.0314.
double TerrainRandom::next() {
    seed = seed * 134775813u + 1u;
    return seed * (1.0 / 4294967296.0);
}

// Midpoint displacement between two cells the caller has already set; the end cells are read but
// never written. Each pass sets the middle, recurses into the first half and loops on the second,
// so a line from 0 to 4 is filled in the order 2, 1, 3.
void subdivideLine(float* grid, int32_t rowStride, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                   double amplitude, double factor, TerrainRandom& random) {
    while (x1 - x0 > 1 || y1 - y0 > 1) {
        const int32_t mx = (x0 + x1) / 2;
        const int32_t my = (y0 + y1) / 2;
        const double r = random.next();
        // The mean is taken in float as the stored cells are; the displacement in double.
        const float mean = (grid[y0 * rowStride + x0] + grid[y1 * rowStride + x1]) * 0.5f;
        // The doubled term runs from -1 to just under 1. With mean 10, amplitude 4 and r 0.75 the
        // cell becomes 10 + 0.5 * 4 = 12.
        grid[my * rowStride + mx] = toHeight(mean + ((r - 0.5) + (r - 0.5)) * amplitude);
        amplitude *= factor;
        subdivideLine(grid, rowStride, x0, y0, mx, my, amplitude, factor, random);
        x0 = mx;
        y0 = my;
    }
}

// Fills the inside of a square whose four border lines are already set. The middle row is drawn
// first because it creates the centre cell, where both halves of the middle column end. That cross
// gives each quadrant its complete border. Three quadrants recurse and the loop goes on with the
// bottom right one.
void subdivideSquare(TServerLevel& level, int32_t x0, int32_t y0, int32_t x1, int32_t y1, double amplitude,
                     double factor, TerrainRandom& random) {
    float* grid = level.heights;
    if (!grid) return;
    while (x1 - x0 > 1 || y1 - y0 > 1) {
        const int32_t mx = (x0 + x1) / 2;
        const int32_t my = (y0 + y1) / 2;
        subdivideLine(grid, kSide, x0, my, x1, my, amplitude, factor, random);
        // The column halves are half as long as the row, so they start one step weaker, as the
        // row's own halves do. The quadrants use this reduced amplitude too.
        amplitude *= factor;
        subdivideLine(grid, kSide, mx, y0, mx, my, amplitude, factor, random);
        subdivideLine(grid, kSide, mx, my, mx, y1, amplitude, factor, random);
        subdivideSquare(level, x0, y0, mx, my, amplitude, factor, random);
        subdivideSquare(level, mx, y0, x1, my, amplitude, factor, random);
        subdivideSquare(level, x0, my, mx, y1, amplitude, factor, random);
        x0 = mx;
        y0 = my;
    }
}

// Takes every eighth corner, from 0 to 64 in both directions. Clearing used makes
// applyHeightRecord ignore the samples until the flag is set.
void sampleHeightRecord(LevelHeightRecord& record, TServerLevel& level) {
    record.sampledFrom = &level;
    record.used = false;
    for (int r = 0; r < kRecordSide; ++r) {
        for (int c = 0; c < kRecordSide; ++c) {
            record.heights[r * kRecordSide + c] =
                level.heights ? level.heights[(kBlockTiles * r) * kSide + kBlockTiles * c] : 0.0f;
        }
    }
}

void TServerLevel::allocateMapHeights() {
    if (heights && heightGridWidth == mapWidth && heightGridHeight == mapHeight) return;
    // A refused size leaves the existing grids untouched; hasCurrentGrids then rejects them if
    // their size differs from the map's.
    if (!sizeAllowed(mapWidth, mapHeight)) return;
    const int64_t corners = (int64_t{mapWidth} + 1) * (int64_t{mapHeight} + 1);
    const int64_t levels = int64_t{mapWidth} * mapHeight;
    delete[] heights;
    heights = newZeroedFloats(corners);
    if (!heights) return;
    heightGridWidth = mapWidth;
    heightGridHeight = mapHeight;
    // The border strips were laid out with the former map size; generateHeights makes new ones.
    delete[] columnHeights;
    columnHeights = nullptr;
    delete[] rowHeights;
    rowHeights = nullptr;
    delete[] levelSeeds;
    levelSeeds = new (std::nothrow) int32_t[static_cast<size_t>(levels)]();
    while (levelHeightRecords && levelHeightRecords->count() < levels) levelHeightRecords->add(nullptr);
    heightsGenerated = false;
}

void TServerLevel::regenerateHeights() {
    // Cleared first, so that a generation that returns early leaves the heights marked as not
    // generated.
    heightsGenerated = false;
    generateHeights();
}

void TServerLevel::generateHeights() {
    if (isMap) {
        if (!hasCurrentGrids(*this)) return;
        // columnHeights holds the horizontal level borders and rowHeights the vertical ones, each
        // with a cell per tile corner. A map of 2 by 3 levels gets 129 * 4 cells and 3 * 193
        // cells.
        const int64_t columnStride = int64_t{kLevel} * mapWidth + 1;
        const int64_t rowStride = int64_t{mapWidth} + 1;
        delete[] columnHeights;
        delete[] rowHeights;
        columnHeights = newZeroedFloats(columnStride * (int64_t{mapHeight} + 1));
        rowHeights = newZeroedFloats(rowStride * (int64_t{kLevel} * mapHeight + 1));
        if (!columnHeights || !rowHeights) {
            delete[] columnHeights;
            delete[] rowHeights;
            columnHeights = rowHeights = nullptr;
            heightsGenerated = false;
            return;
        }
        const auto columnStrideCells = static_cast<int32_t>(columnStride);
        const auto rowStrideCells = static_cast<int32_t>(rowStride);
        for (int32_t i = 0; i <= mapWidth; ++i) {
            for (int32_t j = 0; j <= mapHeight; ++j) {
                // Each level corner goes into both strips before any line is drawn. The lines keep
                // their end cells, so horizontal and vertical borders still agree where they meet.
                const float corner = heights[i + rowStrideCells * j];
                columnHeights[j * int64_t{columnStrideCells} + kLevel * i] = corner;
                rowHeights[(int64_t{kLevel} * j) * rowStrideCells + i] = corner;
            }
        }
        TerrainRandom random{static_cast<uint32_t>(genSeed)};
        // One generator serves every border, so the loop order is part of the result. The last
        // column has no border to its right and the last row none below.
        for (int32_t i = 0; i <= mapWidth; ++i) {
            for (int32_t j = 0; j <= mapHeight; ++j) {
                if (i < mapWidth) {
                    subdivideLine(columnHeights, columnStrideCells, kLevel * i, j, kLevel * i + kLevel, j,
                                  levHeight, levChaos, random);
                }
                if (j < mapHeight) {
                    subdivideLine(rowHeights, rowStrideCells, i, kLevel * j, i, kLevel * j + kLevel,
                                  levHeight, levChaos, random);
                }
            }
        }
        heightsGenerated = true;
        return;
    }

    if (!map || !map->levelSeeds) return;
    // The map's borders are made on demand by the first level that needs them. That can fail,
    // hence the second test, which also rejects grids of another map size.
    if (!map->heightsGenerated || !map->columnHeights || !map->rowHeights) map->generateHeights();
    if (!map->heightsGenerated || !map->columnHeights || !map->rowHeights || !hasCurrentGrids(*map)) return;
    // A level listed past the map's rows (more names than cells) has no borders to take.
    if (mapX < 0 || mapY < 0 || mapX >= map->mapWidth || mapY >= map->mapHeight) return;
    if (!heights) {
        heights = newZeroedFloats(int64_t{kSide} * kSide);
        if (!heights) return;
    }
    const int64_t columnStride = int64_t{kLevel} * map->mapWidth + 1;
    const int64_t rowStride = int64_t{map->mapWidth} + 1;
    // Neighbours copy the same strip cells: this level's bottom row is the top row of the level
    // below, and its right column is the left column of the next, so no gap opens between them.
    for (int k = 0; k <= kLevel; ++k) {
        const int64_t x = int64_t{kLevel} * mapX + k;
        const int64_t y = int64_t{kLevel} * mapY + k;
        heights[k] = map->columnHeights[x + columnStride * mapY];
        heights[k + kSide * kLevel] = map->columnHeights[x + columnStride * (mapY + 1)];
        heights[kSide * k] = map->rowHeights[mapX + rowStride * y];
        heights[kSide * k + kLevel] = map->rowHeights[mapX + 1 + rowStride * y];
    }
    // The level's own seed makes its inside independent of the order in which levels are
    // generated. The amplitude starts one factor below that of the borders.
    TerrainRandom random{static_cast<uint32_t>(map->levelSeeds[int64_t{mapY} * map->mapWidth + mapX])};
    subdivideSquare(*this, 0, 0, kLevel, kLevel, map->levHeight * map->levChaos, map->levChaos, random);
    applyHeightRecord(0, 0, kBlocks, kBlocks);
    heightsGenerated = true;
}

// Shifts the generated surface so that block corners meet the recorded heights while the detail
// between them stays. The range is in blocks and is clipped to the level.
void TServerLevel::applyHeightRecord(int32_t bx0, int32_t by0, int32_t bw, int32_t bh) {
    if (!map || mapX < 0 || mapY < 0 || !heights || !heightRecord || !heightRecord->used) return;
    const float* record = heightRecord->heights;
    // Added in 64 bits, so a large start plus a large size cannot overflow before the clipping.
    const int32_t bxEnd = static_cast<int32_t>(std::min<int64_t>(int64_t{bx0} + bw, kBlocks));
    const int32_t byEnd = static_cast<int32_t>(std::min<int64_t>(int64_t{by0} + bh, kBlocks));
    for (int32_t bx = std::max(bx0, 0); bx < bxEnd; ++bx) {
        for (int32_t by = std::max(by0, 0); by < byEnd; ++by) {
            const float tl = record[kRecordSide * by + bx];
            const float tr = record[kRecordSide * by + bx + 1];
            const float bl = record[kRecordSide * (by + 1) + bx];
            const float br = record[kRecordSide * (by + 1) + bx + 1];
            // The last block of each direction also covers corner 64.
            const int columns = bx == kBlocks - 1 ? kBlockTiles + 1 : kBlockTiles;
            const int rows = by == kBlocks - 1 ? kBlockTiles + 1 : kBlockTiles;
            const int x0 = kBlockTiles * bx;
            const int y0 = kBlockTiles * by;
            float* corner = heights + y0 * kSide + x0;
            // Four equal samples make the block exactly flat, dropping the generated detail.
            if (tl == tr && tl == bl && tl == br) {
                for (int r = 0; r < rows; ++r) std::fill_n(corner + r * kSide, columns, tl);
                continue;
            }
            // A block reads corners that belong to its right and lower neighbours. Blocks run in
            // ascending order, so those corners are still unshifted here; in descending order the
            // differences would be 0 and leave a step at the seam.
            const float dTL = tl - corner[0];
            const float dTR = tr - corner[kBlockTiles];
            const float dBL = bl - corner[kBlockTiles * kSide];
            const float dBR = br - corner[kBlockTiles * kSide + kBlockTiles];
            for (int r = 0; r < rows; ++r) {
                // The corner differences are blended down both sides, then across. With dTL 2, dBL
                // 10 and both right differences 0, row 4 has left 6 and right 0, so column 2 rises
                // by 6 - 2 * 6 / 8 = 4.5.
                const float left = dTL + static_cast<float>(r) * (dBL - dTL) * kBlockStep;
                const float right = dTR + static_cast<float>(r) * (dBR - dTR) * kBlockStep;
                for (int c = 0; c < columns; ++c) {
                    corner[r * kSide + c] += left + static_cast<float>(c) * (right - left) * kBlockStep;
                }
            }
        }
    }
}
