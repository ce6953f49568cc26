// A long cell grid in a scroll container on a 480x320 RGBA software panel: a bare one-column grid
// of 20-pixel rows (each cell a filled rectangle under a colour effect) in a 200 x 300 container
// scrolled to the bottom, 283 pixels of view, so 15 rows in view whatever the grid's length.
// BM_GridFrame draws the container's content (the grid through the container's child pass,
// under the view's clip) with 100 and 10,000 rows; the reference BM_VisibleCellsLoop replays the
// panel calls that frame makes (each visible cell's clip and its rectangle under its colour
// effect, the clips set back), recorded once. BM_GridFrameVsLoop alternates the two and gives the
// median ratio (goal at most 1.3: the grid's cost follows the rows in view, not the rows it has).
// BM_GridWheel turns the wheel over the grid through the canvas's input, a step down and a step up
// an iteration, each scrolling the container by 6 lines and passing the move to the grid.
// "rects" and "clips" count a frame's panel calls; "allocs" counts every allocation (malloc,
// calloc, realloc, operator new) of one frame, replay or wheel iteration, counted outside the
// timed loop.
// Measured (Release, taskset -c 6,7, medians of 3, loaded machine): 5-6 us a frame at 100 and at
// 10,000 rows alike, paired ratio 1.03-1.04x (2.57x when the row loop walked from row 0), 0
// allocations; a wheel step pair 1.5-1.7 us, 0 allocations (before, 4: each event raised on a
// control made its name first).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "bench/MallocCounting.h"
#include "bench/PairedTiming.h"
#include "graphics/DrawOperations.h"
#include "graphics/DrawingStacks.h"
#include "graphics/TDrawingPanelPort.h"
#include "gui/GuiCanvas.h"
#include "gui/GuiControlProfile.h"
#include "gui/controls/GuiArrayCtrl.h"
#include "gui/controls/GuiScrollCtrl.h"
#include "startup/Startup.h"

namespace {

constexpr int kWidth = 480, kHeight = 320;
constexpr Point2I kScrollAt{10, 10};

struct Scene {
    explicit Scene(int rows) {
        installEngine();
        setCurrentDrawingPanel(&panel);
        // Modal: the content and the grid take the pointer (hit tests pass over controls
        // without a profile that takes input).
        profile.borderThickness = 0;
        profile.modal = true;
        canvas = new GuiCanvas(nullptr);
        canvas->resize({0, 0}, {kWidth, kHeight});
        content = new GuiControl();
        content->bounds = {0, 0, kWidth, kHeight};
        content->clientBounds = {0, 0, kWidth, kHeight};
        content->setProfile(&profile);
        scroll = new GuiScrollCtrl();
        scroll->bounds = {kScrollAt.x, kScrollAt.y, 200, 300};
        scroll->clientBounds = {0, 0, 200, 300};
        scroll->setProfile(&profile);
        content->addObject(scroll);
        grid = new GuiArrayCtrl();
        grid->setProfile(&profile);
        grid->cellSize = {183, 20};
        grid->setGridSize({1, rows});
        scroll->addObject(grid);
        canvas->setContentControl(content);
        scroll->scrollTo(0, INT32_MAX);
    }
    ~Scene() {
        delete canvas;
        setCurrentDrawingPanel(nullptr);
    }

    // The view's clip on the panel, as the container's drawing sets it for its children.
    RectD viewClip() const {
        return {double(kScrollAt.x + scroll->contentOrigin.x), double(kScrollAt.y + scroll->contentOrigin.y),
                double(scroll->viewExtent.x), double(scroll->viewExtent.y)};
    }
    // One frame of the container's content.
    void drawContent() {
        const RectD v = viewClip();
        Draw_Clip(v.x, v.y, v.width, v.height);
        scroll->renderChildControls(kScrollAt);
    }

