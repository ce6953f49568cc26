// What the level code sees of the local player: its level object, level, grid cell in its map
// and the levels of its 3 x 3 neighbourhood. The player lies above this folder; its level and
// position come from scriptLocalPlayers().localPlayer() (a TLevelObject), the neighbourhood and
// map through LocalPlayerWorld, which takes it as the local player asLocalPlayer makes of it.
//
// Nothing here is kept from one query to the next: the local player, its neighbourhood and its
// map are the providers' live answers (a neighbour level is loaded or dropped, a test fixture
// swaps a slot) and no notice reaches this folder when they change. A caller that asks several
// questions with nothing in between that could move the player or load a level (an area walk,
// one projectile frame) takes the view once and hands it on.
//
// Game thread only.
#pragma once

#include <cstdint>
#include <typeinfo>

#include "anim/TLevelObject.h"
#include "client/hooks.h"
#include "script/hooks.h"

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

namespace local_view_detail {

// The level object of the local player. Every query asks for it, and a cast down a deep class
// chain costs more than the rest of a tile lookup: the last answer is kept for the same address
// and the same dynamic type, which together decide the cast. Inline: every tile query asks.
inline TLevelObject* asLevelObject(TKelnoVar* player) {
    static TKelnoVar* lastPlayer = nullptr;
    static const std::type_info* lastType = nullptr;
    static TLevelObject* lastObject = nullptr;
    if (!player) return nullptr;
    const std::type_info& type = typeid(*player);
    if (player != lastPlayer || &type != lastType) {
        lastObject = dynamic_cast<TLevelObject*>(player);
        lastPlayer = player;
        lastType = &type;
    }
    return lastObject;
}

inline void fill(LocalView& view, TPlayer* player, TLevelObject* object) {
    view.player = player;
    view.object = object;
    view.level = object->level;
    view.gridColumn = object->mapX;
    view.gridRow = object->mapY;
}

}  // namespace local_view_detail

// False (view untouched) without a local player that is a level object. Always inline: a tile
// query is little more than this, and a view filled out of line is read back from memory.
[[gnu::always_inline]] inline bool localView(LocalView& view) {
    TKelnoVar* player = scriptLocalPlayers().localPlayer();
    TLevelObject* object = local_view_detail::asLevelObject(player);
    if (!object) return false;
    local_view_detail::fill(view, localPlayerWorld().asLocalPlayer(player), object);
    return true;
}

// As localView, but leaves `player` null (the neighbourhood and the map are not asked for): for
// callers that need only the local player's level object, level and grid cell.
inline bool localObjectView(LocalView& view) {
    TLevelObject* object = local_view_detail::asLevelObject(scriptLocalPlayers().localPlayer());
    if (!object) return false;
    local_view_detail::fill(view, nullptr, object);
    return true;
}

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
inline TServerLevel* localPlayerMap(const LocalView& view) {
    return view.player ? localPlayerWorld().currentMap(view.player) : nullptr;
}
