// The GUI on the headless GL screen: a fixture whose main canvas has the main window (dithering
// off, cleared to black, the game picture's size as the screen), a pixel near an expected colour,
// and the frame written as PNG for a person to look at (graphics/tests/ScreenTestSupport.h reads it).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "graphics/DrawingStacks.h"
#include "graphics/ImageCache.h"
#include "graphics/TWindow.h"
#include "graphics/hooks.h"
#include "graphics/tests/ScreenTestSupport.h"
#include "gui/tests/GuiTestSupport.h"
#include "testing/graphics/GlesFixture.h"

namespace gui_gles_test {

struct Rgb {
    int r, g, b;
};

// Within one 5-6-5 step of the colour in every field.
inline ::testing::AssertionResult near565(uint16_t pixel, Rgb expected) {
    const int r = pixel >> 11, g = (pixel >> 5) & 63, b = pixel & 31;
    const int er = expected.r >> 3, eg = expected.g >> 2, eb = expected.b >> 3;
    if (std::abs(r - er) <= 1 && std::abs(g - eg) <= 1 && std::abs(b - eb) <= 1)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "(" << r << "," << g << "," << b << ") for (" << er << "," << eg << "," << eb << ")";
}

class GuiGlesFixture : public gui_test::GuiFixture {
protected:
    void SetUp() override {
        testing_support::GlesContext& context = testing_support::GlesContext::shared();
        ASSERT_TRUE(context.ok()) << context.failure();
        ASSERT_EQ(canvas, mainCanvas());
        setCurrentDrawingPanel(nullptr);
        // The new main window is handed to the main canvas.
        ASSERT_TRUE(createMainWindow());
        ASSERT_EQ(canvas->window, mainWindow());
        glDisable(GL_DITHER);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        gui_test::Services::screenW = screen_test::kGameWidth;
        gui_test::Services::screenH = screen_test::kGameHeight;
    }
    void TearDown() override {
        delete mainWindow();
        clearImageCache();
        clearTransforms();
        clearColorTransforms();
    }
};

inline void writeGameFrame(const std::string& name, const screen_test::Frame565& frame) {
    EXPECT_FALSE(testing_support::writePng(name, screen_test::expand565(frame).data(),
                                           screen_test::kGameWidth, screen_test::kGameHeight, 4)
                     .empty());
}

}  // namespace gui_gles_test
