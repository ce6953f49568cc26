// The local player as the actors see it, and whether the built-in game rules apply to it.
#pragma once

#include "actors/TServerPlayer.h"
#include "client/SessionState.h"
#include "net/TClient.h"

// The local player as a server player; null while it is none.
inline TServerPlayer* localServerPlayer() {
    return dynamic_cast<TServerPlayer*>(localPlayer());
}

// While the server runs the game rules itself (packet 176), the built-in ones stay off.
inline bool builtInRulesOff() {
    return serverControlsMovement();
}
