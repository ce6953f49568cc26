// The emitter's per-frame step: automatic emission, the emit, local and global modifiers,
// movement, clipping and wrapping, ground and water, and the drop emitters.
//
// Clipping works in the units the particles are drawn in: tiles on a world layer, where a
// particle's pixel size counts one sixteenth, and pixels on a screen layer.
#include <cmath>

#include "base/Clock.h"
#include "base/MathUtil.h"
#include "base/Profiler.h"
#include "base/hooks.h"
#include "client/Host.h"
#include "client/SessionState.h"
#include "display/TParticleEmitter.h"
#include "display/TShowImg.h"
#include "graphics/ImageCache.h"
#include "level/LocalView.h"
#include "level/TServerLevel.h"
#include "level/TileTypes.h"
#include "player/TPlayer.h"

namespace {

// A float, so that dividing a whole pixel size keeps the fraction: 24 pixels are 1.5 tiles.
constexpr float kParticlePixelsPerTile = 16.0f;
constexpr float kMsPerSecond = static_cast<float>(kParticleMsPerSecond);
// A particle exactly on the far edge wraps to the near one, not a box further.
constexpr float kWrapSlack = 0.0001f;
// Particles without an image are drawn and clipped as a square of this many pixels.
constexpr int32_t kDefaultParticlePixels = 32;

// The owner's place as particle coordinates, narrowed to float. The owner is not checked, so
// callers make sure there is one.
Point3F ownerPosition(TShowImg* owner) {
    return {static_cast<float>(owner->getlocalx()), static_cast<float>(owner->getlocaly()),
            static_cast<float>(owner->getz())};
}

// min <= value < max; NaN is never inside.
bool within(float value, float min, float max) {
    // Half open, so a value on the shared edge of two adjoining ranges belongs to one of them
    // only.
    return value >= min && value < max;
}

// The wrap of one axis: the coordinate moves by whole box widths back into the box.
float wrapped(float coordinate, float position, float max, float size) {
    // The shift is worked out from position, the particle's place in the box's own space, but
    // added to the stored coordinate, which may have another origin. With max 10 and size 10,
    // position -3 gives floor(1.3) = 1 and moves up by 10, 12 gives floor(-0.2) = -1 and moves
    // down by 10, and 4 stays. The size must be above zero.
    return coordinate + std::floor((max - position) / size + kWrapSlack) * size;
}

}  // namespace

// Zoom and stretch multiply the image size, so 32 pixels at zoom 1.5 and stretch 1 give 48.
// Without an image neither counts. Products too large for an int32_t saturate.
Point2I TParticleEmitter::particlePixelSize(const TParticle* particle) const {
    if (particle->image.isEmpty()) return {kDefaultParticlePixels, kDefaultParticlePixels};
    const Point2I size = getImageSize(particle->image);
    const float w = static_cast<float>(size.x) * particle->zoom * particle->stretchX;
    const float h = static_cast<float>(size.y) * particle->zoom * particle->stretchY;
    return {saturateToInt32(w), saturateToInt32(h)};
}

// Steps in a fixed order: decide whether to emit, run the emit modifiers on the templates, move
// the live particles, emit, set the global modifiers' next times, then step the drop emitters.
// Emitting after the move means that new particles are first moved in the next step.
void TParticleEmitter::Particles_Move() {
    if (isFrozen || !hostProgram().allowParticleMove()) return;
    // The drop emitters step inside their root's step and share its emissions.
    if (depth == 0) startStepEmissions();
    {
        PROFILE_SECTION("Particles_Move");
        const uint32_t now = getTickCount();
        bool emit = false;
        if (emitAutomatically) {
            const bool waiting =
                lastEmitTime != 0 && static_cast<float>(now - lastEmitTime) < kMsPerSecond * nextEmitDelay;
            if (!waiting) {
                // A lastEmitTime of 0 means the clock has not started: the first step only starts
                // it and draws a delay, and the first automatic emission follows once that delay
                // is over.
                emit = lastEmitTime != 0;
                lastEmitTime = now;
                // A delay in seconds between the two limits: with 0.5 and 1.5, a random 0.25 gives
                // 0.75.
                nextEmitDelay =
                    static_cast<float>(delayMin + randomUnit() * (double(delayMax) - double(delayMin)));
            }
        }
        // On the first step, or when the tick count has gone back, the step has no length.
        // Otherwise the unsigned difference below would turn a clock that went back into a huge
        // time span.
        if (lastStepTime == 0 || lastStepTime > now) lastStepTime = now;
        const bool advanced = lastStepTime < now;
        const float dt = static_cast<float>(now - lastStepTime) / kMsPerSecond;
        lastStepTime = now;
        // Two steps within the same millisecond move nothing, but an emission that is due still
        // happens.
        if (advanced) {
            applyEmitModifiers(now, dt);
            moveParticles(now, dt);
        }
        if (emit && owner) Particles_Emit(ownerPosition(owner), now, true);
        if (advanced && globalModifiers) {
            // One schedule per step, after every particle saw the firing.
            for (int i = 0; i < globalModifiers->count(); ++i) {
                auto* m = static_cast<TParticleModifier*>(globalModifiers->get(i));
                // Range modifiers keep no schedule here, and those not yet due keep their time.
                if (m->mode == TParticleModifier::kRange || m->sharedUser.nextTime > now) continue;
                m->sharedUser.nextTime = m->mode == TParticleModifier::kOnce ? 0 : now + m->drawDelay();
            }
        }
    }
    // The drop emitters come last, after particles that ended in this step have been emitted into
    // them.
    if (dropEmitter) dropEmitter->Particles_Move();
    if (dropWaterEmitter) dropWaterEmitter->Particles_Move();
}

