// The emitter's per-frame step on a fixed clock: automatic emission, ageing, the particle limit,
// modifiers over time, clipping and wrapping on both layer kinds, ground and water with the drop
// emitters, freezing, and the fading of a deleted show-image's particles.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "anim/TKaniObject.h"
#include "base/Clock.h"
#include "base/hooks.h"
#include "client/SessionState.h"
#include "client/hooks.h"
#include "display/TParticleEmitter.h"
#include "display/TShowImg.h"
#include "display/tests/ParticleSupport.h"
#include "graphics/TWindow.h"
#include "level/TServerLevel.h"
#include "level/TTilesLayer.h"
#include "level/TileTypes.h"
#include "player/TPlayer.h"
#include "testing/ScopedSeam.h"

namespace particle_step_test {
namespace {

using namespace particle_test;

// Tile 264 of the kind-0 table is water (type 11).
constexpr int16_t kWaterTile = 264;

// Shared fixture: one world-layer owner, one emitter and a clock that moves only when a case moves
// it, so every position and count below can be worked out by hand.
class ParticleStep : public ::testing::Test {
protected:
    ParticleStep() {
        place(owner, 0, 0, 0, false);
        // Particles that stand still and live long unless a case says otherwise.
        TParticleTemplate& t = *emitter.templateAt(0);
        // With speed 0 a particle moves only if a case gives it a movement vector, so the expected
        // coordinates need no allowance for launch speed.
        write(t, "speed", 0);
        write(t, "lifetime", 100);
        // Cases fire it themselves unless they test the automatic emission.
        write(emitter, "emitautomatically", false);
    }
    // One step, then the clock moves on.
    void stepThenWait(double ms) {
        // The step runs before the clock moves, so the waited time is seen only by the next step.
        // A call with 0 therefore just gives the emitter a starting time to measure from.
        emitter.Particles_Move();
        clock.advanceMs(ms);
    }
    // Fires at a fixed place by way of the script call. The batch size is written to the emitter
    // and stays there for later emissions.
    void emitAt(const char* position, int count = 1) {
        write(emitter, "nrofparticles", count);
        call(emitter, "emitat", {text(position)});
    }

