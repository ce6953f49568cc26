// The layout suites' fixture: a layout measured with the fixed-metrics font (at size s an advance
// of s/2 per byte, ascent 3s/4, descent s/4, text height ascent + 3: size 12 gives 6, 9, 3 and 12)
// and an image-size table, driven through the layout's own operations as the parser drives it.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "richtext/LayoutServices.h"
#include "richtext/THTMLLayout.h"
#include "testing/ScopedSeam.h"

namespace layout_test {

inline int fixedAscent(const TString&, int size, const TString&) {
    return 3 * size / 4;
}
inline int fixedDescent(const TString&, int size, const TString&) {
    return size / 4;
}
inline int fixedTextHeight(const TString&, int size, const TString&) {
    return 3 * size / 4 + 3;
}
// The callers copy the table, so one buffer serves every size.
inline const int32_t* fixedCharWidths(const TString&, int size, const TString&) {
    static int32_t table[256];
    for (int32_t& advance : table) advance = size / 2;
    return table;
}
inline int fixedTextWidth(const TString&, int size, const TString&, const char*, int count) {
    return count * (size / 2);
}

inline std::map<std::string, Point2I>& imageSizes() {
    static std::map<std::string, Point2I> sizes;
    return sizes;
}
inline Point2I tableImageSize(const TString& name) {
    auto found = imageSizes().find(name.text());
    return found == imageSizes().end() ? Point2I{} : found->second;
}

// The fixed-metrics font and the image-size table above, in place of graphics'.
class FixedMetrics : public RichTextLayoutServices {
public:
    int fontAscent(const TString& face, int size, const TString& style) override {
        return fixedAscent(face, size, style);
    }
    int fontDescent(const TString& face, int size, const TString& style) override {
        return fixedDescent(face, size, style);
    }
    int fontTextHeight(const TString& face, int size, const TString& style) override {
        return fixedTextHeight(face, size, style);
    }
    const int32_t* fontCharWidths(const TString& face, int size, const TString& style) override {
        return fixedCharWidths(face, size, style);
    }
    int fontTextWidth(const TString& face, int size, const TString& style, const char* characters,
                      int count) override {
        return fixedTextWidth(face, size, style, characters, count);
    }
    Point2I imageSize(const TString& name) override { return tableImageSize(name); }
};

// A line as the tests compare it: its place and the text its items show.
struct LineView {
    int y;
    int height;
    int kind;
    std::string text;
};

class FixedMetricsLayout : public ::testing::Test {
protected:
    void SetUp() override { imageSizes().clear(); }

    // A fresh reflow of `text` wrapped at `width`: the base style at `size`, aligned left.
    void start(const std::string& text, int width, int size = 12) {
        source_ = text;
        layout.setText(source_.data(), static_cast<int>(source_.size()));
        layout.setExtent({width, 0});
        layout.resetGeometry();
        layout.style = addStyle(size);
        layout.align = new THTMLAlignNode();
        layout.parsePos = 0;
    }
    // A style of the layout's reflow (freed by its clearResults), made current.
    THTMLStyle* addStyle(int size) {
        auto* style = new THTMLStyle(nullptr);
        style->setFont("Fixed", size);
        style->nextStyle = layout.styles;
        layout.styles = style;
        layout.style = style;
        return style;
    }
    void setAlign(const char* alignment) { layout.align->align = alignment; }
    // The next `length` bytes of the source as one run.
    void run(int length) {
        layout.addPendingItem(layout.parsePos, length);
        layout.parsePos += length;
    }
    void run(const std::string& piece) {
        const auto at = source_.find(piece, static_cast<size_t>(layout.parsePos));
        ASSERT_NE(at, std::string::npos) << piece;
        layout.parsePos = static_cast<int>(at);
        run(static_cast<int>(piece.size()));
    }
    // The whole text as one run, then the end of the reflow.
    void layOut(const std::string& text, int width, int size = 12) {
        start(text, width, size);
        run(static_cast<int>(text.size()));
        finish();
    }
    void finish() {
        layout.parsePos = static_cast<int>(source_.size());
        layout.trimTrailingBlanks();
        layout.flushPending();
        layout.endLine(layout.parsePos);
    }

    static std::string shown(const THTMLItem* item) {
        return std::string(item->shownCharacters(), static_cast<size_t>(item->shownLength()));
    }
    std::vector<LineView> lines() const {
        std::vector<LineView> views;
        for (const THTMLLine* line = layout.lines; line; line = line->next) {
            LineView view{line->y, line->height, line->kind, ""};
            for (const THTMLItem* item = line->items; item; item = item->next) view.text += shown(item);
            views.push_back(view);
        }
        return views;
    }
    std::vector<std::string> lineTexts() const {
        std::vector<std::string> texts;
        for (const LineView& view : lines()) texts.push_back(view.text);
        return texts;
    }
    std::vector<int> lineYs() const {
        std::vector<int> ys;
        for (const LineView& view : lines()) ys.push_back(view.y);
        return ys;
    }
    const THTMLLine* lineAt(int index) const {
        const THTMLLine* line = layout.lines;
        while (line && index-- > 0) line = line->next;
        return line;
    }

    FixedMetrics metrics_;
    ScopedSeam<RichTextLayoutServices> services_{metrics_};
    THTMLLayout layout;
    std::string source_;
};

}  // namespace layout_test
