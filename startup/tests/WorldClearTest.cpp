// What clearing the game world gives back to the scripts' world constants, through the whole
// engine: whatever a script set, gravity reads 2.0 again and the full-view effect is off.
#include <gtest/gtest.h>

#include "base/ColorF.h"
#include "client/SessionState.h"
#include "client/TextMeasure.h"
#include "script/TScriptProperty.h"
#include "script/TScriptUniverseProperties.h"
#include "session/ServerChange.h"
#include "testing/script/TestUniverse.h"

// Everything below is local to this file (the tests build in unity batches).
namespace world_clear_test {

namespace {

TEST(WorldClear, GravityReadsTwoAgainAndTheEffectIsOff) {
    testing_support::TestUniverse universe;
    universe.open();
    TScriptProperty* gravityEntry = TScriptUniverseProperties::get()->findProperty("gravity");
    ASSERT_NE(gravityEntry, nullptr);
    gravityEntry->writeFloat(nullptr, 9.5);
    ASSERT_EQ(gravityEntry->readFloat(nullptr), 9.5);
    screenEffectColour = ColorF{0, 0, 0.5f, 0.5f};

    server_change::clearGameWorld(false);

    EXPECT_EQ(gravityEntry->readFloat(nullptr), 2.0);
    EXPECT_EQ(screenEffectColour.b, 0.0f);
    EXPECT_EQ(screenEffectColour.a, 0.0f);
}

}  // namespace

}  // namespace world_clear_test
