// The tile-map buffer's textures on the GLES main window (headless fixture): a block is
// uploaded only when it changed, at most once per frame, the texture holds the block's pixels,
// and an upload that had to allocate pixel memory drops it again; on the screen panel one draw
// call per drawn block, and the same picture as on a software panel.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "graphics/FrameTime.h"
#include "graphics/GLCalls.h"
#include "graphics/TPixelBuffer.h"
#include "graphics/TTilesBuffer.h"
#include "graphics/TWindow.h"
#include "graphics/hooks.h"
#include "graphics/images/TBitmap.h"
#include "graphics/tests/RecordingPanel.h"
#include "graphics/tests/ScreenTestSupport.h"
#include "testing/ScopedSeam.h"
#include "testing/graphics/GlesFixture.h"

// Everything below is local to this file (the tests build in unity batches).
namespace tile_map_buffer_gl_test {

namespace {

// A local player showing the tiles (statistics bit 0x400).
struct ShowingTiles final : LocalPlayerView {
    bool statisticsMask(uint32_t& mask) override {
        mask = 0x400;
        return true;
    }
};

TBitmap* makeTileset() {
    auto* bitmap = new TBitmap(32, 32, false, 2);
    for (uint32_t i = 0; i < bitmap->levelZeroBytes(); ++i)
        bitmap->data[i] = static_cast<uint8_t>(1 + i % 251);
    return bitmap;
}

// Records the stretched textures too, as the screen panel would draw them.
class TexturePanel : public RecordingPanel {
public:
    void drawTextureStretched(TPixelBuffer*, double x, double y, double w, double h, int sx, int sy, int sw,
                              int sh) override {
        PanelCall call;
        call.operation = "drawTextureStretched";
        call.values = {x, y, w, h, double(sx), double(sy), double(sw), double(sh)};
        calls.push_back(call);
    }
};

class TileMapTextures : public testing_support::GlesTest {
protected:
    void SetUp() override {
        GlesTest::SetUp();
        window.width = 320;
        window.height = 480;
        setMainWindow(&window);
        savedFrameTime_ = frameTime;
        frameTime = 1;
    }
    void TearDown() override {
        frameTime = savedFrameTime_;
        setMainWindow(nullptr);
        GlesTest::TearDown();
    }

    // Draws the buffer on the recording panel; the number of blocks drawn as textures.
    int drawBuffer() {
        CurrentPanel current(&panel);
        panel.calls.clear();
        buffer.draw(0, 0);
        int textured = 0;
        for (const PanelCall& call : panel.calls)
            textured += call.operation == "drawTextureStretched" ? 1 : 0;
        return textured;
    }

