// Drawing the end of a long rich-text document, on the font package's Liberation Sans at size 12
// into a 480 x 320 software panel:
//   BM_RichTextRender: `render` of 100 KB of prose (every fifth run a link), laid out in 480-pixel
//     lines as bench_richtext_layout lays it out, with its origin placed so that the last lines
//     fill the panel: every line and box above the clip costs a comparison, the visible ones are
//     drawn;
//   BM_VisibleRunsText: the reference, `Draw_Text` of exactly the visible lines' runs (found once,
//     before timing) with the same fonts, letters, places and colours.
// Goal: render at most 1.5 x the reference. Both report "runs" (text draws per iteration) and
// "allocs/iter"; each checks before timing that it makes the other's text draws.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "bench/MallocCounting.h"
#include "graphics/DrawOperations.h"
#include "graphics/TDrawingPanelPort.h"
#include "graphics/TFont.h"
#include "graphics/TPanelInterface.h"
#include "gui/GuiControlProfile.h"
#include "richtext/THTMLLayout.h"
#include "startup/Startup.h"

namespace {

const char* const kFontPath = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";
const char* const kFace = "Sans";
constexpr int kSize = 12;
constexpr int kWidth = 480;
constexpr int kHeight = 320;
constexpr int kTextBytes = 100 * 1024;
constexpr int kRunBytes = 80;

void setUp() {
    static const bool ready = [] {
        installEngine();
        systemFontLookup = [](const TString&, const TString&) { return TString(kFontPath); };
        return true;
    }();
    (void)ready;
}

// Words of 2 to 9 letters, a line feed every 400 to 1 600 bytes (bench_richtext_layout's prose).
const std::string& prose() {
    static const std::string text = [] {
        std::string out;
        unsigned state = 12345;
        int paragraph = 0;
        int paragraphLength = 1000;
        while (static_cast<int>(out.size()) < kTextBytes) {
            state = state * 1103515245u + 12345u;
            const int letters = 2 + static_cast<int>((state >> 16) % 8);
            for (int i = 0; i < letters; ++i) out += static_cast<char>('a' + (state >> (i + 3)) % 26);
            paragraph += letters + 1;
            if (paragraph >= paragraphLength) {
                out += '\n';
                paragraph = 0;
                paragraphLength = 400 + static_cast<int>((state >> 8) % 1200);
            } else {
                out += (state >> 28) % 7 == 0 ? ", " : " ";
            }
        }
        out += '\n';
        return out;
    }();
    return text;
}

// The software panel, counting the text draws it is asked for.
class CountingSoftwarePanel : public TDrawingPanelPixelBuffer {
public:
    CountingSoftwarePanel() : TDrawingPanelPixelBuffer(nullptr, kWidth, kHeight, 2, 0) {}
    void drawText(const TString& fontName, int size, const TString& style, int x, int y,
                  const uint8_t* characters, int count, int effectMode, const ColorF& colour, bool shadow,
                  int shadowX, int shadowY, const ColorF& shadowColour) override {
        ++texts;
        TDrawingPanelPixelBuffer::drawText(fontName, size, style, x, y, characters, count, effectMode, colour,
                                           shadow, shadowX, shadowY, shadowColour);
    }
    int64_t texts = 0;
};

// The document laid out as the parser would: runs of about a line, every fifth one a link, a
// line feed ending the paragraph.
struct Document {
    GuiControlProfile profile;
    THTMLLayout layout;
    Point2I origin;

