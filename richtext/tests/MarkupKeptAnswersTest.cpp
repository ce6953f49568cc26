// What the markup pass keeps from tag to tag and from reflow to reflow never answers for another
// question: the font metrics by face, size and style letters, the allowed tags by the name as
// written, the entities by name, and a reused tag's parameters.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "richtext/TagTextParser.h"
#include "richtext/tests/MarkupTestSupport.h"
#include "testing/ScopedSeam.h"

namespace {

using markup_test::MarkupLayout;

// A font whose answers tell face, size and letters apart: an advance of size/2, one more for
// bold, three more for the face "Wide", plus `extra`, which a test changes between reflows.
int extra = 0;

int advanceOf(const TString& face, int size, const TString& letters) {
    return size / 2 + (letters.indexOf('b') >= 0 ? 1 : 0) + (face == "Wide" ? 3 : 0) + extra;
}

const int32_t* distinctWidths(const TString& face, int size, const TString& letters) {
    static int32_t table[256];
    for (int32_t& advance : table) advance = advanceOf(face, size, letters);
    return table;
}

int distinctTextHeight(const TString& face, int size, const TString& letters) {
    return 3 * size / 4 + 3 + (letters.indexOf('b') >= 0 ? 2 : 0) + (face == "Wide" ? 4 : 0) + extra;
}

class MarkupFontMetrics : public MarkupLayout {
protected:
    void SetUp() override {
        MarkupLayout::SetUp();
        extra = 0;
    }
    void TearDown() override { extra = 0; }

    // Each item's text, width and its style's text height, as "text:width/height" joined by " ".
    std::string measures() const {
        std::string out;
        for (const THTMLLine* line = layout.lines; line; line = line->next) {
            for (const THTMLItem* item = line->items; item; item = item->next) {
                if (!out.empty()) out += " ";
                out += shown(item) + ":" + std::to_string(item->width) + "/" +
                       std::to_string(item->style ? item->style->textHeight : -1);
            }
        }
        return out;
    }

