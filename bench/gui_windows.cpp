// Window frames.
//
// - BM_WindowFrames, BM_WindowReplay, BM_WindowsVsReplay: 20 windows a frame on a 480 x 320 RGBA
//   software panel, each with a title: 10 under a skin (four frame parts with caps, three title
//   buttons, the caption in the skin's style, the client face) and 10 plain ones from a bitmap
//   array of 24 pieces (title, sides, bottom, three buttons, the background tiled). The reference
//   (BM_WindowReplay) hands the panel the same image, tiled-image, rectangle, text and clip calls,
//   recorded once from a frame, each rectangle under the colour effect it had. The ratio is what
//   the windows' own work costs on top of the drawing (layout, looking the pieces, skin parts and
//   buttons up, the pointer, the caption's clip): goal at most 1.3. BM_WindowsVsReplay alternates
//   the two in thread CPU time and reports the median of the rounds' ratios ("ratio"). "calls"
//   counts the panel calls a frame, "allocs" the allocations of one frame, counted once outside
//   the timed loop; "gl_draws" the glDrawArrays of one frame of the same windows on the headless
//   GLES screen. Before timing, the frame and its replay must leave the same pixels.
//   Measured (Release, shared 8-core machine, 3 runs): 160 us against 144 us a frame, ratio 1.05 to
//   1.12 (median 1.11); 0 allocations a frame; 340 panel calls and 300 GL draws a frame.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/CountingPanel.h"
#include "bench/MallocCounting.h"
#include "bench/PairedTiming.h"
#include "client/ClientGraphics.h"
#include "graphics/DrawOperations.h"
#include "graphics/DrawingStacks.h"
#include "graphics/GLCalls.h"
#include "graphics/ImageCache.h"
#include "graphics/TDrawingPanelPort.h"
#include "graphics/TFont.h"
#include "graphics/TWindow.h"
#include "graphics/hooks.h"
#include "graphics/images/TBitmap.h"
#include "gui/GuiCanvas.h"
#include "gui/GuiControlProfile.h"
#include "gui/TGUIStyle.h"
#include "gui/shell/GuiWindowCtrl.h"
#include "startup/Startup.h"
#include "testing/headless/HeadlessGles.h"

namespace {

constexpr int kWidth = 480, kHeight = 320;
constexpr int kWindows = 10;

void setPixel(TBitmap* bitmap, int x, int y, uint32_t rgb) {
    uint8_t* p = bitmap->data + (size_t(y) * bitmap->width + x) * 4;
    p[0] = uint8_t(rgb >> 16);
    p[1] = uint8_t(rgb >> 8);
    p[2] = uint8_t(rgb);
    p[3] = 255;
}

// The plain frame's 24 pieces side by side under a magenta separator row: buttons 16 x 16, title
// corners 6 x 22, title middles 8 x 22, edges 4 x 8, bottom pieces 4 x 4 and 8 x 4, the
// background 16 x 16.
TBitmap* pieceArray() {
    std::vector<std::pair<int, int>> sizes;
    for (int i = 0; i < 24; ++i) {
        if (i < 12)
            sizes.push_back({16, 16});
        else if (i == 14 || i == 17)
            sizes.push_back({8, 22});
        else if (i < 18)
            sizes.push_back({6, 22});
        else if (i < 20)
            sizes.push_back({4, 8});
        else if (i == 21)
            sizes.push_back({8, 4});
        else if (i < 23)
            sizes.push_back({4, 4});
        else
            sizes.push_back({16, 16});
    }
    int width = -1, height = 0;
    for (const auto& [w, h] : sizes) {
        width += w + 1;
        height = std::max(height, h);
    }
    auto* bitmap = new TBitmap(width, height + 2, false, 3);
    for (int y = 0; y < height + 2; ++y) {
        for (int x = 0; x < width; ++x) setPixel(bitmap, x, y, 0xFF00FF);
    }
    int x0 = 0;
    for (size_t i = 0; i < sizes.size(); ++i) {
        const auto [w, h] = sizes[i];
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                const bool outline = i < 12 && (x == 0 || y == 0 || x == w - 1 || y == h - 1);
                setPixel(bitmap, x0 + x, 1 + y, outline ? 0x101820 : 0x204060 + uint32_t(i) * 0x060503);
            }
        }
        x0 += w + 1;
    }
    return bitmap;
}

