// TParticle's value rules, and the modifiers that change particle values over time.
#include "display/TParticle.h"

#include <cmath>

#include "base/MathUtil.h"
#include "base/TStringList.h"
#include "display/TParticleEmitter.h"

namespace {

constexpr double kTwoPi = 6.283185307179586;
constexpr double kHalfPi = 1.5707963267948966;

// "once" and "impulse" delays: a time drawn between the two bounds, in whole milliseconds. A
// NaN or negative bound gives no delay rather than a wrapped one.
uint32_t drawDelayMs(float minTime, float maxTime) {
    // The bounds may come in either order, as the draw moves from one towards the other. With 0.5
    // and 2 seconds, a random 0.5 gives 0.5 + 0.5 * 1.5 = 1.25 seconds, or 1250 ms.
    const double seconds = minTime + randomUnit() * (double(maxTime) - double(minTime));
    return saturateToUInt32(seconds * kParticleMsPerSecond);
}

// Colour factors stay within 0..1; NaN reads as 0.
float clampParticleUnit(float value) {
    // The negated test is what catches NaN: "value <= 0" would be false for it and let it through.
    if (!(value > 0)) return 0;
    return value > 1 ? 1 : value;
}

}  // namespace

// --- timing records ------------------------------------------------------------------------------

TParticleModifierUser::TParticleModifierUser(TParticleModifier* modifier_, uint32_t base)
    : modifier(modifier_), nextTime(base) {
    // For a range modifier nextTime stays at the base and is the moment its window is measured
    // from. For the other modes it is the time of the first firing.
    if (modifier && modifier->mode != TParticleModifier::kRange) nextTime = base + modifier->drawDelay();
    // 0 marks a "once" that has fired: one due at the clock's very start waits a millisecond.
    if (modifier && modifier->mode == TParticleModifier::kOnce && nextTime == 0) nextTime = 1;
}

// --- the particle record ------------------------------------------------------------------------

Point3F TParticle::computeMovement(float angle, float zAngle, float speed) {
    // The y part is negated, so angle 0 points along +x and a quarter turn along -y. A speed of 2
    // at a quarter turn with no vertical angle gives about (0, -2, 0).
    const float horizontal = speed * std::cos(zAngle);
    return {horizontal * std::cos(angle), -horizontal * std::sin(angle), speed * std::sin(zAngle)};
}

void TParticle::setSpeed(float value) {
    // NaN is no length: it would spread into every coordinate.
    if (!(value >= 0)) value = 0;
    // A moving particle is scaled, which keeps its direction: (3, 4, 0) at speed 5 set to 10
    // becomes (6, 8, 0). A resting one has no direction in its movement, so the stored angles
    // supply it; they survive a stop for this reason.
    if (speed > 0) {
        const float scale = value / speed;
        movement = {movement.x * scale, movement.y * scale, movement.z * scale};
    } else if (value > 0) {
        movement = computeMovement(angle, zAngle, value);
    }
    speed = value;
}

void TParticle::setAngle(float value) {
    // Infinity and NaN become 0. Others are wrapped to one positive turn: for minus a quarter turn
    // the floor is -1, so one turn is added and three quarters result.
    double a = std::isfinite(value) ? double(value) : 0.0;
    a -= std::floor(a / kTwoPi) * kTwoPi;
    angle = static_cast<float>(a);
    // At rest the angle is only stored; setSpeed uses it when the particle starts to move.
    if (speed > 0) movement = computeMovement(angle, zAngle, speed);
}

void TParticle::setZAngle(float value) {
    // The vertical angle is clamped rather than wrapped, so an infinite value ends at straight up
    // or straight down and NaN at level.
    double z = std::isnan(value) ? 0.0 : double(value);
    if (z > kHalfPi) z = kHalfPi;
    if (z < -kHalfPi) z = -kHalfPi;
    zAngle = static_cast<float>(z);
    if (speed > 0) movement = computeMovement(angle, zAngle, speed);
}

void TParticle::setMovementVector(const Point3F& vector) {
    // The angle setters below recompute movement with the old speed when that is above 0, and
    // setSpeed then brings the result to the new length. The speed must therefore come last. With
    // speed 5 and the vector (0, 0, -2), setZAngle gives about (0, 0, -5) and the scale 2 / 5
    // turns it into (0, 0, -2).
    movement = vector;
    const double horizontal = std::sqrt(double(vector.x) * vector.x + double(vector.y) * vector.y);
    // A purely vertical vector keeps the horizontal angle, and a zero vector keeps both angles, so
    // the heading is there when the particle moves sideways again.
    if (vector.x != 0 || vector.y != 0) {
        setAngle(static_cast<float>(getAngle(vector.x, vector.y)));
        // Height over horizontal length: a vector pointing down gets a negative vertical angle.
        setZAngle(static_cast<float>(std::atan2(double(vector.z), horizontal)));
    } else if (vector.z > 0) {
        setZAngle(static_cast<float>(kHalfPi));
    } else if (vector.z < 0) {
        setZAngle(static_cast<float>(-kHalfPi));
    }
    const float sum = vector.x * vector.x + vector.y * vector.y + vector.z * vector.z;
    setSpeed(sum > 0 ? std::sqrt(sum) : 0.0f);
}

