// TParticleEmitter: many short-lived textured sprites around one show-image, its owner. The
// owner makes the emitter on the first read of "emitter" (TShowImg::getEmitter), steps it once
// per frame (Particles_Move), draws it (Draw_Particles) and deletes it.
//
// Scripts describe new particles through templates (the read-only array "particles"), change
// them over time through modifiers, and either let the emitter fire by itself on a random delay
// or fire it with "emit" and "emitat". Where a particle ends (lifetime over, ground or water
// level) a drop emitter fires, or over water the drop water emitter: ordinary emitters with the
// same owner, stepped after and drawn under their parent.
//
// Coordinates: on a world layer (owner's draw layer below 10) tiles, z the height above the
// ground; on a screen layer pixels. With attachPosition particle positions are offsets from the
// owner. The clock is getTickCount (milliseconds, unsigned, wrapping); 0 means "not started".
//
// Live particles form one doubly linked list, newest to oldest, so the step removes from the
// middle in constant time. Bounds: templates 1..100, particles per emission 0..1000, live
// particles per emitter 0..100000 and over all emitters kMaxLiveParticles, modifiers 1000 per
// list, drop emitters nested kMaxDropDepth deep. Game thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "anim/TDrawableObject.h"
#include "base/TList.h"
#include "display/TParticle.h"
#include "script/TKelnoVar.h"
#include "scriptlib/Geometry.h"
#include "scriptlib/TTransform2D.h"

class DrawContext;
class TProperties;
class TShowImg;

class TParticleEmitter : public TKelnoVar {
public:
    static constexpr int32_t kMaxTemplates = 100;
    static constexpr int32_t kMaxPerEmission = 1000;
    static constexpr int32_t kMaxParticles = 100000;
    static constexpr int32_t kMaxModifiersPerList = 1000;
    // Drop emitters below this emitter: a chain deeper than this reads null.
    static constexpr int32_t kMaxDropDepth = 8;
    // Live particles of all emitters together; beyond it emission creates none.
    static constexpr int32_t kMaxLiveParticles = 200000;
    // Particles a root emitter's step may emit updated at once (its own batch and the drops of
    // ending particles, which end at once with a lifetime of 0 and drop again): without it a chain
    // of drop emitters multiplies by its batch size at every level within one step.
    static constexpr int32_t kMaxEmittedPerStep = kMaxLiveParticles;
    // What moveParticle answers.
    enum MoveResult : int32_t { kKeep = 0, kEnded = 1, kDiscarded = 2 };

    // `depth` counts the drop-emitter parents (0 for an owner's own emitter).
    explicit TParticleEmitter(TShowImg* owner, int32_t depth = 0);
    ~TParticleEmitter() override;

    void receiveEvent(const TString& function, script_event event, TKelnoVar* params) override;
    using TKelnoVar::receiveEvent;

    // --- emission, templates, modifiers (TParticleEmitter.cpp) -------------------------------
    void Particles_Emit(const Point3F& position, uint32_t now, bool updateAtOnce);
    // A root emitter's step starts with the whole of kMaxEmittedPerStep.
    static void startStepEmissions();
    void setParticleTypes(int32_t count);
    int32_t templateCount() const { return templates.count(); }
    TParticleTemplate* templateAt(int32_t index) const;
    // Null beyond kMaxDropDepth.
    TParticleEmitter* getDropEmitter();
    TParticleEmitter* getDropWaterEmitter();
    // Null at the list's limit or for a mode name not in the list.
    TParticleModifier* createModifier(TList*& list, const TString& mode, float minTime, float maxTime);
    TParticleModifier* addGlobalModifier(const TString& mode, float minTime, float maxTime);
    TParticleModifier* addLocalModifier(const TString& mode, float minTime, float maxTime);
    TParticleModifier* addEmitModifier(const TString& mode, float minTime, float maxTime);
    // "advancetime": moves both clocks back by the seconds (0 or less, or NaN: nothing).
    void advanceTime(double seconds);
    void removeParticles();
    void removeModifiers();
    void removeParticle(TParticle* particle);
    // "isfrozen": unfreezing restarts the step clock, so the frozen time is not stepped.
    void setFrozen(bool on);