// Skin images: a part of two frames, or a button of three, each frame a colour of its own.
TBitmap* solidFrames(int frameWidth, int frameHeight, int frames, bool stacked, uint32_t base) {
    const int w = stacked ? frameWidth : frameWidth * frames,
              h = stacked ? frameHeight * frames : frameHeight;
    auto* bitmap = new TBitmap(w, h, false, 3);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const int frame = stacked ? y / frameHeight : x / frameWidth;
            setPixel(bitmap, x, y, base + uint32_t(frame) * 0x202020);
        }
    }
    return bitmap;
}

TBitmap* loadImage(const TString& name) {
    const std::string n = name.text();
    if (n == "bench_window.png") return pieceArray();
    if (n == "bench_wtop.png") return solidFrames(48, 24, 2, true, 0x503080);
    if (n == "bench_wbottom.png") return solidFrames(48, 5, 2, true, 0x402870);
    if (n == "bench_wleft.png" || n == "bench_wright.png") return solidFrames(5, 40, 2, false, 0x402870);
    if (n.rfind("bench_wbutton", 0) == 0) return solidFrames(16, 16, 3, false, 0x905030);
    return nullptr;
}

// The skin, written into its decoded form: parts with caps, three buttons at the right, the
// caption in Arial.
TGUIStyle* benchSkin() {
    TGUIStyle* style = TGUIStyle::getStyle("bench-windows.uis");
    TGUIStyleInfo& info = style->info;
    const char* const images[4] = {"bench_wtop.png", "bench_wleft.png", "bench_wbottom.png",
                                   "bench_wright.png"};
    const int caps[4][2] = {{8, 8}, {24, 6}, {6, 6}, {24, 6}};
    for (int i = 0; i < 4; ++i) {
        info.frameParts[i].image = images[i];
        info.frameParts[i].frameCount = 2;
        info.frameParts[i].topHeight = caps[i][0];
        info.frameParts[i].botHeight = caps[i][1];
        info.frameParts[i].stretch = i % 2 == 1;
    }
    info.shapedFrame = false;
    info.buttonFaceColor = {236, 230, 214, 255};
    info.captionTextShift = 6;
    info.captionTextRightClip = 64;
    info.activeCaptionProfile.fontType = "Arial";
    info.activeCaptionProfile.fontSize = 13;
    info.activeCaptionProfile.fontColors[0] = {255, 255, 255, 255};
    info.inactiveCaptionProfile.copySettings(&info.activeCaptionProfile);
    for (int i = 0; i < info.titleButtons.count(); ++i) {
        delete static_cast<TGUIStyleInfo::TitleButton*>(info.titleButtons.get(i));
    }
    info.titleButtons.clear();
    for (int i = 0; i < 3; ++i) {
        auto* button = new TGUIStyleInfo::TitleButton;
        button->image = TString(("bench_wbutton" + std::to_string(i) + ".png").c_str());
        button->frameCount = 3;
        button->trans = false;
        button->x = 22 + 18 * i;
        button->y = 4;
        button->align = 1;
        button->action = uint32_t(i);
        button->visibility[0] = 255;
        info.titleButtons.add(button);
    }
    return style;
}

// One panel call as a frame handed it over.
struct Call {
    enum Kind { Image, Tiled, Rectangle, Text, Clip } kind;
    TString name{};
    double v[10] = {};
    ColorF colour{};
    int mode = 0;
    std::string text{};
    int size = 0;
    TString style{};
    bool shadow = false;
    int shadowX = 0, shadowY = 0;
    ColorF shadowColour{};
};

// Takes down the calls a frame hands its panel, with the colour effect of each rectangle.
class Recorder : public CountingPanel {
public:
    void drawImage(const TString& name, double x, double y, double w, double h, int sx, int sy, int sw,
                   int sh) override {
        Call c{Call::Image, name, {x, y, w, h, double(sx), double(sy), double(sw), double(sh)}};
        calls.push_back(c);
    }
    void drawTiledImage(const TString& name, double x, double y, double w, double h, int sx, int sy, int tw,
                        int th, int ox, int oy) override {
        Call c{Call::Tiled,
               name,
               {x, y, w, h, double(sx), double(sy), double(tw), double(th), double(ox), double(oy)}};
        calls.push_back(c);
    }
    void drawRectangle(double x, double y, double w, double h, bool) override {
        Call c{Call::Rectangle, TString(), {x, y, w, h}};
        getColorEffect(c.colour.r, c.colour.g, c.colour.b, c.colour.a, c.mode);
        calls.push_back(c);
    }
    void drawText(const TString& font, int size, const TString& style, int x, int y,
                  const uint8_t* characters, int count, int effectMode, const ColorF& colour, bool shadow,
                  int shadowX, int shadowY, const ColorF& shadowColour) override {
        Call c{Call::Text, font, {double(x), double(y)}};
        c.size = size;
        c.style = style;
        c.text.assign(reinterpret_cast<const char*>(characters), size_t(count));
        c.mode = effectMode;
        c.colour = colour;
        c.shadow = shadow;
        c.shadowX = shadowX;
        c.shadowY = shadowY;
        c.shadowColour = shadowColour;
        calls.push_back(c);
    }
    void setClipRect(double x, double y, double w, double h) override {
        clip = {x, y, w, h};
        Call c{Call::Clip, TString(), {x, y, w, h}};
        calls.push_back(c);
    }
    RectD getClipRect() const override { return clip; }