namespace {

float readVariable(const TParticle& p, int32_t variable) {
    switch (variable) {
        case TParticle::kX:
            return p.x;
        case TParticle::kY:
            return p.y;
        case TParticle::kZ:
            return p.z;
        case TParticle::kMoveX:
            return p.movement.x;
        case TParticle::kMoveY:
            return p.movement.y;
        case TParticle::kMoveZ:
            return p.movement.z;
        case TParticle::kAngle:
            return p.angle;
        case TParticle::kZAngle:
            return p.zAngle;
        case TParticle::kSpeed:
            return p.speed;
        case TParticle::kRotation:
            return p.rotation;
        case TParticle::kSpin:
            return p.spin;
        case TParticle::kStretchX:
            return p.stretchX;
        case TParticle::kStretchY:
            return p.stretchY;
        case TParticle::kRed:
            return p.red;
        case TParticle::kGreen:
            return p.green;
        case TParticle::kBlue:
            return p.blue;
        case TParticle::kAlpha:
            return p.alpha;
        case TParticle::kZoom:
            return p.zoom;
        default:
            return 0;
    }
}

}  // namespace

void TParticle::applyValue(int32_t variable, int32_t operation, float value) {
    // Besides refusing unknown variables, this keeps negative numbers out of the position test
    // below, which takes everything up to kZ as a coordinate.
    if (variable < 0 || variable >= kVariableCount) return;
    switch (operation) {
        case kReplace:
            break;
        // With a movementFactor of 0.5, adding 4 to x moves it by 2. Replacing or multiplying a
        // position is not scaled, nor is adding to the other variables.
        case kAdd:
            // Positions move in the emitter's units, as the movement does.
            if (variable <= kZ && emitter) value *= emitter->movementFactor;
            value = readVariable(*this, variable) + value;
            break;
        case kMultiply:
            value = readVariable(*this, variable) * value;
            break;
        default:
            // An unknown operation leaves the record untouched.
            return;
    }
    // Movement, angles and speed describe the same motion, so they are written through the
    // setters, which update one another. Assigning one of these fields directly would leave the
    // rest out of step.
    switch (variable) {
        case kX:
            x = value;
            break;
        case kY:
            y = value;
            break;
        case kZ:
            z = value;
            break;
        case kMoveX:
            setMovementVector({value, movement.y, movement.z});
            break;
        // One component changes the whole motion: (3, 0, 0) with y set to -4 gets speed 5 and new
        // angles.
        case kMoveY:
            setMovementVector({movement.x, value, movement.z});
            break;
        case kMoveZ:
            setMovementVector({movement.x, movement.y, value});
            break;
        case kAngle:
            setAngle(value);
            break;
        case kZAngle:
            setZAngle(value);
            break;
        case kSpeed:
            setSpeed(value);
            break;
        case kRotation:
            rotation = value;
            break;
        case kSpin:
            spin = value;
            break;
        case kStretchX:
            stretchX = value;
            break;
        case kStretchY:
            stretchY = value;
            break;
        case kRed:
            red = clampParticleUnit(value);
            break;
        case kGreen:
            green = clampParticleUnit(value);
            break;
        case kBlue:
            blue = clampParticleUnit(value);
            break;
        case kAlpha:
            // Unlike the colours, alpha has no upper limit here; negative values and NaN become 0.
            alpha = value > 0 ? value : 0;
            break;
        case kZoom:
            zoom = value;
            break;
        default:
            break;
    }
}

// Position and emitter are not copied, so the target stays where it is and keeps its owner.
// Movement, angles and speed are taken over together without the setters, as they already agree in
// the source.
void TParticle::copyValues(const TParticle& source) {
    image = source.image;
    rotation = source.rotation;
    spin = source.spin;
    stretchX = source.stretchX;
    stretchY = source.stretchY;
    red = source.red;
    green = source.green;
    blue = source.blue;
    alpha = source.alpha;
    mode = source.mode;
    zoom = source.zoom;
    movement = source.movement;
    angle = source.angle;
    zAngle = source.zAngle;
    speed = source.speed;
    sound = source.sound;
    lifetime = source.lifetime;
}

// --- templates ------------------------------------------------------------------------------------

TParticleTemplate::TParticleTemplate(TParticleEmitter* emitter) : TKelnoVar(TString()) {
    objectKind = objectNative;
    valueKind = valueObject;
    classTable = table();
    // With speed 0, setMovementVector ends in setSpeed's starting branch, which derives the
    // movement from the angles just set. The template thus begins with a movement of length 1
    // along x.
    values.speed = 0;
    values.setMovementVector({1, 0, 0});
    values.emitter = emitter;
}

TParticleTemplate::~TParticleTemplate() = default;

// --- modifiers ------------------------------------------------------------------------------------

TParticleVarModifier::TParticleVarModifier(int32_t variable_, int32_t operation_, float minValue_,
                                           float maxValue_)
    : TKelnoVar(TString()),
      variable(variable_),
      operation(operation_),
      minValue(minValue_),
      maxValue(maxValue_) {}

