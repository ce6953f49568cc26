// One frame of the sprite shooter on the headless GLES screen: GuiSpriteCtrl::onPreRender (waves,
// ship, scroll, every sprite's step with the bullets' hit tests) then onRender, with the 17
// enemies of wave 2 in the air (flown for three seconds first) and 20 player bullets in flight;
// against the same images at the same places drawn with Draw_Image alone. The frame clock stands
// still while timing, so every frame does the same work (paths are still evaluated, hits still
// tested). glClear before and glFinish after each frame, thread CPU time.
//
// BM_ShooterFrameVsImages: "ratio" is ours / reference; goal at most 1.5. "allocs" counts the heap
// allocations of one update pass (goal 0: the move pass makes no texts and no lists).
//
// Measured (Release, shared machine under load, --benchmark_min_time=0.3, two runs): 315 us
// against 299 us and 363 us against 350 us a frame by the medians, ratio 1.05 and 1.03; 55 images,
// allocs 0.
#include <benchmark/benchmark.h>

#include <GLES/gl.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/FileIndex.h"
#include "base/FileSystem.h"
#include "base/FolderScan.h"
#include "base/MathUtil.h"
#include "base/hooks.h"
#include "bench/HeadlessScreen.h"
#include "bench/MallocCounting.h"
#include "bench/PairedTiming.h"
#include "games/GuiSpriteCtrl.h"
#include "games/SpriteShooterSprites.h"
#include "games/tests/ShooterData.h"
#include "graphics/DrawOperations.h"
#include "graphics/FrameTime.h"
#include "graphics/ImageCache.h"
#include "graphics/TPanelInterface.h"
#include "graphics/images/TBitmap.h"
#include "startup/Startup.h"

namespace {

constexpr int kWidth = 480, kHeight = 320;
constexpr int kBullets = 20;

struct World {
    World() {
        installEngine();
        setImageLoader(bench::squareImage<24>);
        failure = bench::openHeadlessScreen(kWidth, kHeight, panel);
        if (!failure.empty()) return;
        panel->setClipRect(0, 0, kWidth, kHeight);
        char folder[] = "/tmp/kelno-shooter-bench-XXXXXX";
        if (!mkdtemp(folder)) {
            failure = "no temporary folder";
            return;
        }
        const std::string base = folder;
        setDataFolders(TString((base + "/data").c_str()), TString((base + "/user").c_str()));
        clearFileIndex();
        for (const auto& [name, content] : shooter_test::shooterPaths()) {
            const std::string path = base + "/user/" + name;
            createFoldersForFile(TString(path.c_str()));
            if (FILE* f = std::fopen(path.c_str(), "wb")) {
                std::fwrite(content.data(), 1, content.size(), f);
                std::fclose(f);
            }
            registerFileByPath(TString(path.c_str()));
        }
    }
    std::string failure;
    TPanelInterface* panel = nullptr;
};

// A game in wave 2: its enemies flown in for three seconds, the ship holding fire, then the
// bullets; the clock then stands still.
GuiSpriteCtrl* waveTwo() {
    randomSeed = 7;
    frameTime = 100;
    auto* control = new GuiSpriteCtrl(TString("bench"));
    control->removeFromActiveList();
    control->bounds = {0, 0, kWidth, kHeight};
    control->clientBounds = {0, 0, kWidth, kHeight};
    control->onPreRender();
    for (int32_t i = 0; i < control->slotCount(); ++i)
        if (auto* e = dynamic_cast<GuiSpriteEnemy*>(control->slot(i))) e->hitPoints = 0;
    control->onPreRender();
    control->waveIndex = 1;
    control->spawnedCount = 0;
    control->waveStartTime = frameTime;
    control->playerRecord().lastShot = 1e9;
    for (int f = 0; f < 60; ++f) {
        frameTime += 0.05;
        control->fireChance = -1;
        control->onPreRender();
    }
    for (int i = 0; i < kBullets; ++i)
        control->createBullet({static_cast<float>(20 + i * 22), static_cast<float>(200 + (i % 5) * 20)},
                              false);
    return control;
}

struct Drawn {
    TString image;
    int x, y, w, h;
};

void BM_ShooterFrameVsImages(benchmark::State& state) {
    static World* world = new World;
    if (!world->failure.empty()) {
        state.SkipWithError(world->failure.c_str());
        return;
    }
    setCurrentDrawingPanel(world->panel);
    GuiSpriteCtrl* control = waveTwo();
    int enemies = 0, bullets = 0;
    for (int32_t i = 0; i < control->slotCount(); ++i) {
        enemies += dynamic_cast<GuiSpriteEnemy*>(control->slot(i)) != nullptr;
        bullets += dynamic_cast<GuiSpriteBullet*>(control->slot(i)) != nullptr;
    }
    if (control->waveIndex != 1 || enemies != 17 || bullets != kBullets) {
        state.SkipWithError("the frame is not wave 2 with its bullets");
        delete control;
        return;
    }
    // The reference's list: what onRender draws, read once.
    control->onPreRender();
    std::vector<Drawn> drawn;
    for (int32_t i = 0; i < control->slotCount(); ++i) {
        const GuiSprite* s = control->slot(i);
        if (!s || s->image.isEmpty()) continue;
        const Point2I size = getImageSize(s->image);
        const int half = i >= GuiSpriteCtrl::kBackgroundTiles;
        drawn.push_back({s->image, static_cast<int>(s->x) - half * size.x / 2,
                         static_cast<int>(s->y) - half * size.y / 2, size.x, size.y});
    }
    const long before = allocationCount.load();
    control->onPreRender();
    state.counters["allocs"] = static_cast<double>(allocationCount.load() - before);
    state.counters["images"] = static_cast<double>(drawn.size());

    bench::runPairedRounds(
        state, 20,
        [&] {
            glClear(GL_COLOR_BUFFER_BIT);
            control->onPreRender();
            control->onRender({0, 0});
            glFinish();
        },
        [&] {
            glClear(GL_COLOR_BUFFER_BIT);
            for (const Drawn& d : drawn) Draw_Image(d.image, d.x, d.y, d.w, d.h, 0, 0, d.w, d.h);
            glFinish();
        });
    delete control;
}
BENCHMARK(BM_ShooterFrameVsImages)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
