// Player drawing. (Placeholder: its owner fills it.)
#include "actors/TServerPlayer.h"

void TServerPlayer::addDrawObjects(TKelnoVar* viewer) {
    TKaniObject::addDrawObjects(viewer);
}

void TServerPlayer::draw(TKelnoVar* viewer) {
    TKaniObject::draw(viewer);
}

void TServerPlayer::drawCarriedObject(TKelnoVar*) {}

void TServerPlayer::playStepSound() {}

int32_t getAlignmentColor(int32_t) {
    return 0xffffff;
}
