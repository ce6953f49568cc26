#include "anim/TKaniObject.h"

// Placeholder until the movie actors land.

void TKaniObject::applyActorFrame(int) {}
