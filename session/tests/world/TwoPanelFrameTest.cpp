// The world view's frame of the demo start level, the same on the GLES screen and in software:
// the tiles, the player's body, its name and chat, the status bar. Then the right arrow held
// through the client's key delivery walks the player and the view follows. A mismatch writes
// both pictures and their difference under $KELNO_TEST_PNG_DIR (default /tmp/kelno-test-png/).
#include <gtest/gtest.h>

#include <string>

#include "client/GameState.h"
#include "client/settings/GameKeys.h"
#include "client/settings/InputEvent.h"
#include "client/settings/TControlBinding.h"
#include "session/FrontEndInput.h"
#include "session/tests/world/TwoPanelWorld.h"

// Everything below is local to this file (the tests build in unity batches).
namespace two_panel_frame_test {

namespace {

using namespace two_panel_world;

constexpr int kRightArrow = 39;
// Glyph edges are blended differently by the two paths: at most 0.1 % of the picture.
constexpr int kGlyphEdgeAllowance = kGameWidth * kGameHeight / 1000;

// Where the fixture puts two tiles of its own, left and right of the start, in the view.
constexpr int kWaterX = 22, kWaterY = 40;
constexpr int kWallX = 38, kWallY = 44;
constexpr int16_t kWaterTile = 264;
constexpr int16_t kWallTile = 5;

class TwoPanelFrame : public TwoPanelWorld {
protected:
    void SetUp() override {
        TwoPanelWorld::SetUp();
        if (HasFatalFailure()) return;
        putTile(kWaterX, kWaterY, kWaterTile);
        putTile(kWallX, kWallY, kWallTile);
    }

    uint16_t at(const Frame565& frame, int gx, int gy) const {
        EXPECT_TRUE(gx >= 0 && gy >= 0 && gx < kGameWidth && gy < kGameHeight) << gx << "," << gy;
        if (gx < 0 || gy < 0 || gx >= kGameWidth || gy >= kGameHeight) return 0;
        return frame[size_t(gy) * kGameWidth + size_t(gx)];
    }
    // The middle of a map tile in the picture.
    uint16_t tileMiddle(const Frame565& frame, int x, int y) const {
        int gx = 0, gy = 0;
        toScreen(x + 0.5, y + 0.5, gx, gy);
        return at(frame, gx, gy);
    }
};

// The world frame on both panels: not blank, the fixture's tiles in their colours, the body
// where the player stands, and the two pictures within a step of each other.
TEST_F(TwoPanelFrame, TheStartFrameIsTheSameOnTheScreenAndInSoftware) {
    const Frame565 gl = drawOnScreen();
    const Frame565 software = drawInSoftware();
    writeFrame("two_panel_frame_gl", gl);
    writeFrame("two_panel_frame_software", software);

    // Water: the legend's blue; wall: the bricks' grey.
    const uint16_t water = tileMiddle(gl, kWaterX, kWaterY);
    EXPECT_GT(blue8(water), red8(water) + 80) << describe(water);
    EXPECT_GT(blue8(water), green8(water) + 40) << describe(water);
    const uint16_t wall = tileMiddle(gl, kWallX, kWallY);
    EXPECT_LT(std::abs(red8(wall) - green8(wall)), 16) << describe(wall);
    EXPECT_GT(red8(wall), 100) << describe(wall);
    EXPECT_LT(red8(wall), 170) << describe(wall);

    // The shirt of the default body: the body cell is drawn 16 pixels below the player's
    // corner, its torso 8 to 20 pixels into the cell.
    int px = 0, py = 0;
    toScreen(kStartX, kStartY, px, py);
    const uint16_t shirt = at(gl, px + 16, py + 16 + 14);
    EXPECT_GT(blue8(shirt), 160) << describe(shirt);
    EXPECT_LT(red8(shirt), 100) << describe(shirt);

    // Three hearts (hp 3) in the status bar: the first big heart at (W - 198, 24).
    const uint16_t heart = at(gl, kGameWidth - 198 + 20, 24 + 22);
    EXPECT_GT(red8(heart), 180) << describe(heart);
    EXPECT_LT(green8(heart), 90) << describe(heart);

    // The name under the player and the chat above it are drawn in white: some white pixels lie
    // in each band around the player.
    auto whiteIn = [&](int left, int top, int width, int height) {
        int count = 0;
        for (int y = std::max(top, 0); y < std::min(top + height, kGameHeight); ++y) {
            for (int x = std::max(left, 0); x < std::min(left + width, kGameWidth); ++x) {
                const uint16_t p = at(gl, x, y);
                count += red8(p) > 230 && green8(p) > 230 && blue8(p) > 230;
            }
        }
        return count;
    };
    EXPECT_GT(whiteIn(px - 40, py + 40, 112, 40), 5) << "the name";
    EXPECT_GT(whiteIn(px - 40, py - 40, 112, 40), 5) << "the chat";

    int differing = 0;
    for (size_t i = 0; i < gl.size(); ++i) differing += differs(gl[i], software[i]);
    if (differing > kGlyphEdgeAllowance) {
        const std::string picture = writeDifference("two_panel_frame_difference", gl, software);
        ADD_FAILURE() << differing << " pixels differ by more than a step (allowed " << kGlyphEdgeAllowance
                      << "); the pictures and their difference: " << picture;
        int shown = 0;
        for (size_t i = 0; i < gl.size() && shown < 10; ++i) {
            if (!differs(gl[i], software[i])) continue;
            ++shown;
            ADD_FAILURE() << "pixel " << i % kGameWidth << "," << i / kGameWidth << ": GL " << describe(gl[i])
                          << ", software " << describe(software[i]);
        }
    }
}

TEST_F(TwoPanelFrame, TheRightArrowHeldTenFramesWalksFiveTilesAndTheViewFollows) {
    removeAllControlBindings();
    initDefaultControlBindings();
    clearKeyAndActionStates();
    const Frame565 before = drawOnScreen();
    const double startOrigin = player.viewOriginX;
    int waterBefore = 0, waterY = 0;
    toScreen(kWaterX, kWaterY, waterBefore, waterY);

    deliverKeyEvent(InputEvent::actionPress, kRightArrow, TString(), 0);
    for (int frame = 0; frame < 10; ++frame) {
        player.onFrame();
        drawOnScreen();
    }
    deliverKeyEvent(InputEvent::actionRelease, kRightArrow, TString(), 0);
    const Frame565 after = drawOnScreen();
    writeFrame("two_panel_walk_before", before);
    writeFrame("two_panel_walk_after", after);
    clearKeyAndActionStates();
    removeAllControlBindings();

    EXPECT_DOUBLE_EQ(player.getlocalx(), kStartX + 5);
    EXPECT_DOUBLE_EQ(player.getlocaly(), kStartY);
    EXPECT_EQ(player.getdir(), 3);
    EXPECT_DOUBLE_EQ(player.viewOriginX, startOrigin + 5);
    // The water tile moved 80 pixels left on the screen, the player's shirt stayed.
    int waterAfter = 0;
    toScreen(kWaterX, kWaterY, waterAfter, waterY);
    EXPECT_EQ(waterAfter, waterBefore - 80);
    const uint16_t water = tileMiddle(after, kWaterX, kWaterY);
    EXPECT_GT(blue8(water), red8(water) + 80) << describe(water);
    int px = 0, py = 0;
    toScreen(player.getlocalx(), player.getlocaly(), px, py);
    const uint16_t shirt = at(after, px + 16, py + 30);
    EXPECT_GT(blue8(shirt), 160) << describe(shirt);
}

}  // namespace

}  // namespace two_panel_frame_test