    // The owner is declared before the emitter that keeps a pointer to it, so it is built first
    // and destroyed last.
    ParticleClock clock;
    TShowImg owner;
    TParticleEmitter emitter{&owner};
};

TEST_F(ParticleStep, TheFirstAutomaticBatchComesAfterTheDrawnDelay) {
    struct Case {
        const char* what;
        double delay;
        std::vector<int> counts;  // after each step, 100 ms apart
    };
    // Step i runs at i * 100 ms. With the default delays, index 10 is the step at 1000 ms and
    // emits 2; the steps at 1100 and 1200 ms fall inside the next delay and leave the count at 2.
    const Case cases[] = {
        // The first step starts the clock; 1 s later the first batch.
        {"default delays", -1, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 2, 2}},
        {"no delay: every step after the first", 0, {0, 2, 4, 6}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TParticleEmitter e(&owner);
        write(*e.templateAt(0), "lifetime", 100);
        write(e, "nrofparticles", 2);
        // A negative delay means the attributes are not written, so the first case runs on the
        // emitter's own defaults.
        if (c.delay >= 0) {
            write(e, "delaymin", c.delay);
            write(e, "delaymax", c.delay);
        }
        for (size_t i = 0; i < c.counts.size(); ++i) {
            e.Particles_Move();
            EXPECT_EQ(e.particleCount, c.counts[i]) << "step " << i;
            clock.advanceMs(100);
        }
    }
    // Without "emitautomatically" no step emits.
    write(emitter, "nrofparticles", 2);
    // A delay of 0 would let the steps emit, as the second case shows, so the count of 0 below can
    // come only from the switched-off automatic emission.
    write(emitter, "delaymax", 0);
    write(emitter, "emitautomatically", false);
    for (int i = 0; i < 5; ++i) stepThenWait(100);
    EXPECT_EQ(emitter.particleCount, 0);
}

TEST_F(ParticleStep, ParticlesEndWhenTheirLifetimeIsOver) {
    write(*emitter.templateAt(0), "lifetime", 2);
    // Steps once without moving time, so the particle emitted next starts at 10 s on the clock,
    // the base of the absolute times set below.
    stepThenWait(0);
    emitAt("0,0,0");
    for (int ms : {500, 1000, 1500, 1999}) {
        clock.clock.setSinceStart(10.0 + ms / 1000.0);
        emitter.Particles_Move();
        EXPECT_EQ(emitter.particleCount, 1) << ms;
    }
    // The lifetime's end is exclusive: at 1999 ms the particle is still there, at exactly 2000 ms
    // it is gone.
    clock.clock.setSinceStart(12.0);
    emitter.Particles_Move();
    EXPECT_EQ(emitter.particleCount, 0);

    // Lifetime 0 ends in the update that follows an automatic emission.
    write(*emitter.templateAt(0), "lifetime", 0);
    write(emitter, "emitautomatically", true);
    write(emitter, "delaymax", 0);
    write(emitter, "nrofparticles", 3);
    for (int i = 0; i < 3; ++i) stepThenWait(50);
    EXPECT_EQ(emitter.particleCount, 0);
    // The 1 is the particle placed by hand above; the 6 are two batches of 3, since three steps
    // give only two emissions. emittedCount keeps counting particles that have already ended,
    // which the live count of 0 cannot show.
    EXPECT_EQ(emitter.emittedCount, 1 + 6);
}

// A particle of lifetime 0 ends in the update its emission makes, and its drop emitter emits a
// batch that ends and drops in turn: a chain as deep as it goes would multiply by its batch at
// every level within one step. A step emits at most its bound, and the next step as much again.
TEST_F(ParticleStep, DropsThatEndAtOnceEmitABoundedNumberInAStep) {
    // Collects the emitter and every drop emitter below it until getDropEmitter returns null. The
    // size is the emitter itself plus kMaxDropDepth levels.
    std::vector<TParticleEmitter*> chain;
    for (TParticleEmitter* at = &emitter; at; at = at->getDropEmitter()) chain.push_back(at);
    ASSERT_EQ(chain.size(), size_t(TParticleEmitter::kMaxDropDepth + 1));
    // Every level gets the largest batch and lifetime 0, so each particle that ends calls for
    // another full batch one level down. This is the worst case for the bound.
    for (TParticleEmitter* at : chain) {
        write(*at, "nrofparticles", TParticleEmitter::kMaxPerEmission);
        write(*at->templateAt(0), "lifetime", 0);
    }
    write(emitter, "emitautomatically", true);
    write(emitter, "delaymax", 0);
    // Sums the running totals over the whole chain, because the bound covers the emissions of all
    // levels together and the particles are gone by the time the step returns.
    auto emitted = [&] {
        int64_t total = 0;
        for (const TParticleEmitter* at : chain) total += at->emittedCount;
        return total;
    };
    for (int step = 1; step <= 3; ++step) {
        SCOPED_TRACE(step);
        const int64_t before = emitted();
        stepThenWait(50);
        // The first step only starts the emission clock.
        if (step > 1) {
            // The test is for equality, not just a ceiling: the chain must use up the whole
            // allowance, and each later step must get a full new one rather than what was left
            // over.
            EXPECT_EQ(emitted() - before, TParticleEmitter::kMaxEmittedPerStep);
        }
    }
    // Cutting the chain short must not leave particles behind that were emitted but never ended.
    EXPECT_EQ(liveParticleCount(), 0);
}

TEST_F(ParticleStep, ALoweredLimitDiscardsTheNewest) {
    stepThenWait(10);
    // One particle per call, so after each call emitter.newest is the particle just made and the
    // list below records them from oldest to newest.
    write(emitter, "nrofparticles", 1);
    std::vector<TParticle*> order;
    for (int i = 0; i < 100; ++i) {
        call(emitter, "emitat", {text("1,1,0")});
        order.push_back(emitter.newest);
    }
    write(emitter, "maxparticles", 10);
    stepThenWait(10);
    ASSERT_EQ(emitter.particleCount, 10);
    int i = 0;
    // Compares addresses only. The 90 later entries of the list belong to discarded particles and
    // must not be dereferenced. The walk from the oldest must meet the first ten in their order of
    // emission, which also checks the links after the cut.
    for (const TParticle* p = emitter.oldest; p; p = p->newer) EXPECT_EQ(p, order[i++]);
    EXPECT_EQ(i, 10);
}

TEST_F(ParticleStep, MovementModifiersAndTheGlobalImpulse) {
    TParticleTemplate& t = *emitter.templateAt(0);
    write(t, "movementvector", "2,0,-1");
    write(t, "spin", 1);
    write(emitter, "movementfactor", 0.5);
    stepThenWait(0);
    emitAt("1,1,8", 5);
    // The equal pairs fix the interval at 500 ms and the change at -0.25, so nothing is left to
    // chance.
    TParticleModifier* impulse =
        addModifier(emitter, "addglobalmodifier", "impulse", 0.5, 0.5, "alpha", "add", -0.25, -0.25);
    ASSERT_NE(impulse, nullptr);
    clock.advanceMs(250);
    stepThenWait(250);
    for (const TParticle* p = emitter.newest; p; p = p->older) {
        // After 250 ms: x = 1 + 0.25 * 2 * 0.5 = 1.25 and z = 8 - 0.25 * 1 * 0.5 = 7.875. The spin
        // of 1 gives a rotation of 0.25, so the movement factor of 0.5 scales the movement but not
        // the spin.
        EXPECT_NEAR(p->x, 1 + 0.25f * 2 * 0.5f, 1e-5);
        EXPECT_NEAR(p->z, 8 - 0.25f * 0.5f, 1e-5);
        EXPECT_FLOAT_EQ(p->rotation, 0.25f);
        EXPECT_FLOAT_EQ(p->alpha, 1);
    }
    // 500 ms after its making the impulse reaches every live particle in one step, once.
    stepThenWait(100);
    // A second step 100 ms after the impulse. If it acted again, alpha would be 0.5 instead of
    // 0.75.
    stepThenWait(100);
    for (const TParticle* p = emitter.newest; p; p = p->older) EXPECT_FLOAT_EQ(p->alpha, 0.75f);
    // Two waits of 100 ms have passed since the impulse acted, so now minus 200 is the time it
    // acted, and the next one is due 500 ms after that.
    EXPECT_EQ(impulse->sharedUser.nextTime, getTickCount() - 200 + 500);
}

TEST_F(ParticleStep, AGlobalRangeMadeLateActsInItsFirstSecond) {
    // The program has run 10 s; a window of 0 to 1 s counts from the modifier's making.
    clock.clock.setSinceStart(10.0);
    stepThenWait(0);
    emitAt("1,1,0", 2);
    ASSERT_NE(addModifier(emitter, "addglobalmodifier", "range", 0, 1, "alpha", "replace", 1, 0), nullptr);
    // Halfway through the window, alpha going from 1 to 0 stands at 0.5. Counted from the
    // program's start, 10.5 s would lie far beyond the window.
    clock.advanceMs(500);
    emitter.Particles_Move();
    for (const TParticle* p = emitter.newest; p; p = p->older) EXPECT_NEAR(p->alpha, 0.5f, 1e-4);
    // An emit modifier's window counts from its making as well.
    ASSERT_NE(addModifier(emitter, "addemitmodifier", "range", 0, 1, "zoom", "replace", 1, 3), nullptr);
    clock.advanceMs(500);
    emitter.Particles_Move();
    // An emit modifier changes the template from which particles are made, so the value is read
    // there and not from a live particle. Half of its own window has passed: 1 + (3 - 1) * 0.5 =
    // 2.
    EXPECT_NEAR(emitter.templateAt(0)->values.zoom, 2, 1e-4);
}

// Two particles 200 ms apart share one modifier set for 0.3 s. At 300 ms the early one is 300 ms
// old and turns, while the late one is only 100 ms old; it turns at 500 ms, when it reaches the
// same age.
TEST_F(ParticleStep, ALocalModifierCountsFromEachParticlesEmission) {
    stepThenWait(0);
    ASSERT_NE(addModifier(emitter, "addlocalmodifier", "once", 0.3, 0.3, "red", "replace", 0, 0), nullptr);
    emitAt("1,1,0");
    TParticle* early = emitter.newest;
    clock.advanceMs(200);
    emitter.Particles_Move();
    emitAt("1,1,0");
    TParticle* late = emitter.newest;
    clock.advanceMs(100);
    emitter.Particles_Move();
    EXPECT_FLOAT_EQ(early->red, 0);
    EXPECT_FLOAT_EQ(late->red, 1);
    clock.advanceMs(200);
    emitter.Particles_Move();
    EXPECT_FLOAT_EQ(late->red, 0);
}

TEST_F(ParticleStep, WorldClippingAroundTheOwner) {
    place(owner, 30, 30, 0, false);
    struct Case {
        const char* what;
        const char* at;
        const char* box;  // null: the default box of 64 tiles around the owner
        bool wrap;
        bool kept;
        float x;  // after a wrap
    };
    // Around the owner at 30 the default box spans -34 to 94. On the right the particle's own
    // position counts, so 95 is out; on the left its far corner counts, so -35 stays and -36.5
    // goes. The given box spans x 30 to 40, and a wrap shifts by its width of 10: 40.5 becomes
    // 30.5 and 27 becomes 37. Only x is wrapped here; z beyond 64 discards the particle, while
    // exactly 64 is still inside.
    const Case cases[] = {
        {"inside", "90,30,0", nullptr, false, true, 90},
        {"65 tiles right", "95,30,0", nullptr, false, false, 0},
        {"65 tiles left, far corner inside", "-35,30,0", nullptr, false, true, -35},
        {"66.5 tiles left, far corner outside too", "-36.5,30,0", nullptr, false, false, 0},
        {"65 tiles below", "30,95,0", nullptr, false, false, 0},
        {"65 tiles up in z", "30,30,65", nullptr, false, false, 0},
        {"wrapped from the right", "40.5,35,0", "0,-64,-64,10,64,64", true, true, 30.5f},
        {"wrapped from the left", "27,35,0", "0,-64,-64,10,64,64", true, true, 37},
        {"no wrap out of the z range", "40.5,35,70", "0,-64,-64,10,64,64", true, false, 0},
        {"wrapped on the top of the z range", "40.5,35,64", "0,-64,-64,10,64,64", true, true, 30.5f},
        {"no wrap into an empty box", "40.5,35,0", "0,-64,-64,0,64,64", true, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new emitter for each case, so no particle, box or step time carries over.
        TParticleEmitter e(&owner);
        write(*e.templateAt(0), "speed", 0);
        write(*e.templateAt(0), "lifetime", 100);
        write(*e.templateAt(0), "image", "");
        if (c.box) write(e, "clippingbox", c.box);
        write(e, "wraptoclippingbox", c.wrap);
        write(e, "nrofparticles", 1);
        // The first step sets the step time; clipping is then judged in the step 50 ms later, on a
        // particle that has not moved.
        e.Particles_Move();
        call(e, "emitat", {text(c.at)});
        clock.advanceMs(50);
        e.Particles_Move();
        // Stops the test on a wrong count, because newest is read next and would be null if a
        // particle that should stay were gone.
        ASSERT_EQ(e.particleCount, c.kept ? 1 : 0);
        if (c.kept) {
            EXPECT_FLOAT_EQ(e.newest->x, c.x);
        }
    }
}

// Every comparison with NaN is false, so a plain range test can miss such a place. The check must
// hold with clipping switched off and must come out ahead of wrapping, which is on in both rounds.
TEST_F(ParticleStep, PlacesThatAreNoNumbersAreDiscardedEvenWithoutClipping) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (bool clipping : {true, false}) {
        SCOPED_TRACE(clipping ? "clipping" : "no clipping");
        emitter.removeParticles();
        write(emitter, "noclipping", !clipping);
        write(emitter, "wraptoclippingbox", true);
        stepThenWait(50);
        emitAt("1,1,1", 5);
        // Spoils four of the five particles, from the newest backwards: x, y and z with NaN, then
        // x with infinity. The one left is the first emitted, still at x 1.
        emitter.newest->x = nan;
        emitter.newest->older->y = nan;
        emitter.newest->older->older->z = nan;
        emitter.newest->older->older->older->x = std::numeric_limits<float>::infinity();
        stepThenWait(50);
        EXPECT_EQ(emitter.particleCount, 1);
        EXPECT_FLOAT_EQ(emitter.newest->x, 1);
    }
}

TEST_F(ParticleStep, ScreenParticlesLeaveWithTheirWholeRectangle) {
    TWindow window;
    window.width = 320;
    window.height = 480;  // a landscape screen of 480 x 320
    // The main window is global and points at a local object here, so it has to be reset before
    // the test returns.
    setMainWindow(&window);
    place(owner, 100, 100, 0, true);
    struct Case {
        const char* what;
        const char* at;
        const char* box;
        bool kept;
    };
    // With a size of 32, a particle at -31 still covers up to 1, while one at -32 ends at 0 and is
    // out. On the lower side 319 is the last row inside. A given area counts from the screen's
    // origin and not from the owner: measured from 100,100, the particle at 50,50 would end at 82
    // and be dropped.
    const Case cases[] = {
        {"on the screen", "200,100,0", nullptr, true},
        // A particle without an image is 32 pixels square.
        {"partly left of it", "-31,100,0", nullptr, true},
        {"wholly left of it", "-32,100,0", nullptr, false},
        {"partly below it", "100,319,0", nullptr, true},
        {"wholly below it", "100,320,0", nullptr, false},
        {"right of the screen", "480,10,0", nullptr, false},
        {"outside a given area", "200,100,0", "0,0,0,100,100,0", false},
        {"inside a given area", "50,50,0", "0,0,0,100,100,0", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TParticleEmitter e(&owner);
        write(*e.templateAt(0), "speed", 0);
        write(*e.templateAt(0), "lifetime", 100);
        if (c.box) write(e, "clippingbox", c.box);
        write(e, "nrofparticles", 1);
        e.Particles_Move();
        call(e, "emitat", {text(c.at)});
        clock.advanceMs(50);
        e.Particles_Move();
        EXPECT_EQ(e.particleCount, c.kept ? 1 : 0);
    }
    // An attached particle is placed from the owner.
    TParticleEmitter attached(&owner);
    write(*attached.templateAt(0), "speed", 0);
    write(*attached.templateAt(0), "lifetime", 100);
    write(attached, "attachposition", true);
    // The owner's 100 plus 390 gives 490, beyond the width of 480. Taken without the owner, 390
    // would be on the screen and the particle would stay.
    write(attached, "emissionoffset", "390,0,0");
    write(attached, "nrofparticles", 1);
    attached.Particles_Move();
    call(attached, "emit");
    clock.advanceMs(50);
    attached.Particles_Move();
    EXPECT_EQ(attached.particleCount, 0);
    setMainWindow(nullptr);
}

// A level under the local player, with ground heights of none and water where a case puts it.
class ParticleGround : public ParticleStep {
protected:
    // tilesetType and waterheight are globals, so their values are saved before the body changes
    // them and the destructor puts them back for later tests.
    ParticleGround() : savedKind_(tilesetType), savedWater_(waterheight) {
        tilesetType = 0;
        waterheight = 0;
        level.setLayerCount(1);
        for (int16_t& cell : level.layerAt(0)->tiles) cell = 0;
        // Tiles are stored by rows of 64, so this is the tile at x 12, y 12, the single water tile
        // of the level.
        level.layerAt(0)->tiles[12 + 64 * 12] = kWaterTile;
        player.level = &level;
        // Entered in the global list of local players by address, so the destructor must take it
        // out before the player member is destroyed.
        localPlayers().insert(0, &player);
        place(owner, 10, 10, 0, false);
        TParticleTemplate& t = *emitter.templateAt(0);
        // Falls 10 tiles a second: 0.5 in 50 ms, 1 in 100 ms.
        write(t, "movementvector", "0,0,-10");
        write(emitter, "checkbelowterrain", true);
        write(*emitter.getDropEmitter(), "nrofparticles", 2);
        write(*emitter.getDropEmitter()->templateAt(0), "lifetime", 100);
        write(*emitter.getDropEmitter()->templateAt(0), "speed", 0);
    }
    ~ParticleGround() override {
        localPlayers().remove(&player);
        tilesetType = savedKind_;
        waterheight = savedWater_;
    }
    int32_t savedKind_;
    double savedWater_;
    TServerLevel level{TString("ground.nw")};
    TPlayer player{1};
};

TEST_F(ParticleGround, AFallingParticleRestsOnTheGroundOrTheWaterAndFiresADropEmitter) {
    struct Case {
        const char* what;
        const char* at;
        double water;
        bool waterEmitter;
        float endZ;
        bool dropsInWater;
    };
    // The resting height is the higher of ground and water: 0 against -1 gives 0, 0 against 0.5
    // gives 0.5. The water emitter fires only when both conditions hold, a water tile below and a
    // water emitter present; otherwise the ordinary drop emitter takes over, even on the water
    // tile.
    const Case cases[] = {
        {"ground 0", "10.5,10.5,2", -1, false, 0, false},
        {"water above the ground", "10.5,10.5,2", 0.5, false, 0.5f, false},
        {"a water tile with a water emitter", "12.5,12.5,2", -1, true, 0, true},
        {"a water tile without one", "12.5,12.5,2", -1, false, 0, false},
        {"dry ground with a water emitter", "10.5,10.5,2", -1, true, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        waterheight = c.water;
        TParticleEmitter e(&owner);
        TParticleTemplate& t = *e.templateAt(0);
        write(t, "movementvector", "0,0,-10");
        write(t, "lifetime", 100);
        write(e, "checkbelowterrain", true);
        TParticleEmitter* drop = e.getDropEmitter();
        write(*drop, "nrofparticles", 2);
        write(*drop->templateAt(0), "lifetime", 100);
        write(*drop->templateAt(0), "speed", 0);
        TParticleEmitter* water = nullptr;
        // Only the cases that want a water emitter ask for one, so the others test what happens
        // without it.
        if (c.waterEmitter) {
            water = e.getDropWaterEmitter();
            write(*water, "nrofparticles", 3);
            write(*water->templateAt(0), "lifetime", 100);
            write(*water->templateAt(0), "speed", 0);
        }
        write(e, "nrofparticles", 1);
        e.Particles_Move();
        call(e, "emitat", {text(c.at)});
        clock.advanceMs(50);
        e.Particles_Move();
        EXPECT_EQ(e.particleCount, 1) << "half a tile fallen";
        // From 2 the particle is at 1.5 after the first 50 ms. Another 200 ms would take it to
        // -0.5, below every resting height in the table, so it must end and its drops must start
        // at the surface rather than at -0.5.
        clock.advanceMs(200);
        e.Particles_Move();
        EXPECT_EQ(e.particleCount, 0);
        TParticleEmitter* fired = c.dropsInWater ? water : drop;
        // Null in the cases without a water emitter, hence the check before its count is read.
        TParticleEmitter* idle = c.dropsInWater ? drop : water;
        ASSERT_NE(fired, nullptr);
        ASSERT_GT(fired->particleCount, 0);
        EXPECT_FLOAT_EQ(fired->newest->z, c.endZ);
        // The second character of the place tells the two positions apart: "10.5" has a 0 there,
        // "12.5" a 2.
        EXPECT_FLOAT_EQ(fired->newest->x, c.at[1] == '0' ? 10.5f : 12.5f);
        if (idle) {
            EXPECT_EQ(idle->particleCount, 0);
        }
    }
}

TEST_F(ParticleGround, FrozenEmittersStepNothingAndUnfreezingSkipsTheFrozenTime) {
    stepThenWait(0);
    emitAt("10.5,10.5,5");
    TParticleEmitter* drop = emitter.getDropEmitter();
    call(*drop, "emitat", {text("10.5,10.5,3")});
    // Stepped directly once, so the drop emitter has a step time from before the freeze to compare
    // with.
    drop->Particles_Move();
    write(emitter, "isfrozen", true);
    clock.advanceMs(1000);
    emitter.Particles_Move();
    EXPECT_FLOAT_EQ(emitter.newest->z, 5);
    EXPECT_EQ(drop->particleCount, 2);
    // A frozen emitter must not pass the step on to its drop emitter either, so this time stays
    // behind the clock.
    const uint32_t dropStep = drop->lastStepTime;
    EXPECT_LT(dropStep, getTickCount());
    write(emitter, "isfrozen", false);
    // Writing the attribute itself moves the step time to now, before any step runs. Without that,
    // the next step would cover 1.1 s and drop the particle by 11 tiles instead of 1.
    EXPECT_EQ(emitter.lastStepTime, getTickCount());
    clock.advanceMs(100);
    emitter.Particles_Move();
    EXPECT_FLOAT_EQ(emitter.newest->z, 4);
    // Stepping the parent steps its drop emitter too, once nothing is frozen.
    EXPECT_EQ(drop->lastStepTime, getTickCount());
}

TEST_F(ParticleGround, TheHostMayHoldEveryParticle) {
    // Stands in for the host program and answers 0, which holds the particles. It is installed
    // only for the inner block.
    struct Holding : HostProgram {
        int allowParticleMove() override { return 0; }
    } holding;
    stepThenWait(0);
    emitAt("10.5,10.5,5");
    {
        ScopedSeam<HostProgram> seam(holding);
        clock.advanceMs(100);
        emitter.Particles_Move();
        EXPECT_FLOAT_EQ(emitter.newest->z, 5);
    }
    // The clock has not moved since the held step, yet the particle falls the full tile of those
    // 100 ms. Holding leaves the step time alone and the time is made up later, unlike freezing,
    // which skips it.
    emitter.Particles_Move();
    EXPECT_FLOAT_EQ(emitter.newest->z, 4);
}

// --- fading ------------------------------------------------------------------------------------

TEST(ParticleFading, ADeletedShowImageWaitsInItsLevelUntilItsParticlesEnd) {
    struct Case {
        const char* what;
        bool continueAfter;
        double lifetime;
        int live;
        bool fades;
    };
    // Fading needs all three: the attribute set, particles that end, and at least one alive. Each
    // of the other rows takes away one of these; a lifetime of 10000 counts as never ending.
    const Case cases[] = {
        {"fades", true, 2, 3, true},
        {"not asked to", false, 2, 3, false},
        {"particles that never end", true, 10000, 3, false},
        {"nothing left to fade", true, 2, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ParticleClock clock;
        // The level is declared before the character that points to it, so it outlives the
        // character at the end of each round.
        TServerLevel level(TString("fade.nw"));
        TKaniObject npc;
        npc.level = &level;
        auto* image = new TShowImg(&level);
        image->owner = &npc;
        TShowImgList(npc.showImgs).add(image);
        TParticleEmitter& e = *image->getEmitter();
        write(e, "continueafterdestroy", c.continueAfter);
        write(*e.templateAt(0), "lifetime", c.lifetime);
        write(*e.templateAt(0), "speed", 0);
        // A delay of 0 makes any further automatic emission show up at once in the counts checked
        // during the fading.
        write(e, "delaymax", 0);
        write(e, "nrofparticles", c.live);
        call(e, "emit");
        EXPECT_EQ(showImages().showImgLiveParticles(image), c.live);
        npc.deleteShowImg(0, true);
        ASSERT_EQ(level.fadingShowImgs.count(), c.fades ? 1 : 0);
        // Beyond this point the image and its emitter may be used only because the level's fading
        // list still holds them. In the other cases the pointers must not be read again.
        if (!c.fades) continue;
        EXPECT_TRUE(image->detached);
        // The level steps the show-image and its particles; a detached owner emits no more.
        for (int ms = 0; ms < 2000; ms += 100) {
            level.animateNPCs();
            ASSERT_EQ(level.fadingShowImgs.count(), 1) << ms;
            // An unchanged count shows both that no particle ended early and that the detached
            // image added none.
            EXPECT_EQ(e.particleCount, c.live);
            clock.advanceMs(100);
        }
        // The loop stepped at 0 to 1900 ms, and the clock now stands at 2000 ms, the end of the 2
        // s lifetime. This step ends the particles and removes the image from the list, so neither
        // is read afterwards.
        level.animateNPCs();
        EXPECT_EQ(level.fadingShowImgs.count(), 0);
    }
}

}  // namespace
}  // namespace particle_step_test
