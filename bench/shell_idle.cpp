// What the game thread costs while nothing happens: the frame loop as the shell runs it
// (GameView::drawView, then a sleep to the next frame's deadline) with an engine whose frame
// entries do nothing and a canvas that is never dirty, against the plainest paced loop, a bare
// clock_nanosleep to absolute deadlines 50 ms apart (20 Hz). Both run for the same wall time in
// one benchmark, in alternating rounds; the counters are CPU seconds per wall-clock second of each (`ours`,
// `ref`), their `ratio` and the allocations of the idle loop once warm (`allocs`).
//
// Goal: ratio at most 1.5, no allocation. The idle loop runs the real input drain on an empty
// queue, so the lock it takes is counted. Measured (Release, shared 8-core machine, three runs of
// 5 x 1 s each): 4.0 to 6.4 ms CPU per second against 5.2 to 6.6 ms for the bare loop, ratio 0.78
// to 1.16, allocs=0, 20 frames a second. Both are mostly the wake-ups themselves.
#include <benchmark/benchmark.h>

#include <cmath>
#include <ctime>

#include "AllocationCounting.h"
#include "platform/GameView.h"
#include "platform/ShellEngine.h"
#include "platform/ShellState.h"

namespace {

constexpr double kStep = 0.05;
// Rounds of each loop, taken in turns so that the machine's changing load falls on both alike.
constexpr int kRounds = 5;
constexpr double kRoundSeconds = 1.0;

double processCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

struct Spent {
    double cpu = 0;
    double wall = 0;
};

// Adds the CPU and wall seconds of `loop`, run until the monotonic clock passes `seconds` from now.
template <typename Loop>
void measure(Spent& spent, double seconds, Loop loop) {
    const double cpuStart = processCpuSeconds();
    const double wallStart = monotonicSeconds();
    loop(wallStart + seconds);
    spent.wall += monotonicSeconds() - wallStart;
    spent.cpu += processCpuSeconds() - cpuStart;
}

// The engine's frame entries, each doing nothing.
class IdleEngine final : public ShellEngine {
public:
    void raiseAccelerator(double, double, double) override {}
    void engineUpdate() override {}
    void runCanvasTimers() override {}
    bool mainCanvasDirty() override { return false; }
    void renderGUI() override {}
    void presentMainWindowDirtyRegion() override {}
    void endFrame(int) override {}
};

void idleEngine() {
    static IdleEngine engine;
    Seam<ShellEngine>::install(&engine);
}

void BM_IdleFrameLoopVsDeadlineSleep(benchmark::State& state) {
    idleEngine();
    shell::resetShellState();
    GameView view;
    int frames = 0;
    auto ours = [&](double end) {
        while (monotonicSeconds() < end) {
            const double before = view.lastFrameTime();
            view.drawView();
            if (view.lastFrameTime() != before) ++frames;
            sleepUntilMonotonic(view.nextFrameTime());
        }
    };
    auto reference = [](double end) {
        double deadline = monotonicSeconds();
        while (deadline < end) {
            deadline += kStep;
            sleepUntilMonotonic(deadline);
        }
    };
    // Warm: the first frame jumps the clock, the drain's queue exists.
    ours(monotonicSeconds() + 0.2);

    for (auto _ : state) {
        frames = 0;
        size_t allocations = 0;
        Spent oursSpent, refSpent;
        for (int round = 0; round < kRounds; ++round) {
            const size_t allocationsBefore = allocationCount;
            measure(oursSpent, kRoundSeconds, ours);
            allocations += allocationCount - allocationsBefore;
            measure(refSpent, kRoundSeconds, reference);
        }
        const double oursCpu = oursSpent.cpu / oursSpent.wall;
        const double refCpu = refSpent.cpu / refSpent.wall;
        state.counters["ours"] = oursCpu;
        state.counters["ref"] = refCpu;
        state.counters["ratio"] = refCpu > 0 ? oursCpu / refCpu : 0;
        state.counters["allocs"] = double(allocations);
        state.counters["frames"] = frames;
    }
}

}  // namespace

BENCHMARK(BM_IdleFrameLoopVsDeadlineSleep)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
