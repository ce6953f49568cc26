// Wrapping and placement on the fixed-metrics font (size 12: 6 px a byte, lines 12 high and 14
// apart).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "richtext/tests/LayoutTestSupport.h"
#include "testing/ScopedSeam.h"

namespace {

using layout_test::FixedMetricsLayout;
using Texts = std::vector<std::string>;
using Ys = std::vector<int>;

// Lays out short texts, image boxes and tab stops on a font of known metrics and compares the
// resulting lines, items and pen positions with numbers worked out by hand. A test calls start,
// which sets the source text, the width and a first style, then queues runs or boxes, and ends
// with finish or a direct endLine or breakBlock, since runs stay pending until a line is flushed.
// The results are read from the layout's line list. The runs are ranges of one source string, so
// parsePos must move forward with them. Word wrap is not reset by start and carries over to the
// next reflow.
class LayoutWrapping : public FixedMetricsLayout {};

struct WrapCase {
    const char* label;
    // Each piece is one pending run; together they are the text.
    std::vector<std::string> runs;
    // Room in pixels. At 6 px a byte a width of 100 holds 16 bytes (96 px); a 17th would need 102.
    int width;
    bool wordWrap;
    Texts lines;
    // The top of each line, one entry per line in lines. A step is 14: the line height of 12 and a
    // gap of 2.
    Ys ys;
};

// Every case runs twice, once for each way of measuring, and must give the same lines both times.
// The expected break therefore may not depend on whether the font offers an advance table.
TEST_F(LayoutWrapping, RunsBreakIntoLines) {
    // 120 px wide, so it can never fit a line of 100. After "ab " 82 px are left, enough for 13 of
    // its bytes, yet the word is not cut there: it first moves to a line of its own and is cut
    // after 16.
    const std::string twenty = "abcdefghijklmnopqrst";
    const WrapCase cases[] = {
        {"after the last blank that fits, which stays on the line",
         {"aaaa bbbb cccc dddd"},
         100,
         true,
         {"aaaa bbbb cccc ", "dddd"},
         {0, 14}},
        {"a text that fits exactly", {"aaaa bbbbb cccc"}, 90, true, {"aaaa bbbbb cccc"}, {0}},
        {"a word wider than the line, alone: cut after 16 bytes",
         {twenty},
         100,
         true,
         {"abcdefghijklmnop", "qrst"},
         {0, 14}},
        {"the same word after other text in its run moves on",
         {"ab " + twenty},
         100,
         true,
         {"ab ", "abcdefghijklmnop", "qrst"},
         {0, 14, 28}},
        {"the same word as the next run moves on",
         {"ab ", twenty},
         100,
         true,
         {"ab ", "abcdefghijklmnop", "qrst"},
         {0, 14, 28}},
        {"back to after a tab; a word is cut only at a line start",
         {"aaaaaaaaa\tbbbbbbbbbbbb"},
         100,
         true,
         {"aaaaaaaaa\t", "bbbbbbbbbbbb"},
         {0, 14}},
        {"runs of one line share it", {"aa ", "bb ", "cc"}, 100, true, {"aa bb cc"}, {0}},
        {"word wrap off: nothing wraps",
         {twenty + " " + twenty + " " + twenty},
         100,
         false,
         {twenty + " " + twenty + " " + twenty},
         {0}},
        {"trailing blank runs are dropped at the end", {"ab", "  ", " "}, 100, true, {"ab"}, {0}},
        {"not one byte of room: an empty line, then the text is dropped",
         {"abc"},
         5,
         true,
         {"", ""},
         {0, 14}},
    };
    // With the font's advance table, and measured by the font system run by run (halving).
    struct MaybeNoTable : layout_test::FixedMetrics {
        // Switched between the two rounds; the font object itself stays the same, so the seam need
        // not be set up again.
        bool withTable = true;
        // Returning null leaves the style without charWidths, and widths must then come from
        // fontTextWidth, which this struct inherits unchanged.
        const int32_t* fontCharWidths(const TString& face, int size, const TString& style) override {
            return withTable ? FixedMetrics::fontCharWidths(face, size, style) : nullptr;
        }
    } metrics;
    // Takes the place of the fixture's own metrics for this test. It holds on to metrics, which is
    // declared before it and so is destroyed after it.
    ScopedSeam<RichTextLayoutServices> seam(metrics);
    for (const bool withTable : {true, false}) {
        // Must be set before start, because start makes the style, and the style's table is
        // fetched for it.
        metrics.withTable = withTable;
        for (const WrapCase& c : cases) {
            std::string text;
            for (const std::string& piece : c.runs) text += piece;
            // Set for every case, because start leaves the flag alone: the case with wrap off
            // would otherwise also switch it off for the cases after it.
            layout.setWordWrap(c.wordWrap);
            start(text, c.width);
            // Makes sure the round measures the way it claims to. Without this check both rounds
            // could use the table and still pass.
            ASSERT_EQ(layout.style->charWidths != nullptr, withTable);
            // The lengths of the pieces add up to the joined text, so each run begins where the
            // one before it ended.
            for (const std::string& piece : c.runs) run(static_cast<int>(piece.size()));
            finish();
            EXPECT_EQ(lineTexts(), c.lines) << c.label << (withTable ? "" : ", without a table");
            EXPECT_EQ(lineYs(), c.ys) << c.label << (withTable ? "" : ", without a table");
        }
    }
}

// An advance table with entries below 0, as a font may kern through it: "w" 10, "k" -8, the rest 6.
const int32_t* kerningWidths(const TString&, int, const TString&) {
    // Static because the caller gets a pointer that must outlive the call. The table is filled
    // afresh each time, with the two special entries written after the general 6.
    static int32_t table[256];
    for (int32_t& advance : table) advance = 6;
    table[static_cast<unsigned char>('w')] = 10;
    table[static_cast<unsigned char>('k')] = -8;
    return table;
}

// A word wider than the line is cut after the last byte whose prefix fits, even where the bytes
// after it would bring the sum back under the room.
TEST_F(LayoutWrapping, AWordIsCutWhereItsPrefixPassesTheRoom) {
    // Each text is one word without a blank, so the cut inside a word is all that is tested. In
    // "wwwk" the second byte is the last before the sum passes 25, so the line ends there and "wk"
    // (10, then 2) starts the next.
    const struct {
        bool kerning;
        const char* text;
        int width;
        Texts lines;
    } cases[] = {
        // Prefixes 10 20 30 22: the third byte passes 25, though the four together fit.
        {true, "wwwk", 25, {"ww", "wk"}},
        // 10 2 12 4 14 24 34.
        {true, "wkwkwwww", 25, {"wkwkww", "ww"}},
        // 10 20 12 4 14 24 34 26 16.
        {true, "wwkkwwwkk", 25, {"wwkkww", "wkk"}},
        // Without negative advances: 24 fits, 30 does not, inside or at the end of four bytes.
        {false, "abcdefgh", 25, {"abcd", "efgh"}},
        {false, "abcdefghij", 35, {"abcde", "fghij"}},
        {false, "abcdefghij", 60, {"abcdefghij"}},
    };
    struct MaybeKerning : layout_test::FixedMetrics {
        bool kerning = false;
        // Only the table changes. The inherited fontTextWidth would still count 6 px for "w" and
        // "k", giving "wwwk" 24 px and a single line, so the kerning cases hold only when the
        // layout adds up the table's entries.
        const int32_t* fontCharWidths(const TString& face, int size, const TString& style) override {
            return kerning ? kerningWidths(face, size, style)
                           : FixedMetrics::fontCharWidths(face, size, style);
        }
    } metrics;
    ScopedSeam<RichTextLayoutServices> seam(metrics);
    for (const auto& c : cases) {
        metrics.kerning = c.kerning;
        layOut(c.text, c.width);
        EXPECT_EQ(lineTexts(), c.lines) << c.text << " in " << c.width;
    }
}

// The first line is 15 bytes, 90 px. Its closing blank counts in the item's width, in the line's
// range and in contentWidth. Ranges are half open: the first item ends at 15 and the second starts
// at 15.
TEST_F(LayoutWrapping, LineRecordsCarryWidthsRangesAndHeights) {
    layOut("aaaa bbbb cccc dddd", 100);
    const THTMLLine* first = lineAt(0);
    const THTMLLine* second = lineAt(1);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->items->width, 90);
    EXPECT_EQ(first->items->getStart(), 0);
    EXPECT_EQ(first->items->getEnd(), 15);
    EXPECT_EQ(first->height, 12);
    EXPECT_EQ(first->textStart, 0);
    EXPECT_EQ(first->textLength, 15);
    EXPECT_EQ(second->items->x, 0);
    EXPECT_EQ(second->items->getStart(), 15);
    EXPECT_EQ(second->textLength, 4);
    EXPECT_EQ(layout.wrapWidth, 100);
    EXPECT_EQ(layout.maxWidth, 100);
    EXPECT_EQ(layout.contentWidth, 90);
    // Two lines of 12, each with its gap of 2, so the gap below the last line is counted as well.
    EXPECT_EQ(layout.contentHeight, 28);

