// Colour names (case ignored, nothing trimmed, an unknown name leaves the caller's colour) and the
// lenient hexadecimal form with its short texts and letters past F.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "base/THashList.h"
#include "richtext/MarkupColors.h"
#include "richtext/tests/VocabularySeeds.h"

namespace markup_colors_test {
namespace {

// All four channels go into one text such as "255,0,0,255", so a single comparison covers alpha
// too and a failure prints both colours in full.
std::string rgba(const ColorI& c) {
    return std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) + "," +
           std::to_string(c.a);
}

TEST(MarkupColors, NamesGiveTheirColourOpaque) {
    struct Row {
        const char* name;
        ColorI colour;
    };
    // The three spellings of red and the grey/gray pairs check that case is ignored and that both
    // spellings give the same colour.
    const Row rows[] = {
        {"Red", {255, 0, 0, 255}},
        {"RED", {255, 0, 0, 255}},
        {"red", {255, 0, 0, 255}},
        {"grey", {128, 128, 128, 255}},
        {"gray", {128, 128, 128, 255}},
        {"darkslategrey", {47, 79, 79, 255}},
        {"DarkSlateGray", {47, 79, 79, 255}},
        {"indianred", {205, 92, 92, 255}},
        {"indigo", {75, 0, 130, 255}},
        {"mediumpurple", {147, 112, 216, 255}},
        {"palevioletred", {216, 112, 147, 255}},
        {"feldspar", {209, 146, 117, 255}},
        {"lightslateblue", {132, 112, 255, 255}},
        {"violetred", {208, 32, 144, 255}},
        {"aliceblue", {240, 248, 255, 255}},
        {"yellowgreen", {154, 205, 50, 255}},
        {"black", {0, 0, 0, 255}},
        {"white", {255, 255, 255, 255}},
        {"purple", {128, 0, 128, 255}},
    };
    for (const Row& row : rows) {
        // No row has the colour 1,2,3,4, so a channel the lookup left unwritten, alpha included,
        // would show up in the comparison.
        ColorI colour{1, 2, 3, 4};
        EXPECT_TRUE(richtext::lookupColorName(row.name, colour)) << row.name;
        EXPECT_EQ(rgba(colour), rgba(row.colour)) << row.name;
    }
    // Counted after the loop, when the lookups have already filled the table; looking a name up
    // again in another case adds no entry.
    EXPECT_EQ(richtext::colorNameTable().count(), 150);
}

TEST(MarkupColors, UnknownNamesLeaveTheCallersColour) {
    for (const char* name : {"red ", " red", "", "transparent", "reds", "#ff0000", "255,0,0"}) {
        ColorI colour{1, 2, 3, 4};
        EXPECT_FALSE(richtext::lookupColorName(name, colour)) << '"' << name << '"';
        EXPECT_EQ(rgba(colour), "1,2,3,4") << '"' << name << '"';
    }
}

TEST(MarkupColors, HexDigitsReadAsPairsWithLettersPastF) {
    struct Row {
        const char* digits;
        ColorI colour;
    };
    // A pair is worth 16 times its first digit plus its second, cut to the low byte: "-0" is -16,
    // so 240; "--" is -17, so 239; "zz" is 35 * 17 = 595, so 83. Fewer than six digits give opaque
    // black, and alpha stays 255 until an eighth digit completes its pair.
    const Row rows[] = {
        {"ff8000", {255, 128, 0, 255}},
        {"FF800080", {255, 128, 0, 128}},
        {"ff80007", {255, 128, 0, 255}},       // a lone seventh digit is ignored
        {"ff800080ffff", {255, 128, 0, 128}},  // past the eighth too
        {"ff800", {0, 0, 0, 255}},
        {"", {0, 0, 0, 255}},
        {"0g0000", {16, 0, 0, 255}},   // g is 16
        {"g00000", {0, 0, 0, 255}},    // 256 keeps its low byte
        {"-00000", {240, 0, 0, 255}},  // any other byte is -1
        {"0-0000", {255, 0, 0, 255}},
        {"zzzzzz", {35 * 17 & 0xFF, 35 * 17 & 0xFF, 35 * 17 & 0xFF, 255}},
        {"000000--", {0, 0, 0, 239}},
    };
    for (const Row& row : rows) {
        richtext_test::keepSeed(row.digits);
        EXPECT_EQ(rgba(richtext::parseHexColor(row.digits)), rgba(row.colour)) << '"' << row.digits << '"';
    }
}

// The first lookup, whatever the name, fills the whole table, once.
void firstLookUpFills() {
    // This must be read before the first lookup below, which changes the count.
    const bool emptyBefore = richtext::colorNameTable().count() == 0;
    ColorI colour;
    const bool unknown = !richtext::lookupColorName("", colour);
    const bool full = richtext::colorNameTable().count() == 150;
    richtext::lookupColorName("red", colour);
    // The exit code carries the result to the parent process, where the test expects 0. The second
    // lookup of "red" comes before the last count, so a table filled twice would fail here.
    std::exit(emptyBefore && unknown && full && richtext::colorNameTable().count() == 150 ? 0 : 1);
}

TEST(MarkupColorsDeathTest, TheFirstLookupFillsTheTable) {
    // A fresh process: the table is process-wide.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The threadsafe style runs the test binary again for this statement instead of only forking,
    // so the child does not inherit a table that earlier tests have filled.
    EXPECT_EXIT(firstLookUpFills(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace markup_colors_test
