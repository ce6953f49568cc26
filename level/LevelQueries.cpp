#include "level/LevelQueries.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "anim/TBSPTree.h"
#include "anim/TKaniObject.h"
#include "anim/TLevelObject.h"
#include "base/MathUtil.h"
#include "client/SessionState.h"
#include "client/hooks.h"
#include "level/LocalView.h"
#include "level/TServerLevel.h"
#include "level/TTilesLayer.h"
#include "level/TileTypes.h"
#include "script/hooks.h"
#include "scriptlib/Geometry.h"

namespace {

constexpr int kSize = TServerLevel::kSize;
// Added before rounding a position down to its cell, so that a position a hair below a tile
// border (a sum of steps) counts as the tile it was meant to reach.
constexpr double kCellNudge = 0.0001;
// Water this much above the ground floods it.
constexpr double kFloodDepth = 0.3;
// The type read where a type test is skipped (kind 5, a missing tile).
constexpr int kNoType = -1;

// The cell of a position. Positions are floored: truncation toward zero would read column 0 for
// x in (-1, 0), where the left neighbour lies. NaN reads as 0 and far positions saturate, as
// saturateToInt32 does; the common case stays inline on the hot path. There it truncates and
// steps down below a negative fraction: the same cell as floor, without the library call that a
// processor without a rounding instruction makes of floor (about a third of a tile read).
inline int64_t cellOf(double position) {
    if (position >= -2147483648.0 && position < 2147483648.0) {
        const auto truncated = static_cast<int64_t>(position);
        return truncated - (static_cast<double>(truncated) > position ? 1 : 0);
    }
    return saturateToInt32(std::floor(position));
}

// The layer of that index, or null (read inline: every wall test walks the layers).
inline TTilesLayer* layerOf(const TServerLevel* level, int32_t layer) {
    return static_cast<TTilesLayer*>(level->tileLayers.get(layer));
}

inline bool isWaterType(int type) {
    return type == tiletypes::kWater || type == tiletypes::kLava;
}

inline bool isWallType(int type) {
    return type == tiletypes::kBed || type >= tiletypes::kFirstWall;
}

// Where a map position's tiles are: the level that holds it (the local player's neighbourhood
// first, then the queried level's own board inside 0..63) and the cell in it.
struct TileSpot {
    TServerLevel* level = nullptr;
    int index = 0;
};

// The cell of a map position and whether the position lies on a level's own board (0..63 on
// both axes; never for NaN). Found before the local player's view is asked, so that the
// position is not kept across the calls that asking makes.
struct MapCell {
    int64_t column = 0;
    int64_t row = 0;
    bool onBoard = false;
};

[[gnu::always_inline]] inline MapCell cellAt(double x, double y) {
    return {cellOf(x), cellOf(y), x >= 0 && x < kSize && y >= 0 && y < kSize};
}

// Inline into every query: a tile query is little more than this lookup.
[[gnu::always_inline]] inline TileSpot locate(TServerLevel* self, const LocalView* view,
                                              const MapCell& cell) {
    if (view) {
        if (TServerLevel* level = neighbourhoodLevelAt(*view, cell.column - kSize * int64_t{view->gridColumn},
                                                       cell.row - kSize * int64_t{view->gridRow})) {
            return {level, static_cast<int>((cell.column & 63) + kSize * (cell.row & 63))};
        }
    }
    if (!self->ownerObject && cell.onBoard) return {self, static_cast<int>(cell.column + kSize * cell.row)};
    return {};
}

[[gnu::always_inline]] inline TileSpot locate(TServerLevel* self, const LocalView* view, double x, double y) {
    return locate(self, view, cellAt(x, y));
}

// The tile of a layer at a spot; -1 where the level has no such layer, and outside every level
// the default tile on layer 0 and -1 above it.
inline int32_t tileAt(const TileSpot& spot, int32_t layer) {
    if (!spot.level) return layer == 0 ? defaultTile() : -1;
    TTilesLayer* tiles = layerOf(spot.level, layer);
    return tiles ? tiles->tiles[spot.index] : -1;
}

[[gnu::always_inline]] inline const LocalView* currentView(LocalView& storage) {
    return localView(storage) ? &storage : nullptr;
}

inline bool localLevelUsesHeights(const LocalView* view) {
    return view && view->level && view->level->usesHeightMap();
}

// Whether a map position lies inside the owner's shape rectangle.
bool insideOwnerShape(TKaniObject* owner, double x, double y) {
    RectD rect;
    if (!clientActors().npcShapeRect(owner, rect)) return false;
    return x >= rect.x && x < rect.x + rect.width && y >= rect.y && y < rect.y + rect.height;
}

// The first non-zero shape type of the NPCs that a shape tree lists for the cell of a position.
int shapeTypeInTreeWalk(TBSPTree* tree, double x, double y);

// Most levels have no NPC with a shape: an empty tree answers inline, before an iterator is made.
inline int shapeTypeInTree(TBSPTree* tree, double x, double y) {
    if (!tree || tree->itemsBelow == 0) return 0;
    return shapeTypeInTreeWalk(tree, x, y);
}

int shapeTypeInTreeWalk(TBSPTree* tree, double x, double y) {
    const auto column = static_cast<int32_t>(cellOf(x + kCellNudge));
    const auto row = static_cast<int32_t>(cellOf(y + kCellNudge));
    TBSPTreeIterator items;
    items.start(tree, column, row, 1, 1);
    while (items.hasMore()) {
        if (auto* npc = static_cast<TKaniObject*>(items.next())) {
            if (int type = clientActors().npcShapeTileType(npc, x, y)) return type;
        }
    }
    return 0;
}

inline int objectTileType(TServerLevel* self, const LocalView* view, double x, double y) {
    if (!view) return 0;
    TServerLevel* map = localPlayerMap(*view);
    if (!map) return shapeTypeInTree(self->shapeTree, x, y);
    if (int type = shapeTypeInTree(map->shapeTree, x, y)) return type;
    if (self == view->level || self == map) return 0;
    return shapeTypeInTree(self->shapeTree, x, y);
}

// The type the water and ground-effect tests read: as getTileTypeAt, except that kind 5 and a
// missing tile give no type at all.
[[gnu::always_inline]] inline int waterTestType(TServerLevel* self, const LocalView* view, double x, double y,
                                                const MapCell& cell) {
    if (self->ownerObject) return clientActors().npcShapeTileType(self->ownerObject, x, y);
    const int objectType = objectTileType(self, view, x, y);
    if (objectType >= tiletypes::kFirstShapeType) return objectType;
    if (tilesetType == tiletypes::kUntypedKind) return kNoType;
    const int32_t tile = tileAt(locate(self, view, cell), 0);
    return tile < 0 ? kNoType : tileTypeOf(tile);
}

[[gnu::always_inline]] inline int waterTestType(TServerLevel* self, const LocalView* view, double x,
                                                double y) {
    return waterTestType(self, view, x, y, cellAt(x, y));
}

// Corner heights of a map tile as seen from a view (all 0 where no level with heights holds it).
void cornerHeights(const LocalView* view, int64_t tileX, int64_t tileY, float corners[4]) {
    corners[0] = corners[1] = corners[2] = corners[3] = 0;
    if (!localLevelUsesHeights(view)) return;
    const int64_t relativeX = tileX - kSize * int64_t{view->gridColumn};
    const int64_t relativeY = tileY - kSize * int64_t{view->gridRow};
    TServerLevel* level = neighbourhoodLevelAt(*view, relativeX, relativeY);
    // A map's grid is one of level corners, not of tile corners.
    if (!level || !level->heights || level->isMap) return;
    const float* h = level->heights;
    const int a = static_cast<int>(tileX & 63);
    const int b = static_cast<int>(tileY & 63);
    const int i = a + TServerLevel::kHeightSide * b;
    corners[0] = h[i];
    corners[1] = h[i + 1];
    corners[2] = h[i + TServerLevel::kHeightSide];
    corners[3] = h[i + TServerLevel::kHeightSide + 1];
    // Rows meet the level above and below halfway; columns are left as they are.
    constexpr int kLastRow = TServerLevel::kHeightSide * (TServerLevel::kHeightSide - 1);
    if (b == 0) {
        TServerLevel* above = neighbourhoodLevelAt(*view, relativeX, relativeY - 1);
        if (above && above != level && above->heights && !above->isMap) {
            corners[0] = (corners[0] + above->heights[a + kLastRow]) / 2;
            corners[1] = (corners[1] + above->heights[a + kLastRow + 1]) / 2;
        }
    } else if (b == 63) {
        TServerLevel* below = neighbourhoodLevelAt(*view, relativeX, relativeY + 1);
        if (below && below != level && below->heights && !below->isMap) {
            corners[2] = (corners[2] + below->heights[a]) / 2;
            corners[3] = (corners[3] + below->heights[a + 1]) / 2;
        }
    }
}

float groundHeight(const LocalView* view, double x, double y) {
    if (!localLevelUsesHeights(view)) return 0;
    const int64_t tileX = cellOf(x);
    const int64_t tileY = cellOf(y);
    float corners[4];
    cornerHeights(view, tileX, tileY, corners);
    const auto fx = static_cast<float>(x - static_cast<double>(tileX));
    const auto fy = static_cast<float>(y - static_cast<double>(tileY));
    const float left = corners[0] + (corners[2] - corners[0]) * fy;
    const float right = corners[1] + (corners[3] - corners[1]) * fy;
    const float height = left + (right - left) * fx;
    return std::isfinite(height) ? height : 0.0f;
}

// The ground under a view whose level uses heights. The view comes as a copy: a query's view then
// stays in registers on the flat ground most levels have, and is stored only on this path.
[[gnu::noinline]] float shapedGroundHeight(LocalView view, double x, double y) {
    return groundHeight(&view, x, y);
}

inline bool floodedAt(const LocalView* view, double x, double y) {
    // Flat ground (no level with heights under the view) reads 0 without the lookup.
    return waterheight - kFloodDepth >=
           (localLevelUsesHeights(view) ? shapedGroundHeight(*view, x, y) : 0.0f);
}

[[gnu::always_inline]] inline bool waterAt(TServerLevel* self, const LocalView* view, double x, double y,
                                           const MapCell& cell) {
    return isWaterType(waterTestType(self, view, x, y, cell)) || floodedAt(view, x, y);
}

[[gnu::always_inline]] inline bool waterAt(TServerLevel* self, const LocalView* view, double x, double y) {
    return waterAt(self, view, x, y, cellAt(x, y));
}

// The type table of the current tileset kind, or null for the kind without types: a walk over
// the layers chooses it once instead of at every tile (tileTypeOf, the same answers).
inline const uint8_t* typeTableOfKind() {
    if (tilesetType == tiletypes::kUntypedKind) return nullptr;
    return tilesetType == 0 ? tileTypesOfKind0.data() : tileTypesOfKinds1And2.data();
}

// tileTypeOf through a table typeTableOfKind chose: 22 (a wall, as a missing tile reads) for a
// number outside 0..4095.
inline bool isWallTile(const uint8_t* types, int32_t tile) {
    return static_cast<uint32_t>(tile) >= static_cast<uint32_t>(tiletypes::kTableSize) ||
           isWallType(types[tile]);
}

[[gnu::always_inline]] inline bool blockingTileAt(TServerLevel* self, const LocalView* view, double x,
                                                  double y, const MapCell& cell) {
    if (self->ownerObject) {
        TKaniObject* owner = self->ownerObject;
        return !insideOwnerShape(owner, x, y) ||
               clientActors().npcShapeTileType(owner, x, y) >= tiletypes::kFirstWall;
    }
    const TileSpot spot = locate(self, view, cell);
    const uint8_t* types = typeTableOfKind();
    if (!types) {
        // Without types only the loaded levels of the neighbourhood are open ground; with no
        // local player there is no neighbourhood, so everything blocks.
        if (!view || tileAt(spot, 0) < 0) return true;
        return !neighbourhoodLevelAt(*view, cell.column - kSize * int64_t{view->gridColumn},
                                     cell.row - kSize * int64_t{view->gridRow});
    }
    const int layers = self->getLayerCount();
    if (!spot.level) {
        // Outside every level: the default tile on layer 0, nothing above it.
        if (layerOf(self, 0)->z > 0) return false;
        return isWallTile(types, defaultTile());
    }
    // The walk takes the queried level's count and raised layers, and the tiles of the level that
    // holds the position (which may have fewer layers: a missing one reads -1).
    const TList& own = self->tileLayers;
    const TList& held = spot.level->tileLayers;
    const int heldLayers = held.count();
    for (int layer = 0; layer < layers; ++layer) {
        // Raised layers and everything above them are roofs and bridges, never walls.
        if (static_cast<const TTilesLayer*>(own.get(layer))->z > 0) return false;
        const auto* tiles = layer < heldLayers ? static_cast<const TTilesLayer*>(held.get(layer)) : nullptr;
        const int32_t tile = tiles ? tiles->tiles[spot.index] : -1;
        if (tile < 0) {
            if (layer == 0) return true;
            continue;
        }
        if (isWallTile(types, tile)) return true;
    }
    return false;
}

[[gnu::always_inline]] inline bool blockingTileAt(TServerLevel* self, const LocalView* view, double x,
                                                  double y) {
    return blockingTileAt(self, view, x, y, cellAt(x, y));
}

// --- areas -------------------------------------------------------------------------------------

// Tile columns (or rows) [low, high) outside which every position answers alike: the local
// player's neighbourhood, the level's own board and an owner's shape. Beyond them a position
// reads the default tile, no heights and no owner shape. (An NPC's shape outside the
// neighbourhood is not looked for by an area walk: such NPCs are not near the player and take no
// part in the frame.)
struct Span {
    int64_t low = std::numeric_limits<int64_t>::max();
    int64_t high = std::numeric_limits<int64_t>::min();
    void add(int64_t from, int64_t to) {
        low = std::min(low, from);
        high = std::max(high, to);
    }
};

void liveSpans(TServerLevel* self, const LocalView* view, Span& columns, Span& rows) {
    if (view) {
        columns.add(kSize * (int64_t{view->gridColumn} - 1), kSize * (int64_t{view->gridColumn} + 2));
        rows.add(kSize * (int64_t{view->gridRow} - 1), kSize * (int64_t{view->gridRow} + 2));
    }
    if (self->ownerObject) {
        RectD rect;
        if (clientActors().npcShapeRect(self->ownerObject, rect)) {
            // A shape is a tile array of a script: one wider than this is not walked to its end.
            constexpr int64_t kWidestShape = 4096;
            const int64_t left = cellOf(rect.x);
            const int64_t top = cellOf(rect.y);
            columns.add(left, std::min(cellOf(std::ceil(rect.x + rect.width)), left + kWidestShape));
            rows.add(top, std::min(cellOf(std::ceil(rect.y + rect.height)), top + kWidestShape));
        }
    } else {
        columns.add(0, kSize);
        rows.add(0, kSize);
    }
}

// The steps k = 0, 1, ... of one axis of an area walk, whose samples are start + k while below
// end: the steps whose cell lies in the live span or one cell beyond it on either side. A walk
// that lies wholly outside the span keeps its first step only (all of its samples answer
// alike). Empty (first > last) when the walk has no step.
struct Steps {
    int64_t first = 0;
    int64_t last = -1;
};

Steps liveSteps(double start, double end, const Span& live) {
    Steps steps;
    if (!(start < end)) return steps;
    // Beyond 2^52 a double has no fractional part and adding 1 may change nothing, so a walk that
    // starts there cannot be stepped: its first sample, far outside any level, answers for it.
    constexpr double kFar = 4503599627370496.0;
    const double first = std::floor(start);
    steps.first = steps.last = 0;
    if (!(std::fabs(first) < kFar) || live.low > live.high) return steps;
    // The last step below end: below 2^52 the sum is off by less than one, so the correction
    // runs at most a few times; an end further out is cut at 2^52 steps.
    double count = std::ceil(end - start);
    if (!(count <= kFar)) count = kFar;
    auto last = static_cast<int64_t>(count) - 1;
    while (last > 0 && !(start + static_cast<double>(last) < end)) --last;
    const auto startCell = static_cast<int64_t>(first);
    steps.first = std::max<int64_t>(0, live.low - 1 - startCell);
    steps.last = std::min<int64_t>(last, live.high - startCell);
    if (steps.first > steps.last) steps.first = steps.last = 0;
    return steps;
}

}  // namespace

