/*
 * Turns presses and releases of two keys into a tilt reading: the key handler updates two held
 * flags, and the writer derives the reading from both and hands it to the shell.
 */
#include "platform/TiltStandIn.h"

#include "client/Accelerometer.h"

namespace {

// UI thread only.
bool leftHeld = false;
bool rightHeld = false;

}  // namespace

bool tiltStandInKey(const SDL_KeyboardEvent& event) {
    const SDL_Keycode key = event.keysym.sym;
    if (key != tilt_stand_in::kTiltLeftKey && key != tilt_stand_in::kTiltRightKey) return false;
    // A repeat still counts as handled, so the caller gets true.
    if (event.repeat != 0) return true;
    const bool down = event.type == SDL_KEYDOWN;
    (key == tilt_stand_in::kTiltLeftKey ? leftHeld : rightHeld) = down;
    writeTiltStandInReading();
    return true;
}

void writeTiltStandInReading() {
    using namespace tilt_stand_in;
    // Both held cancel out: the device lies flat as with neither.
    const Tilt tilt = leftHeld == rightHeld ? kLevel : leftHeld ? kTiltedLeft : kTiltedRight;
    shell::setAccelerator(tilt.x, tilt.y, tilt.z);
}

void resetTiltStandIn() {
    leftHeld = false;
    rightHeld = false;
}
