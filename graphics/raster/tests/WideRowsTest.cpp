// Rows wide enough for the kernels' several-pixels-at-a-time steps must give exactly what the
// same kernel gives one pixel at a time (the one-pixel results are pinned by the other tests).
// The pixels mix groups of four that are all transparent, all opaque and partly transparent, and
// the widths leave remainders.
#include <gtest/gtest.h>

#include <cstdint>

#include "graphics/raster/RasterKernels.h"
#include "graphics/raster/tests/RasterTestImage.h"

namespace {

// 23 columns are five groups of four and a remainder of three. Five rows are enough for the group
// pattern, which repeats after three, to pass through all its phases.
constexpr int kWidth = 23, kHeight = 5;

// A linear congruential generator: the unsigned state wraps around, and bits 16 to 23 come out as
// a value from 0 to 255. The same seed repeats the same sequence, so a failure can be reproduced.
struct Noise {
    uint32_t state;
    int next() {
        state = state * 1103515245u + 12345u;
        return static_cast<int>((state >> 16) & 255);
    }
};

// Random colours; alpha 0 or 255 across whole groups of four in some places, random elsewhere.
RasterTestImage sourceImage(int type, uint32_t seed) {
    // Four bytes are written per pixel, so the type must be a four-byte one; with a smaller type
    // the last value would spill into the next pixel or the row padding.
    RasterTestImage image(kWidth, kHeight, type);
    Noise noise{seed};
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            // The pattern moves on by one group per row. In row 0, columns 0 to 3 are transparent,
            // 4 to 7 opaque and 8 to 11 random; row 1 starts with the opaque group.
            const int kind = (x / 4 + y) % 3;
            const int alpha = kind == 0 ? 0 : kind == 1 ? 255 : noise.next();
            image.set(x, y, {noise.next(), noise.next(), noise.next(), alpha});
        }
    // A few single extremes inside otherwise mixed groups.
    image.set(kWidth - 3, 0, {1, 2, 3, 0});
    // Columns 20 and 21 of row 0 belong to group 5, whose kind is 5 % 3 = 2, so they sit among
    // random alphas and in the remainder after the full groups.
    image.set(kWidth - 2, 0, {4, 5, 6, 255});
    return image;
}

// Alpha is random too, so a blend that mishandles the old alpha shows up in the comparison. As in
// sourceImage, the type must have four bytes per pixel.
RasterTestImage destinationImage(int type, int width, int height, uint32_t seed) {
    RasterTestImage image(width, height, type);
    Noise noise{seed};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.set(x, y, {noise.next(), noise.next(), noise.next(), noise.next()});
    return image;
}

// Both images must have the same size, as the loops follow the wide one. ASSERT_EQ leaves this
// helper at the first differing pixel, which also skips the padding check, but the calling test
// goes on with its next case.
void expectSame(RasterTestImage& wide, RasterTestImage& single, const char* what) {
    for (int y = 0; y < wide.height; ++y)
        for (int x = 0; x < wide.width; ++x)
            ASSERT_EQ(wide.pixel(x, y), single.pixel(x, y)) << what << " at " << x << "," << y;
    EXPECT_TRUE(wide.paddingClean()) << what;
}

TEST(RasterWideRows, BlitBetweenFourByteTypesMatchesOnePixelAtATime) {
    const int types[2] = {kPixelRGBA, kPixelBGRA};
    for (int sourceType : types)
        for (int destinationType : types)
            for (bool blend : {false, true}) {
                SCOPED_TRACE(testing::Message()
                             << sourceType << " -> " << destinationType << (blend ? " blend" : " store"));
                RasterTestImage source = sourceImage(sourceType, 11);
                RasterTestImage wide = destinationImage(destinationType, kWidth, kHeight, 5);
                // The copy gives both images the same old pixels; a blend depends on them, so
                // separately seeded images could not be compared.
                RasterTestImage single = wide;
                blitScaled(wide.data(), destinationType, wide.pitch, 0, 0, kWidth, kHeight, source.data(),
                           sourceType, source.pitch, 0, 0, kWidth, kHeight, nullptr, blend, false);
                // A 1 x 1 rectangle leaves the kernel no group of pixels to take together. Source
                // and destination positions move in step, so each call repeats one pixel of the
                // wide blit.
                for (int y = 0; y < kHeight; ++y)
                    for (int x = 0; x < kWidth; ++x)
                        blitScaled(single.data(), destinationType, single.pitch, x, y, 1, 1, source.data(),
                                   sourceType, source.pitch, x, y, 1, 1, nullptr, blend, false);
                expectSame(wide, single, "unscaled");
            }
}

