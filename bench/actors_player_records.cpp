// Another player's attribute records: 10^4 records of a walking player (x and y in half tiles,
// the sprite code, the animation "walk", ids 15, 16, 17 and 10: 12 bytes each) through
// TServerPlayer::applyAttributes, against the NPC record reader (TServerNPC::applyAttributes)
// given the same values in its own ids (2, 3, 18 and 12: also 12 bytes each), in turn
// (bench/PairedTiming.h). Both objects stand outside any level with no local player: the readers
// and the setters alone.
// Goal: ratio at most 1.5.
// Counters: "ratio" (player / NPC, median of the rounds), "ours_us" and "ref_us" (one pass of the
// 10^4 records), "allocs" (allocations of one player pass, counted outside the timing).
// Measured (Release, pinned to two cores of a shared machine, medians of 3): player 3.8 ms, NPC
// 3.9 ms for the 10^4 records, ratio 0.97, allocs=0.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "actors/TServerNPC.h"
#include "actors/TServerPlayer.h"
#include "anim/TKelnoAni.h"
#include "base/Log.h"
#include "bench/AllocationCounting.h"
#include "bench/PairedTiming.h"
#include "startup/Startup.h"

namespace {

constexpr int kRecords = 10000;

char num(int value) {
    return static_cast<char>(value + 32);
}

// The player walks to and fro along x in half-tile steps, one row lower after each round, turning
// at the ends; the NPC record carries the same values.
struct Records {
    std::vector<std::string> player;
    std::vector<TString> npc;
};

const Records& records() {
    static const Records made = [] {
        setLogToConsole(false);
        installEngine();
        Records r;
        r.player.reserve(kRecords);
        r.npc.reserve(kRecords);
        for (int i = 0; i < kRecords; ++i) {
            const int t = i % 160;
            const int xHalf = 20 + (t < 80 ? t : 160 - t);
            const int yHalf = 40 + (i / 160) % 40;
            const int sprite = (i % 6) * 4 + (t < 80 ? 3 : 1);
            std::string p{num(15), num(xHalf), num(16), num(yHalf), num(17), num(sprite), num(10), num(4)};
            p += "walk";
            std::string n{num(2), num(xHalf), num(3), num(yHalf), num(18), num(sprite), num(12), num(4)};
            n += "walk";
            r.player.push_back(std::move(p));
            r.npc.emplace_back(n.data(), static_cast<int>(n.size()));
        }
        return r;
    }();
    return made;
}

void BM_PlayerRecordsVsNpcRecords(benchmark::State& state) {
    const Records& all = records();
    TServerPlayer player(7);
    TServerNPC npc(5);
    auto playerPass = [&] {
        for (const std::string& r : all.player) player.applyAttributes(r.data(), static_cast<int>(r.size()));
    };
    auto npcPass = [&] {
        for (const TString& r : all.npc) {
            TString record = r;  // shares the buffer; the reader empties its own copy
            npc.applyAttributes(record);
        }
    };
    // Check before timing: both end where the last record puts them.
    playerPass();
    npcPass();
    const std::string& last = all.player.back();
    const double x = (static_cast<unsigned char>(last[1]) - 32) / 2.0;
    if (player.getlocalx() != x || npc.getlocalx() != x || player.getdir() != npc.getdir() ||
        !player.attributesReceived) {
        state.SkipWithError("the records did not apply");
        return;
    }
    const size_t before = allocationCount;
    playerPass();
    const size_t allocs = allocationCount - before;

    bench::runPairedRounds(state, 1, playerPass, npcPass);
    state.counters["allocs"] = static_cast<double>(allocs);
    state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_PlayerRecordsVsNpcRecords)->Unit(benchmark::kMicrosecond)->Iterations(20);

}  // namespace
