// TParticleEmitter: construction and teardown, emission, the template count, modifier creation,
// the drop emitters, the clocks and the removal of particles and modifiers.
#include "display/TParticleEmitter.h"

#include <algorithm>
#include <cmath>

#include "anim/TLevelObject.h"
#include "base/Clock.h"
#include "base/Log.h"
#include "base/MathUtil.h"
#include "base/Profiler.h"
#include "base/TStringList.h"
#include "client/SessionState.h"
#include "client/hooks.h"
#include "display/TShowImg.h"
#include "player/TPlayer.h"
#include "script/TKelnoListArrayVar.h"

namespace {

int32_t liveParticles = 0;
// Set once the live cap was reported; cleared when the population falls below it again, so a
// busy scene logs one line per time it runs into the cap rather than one per refused particle.
bool liveCapReported = false;
// What the step under way may still emit updated at once (kMaxEmittedPerStep), and whether its
// running out was reported in this step.
int32_t stepEmissionsLeft = TParticleEmitter::kMaxEmittedPerStep;
bool stepCapReported = false;

// Where a screen-layer owner's pixel lies on the world map, through the local player's view, so
// that a sound is placed as a world sound would be.
bool screenToWorldTiles(TPlayer* local, double x, double y, double& outX, double& outY) {
    if (!local) return false;
    const RectD tiles = local->screenToMapTiles(RectD{x, y, 1, 1});
    if (!(tiles.width > 0)) return false;
    outX = tiles.x;
    outY = tiles.y;
    return true;
}

}  // namespace

int32_t liveParticleCount() {
    return liveParticles;
}

TParticleEmitter::TParticleEmitter(TShowImg* owner_, int32_t depth_) : TKelnoVar(TString()) {
    objectKind = objectNative;
    valueKind = valueObject;
    classTable = table();
    owner = owner_;
    depth = depth_;
    templates.add(new TParticleTemplate(this));
    // Scripts see the templates as the list itself; no script can free or replace one.
    if (variables) ownVariables()->add(new TKelnoListArrayVar("particles", &templates));
}

TParticleEmitter::~TParticleEmitter() {
    removeModifiers();
    removeParticles();
    while (spareParticles) {
        TParticle* next = spareParticles->older;
        delete spareParticles;
        spareParticles = next;
    }
    spareCount = 0;
    delete dropEmitter;
    dropEmitter = nullptr;
    delete dropWaterEmitter;
    dropWaterEmitter = nullptr;
    // The "particles" variable goes later with the variables and lets go of the list untouched.
    for (int i = templates.count() - 1; i >= 0; --i) delete templateAt(i);
    templates.clear();
}

void TParticleEmitter::receiveEvent(const TString& function, script_event event, TKelnoVar* params) {
    if (dropEmitter) dropEmitter->receiveEvent(function, event, params);
    if (dropWaterEmitter) dropWaterEmitter->receiveEvent(function, event, params);
}

TParticleTemplate* TParticleEmitter::templateAt(int32_t index) const {
    return static_cast<TParticleTemplate*>(templates.get(index));
}

// --- emission -------------------------------------------------------------------------------------

