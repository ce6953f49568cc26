// The tile-map buffer on a software panel with a whole-pixel clip copies its blocks straight
// through the kernel. It must agree in everything with the general road, every block through
// the panel's blitPixels (and all-black ground blocks as black rectangles): pixels, the
// modifications region to the last digit, and the panel's modified state, for blocks cut on
// every side, clips whole or not, regions covering the drawing or not, and opaque, translucent
// and transparent layers.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "graphics/DrawingStacks.h"
#include "graphics/FrameTime.h"
#include "graphics/TDrawingPanelPort.h"
#include "graphics/TPixelBuffer.h"
#include "graphics/TTilesBuffer.h"
#include "graphics/TWindow.h"
#include "graphics/hooks.h"
#include "graphics/images/TBitmap.h"
#include "graphics/tests/RecordingPanel.h"
#include "scriptlib/TRegion.h"
#include "testing/ScopedSeam.h"

// Everything below is local to this file (the tests build in unity batches).
namespace tile_buffer_direct_test {

namespace {

constexpr int kWidth = 480, kHeight = 320;

// A local player showing the tiles (statistics bit 0x400).
struct ShowingTiles final : LocalPlayerView {
    bool statisticsMask(uint32_t& mask) override {
        mask = 0x400;
        return true;
    }
};

// RGBA, varied, with some translucent pixels and no plain black square.
TBitmap* makeTileset() {
    auto* bitmap = new TBitmap(64, 64, false, 3);
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) {
            uint8_t* p = bitmap->data + (y * 64 + x) * 4;
            p[0] = static_cast<uint8_t>(20 + 3 * x);
            p[1] = static_cast<uint8_t>(30 + 2 * y);
            p[2] = static_cast<uint8_t>(40 + x + y);
            p[3] = static_cast<uint8_t>((x + y) % 5 == 0 ? 90 : 255);
        }
    }
    return bitmap;
}

struct Case {
    const char* what;
    int x, y;
    RectD clip;
    std::vector<RectD> before;
};

struct Drawn {
    std::vector<uint8_t> pixels;
    std::string region;
    bool isClear = true;
    double lastModified = 0;
};

// Every digit: both roads must leave the very same doubles.
std::string describe(const TRegion& region) {
    std::string text;
    char part[128];
    for (int i = 0; i < region.getCount(); ++i) {
        const RectD r = region.getRect(i);
        std::snprintf(part, sizeof part, "(%.17g, %.17g, %.17g, %.17g) ", r.x, r.y, r.width, r.height);
        text += part;
    }
    return text;
}

// The general road: what draw() gives with every block through blitPixels.
void drawThroughBlitPixels(const TTilesBuffer& buffer, TDrawingPanelPort& panel, int x, int y) {
    float red, green, blue, alpha;
    int mode;
    getColorEffect(red, green, blue, alpha, mode);
    const bool drawOpaque =
        buffer.isOpaque() && mode == 1 && red == 1 && green == 1 && blue == 1 && alpha == 1;
    for (int by = 0; by < buffer.blocksDown(); ++by) {
        const int64_t cornerY = int64_t(y) + 64 * by;
        if (!(cornerY > -64 && cornerY < kHeight)) continue;
        for (int bx = 0; bx < buffer.blocksAcross(); ++bx) {
            const int64_t cornerX = int64_t(x) + 64 * bx;
            if (!(cornerX > -64 && cornerX < kWidth)) continue;
            const TTilesBuffer::Block& block = *buffer.blocks()[size_t(by) * buffer.blocksAcross() + bx];
            if (block.blackTiles == TTilesBuffer::kAllBlack) {
                if (!buffer.isOpaque()) continue;
                pushColorEffect(ColorF{0, 0, 0, alpha}, 1);
                panel.drawRectangle(double(cornerX), double(cornerY), 64, 64, true);
                popColorTransform();
                continue;
            }
            const TPixelBuffer* pixels = block.pixels;
            panel.blitPixels(double(cornerX), double(cornerY), 64, 64, pixels->pixels, pixels->pixelType,
                             pixels->getPitch(), 0, 0, 64, 64, nullptr, !drawOpaque, 64, 64);
        }
    }
}

class TileBufferDirect : public ::testing::Test {
protected:
    TileBufferDirect() {
        window.width = 320;  // the device turned to landscape: a 480 × 320 screen
        window.height = 480;
        setMainWindow(&window);
        savedFrameTime_ = frameTime;
        frameTime = 3;
    }
    ~TileBufferDirect() override {
        frameTime = savedFrameTime_;
        setMainWindow(nullptr);
    }

