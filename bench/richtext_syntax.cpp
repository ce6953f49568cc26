// Script colouring and private-message formatting:
//   BM_SyntaxClasses: `getSyntaxClasses` of a 100 KB script (the scanner tests' sources repeated);
//   BM_ByteTableClasses: the reference, one pass that classifies each byte through a 256-entry
//     table into a result of the same length.
// Goal: the colouring at most 15 x the byte table. Both report "allocs" per iteration (the
// colouring's result, its scanner's context stack: none per token).
//   BM_SmileysAndLinks/<bytes>: `insertSmileys` then `insertLinks` of a message of 10 KB and
//     100 KB holding one code of a 1000-entry smiley table every 10 bytes (and a "www." address
//     now and then);
//   BM_MemmemPerCode/<bytes>: the reference, one memmem per code occurrence over the same text,
//     each from where the previous one ended.
// Goal: the ratio at 100 KB no greater than at 10 KB (no search of the whole rest per match).
// The colouring checks its result's length, the formatting its count of image tags, before timing.
// Measured (Release, CPU medians of 5, shared 8-core machine under load): colouring 824 us against
// 93 us (8.8x; 12-15x before blanks, comment bodies and operators were taken without a search),
// allocs 2 (the result and the context stack) against 1; smileys and links 156 us against 27 us
// at 10 KB (5.8x) and 1.36 ms against 319 us at 100 KB (4.3x), where searching the text once per
// entry took 4.4 ms and 46 ms (112x and 120x).
#include <benchmark/benchmark.h>

#include <array>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "base/TString.h"
#include "bench/MallocCounting.h"
#include "richtext/PMFormatting.h"
#include "richtext/ScriptScanner.h"
#include "richtext/tests/ScannerSeeds.h"

namespace {

constexpr int kScriptBytes = 100 * 1024;
constexpr int kSmileys = 1000;
constexpr int kBytesPerCode = 10;

const TString& script() {
    static const TString& text = *[] {
        std::string source;
        while (static_cast<int>(source.size()) < kScriptBytes) {
            for (const char* piece : scanner_seeds::kSources) source += piece;
        }
        source.resize(kScriptBytes);
        return new TString(source.data(), static_cast<int>(source.size()));
    }();
    return text;
}

void BM_SyntaxClasses(benchmark::State& state) {
    const TString& text = script();
    if (richtext::getSyntaxClasses(text).length() != text.length()) {
        state.SkipWithError("classes of another length");
        return;
    }
    const long before = allocationCount.load();
    for (auto _ : state) benchmark::DoNotOptimize(richtext::getSyntaxClasses(text));
    state.counters["allocs"] = double(allocationCount.load() - before) / double(state.iterations());
    state.SetBytesProcessed(int64_t(state.iterations()) * text.length());
}
BENCHMARK(BM_SyntaxClasses);

void BM_ByteTableClasses(benchmark::State& state) {
    const TString& text = script();
    std::array<char, 256> table{};
    for (int c = 0; c < 256; ++c) table[size_t(c)] = std::isalnum(c) ? 4 : std::isdigit(c) ? 3 : 0;
    const long before = allocationCount.load();
    for (auto _ : state) {
        TString out;
        out.setLength(text.length());
        char* bytes = out.mutableBytes();
        const char* in = text.text();
        for (int i = 0; i < text.length(); ++i) bytes[i] = table[static_cast<uint8_t>(in[i])];
        benchmark::DoNotOptimize(out);
    }
    state.counters["allocs"] = double(allocationCount.load() - before) / double(state.iterations());
    state.SetBytesProcessed(int64_t(state.iterations()) * text.length());
}
BENCHMARK(BM_ByteTableClasses);

// Codes ":a0:" to ":a999:", images "s0.png" …
const richtext::SmileyTable& smileys() {
    static const richtext::SmileyTable& table = *[] {
        auto* made = new richtext::SmileyTable();
        for (int i = 0; i < kSmileys; ++i) {
            made->push_back({TString(":a") + TString(i) + ":", TString("s") + TString(i) + ".png"});
        }
        return made;
    }();
    return table;
}

struct Message {
    TString text;
    std::vector<int> codes;  // the table entries in the order they occur
};

Message message(int bytes) {
    Message made;
    std::string text;
    unsigned seed = 12345;
    while (static_cast<int>(text.size()) < bytes) {
        seed = seed * 1103515245u + 12345u;
        const int entry = static_cast<int>((seed >> 8) % kSmileys);
        const std::string code = ":a" + std::to_string(entry) + ":";
        const bool address = (seed >> 20) % 50 == 0;
        std::string filler = address ? " www.x " : " hi ";
        while (static_cast<int>(code.size() + filler.size()) < kBytesPerCode) filler += 'o';
        text += filler + code;
        made.codes.push_back(entry);
    }
    made.text = TString(text.data(), static_cast<int>(text.size()));
    return made;
}

int imageTags(const TString& text) {
    int count = 0;
    for (int at = text.indexOf(TString("<img src=")); at >= 0;
         at = text.indexOf(TString("<img src="), at + 1))
        ++count;
    return count;
}

void BM_SmileysAndLinks(benchmark::State& state) {
    const Message input = message(static_cast<int>(state.range(0)));
    if (imageTags(richtext::insertLinks(richtext::insertSmileys(input.text, smileys()))) !=
        static_cast<int>(input.codes.size())) {
        state.SkipWithError("not every code replaced");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(richtext::insertLinks(richtext::insertSmileys(input.text, smileys())));
    state.counters["codes"] = double(input.codes.size());
}
BENCHMARK(BM_SmileysAndLinks)->Arg(10 * 1000)->Arg(100 * 1000);

void BM_MemmemPerCode(benchmark::State& state) {
    const Message input = message(static_cast<int>(state.range(0)));
    const richtext::SmileyTable& table = smileys();
    for (auto _ : state) {
        const char* at = input.text.text();
        const char* end = at + input.text.length();
        for (const int entry : input.codes) {
            const TString& code = table[size_t(entry)].code;
            const void* found = memmem(at, size_t(end - at), code.text(), size_t(code.length()));
            if (!found) break;
            at = static_cast<const char*>(found) + code.length();
        }
        benchmark::DoNotOptimize(at);
    }
    state.counters["codes"] = double(input.codes.size());
}
BENCHMARK(BM_MemmemPerCode)->Arg(10 * 1000)->Arg(100 * 1000);

}  // namespace