void TParticleEmitter::Particles_Emit(const Point3F& position, uint32_t now, bool updateAtOnce) {
    if (!owner || owner->detached || templates.count() == 0 || particleCount >= maxParticles) return;
    PROFILE_SECTION("Particles_Emit");
    int32_t n = std::min(nrOfParticles, maxParticles - particleCount);
    if (n <= 0) return;
    if (liveParticles + n > kMaxLiveParticles) {
        n = kMaxLiveParticles - liveParticles;
        if (n < 0) n = 0;
        if (!liveCapReported) {
            liveCapReported = true;
            logFailure(TString("Particles: ") + TString(kMaxLiveParticles) +
                           " particles live at once; emitters create no more until some end.",
                       "display");
        }
        if (n == 0) return;
    }
    if (updateAtOnce) {
        if (stepEmissionsLeft < n) {
            n = stepEmissionsLeft;
            if (!stepCapReported) {
                stepCapReported = true;
                logFailure(TString("Particles: ") + TString(kMaxEmittedPerStep) +
                               " particles emitted in one step; the drop emitters emit no more in it.",
                           "display");
            }
            if (n <= 0) return;
        }
        stepEmissionsLeft -= n;
    }
    const bool world = owner->isWorldLayer();
    TPlayer* local = dynamic_cast<TPlayer*>(localPlayer());
    const int32_t templateCount = templates.count();
    for (int32_t i = 0; i < n; ++i) {
        const TParticleTemplate* source =
            templateCount == 1 ? templateAt(0)
                               : templateAt(static_cast<int32_t>(randomNextSeed() % uint32_t(templateCount)));
        TParticle* p = takeParticle();
        p->copyValues(source->values);
        p->emitter = this;
        p->birthTime = now;
        p->x = emissionOffset.x * movementFactor;
        p->y = emissionOffset.y * movementFactor;
        p->z = emissionOffset.z * movementFactor;
        if (!attachPosition) {
            p->x += position.x;
            p->y += position.y;
            if (emitAtTerrainHeight) {
                p->z = static_cast<float>(p->z + groundHeightAt(p->x, p->y));
            } else {
                p->z += position.z;
            }
        }
        if (localModifiers) {
            p->modifierUsers.reserve(localModifiers->count());
            for (int m = 0; m < localModifiers->count(); ++m) {
                p->modifierUsers.emplace_back(static_cast<TParticleModifier*>(localModifiers->get(m)), now);
            }
        }
        if (!p->sound.isEmpty() && local) {
            TStringList names;
            names.loadCommaSeparated(p->sound);
            TString name = names.count() <= 1
                               ? p->sound
                               : names.get(static_cast<int>(randomNextSeed() % uint32_t(names.count())));
            double sx = position.x, sy = position.y;
            const bool placed = world || screenToWorldTiles(local, position.x, position.y, sx, sy);
            if (!name.isEmpty() && placed && !std::isnan(sx) && !std::isnan(sy)) {
                platformShell().playSoundAtPosition(name, sx, sy);
            }
        }
        p->older = newest;
        if (newest) newest->newer = p;
        newest = p;
        if (!oldest) oldest = p;
        ++particleCount;
        ++liveParticles;
        ++emittedCount;
        if (updateAtOnce) updateParticle(p, now, 0);
    }
}

void TParticleEmitter::startStepEmissions() {
    stepEmissionsLeft = kMaxEmittedPerStep;
    stepCapReported = false;
}

void TParticleEmitter::setParticleTypes(int32_t count) {
    if (count < 1) count = 1;
    if (count > kMaxTemplates) count = kMaxTemplates;
    if (count == templates.count()) return;
    while (templates.count() > count) {
        delete templateAt(templates.count() - 1);
        templates.removeAt(templates.count() - 1);
    }
    const TParticleTemplate* first = templateAt(0);
    // Without an owner the list only shrinks.
    while (owner && templates.count() < count) {
        auto* added = new TParticleTemplate(this);
        if (first) added->values.copyValues(first->values);
        templates.add(added);
    }
}

TParticleEmitter* TParticleEmitter::getDropEmitter() {
    if (!dropEmitter && depth < kMaxDropDepth) {
        dropEmitter = new TParticleEmitter(owner, depth + 1);
        dropEmitter->emitAutomatically = false;
    }
    return dropEmitter;
}

TParticleEmitter* TParticleEmitter::getDropWaterEmitter() {
    if (!dropWaterEmitter && depth < kMaxDropDepth) {
        dropWaterEmitter = new TParticleEmitter(owner, depth + 1);
        dropWaterEmitter->emitAutomatically = false;
    }
    return dropWaterEmitter;
}

// --- modifiers ------------------------------------------------------------------------------------

