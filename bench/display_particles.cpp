// One emitter of 10 000 particles on a screen-layer show-image, on a clock the program moves.
//
// BM_StepVsPlainLoop: a round emits the 10 000 particles (ten emissions of 1000, each particle
// carrying two local modifiers, a "range" on alpha and an "impulse" on speed) and steps them ten
// times 50 ms apart, then removes them; the reference does the same arithmetic (the values copied
// from the template, the same two modifiers applied through their own timing records, the move
// and the spin) over a std::vector of the same records. Clipping is off on both sides, so only
// what both do is compared. "ratio" is ours / reference (goal at most 1.5); "step_allocs" counts
// the allocations of one step of the emitter once its particles exist (goal 0).
//
// BM_DrawVsPrebuilt: the 10 000 particles drawn by Draw_Particles on the headless GLES screen
// against the same vertex arrays, built once beforehand, drawn by the same entry
// (Draw_TriangleBatch); glClear before and glFinish after each frame, thread CPU time. "ratio" is
// ours / reference (goal at most 1.3), "gl_draws" the draw calls of one frame of ours (1),
// "allocs" the allocations of one frame of ours after warm-up (llvmpipe's own included),
// "allocs_own" those of the emitter's part alone (goal 0).
// Measured (Release, shared machine, load 5.6): stepping 2.80 ms against 2.18 ms a round (1.30x),
// step_allocs=0; drawing 6.79 ms against 6.46 ms a frame (1.12x), gl_draws=1, allocs_own=0.
#include <benchmark/benchmark.h>

#include <GLES/gl.h>

#include <cmath>
#include <string>
#include <vector>

#include "base/Clock.h"
#include "base/MathUtil.h"
#include "bench/HeadlessScreen.h"
#include "bench/MallocCounting.h"
#include "bench/PairedTiming.h"
#include "client/ClientGraphics.h"
#include "display/TParticleEmitter.h"
#include "display/TShowImg.h"
#include "graphics/DrawOperations.h"
#include "graphics/DrawingStacks.h"
#include "graphics/GLCalls.h"
#include "graphics/ImageCache.h"
#include "graphics/TDrawingPanelPort.h"
#include "graphics/TWindow.h"
#include "graphics/hooks.h"
#include "graphics/images/TBitmap.h"
#include "startup/Startup.h"
#include "testing/headless/HeadlessGles.h"

namespace {

constexpr int kWidth = 480, kHeight = 320;
constexpr int kParticles = 10000, kPerEmission = 1000, kSteps = 10;
constexpr uint32_t kStepMilliseconds = 50;

// The clock the benchmark moves by hand.
class FixedClock final : public ClockSource {
public:
    FixedClock() : now_(getStartTime() + 10) { setClockSource(this); }
    double absoluteTime() override { return now_; }
    int64_t unixTime() override { return static_cast<int64_t>(now_ + kUnixTimeOf2001); }
    void advanceMilliseconds(uint32_t ms) { now_ += ms / 1000.0; }

private:
    double now_;
};

// "spark.png": an 8 x 8 white square.
TBitmap* makeImage(const TString& name) {
    if (name != "spark.png") return nullptr;
    auto* bitmap = new TBitmap(8, 8, false, 3);
    for (uint32_t i = 0; bitmap->data && i < bitmap->levelZeroBytes(); ++i) bitmap->data[i] = 255;
    return bitmap;
}

struct World {
    World() {
        installEngine();
        setImageLoader(makeImage);
        failure = bench::openHeadlessScreen(kWidth, kHeight, panel);
        if (!failure.empty()) return;
        panel->setClipRect(0, 0, kWidth, kHeight);
        glDisable(GL_DITHER);
    }
    std::string failure;
    TPanelInterface* panel = nullptr;
    FixedClock clock;
};

World& world() {
    static World* instance = new World;
    return *instance;
}

// A screen-layer show-image's emitter with the template and the two local modifiers.
struct Sparks {
    Sparks() {
        owner.layer = TShowImg::kFirstScreenLayer;
        emitter = new TParticleEmitter(&owner);
        emitter->emitAutomatically = false;
        emitter->noClipping = true;
        emitter->nrOfParticles = kPerEmission;
        TParticle& t = emitter->templateAt(0)->values;
        t.image = "spark.png";
        t.lifetime = 100;
        t.spin = 1;
        t.setSpeed(20);
        emitter->addLocalModifier("range", 0, 10)->addVarModifier("alpha", "replace", 1, 0);
        emitter->addLocalModifier("impulse", 0.1f, 0.2f)->addVarModifier("speed", "add", -1, 1);
    }
    ~Sparks() { delete emitter; }

    void emit() {
        const uint32_t now = getTickCount();
        for (int i = 0; i < kParticles / kPerEmission; ++i)
            emitter->Particles_Emit(Point3F{240, 160, 0}, now, false);
    }
    // Spreads the particles over the screen, each turned its own way.
    void spread() {
        randomSeed = 7;
        for (TParticle* p = emitter->newest; p; p = p->older) {
            p->x = static_cast<float>(randomUnit() * (kWidth - 8));
            p->y = static_cast<float>(randomUnit() * (kHeight - 8));
            p->rotation = static_cast<float>(randomUnit() * 6.28);
        }
    }

    TShowImg owner;
    TParticleEmitter* emitter = nullptr;
};

// The reference: the same records in one vector, the same arithmetic as the emitter's step with
// clipping off.
struct PlainParticles {
    explicit PlainParticles(Sparks& sparks) : sparks(sparks) {}

