// The rich-text layout on 100 KB of prose, on the font package's Liberation Sans at size 12:
//   BM_RichTextLayout: the text handed to a THTMLLayout as the parser hands it over (runs of about
//     a line, each ending after a blank as inline tags would cut them; a paragraph ends with a line
//     feed: trim, flush, end of line), flushed into lines of 480 pixels;
//   BM_GreedyWrap: a one-pass greedy wrap of the same paragraphs over the same advance table, as
//     bench_client_wrap's reference, that breaks where the layout breaks (after the last blank that
//     fits with the word before it) and appends its lines to a list.
//   BM_ChatReflow: `reflow` of a 100 KB chat history through the markup parser (bold names, links,
//     entities, colours, a smiley image in some lines; every tag allowed, as a view allows them);
//   BM_ChatGreedyWrap: the greedy wrap above of the history's filtered bytes (`filterText`, tags
//     stripped once before timing) over the same advance table.
//   BM_ChatFilteredReflow: `reflow` of those filtered bytes by the same view: the text's share of
//     the chat's reflow, without a tag.
// Goals: the layout at most 2 × the greedy wrap, the chat's reflow at most 3 × its greedy wrap.
// All report "lines" and "allocs/line" (every malloc of an iteration, per line). The prose cases
// check their lines against each other's before timing; the chat cases, whose images and bold
// names move the breaks, check that the reflow shows every filtered byte but the tags' blanks.
// Drawing the end of a long document into a 480 x 320 software panel:
//   BM_RichTextRender: `render` of the 100 KB of prose (every fifth run a link), laid out in
//     480-pixel lines as BM_RichTextLayout lays it out, with its origin placed so that the last lines
//     fill the panel: every line and box above the clip costs a comparison, the visible ones are
//     drawn;
//   BM_VisibleRunsText: the reference, `Draw_Text` of exactly the visible lines' runs (found once,
//     before timing) with the same fonts, letters, places and colours.
// Goal: render at most 1.5 x the reference. Both report "runs" (text draws per iteration) and
// "allocs/iter"; each checks before timing that it makes the other's text draws.
// Measured (Release, CPU medians, shared 8-core machine): layout 275 us against 177 us (1.55x),
// allocs/line 0.005 against 1; chat reflow 247-273 us against 99-117 us in quiet runs (2.3-2.7x;
// 12.5x with 17.1 allocations a line before the reflow kept its fonts, styles, tags and entity
// answers), allocs/line 0.009; BM_ChatFilteredReflow 83-87 us, about 0.8x the greedy wrap; render
// 123 us against 113 us (1.09x), allocs 0 on both sides.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "base/TStringList.h"
#include "bench/BenchFont.h"
#include "bench/MallocCounting.h"
#include "graphics/DrawOperations.h"
#include "graphics/TDrawingPanelPort.h"
#include "graphics/TFont.h"
#include "graphics/TPanelInterface.h"
#include "gui/GuiControlProfile.h"
#include "richtext/LayoutServices.h"
#include "richtext/MarkupFilter.h"
#include "richtext/MarkupTags.h"
#include "richtext/THTMLLayout.h"

