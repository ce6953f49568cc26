#include <cmath>

#include "base/MathUtil.h"
#include "level/LocalView.h"
#include "level/TServerLevel.h"
#include "level/TTilesLayer.h"
#include "level/TileTypes.h"

int32_t tilesetType = 0;

namespace {

// The tile of a layer of the level that holds a map position: the local player's neighbourhood
// first, then this level's own layer inside 0..63. False when no level holds it; tile is -1
// when the level found has no such layer.
bool tileOfLayer(TServerLevel* self, int32_t layer, double x, double y, int32_t& tile) {
    // Truncation toward zero would read column 0 for x in (-1, 0) where every other query reads
    // the left neighbour: positions are floored.
    const int64_t column = saturateToInt32(std::floor(x));
    const int64_t row = saturateToInt32(std::floor(y));
    LocalView view;
    if (localView(view)) {
        if (TServerLevel* level = neighbourhoodLevelAt(view, column - 64 * int64_t{view.gridColumn},
                                                       row - 64 * int64_t{view.gridRow})) {
            TTilesLayer* tiles = level->layerAt(layer);
            tile = tiles ? tiles->tiles[(column & 63) + 64 * (row & 63)] : -1;
            return true;
        }
    }
    if (!self->ownerObject && x >= 0 && x < 64 && y >= 0 && y < 64) {
        TTilesLayer* tiles = self->layerAt(layer);
        tile = tiles ? tiles->tiles[column + 64 * row] : -1;
        return true;
    }
    return false;
}

}  // namespace

int32_t TServerLevel::getTileAt(double x, double y) {
    int32_t tile = 0;
    return tileOfLayer(this, 0, x, y, tile) ? tile : defaultTile();
}

int32_t TServerLevel::getLayerTileAt(int32_t layer, double x, double y) {
    int32_t tile = 0;
    if (tileOfLayer(this, layer, x, y, tile)) return tile;
    return layer == 0 ? defaultTile() : -1;
}
