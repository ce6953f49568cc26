// A frame of kani objects as the world view runs it, against the plainest form of the same work.
//
// BM_KaniFrame: 500 or 1000 objects playing a 4-direction animation of 6 sprites: a tick of each
// (playAnimation), listing (addDrawObjects), updateSortKey of every listed object, the sort by
// (y, z, x, address) as the world pass sorts (the keys copied beside the objects, so comparing
// never reaches into them), and drawTransformed of each into a panel that only counts its calls
// (every sprite reaches it through Draw_Image, as the world view's image hook does).
// BM_SortAndBlit: std::sort of the same keys (copied fresh each time, as the frame recomputes
// them) plus a loop issuing as many Draw_Image calls to the same panel.
// BM_KaniFramePaired: both in turn in thread CPU time; its "ratio" is the figure the goal is read
// from.
// Goal: at most 2x, and no allocation per tick or per drawn sprite once warm ("allocs").
// Measured (Release, CPU time, pinned to two cores of a shared 8-core machine, medians of 5):
// before, with the frame sorting the objects by a comparison that reads their fields, 500
// objects 115 us against 25.6 us (4.5x), 1000 objects 237 against 43 (5.5x); now, paired, 500
// objects 4.7x (93 against 19.4 us) and 1000 objects 4.9x (220 against 39 us); allocs=0.
// Then the frame's fields of TKaniObject were gathered at the front of its own part, the tiny
// accessors (getAni, getAttachedTo, getWorldX/Y) inlined and the thirty attribute cells made on
// first use (so 500 objects no longer lie 6 KB apart among their cells): paired, same minute,
// before and after, 500 objects 4.81x (118 against 21 us) -> 4.56x (105 against 21 us), 1000
// objects 4.82x (286 against 70 us) -> 4.63x (224 against 50 us); allocs=0. Not met. Callgrind
// of the frame now: drawing 83 % (drawSprite's own work about 180 instructions a sprite: the
// nesting guard, the attachments behind and in front, the script's restyling of the sprite and
// its colour and transform checks, the image resolved by kind; the viewer's image hook and
// Draw_Image 21 %, getImageForSprite 8 %), the sort key 4.5 %, listing 4 %, the tick 3 %.
// The reference issues the Draw_Image calls from one array; every sprite of ours is resolved
// against the object's current look (body, head, attribute and parameter images, a script's
// restyling) and drawn through the viewer, which lies above this folder: that is the model.
// Then a file's own image is taken in place (no virtual call, no copy of the name), a sprite
// without effect, script restyling, body colour or shield cut goes straight to the viewer's image
// hook (its look is no longer copied into a record before the tests), a placement that names
// its sprite skips the parameter lookup, and the step's placement count is asked once an object.
// Paired, same minute, old and new binary in turn, two runs each: 500 objects 4.80 and 4.92 ->
// 3.49 and 3.65 (112 against 21 us -> 74 to 83 against 21 us), 1000 objects 4.90 and 5.01 -> 3.75
// and 3.67; allocs=0. Callgrind, the frame at 500 objects: 1.79 M -> 1.36 M instructions (596 ->
// 452 a sprite). Still not met. Where the frame goes now: the viewer's image hook and Draw_Image
// 23 % (the reference's own cost, about 105 instructions a sprite), the step's placements 16 %
// (placementAt and placementCount are out-of-line calls in the animation records, about 46
// instructions a sprite: the records keep their plain placements private), the sort 12 % (the
// reference sorts too), the sprite's own checks about 95 instructions (the nesting guard,
// attachments behind and in front, the hurt blink, the image kind, the ten effect tests a sprite
// needs because scripts may change any of them between frames), the height twice an object
// (drawing and the sort key, each through the local player's level), the listing, the tick.
// Going further needs what this folder does not hold: a plain view of a step's placements in the
// records, and a way to know that no script changed a sprite since the last frame (the records'
// fields are written directly by scripts, with no change count), so that a resolved draw list
// could be kept per object.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#include "AllocationCounting.h"
#include "CountingPanel.h"
#include "PairedTiming.h"
#include "anim/DrawContext.h"
#include "anim/TKaniObject.h"
#include "anim/TKelnoAni.h"
#include "base/TStringList.h"
#include "graphics/DrawOperations.h"
#include "graphics/TPanelInterface.h"
#include "scriptlib/TTransform2D.h"

