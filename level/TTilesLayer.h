// TTilesLayer: one tile layer of a level. Layer 0 is the board; further layers lie above it with
// their own drawing offset, height offset, colour and effect mode. Holds its 64 x 64 tile
// numbers (index x + 64 y; -1 is no tile) and shows them to scripts as its member "tiles" (a
// TLayerTilesVar, level/TilesArrays.h).
//
// Game thread only.
#pragma once

#include <cstdint>

#include "script/TKelnoVar.h"

class TServerLevel;

class TTilesLayer : public TKelnoVar {
public:
    static constexpr int kTileCount = 4096;

    // Layer index of the level; the board (index 0) starts with every tile 0, other layers with
    // every tile -1.
    TTilesLayer(TServerLevel* level, int32_t index);
    ~TTilesLayer() override;

    // The script table; made on first use, lives as long as the process.
    static TProperties* table();

    TServerLevel* level;
    int32_t layerindex;
    int16_t tiles[kTileCount];
    float x = 0;
    float y = 0;
    float z = 0;
    float red = 1;
    float green = 1;
    float blue = 1;
    float alpha = 1;
    int32_t effectMode = 1;
};

// The level's member "tiles": the board as a two-dimensional script array (a native object the
// level's variables own).
TKelnoVar* newLevelTilesVar(TServerLevel* level);

// Registers the script tables of the tile layer and its arrays.
void registerTilesLayers();
