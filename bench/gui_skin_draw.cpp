// Skinned drawing on a 480x320 RGBA software panel: 200 buttons a frame, each one frame of the
// skin part "Buttons" (five 24x24 frames side by side, 6-pixel margins, nothing tiled) drawn as
// nine pieces by drawStylePart (BM_SkinButtons). The reference (BM_ImageLoop) hands the panel the
// same 1,800 Draw_Image calls from rectangles computed beforehand (recorded once from a frame).
// The ratio of the two is what looking the part up and cutting it into pieces costs on top of
// the drawing itself (goal at most 1.2); BM_SkinVsImageLoop alternates the two in thread CPU
// time and reports the median of the rounds' ratios ("ratio"), steadier on a shared machine.
// "images" counts the panel calls per frame, "allocs" the allocations of one frame (every
// malloc, calloc and realloc), counted once outside the timed loop.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

#include "bench/MallocCounting.h"
#include "graphics/DrawOperations.h"
#include "graphics/DrawingStacks.h"
#include "graphics/ImageCache.h"
#include "graphics/TDrawingPanelPort.h"
#include "graphics/images/TBitmap.h"
#include "gui/StyleDrawing.h"
#include "gui/TGUIStyle.h"
#include "startup/Startup.h"

namespace {

constexpr int kWidth = 480, kHeight = 320;
constexpr int kButtons = 200;
constexpr int kFrames = 5;

// The skin image: five frames, each a border in its own colour around a lighter face.
TBitmap* loadSkinImage(const TString&) {
    auto* bitmap = new TBitmap(24 * kFrames, 24, false, 3);
    for (int y = 0; y < 24; ++y) {
        for (int x = 0; x < 24 * kFrames; ++x) {
            uint8_t* p = bitmap->data + (y * 24 * kFrames + x) * 4;
            const int u = x % 24, frame = x / 24;
            const bool edge = u < 6 || u >= 18 || y < 6 || y >= 18;
            p[0] = uint8_t(edge ? 40 + frame * 40 : 220);
            p[1] = uint8_t(edge ? 90 : 210 - frame * 10);
            p[2] = uint8_t(edge ? 200 - frame * 30 : 190);
            p[3] = 255;
        }
    }
    return bitmap;
}

struct Scene {
    Scene() {
        installEngine();
        setImageLoader(loadSkinImage);
        clearImageCache();
        setCurrentDrawingPanel(&panel);
        Draw_Clip(0, 0, kWidth, kHeight);
        style = TGUIStyle::getStyle("bench-skin-draw.uis");
        style->info.parts.clear(true);
        auto* buttons = new TGUIStyleInfo::Button("Buttons");
        buttons->image = "skin-buttons.png";
        buttons->frameCount = kFrames;
        buttons->leftWidth = buttons->rightWidth = buttons->topHeight = buttons->bottomHeight = 6;
        style->info.parts.add(buttons);
        // 20 columns of 10 rows, 24 x 32 pixels each, in four states.
        for (int i = 0; i < kButtons; ++i) {
            rects.push_back({(i % 20) * 24, (i / 20) * 32, 22, 30});
            frames.push_back(i % 4);
        }
    }
    ~Scene() {
        style->info.parts.clear(true);
        setCurrentDrawingPanel(nullptr);
        setImageLoader(nullptr);
        clearImageCache();
    }

