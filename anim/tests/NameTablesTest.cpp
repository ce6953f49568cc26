// The constant texts and name tables of the animation unit.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "anim/ColorNames.h"
#include "anim/NameTables.h"
#include "testing/StringHelpers.h"

namespace {

using testing_support::bytes;

// Takes whatever range a table function returns and copies it into plain strings, so that a whole
// table can be compared in one step and printed when it differs.
template <typename Span>
std::vector<std::string> textsOf(Span names) {
    std::vector<std::string> out;
    for (const TString& name : names) out.push_back(bytes(name));
    return out;
}

TEST(NameTablesTest, Texts) {
    // Rows hold the accessor functions themselves; each is called in the loop at the end.
    struct Row {
        const TString& (*text)();
        const char* expected;
    };
    const Row rows[] = {
        {userAgent, "Kelno/5.22"},
        {defaultBodyImage, "body.png"},
        {defaultHeadImage, "head26.png"},
        {warningCaption, "Warning"},
        {connectFailedText, "The connection could not be established."},
        {disconnectedText, "You have been disconnected from the game server."},
        {adminMessageCaption, "Administrator Message"},
        {udpWarningText,
         "It seems that the UDP protocol is not working, it might be better to disable UDP in the options"},
        {mapCaption, "Map"},
        {othersLabel, "Others:"},
        {buttonGlyphOrder, "ABXYudlrhxyz4."},
    };
    for (const Row& row : rows) EXPECT_EQ(bytes(row.text()), row.expected);
}

TEST(NameTablesTest, NameTables) {
    // Comparing whole vectors fixes the order and the count as well as the texts, since a name's
    // position is its number. The carry table starts with the five throwable names in the same
    // order.
    EXPECT_EQ(textsOf(directionNames()), (std::vector<std::string>{"up", "left", "down", "right"}));
    EXPECT_EQ(textsOf(throwableNames()),
              (std::vector<std::string>{"bush", "sign", "vase", "stone", "blackstone"}));
    EXPECT_EQ(textsOf(carryObjectNames()),
              (std::vector<std::string>{"bush", "sign", "vase", "stone", "blackstone", "bomb", "hotbomb",
                                        "superbomb", "joltbomb", "hotjoltbomb", "none"}));
    // The default body colours are colour names: a new object's colours must all resolve.
    EXPECT_EQ(textsOf(defaultBodyColors()),
              (std::vector<std::string>{"orange", "darkred", "black", "darkred", "black"}));
    for (const TString& color : defaultBodyColors()) EXPECT_GE(getColorIndex(color), 0) << bytes(color);

    const std::vector<std::string> items = textsOf(itemNames());
    // The checks below index into the list, so a wrong size must end the test first.
    ASSERT_EQ(items.size(), 25u);
    EXPECT_EQ(items.front(), "greenrupee");
    EXPECT_EQ(items[12], "superbomb");
    EXPECT_EQ(items.back(), "spinattack");
    struct Row {
        const char* name;
        int index;
    };
    // Only the exact name matches: "bomb" and "bombs" are different items, and a capital, a
    // trailing blank or an empty name gives -1. The highest index is 24, the last of the 25 names.
    const Row rows[] = {{"greenrupee", 0},  {"bomb", 8},  {"bombs", 3}, {"goldrupee", 19},
                        {"spinattack", 24}, {"Bomb", -1}, {"", -1},     {"bomb ", -1}};
    for (const Row& row : rows) EXPECT_EQ(itemIndex(row.name), row.index) << row.name;
}

TEST(NameTablesTest, GlyphNumbers) {
    // Glyph numbers therefore run from 0 to 96, with the line feed as the last one.
    EXPECT_EQ(fontGlyphOrder().length(), 97);
    struct Row {
        char c;
        int glyph;
    };
    // Capitals start at 0, small letters at 26 and digits at 52, so 'z' is 26 + 25 = 51 and '9' is
    // 52 + 9 = 61. Characters without a glyph give -1, among them the zero character and bytes
    // above ASCII.
    const Row rows[] = {
        {'A', 0},  {'Z', 25},  {'a', 26}, {'z', 51},  {'0', 52},  {'9', 61},    {'!', 62}, {'.', 65},
        {'#', 67}, {'>', 68},  {')', 70}, {'"', 76},  {'\'', 81}, {'&', 85},    {' ', 89}, {'<', 90},
        {';', 95}, {'\n', 96}, {'@', -1}, {'\t', -1}, {'\0', -1}, {'\xE9', -1},
    };
    // Printed as a number on failure, because some of these characters are not readable.
    for (const Row& row : rows) EXPECT_EQ(glyphNumber(row.c), row.glyph) << static_cast<int>(row.c);
}

}  // namespace
