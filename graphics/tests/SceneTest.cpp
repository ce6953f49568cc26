// Whole scenes on the GL screen panel. "Same drawing, two panels": one scene through the Draw_*
// entry points on a 480 x 320 software panel and on the main window's screen panel; the frame
// read back equals the software picture reduced to 5-6-5, within one step per field. "Golden":
// what only the GL panel draws (stretching, the other blend modes, text, rotation, 3D tiles)
// against graphics/tests/screen_golden.png; a pixel differs when a field is off by more than one
// step, and at most 0.1 % may. A mismatch writes the frame beside the golden
// (screen_golden.actual.png); KELNO_REWRITE_GOLDEN=1 writes the golden itself.
//
// Both write their frames as PNG under $KELNO_TEST_PNG_DIR (default /tmp/kelno-test-png/).
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "base/MemStream.h"
#include "graphics/DrawOperations.h"
#include "graphics/FrameTime.h"
#include "graphics/TTilesBuffer.h"
#include "graphics/hooks.h"
#include "graphics/images/ImageLoading.h"
#include "graphics/images/TBitmap.h"
#include "graphics/raster/TPalette.h"
#include "graphics/tests/PanelTestSupport.h"
#include "graphics/tests/RecordingPanel.h"
#include "graphics/tests/ScreenTestSupport.h"
#include "testing/GoldenText.h"
#include "testing/ScopedSeam.h"
#include "testing/graphics/MemoryBitmaps.h"

// Everything below is local to this file (the tests build in unity batches).
namespace scene_test {

namespace {

using namespace screen_test;
using testing_support::MemoryBitmaps;

// A local player showing the tiles (statistics bit 0x400).
struct ShowingTiles final : LocalPlayerView {
    bool statisticsMask(uint32_t& mask) override {
        mask = 0x400;
        return true;
    }
};

// A 64 x 64 RGB tileset of sixteen distinct squares with a frame and a diagonal each.
TBitmap* makeTileset() {
    auto* bitmap = new TBitmap(64, 64, false, 2);
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) {
            uint8_t* p = bitmap->data + (y * 64 + x) * 3;
            const int square = (y / 16) * 4 + x / 16, u = x % 16, v = y % 16;
            const bool line = u == 0 || v == 0 || u == v;
            p[0] = uint8_t(line ? 250 : 40 + square * 12);
            p[1] = uint8_t(line ? 230 : 200 - square * 10);
            p[2] = uint8_t(line ? 90 : 60 + (square % 4) * 50);
        }
    }
    return bitmap;
}

class Scene : public ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        images.add("opaque.png", MemoryBitmaps::rgb(32, 32, [](int x, int y) {
                       return uint32_t(40 + x * 6) << 24 | uint32_t(60 + y * 5) << 16 |
                              uint32_t(200 - x * 3) << 8 | 255;
                   }));
        images.add("blend.png", MemoryBitmaps::rgba(32, 32, [](int x, int y) {
                       return uint32_t(255 - x * 4) << 24 | uint32_t(y * 8) << 16 | 0x6000u | uint32_t(x * 8);
                   }));
        images.add("tile.png", MemoryBitmaps::rgb(16, 16, [](int x, int y) {
                       return ((x / 2 + y / 2) % 2 ? 0xE0A040FFu : 0x4060E0FFu);
                   }));
        images.add("indexed.png", [] { return panel_test::paletteImage(); });
        savedFrameTime = frameTime;
        frameTime = 1;
        tileset.reset(makeTileset());
    }
    void TearDown() override {
        frameTime = savedFrameTime;
        ScreenTest::TearDown();
    }

    // Writes the frame for a person to look at.
    void writeFrame(const std::string& name, const Frame565& frame) {
        const std::vector<uint8_t> rgba = expand565(frame);
        testing_support::writePng(name, rgba.data(), kGameWidth, kGameHeight, 4);
    }

    MemoryBitmaps images;
    ShowingTiles showing;
    ScopedSeam<LocalPlayerView> world{showing};
    double savedFrameTime = 0;
    std::unique_ptr<TBitmap> tileset;
};

