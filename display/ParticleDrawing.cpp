// Drawing an emitter's particles: every live particle of the emitter in one triangle batch
// (Draw_TriangleBatch), drop emitters first so that their particles lie underneath; the bounds
// the particles cover; the draw-list visit.
//
// One space for drawing, clipping and bounds: a particle image is its pixel size times zoom and
// stretch on either layer kind (what particlePixelSize gives). A screen particle's position is a
// pixel of the view; a world particle's is a tile position with a height, shown where the view
// puts (x, y - z), one tile being 16 pixels, as the clipping and the bounds count it.
#include <algorithm>
#include <cmath>

#include "base/Profiler.h"
#include "display/ParticleDrawing.h"
#include "display/TParticleEmitter.h"
#include "display/TShowImg.h"
#include "graphics/DrawOperations.h"
#include "graphics/DrawingStacks.h"
#include "graphics/ImageCache.h"
#include "graphics/TPanelInterface.h"
#include "player/TPlayer.h"
#include "scriptlib/TTransform2D.h"

namespace {

constexpr double kPixelsPerTile = 16.0;
// Vertices of one particle: two triangles.
constexpr size_t kVerticesPerParticle = 6;

bool isScreenLayer(int32_t layer) {
    return layer >= TShowImg::kFirstScreenLayer;
}

// The texture corners of the six vertices: 1, 2, 3, 3, 4, 1 of the quad.
constexpr float kCornerU[kVerticesPerParticle] = {0, 1, 1, 1, 0, 0};
constexpr float kCornerV[kVerticesPerParticle] = {0, 0, 1, 1, 1, 0};
constexpr int kCornerOf[kVerticesPerParticle] = {0, 1, 2, 2, 3, 0};

// The pixels of the clip that the bounding box of a particle's corners covers, as the panel will
// place them (through the drawing transform), at least one: a particle outside still costs its
// two triangles.
double coveredPixels(const float (&corners)[4][2], const RectD& clip, const TTransform2D* transform) {
    double left = INFINITY, top = INFINITY, right = -INFINITY, bottom = -INFINITY;
    for (const auto& corner : corners) {
        double x = corner[0], y = corner[1];
        if (transform) transform->transformPoint(x, y);
        left = std::fmin(left, x);
        right = std::fmax(right, x);
        top = std::fmin(top, y);
        bottom = std::fmax(bottom, y);
    }
    const double width = std::fmin(right, clip.x + clip.width) - std::fmax(left, clip.x);
    const double height = std::fmin(bottom, clip.y + clip.height) - std::fmax(top, clip.y);
    // NaN (a corner not a number) fails both tests and counts one pixel.
    if (!(width > 0) || !(height > 0)) return 1;
    return std::fmax(1.0, width * height);
}

}  // namespace

void TParticleEmitter::Draw_Particles(DrawContext* viewer) {
    if (!owner) return;
    if (dropEmitter) dropEmitter->Draw_Particles(viewer);
    if (dropWaterEmitter) dropWaterEmitter->Draw_Particles(viewer);
    if (particleCount <= 0 || !newest) return;
    PROFILE_SECTION("Draw_Particles");
    // Several templates draw nothing: one batch has one image and one blend mode.
    if (templates.count() != 1) return;
    if (owner->layer <= TDrawableObject::kLastWorldLayer &&
        owner->viewContext.layerBase <= TDrawableObject::kLastWorldLayer) {
        return;
    }
    TParticleTemplate* only = templateAt(0);
    if (!only) return;
    // Where positions land on the panel: the view's origin, and on a world layer the view's
    // tiles-to-pixels mapping (16 pixels a tile without a viewer).
    placement.setIdentity();
    if (viewer) {
        const RectI view = viewer->viewArea();
        placement.translate(view.x, view.y);
        if (!isScreenLayer(owner->layer)) placement.multiply(viewer->viewContext().viewTransform);
    } else if (!isScreenLayer(owner->layer)) {
        placement.scale(kPixelsPerTile);
    }
    drawBatch(only->values);
}

