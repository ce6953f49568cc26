// Map exploration: while automapping is on, what the view shows is painted into the map's part
// pictures (56 x 56 pixels a level, so a tile is 56/64 of a pixel), one sample of each tile's
// tileset square a pixel, and the part left behind is saved when the view moves on to another.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "base/MathUtil.h"
#include "base/TStringList.h"
#include "client/SessionState.h"
#include "client/settings/ClientOptions.h"
#include "graphics/ImageCache.h"
#include "graphics/TDrawingPanelPort.h"
#include "graphics/TPanelInterface.h"
#include "graphics/images/TBitmap.h"
#include "level/LevelQueries.h"
#include "level/TServerLevel.h"
#include "level/TTilesLayer.h"
#include "level/TileDefinitions.h"
#include "player/TPlayer.h"
#include "scriptlib/MRandomLCG.h"
#include "scriptlib/RandomGenerators.h"
#include "view/PlayerView.h"

namespace map_exploration {
namespace {

constexpr int kLevelSide = TServerLevel::kSize;
constexpr int kPartSide = 56;
constexpr int kTilePixels = 16;
constexpr int kBlock = 4;
// Positions a hair below a whole tile count as that tile.
constexpr double kNudge = 0.0001;
// The view must move this many tiles in one direction before it is painted again.
constexpr int kRepaintDistance = 8;
// Water shading: full darkening from this depth on, and how strongly shallow water lightens.
constexpr double kDeepWater = 8;
constexpr int kDeepDarkening = 192;
constexpr int kDarkeningPerTile = 24;
constexpr int kWaterBlue = 240;
constexpr int kLightestDarkening = -15;
// Land shading: the slope plus this, within 0 .. kMaxShade.
constexpr int kShadeBase = 32;
constexpr int kMaxShade = 63;

int32_t modLevel(int32_t a) {
    const int32_t r = a % kLevelSide;
    return r < 0 ? r + kLevelSide : r;
}

int32_t floorNudged(double value) {
    return saturateToInt32(std::floor(value + kNudge));
}

// The tile count that covers a side of pixels: a quotient within 0.0001 above a whole number
// counts as that number.
int64_t tilesCovering(int32_t pixels) {
    const double tiles = static_cast<double>(pixels) / kTilePixels;
    const double whole = std::floor(tiles);
    return static_cast<int64_t>(tiles - whole < kNudge ? whole : whole + 1);
}

// One tileset sample: the image holding the square, remembered between pixels (neighbouring
// tiles mostly share a tileset; the name is the tile definitions' own, so its address tells it).
struct TilesetSampler {
    const TString* lastImage = nullptr;
    const TBitmap* bitmap = nullptr;
    // The bitmap's pixels when they are plain RGB or RGBA (read here directly), else null.
    const uint8_t* direct = nullptr;
    int directBytes = 0;
    MRandomLCG& random = globalRandomGenerator();

    // The pixel of the square at a random offset inside its 16 x 16 pixels (one draw gives both,
    // x in the low bits); false without an image.
    bool sample(int32_t sx, int32_t sy, uint8_t& r, uint8_t& g, uint8_t& b) {
        const TString& image = tiledefs::getTileDefImage(sx, sy);
        if (image.isEmpty()) return false;
        if (&image != lastImage) {
            lastImage = &image;
            bitmap = getImageBitmap(image, false);
            direct = nullptr;
            if (bitmap && bitmap->data && (bitmap->format == kRgbFormat || bitmap->format == kRgbaFormat)) {
                directBytes = bitmap->format == kRgbFormat ? 3 : 4;
                direct = bitmap->data + bitmap->levelOffsets[0];
            }
        }
        const uint32_t draw = random.randI();
        const int64_t x = int64_t{sx} + draw % kTilePixels;
        const int64_t y = int64_t{sy} + (draw / kTilePixels) % kTilePixels;
        r = g = b = 0;
        // A square outside the image reads black, as a pixel outside any image does.
        if (!bitmap || x < 0 || y < 0 || x >= bitmap->width || y >= bitmap->height) return true;
        if (direct) {
            const uint8_t* p = direct + directBytes * (y * bitmap->width + x);
            r = p[0];
            g = p[1];
            b = p[2];
            return true;
        }
        uint8_t a = 0;
        bitmap->getPixel(static_cast<unsigned>(x), static_cast<unsigned>(y), r, g, b, a);
        return true;
    }

