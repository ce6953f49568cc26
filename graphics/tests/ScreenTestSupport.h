// Support of the GL screen suites: the main window on the headless context (dithering off, the
// whole game picture as clip), the frame read back in game orientation as 5-6-5 words, the
// software picture reduced to the same, and PNG output of either for a person to look at.
#pragma once

#include <GLES/gl.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "graphics/DrawingStacks.h"
#include "graphics/GLCalls.h"
#include "graphics/ImageCache.h"
#include "graphics/TDrawingPanelPort.h"
#include "graphics/TScreenPanelOpenGL.h"
#include "graphics/TWindow.h"
#include "testing/graphics/GlesFixture.h"

namespace screen_test {

constexpr int kGameWidth = 480;
constexpr int kGameHeight = 320;

// A game-oriented 480 x 320 picture of 5-6-5 words, row by row.
using Frame565 = std::vector<uint16_t>;

inline int red5(uint16_t p) {
    return p >> 11;
}
inline int green6(uint16_t p) {
    return (p >> 5) & 63;
}
inline int blue5(uint16_t p) {
    return p & 31;
}

// Game pixel (gx, gy) is device pixel (319 - gy, gx).
inline Frame565 readGameFrame() {
    const std::vector<uint16_t> device = testing_support::readFramebuffer565();
    Frame565 frame(size_t(kGameWidth) * kGameHeight);
    for (int gy = 0; gy < kGameHeight; ++gy) {
        for (int gx = 0; gx < kGameWidth; ++gx)
            frame[size_t(gy) * kGameWidth + gx] = device[size_t(gx) * 320 + (319 - gy)];
    }
    return frame;
}

// A type-2 software panel reduced to 5-6-5 by dropping the low bits.
inline Frame565 reduceTo565(TDrawingPanelPort& panel) {
    Frame565 frame(size_t(panel.width) * panel.height);
    const uint8_t* pixels = panel.getPixels();
    for (int y = 0; y < panel.height; ++y) {
        const uint8_t* row = pixels + size_t(y) * panel.getPitch();
        for (int x = 0; x < panel.width; ++x) {
            const uint8_t* p = row + x * 4;
            frame[size_t(y) * panel.width + x] = uint16_t((p[0] >> 3) << 11 | (p[1] >> 2) << 5 | (p[2] >> 3));
        }
    }
    return frame;
}

// RGBA bytes of a 5-6-5 picture, each field widened by repeating its top bits (reversible).
inline std::vector<uint8_t> expand565(const Frame565& frame) {
    std::vector<uint8_t> rgba(frame.size() * 4);
    for (size_t i = 0; i < frame.size(); ++i) {
        const int r = red5(frame[i]), g = green6(frame[i]), b = blue5(frame[i]);
        rgba[i * 4] = uint8_t(r << 3 | r >> 2);
        rgba[i * 4 + 1] = uint8_t(g << 2 | g >> 4);
        rgba[i * 4 + 2] = uint8_t(b << 3 | b >> 2);
        rgba[i * 4 + 3] = 255;
    }
    return rgba;
}

// True when the picture has one colour in the 5 x 5 neighbourhood of (x, y) (off the picture
// counts as nothing): a pixel there lies off every edge, where two panels must agree.
inline bool uniformAround(const Frame565& picture, int x, int y) {
    const uint16_t c = picture[size_t(y) * kGameWidth + x];
    for (int dy = -2; dy <= 2; ++dy) {
        for (int dx = -2; dx <= 2; ++dx) {
            const int px = x + dx, py = y + dy;
            if (px < 0 || py < 0 || px >= kGameWidth || py >= kGameHeight) continue;
            if (picture[size_t(py) * kGameWidth + px] != c) return false;
        }
    }
    return true;
}

// True when some field differs by more than one step.
inline bool differs(uint16_t a, uint16_t b) {
    return std::abs(red5(a) - red5(b)) > 1 || std::abs(green6(a) - green6(b)) > 1 ||
           std::abs(blue5(a) - blue5(b)) > 1;
}

inline std::string describe(uint16_t p) {
    return "(" + std::to_string(red5(p)) + "," + std::to_string(green6(p)) + "," + std::to_string(blue5(p)) +
           ")";
}

// Two pictures of one scene agree when at most allowance pixels (glyph edges: 0.1 % of the
// picture by default) differ by more than one step; past that, the first ten are named.
inline constexpr int kGlyphEdgeAllowance = kGameWidth * kGameHeight / 1000;
inline void expectFramesAgree(const Frame565& frame, const Frame565& expected,
                              int allowance = kGlyphEdgeAllowance) {
    int differing = 0;
    for (size_t i = 0; i < frame.size(); ++i) differing += differs(frame[i], expected[i]);
    EXPECT_LE(differing, allowance);
    for (size_t i = 0, shown = 0; i < frame.size() && shown < 10 && differing > allowance; ++i) {
        if (!differs(frame[i], expected[i])) continue;
        ++shown;
        ADD_FAILURE() << "pixel " << i % kGameWidth << "," << i / kGameWidth << ": GL " << describe(frame[i])
                      << ", software " << describe(expected[i]);
    }
}

// The main window on the shared context, its screen panel current and clipped to the whole
// game picture, the frame cleared to black.
class ScreenTest : public testing_support::GlesTest {
protected:
    void SetUp() override {
        GlesTest::SetUp();
        if (HasFatalFailure()) return;
        setCurrentDrawingPanel(nullptr);
        ASSERT_TRUE(createMainWindow());
        screen = dynamic_cast<TScreenPanelOpenGL*>(mainWindow()->renderPanel);
        ASSERT_NE(screen, nullptr);
        glDisable(GL_DITHER);
        screen->setClipRect(0, 0, kGameWidth, kGameHeight);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glCalls() = GLCallCounters();
    }
    void TearDown() override {
        clearImageCache();
        clearTransforms();
        clearColorTransforms();
        delete mainWindow();
        antialiasSwitch = 0;
        GlesTest::TearDown();
    }
    TScreenPanelOpenGL* screen = nullptr;
};

}  // namespace screen_test