    std::vector<Call> calls;
    RectD clip{0, 0, kWidth, kHeight};
};

void replay(const std::vector<Call>& calls) {
    for (const Call& c : calls) {
        switch (c.kind) {
            case Call::Image:
                Draw_Image(c.name, c.v[0], c.v[1], c.v[2], c.v[3], int(c.v[4]), int(c.v[5]), int(c.v[6]),
                           int(c.v[7]));
                break;
            case Call::Tiled:
                Draw_TiledImage(c.name, c.v[0], c.v[1], c.v[2], c.v[3], int(c.v[4]), int(c.v[5]), int(c.v[6]),
                                int(c.v[7]), int(c.v[8]), int(c.v[9]));
                break;
            case Call::Rectangle:
                pushColorEffect(c.colour, c.mode);
                Draw_Rectangle(int(c.v[0]), int(c.v[1]), int(c.v[2]), int(c.v[3]));
                popColorTransform();
                break;
            case Call::Text: {
                const auto* chars = reinterpret_cast<const uint8_t*>(c.text.data());
                if (c.shadow) {
                    Draw_ShadowedText(c.name, c.size, c.style, int(c.v[0]), int(c.v[1]), chars,
                                      int(c.text.size()), c.mode, c.colour, c.shadowX, c.shadowY,
                                      c.shadowColour);
                } else {
                    Draw_Text(c.name, c.size, c.style, int(c.v[0]), int(c.v[1]), chars, int(c.text.size()),
                              c.mode, c.colour);
                }
                break;
            }
            case Call::Clip:
                Draw_Clip(c.v[0], c.v[1], c.v[2], c.v[3]);
                break;
        }
    }
}

struct Scene {
    Scene() {
        installEngine();
        setImageLoader(loadImage);
        clearImageCache();
        setCurrentDrawingPanel(&panel);
        Draw_Clip(0, 0, kWidth, kHeight);
        plainLook = new GuiControlProfile(TString("BenchWindowProfile"));
        plainLook->setBitmap("bench_window.png");
        plainLook->transparency = 1.0f;
        plainLook->fontType = "Arial";
        plainLook->fontSize = 13;
        plainLook->fontColors[0] = {255, 255, 255, 255};
        plainLook->textOffset = {4, 0};
        canvas = new GuiCanvas(nullptr);
        canvas->pin();
        canvas->resize({0, 0}, {kWidth, kHeight});
        skin = benchSkin();
        // Two staggered layers of ten, skinned over plain, each window 150 x 100.
        for (int i = 0; i < 2 * kWindows; ++i) {
            auto* window = new GuiWindowCtrl(TString());
            window->setProfile(plainLook);
            canvas->addObject(window);
            window->resize({(i % 5) * 80 + (i / 10) * 20, ((i / 5) % 2) * 110 + (i / 10) * 40}, {150, 100});
            window->setText(TString(i < kWindows ? "Plain window" : "Skinned window"));
            if (i >= kWindows) window->setStyle(skin);
            windows.push_back(window);
        }
    }
    ~Scene() {
        setCurrentDrawingPanel(nullptr);
        setImageLoader(nullptr);
        clearImageCache();
    }
    void frame() {
        for (GuiWindowCtrl* w : windows) w->onRender(w->getPosition());
    }
    std::vector<Call> record() {
        Recorder recorder;
        setCurrentDrawingPanel(&recorder);
        frame();
        setCurrentDrawingPanel(&panel);
        Draw_Clip(0, 0, kWidth, kHeight);
        return std::move(recorder.calls);
    }
    std::vector<uint8_t> pixelsAfter(bool ours, const std::vector<Call>& calls) {
        pushColorEffect(ColorF{0.2f, 0.3f, 0.4f, 1}, 1);
        Draw_Rectangle(0, 0, kWidth, kHeight);
        popColorTransform();
        if (ours) {
            frame();
        } else {
            replay(calls);
        }
        const uint8_t* p = panel.getPixels();
        return std::vector<uint8_t>(p, p + size_t(panel.getPitch()) * kHeight);
    }

