// Entering levels, links and warps. (Placeholder: its owner fills it.)
#include "player/TPlayer.h"

void TPlayer::enterLevel(const TString&, bool) {}

void TPlayer::loadLevelLocally(const TString&, double, double) {}

bool TPlayer::loadLevelFromBuffer(TByteBuffer*, TServerLevel*) {
    return false;
}

void TPlayer::levelChanged(const TString&, bool) {}

void TPlayer::centerView() {}

void TPlayer::testLinks() {}

bool TPlayer::testMapEdges() {
    return false;
}

bool TPlayer::warpToMapPosition(bool, bool) {
    return false;
}
