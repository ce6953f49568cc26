#include "display/Install.h"

#include "display/MapIcons.h"
#include "display/NpcShowImgFunctions.h"
#include "display/ShowImgHooks.h"
#include "display/ShowImgRecords.h"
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
    // The NPC's show-image functions, on the table installActors built
    registerNpcShowImgFunctions();
    // The players' map icons and "mapicon", on the player table installActors built
    registerMapIconProperty();
    // The show-image records: packet 166 here, packet 32 and the datagrams through the actors'
    // seam
    installShowImgRecords();
}
