// The level packets that change the local player as well as a level: the web-level cache time
// (39), which may wait for the awaited level, the server's warps (14, 49), the minimap (172) and a
// map's ground heights (185). And the level warp, the client half of
// every level change of the local player (LevelWarp.cpp). installPlayerLevelPackets() registers
// the handlers in net's dispatch table. Game thread only.
#pragma once

#include "base/TString.h"

class TClient;
class TServerLevel;

void onLevelModTime(TClient& client, const TString& data);
void onPlayerWarp(TClient& client, const TString& data);
void onMapWarp(TClient& client, const TString& data);
void onMinimap(TClient& client, const TString& data);
void onMapHeights(TClient& client, const TString& data);

// Moves the local player to a level at a position (tiles): at once from a copy in memory or in
// the web-level cache (then packet 30 tells the server, unless the move stays inside the
// player's map), else packet 0 asks the server and the player waits for the board. The name
// becomes its lower-case file name on the paths that send or enter.
void warpToLevel(TClient& client, TString& name, double x, double y);

// The local player enters its awaited level with this board data; then a packet 39 that came
// before the level was in memory is written for it, when the entered level is the one it named.
void enterAwaitedLevel(TClient& client, const TString& data, bool raw);

// The level named at a cell of a map; null outside the map or when that level is not loaded.
TServerLevel* loadedLevelAtMapCell(const TServerLevel* map, int column, int row);

// Registers the handlers above; called by installPlayer().
void installPlayerLevelPackets();
