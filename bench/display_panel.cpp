// A script drawing panel's record painted and replayed on 256 x 256 and 1024 x 1024 software
// ports, against the same drawing calls made straight on a port. The record: a clear of the whole
// area and 100 commands (25 images of 24 x 24, 25 "tiles" rectangles of 32 x 16 resolved through
// an overlay, 25 lines of widths 1 to 3 in the profile's colour, 25 texts), so 101 operations.
//
// BM_PanelReplay replays the record (a clear of the area, then every operation); BM_PanelPaint
// paints it through the recording commands (clearall, then the 100 commands, each recorded).
// BM_StraightCalls is the reference: the drawing calls one replay hands its port (taken down once
// on a recording port: images, tiles as their batched image draws, lines under their colour
// effect, texts, the clear rectangles), made on a second port of the same size. The VsStraight
// rows alternate ours and the reference and give the median ratio (goal at most 1.2). "allocs"
// counts every allocation (malloc, calloc, realloc, operator new) of one replay or one reference
// run, counted outside the timed loop (goal 0 for the replay: no allocation per operation).
// Measured (Release, taskset -c 6,7, medians of 5, shared machine): replay 88 us against 81 us at
// 256^2 (1.10x), 268 against 259 us at 1024^2 (1.04x), 0 allocations; painting with recording 1.23x
// and 0.86x (one operation object and its texts per command).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "bench/MallocCounting.h"
#include "bench/PairedTiming.h"
#include "display/TDrawingPanel.h"
#include "graphics/DrawingStacks.h"
#include "graphics/ImageCache.h"
#include "graphics/TDrawingPanelPort.h"
#include "graphics/images/TBitmap.h"
#include "gui/GuiControlProfile.h"
#include "level/TileDefinitions.h"
#include "startup/Startup.h"

namespace {

TBitmap* loadImage(const TString& name) {
    int width = 0, height = 0;
    uint8_t shade = 0;
    if (name == "icon.png") {
        width = height = 24;
        shade = 60;
    } else if (name == "set.png") {
        width = height = 128;
        shade = 120;
    } else if (name == "overlay.png") {
        width = height = 32;
        shade = 200;
    } else {
        return nullptr;
    }
    auto* bitmap = new TBitmap(width, height, false, 3);
    for (uint32_t i = 0; bitmap->data && i < bitmap->levelZeroBytes(); ++i) {
        bitmap->data[i] = (i & 3) == 3 ? 255 : static_cast<uint8_t>(shade + i / 4);
    }
    return bitmap;
}

// One drawing call a replay hands its port.
struct PortCall {
    enum Kind { kImage, kLine, kText, kRectangle } kind;
    TString name{};
    TString style{};
    double v[8] = {};
    int s[4] = {};
    ColorF colour{1, 1, 1, 1};
    ColorF shadowColour{};
    int mode = 1;
    bool flag = false;
    TString text{};
};

// Takes down the drawing calls with the colour effect in force for lines and rectangles; clips are
// the panel's own business and are not repeated by the reference.
class CallRecorder : public TPanelInterface {
public:
    CallRecorder() : TPanelInterface("BENCH") {}
    void drawImage(const TString& name, double x, double y, double w, double h, int sx, int sy, int sw,
                   int sh) override {
        PortCall c{PortCall::kImage};
        c.name = name;
        c.v[0] = x, c.v[1] = y, c.v[2] = w, c.v[3] = h;
        c.s[0] = sx, c.s[1] = sy, c.s[2] = sw, c.s[3] = sh;
        calls->push_back(c);
    }
    void drawLine(double x1, double y1, double x2, double y2, double width) override {
        PortCall c{PortCall::kLine};
        c.v[0] = x1, c.v[1] = y1, c.v[2] = x2, c.v[3] = y2, c.v[4] = width;
        getColorEffect(c.colour.r, c.colour.g, c.colour.b, c.colour.a, c.mode);
        calls->push_back(c);
    }
    void drawRectangle(double x, double y, double w, double h, bool replace) override {
        PortCall c{PortCall::kRectangle};
        c.v[0] = x, c.v[1] = y, c.v[2] = w, c.v[3] = h;
        c.flag = replace;
        getColorEffect(c.colour.r, c.colour.g, c.colour.b, c.colour.a, c.mode);
        calls->push_back(c);
    }
    void drawText(const TString& font, int size, const TString& style, int x, int y,
                  const uint8_t* characters, int count, int, const ColorF& colour, bool shadow, int shadowX,
                  int shadowY, const ColorF& shadowColour) override {
        PortCall c{PortCall::kText};
        c.name = font;
        c.style = style;
        c.s[0] = size, c.s[1] = x, c.s[2] = y;
        c.v[0] = shadowX, c.v[1] = shadowY;
        c.colour = colour;
        c.shadowColour = shadowColour;
        c.flag = shadow;
        c.text = TString(reinterpret_cast<const char*>(characters), count);
        calls->push_back(c);
    }
    void drawPolygon(int, const float*, int, const TString&, const float*) override {}
    void drawPanel(TPanelInterface*, double, double, double, double, int, int, int, int) override {}
    void drawTexturedPolygon(TPanelInterface*, const float*, int, const double*, const double*,
                             uint8_t) override {}
    TPanelInterface* createPanel(int, int, int, int) override {
        auto* made = new CallRecorder;
        made->calls = calls;
        return made;
    }
    void setClipRect(double x, double y, double w, double h) override { clip = {x, y, w, h}; }
    RectD getClipRect() const override { return clip; }