void TParticleEmitter::applyEmitModifiers(uint32_t now, float dt) {
    for (int t = 0; t < templates.count(); ++t) {
        // A reference, so what the modifiers change stays in the template and is the starting
        // point of the next step.
        TParticle& values = templateAt(t)->values;
        if (emitModifiers) {
            for (int i = 0; i < emitModifiers->count(); ++i) {
                auto* m = static_cast<TParticleModifier*>(emitModifiers->get(i));
                m->apply(values, m->sharedUser, false, now, dt);
            }
        }
        // Done after the modifiers, so that an angle they changed shows in the rotation at once.
        if (autoRotation) values.rotation = values.angle;
    }
}

void TParticleEmitter::moveParticles(uint32_t now, float dt) {
    // The box is renewed every step because the screen size, the view and the owner's place can
    // change between steps.
    if (clipToScreen && owner) {
        if (!owner->isWorldLayer()) {
            clippingBox.min.x = 0;
            clippingBox.min.y = 0;
            clippingBox.max.x = static_cast<float>(getScreenWidth());
            clippingBox.max.y = static_cast<float>(getScreenHeight());
            hasClippingBox = true;
        } else if (auto* viewer = dynamic_cast<TPlayer*>(localPlayer())) {
            // The local player's view in map tiles, relative to the owner; without a local
            // player the box stays as it was.
            const RectI area = viewer->viewArea();
            const RectD tiles = viewer->screenToMapTiles(
                RectD{double(area.x), double(area.y), double(area.width), double(area.height)});
            // An empty view keeps the previous box instead of one that nothing could lie in.
            if (tiles.width > 0 && tiles.height > 0) {
                const double ox = owner->getlocalx(), oy = owner->getlocaly();
                // World particles are clipped relative to their owner. A view starting at tile 30
                // with the owner at 40 gives a left edge of -10. The z limits are left as they
                // were set.
                clippingBox.min.x = static_cast<float>(tiles.x - ox);
                clippingBox.min.y = static_cast<float>(tiles.y - oy);
                clippingBox.max.x = static_cast<float>(tiles.x + tiles.width - ox);
                clippingBox.max.y = static_cast<float>(tiles.y + tiles.height - oy);
            }
        }
    }
    TParticle* p = newest;
    while (p) {
        // The update may free the particle.
        TParticle* next = p->older;
        updateParticle(p, now, dt);
        p = next;
    }
}

void TParticleEmitter::updateParticle(TParticle* particle, uint32_t now, float dt) {
    const int32_t result = moveParticle(particle, now, dt);
    if (result == kKeep) return;
    // Only an ended particle, one that outlived its time or touched water or ground, causes a
    // drop. A discarded one, clipped or over the limit, goes without one.
    if (result == kEnded && (dropEmitter || dropWaterEmitter)) {
        Point3F p{particle->x, particle->y, particle->z};
        if (attachPosition && owner) {
            const Point3F o = ownerPosition(owner);
            // An attached particle stores its place relative to the owner, while the tile lookup
            // and the drop emitters are given the full position.
            p = {p.x + o.x, p.y + o.y, p.z + o.z};
        }
        bool water = false;
        if (dropWaterEmitter) {
            LocalView view;
            if (localView(view) && view.level) {
                // On a level with a height map, a place at or below the water height is water;
                // otherwise the tile type decides, and lava counts as water.
                water = (view.level->usesHeightMap() && double(p.z) <= waterheight);
                if (!water) {
                    const int32_t type = view.level->getTileTypeAt(p.x, p.y);
                    water = type == tiletypes::kWater || type == tiletypes::kLava;
                }
            }
        }
        // Without a dropWaterEmitter, water stays false and dropEmitter also serves particles that
        // end over water. With one, dropEmitter gets only those that end elsewhere.
        if (water) {
            dropWaterEmitter->Particles_Emit(p, now, true);
        } else if (dropEmitter) {
            dropEmitter->Particles_Emit(p, now, true);
        }
    }
    // Removal comes last, since the drop position is read from the particle.
    removeParticle(particle);
}

