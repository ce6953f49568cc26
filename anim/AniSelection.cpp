#include "anim/TKaniObject.h"

// Placeholder until the animation selection lands.

void TKaniObject::setAni(const TString&, const TString&, bool) {}
TString TKaniObject::getAniName() {
    return TString();
}
int TKaniObject::getSpriteNumber() {
    return 0;
}
void TKaniObject::setSpriteNumber(int) {}