namespace {

const char* const kFace = "Sans";
constexpr int kSize = 12;
constexpr int kWidth = 480;
constexpr int kHeight = 320;
constexpr int kTextBytes = 100 * 1024;
constexpr int kRunBytes = 80;

// Words of 2 to 9 letters with a blank or a comma and a blank between them; a line feed ends a
// paragraph every 400 to 1 600 bytes.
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

// The parser's calls for the text: runs cut after the first blank past kRunBytes, a line feed
// ending the paragraph.
void layOut(THTMLLayout& layout, const std::string& text) {
    layout.setText(text.data(), static_cast<int>(text.size()));
    layout.setExtent({kWidth, 0});
    layout.resetGeometry();
    auto* style = new THTMLStyle(nullptr);
    style->tag = "document";
    style->setFont(kFace, kSize);
    layout.styles = layout.style = style;
    layout.align = new THTMLAlignNode();
    const char* bytes = text.data();
    const int n = static_cast<int>(text.size());
    int runStart = 0;
    for (int i = 0; i < n; ++i) {
        if (bytes[i] == '\n') {
            if (i > runStart) layout.addPendingItem(runStart, i - runStart);
            layout.parsePos = i + 1;
            layout.trimTrailingBlanks();
            layout.flushPending();
            layout.endLine(layout.parsePos);
            runStart = i + 1;
        } else if (bytes[i] == ' ' && i + 1 - runStart >= kRunBytes) {
            layout.addPendingItem(runStart, i + 1 - runStart);
            runStart = i + 1;
        }
    }
    layout.dirty = false;
}

// The reference: per paragraph one pass over the bytes, each advance added once; a word goes on
// the line when it fits together with the blanks after it (the last word of a paragraph alone).
void greedyWrap(TStringList& lines, const std::string& text, const int32_t* advances, int width) {
    const char* bytes = text.data();
    const int n = static_cast<int>(text.size());
    int lineStart = 0;
    int64_t lineWidth = 0;
    int i = 0;
    while (i < n) {
        if (bytes[i] == '\n') {
            lines.add(TString(bytes + lineStart, i - lineStart));
            lineStart = ++i;
            lineWidth = 0;
            continue;
        }
        int j = i;
        int64_t wordWidth = 0;
        while (j < n && bytes[j] != ' ' && bytes[j] != '\n')
            wordWidth += advances[static_cast<unsigned char>(bytes[j++])];
        while (j < n && bytes[j] == ' ') wordWidth += advances[static_cast<unsigned char>(bytes[j++])];
        if (lineWidth + wordWidth > width && i > lineStart) {
            lines.add(TString(bytes + lineStart, i - lineStart));
            lineStart = i;
            lineWidth = 0;
        }
        lineWidth += wordWidth;
        i = j;
    }
}

std::vector<std::string> layoutLines(const THTMLLayout& layout) {
    std::vector<std::string> texts;
    for (const THTMLLine* line = layout.lines; line; line = line->next) {
        texts.emplace_back();
        for (const THTMLItem* item = line->items; item; item = item->next) {
            texts.back().append(item->shownCharacters(), static_cast<size_t>(item->shownLength()));
        }
    }
    return texts;
}

// Whether the layout's lines are the greedy wrap's; the layout's last line of a paragraph has no
// trailing blank to drop, the greedy one none either.
bool sameLines(const THTMLLayout& layout, const TStringList& greedy) {
    const auto texts = layoutLines(layout);
    if (static_cast<int>(texts.size()) != greedy.count()) return false;
    for (int i = 0; i < greedy.count(); ++i) {
        if (texts[static_cast<size_t>(i)] != greedy.get(i).text()) return false;
    }
    return true;
}

void reportPerLine(benchmark::State& state, long allocations, int lines) {
    state.counters["lines"] = lines;
    state.counters["allocs/line"] =
        static_cast<double>(allocations) / static_cast<double>(state.iterations()) / (lines ? lines : 1);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(prose().size()));
}

void BM_RichTextLayout(benchmark::State& state) {
    installEngineWithBenchFont();
    const std::string& text = prose();
    const int32_t* advances = getFontCharWidths(kFace, kSize, "");
    if (!advances) {
        state.SkipWithError("the font did not load");
        return;
    }
    THTMLLayout layout;
    layOut(layout, text);
    TStringList greedy;
    greedyWrap(greedy, text, advances, kWidth);
    if (!sameLines(layout, greedy)) {
        state.SkipWithError("the layout and the greedy wrap disagree");
        return;
    }
    const long before = allocationCount.load();
    for (auto _ : state) {
        layOut(layout, text);
        benchmark::DoNotOptimize(layout.lines);
    }
    reportPerLine(state, allocationCount.load() - before, layout.lineCount());
}
BENCHMARK(BM_RichTextLayout)->Unit(benchmark::kMicrosecond);

void BM_GreedyWrap(benchmark::State& state) {
    installEngineWithBenchFont();
    const std::string& text = prose();
    const int32_t* advances = getFontCharWidths(kFace, kSize, "");
    if (!advances) {
        state.SkipWithError("the font did not load");
        return;
    }
    TStringList lines;
    greedyWrap(lines, text, advances, kWidth);
    THTMLLayout layout;
    layOut(layout, text);
    if (!sameLines(layout, lines)) {
        state.SkipWithError("the layout and the greedy wrap disagree");
        return;
    }
    const long before = allocationCount.load();
    for (auto _ : state) {
        lines.clear();
        greedyWrap(lines, text, advances, kWidth);
        benchmark::DoNotOptimize(lines.count());
    }
    reportPerLine(state, allocationCount.load() - before, lines.count());
}
BENCHMARK(BM_GreedyWrap)->Unit(benchmark::kMicrosecond);

// --- the chat history through the parser -----------------------------------------------------

// Lines of chat as a server sends them: a bold name, words, now and then an entity, a link, a
// coloured word or a smiley, until the history has kTextBytes.
const std::string& chatHistory() {
    static const std::string text = [] {
        static const char* const names[] = {"Ayla", "Borin", "Cress", "Dunmore", "Eskel", "Fenna"};
        static const char* const colours[] = {"red", "#20a040", "Indigo", "#ff8000"};
        std::string out;
        unsigned state = 777;
        auto next = [&state] {
            state = state * 1103515245u + 12345u;
            return state >> 16;
        };
        while (static_cast<int>(out.size()) < kTextBytes) {
            out += "<b>";
            out += names[next() % 6];
            out += ":</b> ";
            const int words = 3 + static_cast<int>(next() % 25);
            for (int w = 0; w < words; ++w) {
                const unsigned pick = next() % 40;
                if (pick == 0) {
                    out += "<a href=http://example.org/page";
                    out += std::to_string(next() % 100);
                    out += ">a page</a>";
                } else if (pick == 1) {
                    out += "&amp;";
                } else if (pick == 2) {
                    out += "&lt;3";
                } else if (pick == 3) {
                    out += "<font color=";
                    out += colours[next() % 4];
                    out += ">loud</font>";
                } else if (pick == 4 && next() % 4 == 0) {
                    out += "<img src=smile.png>";
                } else {
                    const int letters = 2 + static_cast<int>(next() % 8);
                    for (int i = 0; i < letters; ++i) out += static_cast<char>('a' + next() % 26);
                }
                out += w + 1 < words ? " " : "\n";
            }
        }
        return out;
    }();
    return text;
}