    TDrawingPanelPixelBuffer panel{nullptr, kWidth, kHeight, 2, 0};
    GuiControlProfile* plainLook = nullptr;
    GuiCanvas* canvas = nullptr;
    TGUIStyle* skin = nullptr;
    std::vector<GuiWindowCtrl*> windows;
};

Scene& scene() {
    static Scene* instance = new Scene;
    return *instance;
}

// The recorded calls, checked: every window drew its frame and title, and the replay leaves the
// frame's pixels. Empty after SkipWithError.
std::vector<Call> preparedCalls(benchmark::State& state) {
    Scene& s = scene();
    s.frame();  // images and fonts loaded
    std::vector<Call> calls = s.record();
    int images = 0, texts = 0;
    for (const Call& c : calls) {
        images += c.kind == Call::Image || c.kind == Call::Tiled;
        texts += c.kind == Call::Text;
    }
    // Plain: 3 title, 2 sides, 3 bottom, 3 buttons, the background; skinned: 4 parts of 3
    // pieces, 3 buttons.
    const int expectedImages = kWindows * 12 + kWindows * 15;
    if (images < expectedImages || texts < 2 * kWindows) {
        state.SkipWithError(
            ("images " + std::to_string(images) + ", texts " + std::to_string(texts)).c_str());
        return {};
    }
    if (s.pixelsAfter(true, calls) != s.pixelsAfter(false, calls)) {
        state.SkipWithError("the replay left other pixels than the frame");
        return {};
    }
    state.counters["calls"] = double(calls.size());
    return calls;
}

template <typename Frame>
void countAllocations(benchmark::State& state, Frame frame) {
    frame();
    const long before = allocationCount;
    frame();
    state.counters["allocs"] = static_cast<double>(allocationCount - before);
}

void BM_WindowFrames(benchmark::State& state) {
    if (preparedCalls(state).empty()) return;
    countAllocations(state, [] { scene().frame(); });
    for (auto _ : state) scene().frame();
}
BENCHMARK(BM_WindowFrames)->Unit(benchmark::kMicrosecond);

void BM_WindowReplay(benchmark::State& state) {
    const std::vector<Call> calls = preparedCalls(state);
    if (calls.empty()) return;
    countAllocations(state, [&] { replay(calls); });
    for (auto _ : state) replay(calls);
}
BENCHMARK(BM_WindowReplay)->Unit(benchmark::kMicrosecond);

// The windows and the replay of their recorded calls in turn, 20 frames of each a round; the
// GLES screen's draw calls for one frame of the same windows.
// The client's answers, with the game screen fixed at kWidth x kHeight.
struct GameScreen final : ClientGraphics {
    Point2I screenSize() override { return {kWidth, kHeight}; }
};

void BM_WindowsVsReplay(benchmark::State& state) {
    const std::vector<Call> calls = preparedCalls(state);
    if (calls.empty()) return;
    bench::runPairedRounds(
        state, 20, [] { scene().frame(); }, [&] { replay(calls); });

    const headless_gles::Context& context = headless_gles::makeCurrent();
    if (!context.ok) return;
    static GameScreen screen;
    Seam<GraphicsClient>::install(&screen);
    if (!createMainWindow()) return;
    // Images and fonts loaded for the software panel have no textures for the screen.
    clearImageCache();
    clearFonts();
    setCurrentDrawingPanel(mainWindow()->renderPanel);
    Draw_Clip(0, 0, kWidth, kHeight);
    scene().frame();  // textures and the font atlas made for the screen
    glCalls() = GLCallCounters();
    scene().frame();
    state.counters["gl_draws"] = glCalls().drawArrays;
    clearImageCache();
    clearFonts();
    setCurrentDrawingPanel(&scene().panel);
}
BENCHMARK(BM_WindowsVsReplay)->Unit(benchmark::kMicrosecond)->Iterations(50);

}  // namespace