    std::shared_ptr<std::vector<PortCall>> calls = std::make_shared<std::vector<PortCall>>();
    RectD clip{0, 0, 1024, 1024};
};

// The reference: the calls straight on the port.
void straightCalls(TPanelInterface* port, const std::vector<PortCall>& calls) {
    for (const PortCall& c : calls) {
        switch (c.kind) {
            case PortCall::kImage:
                port->drawImage(c.name, c.v[0], c.v[1], c.v[2], c.v[3], c.s[0], c.s[1], c.s[2], c.s[3]);
                break;
            case PortCall::kLine:
                pushColorEffect(c.colour, c.mode);
                port->drawLine(c.v[0], c.v[1], c.v[2], c.v[3], c.v[4]);
                popColorTransform();
                break;
            case PortCall::kRectangle:
                pushColorEffect(c.colour, c.mode);
                port->drawRectangle(c.v[0], c.v[1], c.v[2], c.v[3], c.flag);
                popColorTransform();
                break;
            case PortCall::kText:
                port->drawText(c.name, c.s[0], c.style, c.s[1], c.s[2],
                               reinterpret_cast<const uint8_t*>(c.text.text()), c.text.length(), 1, c.colour,
                               c.flag, int(c.v[0]), int(c.v[1]), c.shadowColour);
                break;
        }
    }
}

// The 100 commands, spread over the area.
void paintCommands(TDrawingPanel& panel, int side) {
    const int step = side / 10;
    for (int i = 0; i < 25; ++i) {
        const int x = (i % 5) * step * 2, y = (i / 5) * step * 2;
        panel.drawImage(x, y, "icon.png");
        panel.drawImageRectangle(x + step, y, "tiles", 16 * (i % 4), 16 * (i % 3), 32, 16);
        panel.drawLine(x, y + step, x + step, y + 2 * step - 1, float(1 + i % 3));
        panel.drawText(x + step, y + step, "Score 1234");
    }
}

struct Scene {
    explicit Scene(int side) : side(side) {
        installEngine();
        setImageLoader(loadImage);
        tiledefs::mainTileset = "set.png";
        tiledefs::tileOverlays = {{TString("overlay.png"), 32, 0, 32, 32}};
        profile.fontColors[0] = {250, 200, 40, 255};
        profile.fontType = "Arial";
        profile.fontSize = 14;
        profile.textshadow = true;
        profile.shadowOffset = {1, 1};
        setCurrentDrawingPanel(&screen);
        panel.setProfile(&profile);
        panel.setSize(side, side);
        panel.drawImage(0, 0, "icon.png");
        paint();
        straight = createDrawingPanel(side, side, 32, 0);

        // The calls one replay makes, taken down on a recording port.
        CallRecorder recorder;
        setCurrentDrawingPanel(&recorder);
        TDrawingPanel copy(TString("copy"), false);
        copy.setProfile(&profile);
        copy.setSize(side, side);
        copy.drawImage(0, 0, "icon.png");
        copy.clearAll();
        paintCommands(copy, side);
        recorder.calls->clear();
        copy.replay();
        calls = *recorder.calls;
        setCurrentDrawingPanel(&screen);
    }
    ~Scene() {
        destroyDrawingPanel(straight);
        setCurrentDrawingPanel(nullptr);
    }
    // Our painting: a whole clear and the 100 commands, each recorded.
    void paint() {
        panel.clearAll();
        paintCommands(panel, side);
    }

