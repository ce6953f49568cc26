// A stretch container full of pictures on the headless GLES screen: 1000 bitmap controls of
// 24 x 24 in a 40 x 25 grid over a 960 x 640 virtual size, drawn at half scale over the 480 x 320
// screen, their images 16 x 16 solid squares, child i showing image i mod N for N = 10 and 100.
//
// BM_StretchNormal draws the container's children one bitmap control at a time (each its own
// image draw under the container's scale and its own clip); BM_StretchFast draws them through
// the fast path, one triangle batch per image. glClear before and glFinish after each frame, so
// that both sides hand the GL all their work; time is the game thread's CPU per frame.
// BM_StretchFastVsNormal alternates the two, 20 frames of each a round, and gives the median of
// the rounds' ratios fast / normal (goal at most 0.5). "gl_draws" counts glDrawArrays a frame
// (the row fails unless the fast frame makes one per image and the normal one per child), "allocs"
// every allocation of one frame after warm-up (malloc, calloc, realloc, operator new), and
// "differing_pixels" the pixels where the two paths' pictures differ (0 expected: solid images
// over whole pixels). "allocs_software" counts a frame's allocations on a 480 x 320 software panel
// instead (the images are loaded already): llvmpipe allocates a couple of blocks per draw call
// itself, which "allocs" includes.
// Measured (Release, taskset -c 6,7, loaded machine): 0.077x at 10 images (0.36 ms against 4.7 ms)
// and 0.15x at 100 (0.87 against 5.2 ms), gl_draws 10 and 100 against 1000, differing_pixels=0,
// allocs_software=0 on both paths; the screen's allocs (25 and 201 fast, 2002 normal) are
// llvmpipe's own.
#include <benchmark/benchmark.h>

#include <GLES/gl.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/HeadlessScreen.h"
#include "bench/MallocCounting.h"
#include "bench/PairedTiming.h"
#include "client/ClientGraphics.h"
#include "graphics/DrawOperations.h"
#include "graphics/DrawingStacks.h"
#include "graphics/GLCalls.h"
#include "graphics/ImageCache.h"
#include "graphics/TDrawingPanelPort.h"
#include "graphics/TPanelInterface.h"
#include "graphics/TWindow.h"
#include "graphics/hooks.h"
#include "graphics/images/TBitmap.h"
#include "gui/controls/GuiBitmapCtrl.h"
#include "gui/controls/GuiStretchCtrl.h"
#include "startup/Startup.h"
#include "testing/headless/HeadlessGles.h"

namespace {

constexpr int kWidth = 480, kHeight = 320;
constexpr int kChildren = 1000, kAcross = 40, kChildSide = 24, kImageSide = 16;

// "img<k>.png": a 16 x 16 square of a colour of its own.
TBitmap* makeImage(const TString& name) {
    const std::string text = name.text();
    if (text.rfind("img", 0) != 0) return nullptr;
    const int k = std::atoi(text.c_str() + 3);
    auto* bitmap = new TBitmap(kImageSide, kImageSide, false, 2);
    for (int i = 0; i < kImageSide * kImageSide; ++i) {
        uint8_t* p = bitmap->data + bitmap->levelOffsets[0] + i * 3;
        p[0] = static_cast<uint8_t>(40 + k * 37);
        p[1] = static_cast<uint8_t>(200 - k * 13);
        p[2] = static_cast<uint8_t>(k * 71);
    }
    return bitmap;
}

struct Screen {
    Screen() {
        installEngine();
        setImageLoader(makeImage);
        failure = bench::openHeadlessScreen(kWidth, kHeight, panel);
        if (!failure.empty()) return;
        glDisable(GL_DITHER);
    }
    std::string failure;
    TPanelInterface* panel = nullptr;
};

Screen& screen() {
    static Screen* instance = new Screen;
    return *instance;
}

struct Scene {
    explicit Scene(int images) {
        clearImageCache();
        setCurrentDrawingPanel(screen().panel);
        stretch = new GuiStretchCtrl(TString("stretch"));
        stretch->bounds = {0, 0, kWidth, kHeight};
        stretch->setClientExtent({2 * kWidth, 2 * kHeight});
        for (int i = 0; i < kChildren; ++i) {
            auto* child = new GuiBitmapCtrl(TString("picture"));
            child->bounds = {(i % kAcross) * kChildSide, (i / kAcross) * kChildSide, kChildSide, kChildSide};
            child->clientBounds = {0, 0, kChildSide, kChildSide};
            child->setBitmap(TString(("img" + std::to_string(i % images) + ".png").c_str()));
            stretch->addObject(child);
        }
        stretch->wake();
    }
    ~Scene() {
        stretch->sleep();
        delete stretch;
        clearImageCache();
    }
    void frame(bool fast, bool screen = true) {
        stretch->fastchildrender = fast;
        if (screen) glClear(GL_COLOR_BUFFER_BIT);
        Draw_Clip(0, 0, kWidth, kHeight);
        stretch->renderChildControls({0, 0});
        if (screen) glFinish();
    }
    // Draw calls of one frame.
    int draws(bool fast) {
        glCalls() = GLCallCounters();
        frame(fast);
        return glCalls().drawArrays;
    }