    static constexpr int kRgbFormat = 2;
    static constexpr int kRgbaFormat = 3;
};

uint8_t darken(uint8_t channel, int m) {
    if (m > channel) return 0;
    return static_cast<uint8_t>(std::min(channel - m, 255));
}

}  // namespace
}  // namespace map_exploration

void PlayerView::updateMapExploration() {
    using namespace map_exploration;
    TServerLevel* map = player_.candidateMap;
    if (!clientOptions().automapping || player_.playState == PlayState::menuOpen || !player_.level || !map ||
        !map->mapParts || !map->mapPartsEnabled || map->mapWidth <= 0 || map->mapHeight <= 0)
        return;
    const int32_t index = indexOfLevelFileName(player_.level->fileName, map->levelNames);
    if (index < 0) return;
    const int32_t column = index % map->mapWidth;
    const int32_t row = index / map->mapWidth;

    const int64_t mapViewX = int64_t{floorNudged(player_.viewOriginX)} + int64_t{kLevelSide} * column;
    const int64_t mapViewY = int64_t{floorNudged(player_.viewOriginY)} + int64_t{kLevelSide} * row;
    if (std::llabs(mapViewX - map->mapViewX) < kRepaintDistance &&
        std::llabs(mapViewY - map->mapViewY) < kRepaintDistance)
        return;

    const int32_t lastColumn = map->mapViewColumn;
    const int32_t lastRow = map->mapViewRow;
    map->mapViewX = saturateInt64ToInt32(mapViewX);
    map->mapViewY = saturateInt64ToInt32(mapViewY);
    map->mapViewColumn = column;
    map->mapViewRow = saturateInt64ToInt32(mapViewY / kLevelSide);

    const int64_t originX = mapViewX * kPartSide / kLevelSide;
    const int64_t originY = mapViewY * kPartSide / kLevelSide;
    const int64_t width = tilesCovering(player_.viewWidth) * kPartSide / kLevelSide;
    const int64_t height = tilesCovering(player_.viewHeight) * kPartSide / kLevelSide;
    // A view is at most a screen wide; anything larger is a broken view, not a region to paint.
    constexpr int64_t kMaxRegion = kMaxDrawingPanelSide;
    std::vector<uint8_t> pixels;
    if (width > 0 && height > 0 && width <= kMaxRegion && height <= kMaxRegion) {
        pixels.assign(static_cast<size_t>(width * height * 3), 0);

        const bool heightsAround = localGround() == LocalGround::shaped;
        const int64_t levelColumn = player_.level->mapX;
        const int64_t levelRow = player_.level->mapY;
        TilesetSampler sampler;
        // The tile column of each picture column, and the board of the player_.level last sampled.
        std::vector<int32_t> columns(static_cast<size_t>(width));
        for (int64_t i = 0; i < width; ++i)
            columns[size_t(i)] = floorNudged(
                static_cast<double>(i * player_.viewWidth / (kTilePixels * width)) + player_.viewOriginX);
        TServerLevel* lastLevel = nullptr;
        const int16_t* tiles = nullptr;
        bool shaded = false;
        for (int64_t j = 0; j < height; ++j) {
            const int32_t ty0 = floorNudged(
                static_cast<double>(j * player_.viewHeight / (kTilePixels * height)) + player_.viewOriginY);
            uint8_t* out = pixels.data() + j * width * 3;
            for (int64_t i = 0; i < width; ++i, out += 3) {
                const int32_t tx = columns[size_t(i)];
                int32_t ty = ty0;
                if (heightsAround) {
                    const double ground = getGroundHeight(tx + double{kLevelSide} * player_.mapLevelX,
                                                          ty0 + double{kLevelSide} * player_.mapLevelY);
                    ty = saturateInt64ToInt32(int64_t{ty0} + floorNudged(ground));
                }
                TServerLevel* tileLevel = player_.getLevelAtTile(tx, ty);
                if (!tileLevel) continue;
                if (tileLevel != lastLevel) {
                    lastLevel = tileLevel;
                    TTilesLayer* board = tileLevel->layerAt(0);
                    tiles = board ? board->tiles : nullptr;
                    shaded = tileLevel->usesHeightMap();
                }
                if (!tiles) continue;
                const int32_t code = tiles[modLevel(tx) + kLevelSide * modLevel(ty)];
                Point2I square = tiledefs::tilesetPosition(code);
                uint8_t r, g, b;
                if (shaded) {
                    const int32_t cornerX = saturateInt64ToInt32(tx + kLevelSide * levelColumn);
                    const int32_t cornerY = saturateInt64ToInt32(ty + kLevelSide * levelRow);
                    float heights[4];
                    getTileCornerHeights(cornerX, cornerY, heights);
                    if (square.x == 0 && square.y == 0) {
                        square =
                            tiledefs::getHeightTerrainTile(heights[0], heights[1], heights[2], heights[3],
                                                           tx & (kBlock - 1), ty & (kBlock - 1));
                    }
                    if (!sampler.sample(square.x, square.y, r, g, b)) continue;
                    const double depth = waterheight - heights[0];
                    if (depth > 0) {
                        int m = kDeepDarkening;
                        if (depth < kDeepWater) {
                            m = static_cast<int>(kDarkeningPerTile * depth);
                            if (depth < 1) m += static_cast<int>(kDeepDarkening * depth - kDeepDarkening);
                        }
                        out[0] = darken(r, m);
                        out[1] = darken(g, m);
                        out[2] = m < kLightestDarkening ? 255 : static_cast<uint8_t>(kWaterBlue - m);
                    } else {
                        // Only land is shaded by the slope.
                        float gradients[4];
                        getTileHeightGradients(cornerX, cornerY, gradients);
                        const double slope = std::isfinite(gradients[0]) ? std::trunc(gradients[0]) : 0.0;
                        const int shade =
                            static_cast<int>(std::clamp(slope + kShadeBase, 0.0, double{kMaxShade}));
                        out[0] = darken(r, shade);
                        out[1] = darken(g, shade);
                        out[2] = darken(b, shade);
                    }
                } else {
                    if (!sampler.sample(square.x, square.y, r, g, b)) continue;
                    out[0] = r;
                    out[1] = g;
                    out[2] = b;
                }
            }
        }

        // Into every part the region overlaps, inside the map's grid.
        const int64_t firstColumn = std::max<int64_t>(0, originX / kPartSide);
        const int64_t endColumn =
            std::min<int64_t>(map->mapWidth, (originX + width + kPartSide - 1) / kPartSide);
        const int64_t firstRow = std::max<int64_t>(0, originY / kPartSide);
        const int64_t endRow =
            std::min<int64_t>(map->mapHeight, (originY + height + kPartSide - 1) / kPartSide);
        const int pitch = static_cast<int>(width * 3);
        for (int64_t k = firstColumn; k < endColumn; ++k) {
            for (int64_t q = firstRow; q < endRow; ++q) {
                const int64_t left = std::max(originX, k * kPartSide);
                const int64_t top = std::max(originY, q * kPartSide);
                const int64_t right = std::min(originX + width, (k + 1) * kPartSide);
                const int64_t bottom = std::min(originY + height, (q + 1) * kPartSide);
                if (right <= left || bottom <= top) continue;
                auto* panel = dynamic_cast<TDrawingPanelPort*>(
                    map->getMapPartImage(static_cast<int32_t>(k), static_cast<int32_t>(q), false));
                if (!panel) continue;
                const int w = static_cast<int>(right - left);
                const int h = static_cast<int>(bottom - top);
                drawPixelsOnPanel(panel, static_cast<int>(left - k * kPartSide),
                                  static_cast<int>(top - q * kPartSide), w, h,
                                  static_cast<int>(left - originX), static_cast<int>(top - originY), w, h,
                                  pixels.data(), 24, pitch);
            }
        }
    }

    if (lastColumn >= 0 && lastRow >= 0 && (lastColumn != map->mapViewColumn || lastRow != map->mapViewRow))
        map->saveMapPartImage(lastColumn, lastRow);
}
