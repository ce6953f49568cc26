// A frame of kani objects as the world view runs it, against the plainest form of the same work.
//
// BM_KaniFrame: 500 or 1000 objects playing a 4-direction animation of 6 sprites: a tick of each
// (playAnimation), listing (addDrawObjects), updateSortKey of every listed object, the sort by
// (y, z, x, address), and drawTransformed of each into a panel that only counts its calls (every
// sprite reaches it through Draw_Image, as the world view's image hook does).
// BM_SortAndBlit: std::sort of the same keys (copied fresh each time, as the frame recomputes
// them) plus a loop issuing as many Draw_Image calls to the same panel.
// Goal: at most 2x, and no allocation per tick or per drawn sprite once warm ("allocs").
// Measured (medians of 3, CPU time, Release, shared 8-core machine, two runs): 500 objects 127 us
// against 24 us (5.3x) and 105 against 41 (2.6x); 1000 objects 266 against 53 (5.0x) and 357
// against 85 (4.2x); allocs=0 on both sides. Not met: the frame walks scattered script objects and
// each sprite's placement and sprite records through weak links; perf puts most of the time on the
// first touch of those records.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#include "AllocationCounting.h"
#include "CountingPanel.h"
#include "anim/TKaniObject.h"
#include "anim/TKelnoAni.h"
#include "base/TStringList.h"
#include "client/hooks.h"
#include "client/tests/ForwardingPlayerWorld.h"
#include "graphics/DrawOperations.h"
#include "graphics/TPanelInterface.h"
#include "scriptlib/TTransform2D.h"
#include "testing/PlayerTokens.h"
#include "testing/ScopedSeam.h"

namespace {

constexpr int kSpritesPerObject = 6;

// The world view's part: the frame's draw list and the image hook.
std::vector<TDrawableObject*>* drawList = nullptr;

void listObject(TPlayer*, TDrawableObject* object) {
    drawList->push_back(static_cast<TDrawableObject*>(object));
}

bool worldView(TPlayer*, int32_t& layerBase, TTransform2D& transform) {
    layerBase = 0;
    transform.setIdentity();
    transform.scale(16);
    transform.identity = false;
    return true;
}

void drawWorldImage(TPlayer*, const TString& image, double x, double y, bool world, int sx, int sy, int width,
                    int height, double zoom) {
    const double px = world ? x * 16 : x, py = world ? y * 16 : y;
    Draw_Image(image, px - width * (zoom - 1) / 2, py - height * (zoom - 1) / 2, width * zoom, height * zoom,
               sx, sy, width, height);
}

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
    // Never looked into: the hooks below answer for it.
    TPlayer* viewer = testing_support::playerToken(0);
};

bool drawOrder(const TDrawableObject* a, const TDrawableObject* b) {
    if (a->sortKeyY != b->sortKeyY) return a->sortKeyY < b->sortKeyY;
    if (a->sortKeyZ != b->sortKeyZ) return a->sortKeyZ < b->sortKeyZ;
    if (a->sortKeyX != b->sortKeyX) return a->sortKeyX < b->sortKeyX;
    return a < b;
}

void runFrame(Scene& scene) {
    for (auto& object : scene.objects) object->playAnimation();
    scene.list.clear();
    for (auto& object : scene.objects) object->addDrawObjects(scene.viewer);
    for (TDrawableObject* object : scene.list) object->updateSortKey();
    std::sort(scene.list.begin(), scene.list.end(), drawOrder);
    for (TDrawableObject* object : scene.list) object->drawTransformed(scene.viewer);
}

class Hooks {
public:
    Hooks() { setCurrentDrawingPanel(&panel); }
    ~Hooks() { setCurrentDrawingPanel(nullptr); }
    CountingPanel panel;

private:
    struct Viewer final : ForwardingPlayerWorld {
        void addDrawObject(TPlayer* player, TDrawableObject* object) override { listObject(player, object); }
        bool viewContext(TPlayer* player, int32_t& layerBase, TTransform2D& transform) override {
            return worldView(player, layerBase, transform);
        }
        void drawWorldImage(TPlayer* player, const TString& image, double x, double y, bool world, int sx,
                            int sy, int width, int height, double zoom) override {
            ::drawWorldImage(player, image, x, y, world, sx, sy, width, height, zoom);
        }
    } viewer_;
    ScopedSeam<LocalPlayerWorld> seam_{viewer_};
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

void BM_SortAndBlit(benchmark::State& state) {
    Hooks hooks;
    Scene scene(static_cast<int>(state.range(0)));
    drawList = &scene.list;
    runFrame(scene);
    std::vector<Key> keys, scratch;
    for (TDrawableObject* object : scene.list)
        keys.push_back({object->sortKeyY, object->sortKeyZ, object->sortKeyX, object});
    scratch.reserve(keys.size());
    const TString image("body.png");
    const int64_t sprites = hooks.panel.images;
    const size_t before = allocationCount;
    for (auto _ : state) {
        scratch.assign(keys.begin(), keys.end());
        std::sort(scratch.begin(), scratch.end(), [](const Key& a, const Key& b) {
            if (a.y != b.y) return a.y < b.y;
            if (a.z != b.z) return a.z < b.z;
            if (a.x != b.x) return a.x < b.x;
            return a.address < b.address;
        });
        for (int64_t i = 0; i < sprites; ++i) {
            const Key& key = scratch[static_cast<size_t>(i / kSpritesPerObject)];
            Draw_Image(image, key.x, key.y, 32, 32, 0, 0, 32, 32);
        }
    }
    state.counters["allocs"] = static_cast<double>(allocationCount - before);
    benchmark::DoNotOptimize(hooks.panel.sum);
    state.SetItemsProcessed(state.iterations() * state.range(0));
    drawList = nullptr;
}

}  // namespace

BENCHMARK(BM_KaniFrame)->Arg(500)->Arg(1000);
BENCHMARK(BM_SortAndBlit)->Arg(500)->Arg(1000);
