// A frame of 500 show-images on the headless GLES screen, against the drawing calls it comes to.
//
// The scene: ten hidden NPCs in the viewer's level hold 50 show-images each, a third of them
// 24 x 24 parts of one image, a third texts of one line in a box of their own, a third 8-point
// polygons (untextured, tinted by their colour; convex, so each is drawn as its own fan); half
// on a world layer, half on a screen layer, spread over a 480 x 320 view.
//
// BM_ShowImgFrame: the frame as the world pass makes it: PlayerView::collectFrameDrawObjects (each
// NPC lists its show-images, each joins the viewer's list stamped with the view and keyed, the
// list sorted), then drawFrameBand over every key, each show-image drawing its kind; glClear
// before, glFinish after. BM_RecordedCalls is the reference: the same Draw_Image, drawWrappedText
// and Draw_Polygon calls, taken down once from a drawn frame (images at the port, which
// Draw_Image hands its arguments unchanged; texts and polygons from the show-images as they
// drew: the screen position under their view, the points and the transform they were drawn
// under, the colour effect) and replayed in the frame's order. BM_ShowImgFrameVsCalls runs both
// in turn and gives the median of the rounds' ratios ("ratio", ours / reference; goal at most
// 1.3). Allocations (operator new) are counted outside the timing in one warm frame: "allocs"
// for the frame, "ref_allocs" for the replay, "own_allocs" their difference (goal 0),
// "poly_allocs" for the polygons' drawing and "own_poly_allocs" what it adds to its Draw_Polygon
// calls (goal 0: each polygon reuses its point buffer).
// Before timing, the frame and the replay must leave the same picture (else the rows are skipped).
// Measured (Release, taskset -c 6,7, shared 8-core machine, 3 repetitions): frame 90 to 99 ms
// against 89 to 101 ms of game-thread CPU, ratio 0.98 to 1.03 (single runs while others built:
// 0.58 to 1.13); own_allocs 0 and own_poly_allocs 0. Nearly all the time is llvmpipe's per-draw
// work, shared by both sides; collecting and sorting the 500 show-images is under 1 %. With one
// fan per convex polygon (one tessellator kept for the rest) the polygons allocate nothing:
// poly_allocs 0 (it was 1495 a frame, 8 per polygon, with a new tessellator per call); ratio
// 1.04 then. The 167 allocations left are one per image, in Draw_Image, on both sides.
#include <benchmark/benchmark.h>

#include <GLES/gl.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "actors/TServerNPC.h"
#include "base/TList.h"
#include "bench/AllocationCounting.h"
#include "bench/BenchFont.h"
#include "bench/PairedTiming.h"
#include "display/TShowImg.h"
#include "display/TShowImgValues.h"
#include "graphics/DrawOperations.h"
#include "graphics/DrawingStacks.h"
#include "graphics/ImageCache.h"
#include "graphics/TPanelInterface.h"
#include "graphics/TWindow.h"
#include "graphics/images/TBitmap.h"
#include "level/TServerLevel.h"
#include "player/TPlayer.h"
#include "scriptlib/TTransform2D.h"
#include "testing/headless/HeadlessGles.h"
#include "view/PlayerView.h"

