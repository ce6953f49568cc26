// What the level code sees of the local player: its level object, level, grid cell in its map
// and the levels of its 3 x 3 neighbourhood. The player lies above this folder; its level and
// position come from the session's localPlayer() (client/SessionState.h, a TLevelObject), the
// neighbourhood and map through LocalPlayerWorld, which takes it as the local player
// asLocalPlayer makes of it.
//
// Every tile query asks for the view, so what follows from the local player's address and
// dynamic type is kept: its level object, and, where the provider gives them (levelPlaces), the
// player as the neighbourhood takes it and the places of its table of levels and of its map. Each
// query still asks who the local player is and which provider answers, and reads the object's
// level and cell and the table's slots live: the table is rewritten in place when a neighbour is
// loaded or dropped, and the player may be replaced or deleted between two queries, so nothing
// that could have changed without a notice is kept. A provider without places (a test's
// recorder) is asked anew on every query, as before. A caller that asks several questions with
// nothing in between that could move the player or load a level (an area walk, one projectile
// frame) takes the view once and hands it on.
//
// Game thread only.
#pragma once

#include <cstdint>
#include <typeinfo>

#include "anim/TLevelObject.h"
#include "client/SessionState.h"
#include "client/hooks.h"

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
    // Where the player keeps its neighbourhood's levels and its map (LocalPlayerWorld::
    // levelPlaces), read in place; null: ask the provider.
    TServerLevel* const* neighbourhood = nullptr;
    TServerLevel* const* map = nullptr;
};

namespace local_view_detail {

// What the last local player's address and dynamic type decided with the provider that answered
// then: a provider installed at the address of one that went is told apart by its type, and a
// provider of the same type gives places only where they follow from the player alone.
struct Kept {
    TKelnoVar* player = nullptr;
    const std::type_info* type = nullptr;
    LocalPlayerWorld* provider = nullptr;
    const std::type_info* providerType = nullptr;
    TLevelObject* object = nullptr;
    // Set only with the places: without them the provider is asked on every query.
    TPlayer* localPlayer = nullptr;
    TServerLevel* const* neighbourhood = nullptr;
    TServerLevel* const* map = nullptr;
};

inline Kept kept;

// Out of line: taken once for each new local player or provider.
void keepFor(TKelnoVar* player, const std::type_info& type, LocalPlayerWorld& provider,
             const std::type_info& providerType);

// The kept answers for the local player (not null) under the provider that answers now.
[[gnu::always_inline]] inline const Kept& keptFor(TKelnoVar* player, LocalPlayerWorld& provider) {
    const std::type_info& type = typeid(*player);
    const std::type_info& providerType = typeid(provider);
    if (player != kept.player || &type != kept.type || &provider != kept.provider ||
        &providerType != kept.providerType)
        keepFor(player, type, provider, providerType);
    return kept;
}

// Whether the kept cast is that of this object (not null): the address and the dynamic type
// alone decide it, whichever provider answers.
[[gnu::always_inline]] inline bool keptCastOf(TKelnoVar* object) {
    return object == kept.player && &typeid(*object) == kept.type;
}

// The local player's level object (the player may be null), through the kept cast.
inline TLevelObject* asLevelObject(TKelnoVar* player) {
    if (!player) return nullptr;
    if (keptCastOf(player)) return kept.object;
    return keptFor(player, localPlayerWorld()).object;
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
    TKelnoVar* player = localPlayer();
    if (!player) return false;
    LocalPlayerWorld& provider = localPlayerWorld();
    const local_view_detail::Kept& kept = local_view_detail::keptFor(player, provider);
    if (!kept.object) return false;
    if (kept.neighbourhood) {
        local_view_detail::fill(view, kept.localPlayer, kept.object);
        view.neighbourhood = kept.neighbourhood;
        view.map = kept.map;
    } else {
        local_view_detail::fill(view, provider.asLocalPlayer(player), kept.object);
    }
    return true;
}

// As localView, but leaves `player` null (the neighbourhood and the map are not asked for): for
// callers that need only the local player's level object, level and grid cell.
inline bool localObjectView(LocalView& view) {
    TLevelObject* object = local_view_detail::asLevelObject(localPlayer());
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
    if (view.neighbourhood) return view.neighbourhood[column * 3 + row];
    TServerLevel* level = nullptr;
    if (!localPlayerWorld().neighbourhoodLevel(view.player, static_cast<int>(column), static_cast<int>(row),
                                               level))
        return column == 1 && row == 1 ? view.level : nullptr;
    return level;
}

// The world map the local player is on, or null.
inline TServerLevel* localPlayerMap(const LocalView& view) {
    if (view.map) return *view.map;
    return view.player ? localPlayerWorld().currentMap(view.player) : nullptr;
}