    TWindowGLES window;
    TexturePanel panel;
    TTilesBuffer buffer{true};
    std::unique_ptr<TBitmap> tileset{makeTileset()};

private:
    ShowingTiles showing_;
    ScopedSeam<LocalPlayerView> world_{showing_};
    double savedFrameTime_ = 0;
};

TEST_F(TileMapTextures, BlocksUploadOnlyWhenChangedAndOncePerFrame) {
    buffer.setSize(8, 4);
    buffer.drawTile(1, 1, 8, 8, tileset.get());
    drawBuffer();
    EXPECT_EQ(glCalls().texImage2D, 1);  // made with the pixels
    EXPECT_EQ(glCalls().texSubImage2D, 0);
    drawBuffer();  // unchanged
    EXPECT_EQ(glCalls().texSubImage2D, 0);

    buffer.drawTile(2, 1, 0, 0, tileset.get());
    drawBuffer();  // changed, but already uploaded this frame
    EXPECT_EQ(glCalls().texSubImage2D, 0);
    frameTime = 2;
    drawBuffer();
    EXPECT_EQ(glCalls().texSubImage2D, 1);
    frameTime = 3;
    drawBuffer();  // nothing changed since
    EXPECT_EQ(glCalls().texSubImage2D, 1);
    EXPECT_EQ(glCalls().texImage2D, 1);

    // The texture holds the block as drawn, the block keeps its memory.
    const TTilesBuffer::Block* block = buffer.blocks()[0];
    auto* pixels = static_cast<TPixelBufferOpenGL*>(block->pixels);
    ASSERT_NE(pixels->pixels, nullptr);
    const std::vector<uint8_t> texels = testing_support::readTexturePixels(pixels->texture, 64, 64);
    ASSERT_EQ(texels.size(), 64u * 64u * 4u);
    EXPECT_EQ(std::memcmp(texels.data(), pixels->pixels, texels.size()), 0);
    testing_support::writePng("tile_map_block_texture", texels.data(), 64, 64, 4);
}

TEST_F(TileMapTextures, AnUploadThatAllocatedDropsTheMemoryAgain) {
    buffer.setSize(4, 4);
    buffer.drawTile(0, 0, 0, 0, tileset.get());
    TTilesBuffer::Block* block = buffer.blocks()[0];
    EXPECT_EQ(drawBuffer(), 1);
    ASSERT_NE(block->pixels->pixels, nullptr);  // held before the upload: kept

    block->pixels->freePixels();
    block->modified = true;
    frameTime = 2;
    EXPECT_EQ(drawBuffer(), 1);  // the texture is still drawn
    EXPECT_EQ(glCalls().texSubImage2D, 1);
    EXPECT_EQ(block->pixels->pixels, nullptr);
    EXPECT_TRUE(block->pixels->hasTexture());
}

class TileMapScreen : public screen_test::ScreenTest {
protected:
    ShowingTiles showing_;
};

TEST_F(TileMapScreen, OneDrawCallPerDrawnBlockAndTheSoftwarePicture) {
    ScopedSeam<LocalPlayerView> world(showing_);
    std::unique_ptr<TBitmap> tileset(makeTileset());
    TTilesBuffer buffer(true);
    buffer.setSize(20, 12);  // 5 × 3 blocks
    for (int i = 0; i < 24; ++i)
        buffer.drawTile(i % 12, i / 12 * 3, (i * 5) % 17, (i * 3) % 17, tileset.get());
    const float heights[4] = {0.5f, 1, 0, 0.25f}, shades[4] = {-0.5f, 0, 0.25f, 0};
    buffer.drawTile3D(13, 5, 8, 4, tileset.get(), heights, shades);
    buffer.clearTile(2, 1);

    const struct {
        int x, y, drawn;
    } cases[] = {{16, 8, 15}, {-100, 250, 4 * 2}, {480, 0, 0}, {-64, -64 * 3, 0}};
    for (const auto& c : cases) {
        glClear(GL_COLOR_BUFFER_BIT);
        glCalls() = GLCallCounters();
        setCurrentDrawingPanel(screen);
        buffer.draw(c.x, c.y);
        EXPECT_EQ(glCalls().drawArrays, c.drawn) << c.x << "," << c.y;

        TDrawingPanelPixelBuffer software(nullptr, screen_test::kGameWidth, screen_test::kGameHeight, 2, 0);
        setCurrentDrawingPanel(&software);
        buffer.draw(c.x, c.y);
        setCurrentDrawingPanel(screen);
        const screen_test::Frame565 frame = screen_test::readGameFrame();
        const screen_test::Frame565 expected = screen_test::reduceTo565(software);
        int different = 0;
        for (size_t i = 0; i < frame.size(); ++i)
            different += screen_test::differs(frame[i], expected[i]) ? 1 : 0;
        EXPECT_EQ(different, 0) << c.x << "," << c.y;
        if (c.x == 16) {
            testing_support::writePng("tile_map_screen", screen_test::expand565(frame).data(), 480, 320, 4);
            testing_support::writePng("tile_map_screen_software", screen_test::expand565(expected).data(),
                                      480, 320, 4);
        }
    }
}

}  // namespace

}  // namespace tile_map_buffer_gl_test
