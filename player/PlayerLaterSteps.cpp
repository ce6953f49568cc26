// Later steps. (Placeholder: its owner fills it.)
#include "player/TPlayer.h"

void TPlayer::setDetailsFlag(bool) {}