    GuiStretchCtrl* stretch = nullptr;
};

// One frame drawn (images uploaded) and its draws checked; false after SkipWithError.
bool prepare(benchmark::State& state, Scene& scene, int images, bool fast) {
    const int draws = scene.draws(fast);
    const int expected = fast ? images : kChildren;
    if (draws != expected) {
        state.SkipWithError(
            ("draw calls " + std::to_string(draws) + ", expected " + std::to_string(expected)).c_str());
        return false;
    }
    state.counters["gl_draws"] = draws;
    return true;
}

void timeFrames(benchmark::State& state, bool fast) {
    if (!screen().failure.empty()) {
        state.SkipWithError(screen().failure.c_str());
        return;
    }
    const int images = static_cast<int>(state.range(0));
    Scene scene(images);
    if (!prepare(state, scene, images, fast)) return;
    const long before = allocationCount;
    scene.frame(fast);
    state.counters["allocs"] = static_cast<double>(allocationCount - before);
    // The same frame on a software panel: what the engine allocates without the GL driver's own
    // allocations (a couple per draw call on llvmpipe).
    {
        TDrawingPanelPixelBuffer software(nullptr, kWidth, kHeight, 2, 0);
        setCurrentDrawingPanel(&software);
        scene.frame(fast, false);
        const long softwareBefore = allocationCount;
        scene.frame(fast, false);
        state.counters["allocs_software"] = static_cast<double>(allocationCount - softwareBefore);
        setCurrentDrawingPanel(screen().panel);
    }
    for (auto _ : state) {
        const double t0 = bench::threadSeconds();
        scene.frame(fast);
        state.SetIterationTime(bench::threadSeconds() - t0);
    }
}

void BM_StretchNormal(benchmark::State& state) {
    timeFrames(state, false);
}
BENCHMARK(BM_StretchNormal)
    ->Arg(10)
    ->Arg(100)
    ->ArgName("images")
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

void BM_StretchFast(benchmark::State& state) {
    timeFrames(state, true);
}
BENCHMARK(BM_StretchFast)
    ->Arg(10)
    ->Arg(100)
    ->ArgName("images")
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

void BM_StretchFastVsNormal(benchmark::State& state) {
    if (!screen().failure.empty()) {
        state.SkipWithError(screen().failure.c_str());
        return;
    }
    const int images = static_cast<int>(state.range(0));
    Scene scene(images);
    if (!prepare(state, scene, images, false)) return;
    const std::vector<uint8_t> normal = headless_gles::readGamePicture();
    if (!prepare(state, scene, images, true)) return;
    const std::vector<uint8_t> fast = headless_gles::readGamePicture();
    int differing = 0;
    for (size_t i = 0; i + 3 < normal.size() && i + 3 < fast.size(); i += 4) {
        differing += normal[i] != fast[i] || normal[i + 1] != fast[i + 1] || normal[i + 2] != fast[i + 2];
    }
    state.counters["differing_pixels"] = differing;
    bench::runPairedRounds(
        state, 20, [&] { scene.frame(true); }, [&] { scene.frame(false); });
}
BENCHMARK(BM_StretchFastVsNormal)->Arg(10)->Arg(100)->ArgName("images")->Unit(benchmark::kMicrosecond);

}  // namespace
