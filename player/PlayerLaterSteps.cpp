// Later steps. (Placeholder: its owner fills it.)
#include "player/TPlayer.h"

bool TPlayer::sendShowImgChanges() {
    return false;
}

void TPlayer::updateMapPosition(bool) {}

void TPlayer::playShowImages() {}

void TPlayer::drawMapScreen() {}

void TPlayer::updateMapExploration() {}

void TPlayer::setDetailsFlag(bool) {}
