// Tile buffers. (Placeholder: its owner fills it.)
#include "player/TPlayer.h"

// The result is null for every index, so a caller must test it before use.
TTilesBuffer* TPlayer::getTileBuffer(int32_t) {
    return nullptr;
}

void TPlayer::initTileBuffers() {}

void TPlayer::resizeTileBuffers() {}

void TPlayer::invalidateTileBuffers() {}

// Nothing is allocated by initTileBuffers, so this has nothing to release and may run repeatedly
// or without it.
void TPlayer::freeTileBuffers() {}

void TPlayer::redrawTileBuffers() {}

void TPlayer::scrollTileBuffers() {}

// The arguments are unnamed because none is read: zero or negative values have no effect either.
void TPlayer::drawTilesArea2D(int32_t, int32_t, int32_t, int32_t, int32_t) {}

void TPlayer::drawTilesArea3D(int32_t, int32_t, int32_t, int32_t, int32_t) {}

void TPlayer::drawBufferTile(int32_t, int32_t, int32_t) {}

void TPlayer::redrawTilesArea(int32_t, int32_t, int32_t, int32_t, int32_t) {}

void TPlayer::updateBoard(int32_t, int32_t, int32_t, int32_t, int32_t) {}

void TPlayer::drawTileLayers() {}

void TPlayer::drawTerrainGrid() {}

void TPlayer::installTileBufferHooks() {}
