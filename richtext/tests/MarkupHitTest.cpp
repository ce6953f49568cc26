// The hit tests on layouts built through the layout's own operations on the fixed-metrics font
// (size 12: advance 6, line height 12, a band of 14 with the line spacing 2): the source position,
// the item and the box under a point, sub-pages, and a dirty layout reflowing first.
#include <gtest/gtest.h>

#include <list>
#include <string>

#include "richtext/tests/MarkupDrawingSupport.h"

namespace {

using markup_drawing_test::MarkupDrawingFixture;

class MarkupHit : public MarkupDrawingFixture {
protected:
    // "Hello world\nnext" behind a left margin of 20: line 0 holds "Hello " (x 20, width 36) and
    // "world" (x 56, width 30), line 1 (y 14) holds "next" (x 20) from byte 12.
    void twoLines() {
        start("Hello world\nnext", 480);
        colouredStyle();
        layout.setLeftMargin(20, false);
        run("Hello ");
        run("world");
        layout.flushPending();
        layout.endLine(12);
        run("next");
        finish();
        settle();
    }
    // The results as they stand answer: no reflow.
    void settle() { layout.dirty = false; }

    // A box of the layout (or a sub-layout) at its rectangle, with an id.
    static THTMLBox* boxAt(THTMLLayout& owner, RectI r, const char* id = "") {
        THTMLBox* box = owner.addBox();
        box->x = r.x;
        box->y = r.y;
        box->width = r.width;
        box->height = r.height;
        box->id = id;
        return box;
    }
    // A sub-page box whose layout holds `text` as one item at (0, 0) on a line of its own.
    THTMLBox* subPageAt(RectI r, const std::string& text, const char* id = "") {
        THTMLBox* box = boxAt(layout, r, id);
        box->subLayout = new THTMLLayout;
        THTMLLayout& sub = *box->subLayout;
        subTexts_.push_back(text);
        const std::string& kept = subTexts_.back();
        sub.setText(kept.data(), static_cast<int>(kept.size()));
        sub.setExtent({r.width, 0});
        sub.resetGeometry();
        auto* style = new THTMLStyle(nullptr);
        style->setFont("Fixed", 12);
        sub.styles = sub.style = style;
        sub.align = new THTMLAlignNode();
        sub.addPendingItem(0, static_cast<int>(kept.size()));
        sub.flushPending();
        sub.endLine(static_cast<int>(kept.size()));
        sub.dirty = false;
        return box;
    }
    static THTMLLink* linkOf(THTMLLayout& owner) { return owner.addLinkRecord(); }
    static std::string shownText(const THTMLItem* item) {
        return item ? std::string(item->shownCharacters(), static_cast<size_t>(item->shownLength()))
                    : "(null)";
    }

