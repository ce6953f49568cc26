// The tileset kind the tile definitions choose (0, 1, 2 or 5) and the default tile a position
// outside every loaded level reads. Kind 0 reads its tile types from one table, kinds 1 and 2
// from another; kind 5 has no tile types.
#pragma once

#include <cstdint>

// Set by the tile definitions; 0 at start.
extern int32_t tilesetType;

// The tile a position beyond every loaded level reads: 632 for kind 0, else 32 (a wall in both
// tables).
inline int32_t defaultTile() {
    return tilesetType == 0 ? 632 : 32;
}
