// Ground heights that need no level of their own: they read the levels of the local player's
// 3 x 3 neighbourhood (a tile given in map tiles), or the local player's world map. The corner
// heights fit ClientLevels::tileCornerHeights (client/hooks.h), through which level objects
// read them; the session's screen-to-level lift and map input call getTileCornerHeights and
// getPlayerMapHeightAt themselves.
//
// Game thread only.
#pragma once

class TPlayer;

// The four corner heights of a map tile: top-left, top-right, bottom-left, bottom-right. All 0
// unless the local player's level uses heights and a level with heights holds the tile. A level's
// top and bottom row meet the level above and below halfway.
void getTileCornerHeights(int tileX, int tileY, float heights[4]);

// Corner by corner, the heights of the tile below minus those of the tile above.
void getTileHeightGradients(int tileX, int tileY, float gradients[4]);

// The ground height at a map position: the tile's corners interpolated. 0 unless the local
// player's level uses heights; never NaN.
float getGroundHeight(double x, double y);

// What the ground is under the local player's view, for callers that can skip a lookup: no local
// player with a level (nothing is looked up), a level without heights (every ground height reads
// 0), or heights to look up.
enum class LocalGround { noLevel, flat, shaped };
LocalGround localGround();

// The ground height of the player's world map at a map position (map tiles); 0 without a map.
double getPlayerMapHeightAt(TPlayer* player, double x, double y);
