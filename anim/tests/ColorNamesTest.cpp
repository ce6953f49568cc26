// The colour names and their lookup.
#include <gtest/gtest.h>

#include <string>

#include "anim/ColorNames.h"
#include "testing/StringHelpers.h"

// Everything below is local to this file (the tests build in unity batches).
namespace color_names_test {

namespace {

using testing_support::bytes;
using testing_support::str;

TEST(ColorNamesTest, LookupTrimsButComparesExactly) {
    struct Row {
        std::string text;
        int index;
    };
    const Row rows[] = {
        {" white ", 0},
        {"white", 0},
        {"transparent", 19},
        {"black", 18},
        {"\xA0red \xA0", 4},
        {"cynober", 13},
        {"", -1},
        {"   ", -1},
        {"White", -1},
        {"BLACK", -1},
        {"grey", -1},
        {"dark red", -1},
        {"white\t", -1},
        {std::string("red\0", 4), -1},
        {"18", -1},
    };
    for (const Row& row : rows) {
        const TString text = str(row.text);
        EXPECT_EQ(getColorIndex(text), row.index) << row.text;
        // The caller's text is read, never trimmed in place.
        EXPECT_EQ(bytes(text), row.text);
    }
}

TEST(ColorNamesTest, EveryNameIsItsOwnNumber) {
    ASSERT_EQ(colorNames().size(), 20u);
    for (int i = 0; i < colorNameCount; ++i) {
        EXPECT_EQ(getColorIndex(colorNames()[static_cast<size_t>(i)]), i) << i;
        EXPECT_TRUE(colorName(i).sharesBufferWith(colorNames()[static_cast<size_t>(i)])) << i;
    }
    EXPECT_EQ(bytes(colorName(0)), "white");
    EXPECT_EQ(bytes(colorName(15)), "darkpurple");
    EXPECT_EQ(bytes(colorName(19)), "transparent");
    EXPECT_EQ(bytes(colorName(-1)), "");
    EXPECT_EQ(bytes(colorName(20)), "");
}

}  // namespace

}  // namespace color_names_test
