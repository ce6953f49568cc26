#include "anim/TKaniObject.h"

// Placeholder until the playback lands.

void TKaniObject::playAnimation() {}
void TKaniObject::reloadAnimation() {}