int32_t TParticleEmitter::moveParticle(TParticle* particle, uint32_t now, float dt) {
    // A count equal to the limit is allowed. Above it particles are discarded, and as
    // moveParticles starts at the newest, the newest go first.
    if (maxParticles < particleCount || !owner) return kDiscarded;
    TParticle& p = *particle;
    // The unsigned difference stays right when the tick count wraps past its 32-bit end between
    // birth and now.
    const auto age = static_cast<float>(now - p.birthTime);
    if (age >= p.lifetime * kMsPerSecond) return kEnded;

    // The particle's own modifiers run before the global ones, which see their result. Both run
    // before the movement, so a changed speed counts in this very step.
    for (TParticleModifierUser& user : p.modifierUsers) {
        if (user.modifier) user.modifier->apply(p, user, false, now, dt);
    }
    if (globalModifiers) {
        for (int i = 0; i < globalModifiers->count(); ++i) {
            auto* m = static_cast<TParticleModifier*>(globalModifiers->get(i));
            m->apply(p, m->sharedUser, true, now, dt);
        }
    }

    // Movement is per second: with movement 4, a dt of 0.5 and a factor of 2 the particle moves by
    // 4. The factor does not affect the spin below.
    p.x += (dt * p.movement.x) * movementFactor;
    p.y += (dt * p.movement.y) * movementFactor;
    p.z += (dt * p.movement.z) * movementFactor;
    if (autoRotation) {
        p.rotation = p.angle;
    } else if (p.spin != 0) {
        p.rotation += dt * p.spin;
    }

    // A particle whose place is not a finite number can be neither drawn nor ended anywhere.
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) return kDiscarded;

    const bool world = owner->isWorldLayer();
    if (!noClipping) {
        // Copies, shifted into the box's space for the tests; the particle's own position changes
        // only when it is wrapped.
        float px = p.x, py = p.y, pz = p.z;
        const Point2I size = particlePixelSize(particle);
        float minX = clippingBox.min.x, minY = clippingBox.min.y;
        float maxX = clippingBox.max.x, maxY = clippingBox.max.y;
        bool inside;
        if (world) {
            // Attached particles are already relative to the owner, like the box; the others are
            // made so here.
            if (!attachPosition) {
                const Point3F o = ownerPosition(owner);
                px -= o.x;
                py -= o.y;
                pz -= o.z;
            }
            const bool zInside = within(pz, clippingBox.min.z, clippingBox.max.z);
            // The particle's top-left or its bottom-right corner must lie in the box. A 32-pixel
            // image is 2 tiles wide, so in a box from 0 to 20 a particle at x -1 still has its far
            // corner inside, at 1.
            inside = zInside && ((within(px, minX, maxX) && within(py, minY, maxY)) ||
                                 (within(px + size.x / kParticlePixelsPerTile, minX, maxX) &&
                                  within(py + size.y / kParticlePixelsPerTile, minY, maxY)));
            // Wrapping works across x and y; above or below the box a particle is gone.
            if (!inside && wrapToClippingBox && (pz < clippingBox.min.z || pz > clippingBox.max.z))
                return kDiscarded;
        } else {
            // Attaching adds the owner's place and relative points take it off again, so with both
            // set the stored coordinates are tested as they are.
            if (attachPosition) {
                px += static_cast<float>(owner->getlocalx());
                py += static_cast<float>(owner->getlocaly());
            }
            if (owner->pointsRelative) {
                px -= static_cast<float>(owner->getlocalx());
                py -= static_cast<float>(owner->getlocaly());
            }
            if (!hasClippingBox) {
                minX = 0;
                minY = 0;
                maxX = static_cast<float>(getScreenWidth());
                maxY = static_cast<float>(getScreenHeight());
            }
            // Any overlap is enough: with a left edge of 0, a 32-pixel particle is inside at x -31
            // and outside at -32.
            inside = px + size.x > minX && px < maxX && py + size.y > minY && py < maxY;
        }
        if (!inside) {
            if (!wrapToClippingBox) return kDiscarded;
            const float bw = maxX - minX, bh = maxY - minY;
            // The wrap divides by these sizes. The negated tests also catch NaN, which a plain "<=
            // 0" would let through.
            if (!(bw > 0) || !(bh > 0)) return kDiscarded;
            p.x = wrapped(p.x, px, maxX, bw);
            p.y = wrapped(p.y, py, maxY, bh);
        }
    }

    if (world && checkBelowTerrain) {
        double px = p.x, py = p.y, pz = p.z;
        if (attachPosition) {
            const Point3F o = ownerPosition(owner);
            px += o.x;
            py += o.y;
            pz += o.z;
        }
        // Water is tested before ground. The particle is lifted by what it lacks, so its stored z
        // stays relative if attached: z 1 on an owner at 2 under water at 5 becomes 3. The drop
        // then starts at the surface.
        if (pz <= waterheight) {
            p.z = static_cast<float>(p.z + (waterheight - pz));
            return kEnded;
        }
        const double ground = groundHeightAt(px, py);
        // A particle exactly at ground height counts as landed, just as one exactly at the water
        // height does above.
        if (pz > ground) return kKeep;
        p.z = static_cast<float>(p.z + (ground - pz));
        return kEnded;
    }
    return kKeep;
}
