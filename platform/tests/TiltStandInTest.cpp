// The desktop's tilt stand-in: two held keys as accelerometer readings, and keys nothing else
// uses.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/TList.h"
#include "client/Accelerometer.h"
#include "client/settings/TControlBinding.h"
#include "platform/DesktopInput.h"
#include "platform/TiltStandIn.h"

namespace tilt_stand_in_test {
namespace {

using namespace tilt_stand_in;

// Builds the event a real key press or release would bring. Zeroing first gives the fields not set
// here a defined value.
SDL_KeyboardEvent key(Uint32 type, SDL_Keycode sym, bool repeat = false) {
    SDL_KeyboardEvent event;
    SDL_zero(event);
    event.type = type;
    event.keysym.sym = sym;
    event.repeat = repeat ? 1 : 0;
    return event;
}

// One key press or release; a row plays its steps in order.
struct Step {
    Uint32 type;
    SDL_Keycode sym;
};

TEST(TiltStandIn, HeldKeysTiltTheDeviceAndNoneOrBothLayItFlat) {
    struct Row {
        const char* name;
        std::vector<Step> steps;
        Tilt reading;
    };
    const Row rows[] = {
        {"left held", {{SDL_KEYDOWN, kTiltLeftKey}}, kTiltedLeft},
        {"right held", {{SDL_KEYDOWN, kTiltRightKey}}, kTiltedRight},
        {"left let go", {{SDL_KEYDOWN, kTiltLeftKey}, {SDL_KEYUP, kTiltLeftKey}}, kLevel},
        {"both held", {{SDL_KEYDOWN, kTiltLeftKey}, {SDL_KEYDOWN, kTiltRightKey}}, kLevel},
        {"both, then left let go",
         {{SDL_KEYDOWN, kTiltLeftKey}, {SDL_KEYDOWN, kTiltRightKey}, {SDL_KEYUP, kTiltLeftKey}},
         kTiltedRight},
        {"a release without a press", {{SDL_KEYUP, kTiltRightKey}}, kLevel},
    };
    for (const Row& row : rows) {
        // Held keys outlast a row. Without the reset, the left key of the first row would still be
        // down in the second, and pressing right would read as level instead of tilted right.
        resetTiltStandIn();
        shell::resetAccelerometer();
        for (const Step& step : row.steps) EXPECT_TRUE(tiltStandInKey(key(step.type, step.sym))) << row.name;
        const shell::AcceleratorReading reading = shell::acceleratorValues();
        EXPECT_EQ(reading.x, row.reading.x) << row.name;
        EXPECT_EQ(reading.y, row.reading.y) << row.name;
        EXPECT_EQ(reading.z, row.reading.z) << row.name;
        shell::AcceleratorReading announced;
        // Separate from the current values: a reading is announced once and taken once. Even the
        // rows that end level must announce one.
        EXPECT_TRUE(shell::takeAcceleratorReading(announced)) << row.name << ": scripts hear it";
    }
    resetTiltStandIn();
    // With no key held, writing the reading by hand gives the resting position.
    writeTiltStandInReading();
    EXPECT_EQ(shell::acceleratorValues().z, -1) << "the start without a sensor lies flat";
    shell::resetAccelerometer();
}

TEST(TiltStandIn, RepeatsWriteNothingNewAndOtherKeysAreNotItsOwn) {
    resetTiltStandIn();
    shell::resetAccelerometer();
    ASSERT_TRUE(tiltStandInKey(key(SDL_KEYDOWN, kTiltLeftKey)));
    shell::AcceleratorReading reading;
    // Taking the first announcement empties the slot, so the check after the repeat can only see a
    // new one.
    ASSERT_TRUE(shell::takeAcceleratorReading(reading));
    EXPECT_TRUE(tiltStandInKey(key(SDL_KEYDOWN, kTiltLeftKey, true))) << "a repeat is still the stand-in's";
    EXPECT_FALSE(shell::takeAcceleratorReading(reading)) << "and announces nothing";
    for (SDL_Keycode other : {SDLK_LEFT, SDLK_RIGHT, SDLK_a, SDLK_F2, SDLK_F12, SDLK_ESCAPE})
        EXPECT_FALSE(tiltStandInKey(key(SDL_KEYDOWN, other))) << other;
    // Neither the repeat nor the foreign keys have disturbed the tilt of the key still held.
    EXPECT_EQ(shell::acceleratorValues().y, kTiltedLeft.y);
    resetTiltStandIn();
    shell::resetAccelerometer();
}

TEST(TiltStandIn, TheKeysAreNoDefaultBindingNorAFixedGameKey) {
    // The list is the process's: it is put back as it was.
    struct Kept {
        int action, slot, keycode;
    };
    // The values are copied, not the pointers, because the list is emptied before they are used
    // again.
    std::vector<Kept> kept;
    for (int i = 0; i < controlBindings().count(); ++i) {
        const auto* b = static_cast<const TControlBinding*>(controlBindings().get(i));
        kept.push_back({b->action, b->slot, b->keycode});
    }
    removeAllControlBindings();
    // Only the defaults are in the list now, so bindings left by the process or another test
    // cannot affect the result.
    addDefaultControlBindings();
    // Bindings hold engine key codes, so the SDL keys are converted before they are compared.
    const int codes[] = {engineKeyCode(kTiltLeftKey), engineKeyCode(kTiltRightKey)};
    // F2 and F12 have fixed meanings to the game.
    for (const int code : codes) {
        EXPECT_NE(code, 113);
        EXPECT_NE(code, 123);
        for (int i = 0; i < controlBindings().count(); ++i) {
            const auto* binding = static_cast<const TControlBinding*>(controlBindings().get(i));
            EXPECT_NE(binding->keycode, code) << "action " << binding->action;
        }
    }
    // An empty list would let the loop above pass without comparing anything.
    EXPECT_GT(controlBindings().count(), 0);
    // The checks are all EXPECT, which do not leave the test on failure, so the old bindings are
    // restored even then.
    removeAllControlBindings();
    for (const Kept& k : kept) setControlBinding(k.action, k.slot, k.keycode);
}

}  // namespace
}  // namespace tilt_stand_in_test
