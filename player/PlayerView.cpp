// View areas, coordinates and the neighbourhood: which part of the screen each local player
// draws into, how map tiles become view pixels, where the view origin may stand, the 3 x 3
// levels around the current one and the dirty areas the drawing code repaints.
#include <algorithm>
#include <cmath>

#include "base/Log.h"
#include "base/MathUtil.h"
#include "base/TStringList.h"
#include "base/hooks.h"
#include "client/Host.h"
#include "client/SessionState.h"
#include "client/hooks.h"
#include "client/settings/ClientOptions.h"
#include "client/settings/hooks.h"
#include "gui/GuiControl.h"
#include "level/TServerLevel.h"
#include "net/TClient.h"
#include "player/TPlayer.h"
#include "scriptlib/TRegion.h"

namespace {

constexpr int kLevelSize = TServerLevel::kSize;
constexpr int kCentreCell = 4;
// The view origin stays within this many tiles of the level: far enough for any view, near
// enough that pixel arithmetic on it never overflows.
constexpr double kMaxOrigin = 1 << 20;

// NaN reads as 0; the rest is kept within reach of the level.
double saneOrigin(double value) {
    if (std::isnan(value)) return 0;
    return std::clamp(value, -kMaxOrigin, kMaxOrigin);
}

// The rules of one axis: a side without a level keeps the void out of the view, unless the view
// is wider than a level and neither side has one; then the level may sit anywhere inside it.
double clampAxis(double value, double viewTiles, bool levelBefore, bool levelAfter) {
    if (!levelBefore && !levelAfter && viewTiles > kLevelSize) {
        return std::min(std::max(value, kLevelSize - viewTiles), 0.0);
    }
    if (!levelBefore) value = std::max(value, 0.0);
    if (!levelAfter) value = std::min(value, kLevelSize - viewTiles);
    return value;
}

bool containsLevel(const std::array<TServerLevel*, 9>& cells, TServerLevel* level) {
    return std::find(cells.begin(), cells.end(), level) != cells.end();
}

// Levels of the old grid may have been deleted since (a cleared world): only those still listed
// are touched.
bool isListedLevel(TServerLevel* level) {
    return levelList().indexOf(level) >= 0 || mapList().indexOf(level) >= 0;
}

void setNPCsActive(TServerLevel* level, bool active) {
    for (int i = 0; i < level->npcs.count(); ++i) {
        if (auto* npc = dynamic_cast<TKaniObject*>(static_cast<TKelnoVar*>(level->npcs.get(i)))) {
            npc->setActive(active);
        }
    }
}

TServerLevel* loadNeighbourOnline(TClient* client, const TString& name) {
    auto* level = new TServerLevel(name);
    level->neighbourhoodOnly = true;
    levelList().add(level);
    level->loadFromWebLevelCache();
    client->requestLevelUpdate(level);
    return level;
}

}  // namespace

void TPlayer::updateViewArea() {
    int32_t sourceX = 0;
    int32_t sourceY = 0;
    int32_t sourceWidth = getScreenWidth();
    int32_t sourceHeight = getScreenHeight();
    GuiControl* control = hostedMode() ? settingsWorldView().worldView3D() : nullptr;
    if (!control) control = settingsWorldView().worldView2D();
    if (control) {
        const Point2D global = control->localToGlobal({0, 0}, true, false);
        sourceX = saturateToInt32(global.x);
        sourceY = saturateToInt32(global.y);
        sourceWidth = control->getExtent().x;
        sourceHeight = control->getExtent().y;
    }
    sourceWidth = std::max(sourceWidth, 0);
    sourceHeight = std::max(sourceHeight, 0);

    const TList& players = localPlayers();
    const int count = std::max(players.count(), 1);
    // A player not (or not yet) in the list takes the first place.
    const int index = std::max(players.indexOf(static_cast<TKelnoVar*>(this)), 0);

    viewX = saturateInt64ToInt32(int64_t{sourceX} + (index % 2 == 1 ? sourceWidth / 2 : 0));
    viewY = saturateInt64ToInt32(int64_t{sourceY} + (index >= 2 ? sourceHeight / 2 : 0));
    viewWidth = count >= 2 ? sourceWidth / 2 : sourceWidth;
    viewHeight = count >= 3 ? sourceHeight / 2 : sourceHeight;

    // Whole tiles covering the view, plus room to scroll, in steps of 4 ((n + 15) / 16 without
    // its overflow for the widest controls).
    bufferWidth = ((viewWidth / 16 + (viewWidth % 16 != 0 ? 1 : 0)) + 7) / 4 * 4;
    bufferHeight = ((viewHeight / 16 + (viewHeight % 16 != 0 ? 1 : 0)) + 7) / 4 * 4;
}

