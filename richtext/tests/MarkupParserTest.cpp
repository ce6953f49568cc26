// The markup pass over tags, comments, entities, line breaks and tabs, seen through the layout's
// lines and items (fixed-metrics font, 5 px a byte).
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "richtext/tests/MarkupTestSupport.h"

namespace {

using markup_test::MarkupLayout;

class MarkupParser : public MarkupLayout {};

struct ShownCase {
    const char* label;
    std::string markup;
    // describe(): lines by "|", style letters in braces.
    std::string shown;
};

// Two questions decide a tag. The table ignores letter case and tells known names from unknown
// ones, which stay as text; the allowed list counts case and decides whether a known tag acts or
// is swallowed. Hence "B" vanishes while "xyz" shows.
TEST_F(MarkupParser, TagsActAreSwallowedOrShowAsText) {
    const ShownCase cases[] = {
        {"a known tag acts", "<b>x</b>y", "x{b}y"},
        {"a name in capitals is not allowed: swallowed with its closing tag", "<B>x</B>y", "xy"},
        {"an unknown name shows with its brackets", "a<xyz>b", "a<xyz>b"},
        {"a lone <", "a < b", "a < b"},
        {"empty brackets", "a<>b", "a<>b"},
        {"a < whose > never comes", "a<b c", "a<b c"},
        {"a > after a NUL does not close", std::string("a<b\0>c", 6), std::string("a<b\0>c", 6)},
        {"a known name in a form its entry refuses", "a<br:1>b", "a<br:1>b"},
        {"a tag inside a comment still acts", "<!-- <b> -->x", "x{b}"},
        {"the comment's own text and entities never show", "a<!-- b &amp; c -->d", "ad"},
        {"a comment never closed hides the rest", "a<!-- b", "a"},
        {"text after a closed script shows", "<script>hidden <b> </script>shown", "shown"},
        {"an unclosed script hides the rest", "a<script>hidden", "a"},
        {"each skipping tag ends at its own closing tag",
         "<form>1</form><head>2</head><label>3</label><object>4</object><select>5</select>6", "6"},
        {"an unclosed styled div hides the rest", "a<div style=\"width:10px\">hidden", "a"},
        {"a closing tag without its opening one changes nothing", "a</b>b</font>c</blink>d", "abcd"},
        {"tags that are only known do nothing", "<html><table><tr><td>a</td></tr></table></html>", "a"},
        {"style letters nest and close in any order", "<b><i>x</b>y</i>z", "x{bi}yz"},
    };
    for (const ShownCase& row : cases) {
        parse(row.markup);
        EXPECT_EQ(describe(), row.shown) << row.label;
    }
}

TEST_F(MarkupParser, WithoutTagParsingEveryAngleBracketIsText) {
    layout.setTagFilter(false, &allowed);
    parse("<b>x</b> <!-- y -->");
    EXPECT_EQ(describe(), "<b>x</b> <!-- y -->");
}

TEST_F(MarkupParser, WithoutAnAllowedListEveryKnownTagIsSwallowed) {
    // No list means that nothing is allowed, not that everything is: "b" loses both its effect and
    // its brackets, while the unknown "xyz" stays text.
    layout.setTagFilter(true, nullptr);
    parse("<b>x</b><xyz>");
    EXPECT_EQ(describe(), "x<xyz>");
}

TEST_F(MarkupParser, AClosingCenterWithoutCenterRemovesEveryPushedAlignment) {
    // Two alignments are pushed, right and then centre, neither by a center tag. The closing tag
    // finds no match and drops both; popping just one would leave "y" on the right.
    parse("<p align=right><just:center>x</center>y");
    // "x" centred on 400 px; after the pop "y" is back on the left.
    EXPECT_EQ(findItem("x")->x, (400 - 5) / 2);
    EXPECT_EQ(findItem("y")->x, 0);
}

TEST_F(MarkupParser, EntitiesLineBreaksAndTabs) {
    // A carriage return leaves it to the line feed after it to end the line. A second p on a still
    // empty line adds nothing, whereas each br ends a line.
    const ShownCase cases[] = {
        {"a named entity is decoded", "a&lt;b", "a<b"},
        {"a numeric reference stays as written", "&#60;", "&#60;"},
        {"a lone & stays", "a & b", "a & b"},
        {"an unknown name stays", "&nosuch;", "&nosuch;"},
        {"a line feed ends the line", "a\nb", "a|b"},
        {"blank runs before a line feed are dropped", "a<b></b>  \nb", "a|b"},
        {"a carriage return only ends the run", "a\r\nb", "a|b"},
        {"two br make an empty line", "a<br><br>b", "a||b"},
        {"two p make none", "a<p><p>b", "a|b"},
        {"ignorelinebreaks joins lines until it is closed", "<ignorelinebreaks>a\nb</ignorelinebreaks>\nc",
         "ab|c"},
    };
    for (const ShownCase& row : cases) {
        parse(row.markup);
        EXPECT_EQ(describe(), row.shown) << row.label;
    }
}

// Positions follow the source and widths the shown text: the entity takes bytes 1 to 5, yet its
// one character is 5 px wide, so "b" starts at 5 + 5 = 10.
TEST_F(MarkupParser, AnEntityIsItsOwnItemOverItsSourceBytes) {
    parse("a&lt;b");
    const THTMLItem* entity = findItem("<");
    ASSERT_NE(entity, nullptr);
    EXPECT_TRUE(entity->ownsText);
    EXPECT_EQ(entity->getStart(), 1);
    EXPECT_EQ(entity->getEnd(), 5);
    EXPECT_EQ(findItem("b")->x, 10);
}

TEST_F(MarkupParser, EntitiesAreDecodedOnlyWhenTheOwnerSaysSo) {
    // With the third argument false the entity's text is read from the source, hence no ownsText;
    // the tag after it still acts.
    layout.setTagFilter(true, &allowed, false);
    parse("a&amp;<b>b</b>");
    EXPECT_EQ(describe(), "a&amp;b{b}");
    EXPECT_FALSE(findItem("&amp;")->ownsText);
    layout.setTagFilter(true, &allowed, true);
    parse("a&amp;<b>b</b>");
    EXPECT_EQ(describe(), "a&b{b}");
}

TEST_F(MarkupParser, ALineFeedUnderCompatibilityIsABlankWideGapExceptAtALineStart) {
    for (const bool compatibility : {true, false}) {
        layout.setHtmlCompatibility(compatibility);
        parse("\nab\ncd");
        if (compatibility) {
            EXPECT_EQ(describe(), "abcd");
            EXPECT_EQ(findItem("ab")->x, 0);
            // "ab" is 10 px wide and the gap 5, so 15. The gap moves the pen without making an
            // item, which is why describe() shows no blank.
            EXPECT_EQ(findItem("cd")->x, 15);
        } else {
            EXPECT_EQ(describe(), "|ab|cd");
        }
    }
    layout.setHtmlCompatibility(false);
    parse("<ignorelinebreaks>\nab\ncd");
    EXPECT_EQ(findItem("ab")->x, 0);
    EXPECT_EQ(findItem("cd")->x, 15);
}

TEST_F(MarkupParser, BreaksAndTabsAgainstABox) {
    layout_test::imageSizes()["a.png"] = {20, 40};
    // A plain "br" ends the line beside the image; "clear=all" moves below it.
    parse("<img src=a.png hspace=0>a<br>b");
    // With hspace=0 the text starts right at the image's 20 px edge, and the second line is still
    // beside its 40 px height.
    EXPECT_EQ(findItem("b")->x, 20);
    EXPECT_LT(findItem("b")->y, 40);
    for (const char* clear : {"all", "LEFT"}) {
        parse(std::string("<img src=a.png hspace=0>a<br clear=") + clear + ">b");
        EXPECT_EQ(findItem("b")->x, 0) << clear;
        EXPECT_GE(findItem("b")->y, 40) << clear;
    }
    // A tab without stops adds no space; with stops it moves the pen.
    parse("a\tb");
    EXPECT_EQ(findItem("b")->x, 5);
    parse("<tab:30, 100>a\tb\tc<tab>d");
    // "a" ends at 5 and the tab moves to 30; "b" ends at 35 and the next moves to 100. The bare
    // tag is no tab character: "c" ends at 105 and "d" follows there.
    EXPECT_EQ(findItem("b")->x, 30);
    EXPECT_EQ(findItem("c")->x, 100);
    EXPECT_EQ(findItem("d")->x, 105);
}

TEST_F(MarkupParser, LinesCoverTheSourceBytesUpToWhereTheyBroke) {
    using Ranges = std::vector<std::pair<int, int>>;
    // Each pair is start and length. A line feed belongs to the line it ends, while a breaking tag
    // goes to the next line: br at byte 2 gives (0, 2), then (2, 6), the tag's four bytes and
    // "cd". A rule leaves an empty line and its own line, both at byte 0.
    const struct {
        const char* markup;
        Ranges ranges;
    } cases[] = {
        {"a\nb", {{0, 2}, {2, 1}}},
        {"ab<br>cd", {{0, 2}, {2, 6}}},
        {"ab<p>cd", {{0, 2}, {2, 5}}},
        {"<hr>x", {{0, 0}, {0, 0}, {0, 5}}},
        {"", {{0, 0}}},
    };
    for (const auto& row : cases) {
        parse(row.markup);
        Ranges ranges;
        for (const THTMLLine* line = layout.lines; line; line = line->next)
            ranges.emplace_back(line->textStart, line->textLength);
        EXPECT_EQ(ranges, row.ranges) << row.markup;
    }
    parse("<hr>x");
    EXPECT_EQ(lineAt(1)->kind, 2);
}

TEST_F(MarkupParser, TheEndOfTheReflowClosesTheLastLineAndLeavesNoStacks) {
    // Both alignment tags stay open, so the null align below shows that the end of the reflow
    // removes what the markup did not close.
    parse("<center><just:right>ab");
    EXPECT_EQ(describe(), "ab");
    EXPECT_EQ(layout.align, nullptr);
    EXPECT_FALSE(layout.dirty);
    ASSERT_NE(layout.lines, nullptr);
    EXPECT_EQ(layout.lines->textLength, static_cast<int>(source_.size()) - layout.lines->textStart);
    // A second reflow starts from nothing.
    layout.reflow();
    EXPECT_EQ(describe(), "ab");
}

TEST_F(MarkupParser, WithoutAProfileAReflowKeepsTheOldResults) {
    parse("ab");
    layout.setProfile(nullptr);
    layout.reflow();
    // The flag stays set, so the kept lines still count as outdated.
    EXPECT_TRUE(layout.dirty);
    EXPECT_EQ(describe(), "ab");
}

}  // namespace