    // --- the per-frame step (ParticleStepping.cpp) ---------------------------------------------
    void Particles_Move();
    void applyEmitModifiers(uint32_t now, float dt);
    void moveParticles(uint32_t now, float dt);
    void updateParticle(TParticle* particle, uint32_t now, float dt);
    int32_t moveParticle(TParticle* particle, uint32_t now, float dt);
    // Image pixels times zoom and stretch, truncated; (32, 32) without an image.
    Point2I particlePixelSize(const TParticle* particle) const;

    // --- drawing (ParticleDrawing.cpp) ---------------------------------------------------------
    // The drop emitters, then this emitter's particles in one batch.
    void Draw_Particles(DrawContext* viewer);
    void drawBatch(const TParticle& values);
    // The area the particles cover (tiles on a world layer, height drawn upward), from about
    // a dozen of them.
    RectF getParticleBounds();
    // Visits the drop emitters; particles never enter the sorted draw list.
    void addDrawObjects(DrawContext* viewer);

    static TProperties* table();

    // --- fields ---------------------------------------------------------------------------------
    TShowImg* owner = nullptr;                     // not owned; the show-image deletes its emitter
    TParticleEmitter* dropEmitter = nullptr;       // owned
    TParticleEmitter* dropWaterEmitter = nullptr;  // owned
    // Owns its TParticleTemplates; scripts read it as the read-only array "particles" (a
    // TKelnoListArrayVar over this list), so no script can free a template.
    TList templates;
    int32_t nrOfParticles = 0;
    int32_t maxParticles = kMaxParticles;
    Point3F emissionOffset{0, 0, 0};
    float delayMin = 1.0f;
    float delayMax = 1.0f;
    float movementFactor = 1.0f;
    bool autoRotation = false;
    bool attachPosition = false;
    bool firstInFront = true;
    bool checkBelowTerrain = false;
    bool isFrozen = false;
    bool wrapToClippingBox = false;
    bool clipToScreen = false;
    bool noClipping = false;
    bool continueAfterDestroy = false;
    bool emitAtTerrainHeight = false;
    bool emitAutomatically = true;
    TList* globalModifiers = nullptr;  // owned, with their modifiers
    TList* localModifiers = nullptr;
    TList* emitModifiers = nullptr;
    Box3F clippingBox{{-64, -64, -64}, {64, 64, 64}};
    bool hasClippingBox = false;
    float nextEmitDelay = 0;
    TParticle* newest = nullptr;  // owned, with the whole list
    TParticle* oldest = nullptr;
    uint32_t lastStepTime = 0;
    uint32_t lastEmitTime = 0;
    int32_t particleCount = 0;
    int32_t emittedCount = 0;
    int32_t depth = 0;

private:
    // A record for a new particle: a spare one when there is one, else a new one.
    TParticle* takeParticle();
    // Keeps an ended particle's record as a spare (at most kMaxSpareParticles), else frees it.
    void releaseParticle(TParticle* particle);

    // Records of ended particles, linked through `older`, kept for the next emissions so a steady
    // emitter allocates nothing per particle (the record and its modifier timings keep their
    // storage); at most one emission's worth.
    static constexpr int32_t kMaxSpareParticles = kMaxPerEmission;
    TParticle* spareParticles = nullptr;
    int32_t spareCount = 0;
    // The batch's vertex arrays, kept from draw to draw so a steady frame allocates nothing.
    std::vector<float> positions, textureCoordinates, colours;
    // Panel pixels of a particle position, set by Draw_Particles from its viewer for drawBatch.
    TTransform2D placement;
};

// Live particles over all emitters (the bound that kMaxLiveParticles sets).
int32_t liveParticleCount();