TServerLevel* TPlayer::getLevelAtTile(int32_t x, int32_t y) {
    if (x < -kLevelSize || x > 2 * kLevelSize - 1 || y < -kLevelSize || y > 2 * kLevelSize - 1)
        return nullptr;
    const int column = x < 0 ? 0 : (x < kLevelSize ? 1 : 2);
    const int row = y < 0 ? 0 : (y < kLevelSize ? 1 : 2);
    return levelGrid[column * 3 + row];
}

bool TPlayer::hasNeighbourLevel(int side) {
    // Row 0, column 0, row 2, column 2; any other side asks for the centre.
    static constexpr int kSideCells[4][3] = {{0, 3, 6}, {0, 1, 2}, {2, 5, 8}, {6, 7, 8}};
    static constexpr int kCentreCells[3] = {kCentreCell, kCentreCell, kCentreCell};
    const int* cells = side >= 0 && side < 4 ? kSideCells[side] : kCentreCells;
    for (int i = 0; i < 3; ++i) {
        if (levelGrid[cells[i]]) return true;
    }
    return false;
}

// The ground height at a map position: the map's height map, 0 off a map or without heights.
static double mapGroundAt(TServerLevel* map, double x, double y) {
    return map ? map->getMapHeightAt(x, y) : 0.0;
}

void TPlayer::worldToScreen(double& x, double& y) {
    const double ground = mapGroundAt(currentMap, x, y);
    const double screenX = ((x - kLevelSize * static_cast<double>(mapLevelX)) - viewOriginX) * 16;
    const double screenY = ((y - ground) - kLevelSize * static_cast<double>(mapLevelY) - viewOriginY) * 16;
    x = screenX;
    y = screenY;
}

double TPlayer::getViewFocusX() {
    if (focusOverrideX >= -1000) return focusOverrideX - kLevelSize * static_cast<double>(mapLevelX) + 1.5;
    if (TLevelObject* host = getAttachedTo()) return host->getlocalx() + 1.5;
    return getlocalx() + 1.5;
}

double TPlayer::getViewFocusY() {
    if (focusOverrideY >= -1000) {
        double y = focusOverrideY - kLevelSize * static_cast<double>(mapLevelY);
        if (level) y -= mapGroundAt(currentMap, focusOverrideX + 1.5, focusOverrideY + 3);
        return y + 1.5;
    }
    if (TLevelObject* host = getAttachedTo()) return host->getlocaly() - (level ? host->getz() : 0.0) + 1.5;
    return getlocaly() - (level ? getz() : 0.0) + 1.5;
}

void TPlayer::setViewOrigin(double x, double y) {
    // One screen pixel is 1/16 tile: the origin stays on the pixel grid, so the tile buffers
    // scroll by whole pixels.
    x = std::floor(saneOrigin(x) * 16 + 0.0001) / 16;
    y = std::floor(saneOrigin(y) * 16 + 0.0001) / 16;
    const double w = viewWidth / 16.0;
    const double h = viewHeight / 16.0;
    x = clampAxis(x, w, hasNeighbourLevel(1), hasNeighbourLevel(3));
    if (!level || !level->usesHeightMap()) y = clampAxis(y, h, hasNeighbourLevel(0), hasNeighbourLevel(2));

    if (x != viewOriginX || y != viewOriginY) invalidateView();
    viewOriginX = x;
    viewOriginY = y;
}

