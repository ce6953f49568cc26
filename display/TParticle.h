// The value side of the particle system: the particle record, the templates that new particles
// copy, the modifiers that change particle values over time, and the three keyword lists
// through which scripts name modes, variables and operations. The emitter (TParticleEmitter.h)
// owns all of them.
//
// TParticle is a plain record: a live particle in its emitter's list, and the value record held
// inside every template. Its movement vector always equals speed times the direction of (angle,
// zAngle): every setter of one of the four keeps the others consistent. Angle 0 points along +x,
// pi/2 along -y (up on a screen whose y grows downwards), zAngle pi/2 straight up (+z).
//
// Modifiers act "once" after a drawn delay, as an "impulse" repeating on drawn delays, or over a
// "range" window of time. Each particle keeps one timing record per local modifier; a modifier
// used as a global or emit modifier keeps its own shared record. Game thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "base/TList.h"
#include "base/TString.h"
#include "script/TKelnoVar.h"
#include "scriptlib/Geometry.h"

class TParticleEmitter;
class TParticleModifier;

// The particle clock counts milliseconds (getTickCount); scripts give times in seconds.
inline constexpr double kParticleMsPerSecond = 1000.0;
class TProperties;
class TStringList;

// A modifier's timing as one particle (or the modifier itself) sees it.
struct TParticleModifierUser {
    TParticleModifierUser() = default;
    // "range": nextTime = base; "once" and "impulse": base plus the drawn delay.
    TParticleModifierUser(TParticleModifier* modifier, uint32_t base);

    TParticleModifier* modifier = nullptr;  // not owned
    // "once"/"impulse": the clock value of the next firing (0: a fired "once"); "range": the
    // origin the window is measured from. Milliseconds of getTickCount.
    uint32_t nextTime = 0;
};

class TParticle {
public:
    // Variable indices (particleVariableNames) and operations (particleOperations).
    enum Variable : int32_t {
        kX,
        kY,
        kZ,
        kMoveX,
        kMoveY,
        kMoveZ,
        kAngle,
        kZAngle,
        kSpeed,
        kRotation,
        kSpin,
        kStretchX,
        kStretchY,
        kRed,
        kGreen,
        kBlue,
        kAlpha,
        kZoom,
        kVariableCount
    };
    enum Operation : int32_t { kReplace = 0, kAdd = 1, kMultiply = 2 };

    TParticle() = default;
    TParticle(const TParticle&) = delete;
    TParticle& operator=(const TParticle&) = delete;

    void setSpeed(float value);
    void setAngle(float value);
    void setZAngle(float value);
    void setMovementVector(const Point3F& vector);
    static Point3F computeMovement(float angle, float zAngle, float speed);
    // Writes one variable (an index outside the list writes nothing).
    void applyValue(int32_t variable, int32_t operation, float value);
    // Copies every template value (not the position, emitter, birth time, timing or links).
    void copyValues(const TParticle& source);

    TParticleEmitter* emitter = nullptr;  // not owned
    float x = 0, y = 0, z = 0;
    uint32_t birthTime = 0;
    TString image;
    float rotation = 0;
    float spin = 0;
    float stretchX = 1, stretchY = 1;
    float red = 1, green = 1, blue = 1;
    float alpha = 1;
    int32_t mode = 1;
    float zoom = 1;
    Point3F movement{0, 0, 0};
    float angle = 0;
    float zAngle = 0;
    float speed = 1;
    TString sound;
    float lifetime = 0;
    std::vector<TParticleModifierUser> modifierUsers;
    TParticle* newer = nullptr;
    TParticle* older = nullptr;
};

// What new particles copy: script class "TParticleTemplate" (no creator), an element of its
// emitter's read-only array "particles".
class TParticleTemplate : public TKelnoVar {
public:
    explicit TParticleTemplate(TParticleEmitter* emitter);
    ~TParticleTemplate() override;

    static TProperties* table();

    TParticle values;
};

// One change of one variable: an unnamed plain object, never handed to scripts.
class TParticleVarModifier : public TKelnoVar {
public:
    TParticleVarModifier(int32_t variable, int32_t operation, float minValue, float maxValue);

    int32_t variable = 0;
    int32_t operation = 0;
    float minValue = 0;
    float maxValue = 0;
};

// Script class "TParticleModifier" (no creator) with the method "addmod".
class TParticleModifier : public TKelnoVar {
public:
    enum Mode : int32_t { kOnce = 0, kImpulse = 1, kRange = 2 };
    // Modifications per modifier; modifiers per list (TParticleEmitter).
    static constexpr int32_t kMaxModifications = 1000;
    // A "range" keeps acting this long past its window, so its last step reaches the end value.
    static constexpr float kRangeTailSeconds = 0.1f;

    // `base` is the clock value the shared record starts from.
    TParticleModifier(int32_t mode, float minTime, float maxTime, uint32_t base);
    ~TParticleModifier() override;

    // Appends a modification; nothing at the limit or for a name not in its list (names are
    // looked up lower-cased).
    void addVarModifier(const TString& variable, const TString& operation, float minValue, float maxValue);
    // Applies the modifications to the record when the timing says so; keepSchedule leaves the
    // record's next time as it is (the emitter reschedules shared records once per step).
    void apply(TParticle& record, TParticleModifierUser& timing, bool keepSchedule, uint32_t now, float dt);
    // The delay drawn for a "once" or "impulse" firing, milliseconds.
    uint32_t drawDelay() const;

    static TProperties* table();

    int32_t mode = kOnce;
    float minTime = 0;
    float maxTime = 0;
    TList varModifiers;  // owns TParticleVarModifier
    TParticleModifierUser sharedUser;
};

// The keyword lists: "once,impulse,range"; "x,y,z,movex,...,zoom"; "replace,add,multiply".
const TStringList& particleModifierModes();
const TStringList& particleVariableNames();
const TStringList& particleOperations();

// Registers "TParticleModifier", "TParticleTemplate" and "TParticleEmitter" (no creators).
void registerParticles();
