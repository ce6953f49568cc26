// The kani loader: animations by name from the animation cache, read from their ".kani" files
// (offline from the file index, online as the server sends them), with their compiled-script
// cache and preloading of their images.
//
// Game thread only.
#pragma once

#include "base/TString.h"

class TKelnoAni;

// The cached animation of the name (trimmed and lower-cased in place), loaded when needed;
// null when it cannot be had. With force a cached one is read again.
TKelnoAni* loadAnimation(TString& name, bool force);
// Deletes every cached animation (net/'s clearAnimationCache forwards here once installed).
void clearCachedAnimations();
