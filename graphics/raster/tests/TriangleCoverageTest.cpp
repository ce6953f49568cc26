// Triangles filled by pixel centres: shapes made of triangles that share edges cover every pixel
// once. Tilings of whole-pixel rectangles have an exact answer (each pixel of the rectangle once,
// nothing outside), so each row of the table splits a rectangle another way; translucent strips,
// fans and lists over a plain background show every covered pixel with the one-blend colour.
#include <gtest/gtest.h>

#include <vector>

#include "graphics/raster/RasterKernels.h"
#include "graphics/raster/tests/RasterTestImage.h"

// Everything below is local to this file (the tests build in unity batches).
namespace triangle_coverage_test {

namespace {

using Px = std::vector<int>;
using Triangle = std::vector<Point2I>;

// How many of `triangles` cover each pixel of a width x height image, each drawn opaque on its
// own image (so a pixel taken twice counts 2), cut to the clip left..right x top..bottom.
std::vector<int> coverCounts(const std::vector<Triangle>& triangles, int width, int height, int left, int top,
                             int right, int bottom) {
    std::vector<int> counts(size_t(width) * height, 0);
    for (const Triangle& t : triangles) {
        RasterTestImage image(width, height, kPixelRGB);
        const Point2I points[3] = {t[0], t[1], t[2]};
        fillTriangleByCentres(image.data(), image.type, image.pitch, points, left, top, right, bottom, 1, 1,
                              1, 1);
        EXPECT_TRUE(image.paddingClean());
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                counts[size_t(y) * width + x] += image.pixel(x, y)[0] != 0 ? 1 : 0;
    }
    return counts;
}

// Triangles of a strip or a fan as the panels form them from a vertex list.
std::vector<Triangle> strip(const std::vector<Point2I>& v) {
    std::vector<Triangle> out;
    for (size_t i = 2; i < v.size(); ++i) out.push_back({v[i - 2], v[i - 1], v[i]});
    return out;
}
std::vector<Triangle> fan(const std::vector<Point2I>& v) {
    std::vector<Triangle> out;
    for (size_t i = 2; i < v.size(); ++i) out.push_back({v[0], v[i - 1], v[i]});
    return out;
}

struct TilingCase {
    const char* name;
    // The rectangle x0..x1 x y0..y1 in pixel corners that the triangles tile (inside the image, or
    // the whole image for corners far outside it: the kernel cuts them to it).
    int x0, y0, x1, y1;
    std::vector<Triangle> triangles;
};

std::vector<TilingCase> tilingCases() {
    return {
        {"one diagonal, down", 2, 3, 14, 11, {{{2, 3}, {14, 3}, {14, 11}}, {{2, 3}, {14, 11}, {2, 11}}}},
        {"one diagonal, up", 2, 3, 14, 11, {{{2, 11}, {14, 3}, {2, 3}}, {{2, 11}, {14, 11}, {14, 3}}}},
        {"45 degree diagonals (every centre on them is a tie)",
         0,
         0,
         12,
         12,
         {{{0, 0}, {12, 0}, {12, 12}}, {{0, 0}, {12, 12}, {0, 12}}}},
        {"45 degree diagonals, the other way",
         0,
         0,
         12,
         12,
         {{{12, 0}, {0, 12}, {0, 0}}, {{12, 0}, {12, 12}, {0, 12}}}},
        {"horizontal shared edge",
         1,
         1,
         9,
         13,
         {{{1, 1}, {9, 1}, {9, 7}},
          {{1, 1}, {9, 7}, {1, 7}},
          {{1, 7}, {9, 7}, {1, 13}},
          {{9, 7}, {9, 13}, {1, 13}}}},
        {"vertical shared edge",
         1,
         1,
         15,
         7,
         {{{1, 1}, {8, 1}, {1, 7}},
          {{8, 1}, {8, 7}, {1, 7}},
          {{8, 1}, {15, 1}, {8, 7}},
          {{15, 1}, {15, 7}, {8, 7}}}},
        {"fan from an inside point", 0, 0, 16, 12,
         fan({{7, 5}, {0, 0}, {9, 0}, {16, 0}, {16, 7}, {16, 12}, {3, 12}, {0, 12}, {0, 0}})},
        {"fan from a corner", 0, 0, 16, 12,
         fan({{0, 0}, {16, 0}, {16, 3}, {16, 11}, {16, 12}, {5, 12}, {0, 12}})},
        {"zigzag strip with uneven steps", 0, 0, 20, 9,
         strip({{0, 0}, {0, 9}, {3, 0}, {7, 9}, {8, 0}, {8, 9}, {15, 0}, {16, 9}, {20, 0}, {20, 9}})},
        {"steep and shallow slivers", 0, 0, 17, 13, fan({{0, 0}, {17, 0}, {17, 13}, {16, 13}, {0, 13}})},
        {"nearly flat slivers", 0, 0, 19, 3, fan({{0, 0}, {19, 0}, {19, 3}, {18, 3}, {1, 3}, {0, 3}})},
        {"one pixel split by its diagonals", 4, 4, 5, 5, fan({{4, 4}, {5, 4}, {5, 5}, {4, 5}})},
        {"one pixel split into four around its corner", 3, 3, 5, 5,
         fan({{4, 4}, {3, 3}, {5, 3}, {5, 5}, {3, 5}, {3, 3}})},
        {"one row and one column", 0, 5, 20, 6, {{{0, 5}, {20, 5}, {0, 6}}, {{20, 5}, {20, 6}, {0, 6}}}},
        {"far corners (128-bit rows)",
         0,
         0,
         21,
         15,
         {{{-1500000000, -1200000000}, {2000000000, -1200000000}, {2000000000, 1700000000}},
          {{-1500000000, -1200000000}, {2000000000, 1700000000}, {-1500000000, 1700000000}}}},
    };
}

TEST(TriangleCoverage, TilingsCoverEachPixelOfTheirRectangleOnce) {
    constexpr int kWidth = 21, kHeight = 15;
    for (const TilingCase& c : tilingCases()) {
        SCOPED_TRACE(c.name);
        const std::vector<int> counts =
            coverCounts(c.triangles, kWidth, kHeight, 0, 0, kWidth - 1, kHeight - 1);
        int wrong = 0;
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                const int expected = x >= c.x0 && x < c.x1 && y >= c.y0 && y < c.y1 ? 1 : 0;
                const int got = counts[size_t(y) * kWidth + x];
                if (got != expected && ++wrong <= 5)
                    ADD_FAILURE() << "pixel " << x << "," << y << " covered " << got;
            }
        }
        EXPECT_EQ(wrong, 0);
    }
}

