// The horizontal smoothing over several rows, as the picture wheel uses it on its reflections:
// each row on its own (no neighbour from the next row), a sub-rectangle at an offset leaving the
// rest untouched, the pitch respected, in place and into a blue-first destination.
#include <gtest/gtest.h>

#include <vector>

#include "graphics/raster/RasterKernels.h"
#include "graphics/raster/tests/RasterTestImage.h"

namespace {

using Px = std::vector<int>;

// Pixel (x, y) carries 10 x + 100 y in red and green, x in blue, 200 + y in alpha.
RasterTestImage numbered(int w, int h) {
    RasterTestImage image(w, h, kPixelRGBA);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) image.set(x, y, {10 * x + 50 * y, 10 * x + 50 * y, x, 200 + y});
    return image;
}

TEST(RasterSmoothRows, EveryRowAveragesWithinItselfAtAnyOffset) {
    struct Case {
        const char* name;
        bool inPlace;
        int destinationType;
        int x, y, width, height;  // the rectangle, the same in source and destination
    } cases[] = {
        {"whole image, copied", false, kPixelRGBA, 0, 0, 4, 3},
        {"whole image, in place", true, kPixelRGBA, 0, 0, 4, 3},
        {"inner rectangle, in place", true, kPixelRGBA, 1, 1, 2, 2},
        {"whole image, blue first", false, kPixelBGRA, 0, 0, 4, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RasterTestImage source = numbered(4, 3);
        const RasterTestImage original = source;
        RasterTestImage copy(4, 3, c.destinationType);
        RasterTestImage& out = c.inPlace ? source : copy;
        smoothCopyRect(out.data(), out.type, out.pitch, c.x, c.y, c.width, c.height, source.data(),
                       source.type, source.pitch, c.x, c.y);
        RasterTestImage before = original;
        for (int y = 0; y < 3; ++y) {
            for (int x = 0; x < 4; ++x) {
                const bool inside = x >= c.x && x < c.x + c.width && y >= c.y && y < c.y + c.height;
                Px expected = c.inPlace ? before.pixel(x, y) : Px{0, 0, 0, 0};
                if (inside) {
                    const bool last = x == c.x + c.width - 1;
                    const Px a = before.pixel(x, y);
                    const Px b = last ? a : before.pixel(x + 1, y);
                    for (int i = 0; i < 4; ++i) expected[size_t(i)] = (a[size_t(i)] + b[size_t(i)]) / 2;
                    if (c.destinationType == kPixelBGRA) std::swap(expected[0], expected[2]);
                }
                EXPECT_EQ(out.pixel(x, y), expected) << x << "," << y;
            }
        }
        EXPECT_TRUE(out.paddingClean());
    }
}

}  // namespace
