// The tinted kernels: the scaled blit and the textured triangle by centres multiply texels by the
// tint's colour and blend by its mode into every colour type in that type's layout, and the
// textured triangles cover exactly the pixels the flat ones by centres cover.
#include <gtest/gtest.h>

#include <vector>

#include "graphics/raster/RasterKernels.h"
#include "graphics/raster/tests/RasterTestImage.h"
#include "scriptlib/TTransform2D.h"

// Everything below is local to this file (the tests build in unity batches).
namespace tinted_kernels_test {

namespace {

// The pixel as red, green, blue bytes (15/16-bit fields widened by a shift).
std::vector<int> rgbOf(RasterTestImage& image, int x, int y) {
    const int type = image.type;
    if (type == kPixel15Bit || type == kPixel16Bit) {
        const int word = image.word(x, y), greenBits = type == kPixel16Bit ? 6 : 5;
        return {(word >> (type == kPixel16Bit ? 11 : 10) & 31) << 3,
                (word >> 5 & ((1 << greenBits) - 1)) << (8 - greenBits), (word & 31) << 3};
    }
    const std::vector<int> p = image.pixel(x, y);
    if (type == kPixelBGR || type == kPixelBGRA) return {p[2], p[1], p[0]};
    return {p[0], p[1], p[2]};
}

void expectNear(const std::vector<int>& got, const std::vector<int>& wanted, const char* what, int type) {
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(got[size_t(i)], wanted[size_t(i)], 8) << what << ", type " << type;
}

// A white opaque 4 x 4 source, tinted orange, over a pixel of (0, 0.5, 1) for every mode, into
// every colour type; blit and triangle alike.
TEST(TintedKernels, EveryModeIntoEveryColourType) {
    std::vector<uint8_t> white(4 * 4 * 4, 255);
    const struct {
        int mode;
        float alpha;
        std::vector<int> expected;
    } cases[] = {
        {0, 0.5f, {128, 191, 255}},  // added at half strength
        {1, 0.5f, {128, 128, 128}},  // blended half and half
        {2, 1, {0, 64, 255}},        // darkened by the colour
        {3, 0.5f, {255, 191, 128}},  // premultiplied: the colour plus half the old
    };
    for (int type = kPixelRGB; type <= kPixel16Bit; ++type) {
        for (const auto& k : cases) {
            const RasterTint tint{1, 0.5f, 0, k.alpha, k.mode};
            RasterTestImage blitted(6, 6, type), filled(6, 6, type);
            for (RasterTestImage* image : {&blitted, &filled}) {
                for (int y = 0; y < 6; ++y) {
                    for (int x = 0; x < 6; ++x) {
                        uint8_t* p = image->at(x, y);
                        if (type == kPixel15Bit || type == kPixel16Bit) {
                            // Green at half its field, blue full.
                            image->setWord(x, y, uint16_t(type == kPixel16Bit ? 32 << 5 | 31 : 16 << 5 | 31));
                        } else {
                            const bool swapped = type == kPixelBGR || type == kPixelBGRA;
                            p[swapped ? 2 : 0] = 0, p[1] = 128, p[swapped ? 0 : 2] = 255;
                        }
                    }
                }
            }
            blitScaledTinted(blitted.data(), type, blitted.pitch, 1, 1, 4, 4, white.data(), kPixelRGBA, 16, 0,
                             0, 4, 4, nullptr, tint);
            const Point2I square[2][3] = {{{1, 1}, {5, 1}, {1, 5}}, {{5, 1}, {5, 5}, {1, 5}}};
            for (const auto& corners : square) {
                fillTexturedTriangleByCentres(filled.data(), type, filled.pitch, corners, 0, 0, 5, 5,
                                              white.data(), kPixelRGBA, 16, nullptr, 4, 4, TTransform2D(),
                                              &tint);
            }
            for (RasterTestImage* image : {&blitted, &filled}) {
                const char* what = image == &blitted ? "blit" : "triangles";
                expectNear(rgbOf(*image, 2, 2), k.expected, what, type);
                expectNear(rgbOf(*image, 4, 4), k.expected, what, type);
                // Outside the square the old colour stays.
                expectNear(rgbOf(*image, 0, 0), {0, 128, 255}, what, type);
                expectNear(rgbOf(*image, 5, 5), {0, 128, 255}, what, type);
                EXPECT_TRUE(image->paddingClean()) << what << ", type " << type;
            }
        }
    }
}

}  // namespace

}  // namespace tinted_kernels_test
