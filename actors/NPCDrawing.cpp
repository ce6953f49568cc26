// NPC drawing. (Placeholder: its owner fills it.)
#include "actors/TServerNPC.h"

void TServerNPC::addDrawObjects(TKelnoVar* viewer) {
    TServerPlayer::addDrawObjects(viewer);
}

void TServerNPC::draw(TKelnoVar* viewer) {
    TServerPlayer::draw(viewer);
}

RectF TServerNPC::getVisibleRectangle() {
    return TServerPlayer::getVisibleRectangle();
}
