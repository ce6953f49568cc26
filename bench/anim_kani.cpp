// The ".kani" reader beside a plain reader that only splits the same lines into words in a reused
// list (the aim is at most 3x the splitting). BM_KaniReaderPaired runs the two in turn, round by
// round, and its "ratio" is the figure; BM_KaniReader and BM_PlainWordSplit are the same two as
// rows of their own. Ten copies of the file in one read are measured as well: with sprite
// lookups by hash they cost about ten times one copy (the aim is at most 11x; each of the ten
// holds 120 steps instead of 150, see kStepsInTenCopies); a walk per lookup would grow with the
// square of the sprites.
//
// Measured (Release, medians of 5, CPU time, taskset -c 6,7, a shared 8-core machine under heavy
// load; callgrind instructions per read, teardown included, beside). Two rounds ago: the reader
// 2012 us against 118 us for the splitting (17x), 19.4 M instructions; ten copies 14.0 ms. Last
// round: paired ratio 10.3x, 12.1 M instructions, ten copies 4.9 ms (a step keeps its placements
// as plain values until a script asks for its "spritepos"; equal key frame parameters share one
// text). Now, old and new binary in turn at load 22-25: paired ratio 10.1x-10.8x -> 5.2x-7.5x,
// the reader about 1000 us -> 700-860 us against 100-110 us, 12.1 M -> 8.6 M instructions
// (the splitting: 2.25 M), ten copies 4.3-4.6 ms -> 3.4-3.6 ms. Words are read in place in the
// line's bytes (numbers parsed as TString::toInt reads them, keywords compared, no text per
// word), a movie line splits only its first three words and a placement piece stops at a fourth.
// Not met (goal 3x): what remains are the records the model keeps as script objects from the
// start (anim/KaniRecords.h): 200 sprites and 150 steps and sounds, each an object with its pin
// record, variable table and list variables, which scripts find by name in the animation's
// "sprites" and "steps" lists; and 1,860 key frames, each with its own text list
// (TKelnoAniActorFrame::params, read and edited directly), two allocations per FRAME line and 46 %
// of the instructions. bench/README.md says why those cannot be made on first access.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "anim/KaniReader.h"
#include "anim/TKelnoAni.h"
#include "base/TStringList.h"
#include "bench/PairedTiming.h"

namespace {

constexpr int kSprites = 200;
constexpr int kSteps = 150;
// Ten copies of 150 steps would place 24,000 sprites, past what one read makes
// (KaniReader::kMaxPlacements): each copy of the ten holds fewer steps.
constexpr int kStepsInTenCopies = 120;
static_assert(10 * kStepsInTenCopies * 4 * 4 <= KaniReader::kMaxPlacements);
constexpr int kActors = 20;
constexpr int kFramesPerActor = 93;

// About 3000 lines: 200 sprites, 150 four-direction steps of 4 placements with a WAIT and a
// sound each, and a movie of 20 actors. `copy` shifts the sprite indexes so that copies in one
// read do not share them.
void appendFile(TStringList& lines, int copy, int steps = kSteps) {
    const int base = copy * kSprites;
    char buffer[160];
    for (int i = 0; i < kSprites; ++i) {
        std::snprintf(buffer, sizeof buffer, "SPRITE %d sprites%d.png %d %d 32 32 part %d", base + i, i % 7,
                      (i % 8) * 32, (i / 8) * 32, i);
        lines.add(buffer);
    }
    lines.add("ANI");
    for (int s = 0; s < steps; ++s) {
        for (int d = 0; d < 4; ++d) {
            const int a = base + (s * 4 + d) % kSprites;
            std::snprintf(buffer, sizeof buffer, "%d %d %d, %d 0 -16, PARAM1 4 4, %d 8 8", a, d, -d,
                          base + (a + 1) % kSprites, base + (a + 2) % kSprites);
            lines.add(buffer);
        }
        lines.add("WAIT 1");
        lines.add("PLAYSOUND step.wav 1.5 2");
    }
    lines.add("ANIEND");
    if (copy > 0) return;
    lines.add("MOVIE");
    for (int a = 0; a < kActors; ++a) {
        std::snprintf(buffer, sizeof buffer, "ACTOR %s actor%d", a % 2 ? "SPRITE" : "CHAR", a);
        lines.add(buffer);
        for (int f = 0; f < kFramesPerActor; ++f) {
            std::snprintf(buffer, sizeof buffer, "FRAME %d dx=%d, dy=%d, visible=1, sprite #=%d", f * 2, f,
                          -f, f % kSprites);
            lines.add(buffer);
        }
        lines.add("ACTOREND");
    }
}

const TStringList& oneCopy() {
    static const TStringList lines = [] {
        TStringList l;
        appendFile(l, 0);
        return l;
    }();
    return lines;
}

const TStringList& tenCopies() {
    static const TStringList lines = [] {
        TStringList l;
        for (int c = 9; c >= 1; --c) appendFile(l, c, kStepsInTenCopies);
        appendFile(l, 0, kStepsInTenCopies);
        return l;
    }();
    return lines;
}

void require(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "anim_kani: %s\n", what);
        std::abort();
    }
}

