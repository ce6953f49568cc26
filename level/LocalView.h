// What the level code sees of the local player: its level object, level, grid cell in its map
// and the levels of its 3 x 3 neighbourhood. The player lies above this folder; its level and
// position come from scriptLocalPlayers().localPlayer() (a TLevelObject), the neighbourhood and
// map through LocalPlayerWorld, which takes it as the local player asLocalPlayer makes of it.
//
// Game thread only.
#pragma once

#include <cstdint>

#include "client/hooks.h"

class TLevelObject;
class TPlayer;
class TServerLevel;

struct LocalView {
    // The player as LocalPlayerWorld takes it: null for a level object that is no local player
    // (which then has no neighbourhood and no map).
    TPlayer* player = nullptr;
    TLevelObject* object = nullptr;
    // The player's level, or null.
    TServerLevel* level = nullptr;
    // The player's cell in its map (0, 0 outside a map).
    int32_t gridColumn = 0;
    int32_t gridRow = 0;
};

// False (view untouched) without a local player that is a level object.
bool localView(LocalView& view);

// As localView, but leaves `player` null (the neighbourhood and the map are not asked for): for
// callers that need only the local player's level object, level and grid cell.
bool localObjectView(LocalView& view);

// The level of the local player's neighbourhood that covers a tile given relative to the
// player's level (-64..127 on each axis), or null. Without a neighbourhood provider the player's
// own level answers for 0..63. Inline: every tile query asks.
inline TServerLevel* neighbourhoodLevelAt(const LocalView& view, int64_t relativeX, int64_t relativeY) {
    if (!view.object) return nullptr;
    // Slots of 64 tiles, counted from the one left of (above) the player's level; the shift
    // rounds down for negative tiles too.
    const int64_t column = (relativeX >> 6) + 1;
    const int64_t row = (relativeY >> 6) + 1;
    if (column < 0 || column > 2 || row < 0 || row > 2) return nullptr;
    TServerLevel* level = nullptr;
    if (!localPlayerWorld().neighbourhoodLevel(view.player, static_cast<int>(column), static_cast<int>(row),
                                               level))
        return column == 1 && row == 1 ? view.level : nullptr;
    return level;
}

// The world map the local player is on, or null.
TServerLevel* localPlayerMap(const LocalView& view);
