/*
 * Checks how text is split into font, style and alignment, measured, and wrapped to a width in
 * characters or pixels, and how the screen effect is drawn. The wrapping tests share one helper
 * that turns the filled list into plain strings. The pixel tests derive their expected widths from
 * the same font measurement instead of fixed numbers. The effect tests swap in a panel that
 * records polygons, and reset the global panel, effect colour and transform stack afterwards.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/TStringList.h"
#include "client/TextMeasure.h"
#include "client/hooks.h"
#include "client/settings/ClientOptions.h"
#include "client/tests/ForwardingPlayerWorld.h"
#include "client/tests/LiberationSansFonts.h"
#include "graphics/DrawingStacks.h"
#include "graphics/TDrawingPanelPort.h"
#include "graphics/TFont.h"
#include "graphics/hooks.h"
#include "script/TKelnoVar.h"
#include "scriptlib/TColorTransform.h"
#include "testing/PlayerTokens.h"
#include "testing/ScopedSeam.h"
#include "testing/StringHelpers.h"

namespace {

using testing_support::bytes;
using testing_support::itemsOf;
using testing_support::str;

class TextFont : public client_test::LiberationSansFonts {
protected:
    // Measures at size 24, the size wrap() also passes, so these widths can be compared directly
    // with its lines.
    static int widthOf(const std::string& text, const char* face = "Sans", const char* style = "") {
        return getFontTextWidth(face, 24, style, text.data(), static_cast<int>(text.size()));
    }
};

// The width counts characters or pixels depending on inPixels; each character in breaks is a place
// where a line may end.
std::vector<std::string> wrap(const std::string& text, int width, bool inPixels,
                              const std::string& breaks = " ") {
    TStringList lines;
    wordWrapText(&lines, str(text), "Sans", "", width, inPixels, 24, str(breaks));
    return itemsOf(lines);
}

// Only the first two @ separate fields, so " Serif @ i @a@b" leaves "a@b" as text, and a single @
// gives a name without a style. An empty name becomes Arial. The alignment is 1 for a style with
// r, 0 for "rc", where the c wins, and -1 with neither.
TEST(FontText, NameAndStyleComeOffTheFrontTrimmed) {
    struct Case {
        const char* fontText;
        const char* name;
        const char* style;
        const char* rest;
        int alignment;
    };
    const Case cases[] = {
        {"Sans@b@hello  ", "Sans", "b", "hello  ", -1},
        {"@@x", "Arial", "", "x", -1},
        {" Serif @ i @a@b", "Serif", "i", "a@b", -1},
        {"Mono@text", "Mono", "", "text", -1},
        {"plain text", "Arial", "", "plain text", -1},
        {"Sans@rc@t", "Sans", "rc", "t", 0},
        {"Sans@r@t", "Sans", "r", "t", 1},
        {"", "Arial", "", "", -1},
        {"@", "Arial", "", "", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fontText);
        // The stale values show that all outputs are overwritten, even for an empty text.
        TString fontText = c.fontText, name = "old", style = "old";
        int alignment = 99;
        parseFontSpec(fontText, name, style, alignment);
        EXPECT_EQ(bytes(name), c.name);
        EXPECT_EQ(bytes(style), c.style);
        EXPECT_EQ(bytes(fontText), c.rest);
        EXPECT_EQ(alignment, c.alignment);
    }
}

TEST_F(TextFont, FontTextWidthMeasuresTheTextWithoutTrailingBlanksInItsFont) {
    ASSERT_GT(widthOf("hello", "Sans", "b"), 0);
    EXPECT_EQ(measureSpecTextWidth("Sans@b@hello  ", 24), widthOf("hello", "Sans", "b"));
    EXPECT_EQ(measureSpecTextWidth("@@x", 24), widthOf("x", "Arial"));
    // The height depends on font and style alone, so the text after them may be anything.
    EXPECT_EQ(measureSpecTextHeight("Sans@b@anything", 24), getFontTextHeight("Sans", 24, "b"));
}

// "aaaa bbbb" is 9 characters and fits in 10, while adding " cccc" would make 14. A break
// character other than a blank stays at the end of its line, as in "a,". With no break characters
// a blank is ordinary text, hence " de" after "abc".
TEST(WordWrap, CharacterMode) {
    struct Case {
        const char* name;
        std::string text;
        int width;
        std::string breaks;
        std::vector<std::string> lines;
    };
    const std::vector<Case> cases = {
        {"two words fit, the third wraps", "aaaa bbbb cccc", 10, " ", {"aaaa bbbb", "cccc"}},
        {"a long word is cut", "abcdefghij", 4, " ", {"abcd", "efgh", "ij"}},
        {"blanks give no lines", "     ", 10, " ", {}},
        {"empty text", "", 10, " ", {}},
        {"width 0 gives nothing", "abc", 0, " ", {}},
        {"negative width gives nothing", "abc", -5, " ", {}},
        {"outer blanks go", "  lead and trail  ", 100, " ", {"lead and trail"}},
        {"inner blank runs stay inside a line", "ab   cd", 100, " ", {"ab   cd"}},
        {"break after other characters", "a,b,c", 2, ",", {"a,", "b,", "c"}},
        {"no break characters at all", "abc def", 3, "", {"abc", " de", "f"}},
        {"width 1", "ab c", 1, " ", {"a", "b", "c"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(wrap(c.text, c.width, false, c.breaks), c.lines);
    }
}

// There is nothing to compare: the test passes when the call returns.
TEST(WordWrap, NoListNoCrash) {
    wordWrapText(nullptr, "text", "Sans", "", 10, false, 24, " ");
}

TEST_F(TextFont, PixelModeLinesFitAndKeepEveryWord) {
    const std::string text = "The quick brown fox jumps over the lazy dog, then rests a while.";
    const int width = 120;
    const std::vector<std::string> lines = wrap(text, width, true);
    // With fewer lines the checks on neighbouring lines below would prove little or nothing.
    ASSERT_GT(lines.size(), 2u);
    std::string joined;
    for (const std::string& line : lines) {
        EXPECT_LE(widthOf(line), width) << line;
        EXPECT_NE(line.back(), ' ');
        joined += (joined.empty() ? "" : " ") + line;
    }
    // The blank at each break is dropped, so joining with single blanks must restore the text.
    EXPECT_EQ(joined, text);
    // Greedy: the next line's first word would not have fitted on the line before.
    for (size_t i = 0; i + 1 < lines.size(); ++i) {
        // For a line of one word find gives npos, and substr then takes the whole line.
        const std::string next = lines[i + 1].substr(0, lines[i + 1].find(' '));
        EXPECT_GT(widthOf(lines[i] + " " + next), width) << lines[i];
    }
}

// A line takes at least one character even when none fits, otherwise wrapping could not advance.
// The blank gives no line, so seven characters make six lines.
TEST_F(TextFont, PixelWidthBelowAnyGlyphGivesOneCharacterALine) {
    EXPECT_EQ(wrap("abc def", 1, true), (std::vector<std::string>{"a", "b", "c", "d", "e", "f"}));
}

TEST_F(TextFont, PixelModeCutsAWordAtTheWidestPrefixThatFits) {
    const std::string word = "abcdefghijklmnopqrstuvwxyz";
    // Exactly eight letters wide, so a cut one letter earlier or later shows up.
    const int width = widthOf("abcdefgh");
    const std::vector<std::string> lines = wrap(word, width, true);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "abcdefgh");
    std::string joined;
    for (const std::string& line : lines) joined += line;
    EXPECT_EQ(joined, word);
}

TEST_F(TextFont, AnUnknownFontStillEndsAndKeepsTheText) {
    TStringList lines;
    // No face at all: every advance reads 0, so everything fits on one line.
    systemFontLookup = [](const TString&, const TString&) { return TString(); };
    clearFonts();
    // Five pixels would cut real glyphs apart; a single line shows that zero advances neither cut
    // nor loop.
    wordWrapText(&lines, "some words here", "NoSuchFace", "", 5, true, 24, " ");
    EXPECT_EQ(itemsOf(lines), (std::vector<std::string>{"some words here"}));
}

TEST_F(TextFont, TheDrawingCodeWrapsThroughTheClient) {
    TStringList lines;
    // Here the break characters come before the width, unlike in the direct call.
    graphicsClient().wordWrapText(lines, "aaaa bbbb cccc", "Sans", "", " ", 10, false, 24);
    EXPECT_EQ(itemsOf(lines), (std::vector<std::string>{"aaaa bbbb", "cccc"}));
    EXPECT_EQ(bytes(graphicsClient().defaultFontName()), "Arial");
}

// A software panel that notes each polygon with the colour transform in force.
class RecordingPanel : public TDrawingPanelPixelBuffer {
public:
    RecordingPanel() : TDrawingPanelPixelBuffer(nullptr, 200, 100, 2, 0) {}
    void drawPolygon(int mode, const float* vertices, int count, const TString& imageName,
                     const float* textureCoordinates) override {
        // The vertices are x, y pairs, hence two floats per count, and are copied because the
        // pointer belongs to the caller.
        Polygon p{mode, std::vector<float>(vertices, vertices + 2 * count), {}};
        // Without a transform the offsets stay empty, which differs from four zeros.
        if (const TColorTransform* top = getCurrentColorTransform()) {
            p.offsets = {top->redOffset, top->greenOffset, top->blueOffset, top->alphaOffset};
        }
        polygons.push_back(p);
        TDrawingPanelPixelBuffer::drawPolygon(mode, vertices, count, imageName, textureCoordinates);
    }
    struct Polygon {
        int mode;
        std::vector<float> vertices;
        std::vector<float> offsets;
    };
    std::vector<Polygon> polygons;
};

// The panel is a member but is installed globally, so TearDown must take it out before the fixture
// is destroyed. The colour is reset there too, which the test that expects no drawing relies on.
class ScreenEffect : public ::testing::Test {
protected:
    void SetUp() override {
        setCurrentDrawingPanel(&panel);
        clearColorTransforms();
    }
    void TearDown() override {
        screenEffectColour = ColorF{};
        setCurrentDrawingPanel(nullptr);
        clearColorTransforms();
    }
    RecordingPanel panel;
    const RectI view{10, 20, 100, 50};
};

TEST_F(ScreenEffect, AllZeroDrawsNothing) {
    drawScreenEffect(view);
    EXPECT_TRUE(panel.polygons.empty());
}

TEST_F(ScreenEffect, OneOffsetFanOverTheViewThenTheStackIsAsBefore) {
    screenEffectColour = ColorF{0.5f, 0.25f, 0, 0};
    drawScreenEffect(view);
    ASSERT_EQ(panel.polygons.size(), 1u);
    EXPECT_EQ(panel.polygons[0].mode, 6);
    // The corners run from the top left through the top right: 10 + 100 gives the right edge 110,
    // 20 + 50 the bottom edge 70.
    EXPECT_EQ(panel.polygons[0].vertices, (std::vector<float>{10, 20, 110, 20, 110, 70, 10, 70}));
    // Mode 3: the colour becomes the offsets (an exact 0 as 0.001).
    EXPECT_EQ(panel.polygons[0].offsets, (std::vector<float>{0.5f, 0.25f, 0.001f, 0}));
    // SetUp emptied the stack, so null means that the effect removed its own transform.
    EXPECT_EQ(getCurrentColorTransform(), nullptr);
}

}  // namespace
