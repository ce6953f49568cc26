// The local player as a TPlayer, as the player's script functions ask for it.
#pragma once

#include "base/CachedDowncast.h"
#include "client/SessionState.h"
#include "player/TPlayer.h"

// Null while the local player is none or not a TPlayer.
inline TPlayer* scriptLocalPlayer() {
    return dynamic_cast<TPlayer*>(localPlayer());
}

// The same through the cached cast: the world queries and view functions ask on every call,
// always of the same type, and a cast down a deep chain cost more than the query itself.
inline TPlayer* localTPlayer() {
    return cachedDowncast<TPlayer>(localPlayer());
}
