// Generated terrain of world maps: the border heights of a map's levels and the 65 x 65
// tile-corner heights of each member level, drawn from the map's seeds so that every client
// makes the same ground bit for bit. The grids themselves are TServerLevel fields; the member
// functions that fill them (allocateMapHeights, generateHeights, applyHeightRecord) live in
// TerrainHeights.cpp beside these helpers.
//
// Game thread only.
#pragma once

#include <cstdint>

class TServerLevel;
struct LevelHeightRecord;

// The terrain's own random sequence. It steps as the engine's generator does (seed x 134775813
// + 1 on 32 bits, the new seed x 2^-32), so equal seeds give the same terrain everywhere, but it
// is private: generating a level neither reseeds nor advances the sequence scripts draw from.
struct TerrainRandom {
    uint32_t seed = 0;
    double next();
};

// Midpoint displacement along the straight run of cells from (x0, y0) to (x1, y1) of a grid
// with rowStride cells a row; both end cells must be set. Each halving displaces the midpoint by
// up to +-amplitude, then scales the amplitude by factor.
void subdivideLine(float* grid, int32_t rowStride, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                   double amplitude, double factor, TerrainRandom& random);
// Midpoint displacement of the rectangle (x0, y0)-(x1, y1) of a level's 65 x 65 grid, whose
// edges must be set.
void subdivideSquare(TServerLevel& level, int32_t x0, int32_t y0, int32_t x1, int32_t y1, double amplitude,
                     double factor, TerrainRandom& random);
// Fills a record from the level's grid (every eighth corner), zeros when it has none; not used.
void sampleHeightRecord(LevelHeightRecord& record, TServerLevel& level);
