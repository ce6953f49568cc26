// NPC hits and area tests. (Placeholder: its owner fills it.)
#include "actors/TServerNPC.h"

RectF TServerNPC::getShapeRectangle() {
    return TServerPlayer::getShapeRectangle();
}
