// Transform stacks and the draw-object list. (Placeholder: its owner fills it.)
#include "player/TPlayer.h"

// Nothing here keeps state: the pushes return false, the getters return null and the void methods
// do nothing, except addDrawObjects, which forwards to the base class.
bool TPlayer::pushTransform(const TTransform2D&) {
    return false;
}

bool TPlayer::pushObjectTransform(TKelnoVar*, float, float, float) {
    return false;
}

void TPlayer::popTransform() {}

bool TPlayer::pushColorTransform(const TColorTransform&) {
    return false;
}

void TPlayer::popColorTransform() {}

void TPlayer::clearTransformStacks() {}

// Null on every call, so a caller must test the result before reading through it.
const TTransform2D* TPlayer::getTopTransform() const {
    return nullptr;
}

const TColorTransform* TPlayer::getTopColorTransform() const {
    return nullptr;
}

void TPlayer::setViewTransform() {}

void TPlayer::drawObjectsInRange(TList*, double, double) {}

// Ranks any two objects as equal, whatever their positions.
int TPlayer::compareDrawObjects(TDrawableObject*, TDrawableObject*) {
    return 0;
}

void TPlayer::addDrawObject(TKelnoVar*) {}

TList* TPlayer::getDrawObjects() {
    return nullptr;
}

void TPlayer::addDrawObjects(TKelnoVar* viewer) {
    // The qualified name bypasses virtual dispatch; an unqualified call would re-enter this method
    // without end.
    TKaniObject::addDrawObjects(viewer);
}

void TPlayer::drawSingleObject(TKelnoVar*) {}

void TPlayer::clampMapScroll() {}

void TPlayer::installDrawListHooks() {}