// --- tiles ---------------------------------------------------------------------------------------

// The hot queries below take each branch with a view of their own: a pointer that may be null
// or the local view would keep the view in memory, where two constant pointers leave it in
// registers (the helpers are inline).
int32_t TServerLevel::getTileAt(double x, double y) {
    const MapCell cell = cellAt(x, y);
    LocalView view;
    if (localView(view)) return tileAt(locate(this, &view, cell), 0);
    return tileAt(locate(this, nullptr, cell), 0);
}

int32_t TServerLevel::getLayerTileAt(int32_t layer, double x, double y) {
    LocalView view;
    return tileAt(locate(this, currentView(view), x, y), layer);
}

int32_t TServerLevel::getObjectTileTypeAt(double x, double y) {
    LocalView view;
    return objectTileType(this, currentView(view), x, y);
}

int32_t TServerLevel::getTileTypeAt(double x, double y) {
    if (ownerObject) return clientActors().npcShapeTileType(ownerObject, x, y);
    LocalView storage;
    const LocalView* view = currentView(storage);
    const int objectType = objectTileType(this, view, x, y);
    if (objectType >= tiletypes::kFirstShapeType) return objectType;
    if (tilesetType == tiletypes::kUntypedKind) return 0;
    const int32_t tile = tileAt(locate(this, view, x, y), 0);
    return tile < 0 ? tiletypes::kWall : tileTypeOf(tile);
}