    TDrawingPanelPixelBuffer panel{nullptr, kWidth, kHeight, 2, 0};
    TGUIStyle* style = nullptr;
    TString section{"Buttons"};
    std::vector<RectI> rects;
    std::vector<int> frames;
};

void drawButtons(Scene& scene) {
    for (int i = 0; i < kButtons; ++i) drawStylePart(scene.rects[i], scene.style, scene.section, 5, scene.frames[i], false);
}

// One Draw_Image call as the panel received it.
struct ImageCall {
    double x, y, w, h;
    int sx, sy, sw, sh;
};

// Takes down the image calls a frame hands its panel; nothing is drawn.
class RecordingPanel : public TPanelInterface {
public:
    RecordingPanel() : TPanelInterface("BENCH") {}
    void drawImage(const TString&, double x, double y, double w, double h, int sx, int sy, int sw, int sh) override {
        calls.push_back({x, y, w, h, sx, sy, sw, sh});
    }
    void drawTiledImage(const TString&, double, double, double, double, int, int, int, int, int, int) override {
        ++tiled;
    }
    void drawLine(double, double, double, double, double) override {}
    void drawRectangle(double, double, double, double, bool) override {}
    void drawPolygon(int, const float*, int, const TString&, const float*) override {}
    void drawPanel(TPanelInterface*, double, double, double, double, int, int, int, int) override {}
    void drawTexturedPolygon(TPanelInterface*, const float*, int, const double*, const double*, uint8_t) override {}
    void drawText(const TString&, int, const TString&, int, int, const uint8_t*, int, int, const ColorF&, bool, int,
                  int, const ColorF&) override {}
    TPanelInterface* createPanel(int, int, int, int) override { return nullptr; }
    void setClipRect(double, double, double, double) override {}
    RectD getClipRect() const override { return {0, 0, kWidth, kHeight}; }

    std::vector<ImageCall> calls;
    int tiled = 0;
};

std::vector<ImageCall> recordFrame(Scene& scene) {
    RecordingPanel recorder;
    setCurrentDrawingPanel(&recorder);
    drawButtons(scene);
    setCurrentDrawingPanel(&scene.panel);
    // Every piece must be a plain image call, nine to a button, or the comparison says nothing.
    if (recorder.tiled != 0 || recorder.calls.size() != size_t(kButtons) * 9) std::abort();
    return std::move(recorder.calls);
}

void replay(const TString& image, const std::vector<ImageCall>& calls) {
    for (const ImageCall& c : calls) Draw_Image(image, c.x, c.y, c.w, c.h, c.sx, c.sy, c.sw, c.sh);
}

template <typename Frame>
void countAllocations(benchmark::State& state, Frame frame) {
    frame();
    const long before = allocationCount;
    frame();
    state.counters["allocs"] = static_cast<double>(allocationCount - before);
}

void BM_SkinButtons(benchmark::State& state) {
    Scene scene;
    state.counters["images"] = static_cast<double>(recordFrame(scene).size());
    auto frame = [&] { drawButtons(scene); };
    countAllocations(state, frame);
    for (auto _ : state) frame();
}
BENCHMARK(BM_SkinButtons)->Unit(benchmark::kMicrosecond);

void BM_ImageLoop(benchmark::State& state) {
    Scene scene;
    const std::vector<ImageCall> calls = recordFrame(scene);
    const TString image = "skin-buttons.png";
    state.counters["images"] = static_cast<double>(calls.size());
    auto loop = [&] { replay(image, calls); };
    countAllocations(state, loop);
    for (auto _ : state) loop();
}
BENCHMARK(BM_ImageLoop)->Unit(benchmark::kMicrosecond);

double threadSeconds() {
    timespec ts;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

double medianOf(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The buttons and the replay of their recorded calls in turn, 20 frames of each a round:
// "ours_us" and "ref_us" are the medians per frame, "ratio" the median of the rounds' ratios.
void BM_SkinVsImageLoop(benchmark::State& state) {
    Scene scene;
    const std::vector<ImageCall> calls = recordFrame(scene);
    const TString image = "skin-buttons.png";
    constexpr int kPerRound = 20;
    std::vector<double> ours, ref, ratios;
    for (auto _ : state) {
        const double t0 = threadSeconds();
        for (int i = 0; i < kPerRound; ++i) drawButtons(scene);
        const double t1 = threadSeconds();
        for (int i = 0; i < kPerRound; ++i) replay(image, calls);
        const double t2 = threadSeconds();
        ours.push_back((t1 - t0) / kPerRound);
        ref.push_back((t2 - t1) / kPerRound);
        if (t2 > t1) ratios.push_back((t1 - t0) / (t2 - t1));
    }
    state.counters["ours_us"] = medianOf(ours) * 1e6;
    state.counters["ref_us"] = medianOf(ref) * 1e6;
    state.counters["ratio"] = medianOf(ratios);
}
BENCHMARK(BM_SkinVsImageLoop)->Unit(benchmark::kMicrosecond);

}  // namespace
