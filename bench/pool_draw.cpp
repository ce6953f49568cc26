// A frame of sixteen pool balls in the 3D look drawn by TBilliardBallRenderer on the headless
// GLES screen, against the same sixteen balls drawn as 48 Draw_Image quads (shadow, body,
// highlight each), glClear before and glFinish after each frame, thread CPU time.
//
// BM_RackVsImageQuads: "ratio" is ours / reference (reported): shadows, under-discs, sixteen lit
// spheres (one mesh draw each, textures painted once before the rounds) and highlights.
// BM_PlainRackVsImageQuads: the same for the flat "plain" look.
// Measured (Release, shared machine, load about 19, five runs): the 3D frame 0.7 to 1.4 ms
// against 1.2 to 18 ms for the quads, ratio 0.07 to 1.26; the plain look about even with the
// quads (ratio 0.94 to 1.19). Both swing widely under load: glFinish waits for the driver's
// threads.
#include <benchmark/benchmark.h>

#include <GLES/gl.h>

#include <memory>
#include <string>
#include <vector>

#include "bench/HeadlessScreen.h"
#include "bench/PairedTiming.h"
#include "client/ClientGraphics.h"
#include "games/pool/BallRecords.h"
#include "games/pool/TBilliardBall.h"
#include "games/pool/TBilliardBallRenderer.h"
#include "games/pool/tests/PoolTestSupport.h"
#include "graphics/DrawOperations.h"
#include "graphics/ImageCache.h"
#include "graphics/TPanelInterface.h"
#include "graphics/TWindow.h"
#include "graphics/hooks.h"
#include "graphics/images/TBitmap.h"
#include "startup/Startup.h"
#include "testing/headless/HeadlessGles.h"

namespace {

constexpr int kWidth = 480, kHeight = 320;

struct World {
    World() {
        installEngine();
        setImageLoader(bench::squareImage<32>);
        failure = bench::openHeadlessScreen(kWidth, kHeight, panel);
        if (!failure.empty()) return;
        panel->setClipRect(0, 0, kWidth, kHeight);
    }
    std::string failure;
    TPanelInterface* panel = nullptr;
};

// The break rack, moved onto the 480 × 320 screen, drawn in the look against 48 image quads.
void rackVsImageQuads(benchmark::State& state, const char* look) {
    static World* world = new World;
    if (!world->failure.empty()) {
        state.SkipWithError(world->failure.c_str());
        return;
    }
    setCurrentDrawingPanel(world->panel);
    std::vector<std::unique_ptr<TBilliardBall>> owned;
    TList balls;
    int i = 0;
    for (const pool::BallRecord& r : pool::readBallRecords(TString(pool_test::breakRack()))) {
        owned.push_back(std::make_unique<TBilliardBall>(r.index, r.x * 0.6f, r.y * 0.6f + 20));
        owned.back()->setColor(i % 8 == 0 ? 0 : 2 + i, false);
        owned.back()->number = i;
        owned.back()->striped = i > 8;
        balls.add(owned.back().get());
        ++i;
    }
    TBilliardBallRenderer renderer(32.0f, TString(look));
    // Ball textures are painted at the first draw and kept: the rounds time the frames after.
    renderer.draw({0, 0}, balls);
    glFinish();
    const TString shadow("billiard_ballshadow.png"), body("billiard_ball_red.png"),
        shine("billiard_spheremap.png");
    bench::runPairedRounds(
        state, 20,
        [&] {
            glClear(GL_COLOR_BUFFER_BIT);
            renderer.draw({0, 0}, balls);
            glFinish();
        },
        [&] {
            glClear(GL_COLOR_BUFFER_BIT);
            for (const auto& ball : owned) {
                Draw_Image(shadow, ball->x - 24, ball->y - 17, 48, 44, 0, 0, 32, 32);
                Draw_Image(body, ball->x - 18, ball->y - 14, 36, 32, 0, 0, 32, 32);
                Draw_Image(shine, ball->x - 17, ball->y - 12, 34, 31, 0, 0, 32, 32);
            }
            glFinish();
        });
}

void BM_RackVsImageQuads(benchmark::State& state) {
    rackVsImageQuads(state, "3d");
}
BENCHMARK(BM_RackVsImageQuads)->Iterations(20)->Unit(benchmark::kMicrosecond);

void BM_PlainRackVsImageQuads(benchmark::State& state) {
    rackVsImageQuads(state, "plain");
}
BENCHMARK(BM_PlainRackVsImageQuads)->Iterations(20)->Unit(benchmark::kMicrosecond);

}  // namespace