// --- walls ---------------------------------------------------------------------------------------

bool TServerLevel::isBlockingTileAt(double x, double y) {
    const MapCell cell = cellAt(x, y);
    LocalView view;
    if (localView(view)) return blockingTileAt(this, &view, x, y, cell);
    return blockingTileAt(this, nullptr, x, y, cell);
}

bool TServerLevel::isBlockingTileForOwner(double x, double y) {
    if (ownerObject) return clientActors().npcShapeTileType(ownerObject, x, y) >= tiletypes::kFirstWall;
    return isBlockingTileAt(x, y);
}

bool TServerLevel::isWallAt(double x, double y, bool includePlayers) {
    LocalView view;
    return isWallAt(currentView(view), x, y, includePlayers);
}

bool TServerLevel::isWallAt(const LocalView* view, double x, double y, bool includePlayers) {
    if (findNPCInArea(view, x, y, 0, 0, true)) return true;
    if (includePlayers && findPlayerInArea(view, x, y, 0, 0)) return true;
    return blockingTileAt(this, view, x, y);
}

bool TServerLevel::isWallInArea(double x, double y, double width, double height, bool includePlayers) {
    if (!(width > 0) || !(height > 0)) return false;
    if (findNPCInArea(x, y, width, height, true)) return true;
    if (includePlayers && findPlayerInArea(x, y, width, height)) return true;
    LocalView storage;
    const LocalView* view = currentView(storage);
    Span liveColumns, liveRows;
    liveSpans(this, view, liveColumns, liveRows);
    const double firstColumn = std::floor(x + kCellNudge);
    const double firstRow = std::floor(y + kCellNudge);
    const Steps columns = liveSteps(firstColumn, x + width, liveColumns);
    const Steps rows = liveSteps(firstRow, y + height, liveRows);
    for (int64_t i = columns.first; i <= columns.last; ++i) {
        for (int64_t j = rows.first; j <= rows.last; ++j) {
            if (blockingTileAt(this, view, firstColumn + static_cast<double>(i),
                               firstRow + static_cast<double>(j))) {
                return true;
            }
        }
    }
    return false;
}

