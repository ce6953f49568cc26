// The style stack as the tags drive it: sizes, letters, colours, shadows, the skin's colours
// (profile font size 10 on the fixed-metrics font).
#include <gtest/gtest.h>

#include <string>

#include "gui/TGUIStyle.h"
#include "richtext/tests/MarkupTestSupport.h"

namespace {

using markup_test::MarkupLayout;
using markup_test::sameColor;

// Checks which style an item ends up with after tags have pushed and popped entries on the
// layout's style stack. Each test parses markup in which "x" or another short text marks the spot,
// then compares the style of that item. styleDepth() tells how many styles lie on the stack at
// that point, with the base style alone counting as 1. Profile and skin values are set before a
// parse, because the base style is built from them each time.
class MarkupStyles : public MarkupLayout {
protected:
    // The style of the first item showing "x".
    const THTMLStyle& styleOfX() {
        const THTMLItem* item = findItem("x");
        EXPECT_NE(item, nullptr) << source_;
        // Stands in when "x" or its style is missing, so a failed lookup is reported without a
        // null dereference. It is static because the function returns a reference.
        static THTMLStyle none;
        return item && item->style ? *item->style : none;
    }
};

// Sizes 1, 3 and 7 are factors on the profile's 10: 0.5, 1 and 2. The 12 is taken as the font size
// itself. Headings scale too, with h1 at 2.5 and h3 at 1.5, and add a "b" unless the style already
// has one.
TEST_F(MarkupStyles, FontAndHeadingSizes) {
    struct SizeCase {
        const char* markup;
        int size;
        const char* letters;
    } cases[] = {
        {"<font size=3>x", 10, ""},
        {"<font size=7>x", 20, ""},
        {"<font size=1>x", 5, ""},
        {"<font size=12>x", 12, ""},
        // A plus sign is read as the plain number: factor 0.5, not one step larger.
        {"<font size=+1>x", 5, ""},
        {"<font face=Other>x", 10, ""},
        {"<h1>x", 25, "b"},
        {"<h2>x", 20, "b"},
        {"<h4>x", 12, "b"},
        // 10.5001 floors to 10.
        {"<h6>x", 10, "b"},
        {"<b><h3>x", 15, "b"},
        {"<i><h3>x", 15, "ib"},
    };
    for (const SizeCase& row : cases) {
        parse(row.markup);
        EXPECT_EQ(styleOfX().fontSize, row.size) << row.markup;
        EXPECT_EQ(styleOfX().fontStyle, row.letters) << row.markup;
    }
    parse("<font face=Other>x");
    EXPECT_EQ(styleOfX().fontName, "Other");
}

TEST_F(MarkupStyles, AHeadingIsABlockOfItsOwnAndEndsWithItsLevel) {
    // "/h2" starts a new line but leaves the h1 style in place, so "y" is still bold. Only "/h1"
    // brings back the size of 10.
    parse("a<h1>x</h2>y</h1>z");
    // A closing heading of another level still ends the block.
    EXPECT_EQ(describe(), "a|x{b}|y{b}|z");
    EXPECT_EQ(findItem("z")->style->fontSize, 10);
}

TEST_F(MarkupStyles, EachLetterTagAddsItsLetterOnce) {
    const std::pair<const char*, const char*> cases[] = {
        {"b", "b"},   {"strong", "b"}, {"i", "i"},   {"em", "i"}, {"cite", "i"}, {"dfn", "i"},
        {"var", "i"}, {"u", "u"},      {"ins", "u"}, {"s", "s"},  {"del", "s"},  {"strike", "s"},
    };
    for (const auto& [tag, letter] : cases) {
        parse(std::string("<") + tag + ">x</" + tag + ">y");
        // The bare "y" shows that the closing tag took the letter off again.
        EXPECT_EQ(describe(), std::string("x{") + letter + "}y") << tag;
    }
    parse("<b><strong><i><em>x");
    // "strong" and "em" find their letters already present and add nothing.
    EXPECT_EQ(describe(), "x{bi}");
}

// Eight hex digits end in the alpha, so 80 gives 128; six digits are opaque. Colour names ignore
// case. An unknown name gives opaque black, not the profile's {1, 2, 3} that plain text shows.
TEST_F(MarkupStyles, FontColours) {
    struct ColorCase {
        const char* markup;
        ColorI color;
    } cases[] = {
        {"<font color=#ff800080>x", {255, 128, 0, 128}},
        {"<font color=#FF8000>x", {255, 128, 0, 255}},
        {"<font color=Indigo>x", {75, 0, 130, 255}},
        {"<font color=nosuch>x", {0, 0, 0, 255}},
        {"x", {1, 2, 3, 255}},
    };
    for (const ColorCase& row : cases) {
        parse(row.markup);
        EXPECT_TRUE(sameColor(styleOfX().textColor, row.color)) << row.markup;
    }
}

TEST_F(MarkupStyles, ConsecutiveUntaggedChangesShareOneStyle) {
    parse("<linkcolor:ff0000><linkcolorhl:00ff00><shadowcolor:0000ff><shadow:2:3>x");
    const THTMLStyle& x = styleOfX();
    EXPECT_TRUE(sameColor(x.linkColor, {255, 0, 0, 255}));
    EXPECT_TRUE(sameColor(x.linkColorHL, {0, 255, 0, 255}));
    EXPECT_TRUE(sameColor(x.shadowColor, {0, 0, 255, 255}));
    EXPECT_EQ(x.shadowOffset.x, 2);
    EXPECT_EQ(x.shadowOffset.y, 3);
    // The base style and one more: no item came between the four changes, so they all went into
    // the same pushed style.
    EXPECT_EQ(styleDepth(&x), 2);
    // Once an item uses the style, the next change pushes another.
    parse("a<linkcolor:ff0000>b<linkcolor:00ff00>x");
    // "a" uses the base style and "b" the first pushed one, so the second colour needs a third.
    EXPECT_EQ(styleDepth(&styleOfX()), 3);
    // Without their parameters they do nothing.
    parse("<linkcolor><shadow:2>x");
    // "shadow" needs both offsets, so a single value pushes nothing either.
    EXPECT_EQ(styleDepth(&styleOfX()), 1);
}

TEST_F(MarkupStyles, PushedStylesComeOffWithTheTagThatPushedThem) {
    parse("<spush><linkcolor:ff0000><font color=red>a<spop>b<spop>c");
    EXPECT_TRUE(sameColor(findItem("a")->style->textColor, {255, 0, 0, 255}));
    // The first "spop" takes the "font" tag, the second "spush" and the link colour above it.
    EXPECT_TRUE(sameColor(findItem("b")->style->linkColor, {255, 0, 0, 255}));
    // Only the base style is left. The link colour has no closing tag of its own and goes when the
    // style beneath it is popped.
    EXPECT_EQ(styleDepth(findItem("c")->style), 1);
    parse("<b><shadow:1:1>a</b>x");
    // "/b" also removes the shadow style pushed on top of the bold one.
    EXPECT_EQ(styleDepth(&styleOfX()), 1);
    parse("<blink>a</blink>x");
    EXPECT_TRUE(findItem("a")->style->blink);
    EXPECT_FALSE(styleOfX().blink);
}

TEST_F(MarkupStyles, TheBaseStyleTakesTheProfileOrTheSkin) {
    profile.textshadow = true;
    profile.shadowColor = ColorI{9, 9, 9, 255};
    profile.shadowOffset = Point2I{2, 1};
    parse("x");
    EXPECT_TRUE(sameColor(styleOfX().linkColor, {0, 0, 200, 255}));
    EXPECT_TRUE(sameColor(styleOfX().linkColorHL, {0, 0, 100, 255}));
    EXPECT_TRUE(sameColor(styleOfX().shadowColor, {9, 9, 9, 255}));
    EXPECT_EQ(styleOfX().shadowOffset.x, 2);
    EXPECT_EQ(styleOfX().tag, "document");
    profile.textshadow = false;
    parse("x");
    // With the profile's shadow switched off, the shadow takes the text colour and an offset of 0.
    EXPECT_TRUE(sameColor(styleOfX().shadowColor, {1, 2, 3, 255}));
    EXPECT_EQ(styleOfX().shadowOffset.x, 0);

    TGUIStyle* skin = TGUIStyle::getStyle("markup-styles-test.uis");
    layout.setSkin(skin);
    struct SkinCase {
        ColorI windowText;
        ColorI highlighted;
    } cases[] = {
        {{10, 20, 63, 255}, {74, 84, 127, 255}},
        {{10, 20, 64, 255}, {0, 0, 0, 255}},
        {{100, 200, 30, 255}, {36, 136, 0, 255}},
    };
    // The highlighted link colour is the window text colour moved by 64 per channel. {10, 20, 63}
    // is dark enough to be raised, to {74, 84, 127}. With blue at 64 it is lowered instead and
    // stops at 0, so {10, 20, 64} becomes black and {100, 200, 30} becomes {36, 136, 0}.
    for (const SkinCase& row : cases) {
        // Changing the skin in place is enough, as the next parse reads it again.
        skin->info.windowTextColor = row.windowText;
        parse("x");
        EXPECT_TRUE(sameColor(styleOfX().textColor, row.windowText));
        EXPECT_TRUE(sameColor(styleOfX().linkColor, row.windowText));
        EXPECT_TRUE(sameColor(styleOfX().linkColorHL, row.highlighted)) << int(row.windowText.b);
    }
    layout.setSkin(nullptr);
}

// Either attribute turns the background on, and an image alone leaves the colour white. An unknown
// colour still counts and gives opaque black, but an empty image name counts as none.
TEST_F(MarkupStyles, TheBodyGivesTheBackground) {
    const struct {
        const char* markup;
        bool background;
        ColorI color;
        const char* image;
    } cases[] = {
        {"x", false, {255, 255, 255, 255}, ""},
        {"<body bgcolor=red>x", true, {255, 0, 0, 255}, ""},
        {"<body bgcolor=#00ff0080>x", true, {0, 255, 0, 128}, ""},
        {"<body bgcolor=nosuch>x", true, {0, 0, 0, 255}, ""},
        {"<body background=b.png>x", true, {255, 255, 255, 255}, "b.png"},
        {"<body background=\"\">x", false, {255, 255, 255, 255}, ""},
    };
    for (const auto& row : cases) {
        parse(row.markup);
        EXPECT_EQ(layout.hasBackground, row.background) << row.markup;
        EXPECT_TRUE(sameColor(layout.bgColor, row.color)) << row.markup;
        EXPECT_EQ(layout.bgImage, row.image) << row.markup;
    }
}

TEST_F(MarkupStyles, MarginsMoveWhereLinesStartAndEnd) {
    parse("<lmargin%:10>ab<rmargin:70>cd ef gh");
    // 10 percent of the 400 px width.
    EXPECT_EQ(findItem("ab")->x, 40);
    // Only "cd " fits between 50 and 70; the rest wraps back to the left margin.
    EXPECT_EQ(describe(), "abcd |ef gh");
    EXPECT_EQ(findItem("ef gh")->x, 40);
    // A list indent stays on top of a new left margin.
    parse("<ul><lmargin:20>a");
    // The new margin of 20 plus the list's 50.
    EXPECT_EQ(findItem("a")->x, 70);
    // Without their value they do nothing.
    parse("<lmargin><rmargin>a");
    EXPECT_EQ(findItem("a")->x, 0);
}

}  // namespace