    // Set before layOut so that the new reflow begins with it. The width passed is still 100, but
    // the room and the right edge become unbounded.
    layout.setWordWrap(false);
    layOut("aaaa bbbb cccc dddd", 100);
    EXPECT_EQ(layout.maxWidth, THTMLLayout::kUnboundedExtent);
    EXPECT_EQ(layout.rightEdge->x, THTMLLayout::kUnboundedExtent);
}

TEST_F(LayoutWrapping, RunsOfTwoSizesShareOneBaseline) {
    start("small LARGE", 200);
    run("small ");
    // Made between the two runs, so that the first keeps size 12 (ascent 9, descent 3) and the
    // second takes size 24 (ascent 18, descent 6).
    addStyle(24);
    run("LARGE");
    finish();
    const THTMLLine* line = lineAt(0);
    ASSERT_TRUE(line && line->items && line->items->next);
    const THTMLItem* small = line->items;
    const THTMLItem* large = small->next;
    EXPECT_EQ(line->height, 24);  // 18 + 6
    // The smaller item is pushed down by the difference of the ascents, 18 - 9, which puts both
    // baselines at 18. Aligning the tops would give 0 here.
    EXPECT_EQ(small->y, 9);
    EXPECT_EQ(large->y, 0);
    EXPECT_EQ(small->y + small->ascent, large->y + large->ascent);
    EXPECT_EQ(large->x, 36);
    // The line's height of 24 and the gap of 2.
    EXPECT_EQ(layout.penY, 26);
}

