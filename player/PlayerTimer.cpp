// The per-frame timer, frame scripts and respawn. (Placeholder: its owner fills it.)
#include "player/TPlayer.h"

void TPlayer::onFrame() {
    TServerPlayer::onFrame();
}

void TPlayer::runFrameScripts() {}

void TPlayer::respawn(bool) {}

void TPlayer::setRespawnPoint() {}
