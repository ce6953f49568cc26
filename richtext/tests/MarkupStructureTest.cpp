// Lists and their bullets, links and anchors, images and styled sub-pages, seen through the
// layout's boxes, items and links (fixed-metrics font, 5 px a byte, 400 px wide).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "richtext/tests/MarkupTestSupport.h"

namespace {

using markup_test::MarkupLayout;

// Parses short markup strings and checks the boxes, items, links and anchors that the layout
// builds from them. SetUp() registers image sizes first, because the expected positions and widths
// are worked out from 8x8 bullets and a 32x32 a.png. A test then calls parse() and reads the
// result through boxes(), findItem(), describe() or the layout's own lists. Settings on the layout
// are made before the parse that should show them, and lookups are repeated after every new parse.
class MarkupStructure : public MarkupLayout {
protected:
    void SetUp() override {
        MarkupLayout::SetUp();
        for (const char* type : {"disc", "circle", "square"})
            layout_test::imageSizes()[std::string("gui_htmllist_") + type + ".png"] = {8, 8};
        layout_test::imageSizes()["a.png"] = {32, 32};
    }
    // Reads the bullet types back from the image names: "gui_htmllist_disc.png" loses its 13-byte
    // prefix and the 4 bytes of ".png", which leaves "disc". Other images are passed over, and the
    // order is that of boxes().
    std::vector<std::string> bulletTypes() const {
        std::vector<std::string> types;
        for (const THTMLBox* box : boxes()) {
            std::string name = box->image.text();
            const std::string prefix = "gui_htmllist_";
            // Searching backwards from position 0 can only match at the start, so this is a prefix
            // test.
            if (name.rfind(prefix, 0) == 0)
                types.push_back(name.substr(prefix.size(), name.size() - prefix.size() - 4));
        }
        return types;
    }
};

using Types = std::vector<std::string>;

// An item outside a list gets a square. Without a type, depths one to three give disc, circle and
// square, and deeper lists stay square. A type of circle holds at every depth, while "Disc" on a
// second-level list still gives that depth's circle.
TEST_F(MarkupStructure, BulletsByListTypeAndDepth) {
    const struct {
        const char* markup;
        Types types;
    } cases[] = {
        {"<li>a", {"square"}},
        {"<ul><li>a<ul><li>b<ul><li>c<ul><li>d", {"disc", "circle", "square", "square"}},
        {"<ol><li>a<ol><li>b<ol><li>c", {"disc", "circle", "square"}},
        {"<ul type=circle><li>a<ul type=circle><li>b<ul type=circle><li>c", {"circle", "circle", "circle"}},
        {"<ul type=square><li>a<ul type=Disc><li>b", {"square", "circle"}},
        {"<ul><li>a</ul><li>b", {"disc", "square"}},
    };
    for (const auto& row : cases) {
        parse(row.markup);
        EXPECT_EQ(bulletTypes(), row.types) << row.markup;
    }
}

TEST_F(MarkupStructure, ABulletIsABoxAtTheItemsStartIndented50PerDepth) {
    parse("<ul><li>a<ul><li>b</ul><li>c</ul>d<dd>e</dd>f");
    const std::vector<const THTMLBox*> bullets = boxes();
    // The loop below indexes bullets by row, so a wrong count has to stop the test here.
    ASSERT_EQ(bullets.size(), 3u);
    const struct {
        const char* text;
        int bulletX;
    } rows[] = {{"a", 50}, {"b", 100}, {"c", 50}};
    for (size_t i = 0; i < 3; ++i) {
        const THTMLItem* item = findItem(rows[i].text);
        ASSERT_NE(item, nullptr) << rows[i].text;
        EXPECT_EQ(bullets[i]->x, rows[i].bulletX) << rows[i].text;
        EXPECT_EQ(bullets[i]->width, 8);
        // The text starts right after the 8 px bullet: "a" at 58, "b" at 108, and "c" at 58 again
        // once the inner list is closed.
        EXPECT_EQ(item->x, rows[i].bulletX + 8) << rows[i].text;
    }
    EXPECT_EQ(findItem("d")->x, 0);
    // "dd" indents by the same 50 as a list but adds no bullet, which is why three boxes were
    // expected above.
    EXPECT_EQ(findItem("e")->x, 50);
    EXPECT_EQ(findItem("f")->x, 0);
    // A closing tag ends the first list of its kind and every list inside it.
    parse("<ul><ol><ul>a</ul>b</ul>c");
    // Three open lists give 150. The first "/ul" ends only the innermost one, leaving 100; the
    // second finds the outer "ul" and takes the "ol" inside it along, back to 0.
    EXPECT_EQ(findItem("a")->x, 150);
    EXPECT_EQ(findItem("b")->x, 100);
    EXPECT_EQ(findItem("c")->x, 0);
    // With no "ol" open, the closing tag finds no list of its kind and ends them all.
    parse("<ul><ul>a</ol>b");
    EXPECT_EQ(findItem("b")->x, 0);
}

TEST_F(MarkupStructure, LinksAndAnchors) {
    parse("<a href=gamelink:3>x</a>y<a href=\"page 2\">z</a><a name=top>a<br><a name=top>b<a name=end>");
    ASSERT_NE(layout.links, nullptr);
    // New links go to the front of the list, so the head is the link parsed last and next leads to
    // the earlier one.
    const THTMLLink* second = layout.links;
    const THTMLLink* first = second->next;
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->next, nullptr);
    EXPECT_TRUE(first->gameLink);
    EXPECT_EQ(first->hrefStart, static_cast<int>(source_.find("gamelink")));
    // The href is kept as an offset and a length into the source. "gamelink:3" counts its prefix,
    // hence 10; for a quoted value the quotes are left out.
    EXPECT_EQ(first->hrefLength, 10);
    EXPECT_FALSE(second->gameLink);
    EXPECT_EQ(source_.substr(second->hrefStart, second->hrefLength), "page 2");
    EXPECT_EQ(second->layout, &layout);
    EXPECT_EQ(findItem("x")->link, first);
    EXPECT_EQ(findItem("y")->link, nullptr);
    EXPECT_EQ(findItem("z")->link, second);
    std::vector<std::pair<std::string, int>> anchors;
    for (const THTMLAnchor* anchor = layout.anchors; anchor; anchor = anchor->next)
        anchors.emplace_back(anchor->name.text(), anchor->y);
    // Anchors also come newest first. The second "top" adds no entry, so the name keeps the y of
    // its first use, 0, while "end" lies on the second line at 11.
    EXPECT_EQ(anchors, (std::vector<std::pair<std::string, int>>{{"end", 11}, {"top", 0}}));
}

