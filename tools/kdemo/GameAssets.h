// The mini-games' pictures and paths, drawn and written in code: the space shooter's background,
// ship, shield, aliens in 24 turns, large alien, shots, explosions, health bars and game-over
// picture, the ".path" curves its aliens fly, and the tennis court, ball and shadow.
#pragma once

#include <string>
#include <vector>

#include "tools/kdemo/DemoImages.h"

namespace kdemo {

// The demo's tennis court as Tennis.kasm places its control over it: the court (x across ±180,
// y along ±360) seen with the control's default x factors and these y values and centre.
struct TennisView {
    int width = 460, height = 260;
    double centreX = 230, centreY = 126;
    double yOffset = -20, yFactorNear = 0.3, yFactorFar = 0.2;
    double xFactor0 = 0.2, xFactor1 = 0.9;
    double courtWidth = 180, courtDepth = 360;
};

struct GameImage {
    std::string name;
    Image image;
};
struct GameText {
    std::string name;
    std::string text;
};

// Every picture, in a fixed order.
std::vector<GameImage> drawGameImages();
// Every ".path" file: the header value 64, the segment count, then one "x y" point per line with
// the y axis up, sized so that the game's 0.666 scale gives screen pixels.
std::vector<GameText> gamePathFiles();

// Every sound the shooter's control and the tennis script play, as 16-bit mono WAV files at
// 44 100 Hz, synthesised. Each carries its own pitches, so a listener on the mix can tell a hit
// from the laser, the shots, the explosions and the bounces.
std::vector<GameText> gameSounds();
// The steady tone (Hz) of a hit on an alien (every "zone_bulletfx" sound holds one of these
// three) and of the tennis racket's hit ("skilltennis_hit.wav").
inline constexpr double kShooterHitTones[3] = {2600, 2800, 3000};
inline constexpr double kTennisHitTone = 1250;

// Writes the pictures, the paths and the sounds into the data folder; false with the reason in
// error.
bool writeGameAssets(const std::string& dataFolder, std::string& error);

}  // namespace kdemo
