// The layout on a real font file (the font package's DejaVu Sans through fontconfig): only
// relations hold across font versions, so these rows check where lines break and where baselines
// meet, not pixel values. And the style's advances outlive the font system's sweep of idle fonts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/THashList.h"
#include "graphics/FrameTime.h"
#include "graphics/TFont.h"
#include "richtext/LayoutServices.h"
#include "richtext/THTMLLayout.h"
#include "testing/ScopedSeam.h"

namespace {

const char* const kFace = "DejaVu Sans";
const std::string kProse =
    "Marked-up text from a server wraps at the blanks between its words, and every line but the last "
    "keeps its blank at the end. ";

class LayoutRealFont : public ::testing::Test {
protected:
    void SetUp() override {
        savedLookup_ = systemFontLookup;
        savedFrameTime_ = frameTime;
        systemFontLookup = findSystemFontFile;
        clearFonts();
        frameTime = 1000.0;
    }
    void TearDown() override {
        clearFonts();
        systemFontLookup = savedLookup_;
        frameTime = savedFrameTime_;
    }
    THTMLStyle* addStyle(THTMLLayout& layout, int size) {
        auto* style = new THTMLStyle(nullptr);
        style->setFont(kFace, size);
        style->nextStyle = layout.styles;
        layout.styles = style;
        layout.style = style;
        return style;
    }
    void start(THTMLLayout& layout, const std::string& text, int width) {
        layout.setText(text.data(), static_cast<int>(text.size()));
        layout.setExtent({width, 0});
        layout.resetGeometry();
        layout.align = new THTMLAlignNode();
    }
    static void finish(THTMLLayout& layout) {
        layout.parsePos = layout.textLength;
        layout.trimTrailingBlanks();
        layout.flushPending();
        layout.endLine(layout.parsePos);
    }
    static std::vector<std::string> lineTexts(const THTMLLayout& layout) {
        std::vector<std::string> texts;
        for (const THTMLLine* line = layout.lines; line; line = line->next) {
            texts.emplace_back();
            for (const THTMLItem* item = line->items; item; item = item->next) {
                texts.back().append(item->shownCharacters(), static_cast<size_t>(item->shownLength()));
            }
        }
        return texts;
    }

    ScopedSeam<RichTextLayoutServices> services_;

private:
    SystemFontLookup savedLookup_ = nullptr;
    double savedFrameTime_ = 0;
};

TEST_F(LayoutRealFont, ProseWrapsAtBlanksWithinTheWidth) {
    THTMLLayout layout;
    const std::string text = kProse + kProse;
    start(layout, text, 180);
    const THTMLStyle* style = addStyle(layout, 12);
    ASSERT_NE(style->charWidths, nullptr) << "the font did not load";
    ASSERT_GT(style->ascent, 0);
    layout.addPendingItem(0, static_cast<int>(text.size()));
    finish(layout);

    const auto texts = lineTexts(layout);
    ASSERT_GE(texts.size(), 4u);
    std::string joined;
    for (size_t i = 0; i < texts.size(); ++i) {
        joined += texts[i];
        const int width = style->getTextWidth(texts[i].data(), static_cast<int>(texts[i].size()));
        EXPECT_LE(width, 180) << texts[i];
        if (i + 1 < texts.size()) {
            EXPECT_EQ(texts[i].back(), ' ') << texts[i];
            // The next word with its blank would not have fitted (a word that fits only without
            // the blank after it moves on too).
            const std::string next = texts[i + 1].substr(0, texts[i + 1].find(' ') + 1);
            const std::string longer = texts[i] + next;
            EXPECT_GT(style->getTextWidth(longer.data(), static_cast<int>(longer.size())), 180) << texts[i];
        }
    }
    // Blanks are kept, only whole blank runs at the end are dropped.
    EXPECT_EQ(joined, text);
}

TEST_F(LayoutRealFont, TwoSizesOnALineShareOneBaseline) {
    THTMLLayout layout;
    const std::string text = "small LARGE small";
    start(layout, text, 400);
    const THTMLStyle* small = addStyle(layout, 10);
    layout.addPendingItem(0, 6);
    const THTMLStyle* large = addStyle(layout, 24);
    layout.addPendingItem(6, 5);
    layout.style = const_cast<THTMLStyle*>(small);
    layout.addPendingItem(11, 6);
    finish(layout);

    ASSERT_NE(layout.lines, nullptr);
    const THTMLLine* line = layout.lines;
    EXPECT_EQ(line->next, nullptr);
    ASSERT_GT(large->ascent, small->ascent);
    EXPECT_EQ(line->height, large->ascent + large->descent);
    int items = 0;
    for (const THTMLItem* item = line->items; item; item = item->next, ++items) {
        EXPECT_EQ(item->y + item->ascent, large->ascent);
        if (item->next) {
            EXPECT_EQ(item->x + item->width, item->next->x);
        }
    }
    EXPECT_EQ(items, 3);
}

TEST_F(LayoutRealFont, AdvancesOutliveTheSweepOfIdleFonts) {
    // The style lives apart from the layout's reflows here, as a control's kept style would.
    THTMLStyle style(nullptr);
    style.setFont(kFace, 12);
    ASSERT_NE(style.charWidths, nullptr) << "the font did not load";
    THTMLLayout layout;
    const std::string text = kProse;
    const auto layOut = [&] {
        start(layout, text, 180);
        layout.style = &style;
        layout.addPendingItem(0, static_cast<int>(text.size()));
        finish(layout);
        return lineTexts(layout);
    };
    const auto before = layOut();
    const int width = style.getTextWidth(text.data(), static_cast<int>(text.size()));
    ASSERT_GT(width, 0);

    // A minute later the font is gone; hit tests and drawing still measure with the style.
    frameTime += 60.0;
    freeUnusedFonts();
    ASSERT_EQ(fontTable()->count(), 0);
    EXPECT_EQ(style.getTextWidth(text.data(), static_cast<int>(text.size())), width);
    EXPECT_EQ(layOut(), before);
    // A style pushed on it after the sweep copies the advances it kept.
    const THTMLStyle above(&style);
    EXPECT_EQ(above.getTextWidth(text.data(), static_cast<int>(text.size())), width);
}

}  // namespace