TEST_F(MarkupStructure, Images) {
    // Without a source there is no box, even when a width is given, and the texts on both sides
    // join up.
    parse("<img>a<img width=5>b");
    EXPECT_TRUE(boxes().empty());
    EXPECT_EQ(describe(), "ab");

    parse("<a href=x><img src=a.png width=64 height=16 alt=pic id=p1></a>");
    ASSERT_EQ(boxes().size(), 1u);
    const THTMLBox* box = boxes()[0];
    // The default hspace of 5 counts on both sides: 64 + 2 * 5 = 74. The height of 16 gets nothing
    // added.
    EXPECT_EQ(box->width, 74);
    EXPECT_EQ(box->height, 16);
    EXPECT_EQ(box->contentWidth, 64);
    EXPECT_EQ(box->hspace, 5);
    EXPECT_EQ(box->alt, "pic");
    EXPECT_EQ(box->id, "p1");
    EXPECT_EQ(box->link, layout.links);

    parse("<img src=a.png hspace=1 vspace=2>");
    // Without a width or height the image's own 32x32 is used: 32 + 2 * 1 = 34 and 32 + 2 * 2 =
    // 36.
    EXPECT_EQ(boxes()[0]->width, 34);
    EXPECT_EQ(boxes()[0]->height, 36);

    // Aligned right at the edge; the alignment is gone again for the text after it.
    parse("<img src=a.png width=20 height=10 align=right>b");
    // The box is 20 + 2 * 5 = 30 wide, so it starts at 370.
    EXPECT_EQ(boxes()[0]->x, 400 - 30);
    EXPECT_EQ(findItem("b")->x, 0);
}

