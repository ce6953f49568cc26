#include "player/PlayerMaps.h"

#include "base/FileIndex.h"
#include "base/FileSystem.h"
#include "base/FileUpdates.h"
#include "base/Seam.h"
#include "base/TList.h"
#include "base/TStringList.h"
#include "client/hooks.h"
#include "level/TServerLevel.h"
#include "level/hooks.h"
#include "net/TClient.h"
#include "player/TPlayer.h"
#include "player/hooks.h"

namespace {

const TString& kmapExtension() {
    static const TString& kExtension = *new TString(".kmap");
    return kExtension;
}

// The listed map whose own name is that lower-case file name; null when none.
TServerLevel* listedMap(const TString& lowerName) {
    TList& maps = mapList();
    for (int i = 0; i < maps.count(); ++i) {
        auto* map = static_cast<TServerLevel*>(maps.get(i));
        if (map && map->levelName == lowerName) return map;
    }
    return nullptr;
}

// Levels loaded before their map was read take their place on it now; their terrain follows
// the map's heights, so it is generated again.
void attachMemberLevels(TServerLevel& map) {
    TList& levels = levelList();
    for (int i = 0; i < levels.count(); ++i) {
        auto* level = static_cast<TServerLevel*>(levels.get(i));
        if (!level || indexOfLevelFileName(level->fileName, map.levelNames) < 0) continue;
        level->heightsGenerated = false;
        level->attachToMap();
    }
}

// The levels ask the local player's loader for a map they do not hold.
class PlayerForLevels final : public LevelPlayer {
public:
    TServerLevel* loadMap(const TString& name, bool reload) override {
        return TPlayer::loadMap(ownLocalPlayer(), name, reload);
    }
};

// A kmap that arrived or changed is read again for the local player.
bool refreshMaps(const FileRefresh& file) {
    if (file.ext != kmapExtension()) return false;
    if (TPlayer* player = ownLocalPlayer()) TPlayer::loadMap(player, file.lower, true);
    return false;
}

}  // namespace

TServerLevel* TPlayer::loadMap(TPlayer* player, const TString& name, bool reload) {
    TString lowerName = getLowerFileName(name);
    if (getFileExtension(lowerName).isEmpty()) lowerName += kmapExtension();

    TServerLevel* map = listedMap(lowerName);
    if (map) {
        if (!reload) return nullptr;
        map->clearMapLevels();
        if (getFileFolder(map->fileName).isEmpty()) {
            const TString path = getFullFilePath(lowerName, true);
            if (!path.isEmpty()) map->fileName = path;
        }
    } else {
        const TString path = getFullFilePath(lowerName, true);
        if (!path.isEmpty()) {
            map = new TServerLevel(path);
        } else if (TClient* client = currentClient()) {
            // Its arrival announces the file, and the file refresh loads it then.
            client->requestFile(lowerName);
        }
    }

    if (map) {
        map->loadKmapFile(map->fileName);
        if (mapList().indexOf(map) < 0) mapList().add(map);
        if (TClient* client = currentClient()) client->requestFileUpdate(lowerName);
    }

    if (player) {
        if (player->switchToMapOfLevel(player->levelName)) {
            player->updateNeighbourLevels();
            player->updateMapMembership();
            player->centerView();
            playerViews().invalidateTileBuffers(*player);
        } else if (map) {
            attachMemberLevels(*map);
            // The player's map shows its own minimap, read again with the file.
            if (!map->minimapImage.isEmpty() && map == player->candidateMap)
                player->loadMinimap(TString(), TString());
        }
    }
    return map;
}

bool TPlayer::switchToMapOfLevel(const TString& name) {
    const TString lowerName = levelFileName(name);
    TList& maps = mapList();
    for (int i = 0; i < maps.count(); ++i) {
        auto* map = static_cast<TServerLevel*>(maps.get(i));
        if (!map || indexOfLevelFileName(lowerName, map->levelNames) < 0) continue;
        map->prepareMapParts();
        if (map == candidateMap) return false;
        if (candidateMap) candidateMap->releaseMapParts();
        candidateMap = map;
        TList& levels = levelList();
        for (int k = 0; k < levels.count(); ++k) {
            if (auto* level = static_cast<TServerLevel*>(levels.get(k))) level->attachToMap();
        }
        // The player's level may have just taken its place on the map: the player is where the
        // level is, which its world position and the view follow.
        if (level) setLevel(level);
        // The new map's own minimap, then every player's place on the maps.
        if (!map->minimapImage.isEmpty()) loadMinimap(TString(), TString());
        refreshWorldMapPositions();
        return true;
    }
    return false;
}

void installPlayerMaps() {
    static PlayerForLevels levels;
    Seam<LevelPlayer>::install(&levels);
    addFileRefresher(FileRefreshStep::maps, refreshMaps);
}