    std::list<std::string> subTexts_;
};

TEST_F(MarkupHit, TextPositionUnderAPoint) {
    twoLines();
    struct Row {
        const char* name;
        Point2I point;
        int position;
    } rows[] = {
        {"left of a line's first item: its start", {0, 5}, 0},
        {"inside an item: the bytes that fit", {35, 5}, 2},
        {"at an item's left edge", {56, 5}, 6},
        {"in an item's last pixel", {85, 5}, 10},
        {"right of the last item: the item's end", {300, 5}, 11},
        {"above the first line: its text start", {30, -5}, 0},
        {"in the line spacing under a line", {30, 13}, 1},
        {"the next line, left of its item", {0, 14}, 12},
        {"the next line, right of its item", {300, 27}, 16},
        {"just below every line: the text's length", {30, 28}, 16},
        {"far below", {0, 100000}, 16},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(layout.getTextPosAt(row.point), row.position);
    }
}

TEST_F(MarkupHit, OwnTextItemsAndEmptyLinesAnswerTheirStart) {
    // "a", the entity "&amp;" shown as "&" (x 6), "b" (x 12); then an empty line (y 14) from
    // byte 7 and "c" on the line after it.
    start("a&amp;b\n\nc", 480);
    colouredStyle();
    run("a");
    const TString amp("&");
    layout.addPendingItem(1, 5, &amp);
    layout.parsePos = 6;
    run("b");
    layout.flushPending();
    layout.endLine(8);
    layout.endLine(9);
    run("c");
    finish();
    settle();
    EXPECT_EQ(layout.getTextPosAt({11, 5}), 1);
    EXPECT_EQ(layout.getTextPosAt({12, 5}), 6);
    EXPECT_EQ(layout.getTextPosAt({100, 5}), 7);
    EXPECT_EQ(layout.getTextPosAt({100, 20}), 8);
    EXPECT_EQ(layout.getTextPosAt({0, 30}), 9);
}

TEST_F(MarkupHit, BelowEveryLineOrWithoutLinesTheAnswerIsTheTextLength) {
    // An empty text still has its one empty line: on it and below it the answer is 0.
    start("", 480);
    colouredStyle();
    finish();
    settle();
    ASSERT_EQ(lines().size(), 1u);
    EXPECT_EQ(layout.getTextPosAt({0, 5}), 0);
    EXPECT_EQ(layout.getTextPosAt({0, 50}), 0);

    // A layout that was never laid out (no profile) has no lines: the end of its text, and no
    // item or box anywhere.
    const std::string text = "abc";
    THTMLLayout bare;
    bare.setText(text.data(), 3);
    EXPECT_EQ(bare.getTextPosAt({0, 0}), 3);
    EXPECT_EQ(bare.getTextPosAt({-5, -5}), 3);
    EXPECT_EQ(bare.findItemAt({0, 0}), nullptr);
    EXPECT_EQ(bare.findBoxAt({0, 0}), nullptr);
}

TEST_F(MarkupHit, PointOverASubPageMapsToTheLineBesideIt) {
    twoLines();
    subPageAt({200, 0, 100, 40}, "inner");
    EXPECT_EQ(layout.getTextPosAt({210, 5}), 11);
    EXPECT_EQ(layout.getTextPosAt({210, 20}), 16);
}

TEST_F(MarkupHit, ItemUnderAPointLooksIntoSubPagesFirst) {
    twoLines();
    // Over line 0's right end; its item "inner" covers x 200 to 230 there.
    subPageAt({200, 0, 100, 40}, "inner");
    // A sub-page laid over the words of line 0 wins over them.
    subPageAt({50, 0, 20, 14}, "ov");
    struct Row {
        const char* name;
        Point2I point;
        const char* item;
    } rows[] = {
        {"left of the first item", {0, 5}, "(null)"},
        {"in the first item", {25, 5}, "Hello "},
        {"in the second item", {85, 5}, "world"},
        {"right of every item", {86, 5}, "(null)"},
        {"in the line spacing", {25, 13}, "Hello "},
        {"on the next line", {25, 14}, "next"},
        {"below every line", {25, 28}, "(null)"},
        {"in a sub-page's item", {210, 5}, "inner"},
        {"right of a sub-page's item, over no outer item", {240, 5}, "(null)"},
        {"a sub-page over an outer item", {55, 5}, "ov"},
        {"beside that sub-page's item, inside it", {63, 5}, "world"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(shownText(layout.findItemAt(row.point)), row.item);
    }
}

TEST_F(MarkupHit, BoxUnderAPointPrefersLinkedOrNamedBoxesInsideSubPages) {
    start("x", 480);
    colouredStyle();
    finish();
    THTMLBox* page = subPageAt({200, 0, 100, 40}, "", "page");
    THTMLLayout& sub = *page->subLayout;
    THTMLBox* linked = boxAt(sub, {10, 5, 20, 20});
    linked->link = linkOf(sub);
    THTMLBox* plain = boxAt(sub, {50, 5, 20, 20});
    // Reaches past the page's right edge.
    THTMLBox* overhanging = boxAt(sub, {90, 5, 40, 20});
    THTMLBox* named = boxAt(sub, {10, 30, 5, 5}, "inner");
    THTMLBox* image = boxAt(layout, {0, 50, 30, 30});
    settle();
    struct Row {
        const char* name;
        Point2I point;
        THTMLBox* box;
    } rows[] = {
        {"a linked image inside a named page", {215, 10}, linked},
        {"a named box inside a named page", {212, 32}, named},
        {"a plain box inside a named page: the page", {255, 10}, page},
        {"the page beside its boxes", {280, 10}, page},
        {"a plain inner box outside its page's box", {310, 10}, overhanging},
        {"an image of the layout", {10, 60}, image},
        {"its far corner is outside", {30, 80}, nullptr},
        {"nothing", {100, 100}, nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(layout.findBoxAt(row.point), row.box);
    }
    // Without an id of its own, the page gives way to any box inside it.
    page->id = "";
    EXPECT_EQ(layout.findBoxAt({255, 10}), plain);
}

TEST_F(MarkupHit, DirtyLayoutReflowsBeforeItAnswers) {
    // "xy" behind a left margin of 200, and a box at the corner. A reflow lays the text out
    // anew from the left with no box, so every answer below changes once it has run.
    start("xy", 480);
    colouredStyle();
    layout.setLeftMargin(200, false);
    run("xy");
    boxAt(layout, {0, 0, 50, 50});
    finish();
    settle();
    ASSERT_NE(layout.findItemAt({205, 5}), nullptr);
    ASSERT_NE(layout.findBoxAt({10, 10}), nullptr);
    ASSERT_EQ(layout.getTextPosAt({205, 5}), 0);

    layout.markDirty();
    EXPECT_EQ(layout.getTextPosAt({205, 5}), 2);
    EXPECT_FALSE(layout.dirty);
    layout.markDirty();
    EXPECT_EQ(layout.findItemAt({205, 5}), nullptr);
    layout.markDirty();
    EXPECT_EQ(layout.findBoxAt({10, 10}), nullptr);
}

}  // namespace
