// Markup from other players and servers: settings and sizes that would stop the layout, make it
// run without end or overflow its arithmetic.
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>

#include "richtext/tests/LayoutTestSupport.h"
#include "testing/LogCapture.h"

namespace {

using layout_test::FixedMetricsLayout;

class LayoutFaults : public FixedMetricsLayout {};

// The pen has to go down at least one pixel a line whatever the spacing, or the search for room
// below the box would never end.
TEST_F(LayoutFaults, ANegativeLineSpacingStillMovesThePenPastABox) {
    layout.setLineSpacing(-100);
    start("abcdefghijklmnopqrst", 100);
    layout.addImageBox("pic.png", "", 0, {30, 40}, {0, 0}, "");
    run(20);
    finish();
    // Starts below zero so that the first line, at y 0, also counts as a step down.
    int previous = -1;
    int count = 0;
    for (const THTMLLine* line = layout.lines; line; line = line->next, ++count) {
        EXPECT_GT(line->y, previous);
        previous = line->y;
    }
    // One pixel a line until the box's bottom at 40, then the word cut in two.
    EXPECT_EQ(count, 42);
    EXPECT_EQ(lineAt(40)->y, 40);
    EXPECT_EQ(shown(lineAt(40)->items), "abcdefghijklmnop");
    EXPECT_EQ(shown(lineAt(41)->items), "qrst");
}

// Once kMaxLines is reached the rest of the reflow adds neither lines nor boxes, and the log gets
// one message however many lines are refused.
TEST_F(LayoutFaults, AReflowMakesAtMostItsLinesAndSaysSoOnce) {
    testing_support::LogCapture log;
    // One byte a line: 150 000 bytes would make 150 000 lines.
    const std::string text(150000, 'a');
    start(text, 6);
    run(static_cast<int>(text.size()));
    finish();
    // The text has used up the lines, so a block break, a rule and an image are each tried against
    // the full layout. None may raise the line count, log again or leave a pending item or box
    // behind.
    layout.breakBlock();
    layout.addRuleLine(2);
    run(0);
    layout.addImageBox("pic.png", "", 0, {5, 5}, {0, 0}, "");
    EXPECT_EQ(layout.lineCount(), THTMLLayout::kMaxLines);
    EXPECT_EQ(log.texts("gui").size(), 1u);
    EXPECT_EQ(layout.pendingItems, nullptr);
    EXPECT_EQ(layout.boxes, nullptr);
    // A new reflow starts counting again.
    layOut("ab", 100);
    EXPECT_EQ(layout.lineCount(), 1);
    EXPECT_EQ(lineTexts(), std::vector<std::string>{"ab"});
}

// The limit holds for each side separately and for content and outer size alike.
TEST_F(LayoutFaults, BoxSidesCountAtMost16384) {
    layout_test::imageSizes()["huge.png"] = {INT_MAX, 100000};
    layout.setWordWrap(false);
    struct Row {
        const char* label;
        const char* name;
        Point2I size;
        Point2I spacing;
        int width, height, contentWidth, contentHeight;
    };
    // A size of -1 takes the image's own, here INT_MAX by 100000 from the table above. In the
    // spacing row only the outer box reaches 16384; the picture inside keeps its 10 by 10.
    const Row rows[] = {
        {"given size", "pic.png", {100000, 20000}, {0, 0}, 16384, 16384, 16384, 16384},
        {"the image's own size", "huge.png", {-1, -1}, {0, 0}, 16384, 16384, 16384, 16384},
        {"spacing", "pic.png", {10, 10}, {INT_MAX, INT_MAX}, 16384, 16384, 10, 10},
    };
    for (const Row& row : rows) {
        start("", 0);
        const THTMLBox* box = layout.addImageBox(row.name, "", 0, row.size, row.spacing, "");
        ASSERT_NE(box, nullptr) << row.label;
        EXPECT_EQ(box->width, row.width) << row.label;
        EXPECT_EQ(box->height, row.height) << row.label;
        EXPECT_EQ(box->contentWidth, row.contentWidth) << row.label;
        EXPECT_EQ(box->contentHeight, row.contentHeight) << row.label;
    }
}

// Each row lays out a text after extreme settings; under UBSan an overflow fails the row.
TEST_F(LayoutFaults, ExtremeSizesMarginsAndStopsSaturate) {
    // setUp acts on a reflow already started, before any text is run; check sees the layout after
    // the text and a closing rule line.
    struct Row {
        const char* label;
        int width;
        std::function<void(THTMLLayout&)> setUp;
        std::function<void(const THTMLLayout&)> check;
    };
    const Row rows[] = {
        {"tab stop at INT_MAX", 100,
         [](THTMLLayout& l) {
             l.setTabStops(2);
             l.setTabStop(0, INT_MAX);
             l.setTabStop(1, INT_MIN);
             l.advanceToTabStop();
             l.advanceToTabStop();
         },
         [](const THTMLLayout& l) { EXPECT_EQ(l.lines->next->items->x, 0); }},
        {"left margin INT_MAX", 100, [](THTMLLayout& l) { l.setLeftMargin(INT_MAX, false); },
         [](const THTMLLayout& l) { EXPECT_EQ(l.lineStartX, 99); }},
        {"left margin INT_MIN", 100, [](THTMLLayout& l) { l.setLeftMargin(INT_MIN, false); },
         [](const THTMLLayout& l) {
             // The left margin has an upper bound, the width less one (99 in the row above), but
             // no lower one: INT_MIN reaches the line start and the first item unchanged.
             EXPECT_EQ(l.lineStartX, INT_MIN);
             EXPECT_EQ(l.lines->items->x, INT_MIN);
         }},
        {"left margin INT_MIN then INT_MAX percent", INT_MAX,
         [](THTMLLayout& l) {
             l.setLeftMargin(INT_MIN, false);
             // A line start that no int can hold; the percentage margin after it must still end at
             // its usual bound.
             l.setLineStart(INT64_MIN);
             l.setLeftMargin(INT_MAX, true);
         },
         [](const THTMLLayout& l) { EXPECT_EQ(l.leftMargin, INT_MAX - 1); }},
        {"percentages of an INT_MAX width", INT_MAX,
         [](THTMLLayout& l) {
             l.setLeftMargin(INT_MAX, true);
             l.setRightMargin(INT_MAX, true);
         },
         [](const THTMLLayout& l) {
             // INT_MAX percent of INT_MAX is about 4.6e16, far outside an int. The left margin
             // stops at the width less one, the right margin at INT_MAX itself.
             EXPECT_EQ(l.leftMargin, INT_MAX - 1);
             EXPECT_EQ(l.rightMargin, INT_MAX);
         }},
        {"negative percentages", INT_MAX, [](THTMLLayout& l) { l.setRightMargin(INT_MIN, true); },
         [](const THTMLLayout& l) {
             EXPECT_EQ(l.rightMargin, INT_MIN);
             EXPECT_EQ(l.lines->items, nullptr);
         }},
        {"line spacing INT_MAX", 100, [](THTMLLayout& l) { l.lineSpacing = INT_MAX; },
         [](const THTMLLayout& l) {
             // The step from the first line would pass INT_MAX, so the second line and the pen
             // after it both stay there.
             EXPECT_EQ(l.lines->next->y, INT_MAX);
             EXPECT_EQ(l.penY, INT_MAX);
         }},
        {"line spacing INT_MIN", 100, [](THTMLLayout& l) { l.lineSpacing = INT_MIN; },
         [](const THTMLLayout& l) { EXPECT_EQ(l.lines->next->y, 1); }},
        {"pen at INT_MAX", INT_MAX, [](THTMLLayout& l) { l.penX = INT_MAX - 1; },
         [](const THTMLLayout& l) { EXPECT_EQ(l.contentWidth, INT_MAX - 1); }},
        {"box of INT_MAX spacing at INT_MAX", INT_MAX,
         [](THTMLLayout& l) {
             // Across, the box fits: INT_MAX - 20000 plus the capped 16384 is INT_MAX - 3616.
             // Down, any height passes the end, so contentHeight has to saturate.
             l.penY = INT_MAX;
             l.penX = INT_MAX - 20000;
             l.addImageBox("pic.png", "", 0, {-1, -1}, {INT_MAX, INT_MAX}, "");
         },
         [](const THTMLLayout& l) {
             EXPECT_EQ(l.contentHeight, INT_MAX);
             EXPECT_EQ(l.boxes->width, 16384);
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        // Two rows write lineSpacing directly, so each row begins again from 2, the value of a new
        // layout.
        layout.lineSpacing = 2;
        start("aaaa bbbb cccc dddd eeee", row.width);
        row.setUp(layout);
        // All 24 bytes of the text. At 6 pixels each they need 144, which makes a second line at
        // width 100 and none at INT_MAX.
        run(24);
        finish();
        layout.addRuleLine(2);
        // The checks follow layout.lines without testing it, so a row without lines must stop
        // here.
        ASSERT_NE(layout.lines, nullptr);
        row.check(layout);
    }
}

}  // namespace
