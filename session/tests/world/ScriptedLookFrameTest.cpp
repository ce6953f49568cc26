// What scripts change in the demo start frame through the client's global functions: a second
// head given with "sethead" is drawn on the player, and "seteffect(0, 0, 0.5, 0.5)" lays a
// half-blue wash over the whole view; "seteffect(0, 0, 0, 0)" takes it away again. The frame goes
// under $KELNO_TEST_PNG_DIR as client_effects.png.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "base/FolderScan.h"
#include "graphics/images/TBitmap.h"
#include "script/ScriptNative.h"
#include "script/TScriptMachine.h"
#include "script/TScriptProperty.h"
#include "script/TScriptUniverseProperties.h"
#include "session/tests/world/TwoPanelWorld.h"

// Everything below is local to this file (the tests build in unity batches).
namespace scripted_look_frame_test {

namespace {

using namespace two_panel_world;

// The second head: magenta in every direction's cell, a colour nothing else in the frame has.
constexpr uint8_t kHeadRed = 240, kHeadGreen = 0, kHeadBlue = 240;

void callGlobal(const char* name, std::initializer_list<TNativeValue> args) {
    TScriptProperty* entry = TScriptUniverseProperties::get()->findProperty(TString(name));
    ASSERT_NE(entry, nullptr) << name;
    ASSERT_TRUE(entry->function) << name;
    const std::vector<TNativeValue> slots(args);
    entry->function(slots);
}

TNativeValue number(double value) {
    return TNativeValue::ofNumber(value);
}

// A head image of four 32 x 32 cells with a magenta face in each, written into the user folder.
bool writeSecondHead(const std::string& folder) {
    TBitmap head(128, 32, false, 3);
    if (!head.data) return false;
    uint8_t* pixels = head.data + head.levelOffsets[0];
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 128; ++x) {
            const int cx = x % 32;
            const bool face = cx >= 8 && cx < 24 && y >= 8 && y < 26;
            uint8_t* p = pixels + (size_t(y) * 128 + size_t(x)) * 4;
            p[0] = kHeadRed;
            p[1] = kHeadGreen;
            p[2] = kHeadBlue;
            p[3] = face ? 255 : 0;
        }
    }
    return head.save(TString((folder + "/head_second.png").c_str()));
}

class ScriptedLookFrame : public TwoPanelWorld {
protected:
    // The pixels around the player's head that show the magenta face (under the wash or not).
    int facePixels(const Frame565& frame) {
        int px = 0, py = 0;
        toScreen(kStartX, kStartY, px, py);
        int count = 0;
        for (int y = std::max(py - 16, 0); y < std::min(py + 48, kGameHeight); ++y) {
            for (int x = std::max(px - 16, 0); x < std::min(px + 64, kGameWidth); ++x) {
                const uint16_t p = frame[size_t(y) * kGameWidth + size_t(x)];
                count += red8(p) > 90 && green8(p) < 40 && blue8(p) > 90;
            }
        }
        return count;
    }
};

TEST_F(ScriptedLookFrame, ASecondHeadAndAHalfBlueEffectShowInTheFrame) {
    ASSERT_TRUE(writeSecondHead(std::string(getUserFolder().text())));
    scanFolderStructure();
    const Frame565 plain = drawOnScreen();
    EXPECT_EQ(facePixels(plain), 0) << "the default head has no magenta";

    {
        // As a script addressing the local player runs them.
        TKelnoVar* savedPlayer = currentPlayer;
        currentPlayer = &player;
        callGlobal("sethead", {TNativeValue::ofText(TString("head_second.png"))});
        callGlobal("seteffect", {number(0), number(0), number(0.5), number(0.5)});
        currentPlayer = savedPlayer;
    }
    const Frame565 dressed = drawOnScreen();
    writeFrame("client_effects", dressed);
    EXPECT_GT(facePixels(dressed), 100) << "the second head is drawn";

    // Away from the player and the status bar, a tile's colour is half its own, washed with the
    // effect's blue.
    const size_t spot = size_t(250) * kGameWidth + 40;
    EXPECT_NEAR(red8(dressed[spot]), red8(plain[spot]) / 2, 12)
        << describe(plain[spot]) << describe(dressed[spot]);
    EXPECT_NEAR(green8(dressed[spot]), green8(plain[spot]) / 2, 12)
        << describe(plain[spot]) << describe(dressed[spot]);
    EXPECT_GT(blue8(dressed[spot]), blue8(plain[spot]) / 2 + 48)
        << describe(plain[spot]) << describe(dressed[spot]);

    // Switched off, the tiles are as before.
    callGlobal("seteffect", {number(0), number(0), number(0), number(0)});
    const Frame565 cleared = drawOnScreen();
    EXPECT_FALSE(differs(cleared[spot], plain[spot])) << describe(plain[spot]) << describe(cleared[spot]);
}

}  // namespace

}  // namespace scripted_look_frame_test
