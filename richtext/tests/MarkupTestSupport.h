// The markup suites' fixture: a layout reflowed from markup on the fixed-metrics font of the layout
// suites (profile font size 10: 5 px a byte, ascent 7, descent 2, so a line of text is 9 high and
// the next starts 11 below it) with every tag name allowed, as a view allows them, and views of its
// records to compare against.
//
// With KELNO_MARKUP_REFLOW_CORPUS set to a folder, every document of a few kilobytes at most that
// a test reflows is also written there in the markup_reflow fuzz target's form (its switch byte,
// the text, and for the syntax walk the classes), named by a hash of its bytes.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "base/TStringList.h"
#include "gui/GuiControlProfile.h"
#include "richtext/MarkupTags.h"
#include "richtext/ScriptHighlighter.h"
#include "richtext/tests/LayoutTestSupport.h"

namespace markup_test {

// An item as the tests compare it.
struct ItemView {
    std::string text;
    int x;
    int y;
    int width;
    std::string letters;
    int fontSize;
};

inline bool sameColor(ColorI a, ColorI b) {
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

class MarkupLayout : public layout_test::FixedMetricsLayout {
protected:
    MarkupLayout() {
        profile.fontType = "Fixed";
        profile.fontSize = 10;
        profile.fontColors[0] = ColorI{1, 2, 3, 255};     // fontColor
        profile.fontColors[1] = ColorI{50, 50, 50, 255};  // fontColorHL
        profile.fontColors[3] = ColorI{40, 40, 40, 255};  // fontColorSEL
        profile.fontColors[4] = ColorI{0, 0, 200, 255};   // fontColorLink
        profile.fontColors[5] = ColorI{0, 0, 100, 255};   // fontColorLinkHL
        allowed = *richtext::getTagNames();
        layout.setProfile(&profile);
        layout.setTagFilter(true, &allowed);
    }

    // Reflows `markup` at `width` (the text is kept as a fuzzing seed).
    void parse(const std::string& markup, int width = 400) {
        keepSeed(markup);
        source_ = markup;
        layout.setText(source_.data(), static_cast<int>(source_.size()));
        layout.setExtent({width, 0});
        layout.reflow();
    }

    // Lines joined by "|", each item's text followed by its style letters in braces.
    std::string describe() const { return describe(layout); }
    static std::string describe(const THTMLLayout& of) {
        std::string out;
        for (const THTMLLine* line = of.lines; line; line = line->next) {
            if (line != of.lines) out += "|";
            for (const THTMLItem* item = line->items; item; item = item->next) {
                out += shown(item);
                if (item->style && !item->style->fontStyle.isEmpty())
                    out += "{" + std::string(item->style->fontStyle.text()) + "}";
            }
        }
        return out;
    }

    void keepSeed(const std::string& markup) const {
        const char* folder = std::getenv("KELNO_MARKUP_REFLOW_CORPUS");
        if (!folder || !*folder || markup.size() > 4096) return;
        std::string classes;
        if (layout.syntaxHighlighting) {
            const TString given =
                scriptHighlighter().highlight(TString(markup.data(), static_cast<int>(markup.size())));
            if (given.length() == static_cast<int>(markup.size()))
                classes.assign(given.text(), markup.size());
        }
        const int switches = (classes.empty() ? 0 : 1) | (layout.htmlCompatibility ? 2 : 0) |
                             (layout.wordWrap ? 0 : 4) | (layout.parseTags ? 0 : 8) |
                             (layout.decodeEntities ? 0 : 16);
        const std::string bytes = std::string(1, static_cast<char>(switches)) + markup + classes;
        const std::string path =
            std::string(folder) + "/" + std::to_string(std::hash<std::string>{}(bytes)) + ".txt";
        if (std::FILE* file = std::fopen(path.c_str(), "wb")) {
            std::fwrite(bytes.data(), 1, bytes.size(), file);
            std::fclose(file);
        }
    }

    std::vector<ItemView> items() const {
        std::vector<ItemView> views;
        for (const THTMLLine* line = layout.lines; line; line = line->next) {
            for (const THTMLItem* item = line->items; item; item = item->next) {
                views.push_back({shown(item), item->x, item->y, item->width,
                                 item->style ? item->style->fontStyle.text() : "",
                                 item->style ? item->style->fontSize : 0});
            }
        }
        return views;
    }
    // The first placed item showing `text`; null when none.
    const THTMLItem* findItem(const std::string& text) const {
        for (const THTMLLine* line = layout.lines; line; line = line->next) {
            for (const THTMLItem* item = line->items; item; item = item->next) {
                if (shown(item) == text) return item;
            }
        }
        return nullptr;
    }
    // The boxes oldest first.
    std::vector<const THTMLBox*> boxes() const {
        std::vector<const THTMLBox*> found;
        for (const THTMLBox* box = layout.boxes; box; box = box->next) found.insert(found.begin(), box);
        return found;
    }
    int styleDepth(const THTMLStyle* style) const {
        int depth = 0;
        for (; style; style = style->previous) ++depth;
        return depth;
    }

    GuiControlProfile profile;
    TStringList allowed;
};

}  // namespace markup_test