void TParticleEmitter::drawBatch(const TParticle& values) {
    if (!owner || values.image.isEmpty() || particleCount <= 0) return;
    const Point2I size = getImageSize(values.image);
    if (size.x <= 0 || size.y <= 0) return;
    const double tw = size.x, th = size.y;
    const bool world = !isScreenLayer(owner->layer);
    double ownerX = 0, ownerY = 0, ownerZ = 0;
    if (attachPosition) {
        ownerX = owner->getlocalx();
        ownerY = owner->getlocaly();
        ownerZ = owner->getz();
    }
    // The arrays only grow: a steady frame reuses them as they are.
    const size_t needed = static_cast<size_t>(particleCount) * kVerticesPerParticle;
    if (positions.size() < needed * 2) {
        positions.resize(needed * 2);
        textureCoordinates.resize(needed * 2);
        colours.resize(needed * 4);
    }
    size_t vertex = 0;
    TTransform2D turn, local;
    // What the batch may cover, from the panel's clip (nothing is drawn without a panel).
    TPanelInterface* panel = currentDrawingPanel();
    if (!panel) return;
    const RectD clip = panel->getClipRect();
    const TTransform2D* transform = getCurrentTransform();
    const double budget = kMaxParticleBatchCover * std::fmax(1.0, clip.width * clip.height);
    double covered = 0;
    TParticle* particle = firstInFront ? newest : oldest;
    for (; particle && vertex < needed; particle = firstInFront ? particle->older : particle->newer) {
        double x = static_cast<double>(particle->x) + ownerX;
        double y = static_cast<double>(particle->y) + ownerY;
        if (world) y -= static_cast<double>(particle->z) + ownerZ;
        placement.transformPoint(x, y);
        // A particle whose place is not a number is outside everything, so it is not drawn.
        if (!std::isfinite(x) || !std::isfinite(y)) continue;
        // Scaled and turned about the image's centre; on a screen whose y grows downward the
        // negative angle turns counterclockwise.
        const double cx = x + tw * 0.5, cy = y + th * 0.5;
        turn.setIdentity();
        turn.setRotationScale(static_cast<double>(particle->zoom) * particle->stretchX,
                              static_cast<double>(particle->zoom) * particle->stretchY,
                              -static_cast<double>(particle->rotation));
        local.setIdentity();
        local.translate(cx, cy);
        local.multiply(turn);
        local.translate(-cx, -cy);
        float corners[4][2] = {{float(x), float(y)},
                               {float(x + tw), float(y)},
                               {float(x + tw), float(y + th)},
                               {float(x), float(y + th)}};
        for (auto& corner : corners) local.transformPointF(corner[0], corner[1]);
        if (covered >= budget) break;
        covered += coveredPixels(corners, clip, transform);
        for (size_t k = 0; k < kVerticesPerParticle; ++k, ++vertex) {
            const float* corner = corners[kCornerOf[k]];
            positions[2 * vertex] = corner[0];
            positions[2 * vertex + 1] = corner[1];
            textureCoordinates[2 * vertex] = kCornerU[k];
            textureCoordinates[2 * vertex + 1] = kCornerV[k];
            float* colour = &colours[4 * vertex];
            colour[0] = particle->red;
            colour[1] = particle->green;
            colour[2] = particle->blue;
            colour[3] = particle->alpha;
        }
    }
    if (vertex == 0) return;
    Draw_TriangleBatch(values.image, values.mode, positions.data(), textureCoordinates.data(), colours.data(),
                       static_cast<int>(vertex));
}

RectF TParticleEmitter::getParticleBounds() {
    if (!owner) return {};
    const float ownerX = static_cast<float>(owner->getlocalx());
    const float ownerY = static_cast<float>(owner->getlocaly());
    RectF bounds{ownerX, ownerY, 0, 0};
    if (isScreenLayer(owner->layer)) return bounds;
    float left = ownerX, top = ownerY, right = ownerX, bottom = ownerY;
    float offsetX = 0, offsetY = 0, offsetZ = 0;
    if (attachPosition) {
        offsetX = ownerX;
        offsetY = ownerY;
        offsetZ = static_cast<float>(owner->getz());
    }
    // About ten particles spread over the list, and always the newest and the oldest.
    const double step = particleCount / 10.0;
    double counter = 0;
    for (TParticle* particle = newest; particle; particle = particle->older, counter += 1) {
        if (particle == newest || particle == oldest) {
            counter = 0;
        } else if (counter >= step) {
            counter -= step;
        } else {
            continue;
        }
        const float x = particle->x + offsetX;
        const float y = particle->y + offsetY - (particle->z + offsetZ);
        // A particle whose place is not a number lies nowhere.
        if (!std::isfinite(x) || !std::isfinite(y)) continue;
        const Point2I size = particlePixelSize(particle);
        left = std::fmin(left, x);
        top = std::fmin(top, y);
        right = std::fmax(right, x + static_cast<float>(size.x / kPixelsPerTile));
        bottom = std::fmax(bottom, y + static_cast<float>(size.y / kPixelsPerTile));
    }
    bounds = RectF{left, top, right - left, bottom - top};
    return bounds;
}

void TParticleEmitter::addDrawObjects(DrawContext* viewer) {
    if (dropEmitter && dropEmitter->owner) dropEmitter->addDrawObjects(viewer);
    if (dropWaterEmitter && dropWaterEmitter->owner) dropWaterEmitter->addDrawObjects(viewer);
}
