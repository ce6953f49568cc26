// The change of server as the session drives it: the world's steps around the connection's own
// (net/ServerChange.h): what a new server's world opens (the game GUI, the connect message, the
// tile definitions, the local players' tile buffers and respawn) and what clearing the world
// empties (the other players, the local player's world, the sound, the levels, the animations,
// the ground heights, the server's objects in the universe). Game thread only.
#pragma once

#include "base/TString.h"

namespace server_change {

// False (nothing touched) for an empty host; otherwise the world is cleared, the old client
// deleted and a new current client made: true.
bool connectToServer(const TString& name, const TString& host, int port);
// Resets everything that belongs to a server. disconnect: after a lost connection, when the
// universe keeps only objects of rights level 2 and up (1 and up on a change of server).
void clearGameWorld(bool disconnect);

}  // namespace server_change
