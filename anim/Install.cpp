#include "anim/Install.h"

#include "anim/StandardAnimations.h"
#include "anim/TLevelObject.h"

void installAnim() {
    static bool installed = false;
    if (installed) return;
    installed = true;

    // drawable and level objects
    registerDrawableAndLevelObjects();

    // kani animations and their records
    void registerKaniAnimations(); registerKaniAnimations();

    // standard animation names and colour names
    registerStandardAniFunctions();
}