// --- water ---------------------------------------------------------------------------------------

bool TServerLevel::isWaterAt(double x, double y) {
    const MapCell cell = cellAt(x, y);
    LocalView view;
    if (localView(view)) return waterAt(this, &view, x, y, cell);
    return waterAt(this, nullptr, x, y, cell);
}

bool TServerLevel::isWaterInArea(double x, double y, double width, double height) {
    if (!(width > 0) || !(height > 0)) return false;
    LocalView storage;
    const LocalView* view = currentView(storage);
    Span liveColumns, liveRows;
    liveSpans(this, view, liveColumns, liveRows);
    const Steps columns = liveSteps(x, x + width, liveColumns);
    const Steps rows = liveSteps(y, y + height, liveRows);
    for (int64_t i = columns.first; i <= columns.last; ++i) {
        for (int64_t j = rows.first; j <= rows.last; ++j) {
            if (waterAt(this, view, x + static_cast<double>(i), y + static_cast<double>(j))) return true;
        }
    }
    return false;
}

bool TServerLevel::isBlockedOrWater(double x, double y, bool includePlayers) {
    if (findNPCInArea(x, y, 0, 0, true)) return true;
    if (includePlayers && findPlayerInArea(x, y, 0, 0)) return true;
    LocalView storage;
    const LocalView* view = currentView(storage);
    if (blockingTileAt(this, view, x, y)) return true;
    const int type = waterTestType(this, view, x, y);
    if (isWaterType(type) || floodedAt(view, x, y)) return true;
    // Only the tile type proper (22 for a missing tile, 0 for kind 5) keeps objects out.
    int tileType = type;
    if (type == kNoType) tileType = tilesetType == tiletypes::kUntypedKind ? 0 : tiletypes::kWall;
    return tileType == tiletypes::kChair || tileType == tiletypes::kBlocksObjects;
}