void TPlayer::updateNeighbourLevels() {
    const std::array<TServerLevel*, 9> oldCells = levelGrid;
    levelGrid.fill(nullptr);
    fillLevelGrid();

    for (TServerLevel* old : oldCells) {
        if (!old || containsLevel(levelGrid, old) || !isListedLevel(old)) continue;
        old->deleteProjectilesAndEffects();
        setNPCsActive(old, false);
    }
    for (int cell = 0; cell < 9; ++cell) {
        TServerLevel* now = levelGrid[cell];
        // A level twice in the grid is switched on once.
        const auto before = levelGrid.begin() + cell;
        const bool seenBefore = std::find(levelGrid.begin(), before, now) != before;
        if (!now || seenBefore || containsLevel(oldCells, now)) continue;
        setNPCsActive(now, true);
    }

    TClient* client = currentClient();
    for (int cell = 0; cell < 9; ++cell) {
        // The centre is the current level, which only entering a level brings.
        if (cell == kCentreCell || levelGrid[cell] || neighbourNames[cell].isEmpty()) continue;
        levelGrid[cell] = client ? loadNeighbourOnline(client, neighbourNames[cell])
                                 : TPlayer::readLevelFileOffline(neighbourNames[cell]);
    }
}

void TPlayer::fillLevelGrid() {
    for (TString& name : neighbourNames) name = TString();
    levelGrid.fill(nullptr);
    levelGridSet = false;

    TServerLevel* map = candidateMap;
    const TString ownName = levelFileName(levelName.isEmpty() && level ? level->fileName : levelName);
    if (map && map->levelNames && (!clientOptions().dontConnectLevels || map->connectLevels) &&
        map->mapWidth > 0 && map->mapHeight > 0) {
        const int32_t index = indexOfLevelFileName(ownName, map->levelNames);
        if (index >= 0) {
            const int32_t column = index % map->mapWidth;
            const int32_t row = index / map->mapWidth;
            for (int dc = -1; dc <= 1; ++dc) {
                const int64_t c = int64_t{column} + dc;
                if (c < 0 || c >= map->mapWidth) continue;
                for (int dr = -1; dr <= 1; ++dr) {
                    const int64_t r = int64_t{row} + dr;
                    if (r < 0 || r >= map->mapHeight) continue;
                    const int64_t at = c + int64_t{map->mapWidth} * r;
                    // The name list may be shorter than the grid.
                    if (at >= map->levelNames->count()) continue;
                    neighbourNames[(dc + 1) * 3 + (dr + 1)] = map->levelNames->get(static_cast<int>(at));
                }
            }
            for (int cell = 0; cell < 9; ++cell) {
                if (neighbourNames[cell].isEmpty()) continue;
                levelGrid[cell] = findLevel(neighbourNames[cell]);
                levelGridSet = true;
            }
        }
    }

    neighbourNames[kCentreCell] = ownName;
    levelGrid[kCentreCell] = level;
}

void TPlayer::updateMapMembership() {
    TServerLevel* map = candidateMap;
    int32_t index = -1;
    if (level && map && map->isMap && map->levelNames && map->mapWidth > 0) {
        index = indexOfLevelFileName(level->fileName, map->levelNames);
    }
    int32_t column = 0;
    int32_t row = 0;
    if (index >= 0) {
        mapName = map->name;
        currentMap = map;
        column = index % map->mapWidth;
        row = index / map->mapWidth;
    } else {
        mapName = TString();
        currentMap = nullptr;
    }
    if (column != mapLevelX) {
        mapLevelX = column;
        markChanged(43);
    }
    if (row != mapLevelY) {
        mapLevelY = row;
        markChanged(44);
    }
    if (currentMap) currentMap->updateNearbyNPCs(this);
}