TParticleModifier::TParticleModifier(int32_t mode_, float minTime_, float maxTime_, uint32_t base)
    : TKelnoVar(TString()), mode(mode_), minTime(minTime_), maxTime(maxTime_) {
    objectKind = objectNative;
    valueKind = valueObject;
    classTable = table();
    // The timing record reads the mode and may call drawDelay, so mode, minTime and maxTime must
    // be set by now.
    sharedUser = TParticleModifierUser(this, base);
}

TParticleModifier::~TParticleModifier() {
    // The list holds plain pointers and this modifier owns the objects behind them, so they are
    // deleted before the list is emptied.
    for (int i = 0; i < varModifiers.count(); ++i)
        delete static_cast<TParticleVarModifier*>(varModifiers.get(i));
    varModifiers.clear();
}

void TParticleModifier::addVarModifier(const TString& variable, const TString& operation, float minValue,
                                       float maxValue) {
    // A full list, an unknown variable or an unknown operation drops the request silently.
    if (varModifiers.count() >= kMaxModifications) return;
    // The position in the name list is used directly as the number applyValue switches on, so both
    // name lists must keep the order of TParticle's enums.
    const int v = particleVariableNames().indexOf(variable.toLower());
    if (v < 0) return;
    const int op = particleOperations().indexOf(operation.toLower());
    if (op < 0) return;
    varModifiers.add(new TParticleVarModifier(v, op, minValue, maxValue));
}

uint32_t TParticleModifier::drawDelay() const {
    return drawDelayMs(minTime, maxTime);
}

// The timing is passed in, apart from the modifier, so one modifier can serve records with
// different schedules. With keepSchedule the due time stays, and another record can still be
// changed by the same firing.
void TParticleModifier::apply(TParticle& record, TParticleModifierUser& timing, bool keepSchedule,
                              uint32_t now, float dt) {
    const auto fire = [&] {
        for (int i = 0; i < varModifiers.count(); ++i) {
            const auto* m = static_cast<const TParticleVarModifier*>(varModifiers.get(i));
            // Each modification draws its own random value, and they run in the order they were
            // added, later ones seeing earlier results. On a value of 1, adding 2 and then
            // multiplying by 3 gives 9; the reverse order gives 5.
            const double u = randomUnit();
            const auto value =
                static_cast<float>(m->minValue + u * (double(m->maxValue) - double(m->minValue)));
            record.applyValue(m->variable, m->operation, value);
        }
    };
    // A time that is not a number names no moment: such a modifier never acts.
    if (std::isnan(minTime) || std::isnan(maxTime)) return;
    switch (mode) {
        case kOnce:
            // The zero test has to stand beside the time test, since now is never below 0 and a
            // fired "once" would otherwise act again.
            if (timing.nextTime == 0 || now < timing.nextTime) return;
            fire();
            if (!keepSchedule) timing.nextTime = 0;
            return;
        case kImpulse:
            if (now < timing.nextTime) return;
            fire();
            // The next delay counts from now, not from the missed due time, so a late call fires
            // once and does not catch up. Due at 1000, called at 1300 with a delay of 500, the
            // next firing is at 1800.
            if (!keepSchedule) timing.nextTime = now + drawDelay();
            return;
        case kRange: {
            // The subtraction is unsigned, so the elapsed time stays right when the millisecond
            // clock wraps past its limit.
            const float elapsed =
                static_cast<float>(now - timing.nextTime) / static_cast<float>(kParticleMsPerSecond);
            // The window stays open a little past maxTime, so that a replacement can still reach
            // its final value when a time step jumps over the end.
            if (!(elapsed >= minTime) || !(elapsed <= maxTime + kRangeTailSeconds)) return;
            const float span = maxTime - minTime;
            // An empty window is over as soon as it opens.
            const float f = span > 0 ? (elapsed - minTime) / span : 1.0f;
            for (int i = 0; i < varModifiers.count(); ++i) {
                const auto* m = static_cast<const TParticleVarModifier*>(varModifiers.get(i));
                if (m->operation == TParticle::kAdd) {
                    // The tail is not meant for rates: an addition there would exceed its window.
                    // The search goes on, as a replacement may follow in the list.
                    if (elapsed > maxTime) continue;
                    // A rate per second.
                    record.applyValue(m->variable, TParticle::kAdd,
                                      (m->minValue + (m->maxValue - m->minValue) * f) * dt);
                    return;
                }
                if (m->operation == TParticle::kReplace) {
                    // From maxTime on the end value is used itself, since f passes 1 in the tail.
                    // For a window of 1 to 3 seconds going from 0 to 10, 2 seconds gives 5, while
                    // an elapsed 3.02 would give 10.1 without this.
                    const float value =
                        elapsed >= maxTime ? m->maxValue : m->minValue + (m->maxValue - m->minValue) * f;
                    record.applyValue(m->variable, TParticle::kReplace, value);
                    return;
                }
                // A multiplication has no meaning spread over a window.
            }
            return;
        }
        default:
            return;
    }
}