int32_t TServerLevel::getGroundEffect(double x, double y) {
    constexpr int32_t kNoEffect = 255;
    constexpr int32_t kShallowWater = 2;
    LocalView storage;
    const LocalView* view = currentView(storage);
    const int type = waterTestType(this, view, x, y);
    const int32_t effect = type >= tiletypes::kFirstGroundEffect && type <= tiletypes::kHarmfulGroundEffect
                               ? type - tiletypes::kFirstGroundEffect
                               : kNoEffect;
    if (ownerObject) return effect;
    float corners[4];
    cornerHeights(view, cellOf(x), cellOf(y), corners);
    const double mean = (double{corners[0]} + corners[1] + corners[2] + corners[3]) / 4;
    if (mean > waterheight - kFloodDepth) {
        for (float corner : corners) {
            if (waterheight > corner) return kShallowWater;
        }
    }
    return effect;
}

// --- players -------------------------------------------------------------------------------------

TKelnoVar* TServerLevel::findPlayerInArea(double x, double y, double width, double height) {
    if (noPKZone) return nullptr;
    LocalView view;
    return findPlayerInArea(currentView(view), x, y, width, height);
}

TKelnoVar* TServerLevel::findPlayerInArea(const LocalView* view, double x, double y, double width,
                                          double height) {
    if (noPKZone) return nullptr;
    TList* candidates = &players;
    if (view && localPlayerMap(*view)) candidates = localPlayerWorld().knownPlayers(view->player);
    if (!candidates) return nullptr;
    // The local player is never found. Only a level object can be it: a local player of
    // another kind is none of the kani objects below.
    TKelnoVar* self = view ? view->object : nullptr;
    const bool point = width <= 0 && height <= 0;
    for (int i = 0; i < candidates->count(); ++i) {
        // Players are kani objects: anything else in the list is passed over.
        auto* player = dynamic_cast<TKaniObject*>(static_cast<TKelnoVar*>(candidates->get(i)));
        if (!player || player == self || clientActors().playerPaused(player) ||
            clientActors().playerDead(player))
            continue;
        // The body box: two tiles wide and high, half a tile in and one tile down from x, y.
        const double left = player->getlocalx() + kSize * static_cast<double>(player->mapX) + 0.5;
        const double top = player->getlocaly() + kSize * static_cast<double>(player->mapY) + 1;
        const double right = left + 2;
        const double bottom = top + 2;
        const bool hit = point ? x >= left && x < right && y >= top && y < bottom
                               : x + width > left && x < right && y + height > top && y < bottom;
        if (hit) return player;
    }
    return nullptr;
}