TEST(RasterWideRows, ScaledBlitMatchesOnePixelAtATime) {
    // Up by 1.5 and down by 0.7: destination column x samples source column (x * step) >> 16.
    for (int destinationWidth : {kWidth * 3 / 2, kWidth * 7 / 10})
        for (int destinationType : {kPixelRGBA, kPixelBGRA}) {
            SCOPED_TRACE(testing::Message() << destinationWidth << " wide into type " << destinationType);
            RasterTestImage source = sourceImage(kPixelRGBA, 3);
            RasterTestImage wide = destinationImage(destinationType, destinationWidth, kHeight, 9);
            RasterTestImage single = wide;
            blitScaled(wide.data(), destinationType, wide.pitch, 0, 0, destinationWidth, kHeight,
                       source.data(), kPixelRGBA, source.pitch, 0, 0, kWidth, kHeight, nullptr, false, false);
            // The step is the source width over the destination width in 16.16 fixed point. For 34
            // columns it is 1507328 / 34 = 44333, so x = 10 samples column 443330 >> 16 = 6.
            // Rounding down keeps the last column inside the source: 33 * 44333 >> 16 = 22.
            const int64_t step = int64_t(kWidth) * 65536 / destinationWidth;
            for (int y = 0; y < kHeight; ++y)
                for (int x = 0; x < destinationWidth; ++x)
                    blitScaled(single.data(), destinationType, single.pitch, x, y, 1, 1, source.data(),
                               kPixelRGBA, source.pitch, static_cast<double>((x * step) >> 16), y, 1, 1,
                               nullptr, true, false);
            expectSame(wide, single, "scaled");
        }
}

TEST(RasterWideRows, FillAndCoverageMatchOnePixelAtATime) {
    // Starting one pixel in, so that rows start off any 16-byte boundary.
    const int x0 = 1, width = kWidth - 2;
    for (int type : {kPixelRGBA, kPixelBGRA})
        for (double alpha : {1.0, 0.6, 0.0}) {
            SCOPED_TRACE(testing::Message() << "type " << type << " alpha " << alpha);
            for (bool replace : {true, false}) {
                RasterTestImage wide = destinationImage(type, kWidth, kHeight, 21);
                RasterTestImage single = wide;
                fillRect(wide.data(), type, wide.pitch, x0, 0, width, kHeight, 0.9, 0.3, 0.55, alpha,
                         replace);
                for (int y = 0; y < kHeight; ++y)
                    for (int x = x0; x < x0 + width; ++x)
                        fillRect(single.data(), type, single.pitch, x, y, 1, 1, 0.9, 0.3, 0.55, alpha,
                                 replace);
                expectSame(wide, single, replace ? "fill store" : "fill blend");
            }
            // Coverage: zero groups, full groups and a ramp.
            uint8_t coverage[kHeight][kWidth];
            Noise noise{17};
            for (int y = 0; y < kHeight; ++y)
                for (int x = 0; x < kWidth; ++x) {
                    const int kind = (x / 4 + y) % 3;
                    // Kind 2 takes random coverage, so partly covered pixels stand next to the
                    // runs of 0 and 255.
                    coverage[y][x] = static_cast<uint8_t>(kind == 0 ? 0 : kind == 1 ? 255 : noise.next());
                }
            RasterTestImage wide = destinationImage(type, kWidth, kHeight, 33);
            RasterTestImage single = wide;
            // Image column x0 + x takes coverage column 2 + x, so the last one read is 2 + 20 =
            // 22, the end of the array row. The offset also shifts the runs against the drawn row:
            // in row 0 the first four pixels read columns 2 to 5, two zeros and two 255s.
            blitCoverage(wide.data(), type, wide.pitch, x0, 0, width, kHeight, &coverage[0][0], kWidth, 2, 0,
                         width, kHeight, 0.9, 0.3, 0.55, alpha);
            for (int y = 0; y < kHeight; ++y)
                for (int x = 0; x < width; ++x)
                    blitCoverage(single.data(), type, single.pitch, x0 + x, y, 1, 1, &coverage[0][0], kWidth,
                                 2 + x, y, 1, 1, 0.9, 0.3, 0.55, alpha);
            expectSame(wide, single, "coverage");
        }
}

}  // namespace