namespace {

constexpr int kWidth = 480;
constexpr int kHeight = 320;
constexpr int kOwners = 10;
constexpr int kPerOwner = 50;
constexpr int kFirstScreenLayerCode = 4;

TBitmap* loadImage(const TString& name) {
    if (name != "icons.png") return nullptr;
    auto* bitmap = new TBitmap(256, 256, false, 3);
    for (uint32_t i = 0; bitmap->data && i < bitmap->levelZeroBytes(); ++i) {
        bitmap->data[i] = (i & 3) == 3 ? 255 : static_cast<uint8_t>(40 + (i / 4) % 200);
    }
    return bitmap;
}

// One call of the reference, with the colour effect and transform it is made under.
struct Call {
    enum Kind { kImage, kText, kPolygon } kind = kImage;
    // Image: name, destination and source.
    TString name;
    double v[4] = {};
    int s[4] = {};
    // Text: drawWrappedText's arguments.
    TString text, font, style;
    int x = 0, y = 0, boxX = 0, boxY = 0, boxWidth = 0, boxHeight = 0, colour = 0;
    float alpha = 1;
    double zoom = 1;
    int mode = 0;
    bool shadow = false, customShadow = false;
    int shadowX = 0, shadowY = 0, shadowColour = 0;
    // Polygon: the points as drawn.
    std::vector<float> points;
    bool transformed = false;
    TTransform2D transform;
    bool tinted = false;
    ColorF effect{1, 1, 1, 1};
    int effectMode = 0;
};

// Takes down the images a frame draws (Draw_Image hands the port its arguments as they are).
class ImageRecorder : public TPanelInterface {
public:
    ImageRecorder() : TPanelInterface("BENCH") {}
    void drawImage(const TString& name, double x, double y, double w, double h, int sx, int sy, int sw,
                   int sh) override {
        Call c;
        c.name = name;
        c.v[0] = x, c.v[1] = y, c.v[2] = w, c.v[3] = h;
        c.s[0] = sx, c.s[1] = sy, c.s[2] = sw, c.s[3] = sh;
        images.push_back(c);
    }
    void drawLine(double, double, double, double, double) override {}
    void drawRectangle(double, double, double, double, bool) override {}
    void drawText(const TString&, int, const TString&, int, int, const uint8_t*, int, int, const ColorF&,
                  bool, int, int, const ColorF&) override {}
    void drawPolygon(int, const float*, int, const TString&, const float*) override {}
    void drawPanel(TPanelInterface*, double, double, double, double, int, int, int, int) override {}
    void drawTexturedPolygon(TPanelInterface*, const float*, int, const double*, const double*,
                             uint8_t) override {}
    TPanelInterface* createPanel(int, int, int, int) override { return new ImageRecorder; }
    void setClipRect(double x, double y, double w, double h) override { clip = {x, y, w, h}; }
    RectD getClipRect() const override { return clip; }

    std::vector<Call> images;
    RectD clip{0, 0, kWidth, kHeight};
};

int unitToByte(float value) {
    return static_cast<int>(std::floor(255.0 * value + 0.0001));
}

void replay(const std::vector<Call>& calls) {
    for (const Call& c : calls) {
        switch (c.kind) {
            case Call::kImage:
                Draw_Image(c.name, c.v[0], c.v[1], c.v[2], c.v[3], c.s[0], c.s[1], c.s[2], c.s[3]);
                break;
            case Call::kText:
                drawWrappedText(c.text, c.font, c.style, c.x, c.y, c.boxX, c.boxY, c.boxWidth, c.boxHeight,
                                c.colour, c.alpha, c.zoom, c.mode, false, c.shadow, c.customShadow, c.shadowX,
                                c.shadowY, c.shadowColour);
                break;
            case Call::kPolygon: {
                const bool pushed = c.transformed && pushTransform(c.transform);
                if (c.tinted) pushColorEffect(c.effect, c.effectMode);
                Draw_Polygon(9, c.points.data(), static_cast<int>(c.points.size() / 2), TString(), nullptr);
                if (c.tinted) popColorTransform();
                if (pushed) popTransform();
                break;
            }
        }
    }
}

struct Scene {
    Scene() {
        const headless_gles::Context& context = headless_gles::makeCurrent();
        if (!context.ok) {
            failure = context.failure;
            return;
        }
        installEngineWithBenchFont();
        setImageLoader(loadImage);
        if (!createMainWindow()) {
            failure = "no main window";
            return;
        }
        screen = mainWindow()->renderPanel;
        screen->setClipRect(0, 0, kWidth, kHeight);
        glDisable(GL_DITHER);

        level = std::make_unique<TServerLevel>(TString("showimgs.kelno"));
        viewer = std::make_unique<TPlayer>(1);
        viewer->setLevel(level.get());
        viewer->levelGrid[4] = level.get();
        viewer->viewWidth = kWidth;
        viewer->viewHeight = kHeight;
        viewer->drawFlags = TServerLevel::kViewShowsNPCs;
        for (int o = 0; o < kOwners; ++o) {
            owners.push_back(std::make_unique<TServerNPC>(900 + o));
            TServerNPC& npc = *owners.back();
            npc.visible = false;
            level->npcs.add(static_cast<TKelnoVar*>(&npc));
            for (int k = 0; k < kPerOwner; ++k) addShowImg(npc, o * kPerOwner + k);
        }
    }