TEST_F(LayoutWrapping, AnEmptyLineTakesTheStyleTextHeight) {
    start("", 100);
    // Ends a line with nothing pending, so there is no item to take a height from.
    layout.endLine(0);
    addStyle(24);
    layout.endLine(0);
    const auto views = lines();
    ASSERT_EQ(views.size(), 2u);
    EXPECT_EQ(views[0].height, 12);
    // Text height is ascent + 3, here 18 + 3. Ascent and descent would give 24. At size 12 both
    // sums are 12, so only this line tells the two rules apart.
    EXPECT_EQ(views[1].height, 21);
    EXPECT_EQ(views[1].y, 14);
}

TEST_F(LayoutWrapping, AnEntityReplacementShowsItsOwnText) {
    start("a &amp; b", 100);
    run("a ");
    const TString amp("&");
    // The item covers the five source bytes from 2 to 7 but shows the one byte of amp. Its width
    // therefore is 6 rather than 30, while its end stays a source position.
    layout.addPendingItem(2, 5, &amp);
    // Moved by hand: the run helper advances parsePos itself, but a direct addPendingItem call is
    // not followed by such a step.
    layout.parsePos = 7;
    run(" b");
    finish();
    EXPECT_EQ(lineTexts(), Texts{"a & b"});
    const THTMLItem* entity = lineAt(0)->items->next;
    ASSERT_NE(entity, nullptr);
    EXPECT_TRUE(entity->ownsText);
    EXPECT_EQ(entity->width, 6);
    EXPECT_EQ(entity->getEnd(), 7);

    // A replacement is never cut: one that does not fit the rest of a line moves on whole.
    start("aaaa bbbb cccc &OElig;", 100);
    run("aaaa bbbb cccc ");
    const TString oe("OE");
    // The blank-ended text takes 90 px and "OE" 12, together 102 in a room of 100. A single "O"
    // would still fit at 96, which is what a cut would leave there.
    layout.addPendingItem(15, 7, &oe);
    finish();
    EXPECT_EQ(lineTexts(), (Texts{"aaaa bbbb cccc ", "OE"}));
}

// Adds nothing to the fixture; the separate class gives the placement tests a suite name of their
// own.
class LayoutPlacement : public FixedMetricsLayout {};

TEST_F(LayoutPlacement, AlignmentShiftsALineInsideItsGap) {
    struct Row {
        const char* align;
        int x;
    };
    // 17 bytes of 3 px: 51 px in a gap of 100.
    for (const Row& row : {Row{"left", 0}, Row{"center", 24}, Row{"right", 49}}) {
        // Size 6 gives 3 px a byte and so an odd width. Centring leaves (100 - 51) / 2 = 24 in
        // whole pixels, which shows that the half pixel is dropped.
        start("abcdefghijklmnopq", 100, 6);
        // Has to follow start, which makes a new align node and would discard an alignment set
        // earlier.
        setAlign(row.align);
        run(17);
        finish();
        ASSERT_NE(lineAt(0), nullptr);
        EXPECT_EQ(lineAt(0)->items->x, row.x) << row.align;
        EXPECT_EQ(lineAt(0)->items->width, 51) << row.align;
    }
}

