// The software panel's images, tiles, polygons and text, with in-memory images and Liberation
// Sans as "arial".
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "base/THashList.h"
#include "graphics/DrawingStacks.h"
#include "graphics/TDrawingPanelPort.h"
#include "graphics/TFont.h"
#include "graphics/TTexture.h"
#include "graphics/images/TBitmap.h"
#include "graphics/raster/RasterKernels.h"
#include "graphics/tests/PanelTestSupport.h"
#include "graphics/tests/RecordingPanel.h"
#include "scriptlib/TTransform2D.h"
#include "testing/graphics/MemoryBitmaps.h"

// Everything below is local to this file (the tests build in unity batches).
namespace software_images_test {

namespace {

using panel_test::pixelAt;
using testing_support::MemoryBitmaps;

// Columns 0..99 carry their index in red, rows their index in green.
uint32_t gradient(int x, int y) {
    return uint32_t(x) << 24 | uint32_t(y) << 16 | 0xFFu;
}

// A blit-counting panel: drawImage's blits and triangles as the software panel makes them.
class CountingPanel : public TDrawingPanelPixelBuffer {
public:
    CountingPanel(int w, int h, int type) : TDrawingPanelPixelBuffer(nullptr, w, h, type, 0) {}
    int painted() {
        int n = 0;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) n += pixelAt(*this, x, y) != 0;
        }
        return n;
    }
};

class SoftwareImages : public ::testing::Test {
protected:
    void SetUp() override {
        images.add("gradient.png", MemoryBitmaps::rgba(100, 50, gradient));
        images.add("solid.png", MemoryBitmaps::solid(8, 8, 0x00FF00FFu));
    }
    void TearDown() override { clearImageCache(); }
    MemoryBitmaps images;
    TDrawingPanelPixelBuffer panel{nullptr, 64, 64, 2, 0};
    CurrentPanel current{&panel};
};

TEST_F(SoftwareImages, ASourceHangingPastTheImageIsCutWithItsDestination) {
    panel.drawImage("gradient.png", 0, 0, 40, 1, 90, 0, 20, 1);
    // Source width 10 into destination width 20: each column twice, nothing beyond x = 20.
    EXPECT_EQ(pixelAt(panel, 0, 0) >> 24, 90u);
    EXPECT_EQ(pixelAt(panel, 1, 0) >> 24, 90u);
    EXPECT_EQ(pixelAt(panel, 19, 0) >> 24, 99u);
    EXPECT_EQ(pixelAt(panel, 20, 0), 0u);
    RecordingPanel unused;  // keeps the recording support linked into this suite's file
    (void)unused;
}