    void emit() {
        const uint32_t now = getTickCount();
        const TParticle& t = sparks.emitter->templateAt(0)->values;
        records = std::vector<TParticle>(kParticles);
        for (TParticle& p : records) {
            p.copyValues(t);
            p.birthTime = now;
            p.x = 240;
            p.y = 160;
            for (int i = 0; i < sparks.emitter->localModifiers->count(); ++i) {
                auto* m = static_cast<TParticleModifier*>(sparks.emitter->localModifiers->get(i));
                p.modifierUsers.emplace_back(m, now);
            }
        }
    }
    void step(uint32_t now, float dt) {
        const float factor = sparks.emitter->movementFactor;
        for (TParticle& p : records) {
            if (static_cast<float>(now - p.birthTime) >= p.lifetime * 1000.0f) continue;
            for (TParticleModifierUser& user : p.modifierUsers) user.modifier->apply(p, user, false, now, dt);
            p.x += (dt * p.movement.x) * factor;
            p.y += (dt * p.movement.y) * factor;
            p.z += (dt * p.movement.z) * factor;
            if (p.spin != 0) p.rotation += dt * p.spin;
            if (std::isnan(p.x) || std::isnan(p.y) || std::isnan(p.z)) p.lifetime = 0;
        }
    }

    Sparks& sparks;
    std::vector<TParticle> records;
};

void BM_StepVsPlainLoop(benchmark::State& state) {
    World& w = world();
    Sparks sparks;
    PlainParticles plain(sparks);
    auto ours = [&] {
        sparks.emit();
        for (int i = 0; i < kSteps; ++i) {
            w.clock.advanceMilliseconds(kStepMilliseconds);
            sparks.emitter->Particles_Move();
        }
        sparks.emitter->removeParticles();
    };
    auto reference = [&] {
        plain.emit();
        for (int i = 0; i < kSteps; ++i) {
            w.clock.advanceMilliseconds(kStepMilliseconds);
            plain.step(getTickCount(), kStepMilliseconds / 1000.0f);
        }
        plain.records.clear();
    };
    bench::runPairedRounds(state, 2, ours, reference);
    // One step of live particles, after a warm-up step.
    sparks.emit();
    sparks.emitter->Particles_Move();
    w.clock.advanceMilliseconds(kStepMilliseconds);
    sparks.emitter->Particles_Move();
    w.clock.advanceMilliseconds(kStepMilliseconds);
    const long before = allocationCount.load();
    sparks.emitter->Particles_Move();
    state.counters["step_allocs"] = static_cast<double>(allocationCount.load() - before);
    state.counters["live"] = sparks.emitter->particleCount;
}
BENCHMARK(BM_StepVsPlainLoop)->Unit(benchmark::kMillisecond)->Iterations(10);

// Takes the arrays of one batch.
class BatchCapture : public TDrawingPanelPixelBuffer {
public:
    BatchCapture() : TDrawingPanelPixelBuffer(nullptr, 1, 1, 2, 0) {}
    void drawTriangleBatch(const TString&, int mode, const float* p, const float* t, const float* c,
                           int n) override {
        blendMode = mode;
        count = n;
        positions.assign(p, p + 2 * n);
        texture.assign(t, t + 2 * n);
        colours.assign(c, c + 4 * n);
    }
    int blendMode = 1, count = 0;
    std::vector<float> positions, texture, colours;
};

void BM_DrawVsPrebuilt(benchmark::State& state) {
    World& w = world();
    if (!w.failure.empty()) {
        state.SkipWithError(w.failure.c_str());
        return;
    }
    Sparks sparks;
    sparks.emit();
    sparks.spread();
    BatchCapture prebuilt;
    setCurrentDrawingPanel(&prebuilt);
    sparks.emitter->Draw_Particles(nullptr);
    setCurrentDrawingPanel(w.panel);
    auto frame = [&](bool ours) {
        glClear(GL_COLOR_BUFFER_BIT);
        if (ours) {
            sparks.emitter->Draw_Particles(nullptr);
        } else {
            Draw_TriangleBatch("spark.png", prebuilt.blendMode, prebuilt.positions.data(),
                               prebuilt.texture.data(), prebuilt.colours.data(), prebuilt.count);
        }
        glFinish();
    };
    frame(true);
    frame(false);
    bench::runPairedRounds(
        state, 20, [&] { frame(true); }, [&] { frame(false); });
    const int drawsBefore = glCalls().drawArrays;
    const long before = allocationCount.load();
    frame(true);
    state.counters["allocs"] = static_cast<double>(allocationCount.load() - before);
    state.counters["gl_draws"] = glCalls().drawArrays - drawsBefore;
    state.counters["vertices"] = prebuilt.count;
    // The emitter's own part of a frame: the batch handed to a panel that keeps nothing.
    BatchCapture nothing;
    setCurrentDrawingPanel(&nothing);
    nothing.positions.reserve(prebuilt.positions.size());
    nothing.texture.reserve(prebuilt.texture.size());
    nothing.colours.reserve(prebuilt.colours.size());
    sparks.emitter->Draw_Particles(nullptr);
    const long ownBefore = allocationCount.load();
    sparks.emitter->Draw_Particles(nullptr);
    state.counters["allocs_own"] = static_cast<double>(allocationCount.load() - ownBefore);
    setCurrentDrawingPanel(nullptr);
}
BENCHMARK(BM_DrawVsPrebuilt)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
