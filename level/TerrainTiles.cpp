// Terrain tiles of height-mapped maps: seven height thresholds split the ground into bands, and
// the four corner heights of a tile choose a full tile of a band or a transition tile between
// two bands.
//
// Layout of the terrain tileset: 256 x 256 blocks, block b at column b div 2 and row b mod 2.
// Block b holds in its left half the full tiles of band b - 1 (block 0: ground below every
// threshold) and in its right half the transition tiles of band b. A full tile has 63 variants,
// chosen by the thousandths of the corner-height sum; other sums take a 4 x 4 pattern by the
// tile's position.
#include <cmath>

#include "base/MathUtil.h"
#include "level/TileDefinitions.h"
#include "script/TNumberArrayVar.h"
#include "script/TScriptUniverse.h"

namespace tiledefs {

double groundHeights[kGroundHeightCount] = {0, 3, 4, 5, 25, 55, 65};

namespace {

constexpr double kDefaultGroundHeights[kGroundHeightCount] = {0, 3, 4, 5, 25, 55, 65};
constexpr int kVariants = 63;

// Transition tiles by corner mask (8 top-left, 4 top-right, 2 bottom-left, 1 bottom-right: the
// corners at or above the band's threshold): column and row inside the band's half block.
struct TileCell {
    int8_t column;
    int8_t row;
};
constexpr TileCell kTransitions[16] = {
    {0, 0},  // 0: not a transition
    {0, 0}, {2, 0}, {1, 0}, {0, 2}, {0, 1}, {3, 0}, {4, 2}, {2, 2},
    {4, 0}, {2, 1}, {3, 2}, {1, 2}, {4, 1}, {3, 1}, {0, 0},  // 15: a full tile
};

}  // namespace

void resetGroundHeights() {
    TScriptUniverse* universe = currentUniverse;
    if (universe && !universe->findVar("groundheights")) {
        // The universe owns the array; the thresholds stay ours, so scripts write straight into
        // them.
        universe->addObject(new TNumberArrayVar<double>("groundheights", groundHeights, kGroundHeightCount));
    }
    for (int i = 0; i < kGroundHeightCount; ++i) groundHeights[i] = kDefaultGroundHeights[i];
}

Point2I getHeightTerrainTile(float topLeft, float topRight, float bottomLeft, float bottomRight, int32_t px,
                             int32_t py) {
    int64_t x = 0;
    int64_t y = 0;
    for (int band = kGroundHeightCount - 1; band >= 0; --band) {
        const double threshold = groundHeights[band];
        const int mask = (topLeft >= threshold ? 8 : 0) + (topRight >= threshold ? 4 : 0) +
                         (bottomLeft >= threshold ? 2 : 0) + (bottomRight >= threshold ? 1 : 0);
        if (mask == 0) continue;
        if (mask != 15) {
            const TileCell cell = kTransitions[mask];
            return {(cell.column + (band / 2) * 16) * 16 + 128, (cell.row + (band % 2) * 16) * 16};
        }
        x = ((band + 1) / 2) * 256;
        y = ((band + 1) % 2) * 256;
        break;
    }
    // A full tile: the thousandths of the corner sum pick the variant.
    const float sum = topLeft + topRight + bottomLeft + bottomRight;
    const double fraction = sum - std::floor(sum + 0.0001);
    // Saturated: a NaN or infinite height gives 0 rather than an undefined conversion.
    const int32_t thousandths = saturateToInt32(std::floor(fraction * 1000 + 0.0001)) % 256;
    if (thousandths < kVariants) {
        const int32_t variant = thousandths + 1;
        x += (variant % 8) * 16;
        y += (variant / 8) * 16;
    } else {
        x += int64_t{px} * 16;
        y += int64_t{py} * 16 + 64;
    }
    return {saturateInt64ToInt32(x), saturateInt64ToInt32(y)};
}

}  // namespace tiledefs