// --- heights -------------------------------------------------------------------------------------

float TServerLevel::getMapHeightAt(double x, double y) const {
    if (!isMap || mapWidth <= 0 || mapHeight <= 0 || !hasHeightMap || !heights) return 0;
    // The grids were made for the size in heightGridWidth x heightGridHeight; after a resize
    // they would be read past their end.
    if (heightGridWidth != mapWidth || heightGridHeight != mapHeight) return 0;
    const int64_t stride = int64_t{mapWidth} + 1;
    const int64_t column = std::clamp<int64_t>(cellOf(x / kSize), 0, mapWidth - 1);
    const double fx = std::clamp(x - kSize * static_cast<double>(column), 0.0, double{kSize});
    double left = 0;
    double right = 0;
    if (!rowHeights) {
        const int64_t row = std::clamp<int64_t>(cellOf(y / kSize), 0, mapHeight - 1);
        const double fy = std::clamp(y - kSize * static_cast<double>(row), 0.0, double{kSize});
        const float* top = heights + column + stride * row;
        const float* bottom = top + stride;
        left = top[0] + fy * (bottom[0] - top[0]) / kSize;
        right = top[1] + fy * (bottom[1] - top[1]) / kSize;
    } else {
        const int64_t row = std::clamp<int64_t>(cellOf(y), 0, int64_t{kSize} * mapHeight);
        const float* values = rowHeights + column + stride * row;
        left = values[0];
        right = values[1];
    }
    const double height = left + fx * (right - left) / kSize;
    return std::isfinite(height) ? static_cast<float>(height) : 0.0f;
}

