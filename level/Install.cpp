#include "level/Install.h"

#include "level/LevelHooks.h"
#include "level/LevelPackets.h"
#include "level/TProjectile.h"
#include "level/TServerLevel.h"
#include "level/TServerLevelLink.h"
#include "level/TTilesLayer.h"
#include "level/TileDefinitions.h"
#include "level/WebLevelCache.h"

void installLevel() {
    static bool installed = false;
    if (installed) return;
    installed = true;

    // tile layers and board arrays
    registerTilesLayers();

    // links
    registerLevelLinks();

    // the level model, its script table and the seams it provides
    registerServerLevels();
    installLevelHooks();

    // tile definitions, tilesets and terrain tiles
    tiledefs::installTileDefinitions();

    // projectiles
    registerProjectiles();

    // the level packets: names, the packet level, links and the leader flag
    installLevelPackets();
}
