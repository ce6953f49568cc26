// A level's NPCs torn down with the level, as a server change (clearLevelLists) does it.
//
// BM_NpcTeardown/n: a level in the level list holding n NPCs made as a level file's NPC lines
// make them (the NPC factory, then placed in the level, all with the id -1 of binary NPC lines);
// what is timed is the level's delete alone (made outside the time taken). "ns/npc" is the time
// per NPC.
// BM_PlainTeardown/n: the reference, n heap blocks of an NPC's size freed from a vector, last
// first.
// Goal: linear, that is /100000 at most 12 times /10000 ("ns/npc" at most 1.2 times as large).
// Measured (Release, 8 cores shared with other builds, load about 28): before, each NPC's
// leaving walked the level's whole NPC list and its chain of NPCs of the same id in the level's id
// table: 10,000 took 1.12 s (97 us an NPC; the issue measured about 20 s for 100,000). After (the
// level empties its id table and borrowed lists first and tells each NPC it is already out of the
// list): 10,000 76 ms, 100,000 607 ms (7.5 and 8.8 us an NPC, 8x for 10x the NPCs), most of it the
// NPCs' own frees. The plain reference: 10 to 100 ns a block.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <vector>

#include "anim/TKaniObject.h"
#include "base/Log.h"
#include "client/hooks.h"
#include "level/TServerLevel.h"
#include "startup/Startup.h"

namespace {

constexpr size_t kNpcBytes = 3000;

void installOnce() {
    static const bool installed = [] {
        setLogToConsole(false);
        installEngine();
        return true;
    }();
    (void)installed;
}

void BM_NpcTeardown(benchmark::State& state) {
    installOnce();
    const int count = static_cast<int>(state.range(0));
    for (auto _ : state) {
        auto* level = new TServerLevel("teardown.lvl");
        levelList().add(level);
        for (int i = 0; i < count; ++i) {
            TKaniObject* npc = clientActors().newLevelFileNpc(-1, i % 64, (i / 64) % 64, TString("n.png"));
            if (!npc) {
                state.SkipWithError("no NPC factory");
                return;
            }
            clientActors().setNpcLevel(npc, level);
        }
        if (level->npcs.count() != count) {
            state.SkipWithError("the NPCs are not in the level");
            return;
        }
        const auto start = std::chrono::steady_clock::now();
        delete level;
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        state.SetIterationTime(took.count());
        state.counters["ns/npc"] = took.count() * 1e9 / count;
    }
}
BENCHMARK(BM_NpcTeardown)
    ->Arg(10000)
    ->Arg(100000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

void BM_PlainTeardown(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    for (auto _ : state) {
        std::vector<void*> blocks(static_cast<size_t>(count));
        for (auto& block : blocks) block = std::malloc(kNpcBytes);
        const auto start = std::chrono::steady_clock::now();
        for (size_t i = blocks.size(); i-- > 0;) std::free(blocks[i]);
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        state.SetIterationTime(took.count());
        state.counters["ns/npc"] = took.count() * 1e9 / count;
    }
}
BENCHMARK(BM_PlainTeardown)
    ->Arg(10000)
    ->Arg(100000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

}  // namespace
