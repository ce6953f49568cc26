// Connects the foundation's file events (base/FileEventHooks.h) to the current script universe:
// "onLevelFileUpdated" and "onPlayerChanges" are raised on it, and its list of all players is
// what the refresh of player heads walks. The client calls this once at start-up. Game thread
// only.
#pragma once

void installFileEventHooks();
