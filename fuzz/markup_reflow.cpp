// Marked-up text from other players and servers through the rich-text pass: the bytes as a
// document, reflowed at two widths on a fixed-metrics font (sizes 1 to 30, as the font system
// takes them; every image 12 x 9), drawn into a 64 x 64 software panel, then asked the three hit
// tests at a few points. With the syntax switch the input also gives the highlighter's classes,
// and the same pass colours script source. The results keep their promises: every line and item
// lies inside the text, lines go down the page, a box counts at most 16384 pixels a side, and the
// pass leaves no stack behind.
//
// Input: a switch byte, then the document. Switches: 1 the syntax walk (the rest is split in two
// halves, the text and one class a byte, taken modulo 6), 2 line feeds as blanks, 4 word wrap off,
// 8 tags not parsed, 16 entities not decoded. Seeds: the markup tests' texts, written with
// KELNO_MARKUP_REFLOW_CORPUS=<folder> (a switch byte of 0, or 1 and the classes for the syntax
// rows).

#include <cstddef>
#include <cstdint>
#include <string>

#include "base/TString.h"
#include "base/TStringList.h"
#include "fuzz/FuzzSupport.h"
#include "fuzz/MarkupFuzzing.h"
#include "graphics/TDrawingPanelPort.h"
#include "graphics/TPanelInterface.h"
#include "gui/GuiControlProfile.h"
#include "richtext/MarkupTags.h"
#include "richtext/ScriptHighlighter.h"
#include "richtext/THTMLLayout.h"

KELNO_FUZZ_FONTCONFIG_LEAKS_ARE_NOT_OURS

namespace {

// The classes the input gives for the syntax walk.
TString givenClasses;
class GivenClasses final : public ScriptHighlighter {
public:
    TString highlight(const TString&) override { return givenClasses; }
};

void check(bool holds, const char* what, const THTMLLayout& layout) {
    if (!holds) fuzz_support::fail(what, std::string(layout.text ? layout.text : "", layout.textLength));
}

void checkResults(const THTMLLayout& layout) {
    check(layout.align == nullptr && !layout.dirty, "stacks left or still dirty", layout);
    int32_t previousY = INT32_MIN;
    for (const THTMLLine* line = layout.lines; line; line = line->next) {
        check(line->y >= previousY, "a line above the one before", layout);
        previousY = line->y;
        check(line->textStart >= 0 && line->textLength >= 0 &&
                  int64_t(line->textStart) + line->textLength <= layout.textLength,
              "a line outside the text", layout);
        for (const THTMLItem* item = line->items; item; item = item->next) {
            check(item->start >= 0 && item->length >= 0 &&
                      int64_t(item->start) + item->length <= layout.textLength,
                  "an item outside the text", layout);
        }
    }
    for (const THTMLBox* box = layout.boxes; box; box = box->next) {
        check(box->width <= THTMLLayout::kMaxBoxSide && box->height <= THTMLLayout::kMaxBoxSide,
              "a box side past the cap", layout);
        if (box->subLayout) {
            check(box->subLayout->text >= layout.text &&
                      box->subLayout->text + box->subLayout->textLength <= layout.text + layout.textLength,
                  "a sub-page outside its owner's text", layout);
            checkResults(*box->subLayout);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static GuiControlProfile* profile = [] {
        fuzz_support::scratchFolder();
        markup_fuzzing::useFixedMetrics();
        static GivenClasses classes;
        Seam<ScriptHighlighter>::install(&classes);
        auto* made = new GuiControlProfile(TString("MarkupFuzzProfile"));
        made->fontType = "Fixed";
        made->fontSize = 12;
        return made;
    }();
    static TStringList allowed = *richtext::getTagNames();
    if (size < 1 || size > (1 << 16)) return 0;

    const uint8_t switches = data[0];
    const bool syntax = switches & 1;
    std::string source(reinterpret_cast<const char*>(data + 1), size - 1);
    givenClasses = TString();
    if (syntax) {
        const size_t half = source.size() / 2;
        std::string classes = source.substr(half, half);
        for (char& c : classes) c = static_cast<char>(static_cast<uint8_t>(c) % 6);
        source.resize(half);
        givenClasses = TString(classes.data(), static_cast<int>(classes.size()));
    }

    THTMLLayout layout;
    layout.setProfile(profile);
    layout.setSyntaxHighlighting(syntax);
    layout.setHtmlCompatibility(switches & 2);
    layout.setWordWrap(!(switches & 4));
    layout.setTagFilter(!(switches & 8), &allowed, !(switches & 16));
    layout.setText(source.data(), static_cast<int>(source.size()));

    TDrawingPanelPixelBuffer panel(nullptr, 64, 64, 2, 0);
    setCurrentDrawingPanel(&panel);
    for (const int width : {48, 300}) {
        layout.setExtent(Point2I{width, 64});
        layout.reflow();
        checkResults(layout);
        layout.setSelection(true, 1, static_cast<int>(source.size()) / 2);
        layout.render(Point2I{0, 0});
        for (const Point2I point : {Point2I{-5, -5}, Point2I{3, 4}, Point2I{30, 40}, Point2I{200, 1000}}) {
            layout.getTextPosAt(point);
            layout.findItemAt(point);
            layout.findBoxAt(point);
        }
    }
    setCurrentDrawingPanel(nullptr);
    return 0;
}
