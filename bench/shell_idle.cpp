// What the game thread costs while nothing happens: the frame loop as the shell runs it
// (GameView::drawView, then a sleep to the next frame's deadline) with an engine whose frame
// entries do nothing and a canvas that is never dirty, against the plainest paced loop, a bare
// clock_nanosleep to absolute deadlines 50 ms apart (20 Hz). Both run for the same wall time in
// one benchmark; the counters are CPU seconds per wall-clock second of each (`ours`, `ref`),
// their `ratio` and the allocations of the idle loop once warm (`allocs`).
//
// Goal: ratio at most 1.5, no allocation. The idle loop runs the real input drain on an empty
// queue, so the lock it takes is counted.
#include <benchmark/benchmark.h>

#include <cmath>
#include <ctime>

#include "AllocationCounting.h"
#include "platform/GameView.h"
#include "platform/ShellEngine.h"
#include "platform/ShellState.h"

namespace {

constexpr double kStep = 0.05;
constexpr double kWallSeconds = 2.0;

double processCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// CPU seconds per wall second of `loop`, run until the monotonic clock passes `seconds` from now.
template <typename Loop>
double cpuPerWallSecond(double seconds, Loop loop) {
    const double cpuStart = processCpuSeconds();
    const double wallStart = monotonicSeconds();
    loop(wallStart + seconds);
    const double wall = monotonicSeconds() - wallStart;
    return (processCpuSeconds() - cpuStart) / wall;
}

void idleEngine() {
    ShellEngine& engine = shellEngine();
    engine.raiseAccelerator = [](double, double, double) {};
    engine.engineUpdate = [] {};
    engine.runCanvasTimers = [] {};
    engine.mainCanvasDirty = [] { return false; };
    engine.renderGUI = [] {};
    engine.presentMainWindowDirtyRegion = [] {};
    engine.endFrame = [](int) {};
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
        const size_t allocationsBefore = allocationCount;
        const double oursCpu = cpuPerWallSecond(kWallSeconds, ours);
        const size_t allocations = allocationCount - allocationsBefore;
        const double refCpu = cpuPerWallSecond(kWallSeconds, reference);
        state.counters["ours"] = oursCpu;
        state.counters["ref"] = refCpu;
        state.counters["ratio"] = refCpu > 0 ? oursCpu / refCpu : 0;
        state.counters["allocs"] = double(allocations);
        state.counters["frames"] = frames;
    }
}

}  // namespace

BENCHMARK(BM_IdleFrameLoopVsDeadlineSleep)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