TEST_F(MarkupStructure, StyledDivsAndSpansBecomeSubPages) {
    // The style is read despite the capital and the spaces around its names and values. Floating
    // right puts the 100 px page at 400 - 100 = 300.
    parse("a<div style=\" Width : 100px ; float:right\" id=side>in <b>bold</b></div>out");
    ASSERT_EQ(boxes().size(), 1u);
    const THTMLBox* page = boxes()[0];
    ASSERT_NE(page->subLayout, nullptr);
    EXPECT_EQ(page->width, 100);
    EXPECT_EQ(page->x, 300);
    EXPECT_EQ(page->y, 0);
    // One line of 9 and the page's line spacing of 1.
    EXPECT_EQ(page->height, 10);
    EXPECT_EQ(page->id, "side");
    EXPECT_EQ(describe(*page->subLayout), "in bold{b}");
    // The page's text points into the owner's text instead of holding a copy, so that text has to
    // outlive the page.
    EXPECT_EQ(page->subLayout->text, layout.text + source_.find("in"));
    EXPECT_EQ(page->subLayout->lineSpacing, 1);
    EXPECT_EQ(describe(), "aout");
    // Only the 5 px of "a" come before "out"; the floated page takes no room at the line's start.
    EXPECT_EQ(findItem("out")->x, 5);

    parse("<div style=\"height:30px\">in</div>");
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_EQ(boxes()[0]->height, 30);
    // Without a width the page shrinks to its content, two bytes of 5 px.
    EXPECT_EQ(boxes()[0]->width, 10);

    // The box takes at most the room left of the line; the page keeps its own width.
    parse("<lmargin:350><span style=\"width:100px\">in</span>");
    ASSERT_EQ(boxes().size(), 1u);
    // The left margin of 350 leaves 400 - 350 = 50.
    EXPECT_EQ(boxes()[0]->width, 50);
    EXPECT_EQ(boxes()[0]->subLayout->wrapWidth, 100);

    layout.setLineSpacing(0);
    parse("<span style=\"width:40px\">in</span>");
    EXPECT_EQ(boxes()[0]->subLayout->lineSpacing, 0);
    // Puts the spacing back, since the layout keeps it for the parses that follow.
    layout.setLineSpacing(2);

    // No room: no page, and its content is lost.
    parse("<rmargin:0><div style=\"width:100px\">in</div>");
    EXPECT_TRUE(boxes().empty());

    // An empty or unstyled one makes none.
    parse("<div style=\"width:10px\"></div><div>a</div>");
    EXPECT_TRUE(boxes().empty());
    EXPECT_EQ(describe(), "a");
}

TEST_F(MarkupStructure, ASubPageReadsItsContentAsItsOwnerDoes) {
    const std::string markup = "<span style=\"width:200px\">a&amp;<b>b</b>\nc</span>";
    parse(markup);
    // The page decodes the entity and breaks at the line feed. After the two settings below, the
    // same markup keeps "&amp;" as written and no longer breaks there.
    EXPECT_EQ(describe(*boxes()[0]->subLayout), "a&b{b}|c");
    layout.setTagFilter(true, &allowed, false);
    layout.setHtmlCompatibility(true);
    parse(markup);
    const THTMLLayout& page = *boxes()[0]->subLayout;
    EXPECT_EQ(describe(page), "a&amp;b{b}c");
    // The page works with the owner's profile and tag list themselves, as the equal pointers show.
    EXPECT_EQ(page.profile, &profile);
    EXPECT_EQ(page.allowedTags, &allowed);
    EXPECT_FLOAT_EQ(page.alpha, 1.0f);
}

TEST_F(MarkupStructure, AStyledDivInsideAStyledDivEndsAtTheFirstClosingDiv) {
    parse("<div style=\"width:100px\">a<div style=\"width:50px\">b</div>c</div>d");
    ASSERT_EQ(boxes().size(), 1u);
    // The outer page's content stops before the first "/div", so the inner div has no closing tag
    // within it. It makes no box and "b" shows up nowhere, while "c" already belongs to the owner.
    EXPECT_EQ(describe(*boxes()[0]->subLayout), "a");
    EXPECT_TRUE(boxes()[0]->subLayout->boxes == nullptr);
    EXPECT_EQ(describe(), "cd");
    // A span inside a div is a page inside a page.
    parse("<div style=\"width:100px\">a<span style=\"width:50px\">b</span>c</div>");
    ASSERT_EQ(boxes().size(), 1u);
    const THTMLLayout* outer = boxes()[0]->subLayout;
    // The closing tags differ here, so the div runs on to its own end and "b" appears only in the
    // inner page.
    EXPECT_EQ(describe(*outer), "ac");
    ASSERT_NE(outer->boxes, nullptr);
    EXPECT_EQ(describe(*outer->boxes->subLayout), "b");
}

}  // namespace
