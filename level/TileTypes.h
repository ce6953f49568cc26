// The tileset kind the tile definitions choose (0, 1, 2 or 5), the default tile a position
// outside every loaded level reads, and the type of every tile number. Kind 0 reads its tile
// types from one table, kinds 1 and 2 from another; kind 5 has no tile types.
//
// Types as the level queries and the local player use them (the names below): 11 and 12 are
// water, 12 being lava; 4 and every type from 20 up are walls; 3 and 5 block objects; 6 to 9
// are the ground effects 0 to 3 of drawn players; 2, 9 and 12 harm a player standing on them.
//
// Game thread only (tilesetType); the tables are constant.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// Set by the tile definitions; 0 at start.
extern int32_t tilesetType;

namespace tiletypes {
constexpr int kTableSize = 4096;
// An NPC's shape cell counts from this type up (a plain touch, the type a query reads); 0 and
// 1 leave the board's own type.
constexpr int kFirstShapeType = 2;
// Ground that costs a standing player half a heart now and then.
constexpr int kHarmful = 2;
constexpr int kChair = 3;
// A bed is a wall to walkers and a place to sleep.
constexpr int kBed = 4;
// Keeps objects out, as a chair does.
constexpr int kBlocksObjects = 5;
// 6 to 9 give the ground effects 0 to 3; the last one harms as well.
constexpr int kFirstGroundEffect = 6;
constexpr int kHarmfulGroundEffect = 9;
constexpr int kWater = 11;
// Water that harms: swimmers in it play "lava".
constexpr int kLava = 12;
// The first of the wall types (every type from it up blocks).
constexpr int kFirstWall = 20;
// The edge of a ledge, which the player jumps down.
constexpr int kLedge = 21;
constexpr int kWall = 22;
// The kind whose tiles have no types.
constexpr int32_t kUntypedKind = 5;
}  // namespace tiletypes

// The two type tables, indexed by tile number (0..4095): kind 0's and that of kinds 1 and 2.
using TileTypeTable = std::array<uint8_t, tiletypes::kTableSize>;
extern const TileTypeTable tileTypesOfKind0;
extern const TileTypeTable tileTypesOfKinds1And2;

// The tile a position beyond every loaded level reads: 632 for kind 0, else 32 (a wall in both
// tables).
inline int32_t defaultTile() {
    return tilesetType == 0 ? 632 : 32;
}

// The type of a tile number under the current tileset kind: 0 for kind 5; 22 (a wall, as a
// missing tile reads) for a number outside 0..4095, which a layer can hold when a script wrote
// one.
inline int32_t tileTypeOf(int32_t tile) {
    if (tilesetType == tiletypes::kUntypedKind) return 0;
    if (tile < 0 || tile >= tiletypes::kTableSize) return tiletypes::kWall;
    const auto index = static_cast<size_t>(tile);
    return tilesetType == 0 ? tileTypesOfKind0[index] : tileTypesOfKinds1And2[index];
}
