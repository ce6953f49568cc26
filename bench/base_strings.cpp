// The engine string beside the standard library: appending, copying, number text, reading
// numbers and printf-style formatting. Each TString benchmark has a std:: twin right after it.
#include <benchmark/benchmark.h>

#include <charconv>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "base/TString.h"

namespace {

// Must stay a multiple of 64: the piecewise benchmarks append 1,048,576 / 64 = 16,384 pieces, and
// a remainder would be dropped while the byte rate still counted it.
constexpr int kAppendBytes = 1 << 20;
// Copies made within one timed iteration, so the item rate multiplies the iteration count by it.
constexpr int kCopies = 10'000'000;
// Also sizes the to_chars buffer and scales the item rates, so the sample list must hold exactly
// this many values.
constexpr int kNumbers = 1024;

// A 40-byte text: longer than the standard string's inline buffer, so both sides own a heap copy.
const char kCopyText[] = "levels/overworld/town_square_east.nw.txt";

// The buffer has no terminating zero, so callers must pass the length 64 with it. The letters wrap
// after 'z': index 26 is 'a' again and the last, index 63, is 'l' (63 % 26 = 11).
const char* chunk64() {
    static char bytes[64];
    for (int i = 0; i < 64; ++i) bytes[i] = static_cast<char>('a' + i % 26);
    return bytes;
}

// Numbers as the engine meets them: coordinates, timers, prices, small fractions.
const std::vector<double>& sampleNumbers() {
    // Built on the first call and kept, so each benchmark in a run works on the same values; the
    // fixed seed keeps the generator's sequence the same between runs.
    static std::vector<double> values = [] {
        std::mt19937 rng(7);
        std::uniform_real_distribution<double> wide(-100000.0, 100000.0);
        std::uniform_int_distribution<int> whole(0, 5000);
        std::vector<double> v;
        for (int i = 0; i < kNumbers; ++i) {
            // The three kinds alternate rather than forming blocks; 1024 values give 342 wide
            // ones, 341 whole ones and 341 fractions.
            switch (i % 3) {
                case 0:
                    v.push_back(wide(rng));
                    break;
                case 1:
                    v.push_back(whole(rng));
                    break;
                default:
                    // Sixteenths are exact in binary and need at most four decimals: 5 becomes
                    // 0.3125, and the largest value is 5000 / 16 = 312.5.
                    v.push_back(whole(rng) / 16.0);
                    break;
            }
        }
        return v;
    }();
    return values;
}

// The texts come from TString's own number conversion, in the order of the samples, so both
// reading benchmarks parse identical characters.
const std::vector<std::string>& sampleNumberTexts() {
    static std::vector<std::string> texts = [] {
        std::vector<std::string> t;
        for (double v : sampleNumbers()) {
            TString s(v);
            t.emplace_back(s.text(), static_cast<size_t>(s.length()));
        }
        return t;
    }();
    return texts;
}

// --- appending -----------------------------------------------------------------------------------

void BM_Append1MBBytewise_TString(benchmark::State& state) {
    for (auto _ : state) {
        // Created inside the timed loop, so each iteration pays for growing from empty up to the
        // full megabyte.
        TString s;
        for (int i = 0; i < kAppendBytes; ++i) s += static_cast<char>('a' + (i & 15));
        benchmark::DoNotOptimize(s.text());
    }
    state.SetBytesProcessed(state.iterations() * kAppendBytes);
}
BENCHMARK(BM_Append1MBBytewise_TString);

void BM_Append1MBBytewise_StdString(benchmark::State& state) {
    for (auto _ : state) {
        std::string s;
        for (int i = 0; i < kAppendBytes; ++i) s += static_cast<char>('a' + (i & 15));
        benchmark::DoNotOptimize(s.data());
    }
    state.SetBytesProcessed(state.iterations() * kAppendBytes);
}
BENCHMARK(BM_Append1MBBytewise_StdString);

void BM_Append1MBIn64BytePieces_TString(benchmark::State& state) {
    // Fetched before the loop, which keeps filling the piece out of the timing.
    const char* piece = chunk64();
    for (auto _ : state) {
        TString s;
        for (int i = 0; i < kAppendBytes / 64; ++i) s.append(piece, 64);
        benchmark::DoNotOptimize(s.text());
    }
    state.SetBytesProcessed(state.iterations() * kAppendBytes);
}
BENCHMARK(BM_Append1MBIn64BytePieces_TString);

void BM_Append1MBIn64BytePieces_StdString(benchmark::State& state) {
    const char* piece = chunk64();
    for (auto _ : state) {
        std::string s;
        for (int i = 0; i < kAppendBytes / 64; ++i) s.append(piece, 64);
        benchmark::DoNotOptimize(s.data());
    }
    state.SetBytesProcessed(state.iterations() * kAppendBytes);
}
BENCHMARK(BM_Append1MBIn64BytePieces_StdString);

// --- copying -------------------------------------------------------------------------------------

void BM_Copy10M_TString(benchmark::State& state) {
    TString source(kCopyText);
    for (auto _ : state) {
        for (int i = 0; i < kCopies; ++i) {
            // The copy dies at the end of each inner pass, so its destruction is timed along with
            // its construction.
            TString copy(source);
            benchmark::DoNotOptimize(copy);
        }
    }
    state.SetItemsProcessed(state.iterations() * kCopies);
}
BENCHMARK(BM_Copy10M_TString)->Unit(benchmark::kMillisecond);

void BM_Copy10M_StdString(benchmark::State& state) {
    std::string source(kCopyText);
    for (auto _ : state) {
        for (int i = 0; i < kCopies; ++i) {
            std::string copy(source);
            benchmark::DoNotOptimize(copy);
        }
    }
    state.SetItemsProcessed(state.iterations() * kCopies);
}
BENCHMARK(BM_Copy10M_StdString)->Unit(benchmark::kMillisecond);

// --- number text ---------------------------------------------------------------------------------

void BM_NumberText_TStringFromDouble(benchmark::State& state) {
    // This call may build the samples, so it has to come before the timed loop.
    const auto& values = sampleNumbers();
    for (auto _ : state) {
        for (double v : values) {
            TString s(v);
            benchmark::DoNotOptimize(s.text());
        }
    }
    state.SetItemsProcessed(state.iterations() * kNumbers);
}
BENCHMARK(BM_NumberText_TStringFromDouble);

void BM_NumberText_TStringAppendNumber(benchmark::State& state) {
    const auto& values = sampleNumbers();
    for (auto _ : state) {
        // One string takes all 1024 numbers back to back without separators, so creating a string
        // is paid once per iteration, not once per number as in the benchmark above.
        TString s;
        for (double v : values) s.appendNumber(v, 0, -1, false, false);
        benchmark::DoNotOptimize(s.text());
    }
    state.SetItemsProcessed(state.iterations() * kNumbers);
}
BENCHMARK(BM_NumberText_TStringAppendNumber);

void BM_NumberText_ToChars(benchmark::State& state) {
    const auto& values = sampleNumbers();
    // 32 bytes per number is ample: the shortest round-trip text of a double takes at most 24
    // characters. That is why the loop below can ignore the error code of to_chars.
    std::vector<char> out(static_cast<size_t>(kNumbers) * 32);
    for (auto _ : state) {
        char* p = out.data();
        char* end = out.data() + out.size();
        // The returned pointer is one past the last character written and becomes the start of the
        // next number.
        for (double v : values) p = std::to_chars(p, end, v).ptr;
        benchmark::DoNotOptimize(p);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kNumbers);
}
BENCHMARK(BM_NumberText_ToChars);

// --- reading numbers -----------------------------------------------------------------------------

void BM_ReadDouble_TStringToDouble(benchmark::State& state) {
    std::vector<TString> texts;
    // The strings are built ahead of the loop, so only the parsing is timed.
    for (const auto& t : sampleNumberTexts()) texts.emplace_back(t.c_str());
    for (auto _ : state) {
        double sum = 0;
        for (const TString& t : texts) sum += t.toDouble();
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kNumbers);
}
BENCHMARK(BM_ReadDouble_TStringToDouble);

void BM_ReadDouble_FromChars(benchmark::State& state) {
    const auto& texts = sampleNumberTexts();
    for (auto _ : state) {
        double sum = 0;
        for (const auto& t : texts) {
            // from_chars leaves its target untouched when it fails, so the zero makes an
            // unreadable text add nothing instead of an indeterminate value.
            double v = 0;
            std::from_chars(t.data(), t.data() + t.size(), v);
            sum += v;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kNumbers);
}
BENCHMARK(BM_ReadDouble_FromChars);

// --- formatting ----------------------------------------------------------------------------------

void BM_Format_TString(benchmark::State& state) {
    // Kept across iterations like the char array of the twin below, so no new string object is
    // made per format.
    TString out;
    int i = 0;
    for (auto _ : state) {
        // The changing i gives each iteration different text, while the mask holds the first
        // coordinate within 0 to 63. For i = 65 the text is "player hero at 1,17 has 152.50 hp
        // (41)". The format and arguments must match those of the twin for the times to be
        // comparable.
        out.format(false, "player %s at %d,%d has %.2f hp (%x)", "hero", i & 63, 17, 87.5 + i, i);
        benchmark::DoNotOptimize(out.text());
        ++i;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Format_TString);

void BM_Format_Snprintf(benchmark::State& state) {
    // Long enough for the widest text: even the largest int for i gives well under 128 characters,
    // so snprintf never truncates and does the full work.
    char out[128];
    int i = 0;
    for (auto _ : state) {
        std::snprintf(out, sizeof out, "player %s at %d,%d has %.2f hp (%x)", "hero", i & 63, 17, 87.5 + i,
                      i);
        benchmark::DoNotOptimize(out);
        ++i;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Format_Snprintf);

}  // namespace
