/*
 * Pins how a 256-entry RGBA palette behaves when a transparent index or colour is chosen, and what
 * the pixel type lookups return. Making an entry transparent means clearing its alpha byte and
 * raising hasTransparency. Each test builds a fresh palette, because the setters change state that
 * the result of a later call depends on.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "graphics/raster/PixelTypes.h"
#include "graphics/raster/TPalette.h"

namespace {

void setEntry(TPalette& palette, int index, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    palette.colors[index][0] = r;
    palette.colors[index][1] = g;
    palette.colors[index][2] = b;
    palette.colors[index][3] = a;
}

TEST(Palette, StartsEmptyWithoutTransparentIndex) {
    TPalette palette;
    EXPECT_EQ(palette.hasTransparency, 0);
    EXPECT_EQ(palette.transparentIndex, -1);
    for (const auto& entry : palette.colors) {
        EXPECT_EQ(entry[0] | entry[1] | entry[2] | entry[3], 0);
    }
}

TEST(Palette, TransparentIndexClearsEveryEntryOfThatColour) {
    TPalette palette;
    for (int i = 0; i < 256; ++i) setEntry(palette, i, 0, 0, static_cast<uint8_t>(i), 255);
    setEntry(palette, 3, 255, 0, 0, 255);
    // Entry 7 gets the same red as entry 3, so choosing index 3 must clear both alphas. Entry 4
    // holds (0, 0, 4), matches nothing and keeps 255.
    setEntry(palette, 7, 255, 0, 0, 255);
    EXPECT_TRUE(palette.setTransparentIndex(3));
    EXPECT_EQ(palette.transparentIndex, 3);
    EXPECT_EQ(palette.hasTransparency, 1);
    EXPECT_EQ(palette.colors[3][3], 0);
    EXPECT_EQ(palette.colors[7][3], 0);
    EXPECT_EQ(palette.colors[3][0], 255);  // only alpha changes
    EXPECT_EQ(palette.colors[4][3], 255);
}

TEST(Palette, OutOfRangeIndexIsStoredButChangesNoEntry) {
    // 256 is the first index past the last entry, 255.
    for (int index : {-1, 300, 256}) {
        TPalette palette;
        setEntry(palette, 0, 1, 2, 3, 255);
        const TPalette before = palette;
        EXPECT_FALSE(palette.setTransparentIndex(index)) << index;
        EXPECT_EQ(palette.transparentIndex, index);
        EXPECT_EQ(palette.hasTransparency, 0);
        EXPECT_EQ(std::memcmp(palette.colors, before.colors, sizeof palette.colors), 0);
    }
}

TEST(Palette, TransparentColourReportsWhetherAnythingChanged) {
    TPalette palette;
    for (int i = 0; i < 256; ++i) setEntry(palette, i, 9, 9, 9, 255);
    // Entry 5 is the one match for (10, 20, 30). Nothing matches (1, 1, 1), so the repeated call
    // with it finds the flag already on and returns false.
    setEntry(palette, 5, 10, 20, 30, 255);
    // The first call switches transparency on, so it counts as a change without a match.
    EXPECT_TRUE(palette.setTransparentColor(1, 1, 1));
    EXPECT_FALSE(palette.setTransparentColor(1, 1, 1));
    EXPECT_TRUE(palette.setTransparentColor(10, 20, 30));
    EXPECT_EQ(palette.colors[5][3], 0);
    EXPECT_EQ(palette.colors[6][3], 255);
}

TEST(Palette, CopiesCarryEverything) {
    TPalette palette;
    setEntry(palette, 200, 1, 2, 3, 4);
    // The index 300 is stored but leaves hasTransparency at 0, so the flag is raised by hand to
    // give every copied field a value unlike its default.
    palette.setTransparentIndex(300);
    palette.hasTransparency = 1;
    TPalette copy(palette);
    TPalette assigned;
    assigned = palette;
    for (const TPalette* p : {&copy, &assigned}) {
        EXPECT_EQ(p->transparentIndex, 300);
        EXPECT_EQ(p->hasTransparency, 1);
        EXPECT_EQ(p->colors[200][3], 4);
    }
}

TEST(PixelTypes, SizesAndBitmapFormats) {
    const int sizes[] = {1, 3, 4, 3, 4, 2, 2, 2, 0};
    for (int type = 0; type <= 8; ++type) EXPECT_EQ(getPixelTypeSize(type), sizes[type]) << type;
    EXPECT_EQ(getPixelTypeSize(-1), 0);
    // Formats 2 and 3 give types 1 and 2; the others from 0 to 10 give 0.
    const int types[] = {0, 0, 1, 2, 0, 0, 0, 0, 0, 0, 0};
    for (int format = 0; format <= 10; ++format)
        EXPECT_EQ(bitmapFormatToPixelType(format), types[format]) << format;
}

}  // namespace
