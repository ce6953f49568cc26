// The world view frame. (Placeholder: its owner fills it.)
#include "player/TPlayer.h"

void TPlayer::drawView() {}

void TPlayer::drawWorld() {}

void TPlayer::installFrameHooks() {}
