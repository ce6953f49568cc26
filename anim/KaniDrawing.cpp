#include "anim/TKaniObject.h"

// Placeholder until the drawing lands.

void TKaniObject::addDrawObjects(TKelnoVar*) {}
void TKaniObject::draw(TKelnoVar*) {}
TString TKaniObject::getImageForSprite(TKelnoAniSprite*) {
    return TString();
}
void TKaniObject::drawFrame(TKelnoVar*) {}
void TKaniObject::drawSprite(TKelnoAniSprite*, double, double, int, TKelnoVar*) {}
TKelnoAniSprite* TKaniObject::getSpriteForPart(TKelnoAniPart*) {
    return nullptr;
}
TKelnoAniSprite* TKaniObject::getSpriteByName(const TString&) {
    return nullptr;
}
TKelnoAniSprite* TKaniObject::getActorSprite() {
    return nullptr;
}
TKaniObject* TKaniObject::getAttrAnimationObject(TKelnoAniSprite*) {
    return nullptr;
}
bool TKaniObject::isTransparentAt(int, int) {
    return true;
}
bool TKaniObject::isRectTransparent(int, int, int, int) {
    return true;
}
ColorI TKaniObject::getPixelAt(int, int) {
    return ColorI{};
}
