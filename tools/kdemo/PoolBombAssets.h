// The pictures and animations of the demo's two first mini-games, drawn here (no art from
// elsewhere) under the names the game controls look for:
// - pool: the table picture "billiard_table.png" (472 x 290, the cushion lines 16 pixels in), the
//   ball shadow and the sphere-map highlight, the flat ball bodies "billiard_ball_<colour>.png"
//   and stripes "billiard_strip_<colour>.png" of every colour the balls can have, the numbers
//   "billiard_ballnumber1.png" to "billiard_ballnumber16.png" and the star "flashicon_star.png";
// - bomb maze: the board's tiles "blastomat_tiles.png" (floor, wall, block, 32 x 30 each), the
//   player pictures "blastomat_player0.png" and "blastomat_player1.png" (a column per direction,
//   a row per pose), the bomb, monster, fire and effect pictures, and the animations the control
//   and the demo script name: "blastomat_walk1", "blastomat_walk2", "blastomat_kick",
//   "blastomat_dead1", "blastomat_dead2", "blastomat_bomb", "blastomat_bomb2",
//   "blastomat_monster", "blastomat_effect_sickness" and "blastomat_effect_kamikaze" (.kani).
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "tools/kdemo/DemoImages.h"

namespace kdemo {

// The pictures by file name, in a fixed order.
std::vector<std::pair<std::string, Image>> poolBombImages();
// The animations' texts by file name.
std::vector<std::pair<std::string, std::string>> poolBombAnimations();

// The bomb maze's sounds by file name: "blastomat_laybomb.wav", "blastomat_explosion.wav" and
// "blastomat_death.wav" (DemoSounds.h).
std::vector<std::pair<std::string, std::string>> bombMazeSounds();

// Writes the pictures, the animations and the sounds into the data folder. False, with the reason
// in error, when a file cannot be written.
bool writePoolBombAssets(const std::string& dataFolder, std::string& error);

}  // namespace kdemo
