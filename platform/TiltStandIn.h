// The desktop's stand-in for the handheld's tilt on a machine without an acceleration sensor: two
// held keys tilt the device to the left and to the right, and no key held (or both) lays it flat.
// The readings go through the same store as a sensor's (client/Accelerometer.h), so the games
// that steer by tilt and the scripts' "onAccelerator" see them alike.
//
// The keys, F7 (left) and F8 (right), are ones no control, default key binding or fixed game key
// uses; while the stand-in is active (the shell found no sensor) they reach only it. UI thread.
#pragma once

#include <SDL.h>

namespace tilt_stand_in {

constexpr SDL_Keycode kTiltLeftKey = SDLK_F7;
constexpr SDL_Keycode kTiltRightKey = SDLK_F8;

// The readings, in g: the device turned to the left, to the right, and lying flat.
struct Tilt {
    float x, y, z;
};
constexpr Tilt kTiltedLeft{0, 0.5f, -0.8f};
constexpr Tilt kTiltedRight{0, -0.5f, -0.8f};
constexpr Tilt kLevel{0, 0, -1};

}  // namespace tilt_stand_in

// A key event of one of the two keys: its held state changes and the reading for the keys held
// now is written (a held key's repeats write nothing new). False for every other key.
bool tiltStandInKey(const SDL_KeyboardEvent& event);
// Writes the reading for the keys held now: the shell's start without a sensor, or a sensor gone.
void writeTiltStandInReading();
// No key held (tests, a new run).
void resetTiltStandIn();