TEST_F(SoftwareImages, RejectedImagesDrawNothing) {
    struct Case {
        const char* name;
        const char* image;
        double w;
        int sx, sw;
    };
    const Case cases[] = {
        {"missing image", "nothing.png", 10, 0, 10},
        {"empty name", "", 10, 0, 10},
        {"source origin outside", "gradient.png", 10, 100, 10},
        {"negative source x", "gradient.png", 10, -1, 10},
        {"no destination width", "gradient.png", 0, 0, 10},
        {"no source width", "gradient.png", 10, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        panel.drawImage(c.image, 0, 0, c.w, 10, c.sx, 0, c.sw, 10);
        EXPECT_TRUE(panel.isClear);
    }
    pushColorEffect(ColorF{1, 0, 0, 0}, 1);  // an effect without alpha hides images
    panel.drawImage("gradient.png", 0, 0, 10, 10, 0, 0, 10, 10);
    EXPECT_TRUE(panel.isClear);
}

TEST_F(SoftwareImages, TranslationIsABlitAndRotationTwoTexturedTriangles) {
    TTransform2D shift;
    shift.translate(5, 6);
    pushTransform(shift);
    panel.drawImage("gradient.png", 0, 0, 10, 10, 0, 0, 10, 10);
    EXPECT_EQ(pixelAt(panel, 5, 6), gradient(0, 0));
    EXPECT_EQ(pixelAt(panel, 14, 15), gradient(9, 9));
    EXPECT_EQ(panel.modifications->getCount(), 1);
    clearTransforms();
    // Turned by a little: the pixels appear on RGB and RGBA panels alike.
    for (int type : {1, 2}) {
        SCOPED_TRACE(type);
        CountingPanel turned(64, 64, type);
        setCurrentDrawingPanel(&turned);
        pushRotateScaleTransform(32, 32, 0.3, 1, 1);
        turned.drawImage("solid.png", 20, 20, 24, 24, 0, 0, 8, 8);
        popTransform();
        EXPECT_GT(turned.painted(), 400);
        EXPECT_EQ(pixelAt(turned, 32, 32) >> 8, 0x00FF00u);
        EXPECT_EQ(pixelAt(turned, 0, 0), type == 2 ? 0u : 0x000000FFu);
        setCurrentDrawingPanel(&panel);
    }
}

TEST_F(SoftwareImages, TilesOffsetLeftAreCutAtTheRectangle) {
    // Offset 5 starts the first column 5 pixels left: it is drawn 5 narrower from x = 10, its
    // source moved by 5.
    panel.drawTiledImage("gradient.png", 10, 0, 30, 1, 0, 0, 20, 1, 5, 0);
    EXPECT_EQ(pixelAt(panel, 9, 0), 0u);
    EXPECT_EQ(pixelAt(panel, 10, 0) >> 24, 5u);
    EXPECT_EQ(pixelAt(panel, 24, 0) >> 24, 19u);
    EXPECT_EQ(pixelAt(panel, 25, 0) >> 24, 0u);  // the next tile starts over
    EXPECT_EQ(pixelAt(panel, 39, 0) >> 24, 14u);
    EXPECT_EQ(pixelAt(panel, 40, 0), 0u);
    // A rectangle far larger than the panel visits only the tiles on it.
    panel.drawTiledImage("solid.png", -1e9, -1e9, 2e9, 2e9, 0, 0, 1, 1, 0, 0);
    EXPECT_EQ(pixelAt(panel, 63, 63) >> 8, 0x00FF00u);
}

TEST_F(SoftwareImages, Polygons) {
    const float quad[] = {0, 0, 20, 0, 20, 20, 0, 20};
    panel.drawPolygon(9, quad, 4, "", nullptr);
    EXPECT_TRUE(panel.isClear);
    panel.drawPolygon(5, quad, 4, "gradient.png", nullptr);
    EXPECT_TRUE(panel.isClear);
    pushColorEffect(ColorF{0, 0, 1, 1}, 1);
    const float fan[] = {10, 10, 30, 10, 30, 30, 10, 30};
    panel.drawPolygon(6, fan, 4, "", nullptr);
    EXPECT_EQ(pixelAt(panel, 20, 20), 0x0000FFFFu);
    EXPECT_EQ(pixelAt(panel, 9, 20), 0u);
    // Textured strip: texture coordinates in image pixels (drawn untinted: the effect would
    // multiply its texels).
    popColorTransform();
    const float strip[] = {40, 40, 50, 40, 40, 50, 50, 50};
    const float uv[] = {0, 0, 10, 0, 0, 10, 10, 10};
    panel.drawPolygon(5, strip, 4, "gradient.png", uv);
    EXPECT_EQ(pixelAt(panel, 45, 45), gradient(5, 5));
    pushColorEffect(ColorF{0, 0, 1, 1}, 1);
    // Two points: a line of width 1.
    const float line[] = {0, 60, 10, 60};
    panel.drawPolygon(0, line, 2, "", nullptr);
    EXPECT_EQ(pixelAt(panel, 5, 60), 0x0000FFFFu);
}

TEST_F(SoftwareImages, SeparateTrianglesTakeThreeVerticesEach) {
    // Two quads of two triangles each in one call (mode 4), the gradient's 10 x 10 corner
    // stretched over 20 x 20 at (0, 0) and its (50, 20) part unscaled at (30, 30); a seventh
    // vertex makes no triangle. Texture coordinates are image pixels.
    const float vertices[] = {0,  20, 20, 20, 20, 0,  20, 0,  0,  0,  0,  20,  // quad 1
                              30, 40, 40, 40, 40, 30, 40, 30, 30, 30, 30, 40,  // quad 2
                              0,  60};
    const float uv[] = {0,  10, 10, 10, 10, 0,  10, 0,  0,  0,  0,  10, 50,
                        30, 60, 30, 60, 20, 60, 20, 50, 20, 50, 30, 0,  0};
    panel.drawPolygon(4, vertices, 13, "gradient.png", uv);
    const struct {
        int x, y;
        uint32_t expected;
    } pixels[] = {
        {1, 1, gradient(0, 0)},
        {11, 5, gradient(5, 2)},
        {5, 17, gradient(2, 8)},
        {31, 31, gradient(51, 21)},
        {38, 35, gradient(58, 25)},
        {35, 38, gradient(55, 28)},
        {25, 10, 0u},
        {45, 35, 0u},
        {1, 55, 0u},
    };
    for (const auto& p : pixels) EXPECT_EQ(pixelAt(panel, p.x, p.y), p.expected) << p.x << "," << p.y;

    // Flat triangles in the effect colour; fewer than three vertices left over draw nothing.
    pushColorEffect(ColorF{0, 0, 1, 1}, 1);
    const float flat[] = {50, 50, 60, 50, 60, 60, 0, 0, 1, 0};
    panel.drawPolygon(4, flat, 5, "", nullptr);
    popColorTransform();
    EXPECT_EQ(pixelAt(panel, 58, 52), 0x0000FFFFu);
    EXPECT_EQ(pixelAt(panel, 52, 58), 0u);
    // Read as a strip, vertices 1-2-3 would cover this.
    EXPECT_EQ(pixelAt(panel, 45, 41), 0u);

    // A textured triangle squeezed to a line has no mapping and draws nothing.
    TDrawingPanelPixelBuffer other{nullptr, 64, 64, 2, 0};
    const float squeezed[] = {0, 0, 20, 0, 40, 0};
    other.drawPolygon(4, squeezed, 3, "gradient.png", uv);
    EXPECT_TRUE(other.isClear);
}

TEST_F(SoftwareImages, PanelsAndTexturedPolygonsFromPanels) {
    TDrawingPanelPixelBuffer source(nullptr, 8, 8, 2, 0);
    setCurrentDrawingPanel(&source);
    pushColorEffect(ColorF{1, 1, 0, 1}, 1);
    source.drawRectangle(0, 0, 8, 8, false);
    setCurrentDrawingPanel(&panel);
    panel.drawPanel(&source, 2, 2, 16, 16, 0, 0, 8, 8);
    EXPECT_EQ(pixelAt(panel, 17, 17), 0xFFFF00FFu);
    EXPECT_EQ(pixelAt(panel, 18, 18), 0u);
    const double row1[4] = {1, 0, 0, -30}, row2[4] = {0, 1, 0, -30};
    const float strip[] = {30, 30, 38, 30, 30, 38, 38, 38};
    panel.drawTexturedPolygon(&source, strip, 4, row1, row2, 0);
    EXPECT_EQ(pixelAt(panel, 34, 34), 0xFFFF00FFu);
    panel.drawTexturedPolygon(&source, strip, 4, nullptr, row2, 0);  // a source needs both rows
}

class SoftwareText : public ::testing::Test {
protected:
    panel_test::ArialFolder fonts;
    TDrawingPanelPixelBuffer panel{nullptr, 200, 60, 2, 0};
    CurrentPanel current{&panel};
    const uint8_t* text(const char* s) { return reinterpret_cast<const uint8_t*>(s); }
};

TEST_F(SoftwareText, SizesAboveThirtyUseTheThirtyFont) {
    panel.drawText("arial", 40, "", 0, 0, text("H"), 1, 1, ColorF{1, 1, 1, 1}, false, 0, 0, ColorF{});
    EXPECT_FALSE(panel.isClear);
    EXPECT_NE(fontTable()->find(fontKey("arial", 30, "")), nullptr);
    EXPECT_EQ(fontTable()->find(fontKey("arial", 40, "")), nullptr);
}

TEST_F(SoftwareText, AGlyphIsItsAtlasCoverageInTheTextColour) {
    const ColorF colour{0.2f, 0.6f, 1.0f, 1.0f};
    panel.drawText("arial", 24, "", 10, 5, text("W"), 1, 1, colour, false, 0, 0, ColorF{});
    TFont* font = getFont("arial", 24, "");
    ASSERT_NE(font, nullptr);
    const TFontGlyph& glyph = font->glyph('W');
    const TBitmap* atlas = font->atlas->bitmap;
    ASSERT_NE(atlas, nullptr);
    std::vector<uint8_t> expected(200 * 60 * 4, 0);
    blitCoverage(expected.data(), 2, 800, 10 + glyph.left, 5 + font->ascent - glyph.top, glyph.width,
                 glyph.height, atlas->data, atlas->width, glyph.atlasX, glyph.atlasY, glyph.width,
                 glyph.height, colour.r, colour.g, colour.b, colour.a);
    EXPECT_EQ(std::memcmp(panel.getPixels(), expected.data(), expected.size()), 0);
}

TEST_F(SoftwareText, UnderlineAndStrikeThroughInTheTransformedTextColour) {
    pushColorEffect(ColorF{1, 0, 0, 1}, 1);  // the stack's red multiplies the text colour's lines
    panel.drawText("arial", 20, "us", 0, 0, text("__"), 0, 1, ColorF{1, 1, 1, 1}, false, 0, 0, ColorF{});
    EXPECT_TRUE(panel.isClear);  // no characters
    panel.drawText("arial", 20, "us", 0, 0, text("...."), 4, 0, ColorF{1, 1, 1, 1}, false, 0, 0, ColorF{});
    TFont* font = getFont("arial", 20, "");
    ASSERT_NE(font, nullptr);
    const int underline = font->ascent + 2, strike = font->ascent - 20 / 4;
    EXPECT_EQ(pixelAt(panel, 1, underline), 0xFF0000FFu);
    EXPECT_EQ(pixelAt(panel, 1, strike), 0xFF0000FFu);
}

TEST_F(SoftwareText, TextOffThePanelDrawsNothing) {
    const int width = getFontTextWidth("arial", 20, "", "abc", 3);
    ASSERT_GT(width, 0);
    panel.drawText("arial", 20, "", 200, 0, text("abc"), 3, 1, ColorF{1, 1, 1, 1}, false, 0, 0, ColorF{});
    panel.drawText("arial", 20, "", -width, 0, text("abc"), 3, 1, ColorF{1, 1, 1, 1}, false, 0, 0, ColorF{});
    EXPECT_TRUE(panel.isClear);
    panel.drawText("arial", 20, "", -width + 1, 0, text("abc"), 3, 1, ColorF{1, 1, 1, 1}, true, 2, 2,
                   ColorF{0, 0, 0, 1});
    EXPECT_FALSE(panel.isClear);
}

}  // namespace

}  // namespace software_images_test
