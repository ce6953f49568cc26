// The status bar and the minimap. (Placeholder: its owner fills it.)
#include "player/TPlayer.h"

void TPlayer::drawStatusBar() {}

void TPlayer::drawMinimap() {}