TEST(TriangleCoverage, TheClipCutsRowsAndColumnsWithoutMovingEdges) {
    // The clip changes which pixels are drawn, never which triangle owns a pixel.
    const std::vector<Triangle> triangles = fan({{9, 6}, {0, 0}, {20, 0}, {20, 14}, {0, 14}, {0, 0}});
    const std::vector<int> whole = coverCounts(triangles, 20, 14, 0, 0, 19, 13);
    const std::vector<int> clipped = coverCounts(triangles, 20, 14, 3, 2, 11, 9);
    for (int y = 0; y < 14; ++y) {
        for (int x = 0; x < 20; ++x) {
            const bool inClip = x >= 3 && x <= 11 && y >= 2 && y <= 9;
            EXPECT_EQ(clipped[size_t(y) * 20 + x], inClip ? whole[size_t(y) * 20 + x] : 0) << x << "," << y;
            EXPECT_EQ(whole[size_t(y) * 20 + x], 1) << x << "," << y;
        }
    }
    // An empty clip and a triangle outside it draw nothing.
    EXPECT_EQ(coverCounts(triangles, 20, 14, 5, 5, 4, 9), std::vector<int>(20 * 14, 0));
    EXPECT_EQ(coverCounts({{{30, 30}, {40, 30}, {30, 40}}}, 20, 14, 0, 0, 19, 13),
              std::vector<int>(20 * 14, 0));
}

