// The script class "TParticleEmitter" (no creator: a show-image makes its emitter).
#include <algorithm>

#include "base/Clock.h"
#include "display/TParticleEmitter.h"
#include "display/TShowImg.h"
#include "script/ScriptNative.h"
#include "script/TProperties.h"

namespace {

// Builds the table through which scripts read, write and call an emitter. An entry pairs a script
// name and a type letter with lambdas that receive a bare script object, cast it to an emitter and
// then use its fields or methods. When the cast fails, reads give false, zero, empty text or null,
// and writes and calls do nothing. Plain flags go straight to their field; values with a range, a
// partner or a side effect pass through a clamp or an emitter method first. The emitter's
// constructor stores the finished table as its class table.
TParticleEmitter* emitterOf(TKelnoVar* o) {
    return dynamic_cast<TParticleEmitter*>(o);
}

// Expands to two arguments, getter and setter, so it fills both remaining places of addProperty.
// It suits only flags whose change needs no further work.
#define EMITTER_BOOL(field)                                           \
    [](TKelnoVar* o) -> bool {                                        \
        const TParticleEmitter* e = emitterOf(o);                     \
        return e && e->field;                                         \
    },                                                                \
        [](TKelnoVar* o, bool value) {                                \
            if (TParticleEmitter* e = emitterOf(o)) e->field = value; \
        }

// Passes a null setter for a property without a write side. The expression may use e, which is not
// const here because some reads create what they return.
#define EMITTER_READ(type, fallback, expression) \
    [](TKelnoVar* o) -> type {                   \
        TParticleEmitter* e = emitterOf(o);      \
        return e ? (expression) : (fallback);    \
    },                                           \
        nullptr

// A delay is a time to wait: negative or NaN waits not at all.
float delayValue(float value) {
    // NaN fails the comparison and becomes 0; std::max(value, 0.0f) would let it through.
    return value > 0 ? value : 0.0f;
}

// "addglobalmodifier" and its two siblings: a modifier with its first modification.
template <TParticleModifier* (TParticleEmitter::*add)(const TString&, float, float)>
TNativeValue addModifier(std::span<const TNativeValue> args) {
    // args[0] is the emitter itself, so the seven script arguments make eight entries.
    TParticleEmitter* e = args.size() >= 8 ? emitterOf(args[0].asObject()) : nullptr;
    if (!e) return TNativeValue::ofObject(nullptr);
    TParticleModifier* m = (e->*add)(args[1].asText(), static_cast<float>(args[2].asNumber()),
                                     static_cast<float>(args[3].asNumber()));
    // Null means the list is full or the mode is unknown. Otherwise the emitter's list already
    // owns the modifier, which is returned even when addVarModifier finds no such variable or
    // operation and appends nothing.
    if (m) {
        m->addVarModifier(args[4].asText(), args[5].asText(), static_cast<float>(args[6].asNumber()),
                          static_cast<float>(args[7].asNumber()));
    }
    return TNativeValue::ofObject(m);
}

// The owner must not be null; "emit" checks that before calling.
Point3F ownerPosition(TShowImg* owner) {
    return {static_cast<float>(owner->getlocalx()), static_cast<float>(owner->getlocaly()),
            static_cast<float>(owner->getz())};
}

// The type letter has to agree with the lambdas: b for bool, i for int, f for float, s for
// TString, o for an object.
TProperties* makeEmitterTable() {
    auto* t = new TProperties("TParticleEmitter", "TKelnoVar");
    t->addProperty("attachposition", 'b', EMITTER_BOOL(attachPosition));
    t->addProperty("autorotation", 'b', EMITTER_BOOL(autoRotation));
    t->addProperty("checkbelowterrain", 'b', EMITTER_BOOL(checkBelowTerrain));
    t->addProperty(
        "clippingbox", 's',
        [](TKelnoVar* o) -> TString {
            const TParticleEmitter* e = emitterOf(o);
            return e ? formatBox3F(e->clippingBox) : TString();
        },
        [](TKelnoVar* o, const TString& value) {
            TParticleEmitter* e = emitterOf(o);
            if (!e) return;
            // Before a first write the property reads as the default box of -64 to 64; the flag
            // records that a script has set one.
            parseBox3F(value, e->clippingBox);
            e->hasClippingBox = true;
        });
    t->addProperty("cliptoscreen", 'b', EMITTER_BOOL(clipToScreen));
    t->addProperty("continueafterdestroy", 'b', EMITTER_BOOL(continueAfterDestroy));
    t->addProperty("currentparticlecount", 'i', EMITTER_READ(int, 0, e->particleCount));
    t->addProperty(
        "delaymax", 'f',
        [](TKelnoVar* o) -> float {
            const TParticleEmitter* e = emitterOf(o);
            return e ? e->delayMax : 0.0f;
        },
        [](TKelnoVar* o, float value) {
            TParticleEmitter* e = emitterOf(o);
            if (!e) return;
            // Keeps delayMin <= delayMax by letting the latest write win: from 1 and 1, writing
            // 0.5 here pulls the minimum down to 0.5 too. A valid pair can therefore be written in
            // either order.
            e->delayMax = delayValue(value);
            if (e->delayMax < e->delayMin) e->delayMin = e->delayMax;
        });
    t->addProperty(
        "delaymin", 'f',
        [](TKelnoVar* o) -> float {
            const TParticleEmitter* e = emitterOf(o);
            return e ? e->delayMin : 0.0f;
        },
        [](TKelnoVar* o, float value) {
            TParticleEmitter* e = emitterOf(o);
            if (!e) return;
            e->delayMin = delayValue(value);
            // The mirror case: with a maximum of 1, a minimum of 3 raises the maximum to 3.
            if (e->delayMin > e->delayMax) e->delayMax = e->delayMin;
        });
    // The first read creates the drop emitter. An emitter at depth 8 reads null, so a root has at
    // most eight levels below it.
    t->addProperty("dropemitter", 'o', EMITTER_READ(TKelnoVar*, nullptr, e->getDropEmitter()));
    t->addProperty("dropwateremitter", 'o', EMITTER_READ(TKelnoVar*, nullptr, e->getDropWaterEmitter()));
    t->addProperty(
        "emissionoffset", 's',
        [](TKelnoVar* o) -> TString {
            const TParticleEmitter* e = emitterOf(o);
            return e ? formatPoint3F(e->emissionOffset) : TString();
        },
        [](TKelnoVar* o, const TString& value) {
            if (TParticleEmitter* e = emitterOf(o)) parsePoint3F(value, e->emissionOffset);
        });
    t->addProperty("emitatterrainheight", 'b', EMITTER_BOOL(emitAtTerrainHeight));
    t->addProperty("emitautomatically", 'b', EMITTER_BOOL(emitAutomatically));
    // A running total for this emitter alone; removing particles does not lower it.
    t->addProperty("emittedparticles", 'i', EMITTER_READ(int, 0, e->emittedCount));
    t->addProperty("firstinfront", 'b', EMITTER_BOOL(firstInFront));
    t->addProperty(
        "isfrozen", 'b',
        [](TKelnoVar* o) -> bool {
            const TParticleEmitter* e = emitterOf(o);
            return e && e->isFrozen;
        },
        [](TKelnoVar* o, bool value) {
            // Goes through setFrozen because unfreezing must also restart the step clock.
            if (TParticleEmitter* e = emitterOf(o)) e->setFrozen(value);
        });
    t->addProperty(
        "maxparticles", 'i',
        [](TKelnoVar* o) -> int {
            const TParticleEmitter* e = emitterOf(o);
            return e ? e->maxParticles : 0;
        },
        [](TKelnoVar* o, int value) {
            // Lowering the limit removes no particles: with 500 live and a limit of 200,
            // Particles_Emit creates none until fewer than 200 remain.
            if (TParticleEmitter* e = emitterOf(o))
                e->maxParticles = std::clamp(value, 0, TParticleEmitter::kMaxParticles);
        });
    t->addProperty(
        "movementfactor", 'f',
        [](TKelnoVar* o) -> float {
            const TParticleEmitter* e = emitterOf(o);
            return e ? e->movementFactor : 0.0f;
        },
        [](TKelnoVar* o, float value) {
            // Not clamped. Emission multiplies the offset by it, so an offset of 2 with a factor
            // of 0.5 starts a particle 1 away.
            if (TParticleEmitter* e = emitterOf(o)) e->movementFactor = value;
        });
    t->addProperty("noclipping", 'b', EMITTER_BOOL(noClipping));
    t->addProperty(
        "nrofparticles", 'i',
        [](TKelnoVar* o) -> int {
            const TParticleEmitter* e = emitterOf(o);
            return e ? e->nrOfParticles : 0;
        },
        [](TKelnoVar* o, int value) {
            // The field starts at 0, so emission creates nothing until this is raised.
            if (TParticleEmitter* e = emitterOf(o))
                e->nrOfParticles = std::clamp(value, 0, TParticleEmitter::kMaxPerEmission);
        });
    // Template 0 outlasts every change of "particletypes", which keeps at least one and deletes
    // from the end.
    t->addProperty("particle", 'o', EMITTER_READ(TKelnoVar*, nullptr, e->templateAt(0)));
    t->addProperty(
        "particletypes", 'i',
        [](TKelnoVar* o) -> int {
            const TParticleEmitter* e = emitterOf(o);
            return e ? e->templateCount() : 0;
        },
        [](TKelnoVar* o, int value) {
            // Added templates copy the first one's values at that moment, so a script that sets up
            // "particle" before raising the count gets matching templates.
            if (TParticleEmitter* e = emitterOf(o)) e->setParticleTypes(value);
        });
    t->addProperty("wraptoclippingbox", 'b', EMITTER_BOOL(wrapToClippingBox));

    // The arguments are mode, minimum and maximum time, variable, operation, minimum and maximum
    // value.
    t->addMethod("addglobalmodifier", 'o', "sffssff", addModifier<&TParticleEmitter::addGlobalModifier>);
    t->addMethod("addlocalmodifier", 'o', "sffssff", addModifier<&TParticleEmitter::addLocalModifier>);
    t->addMethod("addemitmodifier", 'o', "sffssff", addModifier<&TParticleEmitter::addEmitModifier>);
    t->addMethod("advancetime", 'v', "f", [](std::span<const TNativeValue> args) -> TNativeValue {
        if (TParticleEmitter* e = args.size() >= 2 ? emitterOf(args[0].asObject()) : nullptr)
            e->advanceTime(args[1].asNumber());
        return {};
    });
    t->addMethod("emit", 'v', "", [](std::span<const TNativeValue> args) -> TNativeValue {
        TParticleEmitter* e = args.empty() ? nullptr : emitterOf(args[0].asObject());
        // Passing false leaves the new particles to a later step and spends nothing of the
        // per-step emission allowance.
        if (e && e->owner) e->Particles_Emit(ownerPosition(e->owner), getTickCount(), false);
        return {};
    });
    t->addMethod("emitat", 'v', "s", [](std::span<const TNativeValue> args) -> TNativeValue {
        TParticleEmitter* e = args.size() >= 2 ? emitterOf(args[0].asObject()) : nullptr;
        if (!e) return {};
        Point3F position;
        parsePoint3F(args[1].asText(), position);
        // Particles_Emit itself returns on a null owner. With "attachposition" on, the position
        // given here places only the sound; the particles start at the scaled emission offset.
        e->Particles_Emit(position, getTickCount(), false);
        return {};
    });
    t->addMethod("removemodifiers", 'v', "", [](std::span<const TNativeValue> args) -> TNativeValue {
        // Also removes this emitter's live particles, since they hold timing records pointing at
        // the local modifiers.
        if (TParticleEmitter* e = args.empty() ? nullptr : emitterOf(args[0].asObject()))
            e->removeModifiers();
        return {};
    });
    t->addMethod("removeparticles", 'v', "", [](std::span<const TNativeValue> args) -> TNativeValue {
        // Particles of the drop emitters stay; each emitter clears only its own list.
        if (TParticleEmitter* e = args.empty() ? nullptr : emitterOf(args[0].asObject()))
            e->removeParticles();
        return {};
    });
    return t;
}

}  // namespace

TProperties* TParticleEmitter::table() {
    // Never destroyed, as every class table: objects may point at it while statics go.
    static TProperties* const instance = makeEmitterTable();
    return instance;
}