    Document() {
        const std::string& text = prose();
        layout.setProfile(&profile);
        layout.setText(text.data(), static_cast<int>(text.size()));
        layout.setExtent({kWidth, 0});
        layout.resetGeometry();
        auto* style = new THTMLStyle(nullptr);
        style->setFont(kFace, kSize);
        style->textColor = {20, 20, 20, 255};
        style->linkColor = {0, 60, 220, 255};
        layout.styles = layout.style = style;
        layout.align = new THTMLAlignNode();
        auto* link = new THTMLLink;
        link->layout = &layout;
        layout.links = link;
        const char* bytes = text.data();
        const int n = static_cast<int>(text.size());
        int runStart = 0, runs = 0;
        for (int i = 0; i < n; ++i) {
            if (bytes[i] == '\n') {
                if (i > runStart) layout.addPendingItem(runStart, i - runStart);
                layout.parsePos = i + 1;
                layout.trimTrailingBlanks();
                layout.flushPending();
                layout.endLine(layout.parsePos);
                runStart = i + 1;
            } else if (bytes[i] == ' ' && i + 1 - runStart >= kRunBytes) {
                layout.currentLink = ++runs % 5 == 0 ? link : nullptr;
                layout.addPendingItem(runStart, i + 1 - runStart);
                runStart = i + 1;
            }
        }
        layout.currentLink = nullptr;
        layout.dirty = false;
        origin = {0, kHeight - layout.contentHeight};
    }
};

Document& document() {
    static Document* made = new Document;
    return *made;
}

// One text draw of the reference, as render makes it.
struct Run {
    const THTMLItem* item;
    int x, y;
    TString letters;
    ColorF colour;
};

ColorF toColorF(ColorI c) {
    return {c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f};
}

std::vector<Run> visibleRuns(const Document& doc) {
    std::vector<Run> runs;
    const THTMLLayout& layout = doc.layout;
    for (const THTMLLine* line = layout.lines; line; line = line->next) {
        const int top = doc.origin.y + line->y;
        if (top >= kHeight || top + line->height + doc.profile.lineSpacing <= 0) continue;
        for (const THTMLItem* item = line->items; item; item = item->next) {
            const THTMLStyle* style = item->style;
            TString letters = style->fontStyle;
            if (item->link) letters += 'u';
            runs.push_back({item, doc.origin.x + item->x, doc.origin.y + item->y, letters,
                            toColorF(item->link ? style->linkColor : style->textColor)});
        }
    }
    return runs;
}

void drawRuns(const std::vector<Run>& runs) {
    for (const Run& run : runs) {
        const THTMLStyle* style = run.item->style;
        Draw_Text(style->fontName, style->fontSize, run.letters, run.x, run.y,
                  reinterpret_cast<const uint8_t*>(run.item->shownCharacters()), run.item->shownLength(), 1,
                  run.colour);
    }
}

// The reference's and render's text draws on a fresh panel, counted.
bool sameDraws(Document& doc, const std::vector<Run>& runs) {
    CountingSoftwarePanel panel;
    setCurrentDrawingPanel(&panel);
    Draw_Clip(0, 0, kWidth, kHeight);
    doc.layout.render(doc.origin);
    const int64_t rendered = panel.texts;
    setCurrentDrawingPanel(nullptr);
    return rendered == static_cast<int64_t>(runs.size()) && rendered > 10;
}

void report(benchmark::State& state, long allocations, size_t runs) {
    state.counters["runs"] = static_cast<double>(runs);
    state.counters["allocs/iter"] =
        static_cast<double>(allocations) / static_cast<double>(state.iterations());
}

void BM_RichTextRender(benchmark::State& state) {
    setUp();
    Document& doc = document();
    const std::vector<Run> runs = visibleRuns(doc);
    if (!sameDraws(doc, runs)) {
        state.SkipWithError("render and the reference draw different runs");
        return;
    }
    CountingSoftwarePanel panel;
    setCurrentDrawingPanel(&panel);
    Draw_Clip(0, 0, kWidth, kHeight);
    // One untimed round: the glyphs are cached for both cases alike.
    doc.layout.render(doc.origin);
    const long before = allocationCount.load();
    for (auto _ : state) {
        doc.layout.render(doc.origin);
        benchmark::DoNotOptimize(panel.texts);
    }
    report(state, allocationCount.load() - before, runs.size());
    setCurrentDrawingPanel(nullptr);
}
BENCHMARK(BM_RichTextRender)->Unit(benchmark::kMicrosecond);

void BM_VisibleRunsText(benchmark::State& state) {
    setUp();
    Document& doc = document();
    const std::vector<Run> runs = visibleRuns(doc);
    if (!sameDraws(doc, runs)) {
        state.SkipWithError("render and the reference draw different runs");
        return;
    }
    CountingSoftwarePanel panel;
    setCurrentDrawingPanel(&panel);
    Draw_Clip(0, 0, kWidth, kHeight);
    drawRuns(runs);
    const long before = allocationCount.load();
    for (auto _ : state) {
        drawRuns(runs);
        benchmark::DoNotOptimize(panel.texts);
    }
    report(state, allocationCount.load() - before, runs.size());
    setCurrentDrawingPanel(nullptr);
}
BENCHMARK(BM_VisibleRunsText)->Unit(benchmark::kMicrosecond);

}  // namespace
