// Markup from other players and servers that would make the stacks, the sub-pages or the scan for a
// tag's ">" grow without end. Memory is ASan's to watch; nothing here is timed.
#include <gtest/gtest.h>

#include <string>

#include "graphics/TDrawingPanelPort.h"
#include "graphics/TPanelInterface.h"
#include "richtext/tests/MarkupTestSupport.h"

namespace {

using markup_test::MarkupLayout;

class MarkupFaults : public MarkupLayout {
protected:
    std::string repeated(const std::string& piece, int times) {
        std::string text;
        text.reserve(piece.size() * static_cast<size_t>(times));
        for (int i = 0; i < times; ++i) text += piece;
        return text;
    }
    // Reflowed at two widths, drawn into a small software panel and asked the three hit tests.
    void parseDrawAndTouch(const std::string& markup) {
        for (const int width : {64, 400}) {
            parse(markup, width);
            TDrawingPanelPixelBuffer panel(nullptr, 64, 64, 2, 0);
            TPanelInterface* saved = currentDrawingPanel();
            setCurrentDrawingPanel(&panel);
            layout.render(Point2I{0, 0});
            setCurrentDrawingPanel(saved);
            for (const Point2I point : {Point2I{0, 0}, Point2I{30, 20}, Point2I{5000, 100000}}) {
                layout.getTextPosAt(point);
                layout.findItemAt(point);
                layout.findBoxAt(point);
            }
        }
    }
};

TEST_F(MarkupFaults, AStyleOrAlignmentPushPastTheStacksCapActsAsIfAbsent) {
    // The base, "i" and 254 "b" fill the 256 entries; 254 closings then leave "i" alone.
    parse("<i>" + repeated("<b>", 300) + repeated("</b>", 254) + "x");
    EXPECT_EQ(describe(), "x{i}");
    parse(repeated("<b>", 300) + "x");
    EXPECT_EQ(styleDepth(findItem("x")->style), 256);
    // A heading past the cap neither breaks the block nor changes the font.
    parse(repeated("<spush>", 255) + "a<h1>x");
    EXPECT_EQ(describe(), "ax");
    EXPECT_EQ(findItem("x")->style->fontSize, 10);

    // The base, the centred node and 254 right-aligned ones; 254 closings leave the centre.
    parse("<p align=center>" + repeated("<p align=right>", 300) + repeated("</p>", 254) + "x");
    EXPECT_EQ(findItem("x")->x, (400 - 5) / 2);
    // An aligned image past the cap is not placed.
    layout_test::imageSizes()["a.png"] = {10, 10};
    parse(repeated("<just:right>", 255) + "<img src=a.png align=center><img src=a.png>");
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_EQ(boxes()[0]->x, 400 - 20);
}

TEST_F(MarkupFaults, AListPastTheCapActsAsIfAbsent) {
    layout.setWordWrap(false);
    parse(repeated("<ul>", 300) + "<li>x" + repeated("</ul>", 10));
    // 256 lists: each made one line ("ul" ends one), the rest made none.
    EXPECT_EQ(boxes().size(), 1u);
    EXPECT_EQ(boxes()[0]->x, 256 * 50);
    EXPECT_LE(layout.lineCount(), 256 * 2 + 30);
}

TEST_F(MarkupFaults, HugeDocumentsReflowDrawAndHitTestInBoundedMemory) {
    const std::string documents[] = {
        repeated("<b>", 100000) + "x",
        repeated("<ul>", 100000) + "<li>x",
        repeated("<div style=\"width:20px\">a<span style=\"width:10px\">b", 20000) +
            repeated("</span></div>", 20000),
        // 10 000 small sub-pages, each a layout with a kilobyte of records.
        repeated("<div style=\"width:20px\"><span style=\"width:10px\">b</span>c</div>", 5000),
        repeated("<p align=right>", 100000) + repeated("<dd>", 100000) + "x",
    };
    for (const std::string& document : documents) parseDrawAndTouch(document);
    SUCCEED();
}

TEST_F(MarkupFaults, ManyAngleBracketsWithoutACloseAreText) {
    // Each "<" looks for its ">" once, not once per "<" (a 100 000-byte line of them).
    const std::string text = repeated("<", 100000) + ">x";
    parse(text);
    std::string shown;
    for (const auto& item : items()) shown += item.text;
    EXPECT_EQ(shown, text);
    parse(repeated("<b", 50000) + "<b>x");
    EXPECT_NE(findItem("x"), nullptr);
}

}  // namespace
