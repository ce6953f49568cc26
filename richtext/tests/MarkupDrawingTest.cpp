// Drawing a laid-out document on a recording panel: rules, the selection's parts, links, blinking,
// the background, stretched images, the layout's alpha, shadows, sub-pages and the clip. Layouts
// are built through the layout's own operations on the fixed-metrics font (size 12: advance 6,
// line height 12, so a line's band is 14 with the line spacing 2).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "richtext/tests/MarkupDrawingSupport.h"
#include "testing/ControllableClock.h"
#include "testing/graphics/MemoryBitmaps.h"

namespace {

using markup_drawing_test::MarkupDrawingFixture;
using Lines = std::vector<std::string>;

class MarkupDrawing : public MarkupDrawingFixture {
protected:
    // "alpha beta gamma" as the three items "alpha ", "beta ", "gamma" (x 0, 36, 66).
    void threeItems() {
        // Offsets into this text are what the selection tests use: "alpha " is 0 to 6, "beta " 6
        // to 11 and "gamma" 11 to 16. At 6 pixels a character the items are 36, 30 and 30 wide.
        start("alpha beta gamma", 480);
        colouredStyle();
        run("alpha ");
        run("beta ");
        run("gamma");
        finish();
    }
};

TEST_F(MarkupDrawing, RuleIsABarOfItsThicknessCentredInTheLineBand) {
    // Size 16: text height 15, so the band is 17 high; the rule line follows an empty line.
    struct Row {
        // Handed to addRuleLine and drawn as the bar's thickness, up to the height of the band.
        int kind;
        const char* bar;
    } rows[] = {
        {2, "rect 10,44,200,2 #404040ff"},    // 37 + (17 - 2) / 2
        {5, "rect 10,43,200,5 #404040ff"},    // 37 + 6
        {40, "rect 10,37,200,17 #404040ff"},  // no thicker than the band
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.kind);
        start("x", 200, 16);
        layout.addRuleLine(row.kind);
        ASSERT_EQ(lines().size(), 2u);
        // The expected bars rest on this: origin 20 plus line y 17 puts the band's top at 37. Half
        // of the height left over is then added, rounded down, so thickness 2 gives 7 and y 44.
        ASSERT_EQ(lineAt(1)->y, 17);
        EXPECT_EQ(draw({10, 20}), Lines{row.bar});
    }
}

