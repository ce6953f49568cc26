// The GUI's per-frame work on a 480x320 RGBA software panel: a canvas holding a content control
// and under it a tree of 200 or 1000 opaque controls, three levels deep, runs its per-frame pass
// and paints one update rectangle, either a small one (20x20) or the whole canvas (BM_GuiFrame).
// What the frame hands the panel is: for every control the update rectangle reaches (the content
// control's full-canvas background included), a clip to the control's visible part, a colour
// effect pushed, one Draw_Rectangle of its fill and the pop; the parents' clips set back after
// their children (without a platform layer the host hides the cursor, so no cursor square).
// The reference (BM_RectangleLoop) does that same panel and stack work without the GUI: the
// frame's panel calls are recorded once (clips and rectangles with their colour effect, in
// order) and replayed as Draw_Clip, pushColorEffect, Draw_Rectangle and popColorTransform into
// the same panel. The ratio of the two is the GUI's own overhead (goal at most 1.3 for the whole
// canvas); "rects" and "clips" count the calls each side makes per frame.
// BM_FindHitControl searches 1000 controls for the one under a point; BM_LinearHitScan scans
// the same controls' screen rectangles in a flat array, topmost first (the ratio is reported).
// The counter "allocs" is the number of allocations (every malloc, calloc and realloc, operator
// new included) one frame, loop or search makes, counted
// once outside the timed loop.
// Measured (Release, loaded machine): 1.19x at 200 and 1.26x at 1000 controls, 0 allocations
// (before, one per colour push); the small rectangle is 2-3x its replay, as the per-frame pass
// visits every control whatever the rectangle.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <vector>

#include "bench/MallocCounting.h"
#include "bench/PairedTiming.h"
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

// One panel call of a frame: a clip, or a rectangle drawn under a colour effect (or none).
struct PanelCall {
    bool clip = false;
    RectD r;
    bool coloured = false;
    ColorF colour{1, 1, 1, 1};
    int mode = 1;
};

// Takes down the clips and rectangles a frame hands its panel, with the colour effect in force
// for each rectangle; nothing is drawn.
class RecordingPanel : public TPanelInterface {
public:
    RecordingPanel() : TPanelInterface("BENCH") {}
    void drawImage(const TString&, double, double, double, double, int, int, int, int) override {}
    void drawLine(double, double, double, double, double) override {}
    void drawRectangle(double x, double y, double width, double height, bool) override {
        PanelCall call;
        call.r = {x, y, width, height};
        call.coloured = getCurrentColorTransform() != nullptr;
        getColorEffect(call.colour.r, call.colour.g, call.colour.b, call.colour.a, call.mode);
        calls.push_back(call);
    }
    void drawPolygon(int, const float*, int, const TString&, const float*) override {}
    void drawPanel(TPanelInterface*, double, double, double, double, int, int, int, int) override {}
    void drawTexturedPolygon(TPanelInterface*, const float*, int, const double*, const double*,
                             uint8_t) override {}
    void drawText(const TString&, int, const TString&, int, int, const uint8_t*, int, int, const ColorF&,
                  bool, int, int, const ColorF&) override {}
    TPanelInterface* createPanel(int, int, int, int) override { return nullptr; }
    void setClipRect(double x, double y, double width, double height) override {
        clipRect = {x, y, width, height};
        PanelCall call;
        call.clip = true;
        call.r = clipRect;
        calls.push_back(call);
    }
    RectD getClipRect() const override { return clipRect; }

    RectD clipRect{0, 0, kWidth, kHeight};
    std::vector<PanelCall> calls;
};

// One frame of the scene: the update rectangle, the per-frame pass, the render.
void drawFrame(Scene& scene, const RectD& r) {
    scene.canvas->addUpdateRect(r);
    scene.canvas->frameUpdate(true);
    scene.canvas->renderFrame();
}

// The panel calls of one frame of the scene with update rectangle r.
std::vector<PanelCall> recordFrame(Scene& scene, const RectD& r) {
    RecordingPanel recorder;
    setCurrentDrawingPanel(&recorder);
    drawFrame(scene, r);
    setCurrentDrawingPanel(&scene.panel);
    return std::move(recorder.calls);
}

// The reference: the recorded calls straight into the current panel.
void replay(const std::vector<PanelCall>& calls) {
    for (const PanelCall& c : calls) {
        if (c.clip) {
            Draw_Clip(c.r.x, c.r.y, c.r.width, c.r.height);
        } else if (c.coloured) {
            pushColorEffect(c.colour, c.mode);
            Draw_Rectangle(int(c.r.x), int(c.r.y), int(c.r.width), int(c.r.height));
            popColorTransform();
        } else {
            Draw_Rectangle(int(c.r.x), int(c.r.y), int(c.r.width), int(c.r.height));
        }
    }
}

void countCalls(benchmark::State& state, const std::vector<PanelCall>& calls) {
    int rects = 0, clips = 0;
    for (const PanelCall& c : calls) (c.clip ? clips : rects)++;
    state.counters["rects"] = rects;
    state.counters["clips"] = clips;
}

void BM_GuiFrame(benchmark::State& state) {
    Scene scene(static_cast<int>(state.range(0)) / 25);
    const RectD r = updateRect(state.range(1) != 0);
    countCalls(state, recordFrame(scene, r));
    auto frame = [&] { drawFrame(scene, r); };
    frame();
    const size_t before = allocationCount;
    frame();
    state.counters["allocs"] = static_cast<double>(allocationCount - before);
    for (auto _ : state) frame();
    state.counters["controls"] = static_cast<double>(scene.rects.size());
}
BENCHMARK(BM_GuiFrame)
    ->ArgsProduct({{200, 1000}, {0, 1}})
    ->ArgNames({"controls", "whole"})
    ->Unit(benchmark::kMicrosecond);

void BM_RectangleLoop(benchmark::State& state) {
    Scene scene(static_cast<int>(state.range(0)) / 25);
    const std::vector<PanelCall> calls = recordFrame(scene, updateRect(state.range(1) != 0));
    countCalls(state, calls);
    auto loop = [&] { replay(calls); };
    loop();
    const size_t before = allocationCount;
    loop();
    state.counters["allocs"] = static_cast<double>(allocationCount - before);
    for (auto _ : state) loop();
}
BENCHMARK(BM_RectangleLoop)
    ->ArgsProduct({{200, 1000}, {0, 1}})
    ->ArgNames({"controls", "whole"})
    ->Unit(benchmark::kMicrosecond);

// The frame and the replay of its recorded calls in turn on one scene, 20 of each a round, in
// thread CPU time: the median of the rounds' ratios ("ratio") holds better than two separate
// rows on a shared machine. "ours_us" and "ref_us" are the medians per frame.
void BM_GuiFrameVsReplay(benchmark::State& state) {
    Scene scene(static_cast<int>(state.range(0)) / 25);
    const RectD r = updateRect(state.range(1) != 0);
    const std::vector<PanelCall> calls = recordFrame(scene, r);
    countCalls(state, calls);
    bench::runPairedRounds(
        state, 20, [&] { drawFrame(scene, r); }, [&] { replay(calls); });
}
BENCHMARK(BM_GuiFrameVsReplay)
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