// The scene both panels draw: opaque content with at most one blended layer on top.
void drawTwoPanelScene(TTilesBuffer& tiles) {
    pushColorEffect(ColorF{0.1f, 0.15f, 0.3f, 1}, 1);
    Draw_Rectangle(0, 0, 480, 320);
    popColorTransform();
    Draw_Image("opaque.png", 10, 10, 32, 32, 0, 0, 32, 32);
    Draw_Image("blend.png", 60, 10, 32, 32, 0, 0, 32, 32);
    Draw_Image("indexed.png", 110, 10, 16, 16, 0, 0, 16, 16);
    Draw_Image("opaque.png", 140, 10, 20, 12, 6, 9, 20, 12);
    // Negative offsets start the grid inside the rectangle. (With positive ones the GL panel lets
    // the first row and column reach above and left of the rectangle, where the software panel
    // cuts them.)
    Draw_TiledImage("tile.png", 10, 60, 150, 100, 0, 0, 16, 16, -5, -3);

    // An off-screen panel of the current panel's kind, drawn through Draw_Panel.
    TPanelInterface* offscreen = createDrawingPanel(64, 48, 32, 0);
    ASSERT_NE(offscreen, nullptr);
    {
        CurrentPanel inside(offscreen);
        pushColorEffect(ColorF{0.9f, 0.2f, 0.2f, 1}, 1);
        Draw_Rectangle(0, 0, 64, 48);
        popColorTransform();
        pushColorEffect(ColorF{0.2f, 0.9f, 0.3f, 1}, 1);
        Draw_Rectangle(8, 8, 30, 20);
        popColorTransform();
        Draw_Image("opaque.png", 30, 20, 32, 32, 0, 0, 32, 32);
    }
    Draw_Panel(offscreen, 180, 10, 64, 48, 0, 0, 64, 48);
    destroyDrawingPanel(offscreen);

    pushColorEffect(ColorF{0.95f, 0.8f, 0.2f, 1}, 1);
    Draw_Rectangle(260, 10, 60, 40);
    popColorTransform();
    pushColorEffect(ColorF{0.2f, 0.6f, 1, 0.5f}, 1);
    Draw_Rectangle(290, 30, 60, 40);
    popColorTransform();

    // Clipped: only the part inside 370..450 x 20..60 shows.
    Draw_Clip(370, 20, 80, 40);
    pushColorEffect(ColorF{0.7f, 0.3f, 0.9f, 1}, 1);
    Draw_Rectangle(350, 0, 120, 120);
    popColorTransform();
    Draw_Image("opaque.png", 430, 40, 32, 32, 0, 0, 32, 32);
    Draw_Clip(0, 0, 480, 320);

    tiles.draw(200, 170);

    // Translucent triangles over the background: a strip, a fan whose spokes include 45-degree
    // edges (every centre on them is a tie between two triangles) and a concave star split by the
    // tessellator. Each pixel is blended once on both panels, so their shared edges show no line.
    pushColorEffect(ColorF{0.2f, 0.9f, 0.4f, 0.6f}, 1);
    const float strip[] = {170, 100, 190, 80, 200, 150, 230, 85, 250, 160, 280, 90, 300, 130};
    Draw_Polygon(5, strip, 7, "", nullptr);
    popColorTransform();
    pushColorEffect(ColorF{0.9f, 0.3f, 0.3f, 0.8f}, 1);
    const float fan[] = {390, 120, 350, 80, 430, 80, 450, 110, 430, 160, 350, 160, 330, 120, 350, 80};
    Draw_Polygon(6, fan, 8, "", nullptr);
    const float star[] = {80, 180, 92, 218, 137, 222, 100, 248, 114, 295,
                          80, 265, 46, 295, 60,  248, 23,  222, 68,  218};
    Draw_Polygon(9, star, 10, "", nullptr);
    popColorTransform();
}

TEST_F(Scene, SameDrawingOnTwoPanels) {
    TDrawingPanelPixelBuffer software(nullptr, kGameWidth, kGameHeight, 2, 0);
    TTilesBuffer tiles(true);
    // Flat tiles: three blocks across, two down, one block left all black.
    {
        CurrentPanel current(&software);
        tiles.setSize(12, 8);
        for (int ty = 0; ty < 8; ++ty) {
            for (int tx = 0; tx < 12; ++tx) {
                if (tx >= 8 && ty >= 4) continue;
                tiles.drawTile(tx, ty, ((tx + ty) % 4) * 16, ((tx * 3 + ty) % 4) * 16, tileset.get());
            }
        }
        drawTwoPanelScene(tiles);
    }
    const Frame565 expected = reduceTo565(software);
    {
        CurrentPanel current(screen);
        drawTwoPanelScene(tiles);
    }
    const Frame565 frame = readGameFrame();
    writeFrame("two_panels_software", expected);
    writeFrame("two_panels_gl", frame);
    int differing = 0;
    for (int y = 0; y < kGameHeight; ++y) {
        for (int x = 0; x < kGameWidth; ++x) {
            const uint16_t a = frame[size_t(y) * kGameWidth + x], b = expected[size_t(y) * kGameWidth + x];
            if (differs(a, b) && ++differing <= 10) {
                ADD_FAILURE() << "pixel " << x << "," << y << ": GL " << describe(a) << ", software "
                              << describe(b);
            }
        }
    }
    EXPECT_EQ(differing, 0);
}

// --- the golden frame -------------------------------------------------------------------------------

std::string goldenPath(const char* suffix) {
    return std::string(KELNO_TEST_SOURCE_DIR) + "/screen_golden" + suffix;
}

bool savePicture(const Frame565& frame, const std::string& path) {
    const std::vector<uint8_t> rgba = expand565(frame);
    TBitmap picture(kGameWidth, kGameHeight, false, 3);
    std::memcpy(picture.data, rgba.data(), rgba.size());
    return picture.save(TString(path.c_str()));
}

