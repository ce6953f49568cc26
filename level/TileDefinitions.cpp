// Tile definitions, the main tileset and its overlays, the definition file, the ground-height
// thresholds and the terrain tiles. (Placeholder: its owner fills it.)
#include "level/TileDefinitions.h"
