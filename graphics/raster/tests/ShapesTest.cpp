/*
 * Pins exact pixel results of strokeLine and fillTriangle on small zeroed images, so that a change
 * in rounding or in which end pixels are drawn shows up. Some tests draw several times on one
 * image, so their counts include the pixels of earlier calls and the order of the calls matters.
 * Expected values are bytes in memory order, which puts red third in the blue-first types.
 */
#include <gtest/gtest.h>

#include "graphics/raster/RasterKernels.h"
#include "graphics/raster/TPalette.h"
#include "graphics/raster/tests/RasterTestImage.h"
#include "scriptlib/TTransform2D.h"

namespace {

using Px = std::vector<int>;

TEST(RasterLine, SolidLines) {
    RasterTestImage image(10, 8, kPixelRGB);
    strokeLine(image.data(), image.type, image.pitch, 0, 0, 0, 0, 1, 1, 1, 1);
    EXPECT_EQ(image.countSet(), 1);
    EXPECT_EQ(image.pixel(0, 0), (Px{255, 255, 255}));
    // Both ends are drawn: x = 2 to 7 gives 6 pixels, and the one left by the first call makes 7.
    strokeLine(image.data(), image.type, image.pitch, 2, 5, 7, 5, 1, 0, 0, 0);  // alpha unused on type 1
    EXPECT_EQ(image.countSet(), 7);
    for (int x = 2; x <= 7; ++x) EXPECT_EQ(image.pixel(x, 5), (Px{255, 0, 0}));
    strokeLine(image.data(), image.type, image.pitch, 9, 7, 9, 3, 0, 1, 0, 1);  // upward
    for (int y = 3; y <= 7; ++y) EXPECT_EQ(image.pixel(9, y), (Px{0, 255, 0}));
    EXPECT_TRUE(image.paddingClean());

    RasterTestImage rgba(4, 1, kPixelRGBA);
    rgba.fillWith({0, 0, 0, 100});
    strokeLine(rgba.data(), rgba.type, rgba.pitch, 0, 0, 3, 0, 1, 1, 1, 0);
    EXPECT_EQ(rgba.pixel(0, 0), (Px{0, 0, 0, 100}));
    // Alpha 0.5 becomes 127 and leaves 128 for the old pixel: the colour is (255 * 127) >> 8 = 126
    // over black, the alpha 127 + 50 = 177.
    strokeLine(rgba.data(), rgba.type, rgba.pitch, 0, 0, 1, 0, 1, 1, 1, 0.5);
    EXPECT_EQ(rgba.pixel(0, 0), (Px{126, 126, 126, 127 + ((128 * 100) >> 8)}));
    RasterTestImage sixteen(2, 1, kPixel16Bit);
    strokeLine(sixteen.data(), sixteen.type, sixteen.pitch, 0, 0, 1, 0, 1, 1, 1, 0);
    EXPECT_EQ(sixteen.word(1, 0), 0xFFFF);
}

TEST(RasterLine, AntiAliasedSteps) {
    RasterTestImage image(6, 4, kPixelRGB);
    // The line moves half a row per column. At x = 0 it lies at y = 0.5, so rows 0 and 1 share it.
    // White is scaled twice, each time with a shift by 8: weight 127 gives 126, then 125, and the
    // full weight 255 gives 254, then 253.
    strokeLine(image.data(), image.type, image.pitch, 0, 0.5, 4, 2.5, 1, 1, 1, 1);
    EXPECT_EQ(image.pixel(0, 0), (Px{125, 125, 125}));  // weight 127
    EXPECT_EQ(image.pixel(0, 1), (Px{126, 126, 126}));  // weight 128
    EXPECT_EQ(image.pixel(1, 1), (Px{253, 253, 253}));  // f = 0: one pixel
    EXPECT_EQ(image.pixel(1, 2), (Px{0, 0, 0}));
    EXPECT_EQ(image.pixel(4, 2), (Px{125, 125, 125}));
    EXPECT_EQ(image.pixel(4, 3), (Px{126, 126, 126}));
    // Drawn from the other end the same pixels result: it always starts at the smaller x.
    RasterTestImage reversed(6, 4, kPixelRGB);
    strokeLine(reversed.data(), reversed.type, reversed.pitch, 4, 2.5, 0, 0.5, 1, 1, 1, 1);
    EXPECT_EQ(reversed.bytes, image.bytes);

    // y-major: the second pixel is to the right.
    RasterTestImage steep(4, 6, kPixelRGBA);
    strokeLine(steep.data(), steep.type, steep.pitch, 0.5, 0, 2.5, 4, 1, 0, 0, 1);
    EXPECT_EQ(steep.pixel(0, 0)[0], (((255 * 127) >> 8) * 255) >> 8);
    // Alpha is scaled once and colour twice: (255 * 128) >> 8 = 127 is the alpha, and red becomes
    // (127 * 255) >> 8 = 126.
    EXPECT_EQ(steep.pixel(1, 0), (Px{(((255 * 128) >> 8) * 255) >> 8, 0, 0, (255 * 128) >> 8}));
    EXPECT_EQ(steep.pixel(1, 1), (Px{(((255 * 255) >> 8) * 255) >> 8, 0, 0, 254}));
}

TEST(RasterTriangle, RowsSpansAndColours) {
    RasterTestImage image(6, 6, kPixelRGBA);
    // Edges are inclusive here: row 0 covers x = 0 to 4 and row 4 just x = 0, which makes 5 + 4 +
    // 3 + 2 + 1 = 15 pixels.
    Point2I points[3] = {{0, 4}, {4, 0}, {0, 0}};
    fillTriangle(image.data(), image.type, image.pitch, points, 1, 0, 0, 1);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 6; ++x) {
            const bool inside = y <= 4 && x <= 4 - y;
            EXPECT_EQ(image.pixel(x, y), inside ? (Px{255, 0, 0, 255}) : (Px{0, 0, 0, 0})) << x << "," << y;
        }
    EXPECT_EQ(points[0].y, 0);  // sorted in place
    EXPECT_EQ(points[2].y, 4);
    EXPECT_TRUE(image.paddingClean());