TEST(TriangleCoverage, TranslucentStripFanAndListBlendEachPixelOnce) {
    const Px background = {40, 80, 120, 255};
    // The colour of a pixel blended once: a triangle around a single pixel centre.
    RasterTestImage once(1, 1, kPixelRGBA);
    once.fillWith({40, 80, 120, 255});
    const Point2I around[3] = {{0, 0}, {2, 0}, {0, 2}};
    fillTriangleByCentres(once.data(), once.type, once.pitch, around, 0, 0, 0, 0, 0.9, 0.5, 0.1, 0.6);
    const Px blended = once.pixel(0, 0);
    ASSERT_NE(blended, background);

    struct Shape {
        const char* name;
        std::vector<Triangle> triangles;
    } shapes[] = {
        {"strip", strip({{2, 20}, {6, 3}, {12, 24}, {15, 2}, {22, 21}, {26, 9}, {33, 27}})},
        {"fan", fan({{18, 14}, {4, 4}, {18, 1}, {31, 5}, {34, 17}, {25, 28}, {10, 27}, {2, 16}, {4, 4}})},
        {"list",
         {{{3, 3}, {20, 3}, {3, 20}},
          {{20, 3}, {20, 20}, {3, 20}},
          {{20, 3}, {33, 12}, {20, 20}},
          {{3, 20}, {20, 20}, {11, 28}}}},
    };
    for (const Shape& shape : shapes) {
        SCOPED_TRACE(shape.name);
        RasterTestImage image(36, 30, kPixelRGBA);
        image.fillWith({40, 80, 120, 255});
        for (const Triangle& t : shape.triangles) {
            const Point2I points[3] = {t[0], t[1], t[2]};
            fillTriangleByCentres(image.data(), image.type, image.pitch, points, 0, 0, 35, 29, 0.9, 0.5, 0.1,
                                  0.6);
        }
        const std::vector<int> counts = coverCounts(shape.triangles, 36, 30, 0, 0, 35, 29);
        int covered = 0;
        for (int y = 0; y < 30; ++y) {
            for (int x = 0; x < 36; ++x) {
                const int count = counts[size_t(y) * 36 + x];
                ASSERT_LE(count, 1) << "pixel " << x << "," << y << " taken twice";
                EXPECT_EQ(image.pixel(x, y), count ? blended : background) << x << "," << y;
                covered += count;
            }
        }
        EXPECT_GT(covered, 200);
    }
    // No gap inside: the fan closes on itself and its inside has no uncovered pixel, row by row
    // between the first and the last covered column.
    RasterTestImage image(36, 30, kPixelRGBA);
    for (const Triangle& t : shapes[1].triangles) {
        const Point2I points[3] = {t[0], t[1], t[2]};
        fillTriangleByCentres(image.data(), image.type, image.pitch, points, 0, 0, 35, 29, 1, 1, 1, 1);
    }
    for (int y = 0; y < 30; ++y) {
        int first = -1, last = -1;
        for (int x = 0; x < 36; ++x) {
            if (image.pixel(x, y)[3] == 0) continue;
            if (first < 0) first = x;
            last = x;
        }
        for (int x = first; first >= 0 && x <= last; ++x)
            EXPECT_EQ(image.pixel(x, y)[3], 255) << x << "," << y;
    }
}

TEST(TriangleCoverage, PixelTypesAndNothingDrawn) {
    const Point2I square[2][3] = {{{0, 0}, {4, 0}, {4, 4}}, {{0, 0}, {4, 4}, {0, 4}}};
    struct Case {
        int type;
        Px expected;
    } cases[] = {{kPixelRGB, {255, 0, 0}},
                 {kPixelBGR, {0, 0, 255}},
                 {kPixelBGRA, {0, 0, 255, 255}},
                 {kPixel16Bit, {0x00, 0xF8}}};
    for (const Case& c : cases) {
        RasterTestImage image(5, 5, c.type);
        for (const auto& t : square)
            fillTriangleByCentres(image.data(), c.type, image.pitch, t, 0, 0, 4, 4, 1, 0, 0, 1);
        EXPECT_EQ(image.countSet(), 16) << c.type;
        EXPECT_EQ(image.pixel(3, 3), c.expected) << c.type;
        EXPECT_EQ(image.pixel(4, 4), Px(c.expected.size(), 0)) << c.type;
        EXPECT_TRUE(image.paddingClean());
    }
    RasterTestImage image(6, 6, kPixelRGBA);
    const Point2I collinear[3] = {{0, 0}, {2, 2}, {5, 5}};
    fillTriangleByCentres(image.data(), image.type, image.pitch, collinear, 0, 0, 5, 5, 1, 1, 1, 1);
    fillTriangleByCentres(image.data(), image.type, image.pitch, square[0], 0, 0, 5, 5, 1, 1, 1, 0);
    fillTriangleByCentres(image.data(), kPixelIndexed, image.pitch, square[0], 0, 0, 5, 5, 1, 1, 1, 1);
    fillTriangleByCentres(nullptr, image.type, image.pitch, square[0], 0, 0, 5, 5, 1, 1, 1, 1);
    EXPECT_EQ(image.countSet(), 0);
}

}  // namespace

}  // namespace triangle_coverage_test
