// Where the local player's world map shows this player and every other one: the frame's step and
// the refresh after a map switch. The positions themselves are worked out by the players
// (TServerPlayer::updateMapPosition); this file decides which players the map shows at all.
#include "actors/TServerPlayer.h"
#include "base/TList.h"
#include "level/TServerLevel.h"
#include "player/TPlayer.h"
#include "script/TScriptUniverse.h"

namespace {

// Where a player stands on the world map before its position is worked out: nowhere, so a
// player the new map does not show keeps no position from the old one.
constexpr int32_t kNoMapPosition = -1;

}  // namespace

void TPlayer::updateMapPosition(bool minimap) {
    updateMapPosition(this, !minimap);
}

void TPlayer::refreshWorldMapPositions() {
    // The map the player's view shows (candidateMap) may be one the player is not on
    // (currentMap): its own level then counts only when the map lists it.
    TServerLevel* worldMap = candidateMap;
    worldMapX = kNoMapPosition;
    worldMapY = kNoMapPosition;
    if (!worldMap) {
        offViewerMap = true;
    } else if (worldMap == currentMap) {
        offViewerMap = false;
    } else {
        offViewerMap = levelName.isEmpty() || indexOfLevelFileName(levelName, worldMap->levelNames) < 0;
    }
    updateMapPosition(this, true);

    TScriptUniverse* universe = currentUniverse;
    if (!universe || !universe->allPlayers) return;
    const TString mapFile = worldMap ? levelFileName(worldMap->fileName) : TString();
    TList& players = *universe->allPlayers;
    for (int i = 0; i < players.count(); ++i) {
        auto* player = dynamic_cast<TServerPlayer*>(static_cast<TKelnoVar*>(players.get(i)));
        if (!player || player == this) continue;
        player->worldMapX = kNoMapPosition;
        player->worldMapY = kNoMapPosition;
        if (!worldMap) {
            player->offViewerMap = true;
        } else {
            const bool onThisMap = !player->mapName.isEmpty() && levelFileName(player->mapName) == mapFile;
            player->offViewerMap =
                !onThisMap && indexOfLevelFileName(player->levelName, worldMap->levelNames) < 0;
        }
        player->updateMapPosition(this, true);
    }
}