// The golden as 5-6-5 words; empty when it cannot be read.
Frame565 loadGolden() {
    const std::string bytes = panel_test::fileBytes(goldenPath(".png").c_str());
    if (bytes.empty()) return {};
    MemStream stream(static_cast<uint32_t>(bytes.size()), const_cast<char*>(bytes.data()), true, false,
                     false);
    std::unique_ptr<TBitmap> golden(decodeImage("screen_golden.png", &stream));
    if (!golden || golden->format != 3 || golden->width != kGameWidth || golden->height != kGameHeight)
        return {};
    Frame565 frame(size_t(kGameWidth) * kGameHeight);
    for (size_t i = 0; i < frame.size(); ++i) {
        const uint8_t* p = golden->data + i * 4;
        frame[i] = uint16_t((p[0] >> 3) << 11 | (p[1] >> 2) << 5 | (p[2] >> 3));
    }
    return frame;
}

TEST_F(Scene, GLOnlyFrameMatchesItsGolden) {
    panel_test::ArialFolder arial;
    CurrentPanel current(screen);
    pushColorEffect(ColorF{0.35f, 0.4f, 0.45f, 1}, 1);
    Draw_Rectangle(0, 0, 480, 320);
    popColorTransform();

    // Stretched images.
    Draw_Image("opaque.png", 10, 10, 96, 64, 0, 0, 32, 32);
    Draw_Image("blend.png", 115, 10, 48, 96, 0, 0, 32, 32);
    Draw_Image("indexed.png", 170, 10, 64, 64, 0, 0, 16, 16);

    // Rectangles in the additive, subtractive and premultiplied modes over the background.
    const struct {
        int mode;
        ColorF colour;
    } modes[] = {{0, {0.6f, 0.2f, 0.1f, 0.7f}}, {2, {0.2f, 0.6f, 0.9f, 0.8f}}, {3, {0.1f, 0.5f, 0.2f, 0.5f}}};
    for (int i = 0; i < 3; ++i) {
        pushColorEffect(modes[i].colour, modes[i].mode);
        Draw_Rectangle(250 + i * 70, 10, 60, 60);
        Draw_Rectangle(250 + i * 70 + 20, 40, 60, 60);
        popColorTransform();
    }

    // Shadowed text and underlined text.
    const char* hello = "Shadowed text";
    Draw_ShadowedText("arial", 20, "", 10, 120, reinterpret_cast<const uint8_t*>(hello),
                      int(std::strlen(hello)), 1, ColorF{1, 0.9f, 0.3f, 1}, 2, 2, ColorF{0, 0, 0, 1});
    const char* under = "Underlined";
    Draw_Text("arial", 16, "u", 10, 155, reinterpret_cast<const uint8_t*>(under), int(std::strlen(under)), 1,
              ColorF{1, 1, 1, 1});

    // An image turned and scaled about its centre.
    pushRotateScaleTransform(200, 160, 0.5, 1.5, 1.5);
    Draw_Image("blend.png", 184, 144, 32, 32, 0, 0, 32, 32);
    popTransform();

    // Height-mapped tiles: a slope with shading, drawn into a buffer and shown.
    TTilesBuffer tiles(true);
    tiles.setSize(8, 4);
    for (int ty = 0; ty < 4; ++ty) {
        for (int tx = 0; tx < 8; ++tx) {
            const float base = float(tx) * 0.25f;
            const float heights[4] = {base, base + 0.25f, base + 0.1f * float(ty),
                                      base + 0.25f + 0.1f * float(ty)};
            const float shades[4] = {0, 0.1f * float(ty), 0.2f, 0.05f * float(tx)};
            tiles.drawTile3D(tx, ty, (tx % 4) * 16, (ty % 4) * 16, tileset.get(), heights, shades);
        }
    }
    glCalls() = GLCallCounters();
    tiles.draw(300, 200);
    // One draw per block: 2 x 1 blocks.
    EXPECT_EQ(glCalls().drawArrays, 2);

    const Frame565 frame = readGameFrame();
    writeFrame("golden_gl", frame);
    if (testing_support::rewriteGoldens()) {
        ASSERT_TRUE(savePicture(frame, goldenPath(".png")));
    }
    const Frame565 golden = loadGolden();
    ASSERT_FALSE(golden.empty()) << "no " << goldenPath(".png") << "; run with KELNO_REWRITE_GOLDEN=1";
    int differing = 0;
    for (size_t i = 0; i < frame.size(); ++i) differing += differs(frame[i], golden[i]) ? 1 : 0;
    const bool matches = differing * 1000 <= int(frame.size());
    if (!matches) savePicture(frame, goldenPath(".actual.png"));
    EXPECT_TRUE(matches) << differing << " pixels differ; the frame is in " << goldenPath(".actual.png");
}

}  // namespace

}  // namespace scene_test
