/*
 * Checks blitScaled against small images whose results can be worked out by hand. Each test fills
 * a source image, sends it through the blit helper and compares pixels, listed in the byte order
 * of their type. Between them the tests fix which source pixel is sampled, when alpha is blended,
 * stored or forced to 255, and which type pairs draw nothing. Several tests reuse an image for
 * successive blits, so the order of those calls matters.
 */
#include <gtest/gtest.h>

#include "graphics/raster/RasterKernels.h"
#include "graphics/raster/TPalette.h"
#include "graphics/raster/tests/RasterTestImage.h"

namespace {

using Px = std::vector<int>;

// Takes type and pitch from the images, so a test states only rectangles and flags. The source
// rectangle is in doubles because it may start between pixels.
void blit(RasterTestImage& out, int dx, int dy, int dw, int dh, RasterTestImage& in, double sx, double sy,
          double sw, double sh, const TPalette* palette, bool blend, bool flip = false) {
    blitScaled(out.data(), out.type, out.pitch, dx, dy, dw, dh, in.data(), in.type, in.pitch, sx, sy, sw, sh,
               palette, blend, flip);
}

TEST(RasterBlit, ScaledUpRepeatsEachPixelInABlock) {
    RasterTestImage source(2, 2, kPixelRGBA);
    source.set(0, 0, {10, 0, 0, 255});
    source.set(1, 0, {20, 0, 0, 255});
    source.set(0, 1, {30, 0, 0, 255});
    source.set(1, 1, {40, 0, 0, 255});
    RasterTestImage out(4, 4, kPixelRGBA);
    blit(out, 0, 0, 4, 4, source, 0, 0, 2, 2, nullptr, false);
    // Halving x and y finds the source pixel. At (3, 2) that is column 1 of row 1: 10 + 10 + 20 =
    // 40.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(out.pixel(x, y), (Px{10 + 10 * (x / 2) + 20 * (y / 2), 0, 0, 255}));
    EXPECT_TRUE(out.paddingClean());
}

TEST(RasterBlit, ScaledDownAndFractionalStart) {
    RasterTestImage source(4, 1, kPixelRGB);
    for (int x = 0; x < 4; ++x) source.set(x, 0, {x * 10, 1, 2});
    RasterTestImage out(2, 1, kPixelBGR);
    blit(out, 0, 0, 2, 1, source, 0.5, 0, 3, 1, nullptr, false);
    // step 1.5: counters 0.5 and 2.0 from column 0
    EXPECT_EQ(out.pixel(0, 0), (Px{2, 1, 0}));
    // Counter 2.0 reads column 2, whose red is 20, and the blue-first type puts it last. Dropping
    // the half from the start would give counter 1.5, hence column 1 and red 10.
    EXPECT_EQ(out.pixel(1, 0), (Px{2, 1, 20}));
}

TEST(RasterBlit, BlendStoreAndRawCopy) {
    RasterTestImage source(1, 1, kPixelRGBA);
    source.set(0, 0, {200, 200, 200, 128});
    RasterTestImage blended(1, 1, kPixelRGBA), replaced(1, 1, kPixelRGBA), scaled(2, 1, kPixelRGBA);
    blended.fillWith({100, 100, 100, 255});
    replaced.fillWith({100, 100, 100, 255});
    scaled.fillWith({100, 100, 100, 255});
    blit(blended, 0, 0, 1, 1, source, 0, 0, 1, 1, nullptr, true);
    EXPECT_EQ(blended.pixel(0, 0), (Px{149, 149, 149, 254}));  // 100 + 49; 128 + (127*255)>>8
    // Unscaled and without blending, the source replaces the pixel, so its alpha of 128 arrives
    // unchanged.
    blit(replaced, 0, 0, 1, 1, source, 0, 0, 1, 1, nullptr, false);
    EXPECT_EQ(replaced.pixel(0, 0), (Px{200, 200, 200, 128}));
    blit(scaled, 0, 0, 2, 1, source, 0, 0, 1, 1, nullptr, false);  // scaled: always blended
    EXPECT_EQ(scaled.pixel(1, 0), (Px{149, 149, 149, 254}));

    RasterTestImage bgra(1, 1, kPixelBGRA), intoRGBA(1, 1, kPixelRGBA), intoBGRA(1, 1, kPixelBGRA);
    bgra.set(0, 0, {1, 2, 3, 4});
    // Going from blue-first to red-first without blending makes the pixel opaque: the source alpha
    // of 4 becomes 255.
    blit(intoRGBA, 0, 0, 1, 1, bgra, 0, 0, 1, 1, nullptr, false);
    EXPECT_EQ(intoRGBA.pixel(0, 0), (Px{3, 2, 1, 255}));
    // Equal types are copied raw, so here the alpha of 4 survives.
    blit(intoBGRA, 0, 0, 1, 1, bgra, 0, 0, 1, 1, nullptr, false);
    EXPECT_EQ(intoBGRA.pixel(0, 0), (Px{1, 2, 3, 4}));
    // A type-2 source keeps its alpha in type 4.
    blit(intoBGRA, 0, 0, 1, 1, source, 0, 0, 1, 1, nullptr, false);
    EXPECT_EQ(intoBGRA.pixel(0, 0), (Px{200, 200, 200, 128}));
}

TEST(RasterBlit, IndexedSources) {
    RasterTestImage source(2, 1, kPixelIndexed);
    source.set(0, 0, {3});
    source.set(1, 0, {4});
    TPalette palette;
    // Only red and alpha are set for entry 3, and blue and alpha for entry 4; the constructor left
    // the other bytes 0.
    palette.colors[3][0] = 50, palette.colors[3][3] = 100;
    palette.colors[4][2] = 60, palette.colors[4][3] = 255;
    RasterTestImage out(2, 1, kPixelRGBA);
    out.fillWith({0, 0, 0, 255});
    blit(out, 0, 0, 2, 1, source, 0, 0, 2, 1, nullptr, true);
    EXPECT_EQ(out.pixel(0, 0), (Px{0, 0, 0, 255}));  // no palette: nothing
    blit(out, 0, 0, 2, 1, source, 0, 0, 2, 1, &palette, true);
    EXPECT_EQ(out.pixel(0, 0), (Px{50, 0, 0, 100}));  // flag 0: stored with its alpha
    EXPECT_EQ(out.pixel(1, 0), (Px{0, 0, 60, 255}));
    // Set by hand, because the setters would also clear the alpha of matching entries and the 100
    // needed below would be lost.
    palette.hasTransparency = 1;
    RasterTestImage blended(2, 1, kPixelRGB);
    blended.fillWith({255, 255, 255});
    blit(blended, 0, 0, 2, 1, source, 0, 0, 2, 1, &palette, true);
    // (100*50)>>8 + (155*255)>>8 = 19 + 154
    EXPECT_EQ(blended.pixel(0, 0), (Px{173, 154, 154}));
    // Unscaled type 0 into type 0 is the raw copy, no palette needed.
    RasterTestImage raw(2, 1, kPixelIndexed);
    blit(raw, 0, 0, 2, 1, source, 0, 0, 2, 1, nullptr, false);
    EXPECT_EQ(raw.pixel(1, 0), (Px{4}));
}

// The flip works within the source rectangle, not the whole image. The raw and converted blits
// take rows 0 to 2, so row 3 with its value 4 must not show up in them.
TEST(RasterBlit, FlipReadsTheLastRowFirst) {
    RasterTestImage source(1, 4, kPixelRGB);
    for (int y = 0; y < 4; ++y) source.set(0, y, {y + 1, 0, 0});
    RasterTestImage raw(1, 3, kPixelRGB), converted(1, 3, kPixelRGBA), scaled(1, 6, kPixelRGBA);
    blit(raw, 0, 0, 1, 3, source, 0, 0, 1, 3, nullptr, false, true);
    blit(converted, 0, 0, 1, 3, source, 0, 0, 1, 3, nullptr, false, true);
    // Source rows 1 to 3 hold 2, 3 and 4. Flipped and doubled in height they come out as 4, 4, 3,
    // 3, 2, 2.
    blit(scaled, 0, 0, 1, 6, source, 0, 1, 1, 3, nullptr, false, true);
    for (int y = 0; y < 3; ++y) {
        EXPECT_EQ(raw.pixel(0, y)[0], 3 - y);
        EXPECT_EQ(converted.pixel(0, y), (Px{3 - y, 0, 0, 255}));
    }
    for (int y = 0; y < 6; ++y) EXPECT_EQ(scaled.pixel(0, y)[0], 4 - y / 2) << y;
}

TEST(RasterBlit, WordDestinationsAndSkippedTypes) {
    RasterTestImage source(1, 1, kPixelRGBA);
    source.set(0, 0, {255, 128, 8, 255});
    RasterTestImage fifteen(1, 1, kPixel15Bit), sixteen(1, 1, kPixel16Bit);
    // Fields keep the top bits of each byte: 255 >> 3 is 31 and 8 >> 3 is 1. Green 128 becomes 16
    // in five bits and 32 in six.
    blit(fifteen, 0, 0, 1, 1, source, 0, 0, 1, 1, nullptr, true);
    blit(sixteen, 0, 0, 1, 1, source, 0, 0, 1, 1, nullptr, true);
    EXPECT_EQ(fifteen.word(0, 0), 31 << 10 | 16 << 5 | 1);
    EXPECT_EQ(sixteen.word(0, 0), 31 << 11 | 32 << 5 | 1);
    // Half alpha over white: old fields widened by shifting (31 -> 248, 63 -> 252).
    source.set(0, 0, {0, 0, 0, 128});
    sixteen.setWord(0, 0, 0xFFFF);
    // Black adds nothing, so only the old white is left, weighted by 255 - 128 = 127. Red and blue
    // come to 123 >> 3 = 15, green to 125 >> 2 = 31.
    blit(sixteen, 0, 0, 1, 1, source, 0, 0, 1, 1, nullptr, true);
    EXPECT_EQ(sixteen.word(0, 0),
              ((127 * 248) >> 8 >> 3) << 11 | ((127 * 252) >> 8 >> 2) << 5 | ((127 * 248) >> 8 >> 3));

    // These two types are not drawn into from a source of another type.
    for (int destinationType : {kPixelIndexed, kPixelTwoBytes}) {
        RasterTestImage out(1, 1, destinationType);
        blit(out, 0, 0, 1, 1, source, 0, 0, 1, 1, nullptr, false);
        EXPECT_EQ(out.countSet(), 0);
    }
    RasterTestImage bgr(1, 1, kPixelBGR), out(1, 1, kPixelRGBA);
    bgr.set(0, 0, {1, 2, 3});
    // A blue-first 3-byte source is not converted either, so the image must stay empty.
    blit(out, 0, 0, 1, 1, bgr, 0, 0, 1, 1, nullptr, false);
    // A destination width of 0 draws nothing.
    blit(out, 0, 0, 0, 1, source, 0, 0, 1, 1, nullptr, false);
    EXPECT_EQ(out.countSet(), 0);
}

}  // namespace
