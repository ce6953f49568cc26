// The plain-text filter under its two switches: control bytes, line structure, tags the table
// accepts, bracketed text it does not, an unclosed "<", zero bytes and high bytes.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "richtext/MarkupFilter.h"
#include "richtext/tests/VocabularySeeds.h"
#include "scriptlib/hooks.h"

namespace markup_filter_test {
namespace {

// Filters the bytes from a block of exactly their size, so that ASan sees a read past it.
std::string filter(const std::string& bytes, bool singleLine, bool stripTags) {
    richtext_test::keepSeed(bytes);
    std::unique_ptr<char[]> block(new char[bytes.empty() ? 1 : bytes.size()]);
    bytes.copy(block.get(), bytes.size());
    const TString out =
        richtext::filterText(block.get(), static_cast<int>(bytes.size()), singleLine, stripTags);
    return std::string(out.text(), static_cast<size_t>(out.length()));
}

TEST(MarkupFilter, DropsControlBytesAndKnownTags) {
    struct Row {
        std::string text;
        bool singleLine;
        bool stripTags;
        std::string expected;
    };
    const Row rows[] = {
        {"a\r\nb\tc<d>", true, false, "abc<d>"},
        {"a\r\nb\tc<d>", false, false, "a\nb\tc<d>"},
        {"x\x01\x1F\x7Fy", false, false, "x\x7Fy"},
        {"<b>x</b>", false, true, "x"},
        {"<b>x</b>", false, false, "<b>x</b>"},
        {"<xyz>", false, true, "<xyz>"},
        {"a<b", false, true, "a"},
        {"a<b", false, false, "a<b"},
        {"</b x=1>", false, true, "</b x=1>"},
        {"<<b>x>", false, true, "<x>"},
        {"<font color=red>r</font><br><img src=a.png>!", false, true, "r!"},
        {"<tab:100>t<just:center><lmargin:5>", false, true, "t"},
        {"<font:1>x", false, true, "<font:1>x"},
        {"<B>x</B >", false, true, "x</B >"},
        {"<>x", false, true, "<>x"},
        {"<b\n>x", true, true, "<b>x"},  // the line feed is part of the name: no tag
        {"<b\n>x", false, true, "<b\n>x"},
        {std::string("ab\0cd", 5), false, false, "ab"},
        {std::string("<b\0>x", 5), false, true, ""},  // the zero ends the search for ">"
        {"caf\xE9 \xFF\x80", true, true, "caf\xE9 \xFF\x80"},
        {"&amp;&lt;", false, true, "&amp;&lt;"},
        {"", false, true, ""},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(filter(row.text, row.singleLine, row.stripTags), row.expected)
            << '"' << row.text << "\" single line " << row.singleLine << " strip " << row.stripTags;
    }
}

TEST(MarkupFilter, NothingOrNoLengthGivesEmptyText) {
    EXPECT_EQ(richtext::filterText(nullptr, 5, false, false), TString());
    EXPECT_EQ(richtext::filterText("abc", 0, false, false), TString());
    EXPECT_EQ(richtext::filterText("abc", -1, true, true), TString());
    EXPECT_EQ(richtext::filterText("abcdef", 3, true, true), TString("abc"));
}

TEST(MarkupFilter, IsTheScriptLibrarysSanitizerOnceInstalled) {
    // The text entry pastes on one line with tags kept; the rich-text copy strips them.
    EXPECT_EQ(richText().sanitizeText("a\r\n<b>c</b>", 11, true, false), TString("a<b>c</b>"));
    EXPECT_EQ(richText().sanitizeText("a\r\n<b>c</b>", 11, false, true), TString("a\nc"));
}

}  // namespace
}  // namespace markup_filter_test
