// The value side of particles: the template's script properties and the rules of the particle
// record behind them, and modifiers with their three modes.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "display/TParticle.h"
#include "display/TParticleEmitter.h"
#include "display/TShowImg.h"
#include "display/tests/ParticleSupport.h"

namespace particle_values_test {
namespace {

using namespace particle_test;

constexpr double kPi = 3.14159265358979323846;

TEST(ParticleTemplate, ANewTemplateMovesOneUnitPerSecondAlongXAndEndsAtOnce) {
    TShowImg owner;
    // The emitter is given a pointer to owner, so owner is declared first: locals are destroyed in
    // reverse order and the emitter goes before the object it points to.
    TParticleEmitter emitter(&owner);
    TParticleTemplate& t = *emitter.templateAt(0);
    EXPECT_EQ(read(t, "movementvector"), "1,0,0");
    EXPECT_FLOAT_EQ(number(t, "speed"), 1);
    EXPECT_FLOAT_EQ(number(t, "angle"), 0);
    EXPECT_FLOAT_EQ(number(t, "zangle"), 0);
    EXPECT_FLOAT_EQ(number(t, "lifetime"), 0);
    EXPECT_EQ(t.values.emitter, &emitter);
    EXPECT_EQ(number(t, "mode"), 1);
    for (const char* one : {"red", "green", "blue", "alpha", "zoom", "stretchx", "stretchy"})
        EXPECT_FLOAT_EQ(number(t, one), 1) << one;
}

TEST(ParticleTemplate, WritesAreWrappedClampedAndKeepTheMovementConsistent) {
    struct Case {
        const char* what;
        std::vector<std::pair<const char*, double>> writes;
        const char* property;
        double expected;
    };
    const double twoPi = 2 * kPi;
    // Angles wrap into one turn while zangle is clamped to a quarter turn either way. With a turn
    // of about 6.2832, an angle of 7 reads back as 0.7168 and -1 as 5.2832, but a zangle of 2
    // stops at 1.5707964, which is half of pi rounded to a float. Colours have both limits; alpha,
    // lifetime and speed have only the lower limit of 0 tested here.
    const Case cases[] = {
        {"angle past a turn", {{"angle", 7}}, "angle", 7 - twoPi},
        {"negative angle", {{"angle", -1}}, "angle", twoPi - 1},
        {"zangle above straight up", {{"zangle", 2}}, "zangle", 1.5707964},
        {"zangle below straight down", {{"zangle", -2}}, "zangle", -1.5707964},
        {"red above 1", {{"red", 1.5}}, "red", 1},
        {"green below 0", {{"green", -0.5}}, "green", 0},
        {"alpha has no upper limit", {{"alpha", 3}}, "alpha", 3},
        {"negative alpha", {{"alpha", -1}}, "alpha", 0},
        {"negative lifetime", {{"lifetime", -2}}, "lifetime", 0},
        {"negative speed", {{"speed", -4}}, "speed", 0},
        {"mode is stored as it is", {{"mode", 7}}, "mode", 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Built anew for each case, so a value written by one case cannot colour the next.
        TShowImg owner;
        TParticleEmitter emitter(&owner);
        TParticleTemplate& t = *emitter.templateAt(0);
        for (const auto& [property, value] : c.writes) write(t, property, value);
        EXPECT_NEAR(number(t, c.property), c.expected, 1e-6);
    }
}

struct Vector {
    float x, y, z;
};

// Checks the record twice: against the numbers the case expects, then against a vector recomputed
// from its stored angles and speed. The second check catches a setter that updates the vector but
// leaves the angles or the speed behind, or the other way round.
void expectMovement(const TParticle& p, Vector expected) {
    EXPECT_NEAR(p.movement.x, expected.x, 1e-5);
    EXPECT_NEAR(p.movement.y, expected.y, 1e-5);
    EXPECT_NEAR(p.movement.z, expected.z, 1e-5);
    // The invariant: movement is speed times the direction of the two angles.
    const Point3F again = TParticle::computeMovement(p.angle, p.zAngle, p.speed);
    // The tolerance is ten times wider than above because these values have been through float
    // angles and back through sine and cosine.
    EXPECT_NEAR(p.movement.x, again.x, 1e-4);
    EXPECT_NEAR(p.movement.y, again.y, 1e-4);
    EXPECT_NEAR(p.movement.z, again.z, 1e-4);
}

TEST(ParticleTemplate, MovementFollowsAnglesSpeedAndVectors) {
    struct Case {
        const char* what;
        std::vector<std::pair<const char*, const char*>> writes;
        Vector movement;
        double speed, angle, zAngle;
    };
    // The vectors 1,0,1 and 1,0,-1 rise and fall at 45 degrees, so their zangle is q or -q and
    // their length, read back as speed, is r.
    const double q = kPi / 4;
    const float r = static_cast<float>(std::sqrt(2.0));
    // Y runs against the angle: movement is speed * cos(angle) along x and -speed * sin(angle)
    // along y. So 3,4,0 has speed 5 and an angle of 2 pi - atan(4/3), about 5.356, not 0.927.
    // Speed 0 clears the vector but not the angles, which is how a later speed of 2 finds its
    // direction again.
    const Case cases[] = {
        {"zangle straight up", {{"zangle", "2"}}, {0, 0, 1}, 1, 0, 1.5707964},
        {"speed 0 stops", {{"speed", "0"}}, {0, 0, 0}, 0, 0, 0},
        {"speed 0 then 2 keeps the direction",
         {{"angle", "1"}, {"speed", "0"}, {"speed", "2"}},
         {float(2 * std::cos(1.0)), float(-2 * std::sin(1.0)), 0},
         2,
         1,
         0},
        {"vector 3,4,0", {{"movementvector", "3,4,0"}}, {3, 4, 0}, 5, 2 * kPi - std::atan(4.0 / 3.0), 0},
        {"vector straight down", {{"movementvector", "0,0,-3"}}, {0, 0, -3}, 3, 0, -1.5707964},
        {"vector straight up", {{"movementvector", "0,0,2"}}, {0, 0, 2}, 2, 0, 1.5707964},
        // A vector with a horizontal and a vertical part keeps its vertical sign.
        {"vector down and along x", {{"movementvector", "1,0,-1"}}, {1, 0, -1}, r, 0, -q},
        {"vector up and along x", {{"movementvector", "1,0,1"}}, {1, 0, 1}, r, 0, q},
        {"zero vector", {{"movementvector", "0,0,0"}}, {0, 0, 0}, 0, 0, 0},
        {"two numbers are no vector", {{"movementvector", "3,4"}}, {0, 0, 0}, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TShowImg owner;
        TParticleEmitter emitter(&owner);
        TParticleTemplate& t = *emitter.templateAt(0);
        // These values are text, so they pass through the string form of write and the property
        // has to parse them. The order matters: the case with speed 0 and then 2 depends on it.
        for (const auto& [property, value] : c.writes) write(t, property, value);
        expectMovement(t.values, c.movement);
        EXPECT_NEAR(number(t, "speed"), c.speed, 1e-5);
        EXPECT_NEAR(number(t, "angle"), c.angle, 1e-4);
        EXPECT_NEAR(number(t, "zangle"), c.zAngle, 1e-6);
    }
}

TEST(ParticleRecord, ApplyValueAddsInTheEmittersUnitsAndClampsColours) {
    struct Case {
        const char* what;
        int32_t variable, operation;
        float value;
        // A pointer to member lets each case name the field it inspects, which need not be the one
        // it writes: the unknown variable case watches x to see that it stays 2 and does not
        // become 9.
        float TParticle::*field;
        float expected;
    };
    // With x at 2 and a factor of 3, adding 1 gives 2 + 1 * 3 = 5, replacing gives 1 and
    // multiplying by 4 gives 8. The clamp comes after the operation: red goes 1 + 5 = 6 and ends
    // at 1, alpha goes 1 * -2 = -2 and ends at 0.
    const Case cases[] = {
        {"add to x scales by the movement factor", TParticle::kX, TParticle::kAdd, 1, &TParticle::x,
         2 + 1 * 3},
        {"replace x does not scale", TParticle::kX, TParticle::kReplace, 1, &TParticle::x, 1},
        {"multiply x does not scale", TParticle::kX, TParticle::kMultiply, 4, &TParticle::x, 8},
        {"add to rotation does not scale", TParticle::kRotation, TParticle::kAdd, 1, &TParticle::rotation, 1},
        {"red added past 1", TParticle::kRed, TParticle::kAdd, 5, &TParticle::red, 1},
        {"alpha multiplied negative", TParticle::kAlpha, TParticle::kMultiply, -2, &TParticle::alpha, 0},
        {"speed through its setter", TParticle::kSpeed, TParticle::kMultiply, 3, &TParticle::speed, 3},
        {"unknown variable writes nothing", TParticle::kVariableCount, TParticle::kReplace, 9, &TParticle::x,
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TShowImg owner;
        TParticleEmitter emitter(&owner);
        emitter.movementFactor = 3;
        TParticle p;
        p.copyValues(emitter.templateAt(0)->values);
        // The movement factor is reached through this link, so it has to be in place before
        // applyValue.
        p.emitter = &emitter;
        p.x = 2;
        p.applyValue(c.variable, c.operation, c.value);
        EXPECT_FLOAT_EQ(p.*c.field, c.expected);
    }
    // A movement component goes through the vector: speed and angles follow.
    TParticle p;
    p.speed = 0;
    p.setMovementVector({1, 0, 0});
    // Replacing y turns 1,0,0 into 1,-1,0. Its length is the square root of 2, and since y is
    // -speed * sin(angle), a y of -1 means an angle of plus pi / 4.
    p.applyValue(TParticle::kMoveY, TParticle::kReplace, -1);
    EXPECT_NEAR(p.speed, std::sqrt(2.0f), 1e-6);
    EXPECT_NEAR(p.angle, kPi / 4, 1e-6);
}

TEST(ParticleModifier, NamesAreCaseBlindAndUnknownOnesGiveNullOrNothing) {
    // Declared before the emitter, so the time is already set when the emitter and its modifiers
    // are made.
    ParticleClock clock;
    TShowImg owner;
    TParticleEmitter emitter(&owner);
    struct Case {
        const char* list;
        const char* mode;
        const char* variable;
        const char* operation;
        bool made;
        int modifications;
    };
    // A wrong mode and a wrong modification fail differently. Without a known mode there is no
    // modifier and the script call yields null; with an unknown variable or operation the modifier
    // is still made, but its modification is dropped and the list stays empty.
    const Case cases[] = {
        {"addglobalmodifier", "ONCE", "Alpha", "REPLACE", true, 1},
        {"addlocalmodifier", "Impulse", "SPEED", "Add", true, 1},
        {"addemitmodifier", "range", "zoom", "multiply", true, 1},
        {"addglobalmodifier", "sometimes", "alpha", "replace", false, 0},
        {"addlocalmodifier", "once", "colour", "replace", true, 0},
        {"addemitmodifier", "once", "alpha", "divide", true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.list) + " " + c.mode + " " + c.variable + " " + c.operation);
        TParticleModifier* m = addModifier(emitter, c.list, c.mode, 0, 1, c.variable, c.operation, 0, 1);
        // Compares instead of demanding a pointer, because null is the right answer for the
        // unknown mode. The check below is needed for that same case.
        ASSERT_EQ(m != nullptr, c.made);
        if (m) {
            EXPECT_EQ(m->varModifiers.count(), c.modifications);
        }
    }
    // "addmod" takes capitals as well and adds to the same modifier.
    TParticleModifier* m = addModifier(emitter, "addglobalmodifier", "once", 0, 0, "x", "add", 1, 1);
    ASSERT_NE(m, nullptr);
    call(*m, "addmod", {text("RED"), text("Multiply"), num(0.5), num(0.5)});
    call(*m, "addmod", {text("nothing"), text("add"), num(1), num(1)});
    // The first modification came with the modifier and "nothing" was dropped, so RED must sit at
    // index 1. The count is asserted first because the next line reads that index and casts it
    // without a check.
    ASSERT_EQ(m->varModifiers.count(), 2);
    const auto* added = static_cast<TParticleVarModifier*>(m->varModifiers.get(1));
    EXPECT_EQ(added->variable, TParticle::kRed);
    EXPECT_EQ(added->operation, TParticle::kMultiply);
}

TEST(ParticleModifier, ListsAndModificationsStopAtTheirLimits) {
    ParticleClock clock;
    TShowImg owner;
    TParticleEmitter emitter(&owner);
    for (int i = 0; i < TParticleEmitter::kMaxModifiersPerList; ++i)
        ASSERT_NE(addModifier(emitter, "addlocalmodifier", "once", 0, 0, "x", "add", 1, 1), nullptr) << i;
    EXPECT_EQ(addModifier(emitter, "addlocalmodifier", "once", 0, 0, "x", "add", 1, 1), nullptr);
    // Another list has room of its own.
    TParticleModifier* m = addModifier(emitter, "addglobalmodifier", "once", 0, 0, "x", "add", 1, 1);
    ASSERT_NE(m, nullptr);
    // Starts at 1 because making the modifier already used one place; the loop fills the rest
    // exactly. The further call after it must leave the count as it is.
    for (int i = 1; i < TParticleModifier::kMaxModifications; ++i)
        call(*m, "addmod", {text("y"), text("add"), num(1), num(1)});
    EXPECT_EQ(m->varModifiers.count(), TParticleModifier::kMaxModifications);
    call(*m, "addmod", {text("y"), text("add"), num(1), num(1)});
    EXPECT_EQ(m->varModifiers.count(), TParticleModifier::kMaxModifications);
}

// A modifier applied by hand to a record, with a timing record made at `origin`.
struct Applied {
    // Members are initialised in the order they are declared, so modifier has to stay above
    // timing, whose constructor takes its address and works out the first due time from its delay.
    TParticleModifier modifier;
    TParticle record;
    TParticleModifierUser timing;
    Applied(int32_t mode, float minTime, float maxTime, uint32_t origin)
        : modifier(mode, minTime, maxTime, origin), timing(&modifier, origin) {
        // Leaves the record moving at speed 1 along x, the starting point for the speed sums
        // below.
        record.speed = 0;
        record.setMovementVector({1, 0, 0});
    }
};

TEST(ParticleModifier, ARangeReplaceInterpolatesThenHoldsTheEndThenLetsGo) {
    const uint32_t origin = 10000;
    Applied a(TParticleModifier::kRange, 1, 3, origin);
    a.modifier.addVarModifier(TString("alpha"), TString("replace"), 1, 0);
    struct Step {
        uint32_t ms;
        float alphaBefore;
        float expected;
    };
    // The window runs from 1 s to 3 s and alpha from 1 to 0, so at 2 s the value is 1 + (0 - 1) *
    // (2 - 1) / (3 - 1) = 0.5. A replacement is not scaled by the step length of 0.05.
    const Step steps[] = {
        {500, 0.25f, 0.25f},  // before the window: untouched
        {1000, 0.25f, 1},     // the window opens at its minimum
        {2000, 0.25f, 0.5f},  // half way
        {3050, 0.25f, 0},     // past the end but within its tenth of a second: the end value
        {3100, 0.25f, 0},    {3150, 0.25f, 0.25f},  // after that: untouched
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.ms);
        // Set again before each step, so that an untouched record (0.25) can be told from one
        // still holding the end value (0).
        a.record.alpha = s.alphaBefore;
        a.modifier.apply(a.record, a.timing, false, origin + s.ms, 0.05f);
        EXPECT_NEAR(a.record.alpha, s.expected, 1e-5);
        EXPECT_EQ(a.timing.nextTime, origin);  // a range record is never rescheduled
    }
}

TEST(ParticleModifier, ARangeAddIsARatePerSecondAndMultiplyNeverActs) {
    const uint32_t origin = 10000;
    Applied add(TParticleModifier::kRange, 0, 1, origin);
    add.modifier.addVarModifier(TString("speed"), TString("add"), 0, 10);
    // value at 0.5 s is 5, times dt 0.1: +0.5.
    add.modifier.apply(add.record, add.timing, false, origin + 500, 0.1f);
    EXPECT_NEAR(add.record.speed, 1.5, 1e-5);
    // The end of the window itself still counts: the value there is 10, times 0.1 adds 1, and 1.5
    // becomes 2.5.
    add.modifier.apply(add.record, add.timing, false, origin + 1000, 0.1f);
    EXPECT_NEAR(add.record.speed, 2.5, 1e-5);
    // Past the window's end an addition stops, although the window's tenth is still open.
    add.modifier.apply(add.record, add.timing, false, origin + 1050, 0.1f);
    EXPECT_NEAR(add.record.speed, 2.5, 1e-5);

    Applied multiply(TParticleModifier::kRange, 0, 1, origin);
    multiply.modifier.addVarModifier(TString("zoom"), TString("multiply"), 5, 5);
    for (uint32_t ms : {0u, 500u, 1000u})
        multiply.modifier.apply(multiply.record, multiply.timing, false, origin + ms, 0.1f);
    EXPECT_FLOAT_EQ(multiply.record.zoom, 1);
}

TEST(ParticleModifier, AnImpulseFiresOnItsDelayWithAFreshValueEachTime) {
    // A fixed seed makes the drawn values repeat from run to run, so the comparisons of
    // neighbouring values below cannot fail by chance.
    randomSeed = 99;
    const uint32_t origin = 10000;
    // Equal minimum and maximum times pin the random delay to 500 ms. The first firing is due one
    // delay after the origin, not at the origin, so the steps up to 2000 ms give four: at 500,
    // 1000, 1500 and 2000.
    Applied a(TParticleModifier::kImpulse, 0.5f, 0.5f, origin);
    a.modifier.addVarModifier(TString("rotation"), TString("replace"), 0, 100);
    EXPECT_EQ(a.timing.nextTime, origin + 500);
    std::vector<float> fired;
    for (uint32_t ms = 0; ms <= 2000; ms += 50) {
        // -1 lies outside the range of 0 to 100 that is drawn from, so any change from it means
        // the modifier fired in this step.
        const float before = a.record.rotation = -1;
        a.modifier.apply(a.record, a.timing, false, origin + ms, 0.05f);
        if (a.record.rotation != before) {
            EXPECT_EQ(ms % 500, 0u) << ms;
            fired.push_back(a.record.rotation);
        }
    }
    ASSERT_EQ(fired.size(), 4u);
    EXPECT_NE(fired[0], fired[1]);
    EXPECT_NE(fired[1], fired[2]);
    for (float value : fired) {
        EXPECT_GE(value, 0);
        EXPECT_LT(value, 100);
    }
}

TEST(ParticleModifier, OnceFiresOneTimeAndAKeptScheduleLeavesTheRecord) {
    const uint32_t origin = 10000;
    Applied a(TParticleModifier::kOnce, 0.2f, 0.2f, origin);
    a.modifier.addVarModifier(TString("x"), TString("add"), 1, 1);
    a.modifier.apply(a.record, a.timing, false, origin + 100, 0.1f);
    EXPECT_FLOAT_EQ(a.record.x, 0);
    // A shared record: applied without rescheduling, so it fires for every record this step.
    a.modifier.apply(a.record, a.timing, true, origin + 200, 0.1f);
    a.modifier.apply(a.record, a.timing, true, origin + 200, 0.1f);
    EXPECT_FLOAT_EQ(a.record.x, 2);
    EXPECT_EQ(a.timing.nextTime, origin + 200);
    // A late call still fires, 100 ms after the due time, and then sets the due time to 0. That 0
    // means spent and not "due long ago", so the call at 400 ms adds nothing.
    a.modifier.apply(a.record, a.timing, false, origin + 300, 0.1f);
    EXPECT_FLOAT_EQ(a.record.x, 3);
    EXPECT_EQ(a.timing.nextTime, 0u);
    a.modifier.apply(a.record, a.timing, false, origin + 400, 0.1f);
    EXPECT_FLOAT_EQ(a.record.x, 3);
}

TEST(ParticleModifier, NaNTimesChangeNothing) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const uint32_t origin = 10000;
    for (int32_t mode : {TParticleModifier::kOnce, TParticleModifier::kImpulse, TParticleModifier::kRange}) {
        // Puts NaN in the minimum and then in the maximum, since each mode may use either. NaN
        // compares false with every number, so a time test written the wrong way round would let
        // the modifier act.
        for (auto [minTime, maxTime] : {std::pair{nan, 1.0f}, std::pair{0.0f, nan}}) {
            SCOPED_TRACE(mode);
            Applied a(mode, minTime, maxTime, origin);
            a.modifier.addVarModifier(TString("alpha"), TString("replace"), 0.5f, 0.5f);
            // Covers the origin, a moment inside the one second and one well past it. Had any call
            // acted, alpha would be 0.5 instead of its initial 1.
            for (uint32_t ms : {0u, 500u, 5000u})
                a.modifier.apply(a.record, a.timing, false, origin + ms, 0.1f);
            EXPECT_FLOAT_EQ(a.record.alpha, 1);
        }
    }
}

}  // namespace
}  // namespace particle_values_test
