// What the drawing-panel tests share: a software screen as the current drawing panel (so panels
// get software ports whose pixels the tests read), solid in-memory images, and pixel reads of a
// panel's port.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "client/GameState.h"
#include "display/TDrawingPanel.h"
#include "display/TDrawingPanelOperation.h"
#include "graphics/DrawingStacks.h"
#include "graphics/ImageCache.h"
#include "graphics/TDrawingPanelPort.h"
#include "graphics/TPanelInterface.h"
#include "testing/ControllableClock.h"
#include "testing/graphics/MemoryBitmaps.h"

namespace display_test {

constexpr uint32_t kRed = 0xff0000ffu;
constexpr uint32_t kGreen = 0x00ff00ffu;
constexpr uint32_t kBlue = 0x0000ffffu;
constexpr uint32_t kWhite = 0xffffffffu;
constexpr uint32_t kClear = 0x00000000u;

// The colour (0xRRGGBBAA) of a pixel of a software panel; 0xdeadbeef outside it or without pixels.
inline uint32_t pixelAt(TPanelInterface* panel, int x, int y) {
    auto* port = dynamic_cast<TDrawingPanelPort*>(panel);
    if (!port || x < 0 || y < 0 || x >= port->width || y >= port->height || !port->getPixels())
        return 0xdeadbeefu;
    const uint8_t* p = port->getPixels() + ptrdiff_t(y) * port->getPitch() + 4 * x;
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// A pixel of a panel's area, (0, 0) at its top-left corner.
inline uint32_t panelPixel(const TDrawingPanel& panel, int x, int y) {
    return pixelAt(panel.getPort(), panel.partX + x, panel.partY + y);
}

// Every pixel of the panel's area, row by row.
inline std::vector<uint32_t> areaPixels(const TDrawingPanel& panel) {
    std::vector<uint32_t> out;
    for (int y = 0; y < panel.height; ++y) {
        for (int x = 0; x < panel.width; ++x) out.push_back(panelPixel(panel, x, y));
    }
    return out;
}

inline std::string hex(uint32_t colour) {
    char text[16];
    std::snprintf(text, sizeof text, "%08x", colour);
    return text;
}

// While it lives a software screen is the current drawing panel (so panels get software ports),
// the stacks and the image cache start empty, the reset time is 0 and the clock is controlled;
// all come back afterwards. Three solid images: "red.png" and "green.png" 10 x 10, "blue.png"
// 30 x 10.
class SoftwareScreen {
public:
    SoftwareScreen() : saved_(currentDrawingPanel()), savedReset_(graphicsResetTime), clock(1000.0) {
        clearImageCache();
        clearTransforms();
        clearColorTransforms();
        graphicsResetTime = 0;
        setCurrentDrawingPanel(&screen);
        images.add("red.png", testing_support::MemoryBitmaps::solid(10, 10, kRed));
        images.add("green.png", testing_support::MemoryBitmaps::solid(10, 10, kGreen));
        images.add("blue.png", testing_support::MemoryBitmaps::solid(30, 10, kBlue));
    }
    ~SoftwareScreen() {
        setCurrentDrawingPanel(saved_);
        graphicsResetTime = savedReset_;
        clearTransforms();
        clearColorTransforms();
        clearImageCache();
    }
    SoftwareScreen(const SoftwareScreen&) = delete;
    SoftwareScreen& operator=(const SoftwareScreen&) = delete;

private:
    TPanelInterface* saved_;
    double savedReset_;

public:
    testing_support::ControllableClock clock;
    TDrawingPanelPixelBuffer screen{nullptr, 320, 240, 2, 0};
    testing_support::MemoryBitmaps images;
};

// A panel of the size with its port.
inline TDrawingPanel* sizedPanel(int width, int height, const char* name = "panel") {
    auto* panel = new TDrawingPanel(TString(name), false);
    panel->setSize(width, height);
    return panel;
}

class PanelFixture : public ::testing::Test {
protected:
    static TDrawingPanel* sized(int width, int height, const char* name = "panel") {
        return sizedPanel(width, height, name);
    }

    SoftwareScreen software;
    testing_support::ControllableClock& clock = software.clock;
    TDrawingPanelPixelBuffer& screen = software.screen;
    testing_support::MemoryBitmaps& images = software.images;
};

}  // namespace display_test