TEST_F(LayoutPlacement, TextFlowsBesideAFloatingBoxUntilItsBottom) {
    start("aaaa bbbb cccc dddd eeee ffff gggg hhhh", 100);
    // Added before any text, so it takes the left of the first line and leaves 70 px beside it.
    // That holds 11 bytes: "aaaa bbbb " (10) fits and the next word does not.
    const THTMLBox* box = layout.addImageBox("pic.png", "", 0, {30, 40}, {0, 0}, "");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->x, 0);
    EXPECT_EQ(box->y, 0);
    run(39);
    finish();
    EXPECT_EQ(lineTexts(), (Texts{"aaaa bbbb ", "cccc dddd ", "eeee ffff ", "gggg hhhh"}));
    EXPECT_EQ(lineYs(), (Ys{0, 14, 28, 42}));
    std::vector<int> xs;
    for (const THTMLLine* line = layout.lines; line; line = line->next) xs.push_back(line->items->x);
    // The lines at 0, 14 and 28 begin above the box's bottom at 40 and start at x 30. The line at
    // 42 is past it and starts at 0 again.
    EXPECT_EQ(xs, (std::vector<int>{30, 30, 30, 0}));
    // Once the pen has passed the box, the right edge is the only obstacle left in the list.
    EXPECT_EQ(layout.obstacles, layout.rightEdge);
}

TEST_F(LayoutPlacement, AWordBesideABoxMovesBelowItInsteadOfBreaking) {
    start("abcdefghijklmnopqrst", 100);
    layout.addImageBox("pic.png", "", 0, {30, 40}, {0, 0}, "");
    run(20);
    finish();
    // The word needs 120 px. The 70 beside the box could hold part of it, but the layout makes
    // empty lines until the box is passed, and only at full width cuts the word after 16 bytes.
    EXPECT_EQ(lineTexts(), (Texts{"", "", "", "abcdefghijklmnop", "qrst"}));
    EXPECT_EQ(lineYs(), (Ys{0, 14, 28, 42, 56}));
}

TEST_F(LayoutPlacement, ABlockBreakMovesBelowEveryBox) {
    start("ab", 100);
    layout.addImageBox("pic.png", "", 0, {30, 40}, {0, 0}, "");
    run(2);
    layout.breakBlock();
    // The line of "ab" at 0, then empty lines at 14 and 28. The pen reaches 42, the first step of
    // 14 at or below the box's bottom at 40.
    EXPECT_EQ(lineYs(), (Ys{0, 14, 28}));
    EXPECT_EQ(layout.penY, 42);
    EXPECT_EQ(layout.obstacles, layout.rightEdge);
    EXPECT_EQ(layout.contentHeight, 42);

    // With nothing on the line and no box, a block break makes no line.
    layout.breakBlock();
    EXPECT_EQ(lines().size(), 3u);
}

TEST_F(LayoutPlacement, BoxesSitInTheFirstGapThatHoldsThem) {
    start("", 100);
    const THTMLBox* left = layout.addImageBox("a.png", "", 0, {30, 20}, {0, 0}, "");
    const THTMLBox* beside = layout.addImageBox("b.png", "", 0, {50, 20}, {0, 0}, "");
    // The first two boxes use 80 of the 100 px, too much for another 30. Both end at 20, and the
    // third goes to 28, the first line step below that, rather than to 20.
    const THTMLBox* below = layout.addImageBox("c.png", "", 0, {30, 20}, {0, 0}, "");
    ASSERT_TRUE(left && beside && below);
    EXPECT_EQ(beside->x, 30);
    EXPECT_EQ(beside->y, 0);
    // No room left on the line: the box waits for the next one with room (below the first two).
    EXPECT_EQ(below->x, 0);
    EXPECT_EQ(below->y, 28);
    EXPECT_EQ(layout.contentWidth, 80);
    EXPECT_EQ(layout.contentHeight, 48);

    // A new reflow, so that the boxes above no longer narrow the line. The right-aligned box then
    // leaves a gap from 0 to 70 for the centred one.
    start("", 100);
    setAlign("right");
    const THTMLBox* right = layout.addImageBox("a.png", "", 0, {30, 20}, {0, 0}, "");
    EXPECT_EQ(right->x, 70);
    setAlign("center");
    const THTMLBox* centred = layout.addImageBox("b.png", "", 0, {31, 20}, {0, 0}, "");
    EXPECT_EQ(centred->x, 19);  // (70 - 31) / 2 in whole pixels
}

