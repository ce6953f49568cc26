// Walking, swimming, jumping and riding. (Placeholder: its owner fills it.)
#include "player/TPlayer.h"

void TPlayer::processKeys() {}

void TPlayer::handleGameAction(int) {}

void TPlayer::walk(int) {}

bool TPlayer::canJump() {
    return false;
}

void TPlayer::jumpStep() {}
