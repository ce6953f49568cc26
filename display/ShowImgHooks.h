// The seams display/ provides: ShowImages (client/hooks.h: the kani objects' show-images and
// the players' pixel budget) and PlayerDisplay (player/hooks.h: the local player's own
// show-images).
#pragma once

// Installs both providers; installDisplay calls it.
void installShowImgHooks();
