// The GUI's per-frame work on a 480x320 RGBA software panel: a canvas holding a tree of 200 or
// 1000 opaque controls, three levels deep, runs its per-frame pass and paints one update
// rectangle, either a small one (20x20) or the whole canvas (BM_GuiFrame). The reference is a
// loop of as many Draw_Rectangle calls into the same panel under the same clip, one colour
// effect each (BM_RectangleLoop); the ratio of the two is the figure (goal at most 1.5).
// BM_FindHitControl searches 1000 controls for the one under a point; BM_LinearHitScan scans
// the same controls' screen rectangles in a flat array, topmost first (the ratio is reported).
// The counter "allocs" is the number of allocations one frame, loop or search makes, counted
// once outside the timed loop.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/AllocationCounting.h"
#include "graphics/DrawOperations.h"
#include "graphics/DrawingStacks.h"
#include "graphics/TDrawingPanelPort.h"
#include "gui/GuiCanvas.h"
#include "gui/GuiControlProfile.h"
#include "startup/Startup.h"

namespace {

constexpr int kWidth = 480, kHeight = 320;

struct Scene {
    // tops x (1 + 4 + 4 * 5) controls: 8 tops give 200, 40 give 1000.
    explicit Scene(int tops) {
        installEngine();
        setCurrentDrawingPanel(&panel);
        profile.opaque = true;
        profile.modal = true;
        profile.fillColor = {90, 120, 200, 255};
        canvas = new GuiCanvas(nullptr);
        canvas->resize({0, 0}, {kWidth, kHeight});
        auto* content = add(canvas, 0, 0, kWidth, kHeight);
        for (int t = 0; t < tops; ++t) {
            GuiControl* top = add(content, (t * 53) % (kWidth - 60), (t * 37) % (kHeight - 48), 60, 48);
            for (int a = 0; a < 4; ++a) {
                GuiControl* mid = add(top, 2 + (a % 2) * 29, 2 + (a / 2) * 23, 27, 21);
                for (int b = 0; b < 5; ++b) add(mid, 1 + b * 5, 2 + b * 3, 4, 4);
            }
        }
        canvas->setContentControl(content);
        canvas->frameUpdate(true);
        canvas->renderFrame();
    }
    ~Scene() {
        delete canvas;
        setCurrentDrawingPanel(nullptr);
    }
    GuiControl* add(GuiControl* parent, int x, int y, int w, int h) {
        auto* c = new GuiControl();
        c->bounds = {x, y, w, h};
        c->clientBounds = {0, 0, w, h};
        c->setProfile(&profile);
        parent->addObject(c);
        if (parent != canvas) rects.push_back(c);
        return c;
    }

    TDrawingPanelPixelBuffer panel{nullptr, kWidth, kHeight, 2, 0};
    GuiControlProfile profile;
    GuiCanvas* canvas = nullptr;
    // Every control below the canvas, in drawing order.
    std::vector<GuiControl*> rects;
};

RectD updateRect(bool whole) {
    return whole ? RectD{0, 0, kWidth, kHeight} : RectD{200, 150, 20, 20};
}

void BM_GuiFrame(benchmark::State& state) {
    Scene scene(static_cast<int>(state.range(0)) / 25);
    const RectD r = updateRect(state.range(1) != 0);
    auto frame = [&] {
        scene.canvas->addUpdateRect(r);
        scene.canvas->frameUpdate(true);
        scene.canvas->renderFrame();
    };
    const size_t before = allocationCount;
    frame();
    state.counters["allocs"] = static_cast<double>(allocationCount - before);
    for (auto _ : state) frame();
    state.counters["controls"] = static_cast<double>(scene.rects.size());
}
BENCHMARK(BM_GuiFrame)->ArgsProduct({{200, 1000}, {0, 1}})->ArgNames({"controls", "whole"})->Unit(benchmark::kMicrosecond);

void BM_RectangleLoop(benchmark::State& state) {
    Scene scene(static_cast<int>(state.range(0)) / 25);
    const RectD r = updateRect(state.range(1) != 0);
    std::vector<RectI> screen;
    for (GuiControl* c : scene.rects) {
        const Point2D g = c->localToGlobal({0, 0}, true, false);
        screen.push_back({int(g.x), int(g.y), c->bounds.width, c->bounds.height});
    }
    const ColorF colour{90 / 255.0f, 120 / 255.0f, 200 / 255.0f, 1};
    auto loop = [&] {
        Draw_Clip(r.x, r.y, r.width, r.height);
        for (const RectI& s : screen) {
            pushColorEffect(colour, 1);
            Draw_Rectangle(s.x, s.y, s.width, s.height);
            popColorTransform();
        }
    };
    const size_t before = allocationCount;
    loop();
    state.counters["allocs"] = static_cast<double>(allocationCount - before);
    for (auto _ : state) loop();
}
BENCHMARK(BM_RectangleLoop)
    ->ArgsProduct({{200, 1000}, {0, 1}})
    ->ArgNames({"controls", "whole"})
    ->Unit(benchmark::kMicrosecond);

void BM_FindHitControl(benchmark::State& state) {
    Scene scene(40);
    const size_t before = allocationCount;
    benchmark::DoNotOptimize(scene.canvas->getContentControl()->findHitControl({200, 150}, -1, 0));
    state.counters["allocs"] = static_cast<double>(allocationCount - before);
    int i = 0;
    for (auto _ : state) {
        const Point2I p{(i * 31) % kWidth, (i * 17) % kHeight};
        benchmark::DoNotOptimize(scene.canvas->getContentControl()->findHitControl(p, -1, 0));
        ++i;
    }
}
BENCHMARK(BM_FindHitControl);

void BM_LinearHitScan(benchmark::State& state) {
    Scene scene(40);
    struct Entry {
        RectI r;
        GuiControl* c;
    };
    std::vector<Entry> entries;
    for (GuiControl* c : scene.rects) {
        const Point2D g = c->localToGlobal({0, 0}, true, false);
        entries.push_back({{int(g.x), int(g.y), c->bounds.width, c->bounds.height}, c});
    }
    int i = 0;
    for (auto _ : state) {
        const Point2I p{(i * 31) % kWidth, (i * 17) % kHeight};
        GuiControl* found = nullptr;
        for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
            const RectI& r = it->r;
            if (p.x >= r.x && p.x < r.x + r.width && p.y >= r.y && p.y < r.y + r.height) {
                found = it->c;
                break;
            }
        }
        benchmark::DoNotOptimize(found);
        ++i;
    }
}
BENCHMARK(BM_LinearHitScan);

}  // namespace