// The real fonts; every image (the smileys) 16 x 16.
class SmileySizes final : public RichTextLayoutServices {
public:
    Point2I imageSize(const TString&) override { return {16, 16}; }
};

struct ChatView {
    GuiControlProfile profile;
    TStringList allowed;
    THTMLLayout layout;

    explicit ChatView(const std::string& text = chatHistory()) {
        static SmileySizes sizes;
        Seam<RichTextLayoutServices>::install(&sizes);
        profile.fontType = kFace;
        profile.fontSize = kSize;
        allowed = *richtext::getTagNames();
        layout.setProfile(&profile);
        layout.setTagFilter(true, &allowed);
        layout.setText(text.data(), static_cast<int>(text.size()));
        layout.setExtent({kWidth, 0});
    }
    void reflow() {
        layout.markDirty();
        layout.reflow();
    }
};

const std::string& filteredChat() {
    static const std::string text = [] {
        const std::string& chat = chatHistory();
        const TString plain = richtext::filterText(chat.data(), static_cast<int>(chat.size()), false, true);
        return std::string(plain.text(), static_cast<size_t>(plain.length()));
    }();
    return text;
}

// The bytes the reflow shows but blanks, against the filtered text's but blanks and entities,
// whose replacements are one byte each here.
bool showsTheFilteredText(const THTMLLayout& layout) {
    size_t shown = 0;
    for (const THTMLLine* line = layout.lines; line; line = line->next) {
        for (const THTMLItem* item = line->items; item; item = item->next) {
            const char* bytes = item->shownCharacters();
            for (int i = 0; i < item->shownLength(); ++i) shown += bytes[i] != ' ';
        }
    }
    size_t filtered = 0;
    const std::string& text = filteredChat();
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '&') {
            const size_t end = text.find(';', i);
            i = end == std::string::npos ? i : end;
            ++filtered;
        } else {
            filtered += text[i] != ' ' && text[i] != '\n';
        }
    }
    return shown == filtered;
}

void reportChat(benchmark::State& state, long allocations, int lines) {
    state.counters["lines"] = lines;
    state.counters["allocs/line"] =
        static_cast<double>(allocations) / static_cast<double>(state.iterations()) / (lines ? lines : 1);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(chatHistory().size()));
}

// The timed loop of the chat views: one reflow of the whole history an iteration.
void timeReflows(benchmark::State& state, ChatView& view) {
    const long before = allocationCount.load();
    for (auto _ : state) {
        view.reflow();
        benchmark::DoNotOptimize(view.layout.lines);
    }
    reportChat(state, allocationCount.load() - before, view.layout.lineCount());
}

void BM_ChatReflow(benchmark::State& state) {
    installEngineWithBenchFont();
    ChatView view;
    view.reflow();
    if (!view.layout.lines || !showsTheFilteredText(view.layout)) {
        state.SkipWithError("the reflow does not show the filtered text");
        return;
    }
    timeReflows(state, view);
}
BENCHMARK(BM_ChatReflow)->Unit(benchmark::kMicrosecond);

// The same view reflowing the history's filtered bytes: what the text alone costs the parser and
// the layout, without a tag.
void BM_ChatFilteredReflow(benchmark::State& state) {
    installEngineWithBenchFont();
    ChatView view(filteredChat());
    view.reflow();
    if (!view.layout.lines) {
        state.SkipWithError("the reflow made no line");
        return;
    }
    timeReflows(state, view);
}
BENCHMARK(BM_ChatFilteredReflow)->Unit(benchmark::kMicrosecond);

void BM_ChatGreedyWrap(benchmark::State& state) {
    installEngineWithBenchFont();
    const int32_t* advances = getFontCharWidths(kFace, kSize, "");
    if (!advances) {
        state.SkipWithError("the font did not load");
        return;
    }
    const std::string& text = filteredChat();
    TStringList lines;
    greedyWrap(lines, text, advances, kWidth);
    const long before = allocationCount.load();
    for (auto _ : state) {
        lines.clear();
        greedyWrap(lines, text, advances, kWidth);
        benchmark::DoNotOptimize(lines.count());
    }
    reportChat(state, allocationCount.load() - before, lines.count());
}
BENCHMARK(BM_ChatGreedyWrap)->Unit(benchmark::kMicrosecond);

// --- drawing the end of the document -------------------------------------------------------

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
        THTMLLink* link = layout.addLinkRecord();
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
    installEngineWithBenchFont();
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
    installEngineWithBenchFont();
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
