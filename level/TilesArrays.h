// The two-dimensional script arrays over a level's tiles: TTilesVar (a level's member "tiles",
// the board at world-map positions) and TLayerTilesVar (a layer's member "tiles"). They hold no
// tiles: each cell operation reads or writes the tile numbers of the level or layer that owns
// the array, which outlives it.
//
// Tile numbers written from scripts: a number is taken as floor(value + 0.0001), a text by the
// text-to-integer rules; either keeps its low 16 bits. Cells outside every level are no error:
// reads give the default tile (board) or -1 (layers), writes are dropped.
//
// Game thread only.
#pragma once

#include <cstdint>

#include "script/TDoubleArrayVar.h"

class TServerLevel;
class TTilesLayer;

// The board of a level as a script array at world-map positions. Only code that acts for a
// player (a script player is set) can touch it: otherwise reads give 0 or "" and writes do
// nothing.
class TTilesVar : public TDoubleArrayVar {
public:
    TTilesVar(TServerLevel* level, const TString& name);
    ~TTilesVar() override;

    // Through the local player's neighbourhood first, then the level's own board.
    double getArrayCellFloat2(int x, int y) override;
    TString getArrayCellString2(int x, int y) override;
    void setArrayCellFloat2(int x, int y, double value) override;
    void setArrayCellString2(int x, int y, const TString& value) override;

    TServerLevel* level;

private:
    void writeTile(int x, int y, int16_t tile);
};

// One layer's tiles as a script array. On a world map (mapFlag) the cells are world positions
// through the local player's neighbourhood, and a write grows the level it lands in to that
// layer; elsewhere the cells are the layer's own 0..63.
class TLayerTilesVar : public TDoubleArrayVar {
public:
    TLayerTilesVar(TTilesLayer* layer, const TString& name);
    ~TLayerTilesVar() override;

    double getArrayCellFloat2(int x, int y) override;
    TString getArrayCellString2(int x, int y) override;
    void setArrayCellFloat2(int x, int y, double value) override;
    void setArrayCellString2(int x, int y, const TString& value) override;

    TTilesLayer* layer;
    // Taken when the array is made: whether the layer's level was a world map then.
    bool mapFlag;

private:
    // The tile of a cell, or -1 when no level holds it.
    int32_t readTile(int x, int y);
    void writeTile(int x, int y, int16_t tile);
};

// A script number as a tile: floor(value + 0.0001), its low 16 bits (saturated first, NaN 0).
int16_t tileFromNumber(double value);
// A script text as a tile: its integer value ("" -1, "true" 1, hexadecimal after "0x", a
// non-number -1), its low 16 bits.
int16_t tileFromText(const TString& value);
