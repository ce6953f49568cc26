/*
 * Lets scripts read and write level tiles through two array classes that keep only a pointer to
 * their level or layer. Numeric and text accessors of a class share one path to the tiles, and
 * written values are first cut to 16 bits. TTilesVar leaves positions to the level, while
 * TLayerTilesVar goes through the level on a world map and straight to the layer's own tiles
 * elsewhere.
 */
#include "level/TilesArrays.h"

#include "level/LocalView.h"
#include "level/TServerLevel.h"
#include "level/TTilesLayer.h"
#include "script/ScriptConversions.h"
#include "script/TScriptMachine.h"

namespace {

// Wraps instead of clamping: 65535 becomes -1 and 65536 becomes 0.
int16_t lowBits(int32_t value) {
    return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(value) & 0xFFFFu));
}

bool insideLevel(int x, int y) {
    return x >= 0 && x < TServerLevel::kSize && y >= 0 && y < TServerLevel::kSize;
}

// Whether some level answers for a world position: a level of the local player's
// neighbourhood, else the level itself inside 0..63.
bool levelCovers(TServerLevel* level, int x, int y) {
    // World positions become offsets from the view's grid cell: with gridColumn 2, x = 130 gives
    // 2. The 64-bit arithmetic keeps extreme script coordinates from overflowing.
    LocalView view;
    if (localView(view) && neighbourhoodLevelAt(view, int64_t{x} - 64 * int64_t{view.gridColumn},
                                                int64_t{y} - 64 * int64_t{view.gridRow})) {
        return true;
    }
    return !level->ownerObject && insideLevel(x, y);
}

void markNative(TKelnoVar* array) {
    array->objectKind = TKelnoVar::objectNative;
    array->valueKind = TKelnoVar::valueObject;
    array->text = array->name;
    array->textValid = 1;
}

}  // namespace

int16_t tileFromNumber(double value) {
    return lowBits(scriptNumberToInt(value));
}

int16_t tileFromText(const TString& value) {
    return lowBits(value.toInt());
}

// --- the board at world positions ---------------------------------------------------------------

TTilesVar::TTilesVar(TServerLevel* level, const TString& name)
    : TDoubleArrayVar(name, CellKind::number), level(level) {
    markNative(this);
}

TTilesVar::~TTilesVar() = default;

double TTilesVar::getArrayCellFloat2(int x, int y) {
    // This 0 looks the same as tile number 0 to a script; the text accessor returns "" instead.
    if (!currentPlayer.get() || !level) return 0;
    return level->getTileAt(x, y);
}

TString TTilesVar::getArrayCellString2(int x, int y) {
    if (!currentPlayer.get() || !level) return TString();
    return TString(static_cast<int>(level->getTileAt(x, y)));
}

void TTilesVar::setArrayCellFloat2(int x, int y, double value) {
    writeTile(x, y, tileFromNumber(value));
}

void TTilesVar::setArrayCellString2(int x, int y, const TString& value) {
    writeTile(x, y, tileFromText(value));
}

void TTilesVar::writeTile(int x, int y, int16_t tile) {
    if (!currentPlayer.get() || !level) return;
    level->setTileAt(0, x, y, tile, false);
}

// --- one layer ----------------------------------------------------------------------------------

TLayerTilesVar::TLayerTilesVar(TTilesLayer* layer, const TString& name)
    : TDoubleArrayVar(name, CellKind::number),
      layer(layer),
      mapFlag(layer && layer->level && layer->level->isMap) {
    // mapFlag is true only if the layer had a level, which is why readTile and writeTile use
    // layer->level unchecked on that path.
    markNative(this);
}

TLayerTilesVar::~TLayerTilesVar() = default;

// Callers must have ruled out a null layer.
int32_t TLayerTilesVar::readTile(int x, int y) {
    if (mapFlag) {
        TServerLevel* level = layer->level;
        // Above the board the lookup answers -1 by itself; the board would answer the default
        // tile, which a layer array does not show.
        if (layer->layerindex == 0 && !levelCovers(level, x, y)) return -1;
        return level->getLayerTileAt(layer->layerindex, x, y);
    }
    if (!insideLevel(x, y)) return -1;
    // Tiles lie row by row: column 3 of row 2 is index 131.
    return layer->tiles[x + TServerLevel::kSize * y];
}

double TLayerTilesVar::getArrayCellFloat2(int x, int y) {
    if (!layer) return 0;
    return readTile(x, y);
}

TString TLayerTilesVar::getArrayCellString2(int x, int y) {
    if (!layer) return TString();
    return TString(static_cast<int>(readTile(x, y)));
}

void TLayerTilesVar::setArrayCellFloat2(int x, int y, double value) {
    writeTile(x, y, tileFromNumber(value));
}

void TLayerTilesVar::setArrayCellString2(int x, int y, const TString& value) {
    writeTile(x, y, tileFromText(value));
}

void TLayerTilesVar::writeTile(int x, int y, int16_t tile) {
    if (!layer) return;
    if (mapFlag) {
        layer->level->setTileAt(layer->layerindex, x, y, tile, true);
        return;
    }
    // Without the bounds check, x = 64 in row 0 would overwrite the first tile of row 1.
    if (insideLevel(x, y)) layer->tiles[x + TServerLevel::kSize * y] = tile;
}
