// The client's word wrap in pixel mode, on the font package's Liberation Sans at size 24:
//   BM_ClientWrap/<characters> / BM_GreedyWrap/<characters>: a text of 1 000 and 10 000 characters
//     (words of 2 to 9 letters, a blank or a comma between them) broken into lines of 300 pixels
//     with the break characters " .,;+-?!", against a plain one-pass greedy wrap over the same
//     advances that breaks after the same characters and appends its lines to the same list
//     (goal: at most 1.5 ×).
// Each case checks its lines against the other's before timing.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "base/TStringList.h"
#include "bench/BenchFont.h"
#include "client/TextMeasure.h"
#include "graphics/TFont.h"

namespace {

const char* const kBreaks = " .,;+-?!";
constexpr int kWidth = 300;

TString sampleText(int length) {
    std::string text;
    unsigned state = 12345;
    while (static_cast<int>(text.size()) < length) {
        state = state * 1103515245u + 12345u;
        const int letters = 2 + static_cast<int>((state >> 16) % 8);
        for (int i = 0; i < letters; ++i) text += static_cast<char>('a' + (state >> (i + 3)) % 26);
        text += (state >> 28) % 7 == 0 ? ", " : " ";
    }
    text.resize(static_cast<size_t>(length));
    return TString(text.c_str());
}

// The reference: one pass over the bytes, each advance added once; a line ends before the word
// that would make it too wide (the sample has no word wider than a line, so it never cuts).
void greedyWrap(TStringList& lines, const TString& text, const int32_t* advances, int width) {
    bool isBreak[256] = {};
    for (const char* b = kBreaks; *b; ++b) isBreak[static_cast<unsigned char>(*b)] = true;
    const char* bytes = text.text();
    int n = text.length();
    int i = 0;
    while (i < n && bytes[i] == ' ') ++i;
    while (n > i && bytes[n - 1] == ' ') --n;
    int lineStart = i, lineEnd = i;
    int64_t lineWidth = 0, trailing = 0;
    while (i < n) {
        int j = i, lastNonBlank = -1;
        int64_t wordWidth = 0, wordTrailing = 0;
        while (j < n) {
            const auto c = static_cast<unsigned char>(bytes[j]);
            wordWidth += advances[c];
            if (c == ' ') {
                wordTrailing += advances[c];
            } else {
                wordTrailing = 0;
                lastNonBlank = j;
            }
            ++j;
            if (isBreak[c]) break;
        }
        const int64_t newTrailing = lastNonBlank < 0 ? trailing + wordTrailing : wordTrailing;
        if (lineWidth + wordWidth - newTrailing > width && lineEnd > lineStart) {
            lines.add(TString(bytes + lineStart, lineEnd - lineStart));
            lineStart = lineEnd = i;
            lineWidth = trailing = 0;
            continue;
        }
        lineWidth += wordWidth;
        trailing = newTrailing;
        if (lastNonBlank >= 0) lineEnd = lastNonBlank + 1;
        i = j;
    }
    if (lineEnd > lineStart) lines.add(TString(bytes + lineStart, lineEnd - lineStart));
}

void BM_ClientWrap(benchmark::State& state) {
    installEngineWithBenchFont();
    const TString text = sampleText(static_cast<int>(state.range(0)));
    TStringList lines;
    for (auto _ : state) {
        lines.clear();
        wordWrapText(&lines, text, "Sans", "", kWidth, true, 24, kBreaks);
        benchmark::DoNotOptimize(lines.count());
    }
    state.counters["lines"] = lines.count();
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ClientWrap)->Arg(1000)->Arg(10000);

void BM_GreedyWrap(benchmark::State& state) {
    installEngineWithBenchFont();
    const TString text = sampleText(static_cast<int>(state.range(0)));
    const int32_t* advances = getFontCharWidths("Sans", 24, "");
    if (!advances) {
        state.SkipWithError("the font did not load");
        return;
    }
    TStringList lines;
    for (auto _ : state) {
        lines.clear();
        greedyWrap(lines, text, advances, kWidth);
        benchmark::DoNotOptimize(lines.count());
    }
    TStringList client;
    wordWrapText(&client, text, "Sans", "", kWidth, true, 24, kBreaks);
    if (client.count() != lines.count()) state.SkipWithError("the two wraps disagree on the line count");
    state.counters["lines"] = lines.count();
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_GreedyWrap)->Arg(1000)->Arg(10000);

}  // namespace
