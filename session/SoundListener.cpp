/*
 * Converts the local player's level-based position and view into map tiles, so that places in
 * different levels share one scale.
 */
#include "session/SoundListener.h"

#include "client/SessionState.h"
#include "player/TPlayer.h"

namespace {

constexpr double kLevelTiles = 64.0;
constexpr double kTilePixels = 16.0;

}  // namespace

bool soundListener(SoundListener& listener) {
    auto* player = dynamic_cast<TPlayer*>(localPlayer());
    if (!player) return false;
    // A local x of 10 in map column 3 gives 10 + 64 * 3 = 202.
    listener.x = player->getlocalx() + kLevelTiles * player->mapX;
    listener.y = player->getlocaly() + kLevelTiles * player->mapY;
    // The origin counts from mapLevelX and mapLevelY, not mapX and mapY; a width of 800 pixels
    // becomes 800 / 16 = 50 tiles.
    listener.view = RectD{player->viewOriginX + kLevelTiles * player->mapLevelX,
                          player->viewOriginY + kLevelTiles * player->mapLevelY,
                          player->viewWidth / kTilePixels, player->viewHeight / kTilePixels};
    return true;
}
