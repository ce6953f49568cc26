// Reset and teardown. (Placeholder: its owner fills it.)
#include "player/TPlayer.h"

void TPlayer::resetForNewWorld() {}
