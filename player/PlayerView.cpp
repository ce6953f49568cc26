// View areas and coordinates. (Placeholder: its owner fills it.)
#include "player/TPlayer.h"

void TPlayer::updateViewArea() {}

TServerLevel* TPlayer::getLevelAtTile(int32_t, int32_t) {
    return nullptr;
}

bool TPlayer::hasNeighbourLevel(int) {
    return false;
}

void TPlayer::worldToScreen(double&, double&) {}

double TPlayer::getViewFocusX() {
    return 0;
}

double TPlayer::getViewFocusY() {
    return 0;
}

void TPlayer::setViewOrigin(double, double) {}

void TPlayer::updateNeighbourLevels() {}

void TPlayer::updateMapMembership() {}

void TPlayer::addWorldDirtyRect(const RectD&) {}

void TPlayer::addScreenDirtyRect(const RectD&) {}

void TPlayer::invalidateView() {}

RectD TPlayer::getViewRectangle() const {
    return RectD{};
}

void TPlayer::fillLevelGrid() {}
