// The GLES world frame as the client runs it: the offline demo started on the headless GLES main
// window (as tools/kshot runs it), then one frame an iteration (the scripts, the canvases' steps,
// the render, the frame's upkeep); with finish:1 then glFinish, so llvmpipe's own work of the
// frame is counted in it, with finish:0 nothing (as kshot runs its frames).
//
// BM_GlesWorldFrame: counters "thread_us" (the game thread's CPU a frame), "process_us" (with
// llvmpipe's threads), "draws" (glDrawArrays a frame), "allocs" (our allocations a frame, operator
// new, after warm-up; the driver's C allocations are not ours and not counted) and, with finish:1
// in the same rounds, "empty_us": the fixed driver cost of an empty frame (glClear and glFinish on the same
// context, process CPU); "ratio" is process_us / empty_us.
// Goal: the frame's process CPU at most 2x the software panel's frame (kshot --software, well
// under 0.1 ms of drawing) plus the empty frame's cost; 0 allocations of ours.
//
// What the driver copies: every glDrawArrays whose fragment state differs from the one stored
// last makes llvmpipe store a fresh copy of its whole fragment state (about 33 KB, the texture
// table of every sampler slot) into the scene, mostly on freshly faulted pages; the frame's
// memcpy inside the driver is these copies (a size histogram of the driver's memcpy calls over
// 200 kshot frames: about 82 copies of 32 to 64 KB a frame, no texture upload after the first
// frame, no buffer re-upload). The fragment state changes at every textured draw: the panel
// leaves GL_TEXTURE_2D off between operations (its contract, which the display objects and
// controls that draw with GL themselves rely on), and switching texturing off and on stores the
// state again even for the same texture; a tile block, a status-bar image or a font atlas bound
// after another texture does too. A draw with texturing left on and the same texture stores
// nothing (measured in a plain GL loop: 48 quads a frame, 0.5 ms with texturing left on against
// 3.7 ms switched off and on around each draw, 6.5 ms with a texture of its own each).
//
// Measured (Release, shared 8-core machine, pinned to 2 cores, medians of 5): finish:1 312 us of
// the game thread, 1510 us with llvmpipe's threads against 107 us for the empty frame, 82 draws,
// 0.06 allocations (2.1 before the wrapped texts kept their line list; what is left is the
// particle emitter's); finish:0 2703 us of the game thread, 4131 us in all: the same copies on
// pages of an ever-growing scene. The software panel draws the frame in under 0.1 ms, so the goal
// is not reached; bench/README.md says why.
// Allocations, later: the particle emitter now takes the records of ended particles for its next
// emissions, which removed its share (1.06 -> 1.00 with finish:1, 1.36 -> 1.00 with finish:0, base
// and new in turn); the one allocation left a frame is a timer event the demo's NPC script queues
// every frame (TScriptStateImpl::addNamedEvent under updateTimers), script/'s event queue.
#include <benchmark/benchmark.h>

#include <GLES/gl.h>
#include <time.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "base/TString.h"
#include "bench/AllocationCounting.h"
#include "graphics/GLCalls.h"
#include "graphics/TWindow.h"
#include "session/Frame.h"
#include "session/OfflineStart.h"
#include "session/Session.h"
#include "startup/Startup.h"
#include "testing/headless/HeadlessGles.h"

#ifndef KELNO_BUILD_DATA_DIR
#define KELNO_BUILD_DATA_DIR "data"
#endif

namespace {

// Frames run before timing: the first frames load images, fonts and scripts.
constexpr int kWarmFrames = 30;

double clockSeconds(clockid_t clock) {
    timespec ts{};
    clock_gettime(clock, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

// The demo on the GLES main window, started once per program; false with the reason when it
// cannot run.
bool startDemo(std::string& failure) {
    static const std::string* result = [] {
        const headless_gles::Context& context = headless_gles::makeCurrent();
        if (!context.ok) return new std::string(context.failure);
        glDisable(GL_DITHER);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        std::string user = (std::filesystem::temp_directory_path() / "kelno-bench-XXXXXX").string();
        if (!mkdtemp(user.data())) return new std::string("no temporary user folder");
        installEngine();
        setupDataDirectories(TString(KELNO_BUILD_DATA_DIR), TString(user.c_str()));
        clientStart(TString((std::string(KELNO_BUILD_DATA_DIR) + "/kshot").c_str()));
        if (!createMainWindow()) return new std::string("no main window");
        if (!startOfflineGame()) return new std::string("the offline start found no offline scripts");
        return new std::string();
    }();
    failure = *result;
    return failure.empty();
}

void runFrame(bool finish) {
    engineUpdate();
    runCanvasTimers();
    RenderGUI();
    endFrame(50);
    if (finish) glFinish();
}

// Arg 1: each frame ends in glFinish, as the program's present waits for the frame; the empty
// frame (glClear, glFinish) runs after each one. Arg 0: frames as tools/kshot runs them, never
// finished (llvmpipe flushes its scene only when it is full); no empty frame.
void BM_GlesWorldFrame(benchmark::State& state) {
    std::string failure;
    if (!startDemo(failure)) {
        state.SkipWithError(failure.c_str());
        return;
    }
    const bool finish = state.range(0) != 0;
    for (int i = 0; i < kWarmFrames; ++i) runFrame(finish);
    double thread = 0, process = 0, empty = 0;
    long draws = 0;
    size_t frameAllocations = 0;
    for (auto _ : state) {
        const int drawsBefore = glCalls().drawArrays;
        const size_t allocationsBefore = allocationCount;
        const double t0 = clockSeconds(CLOCK_THREAD_CPUTIME_ID), p0 = clockSeconds(CLOCK_PROCESS_CPUTIME_ID);
        runFrame(finish);
        const double t1 = clockSeconds(CLOCK_THREAD_CPUTIME_ID), p1 = clockSeconds(CLOCK_PROCESS_CPUTIME_ID);
        draws += glCalls().drawArrays - drawsBefore;
        frameAllocations += allocationCount - allocationsBefore;
        thread += t1 - t0;
        process += p1 - p0;
        if (finish) {
            glClear(GL_COLOR_BUFFER_BIT);
            glFinish();
            empty += clockSeconds(CLOCK_PROCESS_CPUTIME_ID) - p1;
        }
    }
    const double frames = double(state.iterations());
    state.counters["thread_us"] = thread / frames * 1e6;
    state.counters["process_us"] = process / frames * 1e6;
    if (finish) {
        state.counters["empty_us"] = empty / frames * 1e6;
        state.counters["ratio"] = empty > 0 ? process / empty : 0;
    }
    state.counters["draws"] = double(draws) / frames;
    state.counters["allocs"] = double(frameAllocations) / frames;
}
BENCHMARK(BM_GlesWorldFrame)
    ->ArgName("finish")
    ->Arg(1)
    ->Arg(0)
    ->Iterations(200)
    ->Unit(benchmark::kMicrosecond);

}  // namespace