    int side;
    TDrawingPanelPixelBuffer screen{nullptr, 64, 64, 2, 0};
    GuiControlProfile profile;
    TDrawingPanel panel{TString("panel"), false};
    TPanelInterface* straight = nullptr;
    std::vector<PortCall> calls;
};

void describe(benchmark::State& state, Scene& scene) {
    state.counters["operations"] = scene.panel.operationCount();
    state.counters["calls"] = static_cast<double>(scene.calls.size());
}

void BM_PanelReplay(benchmark::State& state) {
    Scene scene(static_cast<int>(state.range(0)));
    describe(state, scene);
    scene.panel.replay();
    const long before = allocationCount;
    scene.panel.replay();
    state.counters["allocs"] = static_cast<double>(allocationCount - before);
    for (auto _ : state) scene.panel.replay();
}
BENCHMARK(BM_PanelReplay)->Arg(256)->Arg(1024)->ArgName("side")->Unit(benchmark::kMicrosecond);

void BM_PanelPaint(benchmark::State& state) {
    Scene scene(static_cast<int>(state.range(0)));
    describe(state, scene);
    for (auto _ : state) scene.paint();
}
BENCHMARK(BM_PanelPaint)->Arg(256)->Arg(1024)->ArgName("side")->Unit(benchmark::kMicrosecond);

void BM_StraightCalls(benchmark::State& state) {
    Scene scene(static_cast<int>(state.range(0)));
    describe(state, scene);
    straightCalls(scene.straight, scene.calls);
    const long before = allocationCount;
    straightCalls(scene.straight, scene.calls);
    state.counters["allocs"] = static_cast<double>(allocationCount - before);
    for (auto _ : state) straightCalls(scene.straight, scene.calls);
}
BENCHMARK(BM_StraightCalls)->Arg(256)->Arg(1024)->ArgName("side")->Unit(benchmark::kMicrosecond);

// Ours and the reference in turn, 5 of each a round, in thread CPU time.
void BM_PanelReplayVsStraight(benchmark::State& state) {
    Scene scene(static_cast<int>(state.range(0)));
    describe(state, scene);
    bench::runPairedRounds(
        state, 5, [&] { scene.panel.replay(); }, [&] { straightCalls(scene.straight, scene.calls); });
}
BENCHMARK(BM_PanelReplayVsStraight)->Arg(256)->Arg(1024)->ArgName("side")->Unit(benchmark::kMicrosecond);

void BM_PanelPaintVsStraight(benchmark::State& state) {
    Scene scene(static_cast<int>(state.range(0)));
    describe(state, scene);
    bench::runPairedRounds(
        state, 5, [&] { scene.paint(); }, [&] { straightCalls(scene.straight, scene.calls); });
}
BENCHMARK(BM_PanelPaintVsStraight)->Arg(256)->Arg(1024)->ArgName("side")->Unit(benchmark::kMicrosecond);

}  // namespace
