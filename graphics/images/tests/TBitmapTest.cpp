/*
 * Checks TBitmap in memory: allocation with mipmap levels, format conversion, pixel reads, colour
 * keys and the copy made for textures. Most tests fill the raw data buffer of a small bitmap, call
 * one operation and compare bytes, offsets or sizes worked out by hand. Operations that are
 * refused must leave the bitmap as it was, so those tests look at its fields again afterwards. The
 * memory total is a counter shared by all bitmaps, and is therefore compared with its value before
 * the test.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "base/Statistics.h"
#include "graphics/images/TBitmap.h"
#include "graphics/raster/TPalette.h"

namespace {

// Takes just the levels in use; entries past levelCount are not part of the comparison.
std::vector<int> offsetsOf(const TBitmap& bitmap) {
    return std::vector<int>(bitmap.levelOffsets, bitmap.levelOffsets + bitmap.levelCount);
}

TEST(Bitmap, StartsEmpty) {
    TBitmap bitmap(TString("a.png"));
    EXPECT_EQ(bitmap.format, 2);
    EXPECT_EQ(bitmap.data, nullptr);
    EXPECT_EQ(bitmap.frameTimeLeft, -1);
    EXPECT_EQ(bitmap.levelOffsets[11], -1);
    EXPECT_EQ(bitmap.name, "a.png");
}

TEST(Bitmap, AllocatesMipmapLevels) {
    TBitmap bitmap(8, 2, true, 2);
    EXPECT_EQ(bitmap.levelCount, 4);
    // Each level halves both sides, but not below 1: 8x2, 4x1, 2x1 and 1x1 at 3 bytes a pixel take
    // 48, 12, 6 and 3 bytes. The offsets are the running sums, and the total is 69.
    EXPECT_EQ(offsetsOf(bitmap), (std::vector<int>{0, 48, 60, 66}));
    EXPECT_EQ(bitmap.size, 69u);
    TBitmap tall(4096, 4, true, 3);
    // Halving 4096 down to 1 would give 13 levels; the chain stops at 12, whose last offset is
    // levelOffsets[11].
    EXPECT_EQ(tall.levelCount, 12);
}

// With mipmaps, 64x48 fails on a side that is not a power of two, and 1x64 fails although both
// sides are. The bitmap starts in format 0 and the call asks for 3, so a field assigned before the
// size check would show.
TEST(Bitmap, RefusedSizesChangeNothing) {
    const struct {
        int width, height;
        bool mipmaps;
    } cases[] = {{0, 10, false}, {10, 0, false}, {64, 48, true},
                 {1, 64, true},  {-4, 4, false}, {16385, 1, false}};
    for (const auto& c : cases) {
        TBitmap bitmap(4, 4, false, 0);
        bitmap.allocate(c.width, c.height, c.mipmaps, 3);
        EXPECT_EQ(bitmap.format, 0) << c.width << "x" << c.height;
        EXPECT_EQ(bitmap.width, 4);
        EXPECT_EQ(bitmap.size, 16u);
    }
}

// The bytes are kept as one run, not row by row: the old second row, bytes 8-15, becomes pixels 2
// and 3 of the new first row. The added bytes read as zero.
TEST(Bitmap, ReallocationKeepsTheLeadingBytes) {
    TBitmap bitmap(2, 2, false, 3);
    for (int i = 0; i < 16; ++i) bitmap.data[i] = static_cast<uint8_t>(i + 1);
    bitmap.allocate(4, 4, false, 3);
    ASSERT_EQ(bitmap.size, 64u);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(bitmap.data[i], i + 1);
    for (int i = 16; i < 64; ++i) EXPECT_EQ(bitmap.data[i], 0);
}

// Converting and reallocating each change the buffer size, so both must correct the total for the
// old buffer as well as the new one. Otherwise the value after the delete would not match exactly.
TEST(Bitmap, MemoryTotalsReturnOnDelete) {
    const double before = bitmapBytes;
    auto bitmap = std::make_unique<TBitmap>(16, 16, true, 2);
    bitmap->convert(3);
    bitmap->allocate(32, 8, false, 3);
    EXPECT_GT(bitmapBytes, before);
    bitmap.reset();
    EXPECT_EQ(bitmapBytes, before);
}

struct PixelCase {
    const char* name;
    int format;
    std::vector<uint8_t> pixel;
    int convertTo;  // -1: no conversion
    // Looked at only when convertTo is not -1.
    bool converts;
    int x;
    bool reads;
    std::vector<uint8_t> rgba;  // what getPixel gives afterwards
};

// One pixel through convert and getPixel. Format 0 uses a palette whose entry 1 is (9, 8, 7, 0)
// and entry 2 is (1, 2, 3, 255).
TEST(Bitmap, ConversionsAndReads) {
    // In format 6 getPixel returns the stored five bits unscaled, so 255 reads as 31 and 8 as 1,
    // while alpha comes back as 0 or 255: 128 gives 255 and 127 gives 0. A palette entry with
    // alpha 0 reads as four zeros while the image is indexed, but keeps its colour once converted
    // to RGBA. Converting to RGB drops the alpha, so the same entry then reads as opaque.
    const PixelCase cases[] = {
        {"RgbToRgba", 2, {10, 20, 30}, 3, true, 0, true, {10, 20, 30, 255}},
        {"RgbaToRgb", 3, {10, 20, 30, 40}, 2, true, 0, true, {10, 20, 30, 255}},
        {"SameFormat", 2, {10, 20, 30}, 2, true, 0, true, {10, 20, 30, 255}},
        {"ToGreyFails", 3, {1, 2, 3, 4}, 4, false, 0, true, {1, 2, 3, 4}},
        {"RgbaTo16BitOpaque", 3, {255, 0, 0, 128}, 6, true, 0, true, {31, 0, 0, 255}},
        {"RgbaTo16BitClear", 3, {255, 0, 0, 127}, 6, true, 0, true, {31, 0, 0, 0}},
        {"RgbTo16Bit", 2, {8, 16, 255}, 6, true, 0, true, {1, 2, 31, 255}},
        {"PaletteToRgba", 0, {2}, 3, true, 0, true, {1, 2, 3, 255}},
        {"PaletteToRgb", 0, {1}, 2, true, 0, true, {9, 8, 7, 255}},
        {"PaletteClearEntry", 0, {1}, -1, true, 0, true, {0, 0, 0, 0}},
        {"PaletteClearEntryKeepsAlphaInRgba", 0, {1}, 3, true, 0, true, {9, 8, 7, 0}},
        {"Grey", 4, {77}, -1, true, 0, true, {77, 77, 77, 77}},
        {"OneChannel", 1, {5}, -1, true, 0, true, {5, 5, 5, 5}},
        {"NegativeX", 3, {1, 2, 3, 4}, -1, true, -1, false, {}},
        {"PastTheRight", 3, {1, 2, 3, 4}, -1, true, 1, false, {}},
        {"TwoByteFormatUnreadable", 5, {1, 2}, -1, true, 0, false, {}},
        {"GreyToRgbFails", 4, {7}, 2, false, 0, true, {7, 7, 7, 7}},
    };
    for (const PixelCase& c : cases) {
        SCOPED_TRACE(c.name);
        TBitmap bitmap(1, 1, false, c.format);
        std::memcpy(bitmap.data, c.pixel.data(), c.pixel.size());
        if (c.format == 0) {
            auto* palette = new TPalette();
            const uint8_t clear[4] = {9, 8, 7, 0}, opaque[4] = {1, 2, 3, 255};
            std::memcpy(palette->colors[1], clear, 4);
            std::memcpy(palette->colors[2], opaque, 4);
            bitmap.setPalette(palette);
        }
        const uint32_t sizeBefore = bitmap.size;
        if (c.convertTo >= 0) {
            EXPECT_EQ(bitmap.convert(c.convertTo), c.converts);
            EXPECT_EQ(bitmap.format, c.converts ? c.convertTo : c.format);
        }
        if (c.format == 3 && c.convertTo == 2) {
            // The size stays 4 although one RGB pixel needs only 3 bytes.
            EXPECT_EQ(bitmap.size, sizeBefore);
        }  // in place
        uint8_t rgba[4] = {};
        // The cast turns x = -1 into 4294967295, so one upper bound check covers both sides of the
        // row.
        EXPECT_EQ(bitmap.getPixel(static_cast<unsigned>(c.x), 0, rgba[0], rgba[1], rgba[2], rgba[3]),
                  c.reads);
        if (c.reads) {
            EXPECT_EQ(std::vector<uint8_t>(rgba, rgba + 4), c.rgba);
        }
    }
}

TEST(Bitmap, SixteenBitWordsOfTheConversion) {
    TBitmap bitmap(2, 1, false, 3);
    const uint8_t pixels[8] = {255, 0, 0, 128, 255, 0, 0, 127};
    std::memcpy(bitmap.data, pixels, 8);
    ASSERT_TRUE(bitmap.convert(6));
    uint16_t words[2];
    std::memcpy(words, bitmap.data, 4);
    // Red 255 keeps its top five bits, 31, in bits 11-15: 31 << 11 is 0xF800. Bit 0 is the alpha,
    // set for 128 and clear for 127.
    EXPECT_EQ(words[0], 0xF801);
    EXPECT_EQ(words[1], 0xF800);
    EXPECT_EQ(bitmap.bytesPerPixel, 2);
}

TEST(Bitmap, PaletteConversionNeedsAPalette) {
    TBitmap bitmap(2, 2, false, 0);
    EXPECT_FALSE(bitmap.convert(3));
    EXPECT_EQ(bitmap.format, 0);
    EXPECT_EQ(bitmap.size, 4u);
}

TEST(Bitmap, ConversionRecomputesEveryLevelOffset) {
    TBitmap bitmap(8, 2, true, 2);
    ASSERT_TRUE(bitmap.convert(3));
    // The 8x2, 4x1, 2x1 and 1x1 levels now have 4 bytes a pixel: 64, 16, 8 and 4 bytes, 92 in all.
    EXPECT_EQ(offsetsOf(bitmap), (std::vector<int>{0, 64, 80, 88}));
    EXPECT_EQ(bitmap.size, 92u);
}

// The first key turns the RGB bitmap into RGBA and clears all four bytes of the matching pixel.
// The second key matches the other pixel, yet it is refused and changes nothing.
TEST(Bitmap, ColorKeyAppliesOnce) {
    TBitmap bitmap(2, 1, false, 2);
    const uint8_t pixels[6] = {1, 2, 3, 4, 5, 6};
    std::memcpy(bitmap.data, pixels, 6);
    EXPECT_TRUE(bitmap.setColorKey(1, 2, 3, 255));
    ASSERT_EQ(bitmap.format, 3);
    const uint8_t keyed[8] = {0, 0, 0, 0, 4, 5, 6, 255};
    EXPECT_EQ(std::memcmp(bitmap.data, keyed, 8), 0);
    EXPECT_FALSE(bitmap.setColorKey(4, 5, 6, 255));
    EXPECT_EQ(std::memcmp(bitmap.data, keyed, 8), 0);
}

TEST(Bitmap, ColorKeyOnAPaletteClearsItsEntries) {
    TBitmap bitmap(1, 1, false, 0);
    auto* palette = new TPalette();
    palette->colors[3][0] = 50;
    palette->colors[3][3] = 255;
    bitmap.setPalette(palette);
    EXPECT_TRUE(bitmap.setColorKey(50, 0, 0, 255));
    // The bitmap holds the palette object itself, not a copy, so the change is visible through the
    // test's own pointer.
    EXPECT_EQ(palette->colors[3][3], 0);
    EXPECT_EQ(palette->hasTransparency, 1);
}

TEST(Bitmap, TextureSizeRepeatsTheEdges) {
    TBitmap bitmap(100, 50, false, 2);
    for (uint32_t i = 0; i < bitmap.size; ++i) bitmap.data[i] = static_cast<uint8_t>(i * 7 + 1);
    std::unique_ptr<TBitmap> copy(bitmap.toTextureSize(false, 1024));
    ASSERT_NE(copy.get(), &bitmap);
    // Each side grows to the next power of two, 100 to 128 and 50 to 64. Nothing is scaled:
    // columns 100-127 repeat column 99 and rows 50-63 repeat row 49.
    ASSERT_EQ(copy->width, 128);
    ASSERT_EQ(copy->height, 64);
    auto pixel = [](const TBitmap& b, int x, int y) {
        // Each bitmap's own width is used, because the copy's rows are longer: pixel (0, 1) is at
        // byte 300 in the source and 384 in the copy.
        return std::vector<uint8_t>(b.data + (y * b.width + x) * 3, b.data + (y * b.width + x) * 3 + 3);
    };
    for (int y : {0, 25, 49}) {
        for (int x : {0, 50, 99}) EXPECT_EQ(pixel(*copy, x, y), pixel(bitmap, x, y));
        for (int x : {100, 127}) EXPECT_EQ(pixel(*copy, x, y), pixel(bitmap, 99, y));
    }
    for (int y : {50, 63}) {
        for (int x : {0, 99, 127}) EXPECT_EQ(pixel(*copy, x, y), pixel(*copy, x, 49));
    }
}

TEST(Bitmap, TextureSizeCutsAndKeeps) {
    TBitmap wide(2048, 16, false, 2);
    for (uint32_t i = 0; i < wide.size; ++i) wide.data[i] = static_cast<uint8_t>(i);
    std::unique_ptr<TBitmap> cut(wide.toTextureSize(false, 1024));
    ASSERT_EQ(cut->width, 1024);
    ASSERT_EQ(cut->height, 16);
    // The cut keeps the left 1024 pixels of a row. Row 5 starts at byte 15360 in the copy and
    // 30720 in the source.
    EXPECT_EQ(std::memcmp(cut->data + 5 * 1024 * 3, wide.data + 5 * 2048 * 3, 1024 * 3), 0);

    TBitmap square(64, 64, false, 2);
    // When nothing has to change, the call returns the bitmap itself instead of a new one, so this
    // result must not go into a unique_ptr.
    EXPECT_EQ(square.toTextureSize(false, 1024), &square);

    TBitmap dot(1, 1, false, 3);
    std::memcpy(dot.data, "\x01\x02\x03\x04", 4);
    std::unique_ptr<TBitmap> grown(dot.toTextureSize(false, 1024));
    // 1 is a power of two but still grows to 2, and all four pixels repeat the single one.
    ASSERT_EQ(grown->width, 2);
    ASSERT_EQ(grown->height, 2);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(std::memcmp(grown->data + i * 4, "\x01\x02\x03\x04", 4), 0);
}

TEST(Bitmap, TextureSizeExpandsAPaletteImage) {
    for (bool transparent : {true, false}) {
        TBitmap bitmap(4, 4, false, 0);
        auto* palette = new TPalette();
        palette->colors[0][3] = 255;
        if (transparent) palette->setTransparentIndex(0);
        bitmap.setPalette(palette);
        std::unique_ptr<TBitmap> copy(bitmap.toTextureSize(false, 1024));
        ASSERT_NE(copy.get(), &bitmap);
        // The size already fits, so the copy exists only to expand the indices: to RGBA when the
        // palette has a transparent index, else to RGB.
        EXPECT_EQ(copy->format, transparent ? 3 : 2);
        EXPECT_EQ(copy->width, 4);
        EXPECT_EQ(bitmap.toTextureSize(true, 1024), &bitmap);  // kept indexed: already fits
    }
}

}  // namespace