namespace {

// Whether the local player's level uses heights, asked without the neighbourhood: every ground
// height of every level object asks, and most levels are flat.
bool localHeightsInUse() {
    LocalView view;
    return localObjectView(view) && localLevelUsesHeights(&view);
}

}  // namespace

void getTileCornerHeights(int tileX, int tileY, float heights[4]) {
    if (!localHeightsInUse()) {
        heights[0] = heights[1] = heights[2] = heights[3] = 0;
        return;
    }
    LocalView storage;
    cornerHeights(currentView(storage), tileX, tileY, heights);
}

void getTileHeightGradients(int tileX, int tileY, float gradients[4]) {
    LocalView storage;
    const LocalView* view = currentView(storage);
    float below[4];
    float above[4];
    cornerHeights(view, tileX, int64_t{tileY} + 1, below);
    cornerHeights(view, tileX, int64_t{tileY} - 1, above);
    for (int i = 0; i < 4; ++i) gradients[i] = below[i] - above[i];
}

LocalGround localGround() {
    LocalView view;
    if (!localObjectView(view) || !view.level) return LocalGround::noLevel;
    return view.level->usesHeightMap() ? LocalGround::shaped : LocalGround::flat;
}

float getGroundHeight(double x, double y) {
    if (!localHeightsInUse()) return 0;
    LocalView storage;
    return groundHeight(currentView(storage), x, y);
}

double getPlayerMapHeightAt(TPlayer* player, double x, double y) {
    TServerLevel* map = player ? localPlayerWorld().currentMap(player) : nullptr;
    return map ? map->getMapHeightAt(x, y) : 0.0;
}