    // A 3 x 2 block layer, its middle top block all black.
    std::unique_ptr<TTilesBuffer> makeLayer(bool opaque) {
        auto layer = std::make_unique<TTilesBuffer>(opaque);
        layer->setSize(12, 8);
        for (int ty = 0; ty < 8; ++ty) {
            for (int tx = 0; tx < 12; ++tx) {
                if (tx / 4 == 1 && ty / 4 == 0) continue;
                layer->drawTile(tx, ty, 16 * ((tx + 2 * ty) % 4), 16 * ((3 * tx + ty) % 4), tileset.get());
            }
        }
        return layer;
    }

    Drawn draw(const TTilesBuffer& layer, const Case& c, const ColorF* effect, bool direct) {
        TDrawingPanelPixelBuffer panel(nullptr, kWidth, kHeight, 2, 0);
        CurrentPanel current(&panel);
        // A background, so that blending shows.
        pushColorEffect(ColorF{0.3f, 0.5f, 0.7f, 1}, 1);
        panel.drawRectangle(0, 0, kWidth, kHeight, true);
        popColorTransform();
        panel.modifications->clear();
        for (const RectD& r : c.before) panel.modifications->addRect(r);
        panel.isClear = c.before.empty();
        panel.lastModified = 0;
        panel.setClipRect(c.clip.x, c.clip.y, c.clip.width, c.clip.height);
        if (effect) pushColorEffect(*effect, 1);
        if (direct) {
            const_cast<TTilesBuffer&>(layer).draw(c.x, c.y);
        } else {
            drawThroughBlitPixels(layer, panel, c.x, c.y);
        }
        if (effect) popColorTransform();
        Drawn drawn;
        drawn.pixels.assign(panel.getPixels(), panel.getPixels() + kWidth * kHeight * 4);
        drawn.region = describe(*panel.modifications);
        drawn.isClear = panel.isClear;
        drawn.lastModified = panel.lastModified;
        return drawn;
    }

    TWindow window;
    std::unique_ptr<TBitmap> tileset{makeTileset()};

private:
    ShowingTiles showing_;
    ScopedSeam<LocalPlayerView> world_{showing_};
    double savedFrameTime_ = 0;
};

TEST_F(TileBufferDirect, DirectBlocksMatchTheBlitPixelsRoad) {
    const RectD whole{0, 0, kWidth, kHeight};
    const std::vector<Case> cases = {
        {"scrolled by a pixel", -1, -1, whole, {}},
        {"inside", 40, 30, whole, {}},
        {"cut on the right and bottom", 330, 200, whole, {}},
        {"mostly off the top left", -150, -100, whole, {}},
        {"whole clip cutting blocks", 10, 5, RectD{57, 33, 101, 70}, {}},
        {"fractional clip", 10, 5, RectD{57.5, 33.25, 101.5, 70.75}, {}},
        {"clip beside the layer", 10, 5, RectD{300, 200, 50, 50}, {}},
        {"region covering the panel", -1, -1, whole, {whole}},
        {"region covering a part", 40, 30, whole, {RectD{0, 0, 120, 320}}},
        {"region of two rectangles", 40, 30, whole, {RectD{0, 0, 30, 30}, RectD{300, 250, 20, 20}}},
        {"region whose sides do not survive a merge",
         40,
         30,
         whole,
         {RectD{2.730524488033012, 0.3, 485.36235773456775, 300.5}}},
    };
    const ColorF translucent{1, 1, 1, 0.5f}, tinted{0.5f, 1, 1, 1};
    struct Layer {
        const char* what;
        bool opaque;
        const ColorF* effect;
    };
    const Layer layers[] = {{"ground", true, nullptr},
                            {"ground under a translucent effect", true, &translucent},
                            {"ground under a tint", true, &tinted},
                            {"layer above the ground", false, nullptr}};
    for (const Layer& l : layers) {
        const std::unique_ptr<TTilesBuffer> layer = makeLayer(l.opaque);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(l.what) + ", " + c.what);
            const Drawn direct = draw(*layer, c, l.effect, true);
            const Drawn general = draw(*layer, c, l.effect, false);
            EXPECT_EQ(direct.pixels, general.pixels);
            EXPECT_EQ(direct.region, general.region);
            EXPECT_EQ(direct.isClear, general.isClear);
            EXPECT_EQ(direct.lastModified, general.lastModified);
        }
    }
}

}  // namespace

}  // namespace tile_buffer_direct_test