TParticleModifier* TParticleEmitter::createModifier(TList*& list, const TString& mode, float minTime,
                                                    float maxTime) {
    if (!list) list = new TList();
    if (list->count() >= kMaxModifiersPerList) return nullptr;
    const int index = particleModifierModes().indexOf(mode.toLower());
    if (index < 0) return nullptr;
    // A shared record starts at its creation: its timing counts from then, not from start-up.
    auto* modifier = new TParticleModifier(index, minTime, maxTime, getTickCount());
    list->add(modifier);
    return modifier;
}

TParticleModifier* TParticleEmitter::addGlobalModifier(const TString& mode, float minTime, float maxTime) {
    return createModifier(globalModifiers, mode, minTime, maxTime);
}

TParticleModifier* TParticleEmitter::addLocalModifier(const TString& mode, float minTime, float maxTime) {
    return createModifier(localModifiers, mode, minTime, maxTime);
}

TParticleModifier* TParticleEmitter::addEmitModifier(const TString& mode, float minTime, float maxTime) {
    return createModifier(emitModifiers, mode, minTime, maxTime);
}

// --- clocks ---------------------------------------------------------------------------------------

void TParticleEmitter::advanceTime(double seconds) {
    // A hair over, so that a time written in seconds counts its whole last millisecond.
    constexpr double kRoundingSlack = 0.0001;
    const double ms = std::floor(seconds * kParticleMsPerSecond + kRoundingSlack);
    // Written so that NaN does nothing.
    if (!(ms > 0)) return;
    const uint32_t step = saturateToUInt32(ms);
    lastStepTime = lastStepTime < step ? 0 : lastStepTime - step;
    lastEmitTime = lastEmitTime < step ? 0 : lastEmitTime - step;
}

void TParticleEmitter::setFrozen(bool on) {
    if (on == isFrozen) return;
    isFrozen = on;
    if (!on) lastStepTime = getTickCount();
}

// --- removal --------------------------------------------------------------------------------------

TParticle* TParticleEmitter::takeParticle() {
    if (!spareParticles) return new TParticle();
    TParticle* p = spareParticles;
    spareParticles = p->older;
    --spareCount;
    p->older = nullptr;
    return p;
}

void TParticleEmitter::releaseParticle(TParticle* particle) {
    if (spareCount >= kMaxSpareParticles) {
        delete particle;
        return;
    }
    // What emission does not set anew starts as in a new record; the texts and the modifier
    // timings (whose modifiers may go before the record is used again) are let go, the timings'
    // storage kept.
    particle->emitter = nullptr;
    particle->x = particle->y = particle->z = 0;
    particle->birthTime = 0;
    particle->image.clear();
    particle->sound.clear();
    particle->modifierUsers.clear();
    particle->newer = nullptr;
    particle->older = spareParticles;
    spareParticles = particle;
    ++spareCount;
}

void TParticleEmitter::removeParticles() {
    TParticle* p = newest;
    while (p) {
        TParticle* next = p->older;
        releaseParticle(p);
        --liveParticles;
        p = next;
    }
    newest = oldest = nullptr;
    particleCount = 0;
    if (liveParticles < kMaxLiveParticles) liveCapReported = false;
}

void TParticleEmitter::removeParticle(TParticle* particle) {
    if (!particle) return;
    if (particle->newer) particle->newer->older = particle->older;
    if (particle->older) particle->older->newer = particle->newer;
    if (newest == particle) newest = particle->older;
    if (oldest == particle) oldest = particle->newer;
    releaseParticle(particle);
    --particleCount;
    --liveParticles;
    if (liveParticles < kMaxLiveParticles) liveCapReported = false;
}

void TParticleEmitter::removeModifiers() {
    for (TList** list : {&emitModifiers, &globalModifiers, &localModifiers}) {
        if (!*list) continue;
        for (int i = 0; i < (*list)->count(); ++i) delete static_cast<TParticleModifier*>((*list)->get(i));
        delete *list;
        *list = nullptr;
    }
    // Live particles hold timing records of the local modifiers.
    removeParticles();
}