    void addShowImg(TServerNPC& npc, int i) {
        made.push_back(std::make_unique<TShowImg>(level.get()));
        TShowImg& s = *made.back();
        s.index = i % kPerOwner + 1;
        s.owner = &npc;
        const bool screenLayer = (i / 3) % 2 == 1;
        if (screenLayer) s.setLayer(kFirstScreenLayerCode);
        // Pixels on the screen layer, tiles on the world layer (the view looks at the map's corner).
        const double unit = screenLayer ? 1.0 : 1.0 / 16;
        const double px = 10 + (i * 37) % (kWidth - 60), py = 10 + (i * 53) % (kHeight - 40);
        s.localx = px * unit;
        s.localy = py * unit;
        switch (i % 3) {
            case 0:
                s.writeString(TString("icons.png"));
                s.setPartRect((i % 10) * 24, (i / 10 % 10) * 24, 24, 24);
                break;
            case 1:
                s.writeString(TString("@@@Score ") + TString(i));
                s.setPartRect(0, 0, 100, 20);
                break;
            default: {
                TString form("#2");
                for (int p = 0; p < 8; ++p) {
                    const double angle = p * 3.14159265358979 / 4;
                    form += TString(",") + TString((px + 12 + 12 * std::cos(angle)) * unit);
                    form += TString(",") + TString((py + 12 + 12 * std::sin(angle)) * unit);
                }
                s.writeString(form);
                s.setMemberFloat(TString("red"), 0.2);
                s.setMemberFloat(TString("green"), 0.6);
                polygons.push_back(&s);
                break;
            }
        }
        TShowImgList(npc.showImgs).add(&s);
    }

    void frame() {
        PlayerView& view = PlayerView::of(*viewer);
        view.collectFrameDrawObjects();
        view.drawFrameBand(-1e300, 1e300);
    }

    // The calls of one frame in its order: draws a frame on a recorder, then reads what each
    // show-image drew with.
    void record() {
        ImageRecorder recorder;
        setCurrentDrawingPanel(&recorder);
        frame();
        size_t nextImage = 0;
        calls.clear();
        // The same entries in the same order as the frame's list.
        std::unique_ptr<TList> sorted(PlayerView::of(*viewer).getDrawObjects());
        for (int i = 0; i < sorted->count(); ++i) {
            auto* s = dynamic_cast<TShowImg*>(static_cast<TKelnoVar*>(sorted->get(i)));
            if (!s) continue;
            if (s->valuesAs<TShowImg_Image>()) {
                if (nextImage < recorder.images.size()) calls.push_back(recorder.images[nextImage++]);
            } else if (auto* t = s->valuesAs<TShowImg_Text>()) {
                // Where it drew: its position under the view it was listed with.
                viewer->viewLayerBase = s->viewContext.layerBase;
                viewer->viewTransform = s->viewContext.viewTransform;
                const Point2I pos = s->getScreenPos(&PlayerView::of(*viewer));
                Call c;
                c.kind = Call::kText;
                c.text = t->text, c.font = t->font, c.style = t->style;
                c.x = pos.x - t->part.partx, c.y = pos.y - t->part.party, c.boxX = pos.x, c.boxY = pos.y;
                c.boxWidth = t->part.partw, c.boxHeight = t->part.parth;
                c.colour = unitToByte(t->red) + 256 * unitToByte(t->green) + 65536 * unitToByte(t->blue);
                c.alpha = t->alpha, c.zoom = t->zoom, c.mode = t->mode;
                c.shadow = t->textshadow && t->defaultShadow,
                c.customShadow = t->textshadow && !t->defaultShadow;
                c.shadowX = t->shadowoffset.x, c.shadowY = t->shadowoffset.y;
                c.shadowColour = t->shadowcolor.r + 256 * t->shadowcolor.g + 65536 * t->shadowcolor.b;
                calls.push_back(c);
            } else if (auto* p = s->valuesAs<TShowImg_Poly>()) {
                Call c;
                c.kind = Call::kPolygon;
                for (const auto& point : p->screenPoints) {
                    c.points.push_back(point.x);
                    c.points.push_back(point.y);
                }
                c.transformed = p->lastTransform != nullptr;
                if (p->lastTransform) c.transform = *p->lastTransform;
                c.tinted = true;
                c.effect = ColorF{p->red, p->green, p->blue, p->alpha};
                c.effectMode = p->mode;
                calls.push_back(c);
            }
        }
        viewer->setViewTransform();
        setCurrentDrawingPanel(screen);
    }

