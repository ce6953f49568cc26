// Later steps. (Placeholder: its owner fills it.)
#include "player/TPlayer.h"

void TPlayer::updateMapPosition(bool) {}

void TPlayer::setSignText(const TString&) {}

void TPlayer::drawMapScreen() {}

void TPlayer::drawDeathBox() {}

void TPlayer::drawMenuTitle() {}

void TPlayer::drawSignBox() {}

void TPlayer::updateMapExploration() {}

void TPlayer::setDetailsFlag(bool) {}
