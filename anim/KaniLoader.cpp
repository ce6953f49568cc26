#include "anim/KaniLoader.h"

// Placeholder until the loader lands.

TKelnoAni* loadAnimation(TString&, bool) {
    return nullptr;
}

void clearCachedAnimations() {}
