// What the script library's rich-text seam answers before the rich text is installed: no colour
// names, no hint box, and a filter that drops the control bytes without touching tags.
#include <gtest/gtest.h>

#include <string>

#include "scriptlib/hooks.h"
#include "testing/ScopedSeam.h"
#include "testing/StringHelpers.h"

namespace rich_text_defaults_test {
namespace {

using testing_support::bytes;

TEST(RichTextDefaults, NoColourNamesAndNoHintBox) {
    RichText& defaults = Seam<RichText>::defaults();
    ColorI colour{1, 2, 3, 4};
    EXPECT_FALSE(defaults.lookupColorName("red", colour));
    EXPECT_EQ(colour.r, 1);
    EXPECT_EQ(colour.a, 4);
    EXPECT_EQ(defaults.newHintText(), nullptr);
    defaults.setHintText(nullptr, "tip");
    EXPECT_EQ(defaults.hintTextExtent(nullptr).x, 0);
    EXPECT_EQ(defaults.hintTextExtent(nullptr).y, 0);
}

TEST(RichTextDefaults, TheFilterDropsControlBytesUpToTheLengthOrAZero) {
    struct Case {
        const char* name;
        const char* bytes;
        int length;
        bool dropNewlineAndTab;
        std::string kept;
    };
    const Case cases[] = {
        {"nothing", nullptr, 5, false, ""},
        {"no length", "abc", 0, false, ""},
        {"a negative length", "abc", -1, false, ""},
        {"cut at the length", "abcdef", 3, false, "abc"},
        {"cut at a zero byte", "ab\0cd", 5, false, "ab"},
        {"newline and tab kept", "a\r\n\tb\x01", 6, false, "a\n\tb"},
        {"newline and tab dropped", "a\r\n\tb\x1f", 6, true, "ab"},
        {"tags and high bytes kept", "<b>\xe9</b>", 8, true, "<b>\xe9</b>"},
    };
    ScopedSeam<RichText> none;
    for (const Case& c : cases) {
        const TString kept = richText().sanitizeText(c.bytes, c.length, c.dropNewlineAndTab, true);
        EXPECT_EQ(bytes(kept), c.kept) << c.name;
    }
}

}  // namespace
}  // namespace rich_text_defaults_test
