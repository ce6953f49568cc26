// The start of offline play as the shell runs it after the engine's start when the user chose
// to play offline. Game thread only, once, before the first frame.
#pragma once

#include "base/TString.h"

// The first GUI (offline: no connect), one pass of the script universes, the game GUI (its
// world view makes the game), then every local player's tile buffers and its respawn where it
// stands, then offline mode from the cached or shipped offline scripts. The result is
// startOfflineMode's: false when no offline script took the start (the shell then shows the
// player noOfflineScriptsMessage).
bool startOfflineGame();

// What the player is told when startOfflineGame found no offline scripts: one sentence naming
// the two places looked in, the user folder's cache and the program's shipped archives.
TString noOfflineScriptsMessage();