// A selection runs from its first offset up to, but not including, its second. With 2 to 13,
// "alpha " splits after two characters (5 + 12 = 17) and "gamma" after two (71 + 12 = 83). Each
// fill comes before its text, or it would cover the letters. When the ends fall on item borders,
// as in "exactly B", no empty pieces are drawn.
TEST_F(MarkupDrawing, SelectionSplitsItemsAtItsEndsOnTheFillColour) {
    threeItems();
    struct Row {
        const char* name;
        int from, to;
        Lines calls;
    } rows[] = {
        {"inside A to inside C",
         2,
         13,
         {"text \"al\" 5,7 Fixed 12 - #102030ff", "rect 17,7,24,14 #0000c8ff",
          "text \"pha \" 17,7 Fixed 12 - #ffffffff", "rect 41,7,30,14 #0000c8ff",
          "text \"beta \" 41,7 Fixed 12 - #ffffffff", "rect 71,7,12,14 #0000c8ff",
          "text \"ga\" 71,7 Fixed 12 - #ffffffff", "text \"mma\" 83,7 Fixed 12 - #102030ff"}},
        {"exactly B",
         6,
         11,
         {"text \"alpha \" 5,7 Fixed 12 - #102030ff", "rect 41,7,30,14 #0000c8ff",
          "text \"beta \" 41,7 Fixed 12 - #ffffffff", "text \"gamma\" 71,7 Fixed 12 - #102030ff"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        layout.setSelection(true, row.from, row.to);
        EXPECT_EQ(draw({5, 7}), row.calls);
    }
    // An inactive selection draws nothing selected.
    layout.setSelection(false, 2, 13);
    EXPECT_EQ(draw({5, 7}).size(), 3u);
    EXPECT_TRUE(panel.starting("rect").empty());
}

TEST_F(MarkupDrawing, SelectedEntityIsDrawnWholeEvenWhenPartOfItsReferenceIsSelected) {
    start("a&amp;b", 480);
    colouredStyle();
    run("a");
    const TString amp("&");
    // The item starts at byte 1 and stands for the five bytes of the reference, but shows the
    // single character given. Moving parsePos to 6 afterwards makes the next run start at "b".
    layout.addPendingItem(1, 5, &amp);
    layout.parsePos = 6;
    run("b");
    finish();
    // Bytes 2 to 3 cover just the "a" inside the reference. The fill is still one advance wide, 6
    // pixels, because it follows the character shown and not the five bytes of source.
    layout.setSelection(true, 2, 3);
    EXPECT_EQ(draw(), (Lines{"text \"a\" 0,0 Fixed 12 - #102030ff", "rect 6,0,6,14 #0000c8ff",
                             "text \"&\" 6,0 Fixed 12 - #ffffffff", "text \"b\" 12,0 Fixed 12 - #102030ff"}));
}

// An ordinary link adds "u" to its style letters unless they already hold one, so "b" becomes "bu"
// and "ui" stays as it is. A game link keeps its letters unchanged but still takes the link
// colour, or the highlight colour when highlighted.
TEST_F(MarkupDrawing, LinksAreUnderlinedUnlessGameLinksAndHighlightedLinksTakeTheirColour) {
    struct Row {
        const char* name;
        const char* letters;
        bool linked, gameLink, highlighted;
        const char* call;
    } rows[] = {
        {"no link", "b", false, false, false, "text \"go\" 0,0 Fixed 12 b #102030ff"},
        {"link", "", true, false, false, "text \"go\" 0,0 Fixed 12 u #0000ffff"},
        {"bold link", "b", true, false, false, "text \"go\" 0,0 Fixed 12 bu #0000ffff"},
        {"underlined link", "ui", true, false, false, "text \"go\" 0,0 Fixed 12 ui #0000ffff"},
        {"game link", "b", true, true, false, "text \"go\" 0,0 Fixed 12 b #0000ffff"},
        {"highlighted link", "", true, false, true, "text \"go\" 0,0 Fixed 12 u #ff0000ff"},
        {"highlighted game link", "i", true, true, true, "text \"go\" 0,0 Fixed 12 i #ff0000ff"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        start("go", 480);
        colouredStyle()->setFontStyle(row.letters);
        // The link has to be current before run() for the text to belong to it. endLink() just
        // clears the current link, so it also suits the row without one.
        if (row.linked) beginLink(row.gameLink)->highlighted = row.highlighted;
        run("go");
        endLink();
        finish();
        EXPECT_EQ(draw(), Lines{row.call});
    }
}

TEST_F(MarkupDrawing, BlinkingTextShowsForTheFirstHalfOfEverySecondAndItsSelectionStays) {
    testing_support::ControllableClock clock(100.0);
    start("on", 480);
    colouredStyle()->blink = true;
    run("on");
    finish();
    layout.setSelection(true, 0, 2);
    // The half-second mark itself still shows the text: 100.5 is visible and 100.51 is not. At
    // 101.0 the cycle starts again.
    struct Row {
        double time;
        bool shown;
    } rows[] = {{100.0, true},   {100.25, true},  {100.5, true},
                {100.51, false}, {100.75, false}, {101.0, true}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.time);
        clock.setAbsoluteTime(row.time);
        draw();
        // The selection's fill, two characters wide, is expected at every time, including those at
        // which the text is hidden.
        EXPECT_EQ(panel.starting("rect"), Lines{"rect 0,0,12,14 #0000c8ff"});
        EXPECT_EQ(panel.starting("text").size(), row.shown ? 1u : 0u);
    }
}

TEST_F(MarkupDrawing, BackgroundFillsTheClipOrTilesItsImageFromTheOrigin) {
    start("x", 480);
    colouredStyle();
    finish();
    layout.hasBackground = true;
    layout.bgColor = {255, 0, 0, 255};
    // The clip truncated to whole pixels.
    panel.clip = RectD{5.7, 6.2, 100.9, 50.5};
    // No text was run, so the background is the one call in the log. 5.7 becomes 5 and 100.9
    // becomes 100, while the panel's own clip keeps its fractions.
    EXPECT_EQ(draw({10, 20}), (Lines{"rect 5,6,100,50 #ff0000ff"}));
    EXPECT_EQ(panel.clips.front(), "5.7,6.2,100.9,50.5");

    // A 16 x 16 image: tiles whose corners lie on the origin (10, 20) and every 16 pixels from it.
    testing_support::MemoryBitmaps images;
    images.add("b.png", testing_support::MemoryBitmaps::solid(16, 16, 0x00ff00ffu));
    layout.bgImage = "b.png";
    panel.clip = RectD{0, 0, 480, 320};
    draw({10, 20});
    // The tile grid passes through (10, 20), so the clip's corner cuts a tile. The left strip is
    // 10 wide and starts at source x 16 - 10 = 6; the top strip is 20 - 16 = 4 high and starts at
    // source y 16 - 4 = 12. The other 470 by 316 pixels begin with a whole tile.
    EXPECT_EQ(panel.starting("tiled"),
              (Lines{"tiled b.png 0,0,10,4 from 6,12,10,4", "tiled b.png 10,0,470,4 from 0,12,16,4",
                     "tiled b.png 0,4,10,316 from 6,0,10,16", "tiled b.png 10,4,470,316 from 0,0,16,16"}));
    // bgColor is still set, but the image is drawn in place of the colour.
    EXPECT_TRUE(panel.starting("rect").empty());
}

TEST_F(MarkupDrawing, ImageIsTheWholePictureStretchedToItsBoxBesideItsSpacing) {
    layout_test::imageSizes()["pic.png"] = {32, 32};
    start("x", 480);
    colouredStyle();
    const THTMLBox* box = layout.addImageBox("pic.png", "", 0, {64, 16}, {5, 3}, "");
    ASSERT_NE(box, nullptr);
    // The box holds the spacing on both sides, 64 + 2 * 5 = 74. The picture itself starts inside
    // it, at 10 + 5 and 20 + 3.
    ASSERT_EQ(box->width, 74);
    finish();
    draw({10, 20});
    EXPECT_EQ(panel.starting("image"), Lines{"image pic.png 15,23,64,16 from 0,0,32,32 #ffffffff"});
}

// Alpha multiplies the alpha each colour already has: text goes from 255 to 127.5, rounded to 80
// in hexadecimal, and the shadow from 128 to 64, which is 40. A shadow offset of 0,0 draws no
// shadow.
TEST_F(MarkupDrawing, AlphaFadesTextAndShadowAndAShadowOffsetDrawsShadowedText) {
    struct Row {
        const char* name;
        float alpha;
        Point2I shadow;
        const char* call;
    } rows[] = {
        {"plain", 1.0f, {0, 0}, "text \"ab\" 0,0 Fixed 12 - #102030ff"},
        {"half alpha", 0.5f, {0, 0}, "text \"ab\" 0,0 Fixed 12 - #10203080"},
        {"shadow", 1.0f, {2, 3}, "text \"ab\" 0,0 Fixed 12 - #102030ff shadow 2,3 #00000080"},
        {"shadow at half alpha", 0.5f, {-1, 2}, "text \"ab\" 0,0 Fixed 12 - #10203080 shadow -1,2 #00000040"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        start("ab", 480);
        colouredStyle()->shadowOffset = row.shadow;
        run("ab");
        finish();
        // Set after the layout is finished, so the fade is applied while drawing and needs no new
        // reflow.
        layout.setAlpha(row.alpha);
        EXPECT_EQ(draw(), Lines{row.call});
    }
}

TEST_F(MarkupDrawing, LinesAndBoxesOutsideTheClipMakeNoCall) {
    layout_test::imageSizes()["pic.png"] = {20, 20};
    start("0123456789", 480);
    colouredStyle();
    // A box at the top, then one character a line: lines at y 0, 14, 28, ...
    layout.addImageBox("pic.png", "", 0, {0, 0}, {0, 0}, "");
    for (int i = 0; i < 10; ++i) {
        run(1);
        layout.flushPending();
        layout.endLine(layout.parsePos);
    }
    ASSERT_EQ(lineAt(2)->y, 28);
    panel.clip = RectD{0, 30, 480, 30};
    // Bands 28-42, 42-56 and 56-70 meet 30-60.
    EXPECT_EQ(draw(), (Lines{"text \"2\" 0,28 Fixed 12 - #102030ff", "text \"3\" 0,42 Fixed 12 - #102030ff",
                             "text \"4\" 0,56 Fixed 12 - #102030ff"}));
    // Moved by the origin, the same clip shows other lines and the box.
    draw({0, 30});
    // With the origin at y 30 the box covers 30 to 50, inside the clip. The lines now start at 30,
    // 44, 58 and 72, and the first three meet the clip, which ends at 60.
    EXPECT_EQ(panel.starting("image"), Lines{"image pic.png 0,30,20,20 from 0,0,20,20 #ffffffff"});
    EXPECT_EQ(panel.starting("text").size(), 3u);
    // A clip left of the layout shows nothing.
    panel.clip = RectD{-50, 0, 50, 320};
    // This clip ends at x 0, exactly where the layout begins; touching an edge does not count as
    // meeting it.
    EXPECT_TRUE(draw().empty());
}

TEST_F(MarkupDrawing, SubPageIsDrawnByItsOwnLayoutAtItsCorner) {
    start("outside", 480);
    colouredStyle();
    run("outside");
    // The text still pending has to be placed first, so that the box lands after its seven
    // characters, at 7 * 6 = 42.
    layout.flushPending();
    THTMLBox* box = layout.addBox();
    box->subLayout = new THTMLLayout;
    box->width = 100;
    box->height = 30;
    layout.placeBox(box, layout.parsePos);
    finish();
    ASSERT_EQ(box->x, 42);

    const std::string inner = "in";
    // The sub-page is a full layout and is set up by hand: profile, text, extent, a style and an
    // alignment come before its item is added, flushed and its line ended.
    THTMLLayout& sub = *box->subLayout;
    sub.setProfile(&profile);
    sub.setText(inner.data(), 2);
    sub.setExtent({100, 0});
    sub.resetGeometry();
    auto* style = new THTMLStyle(nullptr);
    style->setFont("Fixed", 12);
    style->textColor = {1, 2, 3, 255};
    sub.styles = sub.style = style;
    sub.align = new THTMLAlignNode();
    sub.addPendingItem(0, 2);
    sub.flushPending();
    sub.endLine(2);

    // The sub-page's text is drawn before the line's own. Its x is the origin plus the box's
    // corner, 10 + 42 = 52.
    EXPECT_EQ(draw({10, 20}), (Lines{"text \"in\" 52,20 Fixed 12 - #010203ff",
                                     "text \"outside\" 10,20 Fixed 12 - #102030ff"}));
    // The layout's alpha reaches the sub-page.
    layout.setAlpha(0.5f);
    draw();
    EXPECT_EQ(panel.starting("text \"in\"").front(), "text \"in\" 42,0 Fixed 12 - #01020380");
}

TEST_F(MarkupDrawing, WithoutAProfileNothingIsDrawn) {
    threeItems();
    layout.hasBackground = true;
    layout.setSelection(true, 0, 16);
    // The profile is removed once the text, the background and the selection are all in place, so
    // each of them would otherwise have something to draw.
    layout.setProfile(nullptr);
    EXPECT_TRUE(draw().empty());
}

}  // namespace
