// Screen to level: a point of the world view (pixels) as a level position (tiles). x is a plain
// scale and offset; y accounts for ground heights, since raised tiles are drawn higher: a point
// belongs to the row whose raised picture covers it. 16 pixels a tile, 64 tiles a level side.
// All read the local player's view place and neighbourhood on the TPlayer and the corner heights
// of the levels around it (level/LevelQueries.h). Game thread only.
#pragma once

class TPlayer;

// level column × 64 + scroll x + x / 16; without a player x / 16.
double Game_screenToWorldX(TPlayer* player, int x);
// level row × 64 + the lifted local y of (scroll + point / 16); without a player y / 16.
double Game_screenToWorldY(TPlayer* player, int x, int y);
// Lifts a local position (tiles, relative to the current level) for the ground heights: y moves
// into the row whose raised tile covers it; x stays. Nothing without a player or a current level.
void Game_liftForGroundHeights(TPlayer* player, double& x, double& y);
