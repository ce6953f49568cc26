// Texture panels: pixel memory of the texture's size, resizing that always drops the pixels,
// one upload per drawn batch, and the panel without a window.
#include <gtest/gtest.h>

#include "graphics/DrawingStacks.h"
#include "graphics/GLCalls.h"
#include "graphics/TDrawingPanelTexture.h"
#include "graphics/TPixelBuffer.h"
#include "graphics/tests/RecordingPanel.h"
#include "graphics/tests/ScreenTestSupport.h"

// Everything below is local to this file (the tests build in unity batches).
namespace texture_panel_test {

namespace {

using namespace screen_test;

class TexturePanel : public ScreenTest {
protected:
    int uploads() const { return glCalls().texImage2D + glCalls().texSubImage2D; }
};

TEST_F(TexturePanel, MemoryHasTheTextureSize) {
    TDrawingPanelTexture panel(mainWindow(), 100, 30, 2, 0);
    ASSERT_NE(panel.getPixels(), nullptr);
    EXPECT_EQ(panel.pixelBuffer->storageWidth, 128);
    EXPECT_EQ(panel.pixelBuffer->storageHeight, 32);
    EXPECT_EQ(panel.getPitch(), 512);
    EXPECT_TRUE(panel.isClear);
}

TEST_F(TexturePanel, ResizingToTheSameSizeStillDropsThePixels) {
    TDrawingPanelTexture panel(mainWindow(), 100, 30, 2, 0);
    panel.drawRectangle(0, 0, 100, 30, false);
    EXPECT_FALSE(panel.isClear);
    EXPECT_NE(panel.getPixels()[0], 0);
    panel.setSize(100, 30);
    EXPECT_EQ(panel.pixelBuffer, nullptr);
    EXPECT_TRUE(panel.isClear);
    const uint8_t* pixels = panel.getPixels();
    ASSERT_NE(pixels, nullptr);
    for (int i = 0; i < panel.getPitch() * 32; ++i) ASSERT_EQ(pixels[i], 0) << i;
}

TEST_F(TexturePanel, DrawingIsUploadedOnceAndThePanelDrawsOnScreen) {
    TDrawingPanelTexture panel(mainWindow(), 100, 30, 2, 0);
    pushColorEffect(ColorF{0, 1, 0, 1}, 1);
    panel.drawRectangle(10, 5, 20, 10, false);
    popColorTransform();
    TPixelBuffer* buffer = panel.getPixelBuffer();
    ASSERT_NE(buffer, nullptr);
    EXPECT_TRUE(buffer->hasTexture());
    EXPECT_EQ(panel.getPixelBuffer(), buffer);
    EXPECT_EQ(uploads(), 1);
    EXPECT_TRUE(panel.modifications->isEmpty());

    // The screen uploads the next drawing when it draws the panel, and draws its texture.
    panel.drawRectangle(40, 5, 5, 5, false);
    screen->drawPanel(&panel, 200, 100, 100, 30, 0, 0, 100, 30);
    EXPECT_EQ(uploads(), 2);
    const Frame565 frame = readGameFrame();
    EXPECT_EQ(frame[size_t(107) * kGameWidth + 215], 0x07E0);  // green
    EXPECT_EQ(frame[size_t(107) * kGameWidth + 242], 0xFFFF);  // white
    EXPECT_EQ(frame[size_t(102) * kGameWidth + 205], 0);       // never drawn: transparent black

    // The screen panel makes texture panels for createDrawingPanel.
    CurrentPanel current(screen);
    TPanelInterface* made = createDrawingPanel(64, 64, 32, 0);
    EXPECT_NE(dynamic_cast<TDrawingPanelTexture*>(made), nullptr);
    destroyDrawingPanel(made);
}

TEST_F(TexturePanel, WithoutAWindowNothingIsDrawn) {
    TDrawingPanelTexture panel(nullptr, 100, 30, 2, 0);
    panel.drawRectangle(0, 0, 50, 10, false);
    EXPECT_EQ(panel.getPixels(), nullptr);
    EXPECT_EQ(panel.getPixelBuffer(), nullptr);
    EXPECT_EQ(panel.getPitch(), 0);
    EXPECT_TRUE(panel.isClear);
    EXPECT_EQ(uploads(), 0);
}

}  // namespace

}  // namespace texture_panel_test
