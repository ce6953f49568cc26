// Where another player is: the level or world map the server names, and the places the local
// player's world map and minimap show it at.
#include <cmath>

#include "actors/TServerNPC.h"
#include "actors/TServerPlayer.h"
#include "base/FileSystem.h"
#include "base/MathUtil.h"
#include "base/TStringList.h"
#include "client/SessionState.h"
#include "client/hooks.h"
#include "level/LevelHooks.h"
#include "level/TServerLevel.h"
#include "net/TClient.h"

namespace {

// A position on a tile border stays on its tile after rounding.
constexpr double kBorderSlack = 0.0001;
constexpr int kNeighbourhoodSide = 3;

void joinOnce(TList& players, TServerPlayer* player) {
    if (players.indexOf(player) < 0) players.add(player);
}

// The test is against a lower-case extension, and names from records reach levelName through
// getLowerFileName. The string is allocated once and never freed, so it stays usable while other
// statics are destroyed.
bool isMapName(const TString& name) {
    static const TString& mapExtension = *new TString(".kmap");
    return getFileExtension(name) == mapExtension;
}

// Whether the level is one of the 3 x 3 around the local player (its own in the middle).
bool nearLocalPlayer(TPlayer* local, TServerLevel* level) {
    for (int column = 0; column < kNeighbourhoodSide; ++column) {
        for (int row = 0; row < kNeighbourhoodSide; ++row) {
            TServerLevel* neighbour = nullptr;
            if (localPlayerWorld().neighbourhoodLevel(local, column, row, neighbour) && neighbour == level)
                return true;
        }
    }
    auto* own = dynamic_cast<TServerPlayer*>(localPlayerWorld().playerObject(local));
    return own && own->level == level;
}

// The upper bound goes first so that a size of 0 still ends at 0: value 5 with size 0 becomes -1,
// then 0.
int32_t clampCell(int32_t value, int32_t size) {
    if (value > size - 1) value = size - 1;
    return value < 0 ? 0 : value;
}

}  // namespace

// Re-files the player under whatever levelName now names. It leaves the old level's and map's
// lists first, because both pointers are overwritten below. A plain level name sets level
// directly; a map name sets mapLevel and finds level through the cell mapX, mapY.
void TServerPlayer::updateLevel() {
    if (level) level->players.remove(this);
    if (mapLevel) mapLevel->players.remove(this);
    TPlayer* local = ownLocalPlayer();
    auto* own = dynamic_cast<TServerPlayer*>(localPlayerWorld().playerObject(local));

    if (!isMapName(levelName)) {
        mapName.clear();
        mapLevel = nullptr;
        mapX = 0;
        mapY = 0;
        level = findLevel(levelName);
        if (local) {
            // Both flags must be settled before updateMapPosition runs below, since it returns
            // early when they are set. With no local player they keep their old values.
            TServerLevel* viewerMap = localPlayerWorld().currentMap(local);
            offViewerMap = !viewerMap || indexOfLevelFileName(levelName, viewerMap->levelNames) < 0;
            offViewerMinimap =
                indexOfLevelFileName(levelName, localPlayerWorld().minimapLevelNames(local)) < 0;
        }
        if (level) {
            joinOnce(level->players, this);
            if (currentClient() && local && nearLocalPlayer(local, level))
                localPlayerWorld().sendLook(local, this);
            if (level->isSparringZone) ratingShowFrames = kShowFrames;
        }
        updateMapPosition(local, true);
        updateMapPosition(local, false);
        auto* carried = dynamic_cast<TServerNPC*>(carriedNPC.get());
        if (carried && currentClient() && own && level && level == own->level) {
            carried->setVisible(true);
            // The image stays; setting it again activates the NPC.
            carried->setImage(carried->getImage());
            localPlayerWorld().removeNPCFromLevel(local, carried);
        }
        return;
    }

    mapName = levelName;
    mapLevel = findLoadedMap(levelName);
    level = nullptr;
    // With the map not loaded the player is on no level and in neither player list; mapName and
    // the unclamped cell are kept.
    if (!mapLevel) return;
    mapX = clampCell(mapX, mapLevel->mapWidth);
    mapY = clampCell(mapY, mapLevel->mapHeight);
    joinOnce(mapLevel->players, this);
    // Level names run row by row: with width 10, column 3 and row 2 give entry 23. The product is
    // taken in 64 bits so that it cannot overflow before the cast.
    const TString name =
        mapLevel->levelNames
            ? mapLevel->levelNames->get(static_cast<int>(int64_t{mapLevel->mapWidth} * mapY + mapX))
            : TString();
    level = findLevel(name);
    if (level) joinOnce(level->players, this);
    if (local) {
        // The map the local player is on is its current map (its own mapLevel stays empty).
        offViewerMap = mapLevel != localPlayerWorld().currentMap(local);
        offViewerMinimap = indexOfLevelFileName(name, localPlayerWorld().minimapLevelNames(local)) < 0;
    }
    // The map places wait for the next move.
}

bool TServerPlayer::getMapPlace(RemotePlayerMapPlace& place) {
    if (isNPC) return false;
    place.hiddenOnMap = channel;
    place.bigMap = {worldMapX, worldMapY};
    place.minimap = {minimapX, minimapY};
    TServerLevel* map = localPlayerWorld().currentMap(ownLocalPlayer());
    place.onBigMap = map && (mapLevel == map || (level && level->map == map));
    place.worldX = getWorldX();
    place.worldY = getWorldY();
    return true;
}

// Turns the player's cell and local coordinates into one position on the big map or the minimap.
// When the matching off-viewer flag is set, the last stored position stays as it was.
void TServerPlayer::updateMapPosition(TPlayer* mapOwner, bool big) {
    if (!mapOwner) return;
    if (big ? offViewerMap : offViewerMinimap) return;
    int64_t index = -1;
    int64_t width = 0;
    TServerLevel* viewerMap = localPlayerWorld().currentMap(mapOwner);
    if (big) {
        if (viewerMap) {
            width = viewerMap->mapWidth;
            index = viewerMap->isMap ? width * mapY + mapX
                                     : indexOfLevelFileName(levelName, viewerMap->levelNames);
        }
    } else {
        width = localPlayerWorld().minimapWidth(mapOwner);
        // Only a map with its own minimap image uses the cell directly; otherwise the player is
        // found by level name in the minimap's list.
        if (viewerMap && viewerMap->isMap && !viewerMap->minimapImage.isEmpty()) {
            index = width * mapY + mapX;
        } else {
            index = indexOfLevelFileName(levelName, localPlayerWorld().minimapLevelNames(mapOwner));
        }
    }
    int32_t& x = big ? worldMapX : minimapX;
    int32_t& y = big ? worldMapY : minimapY;
    // A map without width places nobody.
    if (index < 0 || width <= 0) {
        // -1 in both coordinates marks a player without a place.
        x = -1;
        y = -1;
        return;
    }
    // Index 23 at width 10 splits into column 3 and row 2. The slack lifts 9.99995 to 10.00005, so
    // it floors to 10 and not to 9.
    x = saturateToInt32(
        std::floor(static_cast<double>(index % width) * kLevelSize + getlocalx() + kBorderSlack));
    y = saturateToInt32(
        std::floor(static_cast<double>(index / width) * kLevelSize + getlocaly() + kBorderSlack));
}
