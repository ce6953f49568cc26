#include "anim/Install.h"

#include "anim/KaniLoader.h"
#include "anim/KaniPackets.h"
#include "anim/KaniParams.h"
#include "anim/KaniRecords.h"
#include "anim/StandardAnimations.h"
#include "anim/TKaniObject.h"
#include "anim/TKelnoAni.h"
#include "anim/TLevelObject.h"

void installAnim() {
    static bool installed = false;
    if (installed) return;
    installed = true;

    // drawable and level objects
    registerDrawableAndLevelObjects();

    // kani animations and their records
    registerKaniAnimations();

    // standard animation names and colour names
    registerStandardAniFunctions();

    // kani objects: model and script interface
    registerKaniObjects();

    // kani objects: selection and parameters
    registerKaniParamTable();

    // kani objects: playback and movie actors

    // kani objects: drawing

    // kani objects: loader
    registerKaniLoader();

    // the server's kani code and files
    installKaniPackets();
}
