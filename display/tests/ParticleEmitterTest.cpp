// The particle emitter as scripts use it: its properties and their bounds, emission, the
// template count, removal, the clocks, the drop emitters, the sounds, the bound on live
// particles over all emitters, and what scripts can (not) do to its template array.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "base/Clock.h"
#include "base/TList.h"
#include "client/SessionState.h"
#include "client/hooks.h"
#include "display/TParticleEmitter.h"
#include "display/TShowImg.h"
#include "display/tests/ParticleSupport.h"
#include "player/TPlayer.h"
#include "testing/LogCapture.h"
#include "testing/ScopedSeam.h"

namespace particle_emitter_test {
namespace {

using namespace particle_test;

// The owner stands at tile (5, 6, 0) on a world layer, the place that a plain "emit" in the tests
// below starts from. The emitter keeps a pointer to the owner, so the owner is declared before it
// and destroyed after it.
struct EmitterFixture : ::testing::Test {
    EmitterFixture() { place(owner, 5, 6, 0, false); }
    ParticleClock clock;
    TShowImg owner;
    TParticleEmitter emitter{&owner};
};

using ParticleEmitter = EmitterFixture;

// With "nrofparticles" at 0 both calls go through and make nothing, so the live count and the
// running total both stay 0. Tests that want particles must write "nrofparticles" first.
TEST_F(ParticleEmitter, ANewEmitterHasOneTemplateAndEmitsNothing) {
    EXPECT_EQ(number(emitter, "particletypes"), 1);
    EXPECT_EQ(number(emitter, "nrofparticles"), 0);
    EXPECT_EQ(number(emitter, "maxparticles"), TParticleEmitter::kMaxParticles);
    EXPECT_EQ(objectOf(emitter, "particle"), emitter.templateAt(0));
    call(emitter, "emit");
    call(emitter, "emitat", {text("1,2,3")});
    EXPECT_EQ(number(emitter, "currentparticlecount"), 0);
    EXPECT_EQ(number(emitter, "emittedparticles"), 0);
}

// A value out of range is pulled to the nearest bound, not refused. The two delays also keep min
// <= max: writing one of them moves the other when they would cross, so "delaymax" -1 becomes 0
// and takes "delaymin" down with it.
TEST_F(ParticleEmitter, PropertiesKeepTheirBounds) {
    struct Case {
        const char* write;
        double value;
        const char* read;
        double expected;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Case cases[] = {
        {"nrofparticles", 5000, "nrofparticles", TParticleEmitter::kMaxPerEmission},
        {"nrofparticles", -3, "nrofparticles", 0},
        {"maxparticles", 1e7, "maxparticles", TParticleEmitter::kMaxParticles},
        {"maxparticles", -1, "maxparticles", 0},
        {"particletypes", 0, "particletypes", 1},
        {"particletypes", 500, "particletypes", TParticleEmitter::kMaxTemplates},
        {"delaymin", 3, "delaymax", 3},
        {"delaymax", -1, "delaymin", 0},
        {"delaymax", -1, "delaymax", 0},
        // Scripts' numbers reach properties with NaN read as 0.
        {"delaymin", nan, "delaymin", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.write) + " -> " + c.read);
        // A new emitter for each case, so that a delay or count written by one row cannot change
        // what the next row reads.
        TParticleEmitter e(&owner);
        write(e, c.write, c.value);
        EXPECT_EQ(number(e, c.read), c.expected);
    }
    // "delaymin" 3 while "delaymax" is 1 raises both.
    write(emitter, "delaymax", 1);
    // The order matters: the maximum is already 1 when the minimum goes to 3, so the later write
    // wins and lifts the maximum instead of being cut to 1.
    write(emitter, "delaymin", 3);
    EXPECT_EQ(number(emitter, "delaymin"), 3);
    EXPECT_EQ(number(emitter, "delaymax"), 3);
}

// An emission is cut to the room left: 10 asked with a maximum of 5 gives 5, and the next call
// gives none. Two removals open two places, so the third call makes 2. "emittedparticles" counts
// particles really made and never goes down on removal: 5 + 0 + 2 = 7.
TEST_F(ParticleEmitter, MaxParticlesBoundsEmissionUntilSomeEnd) {
    write(emitter, "nrofparticles", 10);
    write(emitter, "maxparticles", 5);
    call(emitter, "emit");
    EXPECT_EQ(emitter.particleCount, 5);
    call(emitter, "emit");
    EXPECT_EQ(emitter.particleCount, 5);
    emitter.removeParticle(emitter.oldest);
    emitter.removeParticle(emitter.newest);
    call(emitter, "emit");
    EXPECT_EQ(emitter.particleCount, 5);
    // Walks the links and compares with the stored count, which removal at both ends and a later
    // emission could bring out of step.
    EXPECT_EQ(countList(emitter), 5);
    EXPECT_EQ(number(emitter, "emittedparticles"), 7);
}

// New templates start as copies of the first one's current values, and a smaller count drops
// templates from the end. Those that stay keep their addresses, which the references and pointers
// held across the writes here rely on.
TEST_F(ParticleEmitter, TemplateCountCopiesTheFirstAndCutsFromTheEnd) {
    TParticleTemplate& first = *emitter.templateAt(0);
    write(first, "image", "spark.png");
    write(first, "red", 0.25);
    write(first, "lifetime", 4);
    write(emitter, "particletypes", 3);
    ASSERT_EQ(emitter.templateCount(), 3);
    for (int i = 1; i < 3; ++i) {
        TParticleTemplate& t = *emitter.templateAt(i);
        EXPECT_EQ(read(t, "image"), "spark.png");
        EXPECT_FLOAT_EQ(number(t, "red"), 0.25);
        EXPECT_FLOAT_EQ(number(t, "lifetime"), 4);
        // The copied values must name the emitter they belong to.
        EXPECT_EQ(t.values.emitter, &emitter);
    }
    // Taken before the cut from 3 to 2, to show that the second template is the same object
    // afterwards and not a new copy.
    TParticleTemplate* second = emitter.templateAt(1);
    write(emitter, "particletypes", 2);
    EXPECT_EQ(emitter.templateAt(0), &first);
    EXPECT_EQ(emitter.templateAt(1), second);

    // Without an owner the list only shrinks.
    TParticleEmitter orphan(nullptr);
    write(orphan, "particletypes", 4);
    EXPECT_EQ(orphan.templateCount(), 1);
}

// A free particle starts at position + offset * factor: (1,2,3) + (1,1,1) * 2 = (3,4,5). An
// attached one stores only offset * factor, since its place is relative to the owner: (1,-1,2) * 3
// = (3,-3,6), whatever position "emitat" was given. A text with fewer than three numbers counts as
// the origin, not as a partly filled position.
TEST_F(ParticleEmitter, EmissionPositions) {
    struct Case {
        const char* what;
        const char* at;  // "emitat" text, or null for "emit"
        bool attach;
        const char* offset;
        double factor;
        Point3F expected;
    };
    const Case cases[] = {
        {"emitat three numbers", "1,2,3", false, "0,0,0", 1, {1, 2, 3}},
        {"emitat two numbers is the origin", "1,2", false, "0,0,0", 1, {0, 0, 0}},
        {"emit at the owner", nullptr, false, "0,0,0", 1, {5, 6, 0}},
        {"offset times the factor plus the position", "1,2,3", false, "1,1,1", 2, {3, 4, 5}},
        {"attached: the offset alone, relative to the owner", "1,2,3", true, "1,-1,2", 3, {3, -3, 6}},
        {"attached emit", nullptr, true, "0.5,0,0", 2, {1, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Built per case, so that the newest particle is the single one this case emitted.
        TParticleEmitter e(&owner);
        write(e, "nrofparticles", 1);
        write(e, "attachposition", c.attach ? 1.0 : 0.0);
        write(e, "emissionoffset", c.offset);
        write(e, "movementfactor", c.factor);
        if (c.at) {
            call(e, "emitat", {text(c.at)});
        } else {
            call(e, "emit");
        }
        ASSERT_NE(e.newest, nullptr);
        EXPECT_FLOAT_EQ(e.newest->x, c.expected.x);
        EXPECT_FLOAT_EQ(e.newest->y, c.expected.y);
        EXPECT_FLOAT_EQ(e.newest->z, c.expected.z);
        EXPECT_EQ(e.newest->birthTime, getTickCount());
    }
}

// The owner is checked in the emission itself and not just in the script calls, so the direct
// Particles_Emit call makes nothing either. A null owner is accepted and simply emits nothing.
TEST_F(ParticleEmitter, ADetachedOrMissingOwnerEmitsNothing) {
    owner.detached = true;
    write(emitter, "nrofparticles", 3);
    call(emitter, "emit");
    call(emitter, "emitat", {text("1,1,1")});
    emitter.Particles_Emit({1, 1, 1}, getTickCount(), false);
    EXPECT_EQ(emitter.particleCount, 0);

    TParticleEmitter orphan(nullptr);
    write(orphan, "nrofparticles", 3);
    call(orphan, "emitat", {text("1,1,1")});
    EXPECT_EQ(orphan.particleCount, 0);
}

// Moving the clocks back makes the next step and emission see more time gone by. Half a second
// takes 500 from each: 5000 to 4500 and 3000 to 2500. The clocks are unsigned, so 4 seconds must
// stop the emission clock at 0, as 3000 - 4000 would wrap to a huge time. NaN, negative amounts
// and those under a millisecond leave both alone.
TEST_F(ParticleEmitter, AdvanceTimeMovesBothClocksBackOrToZero) {
    struct Case {
        const char* what;
        double seconds;
        uint32_t step, emit;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Case cases[] = {
        {"below a millisecond", 0.0004, 5000, 3000}, {"negative", -1, 5000, 3000},   {"NaN", nan, 5000, 3000},
        {"half a second", 0.5, 4500, 2500},          {"past one clock", 4, 1000, 0}, {"past both", 100, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both clocks are set again for each case because the cases share the fixture's emitter.
        emitter.lastStepTime = 5000;
        emitter.lastEmitTime = 3000;
        call(emitter, "advancetime", {num(c.seconds)});
        EXPECT_EQ(emitter.lastStepTime, c.step);
        EXPECT_EQ(emitter.lastEmitTime, c.emit);
    }
}

// Removing particles from the middle, all at once, or along with the modifiers must keep the
// links, the live count and the running total in agreement. The total goes 4, then 8, while the
// live count returns to 0.
TEST_F(ParticleEmitter, RemovalKeepsTheCountsRight) {
    write(emitter, "nrofparticles", 4);
    ASSERT_NE(addModifier(emitter, "addlocalmodifier", "once", 1, 1, "x", "add", 1, 1), nullptr);
    call(emitter, "emit");
    ASSERT_EQ(emitter.newest->modifierUsers.size(), 1u);
    // One from the middle, then the ends.
    emitter.removeParticle(emitter.newest->older);
    EXPECT_EQ(countList(emitter), 3);
    // Three particles are left, so two steps from either end must reach the other. Walking both
    // ways checks that the removed particle's two neighbours were joined in both directions.
    EXPECT_EQ(emitter.newest->older->older, emitter.oldest);
    EXPECT_EQ(emitter.oldest->newer->newer, emitter.newest);
    call(emitter, "removeparticles");
    EXPECT_EQ(number(emitter, "currentparticlecount"), 0);
    EXPECT_EQ(number(emitter, "emittedparticles"), 4);
    EXPECT_EQ(emitter.newest, nullptr);
    EXPECT_EQ(emitter.oldest, nullptr);

    call(emitter, "emit");
    addModifier(emitter, "addglobalmodifier", "range", 0, 1, "alpha", "replace", 1, 0);
    addModifier(emitter, "addemitmodifier", "range", 0, 1, "alpha", "replace", 1, 0);
    call(emitter, "removemodifiers");
    // Removing the modifiers ends the particles as well, because each particle's timings point at
    // local modifiers that are being freed.
    EXPECT_EQ(emitter.particleCount, 0);
    EXPECT_EQ(emitter.localModifiers, nullptr);
    EXPECT_EQ(emitter.globalModifiers, nullptr);
    EXPECT_EQ(emitter.emitModifiers, nullptr);
    EXPECT_EQ(number(emitter, "emittedparticles"), 8);
}

// An ended particle's record is used again by the next emission, and starts as a new one: the
// template's values of then, no timing of a modifier that went in between (under ASan a stale one
// would be read freed at the step), and links only to the particles of its own list.
TEST_F(ParticleEmitter, EndedParticlesRecordsServeTheNextEmissionAsNewOnes) {
    emitter.Particles_Move();  // starts the step clock
    write(emitter, "nrofparticles", 3);
    TParticleTemplate& values = *emitter.templateAt(0);
    write(values, "lifetime", 5);
    write(values, "speed", 0);
    write(values, "image", "first.png");
    write(values, "sound", "first.wav");
    ASSERT_NE(addModifier(emitter, "addlocalmodifier", "once", 0, 0, "x", "add", 100, 100), nullptr);
    call(emitter, "emitat", {text("1,2,0")});
    // The addresses identify the records. They are only compared later, never read through, since
    // these particles have ended by then.
    std::set<const TParticle*> first;
    for (const TParticle* p = emitter.newest; p; p = p->older) first.insert(p);
    ASSERT_EQ(first.size(), 3u);

    // Ends every particle and frees the modifier their timings named.
    call(emitter, "removemodifiers");
    ASSERT_EQ(emitter.particleCount, 0);
    write(values, "image", "second.png");
    // An empty sound shows that the old "first.wav" is cleared from a reused record and not just
    // left when the template has none.
    write(values, "sound", "");
    TParticleModifier* later = addModifier(emitter, "addlocalmodifier", "once", 0, 0, "y", "add", 10, 10);
    ASSERT_NE(later, nullptr);
    write(emitter, "nrofparticles", 4);
    call(emitter, "emitat", {text("5,6,0")});

    std::set<const TParticle*> second;
    for (const TParticle* p = emitter.newest; p; p = p->older) {
        second.insert(p);
        EXPECT_EQ(p->emitter, &emitter);
        EXPECT_EQ(str(p->image), "second.png");
        EXPECT_TRUE(p->sound.isEmpty());
        EXPECT_FLOAT_EQ(p->x, 5);
        EXPECT_FLOAT_EQ(p->y, 6);
        ASSERT_EQ(p->modifierUsers.size(), 1u);
        EXPECT_EQ(p->modifierUsers[0].modifier, later);
    }
    EXPECT_EQ(countList(emitter), 4);
    EXPECT_EQ(emitter.newest->newer, nullptr);
    EXPECT_EQ(emitter.oldest->older, nullptr);
    int reused = 0;
    for (const TParticle* p : second) reused += first.count(p) ? 1 : 0;
    // Four particles are emitted after three ended, so three addresses come back and the fourth
    // record is a further one.
    EXPECT_EQ(reused, 3);

    // The step applies the later modifier alone.
    clock.advanceMs(10);
    // With speed 0 only modifiers move the particles. The later one adds 10 to y, 6 to 16; the
    // removed one would have put x at 105.
    emitter.Particles_Move();
    for (const TParticle* p = emitter.newest; p; p = p->older) {
        EXPECT_FLOAT_EQ(p->x, 5);
        EXPECT_FLOAT_EQ(p->y, 16);
    }
}

// A drop emitter is made on first read and the same object is returned afterwards, with the two
// kinds kept apart. It has the outer emitter's owner, not the emitter itself, and does not emit by
// its own clock.
TEST_F(ParticleEmitter, DropEmittersAreMadeOnceAndNestOnlySoDeep) {
    TKelnoVar* drop = objectOf(emitter, "dropemitter");
    ASSERT_NE(drop, nullptr);
    EXPECT_EQ(objectOf(emitter, "dropemitter"), drop);
    EXPECT_NE(objectOf(emitter, "dropwateremitter"), drop);
    auto* dropEmitter = static_cast<TParticleEmitter*>(drop);
    EXPECT_FALSE(dropEmitter->emitAutomatically);
    EXPECT_EQ(dropEmitter->owner, &owner);

    TKelnoVar* chain = drop;
    // The first drop emitter is depth 1, so the loop starts at 2 and ends on the deepest one
    // allowed. Reading either kind from that one gives null, so callers must be ready for null.
    for (int depth = 2; depth <= TParticleEmitter::kMaxDropDepth; ++depth) {
        chain = objectOf(*chain, "dropemitter");
        ASSERT_NE(chain, nullptr) << depth;
    }
    EXPECT_EQ(objectOf(*chain, "dropemitter"), nullptr);
    EXPECT_EQ(objectOf(*chain, "dropwateremitter"), nullptr);
}

// Records the sounds placed in the world.
struct SoundShell : PlatformShell {
    struct Played {
        std::string name;
        double x, y;
    };
    std::vector<Played> played;
    // Copies the name and place, so the test can check them after the emission has finished.
    void playSoundAtPosition(const TString& file, double x, double y) override {
        played.push_back({str(file), x, y});
    }
};

// Each particle picks one name from the comma-separated list, so 20 particles give 20 sounds. If
// both names are equally likely, all 20 being the same has a chance of about 1 in 500,000.
TEST_F(ParticleEmitter, ASoundListPlaysOneNamePerParticleOnlyWithALocalPlayer) {
    SoundShell shell;
    ScopedSeam<PlatformShell> seam(shell);
    write(*emitter.templateAt(0), "sound", "hiss.wav,pop.wav");
    write(emitter, "nrofparticles", 20);
    call(emitter, "emitat", {text("7,8,0")});
    EXPECT_TRUE(shell.played.empty());

    TPlayer player{1};
    localPlayers().insert(0, &player);
    call(emitter, "emitat", {text("7,8,0")});
    // The list holds a pointer to a player on this test's stack, so it is taken out before the
    // ASSERT below, which could leave the function early.
    localPlayers().remove(&player);
    ASSERT_EQ(shell.played.size(), 20u);
    std::set<std::string> names;
    for (const auto& p : shell.played) {
        names.insert(p.name);
        EXPECT_EQ(p.x, 7);
        EXPECT_EQ(p.y, 8);
    }
    EXPECT_EQ(names, (std::set<std::string>{"hiss.wav", "pop.wav"}));
}

// The particle lies at screen pixel (32, 48), which is (2, 3) tiles into the view. Added to the
// view's origin (100, 50), this places the sound at (102, 53).
TEST_F(ParticleEmitter, AScreenOwnersSoundIsPlacedInWorldTilesThroughTheView) {
    SoundShell shell;
    ScopedSeam<PlatformShell> seam(shell);
    TPlayer player{1};
    // A view whose origin is at tile (100, 50), sixteen pixels a tile.
    player.viewOriginX = 100;
    player.viewOriginY = 50;
    player.setViewTransform();
    localPlayers().insert(0, &player);
    place(owner, 0, 0, 0, true);
    write(*emitter.templateAt(0), "sound", "hiss.wav");
    write(emitter, "nrofparticles", 1);
    call(emitter, "emitat", {text("32,48,0")});
    localPlayers().remove(&player);
    ASSERT_EQ(shell.played.size(), 1u);
    EXPECT_NEAR(shell.played[0].x, 102, 1e-9);
    EXPECT_NEAR(shell.played[0].y, 53, 1e-9);
}

// The "particles" variable shows the emitter's own templates as array cells, not copies. The
// emitter stays their owner, so clearing or overwriting the variable may drop the array but not
// the objects in it.
TEST_F(ParticleEmitter, ScriptsCannotFreeTheTemplates) {
    write(emitter, "particletypes", 2);
    TKelnoVar* particles = emitter.findVar(TString("particles"));
    ASSERT_NE(particles, nullptr);
    EXPECT_EQ(particles->getArraySize(), 2);
    EXPECT_EQ(particles->getArrayCellObject(0), emitter.templateAt(0));
    EXPECT_EQ(particles->getArrayCellObject(1), emitter.templateAt(1));
    // What a script can do to the variable: write over it, clear the object's variables.
    write(emitter, "particles", "");
    emitter.clearScriptVars();
    emitter.clearVars();
    // The templates live on (an address sanitizer sees a freed one here).
    ASSERT_EQ(emitter.templateCount(), 2);
    write(*emitter.templateAt(1), "lifetime", 3);
    EXPECT_FLOAT_EQ(emitter.templateAt(1)->values.lifetime, 3);
}

// The bound is on a count shared by all emitters, so particles alive before the test are taken
// into account and the count must return to that number at the end.
TEST_F(ParticleEmitter, LiveParticlesOverAllEmittersAreBounded) {
    testing_support::LogCapture log;
    const int32_t before = liveParticleCount();
    std::vector<std::unique_ptr<TParticleEmitter>> emitters;
    // Fill to the bound with full emissions.
    const int perEmitter = TParticleEmitter::kMaxParticles;
    // Rounded up, plus one spare: with room for 2500 and 1000 an emitter this would be 3 + 1 = 4.
    // The spare leaves the last emitter below its own maximum, so only the shared bound can refuse
    // it.
    const int needed = (TParticleEmitter::kMaxLiveParticles - before + perEmitter - 1) / perEmitter + 1;
    for (int i = 0; i < needed; ++i) {
        auto& e = emitters.emplace_back(std::make_unique<TParticleEmitter>(&owner));
        write(*e, "nrofparticles", TParticleEmitter::kMaxPerEmission);
        while (e->particleCount < perEmitter && liveParticleCount() < TParticleEmitter::kMaxLiveParticles)
            call(*e, "emit");
    }
    EXPECT_EQ(liveParticleCount(), TParticleEmitter::kMaxLiveParticles);
    const int32_t emitted = emitters.back()->emittedCount;
    call(*emitters.back(), "emit");
    call(*emitters.back(), "emit");
    EXPECT_EQ(emitters.back()->emittedCount, emitted);
    // Two refused emissions leave a single log line, so a script that keeps emitting at the bound
    // does not flood the log.
    EXPECT_EQ(log.texts("display").size(), 1u);
    // Emptying one emitter gives its places back to all, and the last emitter then gets a full
    // emission.
    emitters.front()->removeParticles();
    call(*emitters.back(), "emit");
    EXPECT_EQ(emitters.back()->emittedCount, emitted + TParticleEmitter::kMaxPerEmission);
    emitters.clear();
    EXPECT_EQ(liveParticleCount(), before);
}

// The show-image has no emitter until a script reads the property; later reads return the same
// one. Its playAnimation steps the emitter, and destroying it destroys the emitter.
TEST(ParticleOwner, TheShowImageMakesItsEmitterOnFirstReadAndStepsIt) {
    ParticleClock clock;
    auto owner = std::make_unique<TShowImg>();
    place(*owner, 2, 3, 0, false);
    EXPECT_EQ(owner->emitter, nullptr);
    TKelnoVar* made = objectOf(*owner, "emitter");
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made, owner->emitter);
    EXPECT_EQ(objectOf(*owner, "emitter"), made);
    TParticleEmitter& e = *owner->emitter;
    EXPECT_EQ(e.owner, owner.get());
    // Without this the steps below could emit more particles and the count of 2 would not hold.
    write(e, "emitautomatically", false);
    write(*e.templateAt(0), "lifetime", 10);
    write(e, "nrofparticles", 2);
    call(e, "emit");
    owner->playAnimation();
    clock.advanceMs(500);
    // The first call starts the step clock and this one moves the particles by the 500 ms between
    // them: x goes from 2 to 2.5 at the template's default speed.
    owner->playAnimation();
    ASSERT_EQ(e.particleCount, 2);
    EXPECT_FLOAT_EQ(e.newest->x, 2.5f);
    // The show-image takes its emitter with it, drop emitters, modifiers and particles too.
    call(*e.getDropEmitter(), "emitat", {text("1,1,0")});
    addModifier(e, "addlocalmodifier", "range", 0, 1, "alpha", "replace", 1, 0);
    const int32_t live = liveParticleCount();
    owner.reset();
    EXPECT_EQ(liveParticleCount(), live - 2);
}

// The view is 320 x 240 pixels, or 20 x 15 tiles, from (100, 50), so it spans x 100 to 120 and y
// 50 to 65. A particle at x 121 or y 47 is outside and is removed at the next step, though both
// are well within 64 tiles of the owner.
TEST(ParticleOwner, ClipToScreenFollowsTheLocalPlayersView) {
    ParticleClock clock;
    TPlayer player{1};
    player.viewWidth = 320;
    player.viewHeight = 240;
    player.viewOriginX = 100;
    player.viewOriginY = 50;
    player.setViewTransform();
    TShowImg owner;
    place(owner, 110, 55, 0, false);
    struct Case {
        const char* what;
        const char* at;
        bool localPlayer;
        bool kept;
    };
    const Case cases[] = {
        {"inside the view", "115,60,0", true, true},
        {"right of the view", "121,60,0", true, false},
        {"above the view", "115,47,0", true, false},
        // Without a local player the box stays as it was: 64 tiles around the owner.
        {"right of the view, no player", "121,60,0", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.localPlayer) localPlayers().insert(0, &player);
        TParticleEmitter e(&owner);
        // No speed and a long life, so that clipping is the only thing that can end the particle
        // within the 50 ms step.
        write(*e.templateAt(0), "speed", 0);
        write(*e.templateAt(0), "lifetime", 10);
        write(e, "cliptoscreen", true);
        write(e, "nrofparticles", 1);
        e.Particles_Move();
        call(e, "emitat", {text(c.at)});
        clock.advanceMs(50);
        e.Particles_Move();
        EXPECT_EQ(e.particleCount, c.kept ? 1 : 0);
        // Done in every round, also when no player was put in, so the last case really runs
        // without one and no pointer to the player outlives the test.
        localPlayers().remove(&player);
    }
}

}  // namespace
}  // namespace particle_emitter_test
