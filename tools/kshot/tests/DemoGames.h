// The demo's "Games" window as kshot taps it, and the bomb maze's board as the screen shows it:
// shared by the play-through tests of each game.
#pragma once

#include "tools/kshot/tests/KshotRun.h"

namespace kshot_test {

// Taps as kshot takes them: the "Games" button, then the window's entries.
inline constexpr const char* kOpenGames = "442,303@3";
inline constexpr const char* kPoolEntry = "240,114@6";
inline constexpr const char* kBombMazeEntry = "240,144@6";
inline constexpr const char* kShooterEntry = "240,174@6";
inline constexpr const char* kTennisEntry = "240,204@6";

// The bomb maze's tiles as kdemo draws them (tools/kdemo/PoolBombAssets.cpp).
inline constexpr Rgb kWall{150, 150, 166};
inline constexpr Rgb kFloor{124, 180, 98};
inline constexpr Rgb kCrate{176, 112, 52};

// The bomb maze's board: cell (x, y) covers 32 x 30 pixels from (32 + 32x, 28 + 30y).
inline Rect cellRect(int x, int y) {
    return {32 + 32 * x, 28 + 30 * y, 32, 30};
}

}  // namespace kshot_test
