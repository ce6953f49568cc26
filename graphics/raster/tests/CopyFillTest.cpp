/*
 * Checks the fill, coverage, smooth-copy and rotate kernels on images of a few pixels, with
 * expected values worked out by hand. Colours go in as fractions from 0 to 1 and are cut, not
 * rounded, to bytes; blends shift products right by 8, so results often fall a step or two short
 * of the exact value. Each kernel is also called with types or sizes it does not take, where the
 * destination must keep its bytes. Later calls in a test often start from what earlier ones left.
 */
#include <gtest/gtest.h>

#include "graphics/raster/RasterKernels.h"
#include "graphics/raster/tests/RasterTestImage.h"

namespace {

using Px = std::vector<int>;

TEST(RasterFill, BlendAndReplaceOnRGBA) {
    RasterTestImage image(3, 2, kPixelRGBA);
    image.fillWith({0, 0, 255, 255});
    // Alpha 0.5 is cut to 127 and the weight of the old pixel is 127 too. Red is 127 + 0, blue
    // (127 * 255) >> 8 = 126, and alpha 127 + 126 = 253.
    fillRect(image.data(), image.type, image.pitch, 1, 0, 1, 1, 1, 0, 0, 0.5, false);
    EXPECT_EQ(image.pixel(1, 0), (Px{127, 0, 126, 253}));
    // Replacing ignores the old pixel and does not weight the colour: red stays 255 and only the
    // alpha byte records the 127.
    fillRect(image.data(), image.type, image.pitch, 2, 1, 1, 1, 1, 0, 0, 0.5, true);
    EXPECT_EQ(image.pixel(2, 1), (Px{255, 0, 0, 127}));
    // Neighbours untouched.
    EXPECT_EQ(image.pixel(0, 0), (Px{0, 0, 255, 255}));
    EXPECT_EQ(image.pixel(2, 0), (Px{0, 0, 255, 255}));
    EXPECT_TRUE(image.paddingClean());
}

TEST(RasterFill, ByteOrderAndSkippedTypes) {
    RasterTestImage bgra(1, 1, kPixelBGRA), rgb(1, 1, kPixelRGB), bgr(1, 1, kPixelBGR);
    // Three different channel values, 255, 127 and 0, make a swap of red and blue visible.
    fillRect(bgra.data(), bgra.type, bgra.pitch, 0, 0, 1, 1, 1, 0.5, 0, 1, false);
    EXPECT_EQ(bgra.pixel(0, 0), (Px{0, 127, 255, 255}));
    fillRect(rgb.data(), rgb.type, rgb.pitch, 0, 0, 1, 1, 1, 0.5, 0, 1, false);
    EXPECT_EQ(rgb.pixel(0, 0), (Px{255, 127, 0}));
    fillRect(bgr.data(), bgr.type, bgr.pitch, 0, 0, 1, 1, 1, 0.5, 0, 1, false);
    EXPECT_EQ(bgr.pixel(0, 0), (Px{0, 127, 255}));
    // Types without a direct colour layout for the fill are left as they were, even when
    // replacing.
    for (int type : {kPixelIndexed, kPixelTwoBytes}) {
        RasterTestImage image(2, 2, type);
        fillRect(image.data(), type, image.pitch, 0, 0, 2, 2, 1, 1, 1, 1, true);
        EXPECT_EQ(image.countSet(), 0) << type;
    }
    RasterTestImage empty(2, 2, kPixelRGBA);
    // An empty rectangle writes nothing, and neither does a null destination, which must be
    // accepted and not read.
    fillRect(empty.data(), empty.type, empty.pitch, 0, 0, 0, 2, 1, 1, 1, 1, true);
    fillRect(nullptr, empty.type, empty.pitch, 0, 0, 2, 2, 1, 1, 1, 1, true);
    EXPECT_EQ(empty.countSet(), 0);
}

// Types 5 and 6 cut the colour to the field's bits and widen old fields by shifting only.
TEST(RasterFill, FifteenAndSixteenBitFields) {
    struct Case {
        const char* name;
        int type;
        uint16_t old;
        double r, g, b, a;
        bool replace;
        uint16_t expected;
    } cases[] = {
        // colour 127 each, cut 120 (6-bit green 124); old 31 -> 248 (63 -> 252); k = 127
        {"blend 16-bit", kPixel16Bit, 0xFFFF, 1, 1, 1, 0.5, false, 30 << 11 | 62 << 5 | 30},
        {"blend 15-bit", kPixel15Bit, 0x7FFF, 1, 1, 1, 0.5, false, 30 << 10 | 30 << 5 | 30},
        {"store 16-bit", kPixel16Bit, 0, 1, 0.5, 0, 1, false, 31 << 11 | 31 << 5},
        {"store 15-bit keeps bit 15 clear", kPixel15Bit, 0x8000, 1, 1, 1, 0.2, true, 0x7FFF},
    };
    // The last case replaces with alpha 0.2 and still expects full white: these types have no
    // alpha field, and the colour is not weighted when replacing.
    for (const Case& c : cases) {
        RasterTestImage image(1, 1, c.type);
        image.setWord(0, 0, c.old);
        fillRect(image.data(), c.type, image.pitch, 0, 0, 1, 1, c.r, c.g, c.b, c.a, c.replace);
        // In the first row red is 120 + ((127 * 248) >> 8) = 243, which is 30 after >> 3. Green is
        // 124 + 125 = 249, which is 62 after >> 2.
        EXPECT_EQ(image.word(0, 0), c.expected) << c.name;
    }
}

// Coverage is multiplied by the colour's alpha to give the weight w, again with a shift by 8. Full
// coverage at alpha 1 therefore gives (255 * 255) >> 8 = 254, not 255, and full white ends at 253.
TEST(RasterCoverage, WeightsAndSizes) {
    const uint8_t coverage[3] = {255, 0, 128};
    RasterTestImage image(3, 1, kPixelRGBA);
    image.fillWith({0, 0, 0, 255});
    image.set(1, 0, {9, 9, 9, 9});
    blitCoverage(image.data(), image.type, image.pitch, 0, 0, 3, 1, coverage, 3, 0, 0, 3, 1, 1, 1, 1, 1);
    EXPECT_EQ(image.pixel(0, 0), (Px{253, 253, 253, 254}));  // w = 254: (254*255)>>8; alpha 254 + (1*255)>>8
    EXPECT_EQ(image.pixel(1, 0), (Px{9, 9, 9, 9}));          // coverage 0 leaves the pixel
    // w = 127: (127*255)>>8 = 126 colour, alpha 127 + (128*255)>>8 = 254
    EXPECT_EQ(image.pixel(2, 0), (Px{126, 126, 126, 254}));

    RasterTestImage other(3, 1, kPixelRGBA);
    // The destination and coverage rectangles must have equal sizes, as coverage is not scaled. A
    // different width here, and a different height in the next call, must draw nothing.
    blitCoverage(other.data(), other.type, other.pitch, 0, 0, 2, 1, coverage, 3, 0, 0, 3, 1, 1, 1, 1, 1);
    blitCoverage(other.data(), other.type, other.pitch, 0, 0, 3, 1, coverage, 3, 0, 0, 3, 2, 1, 1, 1, 1);
    EXPECT_EQ(other.countSet(), 0);

    RasterTestImage sixteen(1, 1, kPixel16Bit), bgr(1, 1, kPixelBGR);
    blitCoverage(sixteen.data(), sixteen.type, sixteen.pitch, 0, 0, 1, 1, coverage, 3, 0, 0, 1, 1, 1, 1, 1,
                 1);
    EXPECT_EQ(sixteen.word(0, 0), 30 << 11 | 62 << 5 | 30);  // (254*248)>>8 = 246, (254*252)>>8 = 250
    // Red alone is set, and in the blue-first type it lands in the third byte.
    blitCoverage(bgr.data(), bgr.type, bgr.pitch, 0, 0, 1, 1, coverage, 3, 0, 0, 1, 1, 1, 0, 0, 1);
    EXPECT_EQ(bgr.pixel(0, 0), (Px{0, 0, 253}));
}

// Each output pixel is the mean of a source pixel and the one to its right, cut to a whole number,
// alpha included: column 1 has red (11 + 100) / 2 = 55 and alpha (41 + 255) / 2 = 148. The last
// column of the rectangle has no partner and is copied.
TEST(RasterSmoothCopy, AveragesWithRightNeighbour) {
    RasterTestImage source(3, 1, kPixelRGBA);
    source.set(0, 0, {10, 20, 30, 40});
    source.set(1, 0, {11, 21, 31, 41});
    source.set(2, 0, {100, 0, 50, 255});
    RasterTestImage rgba(3, 1, kPixelRGBA), bgra(3, 1, kPixelBGRA), column(1, 1, kPixelRGBA);
    smoothCopyRect(rgba.data(), rgba.type, rgba.pitch, 0, 0, 3, 1, source.data(), source.type, source.pitch,
                   0, 0);
    EXPECT_EQ(rgba.pixel(0, 0), (Px{10, 20, 30, 40}));
    EXPECT_EQ(rgba.pixel(1, 0), (Px{55, 10, 40, 148}));
    EXPECT_EQ(rgba.pixel(2, 0), (Px{100, 0, 50, 255}));
    smoothCopyRect(bgra.data(), bgra.type, bgra.pitch, 0, 0, 3, 1, source.data(), source.type, source.pitch,
                   0, 0);
    EXPECT_EQ(bgra.pixel(0, 0), (Px{30, 20, 10, 40}));
    EXPECT_EQ(bgra.pixel(2, 0), (Px{50, 0, 100, 255}));  // last column swapped too
    // A rectangle one pixel wide consists of its last column only, so it is a plain copy.
    smoothCopyRect(column.data(), column.type, column.pitch, 0, 0, 1, 1, source.data(), source.type,
                   source.pitch, 2, 0);
    EXPECT_EQ(column.pixel(0, 0), (Px{100, 0, 50, 255}));
    // In place: every pixel read before it is written.
    smoothCopyRect(source.data(), source.type, source.pitch, 0, 0, 3, 1, source.data(), source.type,
                   source.pitch, 0, 0);
    // Working left to right, column 0 is written after columns 0 and 1 have been read, and column
    // 1 is still unchanged when its turn comes. Going from right to left would feed averaged
    // pixels into their neighbours.
    EXPECT_EQ(source.pixel(0, 0), (Px{10, 20, 30, 40}));
    EXPECT_EQ(source.pixel(1, 0), (Px{55, 10, 40, 148}));
    EXPECT_EQ(source.pixel(2, 0), (Px{100, 0, 50, 255}));
    // A source that is not type 2 or a destination of another type does nothing.
    RasterTestImage rgb(3, 1, kPixelRGB);
    smoothCopyRect(rgb.data(), rgb.type, rgb.pitch, 0, 0, 3, 1, source.data(), source.type, source.pitch, 0,
                   0);
    // The target still holds the averages from the first call, so the check below sees that the
    // refused call kept them.
    smoothCopyRect(rgba.data(), rgba.type, rgba.pitch, 0, 0, 1, 1, rgb.data(), rgb.type, rgb.pitch, 0, 0);
    EXPECT_EQ(rgb.countSet(), 0);
    EXPECT_EQ(rgba.pixel(0, 0), (Px{10, 20, 30, 40}));
}

// For a source w wide and h high, pixel (x, y) moves to (h - 1 - y, x), and the destination is h
// wide and w high. Here a goes from (0, 0) to (1, 0), and f from (2, 1) to (0, 2).
TEST(RasterRotateCopy, TurnsClockwise) {
    // Rows a b c / d e f, each pixel labelled by its first byte.
    RasterTestImage source(3, 2, kPixelRGBA);
    const int labels[2][3] = {{'a', 'b', 'c'}, {'d', 'e', 'f'}};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) source.set(x, y, {labels[y][x], y, x, 255});
    RasterTestImage rotated(2, 3, kPixelBGRA);
    // The types differ in colour order, yet the label must remain the first byte: pixels are moved
    // whole, without swapping red and blue.
    rotateCopyRect(rotated.data(), rotated.type, rotated.pitch, 0, 0, source.data(), source.type,
                   source.pitch, 0, 0, 3, 2);
    const int expected[3][2] = {{'d', 'a'}, {'e', 'b'}, {'f', 'c'}};
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 2; ++x) EXPECT_EQ(rotated.pixel(x, y)[0], expected[y][x]) << x << "," << y;
    EXPECT_TRUE(rotated.paddingClean());

    RasterTestImage words(2, 1, kPixel16Bit), wordsOut(1, 2, kPixel16Bit);
    words.setWord(0, 0, 0x1234);
    words.setWord(1, 0, 0xABCD);
    // Two-byte pixels are moved as well. A single row becomes a column read from top to bottom,
    // with both bytes of each word kept together.
    rotateCopyRect(wordsOut.data(), wordsOut.type, wordsOut.pitch, 0, 0, words.data(), words.type,
                   words.pitch, 0, 0, 2, 1);
    EXPECT_EQ(wordsOut.word(0, 0), 0x1234);
    EXPECT_EQ(wordsOut.word(0, 1), 0xABCD);

    // An equal pixel size is not enough to be accepted: the two 3-byte types are refused as a
    // pair, and so is indexed into indexed.
    struct Pair {
        int source, destination;
    } refused[] = {{kPixelRGB, kPixelRGBA},
                   {kPixelRGBA, kPixelRGB},
                   {kPixelRGB, kPixelBGR},
                   {kPixelIndexed, kPixelIndexed}};
    for (const Pair& pair : refused) {
        RasterTestImage in(2, 2, pair.source), out(2, 2, pair.destination);
        // Non-zero source bytes, so that a pixel copied by mistake would be counted.
        in.fillWith({7, 7, 7, 7});
        rotateCopyRect(out.data(), out.type, out.pitch, 0, 0, in.data(), in.type, in.pitch, 0, 0, 2, 2);
        EXPECT_EQ(out.countSet(), 0) << pair.source << "->" << pair.destination;
    }
}

}  // namespace