namespace {

constexpr int kSpritesPerObject = 6;

// The world view's part: the frame's draw list and the image hook.
std::vector<TDrawableObject*>* drawList = nullptr;

// The viewer's view: it lists into drawList, maps tiles of 16 pixels from the panel's origin and
// blits the images on the current panel; everything else answers with the defaults.
struct BenchView final : DrawContext {
    void addDrawObject(TDrawableObject* object) override { drawList->push_back(object); }
    TViewContext viewContext() override {
        TViewContext context;
        context.layerBase = 0;
        context.viewTransform.setIdentity();
        context.viewTransform.scale(16);
        context.viewTransform.identity = false;
        return context;
    }
    void drawWorldImage(const TString& image, double x, double y, bool world, int sx, int sy, int width,
                        int height, double zoom) override {
        const double px = world ? x * 16 : x, py = world ? y * 16 : y;
        Draw_Image(image, px - width * (zoom - 1) / 2, py - height * (zoom - 1) / 2, width * zoom,
                   height * zoom, sx, sy, width, height);
    }
};

std::unique_ptr<TKelnoAni> walkerAnimation() {
    auto animation = std::make_unique<TKelnoAni>("benchwalker");
    TStringList lines;
    lines.add("SPRITE 0 shadow.png 0 0 24 12");
    lines.add("SPRITE 1 body.png 0 0 32 32");
    lines.add("SPRITE 2 head.png 0 0 32 32");
    lines.add("SPRITE 3 arm.png 0 0 8 16");
    lines.add("SPRITE 4 arm.png 8 0 8 16");
    lines.add("SPRITE 5 sword.png 0 0 16 16");
    lines.add("ANI");
    for (int step = 0; step < 3; ++step) {
        for (int d = 0; d < 4; ++d) {
            char line[128];
            std::snprintf(line, sizeof line, "0 4 40, 1 8 16, 3 %d 20, 4 %d 20, 2 8 %d, 5 %d %d", 2 + d,
                          30 - d, -step, 20 + d, 10 + step);
            lines.add(line);
        }
        lines.add("WAIT 1");
    }
    lines.add("ANIEND");
    animation->loadFromText(&lines);
    animation->loop = true;
    return animation;
}

struct Scene {
    explicit Scene(int count) : animation(walkerAnimation()) {
        objects.reserve(count);
        for (int i = 0; i < count; ++i) {
            auto object = std::make_unique<TKaniObject>();
            object->setAniObject(animation.get());
            object->dir = i % 4;
            object->anistep = i % 3;
            object->localx = (i * 7) % 60;
            object->localy = (i * 13) % 60;
            objects.push_back(std::move(object));
        }
        list.reserve(count * 2);
    }
    std::unique_ptr<TKelnoAni> animation;
    std::vector<std::unique_ptr<TKaniObject>> objects;
    std::vector<TDrawableObject*> list;
    BenchView view;
    DrawContext* const viewer = &view;
};

// The world pass's sort (view/ViewDrawList.cpp): each listed object keyed, its keys copied
// beside it and the records sorted, so comparing never reaches into the scattered objects.
struct Record {
    double y, z, x;
    TDrawableObject* object;
};

std::vector<Record>& records() {
    static std::vector<Record> kept;
    return kept;
}

void runFrame(Scene& scene) {
    for (auto& object : scene.objects) object->playAnimation();
    scene.list.clear();
    for (auto& object : scene.objects) object->addDrawObjects(scene.viewer);
    std::vector<Record>& sorted = records();
    sorted.clear();
    for (TDrawableObject* object : scene.list) {
        object->updateSortKey();
        sorted.push_back({object->sortKeyY, object->sortKeyZ, object->sortKeyX, object});
    }
    std::sort(sorted.begin(), sorted.end(), [](const Record& a, const Record& b) {
        if (a.y != b.y) return a.y < b.y;
        if (a.z != b.z) return a.z < b.z;
        if (a.x != b.x) return a.x < b.x;
        return a.object < b.object;
    });
    for (const Record& record : sorted) record.object->drawTransformed(scene.viewer);
}

class Hooks {
public:
    Hooks() { setCurrentDrawingPanel(&panel); }
    ~Hooks() { setCurrentDrawingPanel(nullptr); }
    CountingPanel panel;
};

void BM_KaniFrame(benchmark::State& state) {
    Hooks hooks;
    Scene scene(static_cast<int>(state.range(0)));
    drawList = &scene.list;
    runFrame(scene);
    const int64_t perFrame = hooks.panel.images;
    if (perFrame != state.range(0) * kSpritesPerObject) {
        state.SkipWithError("the frame did not draw every sprite");
        return;
    }
    const size_t before = allocationCount;
    for (auto _ : state) runFrame(scene);
    state.counters["allocs"] = static_cast<double>(allocationCount - before);
    state.counters["sprites"] = static_cast<double>(perFrame);
    benchmark::DoNotOptimize(hooks.panel.sum);
    state.SetItemsProcessed(state.iterations() * state.range(0));
    drawList = nullptr;
}

struct Key {
    double y, z, x;
    const void* address;
};

// The reference: the same keys sorted fresh each time, and as many Draw_Image calls.
class SortAndBlit {
public:
    SortAndBlit(const Scene& scene, int64_t sprites) : sprites_(sprites) {
        for (const TDrawableObject* object : scene.list) {
            keys_.push_back({object->sortKeyY, object->sortKeyZ, object->sortKeyX, object});
        }
        scratch_.reserve(keys_.size());
    }
    void operator()() {
        scratch_.assign(keys_.begin(), keys_.end());
        std::sort(scratch_.begin(), scratch_.end(), [](const Key& a, const Key& b) {
            if (a.y != b.y) return a.y < b.y;
            if (a.z != b.z) return a.z < b.z;
            if (a.x != b.x) return a.x < b.x;
            return a.address < b.address;
        });
        for (int64_t i = 0; i < sprites_; ++i) {
            const Key& key = scratch_[static_cast<size_t>(i / kSpritesPerObject)];
            Draw_Image(image_, key.x, key.y, 32, 32, 0, 0, 32, 32);
        }
    }

private:
    std::vector<Key> keys_, scratch_;
    const TString image_{"body.png"};
    int64_t sprites_;
};

void BM_SortAndBlit(benchmark::State& state) {
    Hooks hooks;
    Scene scene(static_cast<int>(state.range(0)));
    drawList = &scene.list;
    runFrame(scene);
    SortAndBlit reference(scene, hooks.panel.images);
    const size_t before = allocationCount;
    for (auto _ : state) reference();
    state.counters["allocs"] = static_cast<double>(allocationCount - before);
    benchmark::DoNotOptimize(hooks.panel.sum);
    state.SetItemsProcessed(state.iterations() * state.range(0));
    drawList = nullptr;
}

// Both in turn under the same load: the ratio the goal is read from.
void BM_KaniFramePaired(benchmark::State& state) {
    Hooks hooks;
    Scene scene(static_cast<int>(state.range(0)));
    drawList = &scene.list;
    runFrame(scene);
    const int64_t sprites = hooks.panel.images;
    SortAndBlit reference(scene, sprites);
    bench::runPairedRounds(
        state, 1, [&] { runFrame(scene); }, reference);
    benchmark::DoNotOptimize(hooks.panel.sum);
    drawList = nullptr;
}

}  // namespace

BENCHMARK(BM_KaniFrame)->Arg(500)->Arg(1000);
BENCHMARK(BM_SortAndBlit)->Arg(500)->Arg(1000);
BENCHMARK(BM_KaniFramePaired)->Arg(500)->Arg(1000);