void TPlayer::addNextFrameDirtyRect(const RectD& rect) {
    if (!(rect.width > 0) || !(rect.height > 0)) return;
    // Bounded: a frame's drawing adds a few; nothing keeps adding without a frame ending.
    constexpr size_t kMostPending = 256;
    if (nextFrameDirtyRects.size() >= kMostPending) {
        RectD all = nextFrameDirtyRects.front();
        for (const RectD& pending : nextFrameDirtyRects) uniteArea(all, pending);
        nextFrameDirtyRects.assign(1, all);
    }
    nextFrameDirtyRects.push_back(rect);
}

void TPlayer::addWorldDirtyRect(const RectD& rect) {
    const double left =
        std::max(rect.x, static_cast<double>(bufferOriginX) + kLevelSize * static_cast<double>(mapLevelX));
    const double top =
        std::max(rect.y, static_cast<double>(bufferOriginY) + kLevelSize * static_cast<double>(mapLevelY));
    const double right =
        std::min(rect.x + rect.width, static_cast<double>(bufferOriginX) +
                                          kLevelSize * static_cast<double>(mapLevelX) + bufferWidth);
    const double bottom =
        std::min(rect.y + rect.height, static_cast<double>(bufferOriginY) +
                                           kLevelSize * static_cast<double>(mapLevelY) + bufferHeight);
    if (!(right - left > 0) || !(bottom - top > 0)) return;
    if (!worldDirtyRegion) return;
    worldDirtyRegion->addRect(RectD{left, top, right - left, bottom - top});
}

void TPlayer::addScreenDirtyRect(const RectD& rect) {
    if (!screenDirtyRegion) return;
    screenDirtyRegion->addRect(rect);
}

void TPlayer::invalidateView() {
    if (!worldDirtyRegion) return;
    worldDirtyRegion->addRect(
        RectD{static_cast<double>(bufferOriginX) + kLevelSize * static_cast<double>(mapLevelX),
              static_cast<double>(bufferOriginY) + kLevelSize * static_cast<double>(mapLevelY),
              static_cast<double>(bufferWidth), static_cast<double>(bufferHeight)});
}

RectD TPlayer::screenToMapTiles(const RectD& pixels) const {
    if (!(pixels.width > 0) || !(pixels.height > 0)) return RectD{};
    TTransform2D toTiles;
    viewTransform.getInverse(toTiles);
    double x1 = pixels.x - viewX, y1 = pixels.y - viewY;
    double x2 = x1 + pixels.width, y2 = y1 + pixels.height;
    toTiles.transformPoint(x1, y1);
    toTiles.transformPoint(x2, y2);
    return RectD{std::min(x1, x2), std::min(y1, y2), std::fabs(x2 - x1), std::fabs(y2 - y1)};
}

void TPlayer::uniteArea(RectD& into, const RectD& area) {
    if (!(area.width > 0) || !(area.height > 0)) return;
    if (!(into.width > 0) || !(into.height > 0)) {
        into = area;
        return;
    }
    const double left = std::min(into.x, area.x), top = std::min(into.y, area.y);
    const double right = std::max(into.x + into.width, area.x + area.width);
    const double bottom = std::max(into.y + into.height, area.y + area.height);
    into = RectD{left, top, right - left, bottom - top};
}

RectD TPlayer::getViewRectangle() const {
    return RectD{0, 0, static_cast<double>(viewWidth), static_cast<double>(viewHeight)};
}

// The view record: layer offset 0 and map tiles to view pixels.
void TPlayer::setViewTransform() {
    viewLayerBase = 0;
    TTransform2D view;
    view.scale(16.0);
    view.translate(-(static_cast<double>(mapLevelX) * 64.0) - viewOriginX,
                   -(static_cast<double>(mapLevelY) * 64.0) - viewOriginY);
    viewTransform = view;
}
