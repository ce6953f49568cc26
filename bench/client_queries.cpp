// A world query called from compiled script against the same query from C++.
//
// BM_OnwallGrid: an NPC's compiled function calls onwall(x, y) over a 64 x 64 grid of a loaded
// text level (walls along two rows, water along another) with the local player standing in it,
// adding up the answers; one run is one call of the function, 4096 native calls through the
// global table with their argument marshalling. Reference: the same 4096
// TServerNPC::isOnWall(npc, local player, x, y, 0, 0) calls from C++. Both sides' sums are
// checked to be equal before timing. Counters: "ratio" (ours / reference, paired rounds),
// "allocs_per_call" (allocations of one run less those of an empty function's run, over 4096).
// Goal: at most 3x, no allocation per call.
// Measured (Release, medians of 5, pinned to two cores, before and after in the same minute,
// shared machine at load 19): ratio 4.42 -> 2.80 to 2.85 (642 -> 410 to 470 us against 145 to
// 180 us a grid); 2.40 to 2.47 at a lighter load; allocs_per_call=0. Met. Per call (callgrind,
// about 2,560 instructions against the wall test's 726 before, about 1,700 after): "name X; call"
// of a native now calls it from the name command's cache at once (no name cell, no full call
// command), number arguments go into their slots without the preparation pass, and the name's
// scopes after the frame are checked once per stamp for all commands (each of the 4096 commands
// runs once a run, and every run moves a few stamps, which sent each command's name through a
// table-by-table check). Left: the name's
// quick check (about 160), the typed slots and result (about 250), the call site's own guards
// (about 150) and the interpreter's pushes (about 180), besides the wrapper (91).
#include <benchmark/benchmark.h>

#include <string>

#include "AllocationCounting.h"
#include "PairedTiming.h"
#include "actors/TServerNPC.h"
#include "base/TByteBuffer.h"
#include "client/SessionState.h"
#include "level/TServerLevel.h"
#include "level/TileTypes.h"
#include "player/TPlayer.h"
#include "script/TScriptMachine.h"
#include "script/TScriptUniverse.h"
#include "script/hooks.h"
#include "startup/Startup.h"
#include "tools/kasm/Kasm.h"

namespace {

constexpr int kSide = 64;
constexpr int kCalls = kSide * kSide;

const char* const kLevelText =
    "KLEVNW01\n"
    "BOARD 0 5 8 0 ACACACACACACACAC\n"
    "BOARD 20 40 8 0 ACACACACACACACAC\n"
    "BOARD 8 20 4 0 EIEIEIEI\n";

// The function "probe" adds up onwall over the grid; "empty" returns at once.
std::string gridProgram() {
    std::string text = "pushn 0\nret\nprobe: pushn 0\n";
    for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) {
            text += "mark\npushn " + std::to_string(y) + "\npushn " + std::to_string(x) +
                    "\ncallf \"onwall\"\nadd\n";
        }
    }
    text += "ret\nempty: pushn 0\nret\n.func \"probe\" probe\n.func \"empty\" empty\n";
    return text;
}

struct Scene {
    Scene() {
        installEngine();
        tilesetType = 0;
        universe = new TScriptUniverse;
        currentUniverse = universe;
        machineServices().initScripting();

        level = new TServerLevel(TString("bench.nw"));
        TByteBuffer buffer;
        buffer.data = TString(kLevelText);
        buffer.size = buffer.data.length();
        level->loadTextLevel(&buffer);
        levelList().add(level);
        player.level = level;
        player.levelGrid[4] = level;
        player.setlocalx(30);
        player.setlocaly(30);
        localPlayers().insert(0, &player);

        npc = new TServerNPC(7);
        npc->name = "prober";
        npc->setLevel(level);
        universe->addObject(npc);
        const kasm::AssembleResult code = kasm::assemble(gridProgram());
        ok = code.ok;
        if (ok) npc->loadCompiledScript(code.code());
        npc->processEvents();
        // As the NPC's event pass sets them while its script runs.
        currentNPC = npc;
        currentPlayer = &player;
    }
    ~Scene() {
        currentNPC = nullptr;
        currentPlayer = nullptr;
        localPlayers().remove(&player);
        player.levelGrid[4] = nullptr;
        player.level = nullptr;
        universe->removeObject(npc);
        clearLevelLists();
        currentUniverse = universe;
        delete universe;
        currentUniverse = nullptr;
    }

    double scriptSum() { return npc->callFunctionNumber(TString("probe"), ""); }
    double nativeSum() {
        double sum = 0;
        for (int y = 0; y < kSide; ++y) {
            for (int x = 0; x < kSide; ++x) sum += npc->isOnWall(&player, x, y, 0, 0) ? 1 : 0;
        }
        return sum;
    }

    TScriptUniverse* universe = nullptr;
    TServerLevel* level = nullptr;
    TServerNPC* npc = nullptr;
    TPlayer player{1};
    bool ok = false;
};

void BM_OnwallGrid(benchmark::State& state) {
    Scene scene;
    if (!scene.ok) {
        state.SkipWithError("the grid program did not assemble");
        return;
    }
    const double native = scene.nativeSum();
    const double scripted = scene.scriptSum();
    if (native <= 0 || scripted != native) {
        static std::string message;
        message = "the script's sum " + std::to_string(scripted) + " differs from the native " +
                  std::to_string(native);
        state.SkipWithError(message.c_str());
        return;
    }
    // Warm: the name caches and the machine pool.
    scene.scriptSum();
    scene.npc->callFunctionNumber(TString("empty"), "");
    size_t before = allocationCount;
    scene.npc->callFunctionNumber(TString("empty"), "");
    const size_t emptyRun = allocationCount - before;
    before = allocationCount;
    scene.scriptSum();
    const size_t fullRun = allocationCount - before;

    double sink = 0;
    bench::runPairedRounds(
        state, 1, [&] { sink += scene.scriptSum(); }, [&] { sink += scene.nativeSum(); });
    benchmark::DoNotOptimize(sink);
    state.counters["allocs_per_call"] =
        static_cast<double>(fullRun > emptyRun ? fullRun - emptyRun : 0) / static_cast<double>(kCalls);
    state.SetItemsProcessed(state.iterations() * kCalls);
}

}  // namespace

BENCHMARK(BM_OnwallGrid);