void BM_KaniReader(benchmark::State& state) {
    const TStringList& lines = oneCopy();
    {
        TKelnoAni check("bench");
        check.loadFromText(&lines);
        require(
            check.spriteCount() == kSprites && check.stepCount() == kSteps && check.actorCount() == kActors,
            "the generated file did not read as written");
    }
    for (auto _ : state) {
        TKelnoAni ani("bench");
        ani.loadFromText(&lines);
        benchmark::DoNotOptimize(ani.stepCount());
    }
    state.counters["lines"] = lines.count();
}
BENCHMARK(BM_KaniReader)->Unit(benchmark::kMicrosecond);

// The reference: the words of every line, in one reused list of reused texts.
size_t splitWords(const TStringList& lines, std::vector<TString>& words) {
    size_t total = 0;
    for (int i = 0; i < lines.count(); ++i) {
        const TString& line = lines.at(i);
        const char* bytes = line.text();
        const int length = line.length();
        int count = 0;
        for (int start = 0; start <= length;) {
            int end = start;
            while (end < length && bytes[end] != ' ') ++end;
            if (end > start) {
                if (static_cast<size_t>(count) == words.size()) words.emplace_back();
                words[static_cast<size_t>(count++)].assignBytes(bytes + start, end - start);
            }
            start = end + 1;
        }
        total += static_cast<size_t>(count);
    }
    return total;
}

void BM_PlainWordSplit(benchmark::State& state) {
    const TStringList& lines = oneCopy();
    std::vector<TString> words(16);
    for (auto _ : state) benchmark::DoNotOptimize(splitWords(lines, words));
}
BENCHMARK(BM_PlainWordSplit)->Unit(benchmark::kMicrosecond);

// The reader and the splitting in turn, round by round, so that both meet the same load of a
// shared machine: "ratio" is the figure the goal is read from.
void BM_KaniReaderPaired(benchmark::State& state) {
    const TStringList& lines = oneCopy();
    std::vector<TString> words(16);
    bench::runPairedRounds(
        state, 4,
        [&] {
            TKelnoAni ani("bench");
            ani.loadFromText(&lines);
            benchmark::DoNotOptimize(ani.stepCount());
        },
        [&] { benchmark::DoNotOptimize(splitWords(lines, words)); });
}
BENCHMARK(BM_KaniReaderPaired)->Unit(benchmark::kMicrosecond);

void BM_KaniReaderTenCopies(benchmark::State& state) {
    const TStringList& lines = tenCopies();
    {
        TKelnoAni check("bench");
        check.loadFromText(&lines);
        require(check.spriteCount() == 10 * kSprites && check.stepCount() == 10 * kStepsInTenCopies,
                "the ten copies did not read as written");
    }
    for (auto _ : state) {
        TKelnoAni ani("bench");
        ani.loadFromText(&lines);
        benchmark::DoNotOptimize(ani.stepCount());
    }
}
BENCHMARK(BM_KaniReaderTenCopies)->Unit(benchmark::kMicrosecond);

}  // namespace
