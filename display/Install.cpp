#include "display/Install.h"

#include "display/ShowImgHooks.h"
#include "display/TDrawingPanel.h"
#include "display/TParticle.h"
#include "display/TShowImg.h"

void installDisplay() {
    static bool installed = false;
    if (installed) return;
    installed = true;

    // TDrawingPanel, the script drawing panel (no creator)
    registerTDrawingPanel();
    // TShowImg and its values tables (no creators), and what lower folders ask of show-images
    registerShowImg();
    // TParticleModifier, TParticleTemplate and TParticleEmitter (no creators)
    registerParticles();
    installShowImgHooks();
}
