// The layout's settings, its sub-layouts and the images it waits for.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "richtext/tests/LayoutTestSupport.h"

namespace {

using layout_test::FixedMetricsLayout;

// Adds what the tests need to build trees of layouts and to see which of them a call marks dirty.
class LayoutSettings : public FixedMetricsLayout {
protected:
    // A sub-page box of `owner` holding a new layout.
    static THTMLLayout* addSubLayout(THTMLLayout& owner) {
        // The new layout hangs on the box, and the tests use the returned pointer without deleting
        // it.
        THTMLBox* box = owner.addBox();
        box->subLayout = new THTMLLayout;
        return box->subLayout;
    }
    // Clears the flag in the layouts listed and does not descend, so a test has to name each
    // sub-layout it checks afterwards.
    static void markClean(std::initializer_list<THTMLLayout*> layouts) {
        for (THTMLLayout* each : layouts) each->dirty = false;
    }
};

// A dirty layout is one whose lines have to be made again, so a setter that keeps its value, or
// changes only how the result is drawn, must leave the flag alone.
TEST_F(LayoutSettings, SettersMarkDirtyOnlyWhenTheyChangeSomething) {
    struct Row {
        const char* label;
        std::function<void(THTMLLayout&)> change;
        bool dirty;
    };
    const Row rows[] = {
        {"extent, new width",
         [](THTMLLayout& l) {
             // Lines break by the width, so 120 in place of 100 marks the layout.
             l.setExtent({120, 50});
         },
         true},
        {"extent, new height only",
         [](THTMLLayout& l) {
             // The width is still 100; a new height alone moves no line break.
             l.setExtent({100, 80});
         },
         false},
        {"word wrap, same", [](THTMLLayout& l) { l.setWordWrap(true); }, false},
        {"word wrap, changed", [](THTMLLayout& l) { l.setWordWrap(false); }, true},
        {"line spacing, same", [](THTMLLayout& l) { l.setLineSpacing(2); }, false},
        {"line spacing, changed", [](THTMLLayout& l) { l.setLineSpacing(0); }, true},
        {"syntax highlighting, changed", [](THTMLLayout& l) { l.setSyntaxHighlighting(true); }, true},
        {"profile, same", [](THTMLLayout& l) { l.setProfile(nullptr); }, false},
        {"tag filter, always", [](THTMLLayout& l) { l.setTagFilter(true, nullptr); }, true},
        {"alpha", [](THTMLLayout& l) { l.setAlpha(0.5f); }, false},
        {"selection", [](THTMLLayout& l) { l.setSelection(true, 2, 4); }, false},
        {"html compatibility, same", [](THTMLLayout& l) { l.setHtmlCompatibility(false); }, false},
        {"url base, changed", [](THTMLLayout& l) { l.setUrlBase("http://h/"); }, true},
        {"clear", [](THTMLLayout& l) { l.clear(); }, true},
    };
    for (const Row& row : rows) {
        // A new layout for each row keeps one row's change out of the next. The "same" rows pass
        // its initial values: word wrap on, line spacing 2, no profile, compatibility off.
        THTMLLayout fresh;
        fresh.setExtent({100, 50});
        // Setting the extent can mark the layout too, which would hide what the row's change does.
        fresh.dirty = false;
        row.change(fresh);
        EXPECT_EQ(fresh.dirty, row.dirty) << row.label;
    }
    THTMLLayout extent;
    extent.setExtent({100, 80});
    EXPECT_EQ(extent.wrapWidth, 100);
    EXPECT_EQ(extent.wrapHeight, 80);
}

// Lines, boxes, style and alignment go within the call itself, not at the next reflow, so nobody
// can read results that belong to the old text.
TEST_F(LayoutSettings, TextAndClearDropTheResultsAtOnce) {
    layOut("aaaa bbbb cccc dddd", 100);
    layout.addImageBox("pic.png", "", 0, {10, 10}, {0, 0}, "");
    layout.dirty = false;
    ASSERT_NE(layout.lines, nullptr);
    const std::string other = "other";
    layout.setText(other.data(), 5);
    EXPECT_TRUE(layout.dirty);
    EXPECT_EQ(layout.lines, nullptr);
    EXPECT_EQ(layout.boxes, nullptr);
    EXPECT_EQ(layout.style, nullptr);
    EXPECT_EQ(layout.align, nullptr);
    // With the boxes dropped the obstacle list starts at rightEdge again, so its head does not
    // point at one of them.
    EXPECT_EQ(layout.obstacles, layout.rightEdge);
    EXPECT_EQ(layout.textLength, 5);

    // Laid out again so that clear has lines to drop.
    layOut("aaaa", 100);
    layout.dirty = false;
    layout.clear();
    EXPECT_TRUE(layout.dirty);
    EXPECT_EQ(layout.lines, nullptr);
    EXPECT_EQ(layout.lineCount(), 0);
}

// The tree is two levels deep on one side, which shows that the value goes down through
// sub-layouts and across to siblings. Alpha moves no line, so no flag is set.
TEST_F(LayoutSettings, AlphaReachesEverySubLayoutWithoutMarking) {
    THTMLLayout* sub = addSubLayout(layout);
    THTMLLayout* subSub = addSubLayout(*sub);
    THTMLLayout* sibling = addSubLayout(layout);
    markClean({&layout, sub, subSub, sibling});
    layout.setAlpha(0.25f);
    for (const THTMLLayout* each : {&layout, sub, subSub, sibling}) {
        EXPECT_EQ(each->alpha, 0.25f);
        EXPECT_FALSE(each->dirty);
    }
}

TEST_F(LayoutSettings, CompatibilityAndUrlBaseMarkEachLayoutTheyChange) {
    THTMLLayout* changed = addSubLayout(layout);
    THTMLLayout* already = addSubLayout(layout);
    THTMLLayout* belowAlready = addSubLayout(*already);
    // Written to the member, not through the setter, so that belowAlready keeps the old value.
    already->htmlCompatibility = true;
    markClean({&layout, changed, already, belowAlready});
    layout.setHtmlCompatibility(true);
    EXPECT_TRUE(layout.dirty);
    EXPECT_TRUE(changed->dirty);
    EXPECT_TRUE(changed->getHtmlCompatibility());
    // A sub-layout that already had the value is neither marked nor descended into.
    EXPECT_FALSE(already->dirty);
    // The descent ends at a layout that needs no change, so one below it that differs keeps its
    // old setting, as here.
    EXPECT_FALSE(belowAlready->dirty);
    EXPECT_FALSE(belowAlready->htmlCompatibility);

    markClean({&layout, changed, already, belowAlready});
    // None of the four has this base yet, so the descent stops nowhere and reaches belowAlready
    // too.
    layout.setUrlBase("http://h/x/");
    for (const THTMLLayout* each : {&layout, changed, already, belowAlready}) {
        EXPECT_TRUE(each->dirty);
        EXPECT_EQ(each->getUrlBase(), "http://h/x/");
    }
}

TEST_F(LayoutSettings, AnArrivedImageMarksTheLayoutsThatShowIt) {
    start("", 200);
    layout.addImageBox("top.png", "", 0, {10, 10}, {0, 0}, "");
    THTMLLayout* sub = addSubLayout(layout);
    THTMLLayout* other = addSubLayout(layout);
    // start prepared only the outer layout; the sub-layout gets its own extent and geometry before
    // a box is placed in it.
    sub->setExtent({100, 0});
    sub->resetGeometry();
    sub->addImageBox("inner.png", "", 0, {10, 10}, {0, 0}, "");
    struct Row {
        const char* name;
        bool shown;
        bool ownerDirty, subDirty;
    };
    // An image inside a sub-layout marks its owner as well, since the box around it may change
    // size. One in the owner leaves the sub-layout alone, and an unknown name returns false and
    // marks nothing.
    const Row rows[] = {
        {"inner.png", true, true, true},
        {"top.png", true, true, false},
        {"unknown.png", false, false, false},
    };
    for (const Row& row : rows) {
        markClean({&layout, sub, other});
        EXPECT_EQ(layout.imageArrived(row.name), row.shown) << row.name;
        EXPECT_EQ(layout.dirty, row.ownerDirty) << row.name;
        EXPECT_EQ(sub->dirty, row.subDirty) << row.name;
        EXPECT_FALSE(other->dirty) << row.name;
    }
}

TEST_F(LayoutSettings, ImageNamesResolveAgainstTheUrlBase) {
    struct Row {
        const char* base;
        const char* name;
        const char* resolved;
    };
    // With a base, "../b.png" loses the file name and one folder: /x/y/a.html gives /x/b.png.
    // Without one, an image name is cut to its file name in lower case, except the gui_htmllist_
    // names, which keep their capitals.
    const Row rows[] = {
        {"http://h/x/y/a.html", "gui_htmllist_disc.png", "gui_htmllist_disc.png"},
        {"http://h/x/y/a.html", "../b.png", "http://h/x/b.png"},
        {"http://h/x/y/a.html", "/c.png", "http://h/c.png"},
        {"http://h/x/y/a.html", "#top", "#top"},
        {"", "Pics/A.PNG", "a.png"},
        {"", "gui_htmllist_Square.png", "gui_htmllist_Square.png"},
    };
    for (const Row& row : rows) {
        layout.setUrlBase(row.base);
        EXPECT_EQ(std::string(layout.resolveImageURL(row.name, true).text()), row.resolved) << row.name;
    }
    // Links keep their case.
    layout.setUrlBase("");
    EXPECT_EQ(layout.resolveImageURL("Pics/A.PNG", false), "Pics/A.PNG");
}

TEST_F(LayoutSettings, StylesOfOneFontShareOneCopyOfItsAdvances) {
    // The count covers the whole program, so the test compares against its value at the start.
    const int before = THTMLStyle::sharedAdvanceTables();
    {
        THTMLStyle base(nullptr);
        base.setFont("Fixed", 12);
        std::vector<std::unique_ptr<THTMLStyle>> pushed;
        for (int i = 0; i < 100; ++i) {
            // Each style is built on the one before it, the first on base. The vector holds
            // pointers, so its growth does not move the styles.
            pushed.push_back(std::make_unique<THTMLStyle>(i ? pushed.back().get() : &base));
            pushed.back()->setFontStyle(i % 2 ? "b" : "");  // the fixed font's bold is as wide
        }
        // One table for 101 styles: base and the hundred above it.
        EXPECT_EQ(THTMLStyle::sharedAdvanceTables(), before + 1);
        pushed.back()->setFont("Fixed", 24);
        EXPECT_EQ(THTMLStyle::sharedAdvanceTables(), before + 2);
        // Four letters of 12 pixels at size 24, of 6 at size 12: the first style keeps its table
        // while the last one changes to another.
        EXPECT_EQ(pushed.back()->getTextWidth("abcd", 4), 48);
        EXPECT_EQ(pushed.front()->getTextWidth("abcd", 4), 24);
        // Letting go of the last holder of a table frees it.
        pushed.back()->setFont("Fixed", 12);
        EXPECT_EQ(THTMLStyle::sharedAdvanceTables(), before + 1);
    }
    // The styles ended with the block, and the table they shared went with the last of them.
    EXPECT_EQ(THTMLStyle::sharedAdvanceTables(), before);
}

}  // namespace