    struct Case {
        int type;
        Px expected;
    } cases[] = {{kPixelBGRA, {0, 0, 255, 255}}, {kPixelRGB, {255, 0, 0}}, {kPixelBGR, {0, 0, 255}}};
    for (const Case& c : cases) {
        RasterTestImage other(5, 5, c.type);
        // Each call gets its own array, because fillTriangle reorders the points it is given.
        Point2I p[3] = {{0, 0}, {4, 0}, {0, 4}};
        fillTriangle(other.data(), other.type, other.pitch, p, 1, 0, 0, 1);
        EXPECT_EQ(other.pixel(0, 0), c.expected) << c.type;
        EXPECT_EQ(other.countSet(), 15) << c.type;
    }
}

TEST(RasterTriangle, NothingDrawn) {
    // All three calls draw on this image, so the one count at the end covers zero area, zero alpha
    // and a pixel type that is not drawn.
    RasterTestImage image(6, 6, kPixelRGBA);
    Point2I collinear[3] = {{0, 0}, {2, 2}, {4, 4}};
    fillTriangle(image.data(), image.type, image.pitch, collinear, 1, 1, 1, 1);
    Point2I points[3] = {{0, 0}, {4, 0}, {0, 4}};
    fillTriangle(image.data(), image.type, image.pitch, points, 1, 1, 1, 0);
    Point2I again[3] = {{0, 0}, {4, 0}, {0, 4}};
    fillTriangle(image.data(), kPixelIndexed, image.pitch, again, 1, 1, 1, 1);
    EXPECT_EQ(image.countSet(), 0);
}

}  // namespace