TEST_F(LayoutPlacement, BoxSizesAndTheRoomTheyGet) {
    // The table is shared by all tests and emptied in SetUp, so a test must enter the sizes it
    // needs.
    layout_test::imageSizes()["pic.png"] = {32, 16};
    struct Row {
        const char* label;
        const char* name;
        // A side of -1 is taken from the image. In the case with one side given, 10 by -1 becomes
        // 10 by 16: the other side is not scaled to match.
        Point2I size;
        Point2I spacing;
        const char* image;
        // The width and height are the space taken, with the spacing on both sides: 32 + 2 * 5 =
        // 42 and 16 + 2 * 2 = 20. The content sizes are the image alone. Only the space is limited
        // to the room: 95 + 10 becomes 100 while the content stays 95.
        int width, height, contentWidth, contentHeight;
    };
    const Row rows[] = {
        {"the image's own size", "pic.png", {-1, -1}, {5, 2}, "pic.png", 42, 20, 32, 16},
        {"a given size", "pic.png", {10, 8}, {0, 0}, "pic.png", 10, 8, 10, 8},
        {"one side given", "pic.png", {10, -1}, {0, 0}, "pic.png", 10, 16, 10, 16},
        {"wider than the room: narrowed, the image keeps its size",
         "pic.png",
         {150, 10},
         {0, 0},
         "pic.png",
         100,
         10,
         150,
         10},
        {"narrowed with its spacing", "pic.png", {95, 10}, {5, 0}, "pic.png", 100, 10, 95, 10},
        {"no image file: no name, the space stays", "a.txt", {20, 10}, {5, 1}, "", 30, 12, 20, 10},
        {"a missing image", "none.png", {-1, -1}, {5, 0}, "none.png", 10, 0, 0, 0},
    };
    for (const Row& row : rows) {
        // A new reflow for each row, so that the box has the whole 100 px and is the head of the
        // box list.
        start("", 100);
        const THTMLBox* box = layout.addImageBox(row.name, "alt", 0, row.size, row.spacing, "id1");
        ASSERT_NE(box, nullptr) << row.label;
        EXPECT_EQ(std::string(box->image.text()), row.image) << row.label;
        EXPECT_EQ(box->width, row.width) << row.label;
        EXPECT_EQ(box->height, row.height) << row.label;
        EXPECT_EQ(box->contentWidth, row.contentWidth) << row.label;
        EXPECT_EQ(box->contentHeight, row.contentHeight) << row.label;
        EXPECT_EQ(box->alt, "alt") << row.label;
        EXPECT_EQ(box->id, "id1") << row.label;
        EXPECT_EQ(layout.boxes, box) << row.label;
    }
}

TEST_F(LayoutPlacement, TabStopsMoveThePenOncePerLine) {
    layout.setWordWrap(false);
    start("ab\tcd\tef\tgh\nxxxxxxxxxxxxxxxxxxxx\tcd\tef\nab\tcd", 0);
    // The number of stops is set first, then each stop's position by its index.
    layout.setTabStops(2);
    layout.setTabStop(0, 100);
    layout.setTabStop(1, 200);
    const auto line = [this](std::initializer_list<const char*> pieces) {
        bool first = true;
        for (const char* piece : pieces) {
            // A tab stands between two pieces. It moves the pen only; run finds the next piece by
            // searching on from parsePos, which skips the tab and newline bytes.
            if (!first) layout.advanceToTabStop();
            first = false;
            run(piece);
        }
        // The closing steps of finish without its jump to the end of the text, after which the
        // pieces of the next line could not be found.
        layout.flushPending();
        layout.endLine(layout.parsePos);
    };
    line({"ab", "cd", "ef", "gh"});
    line({"xxxxxxxxxxxxxxxxxxxx", "cd", "ef"});
    line({"ab", "cd"});
    std::vector<std::vector<int>> xs;
    for (const THTMLLine* l = layout.lines; l; l = l->next) {
        xs.emplace_back();
        for (const THTMLItem* item = l->items; item; item = item->next) xs.back().push_back(item->x);
    }
    // Each tab uses up one stop, even one already passed. On the second line the text ends at 120,
    // so the stop at 100 leaves the pen there and the next tab goes to 200. A third tab finds no
    // stop, so "gh" follows "ef" at 212. The count starts again with each line.
    EXPECT_EQ(xs, (std::vector<std::vector<int>>{{0, 100, 200, 212}, {0, 120, 200}, {0, 100}}));

    // Without stops a tab does nothing.
    layout.setTabStops(0);
    layout.penX = 30;
    layout.advanceToTabStop();
    EXPECT_EQ(layout.penX, 30);
    EXPECT_EQ(layout.nextTabStop, 0);
}

