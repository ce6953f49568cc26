#include "anim/Install.h"

#include "anim/KaniRecords.h"

void installAnim() {
    static bool installed = false;
    if (installed) return;
    installed = true;

    // drawable and level objects

    // kani animations and their records
    registerKaniAnimations();

    // standard animation names and colour names
}