    std::string failure;
    TPanelInterface* screen = nullptr;
    std::unique_ptr<TServerLevel> level;
    std::unique_ptr<TPlayer> viewer;
    std::vector<std::unique_ptr<TServerNPC>> owners;
    std::vector<std::unique_ptr<TShowImg>> made;
    std::vector<TShowImg*> polygons;
    std::vector<Call> calls;
};

Scene* scene() {
    static Scene* made = new Scene;
    return made;
}

void oursOnScreen(Scene& s) {
    glClear(GL_COLOR_BUFFER_BIT);
    s.frame();
    glFinish();
}

void referenceOnScreen(Scene& s) {
    glClear(GL_COLOR_BUFFER_BIT);
    replay(s.calls);
    glFinish();
}

// Ready on the screen with its calls taken down; false (the row skipped) when it cannot be.
bool prepare(benchmark::State& state, Scene& s) {
    if (!s.failure.empty()) {
        state.SkipWithError(s.failure.c_str());
        return false;
    }
    s.record();
    int images = 0, texts = 0, polygons = 0;
    for (const Call& c : s.calls) {
        images += c.kind == Call::kImage;
        texts += c.kind == Call::kText;
        polygons += c.kind == Call::kPolygon;
    }
    state.counters["images"] = images;
    state.counters["texts"] = texts;
    state.counters["polygons"] = polygons;
    if (images + texts + polygons != kOwners * kPerOwner) {
        state.SkipWithError("the frame did not draw every show-image");
        return false;
    }
    // Warm (textures and font atlases made, lists and buffers at their size), and both sides
    // must leave the same picture.
    oursOnScreen(s);
    const std::vector<uint8_t> ours = headless_gles::readGamePicture();
    referenceOnScreen(s);
    if (ours != headless_gles::readGamePicture()) {
        state.SkipWithError("the replay's picture differs from the frame's");
        return false;
    }
    return true;
}

// Allocations (operator new) of one warm frame and of one replay, and of the polygons' drawing
// against their Draw_Polygon calls alone: "own_allocs" and "own_poly_allocs" are what the
// show-images add to the entry points' own (goal 0).
void countAllocations(benchmark::State& state, Scene& s) {
    size_t before = allocationCount;
    oursOnScreen(s);
    const size_t ours = allocationCount - before;
    before = allocationCount;
    referenceOnScreen(s);
    const size_t reference = allocationCount - before;

    PlayerView& view = PlayerView::of(*s.viewer);
    for (TShowImg* p : s.polygons) p->draw(&view);
    before = allocationCount;
    for (TShowImg* p : s.polygons) p->draw(&view);
    const size_t polygons = allocationCount - before;
    std::vector<Call> polygonCalls;
    for (const Call& c : s.calls) {
        if (c.kind == Call::kPolygon) polygonCalls.push_back(c);
    }
    replay(polygonCalls);
    before = allocationCount;
    replay(polygonCalls);
    const size_t polygonReference = allocationCount - before;

    state.counters["allocs"] = static_cast<double>(ours);
    state.counters["ref_allocs"] = static_cast<double>(reference);
    state.counters["own_allocs"] = static_cast<double>(ours) - static_cast<double>(reference);
    state.counters["poly_allocs"] = static_cast<double>(polygons);
    state.counters["own_poly_allocs"] = static_cast<double>(polygons) - static_cast<double>(polygonReference);
}

void BM_ShowImgFrame(benchmark::State& state) {
    Scene& s = *scene();
    if (!prepare(state, s)) return;
    countAllocations(state, s);
    for (auto _ : state) oursOnScreen(s);
}
BENCHMARK(BM_ShowImgFrame)->Unit(benchmark::kMicrosecond);

void BM_RecordedCalls(benchmark::State& state) {
    Scene& s = *scene();
    if (!prepare(state, s)) return;
    for (auto _ : state) referenceOnScreen(s);
}
BENCHMARK(BM_RecordedCalls)->Unit(benchmark::kMicrosecond);

// Ours and the reference in turn, 2 of each a round for 10 rounds, in the game thread's CPU time.
void BM_ShowImgFrameVsCalls(benchmark::State& state) {
    Scene& s = *scene();
    if (!prepare(state, s)) return;
    bench::runPairedRounds(
        state, 2, [&] { oursOnScreen(s); }, [&] { referenceOnScreen(s); });
}
BENCHMARK(BM_ShowImgFrameVsCalls)->Iterations(10)->Unit(benchmark::kMicrosecond);

}  // namespace
