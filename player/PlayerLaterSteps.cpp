// Later steps. (Placeholder: its owner fills it.)
#include "player/TPlayer.h"

bool TPlayer::sendShowImgChanges() {
    return false;
}

void TPlayer::updateMapPosition(bool) {}

void TPlayer::playShowImages() {}

void TPlayer::setSignText(const TString&) {}

void TPlayer::drawDeathBox() {}

void TPlayer::drawMenuTitle() {}

void TPlayer::drawSignBox() {}

void TPlayer::setDetailsFlag(bool) {}
