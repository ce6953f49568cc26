// What the drawing tests of the local player share: a recording panel made current, in-memory
// sprite, status and minimap images, and a local player whose view sits at (100, 50) with a
// 480 x 320 area and the world view's transform (16 pixels a tile, origin (10, 20)).
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "client/SessionState.h"
#include "graphics/DrawingStacks.h"
#include "graphics/ImageCache.h"
#include "graphics/TPanelInterface.h"
#include "graphics/tests/RecordingPanel.h"
#include "player/TPlayer.h"
#include "testing/graphics/MemoryBitmaps.h"

namespace hud_test_support {

// Each test gets a fresh fixture whose constructor points the process-wide drawing state at its
// own members and whose destructor undoes that. Tests then draw through the player and read the
// recorded calls back from the panel. Derived fixtures add their images and levels on top, and may
// make another panel current.
constexpr int kViewX = 100;
constexpr int kViewY = 50;
constexpr int kViewWidth = 480;
constexpr int kViewHeight = 320;
constexpr double kOriginX = 10;
constexpr double kOriginY = 20;

class HudScene : public ::testing::Test {
protected:
    // The initialiser list copies the current globals before the body overwrites them.
    HudScene() : savedPanel_(currentDrawingPanel()), savedSprites_(spritesimage), savedStatus_(statusimage) {
        clearTransforms();
        clearColorTransforms();
        setCurrentDrawingPanel(&panel);
        images.add("sprites.png", testing_support::MemoryBitmaps::solid(512, 512, 0xffffffffu));
        images.add("status.png", testing_support::MemoryBitmaps::solid(256, 160, 0xffffffffu));
        images.add("shield.png", testing_support::MemoryBitmaps::solid(64, 64, 0xffffffffu));
        images.add("minimap.png", testing_support::MemoryBitmaps::solid(100, 80, 0xffffffffu));
        spritesimage = "sprites.png";
        statusimage = "status.png";
        spriteSheetOverride = TString();
        player.viewX = kViewX;
        player.viewY = kViewY;
        player.viewWidth = kViewWidth;
        player.viewHeight = kViewHeight;
        player.viewTransform.m00 = 16;
        player.viewTransform.m11 = 16;
        // The offset is minus the scale times the origin, so tile column 22 maps to 16 * 22 - 160
        // = 192, which is pixel 292 once the view's corner at 100 is added.
        player.viewTransform.tx = -16 * kOriginX;
        player.viewTransform.ty = -16 * kOriginY;
        player.viewTransform.identity = false;
    }
    // This body runs before the members are destroyed, so the global panel pointer stops naming
    // the panel while it still exists.
    ~HudScene() override {
        setCurrentDrawingPanel(savedPanel_);
        clearTransforms();
        clearColorTransforms();
        clearImageCache();
        spritesimage = savedSprites_;
        statusimage = savedStatus_;
        spriteSheetOverride = TString();
    }

    // Calls pile up in the panel, so a test with several cases clears them between draws.
    std::vector<PanelCall> drawnImages() const { return panel.callsOf("drawImage"); }
    std::vector<PanelCall> texts() const { return panel.callsOf("drawText"); }

    RecordingPanel panel;
    testing_support::MemoryBitmaps images;
    TPlayer player{1};

private:
    TPanelInterface* savedPanel_;
    TString savedSprites_;
    TString savedStatus_;
};

}  // namespace hud_test_support
