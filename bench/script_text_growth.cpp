// Text growth: a script's `s = s @ "ab"` loop, which the machine runs as TKelnoVar::appendString
// on the variable, 10^5 and 2*10^5 times into a fresh plain text. Every append must decide
// whether the text has become an array; the fitted complexity over the two sizes tells whether
// that decision looks at the appended piece only (O(N) in all) or at the whole text (O(N^2)).
//
// - BM_TextGrowth: "ab" appended to a plain text.
// - BM_TextGrowthOpenQuote: the same after a leading double quote, a text the token scan must
//   follow quote by quote (a quoted token never closed).
// - BM_StdStringGrowth: std::string += "ab", for scale.
// Goal: O(N). Measured (Release, CPU time): BM_TextGrowth 4.0 and 8.0 ms (fitted 40 N, RMS 0 %),
// BM_TextGrowthOpenQuote 4.1 and 8.6 ms (43 N, RMS 2 %), BM_StdStringGrowth 0.16 and 0.32 ms;
// before (every append scanned the whole text) 160 and 660 ms, and 6.4 s and 27.5 s with the open
// quote.
#include <benchmark/benchmark.h>

#include <string>

#include "script/TKelnoVar.h"

namespace {

void growText(benchmark::State& state, const char* start) {
    const auto n = static_cast<int>(state.range(0));
    const TString piece("ab");
    for (auto _ : state) {
        TKelnoVar var;
        var.writeString(start);
        for (int i = 0; i < n; ++i) var.appendString(piece);
        benchmark::DoNotOptimize(var.text.length());
        if (var.arrayMarker != 0 ||
            var.text.length() != static_cast<int>(std::char_traits<char>::length(start)) + 2 * n)
            state.SkipWithError("the grown text is not the plain text expected");
    }
    state.SetComplexityN(state.range(0));
}

void BM_TextGrowth(benchmark::State& state) {
    growText(state, "");
}
BENCHMARK(BM_TextGrowth)->Arg(100000)->Arg(200000)->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);

void BM_TextGrowthOpenQuote(benchmark::State& state) {
    growText(state, "\"");
}
BENCHMARK(BM_TextGrowthOpenQuote)
    ->Arg(100000)
    ->Arg(200000)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);

void BM_StdStringGrowth(benchmark::State& state) {
    const auto n = static_cast<int>(state.range(0));
    for (auto _ : state) {
        std::string text;
        for (int i = 0; i < n; ++i) text += "ab";
        benchmark::DoNotOptimize(text.data());
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_StdStringGrowth)
    ->Arg(100000)
    ->Arg(200000)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);

}  // namespace