    struct DistinctMetrics : layout_test::FixedMetrics {
        const int32_t* fontCharWidths(const TString& face, int size, const TString& letters) override {
            return distinctWidths(face, size, letters);
        }
        int fontTextHeight(const TString& face, int size, const TString& letters) override {
            return distinctTextHeight(face, size, letters);
        }
    } distinct_;
    ScopedSeam<RichTextLayoutServices> distinctSeam_{distinct_};
};

TEST_F(MarkupFontMetrics, EachStyleMeasuresByItsOwnFaceSizeAndLetters) {
    // Profile size 10: plain 5 a byte and 10 high, bold 6 and 12.
    struct Case {
        const char* markup;
        const char* measures;
    } cases[] = {
        {"a<b>b</b>c", "a:5/10 b:6/12 c:5/10"},
        // The size changes under the bold letters, and back.
        {"<b>x<font size=20>y</font>z</b>", "x:6/12 y:11/20 z:6/12"},
        // The face changes under the same letters and size, and back.
        {"<b>x<font face=Wide>y</font>z</b>", "x:6/12 y:9/16 z:6/12"},
        {"<font face=Wide>a<b>b</b></font><b>c</b>", "a:8/14 b:9/16 c:6/12"},
        // The same letters reached in either order, then a letter that is not bold.
        {"<b><i>a</i></b><i><b>b</b></i><i>c</i>", "a:6/12 b:6/12 c:5/10"},
        {"<h1>a</h1>b<font size=25>c", "a:13/23 b:5/10 c:12/21"},
        // The same letter tag again, on the same style and on others.
        {"<b>a</b>b<b>c</b><font face=Wide><b>d</b></font><b>e</b>", "a:6/12 b:5/10 c:6/12 d:9/16 e:6/12"},
        {"<b>a<b>b</b>c</b><b>d</b>", "a:6/12 b:6/12 c:6/12 d:6/12"},
    };
    for (const Case& c : cases) {
        parse(c.markup);
        EXPECT_EQ(measures(), c.measures) << c.markup;
    }
}

// A letter tag pushed again where it was pushed before must still copy the style below it as it
// is now: a colour tag changes an untagged style in place while no text uses it.
class MarkupLetterStyles : public MarkupLayout {};

uint32_t rgba(const ColorI& c) {
    return static_cast<uint32_t>(c.r) << 24 | static_cast<uint32_t>(c.g) << 16 |
           static_cast<uint32_t>(c.b) << 8 | c.a;
}

TEST_F(MarkupLetterStyles, ALetterTagAgainCopiesTheStyleBelowAsItIsNow) {
    parse("<linkcolor:ff0000><b>x</b><linkcolor:00ff00><b>y</b><shadowcolor:0000ff><b>z</b>");
    const THTMLItem* x = findItem("x");
    const THTMLItem* y = findItem("y");
    const THTMLItem* z = findItem("z");
    ASSERT_TRUE(x && y && z && x->style && y->style && z->style);
    EXPECT_EQ(rgba(x->style->linkColor), 0xff0000ffu);
    EXPECT_EQ(rgba(y->style->linkColor), 0x00ff00ffu);
    EXPECT_EQ(rgba(z->style->linkColor), 0x00ff00ffu);
    EXPECT_EQ(rgba(z->style->shadowColor), 0x0000ffffu);
    EXPECT_NE(rgba(y->style->shadowColor), 0x0000ffffu);
    EXPECT_EQ(z->style->fontStyle, "b");
}

TEST_F(MarkupFontMetrics, AReflowAsksTheFontsAgain) {
    parse("a<b>b</b><font size=20>c</font>");
    EXPECT_EQ(measures(), "a:5/10 b:6/12 c:10/18");

    // The font system now answers otherwise: the next reflow of the same layout follows it.
    extra = 2;
    layout.markDirty();
    layout.reflow();
    EXPECT_EQ(measures(), "a:7/12 b:8/14 c:12/20");

    // So does a new base size from the profile.
    extra = 0;
    profile.fontSize = 20;
    layout.markDirty();
    layout.reflow();
    EXPECT_EQ(measures(), "a:10/18 b:11/20 c:10/18");
}

using MarkupAllowedTags = MarkupLayout;

TEST_F(MarkupAllowedTags, TheAnswersFollowTheListAndTheNameAsWritten) {
    struct Case {
        std::vector<const char*> allowed;
        const char* markup;
        const char* shown;
    } cases[] = {
        // "spop" shares its handler with "/font", but each is allowed by its own name.
        {{"font"}, "<font size=20>a<font size=30>b<spop>c</font>d", "a{20}b{30}c{30}d{20}"},
        {{"font", "spop"}, "<font size=20>a<font size=30>b<spop>c</font>d", "a{20}b{30}c{20}d"},
        {{"font"}, "<font size=20>a</font>b<font size=30>c<spop>d", "a{20}bc{30}d{30}"},
        // The list's letter case counts: "B" is allowed apart from "b".
        {{"B"}, "<b>x</b><B>y</B>z", "xy{b}z"},
        {{"b"}, "<b>x</b><B>y</B>z", "x{b}yz"},
    };
    for (const Case& c : cases) {
        // The same list, changed in place between reflows, as a control changes its own.
        allowed.clear();
        for (const char* name : c.allowed) allowed.add(name);
        parse(c.markup);
        std::string shown;
        for (const THTMLLine* line = layout.lines; line; line = line->next) {
            for (const THTMLItem* item = line->items; item; item = item->next) {
                shown += MarkupLayout::shown(item);
                if (item->style && item->style->fontSize != 10)
                    shown += "{" + std::to_string(item->style->fontSize) + "}";
                if (item->style && !item->style->fontStyle.isEmpty())
                    shown += "{" + std::string(item->style->fontStyle.text()) + "}";
            }
        }
        EXPECT_EQ(shown, c.shown) << c.markup;
    }
}

using MarkupKeptEntities = MarkupLayout;

TEST_F(MarkupKeptEntities, AnEntityIsAnsweredForItsOwnNameOnly) {
    // One layout for every case, in order: what a reflow keeps by name must hold for the next.
    // "amp" and "aXp" (same first and last letter, same length) share a place in what is kept.
    const struct {
        const char* markup;
        const char* shown;
    } cases[] = {
        {"&amp;&aXp;&amp;", "&&aXp;&"},
        {"&aXp;&amp;&aXp;", "&aXp;&&aXp;"},
        // A name found only without its case, and one whose ";" is missing at the text's end.
        {"&AMP; &lt;&LT;&amp", "& <<&amp"},
        {"x&amp;", "x&"},
    };
    for (const auto& c : cases) {
        parse(c.markup);
        EXPECT_EQ(describe(), c.shown) << c.markup;
    }
}

TEST(ReusedTag, KeepsNoParameterOfAnEarlierParse) {
    THTMLTag tag;
    tag.parse("img src=a.png alt=\"two words\" width=5");
    ASSERT_EQ(tag.paramCount(), 3);
    tag.parse("a href=b");
    EXPECT_EQ(tag.name, "a");
    EXPECT_EQ(tag.paramCount(), 1);
    EXPECT_EQ(tag.findParam("alt"), nullptr);
    EXPECT_EQ(tag.findParam("width"), nullptr);
    ASSERT_NE(tag.findParam("href"), nullptr);
    EXPECT_EQ(tag.findParam("href")->value, "b");
    EXPECT_EQ(tag.paramAt(1), nullptr);
    // The colon form's records have no names, whatever the records held before.
    tag.parse("tab:10:20");
    ASSERT_EQ(tag.paramCount(), 2);
    EXPECT_TRUE(tag.paramAt(0)->name.isEmpty());
    EXPECT_EQ(tag.paramAt(1)->value, "20");
    EXPECT_EQ(tag.paramAt(1)->position, 8);
    tag.parse("br");
    EXPECT_EQ(tag.params, nullptr);
    EXPECT_EQ(tag.paramCount(), 0);
    EXPECT_EQ(tag.kind, TagKindBare);
}

}  // namespace