TEST_F(LayoutPlacement, NothingIsMadeWhileTheLineStartIsPastTheRightMargin) {
    start("abc", 100);
    // The right margin is an x position, not a distance from the right edge. With it at 40 and the
    // line start at 50 there is no room at all.
    layout.setRightMargin(40, false);
    layout.setLeftMargin(50, false);
    EXPECT_EQ(layout.lineStartX, 50);
    EXPECT_EQ(layout.penX, 50);
    run(3);
    EXPECT_EQ(layout.pendingItems, nullptr);
    // Null is a regular result here, so a caller must check it before using the box.
    EXPECT_EQ(layout.addImageBox("pic.png", "", 0, {10, 10}, {0, 0}, ""), nullptr);
    EXPECT_EQ(layout.boxes, nullptr);
}

TEST_F(LayoutPlacement, MarginsAndTheLineStart) {
    start("aaaa bbbb cccc", 100);
    layout.setLeftMargin(20, false);
    layout.setRightMargin(80, false);
    run(14);
    finish();
    // From 20 to 80 there are 60 px, exactly the ten bytes of "aaaa bbbb ".
    EXPECT_EQ(lineTexts(), (Texts{"aaaa bbbb ", "cccc"}));
    EXPECT_EQ(lineAt(0)->items->x, 20);
    EXPECT_EQ(lineAt(1)->items->x, 20);

    start("", 200);
    struct Row {
        const char* label;
        int value;
        bool percent;
        int leftMargin;
    };
    const Row rows[] = {
        {"pixels", 30, false, 30},
        {"percent of the wrap width", 25, true, 50},
        {"at the width: one less", 200, false, 199},
        {"beyond it", 500, true, 199},
    };
    // No start between the rows: each value replaces the margin before it instead of adding to it.
    // 25 percent of 200 is 50, and 500 percent is held to 199.
    for (const Row& row : rows) {
        layout.setLeftMargin(row.value, row.percent);
        EXPECT_EQ(layout.leftMargin, row.leftMargin) << row.label;
        EXPECT_EQ(layout.lineStartX, row.leftMargin) << row.label;
    }
    // A list indent stays when the margin changes.
    layout.setLeftMargin(10, false);
    // The indent is the distance from the margin, 60 - 10 = 50. With the margin moved to 20 the
    // line start becomes 20 + 50.
    layout.setLineStart(60);
    layout.setLeftMargin(20, false);
    EXPECT_EQ(layout.lineStartX, 70);
    layout.setRightMargin(50, true);
    EXPECT_EQ(layout.rightMargin, 100);
    // Unlike the left margin, the right one may equal the wrap width, so it is held to 200 and not
    // 199.
    layout.setRightMargin(300, false);
    EXPECT_EQ(layout.rightMargin, 200);
    // The pen never stays left of the line start; it stays where it is right of it.
    layout.penX = 150;
    layout.setLineStart(90);
    EXPECT_EQ(layout.penX, 150);
    layout.setLineStart(160);
    EXPECT_EQ(layout.penX, 160);
}

TEST_F(LayoutPlacement, ARuleLineIsAnEmptyLineOfItsKind) {
    start("ab", 100);
    run(2);
    // Called with "ab" still pending and no finish: the rule first closes the line of text, then
    // makes its own line. The kind goes back to 0 afterwards, so later lines are ordinary ones.
    layout.addRuleLine(2);
    const auto views = lines();
    ASSERT_EQ(views.size(), 2u);
    EXPECT_EQ(views[0].text, "ab");
    EXPECT_EQ(views[0].kind, 0);
    EXPECT_EQ(views[1].text, "");
    EXPECT_EQ(views[1].kind, 2);
    EXPECT_EQ(views[1].height, 12);
    EXPECT_EQ(views[1].y, 14);
    EXPECT_EQ(layout.lineKind, 0);
}

}  // namespace
