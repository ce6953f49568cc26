#include "anim/Install.h"

void installAnim() {
    static bool installed = false;
    if (installed) return;
    installed = true;

    // drawable and level objects

    // kani animations and their records
    void registerKaniAnimations(); registerKaniAnimations();

    // standard animation names and colour names
}