    TDrawingPanelPixelBuffer panel{nullptr, kWidth, kHeight, 2, 0};
    GuiControlProfile profile;
    GuiCanvas* canvas = nullptr;
    GuiControl* content = nullptr;
    GuiScrollCtrl* scroll = nullptr;
    GuiArrayCtrl* grid = nullptr;
};

// One panel call of a frame: a clip, or a rectangle drawn under a colour effect.
struct PanelCall {
    bool clip = false;
    RectD r;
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

std::vector<PanelCall> recordFrame(Scene& scene) {
    RecordingPanel recorder;
    setCurrentDrawingPanel(&recorder);
    scene.drawContent();
    setCurrentDrawingPanel(&scene.panel);
    return std::move(recorder.calls);
}

// The reference: the visible cells' clips and fills straight into the current panel.
void replay(const std::vector<PanelCall>& calls) {
    for (const PanelCall& c : calls) {
        if (c.clip) {
            Draw_Clip(c.r.x, c.r.y, c.r.width, c.r.height);
        } else {
            pushColorEffect(c.colour, c.mode);
            Draw_Rectangle(int(c.r.x), int(c.r.y), int(c.r.width), int(c.r.height));
            popColorTransform();
        }
    }
}

void countCalls(benchmark::State& state, const std::vector<PanelCall>& calls) {
    int rects = 0, clips = 0;
    for (const PanelCall& c : calls) (c.clip ? clips : rects)++;
    state.counters["rects"] = rects;
    state.counters["clips"] = clips;
}

void BM_GridFrame(benchmark::State& state) {
    Scene scene(static_cast<int>(state.range(0)));
    countCalls(state, recordFrame(scene));
    scene.drawContent();
    const long before = allocationCount;
    scene.drawContent();
    state.counters["allocs"] = static_cast<double>(allocationCount - before);
    for (auto _ : state) scene.drawContent();
}
BENCHMARK(BM_GridFrame)->Arg(100)->Arg(10000)->ArgName("rows")->Unit(benchmark::kMicrosecond);

void BM_VisibleCellsLoop(benchmark::State& state) {
    Scene scene(static_cast<int>(state.range(0)));
    const std::vector<PanelCall> calls = recordFrame(scene);
    countCalls(state, calls);
    replay(calls);
    const long before = allocationCount;
    replay(calls);
    state.counters["allocs"] = static_cast<double>(allocationCount - before);
    for (auto _ : state) replay(calls);
}
BENCHMARK(BM_VisibleCellsLoop)->Arg(10000)->ArgName("rows")->Unit(benchmark::kMicrosecond);

// The frame and the replay of its recorded calls in turn, 50 of each a round, in thread CPU
// time: "ours_us" and "ref_us" are the medians per frame, "ratio" the median of the rounds'.
void BM_GridFrameVsLoop(benchmark::State& state) {
    Scene scene(static_cast<int>(state.range(0)));
    const std::vector<PanelCall> calls = recordFrame(scene);
    countCalls(state, calls);
    bench::runPairedRounds(
        state, 50, [&] { scene.drawContent(); }, [&] { replay(calls); });
}
BENCHMARK(BM_GridFrameVsLoop)->Arg(100)->Arg(10000)->ArgName("rows")->Unit(benchmark::kMicrosecond);

bool wheel(GuiCanvas* canvas, bool down) {
    InputEvent ev;
    ev.deviceType = InputEvent::devicePointer;
    ev.objectCode = InputEvent::objectWheel;
    ev.first = down ? -1.0f : 1.0f;
    return canvas->processInputEvent(&ev);
}

void BM_GridWheel(benchmark::State& state) {
    Scene scene(10000);
    // The pointer over the grid, the grid half-way down so both steps scroll.
    InputEvent move;
    move.deviceType = InputEvent::devicePointer;
    move.objectCode = InputEvent::objectBothAxes;
    move.first = 100;
    move.second = 100;
    scene.canvas->processInputEvent(&move);
    scene.scroll->scrollTo(0, 100000);
    const auto step = [&] {
        wheel(scene.canvas, true);
        wheel(scene.canvas, false);
    };
    step();
    const long before = allocationCount;
    const int32_t from = scene.scroll->scrollPos.y;
    wheel(scene.canvas, true);
    const int32_t scrolled = scene.scroll->scrollPos.y - from;
    wheel(scene.canvas, false);
    state.counters["allocs"] = static_cast<double>(allocationCount - before);
    // 6 lines of the grid's line height a step.
    state.counters["scrolled"] = scrolled;
    for (auto _ : state) step();
}
BENCHMARK(BM_GridWheel)->Unit(benchmark::kMicrosecond);

}  // namespace
