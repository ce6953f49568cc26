// Script source coloured by classes: the highlighter seam gives the classes, the walk reads no
// markup.
#include <gtest/gtest.h>

#include <string>

#include "richtext/ScriptHighlighter.h"
#include "richtext/tests/MarkupTestSupport.h"
#include "testing/ScopedSeam.h"

namespace {

using markup_test::MarkupLayout;
using markup_test::sameColor;

std::string& givenClasses() {
    static std::string classes;
    return classes;
}

// The highlighter's answer: givenClasses().
class GivenClasses final : public ScriptHighlighter {
public:
    TString highlight(const TString&) override {
        return TString(givenClasses().data(), static_cast<int>(givenClasses().size()));
    }
};

class MarkupSyntax : public MarkupLayout {
protected:
    void SetUp() override {
        MarkupLayout::SetUp();
        layout.setSyntaxHighlighting(true);
    }
    // Classes by letters: '.' plain, '2' to '5' a token's first byte, '-' the rest of it.
    static void classesOf(const std::string& letters) {
        std::string& classes = givenClasses();
        classes.clear();
        for (const char c : letters) classes += static_cast<char>(c == '.' ? 0 : c == '-' ? 1 : c - '0');
    }
    ColorI colorOf(const char* text) const {
        const THTMLItem* item = findItem(text);
        EXPECT_NE(item, nullptr) << text;
        return item ? item->style->textColor : ColorI{};
    }

    GivenClasses classes_;
    ScopedSeam<ScriptHighlighter> highlighter_{classes_};
};

TEST_F(MarkupSyntax, TokensTakeTheirClassesColourAndMarkupIsText) {
    const std::string source = "if x \"ab\ncd\" <b>&amp;";
    classesOf("2-...4------.........");
    givenClasses().resize(source.size(), 0);
    parse(source);
    EXPECT_EQ(describe(), "if x \"ab|cd\" <b>&amp;");
    EXPECT_TRUE(sameColor(colorOf("if"), profile.fontColors[4]));
    // The string spans the line feed: two items, one on each line, both in its colour.
    EXPECT_TRUE(sameColor(colorOf("\"ab"), profile.fontColors[3]));
    EXPECT_TRUE(sameColor(colorOf("cd\""), profile.fontColors[3]));
    EXPECT_EQ(findItem("cd\"")->y, 11);
    EXPECT_TRUE(sameColor(colorOf("<b>"), profile.fontColors[0]));
    EXPECT_FALSE(findItem("&amp;")->ownsText);
    EXPECT_TRUE(sameColor(colorOf("&amp;"), profile.fontColors[0]));

    const struct {
        const char* classes;
        ColorI color;
    } kinds[] = {{"3-", profile.fontColors[5]},
                 {"5-", profile.fontColors[1]},
                 {"--", profile.fontColors[0]},
                 {"9-", profile.fontColors[0]}};
    for (const auto& row : kinds) {
        classesOf(row.classes);
        parse("ab");
        EXPECT_EQ(describe(), "ab") << row.classes;
        EXPECT_TRUE(sameColor(colorOf("ab"), row.color)) << row.classes;
    }
}

TEST_F(MarkupSyntax, WithoutClassesForEveryByteTheTextIsMarkup) {
    // The test slot gives no classes as long as the text (none, or a shorter text's).
    parse("<b>x</b>");
    EXPECT_EQ(describe(), "x{b}");
    classesOf("2-------");
    parse("<b>x</b>y");
    EXPECT_EQ(describe(), "x{b}y");
}

}  // namespace
