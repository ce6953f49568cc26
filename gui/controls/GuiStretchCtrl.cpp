#include "gui/controls/GuiStretchCtrl.h"

#include <algorithm>
#include <bit>

#include "base/CachedDowncast.h"
#include "base/THashList.h"
#include "client/SessionState.h"
#include "client/hooks.h"
#include "graphics/DrawOperations.h"
#include "graphics/DrawingStacks.h"
#include "graphics/ImageCache.h"
#include "gui/controls/GuiBitmapCtrl.h"
#include "player/TPlayer.h"

namespace {

int transformDepth() {
    const TList* stack = drawingTransformStack();
    return stack ? stack->count() : 0;
}

bool sameRect(const RectD& a, const RectD& b) {
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

// The scale about the control's corner; false when the stack was full and nothing was pushed,
// so that the caller pops only its own entry.
bool pushScale(Point2I offset, double sx, double sy) {
    const int depth = transformDepth();
    pushRotateScaleTransform(offset.x, offset.y, 0, sx, sy);
    return transformDepth() > depth;
}

}  // namespace

GuiStretchCtrl::GuiStretchCtrl(const TString& name) : GuiControl(name) {
    classTable = table();
    clientBounds.width = kDefaultClientWidth;
    clientBounds.height = kDefaultClientHeight;
}

GuiStretchCtrl::~GuiStretchCtrl() = default;

Point2I GuiStretchCtrl::requiredCacheSize() {
    return getClientExtent();
}

void GuiStretchCtrl::updateClientBounds() {}

bool GuiStretchCtrl::forceClipping() {
    return true;
}

bool GuiStretchCtrl::scaleFactors(double& sx, double& sy) const {
    if (clientBounds.width < 1 || clientBounds.height < 1 || bounds.width < 1 || bounds.height < 1)
        return false;
    sx = double(bounds.width) / clientBounds.width;
    sy = double(bounds.height) / clientBounds.height;
    return true;
}

// --- coordinates -------------------------------------------------------------------------------

Point2D GuiStretchCtrl::clientToGlobal(Point2D p, bool applyScale, bool scaleInsideRenderRootOnly) {
    // A control drawn through its cache draws its children unscaled into it: inside the render
    // root the virtual size is the cache's own.
    if (!applyScale || (scaleInsideRenderRootOnly && isRenderRoot())) {
        return localToGlobal(p, false, scaleInsideRenderRootOnly);
    }
    double sx = 0, sy = 0;
    const Point2D scaled = scaleFactors(sx, sy) ? Point2D{p.x * sx, p.y * sy} : Point2D{0, 0};
    return localToGlobal(scaled, true, scaleInsideRenderRootOnly);
}

Point2D GuiStretchCtrl::globalToClient(Point2D p, bool applyScale) {
    if (!applyScale) return globalToLocal(p, false);
    double sx = 0, sy = 0;
    if (!scaleFactors(sx, sy)) return {0, 0};
    const Point2D local = globalToLocal(p, true);
    return {local.x / sx, local.y / sy};
}

// --- drawing -----------------------------------------------------------------------------------

void GuiStretchCtrl::renderChildControls(Point2I offset) {
    if (childCount() == 0) return;
    if (isRenderRoot()) {
        GuiControl::renderChildControls(offset);
        return;
    }
    double sx = 0, sy = 0;
    if (!scaleFactors(sx, sy)) return;
    if (!fastchildrender) {
        renderChildrenNormal(offset, sx, sy);
        return;
    }
    const bool pushed = pushScale(offset, sx, sy);
    renderChildrenFast(offset);
    if (pushed) popTransform();
}

void GuiStretchCtrl::renderChildrenNormal(Point2I offset, double sx, double sy) {
    const RectD outer = Draw_GetClip();
    const bool pushed = pushScale(offset, sx, sy);

    // A world view among the children draws the player's view area: widened to the virtual
    // size while they draw, so it fills what the scale shrinks.
    TPlayer* player = cachedDowncast<TPlayer>(localPlayer());
    const bool widened = player != nullptr;
    const RectI view = widened ? player->viewArea() : RectI();
    if (widened) {
        const int width = std::max(view.width, saturateInt32(int64_t(offset.x) + clientBounds.width));
        const int height = std::max(view.height, saturateInt32(int64_t(offset.y) + clientBounds.height));
        player->setViewSize(width, height);
    }

    // The clip read inside the scaled space is the part of the children's space that shows.
    const RectD inner = Draw_GetClip();
    RectD applied = inner;
    // The count is read again after each child: drawing a child may change this list.
    for (int i = 0; i < childCount(); ++i) {
        GuiControl* child = childAt(i);
        if (!child || !child->visible || !child->awake) continue;
        const RectI& b = child->bounds;
        const Point2I p{saturateInt32(int64_t(offset.x) + b.x), saturateInt32(int64_t(offset.y) + b.y)};
        const double left = std::max<double>(p.x, inner.x);
        const double top = std::max<double>(p.y, inner.y);
        const double right = std::min<double>(double(p.x) + b.width, inner.x + inner.width);
        const double bottom = std::min<double>(double(p.y) + b.height, inner.y + inner.height);
        if (right - left <= 0 || bottom - top <= 0) continue;
        const RectD visiblePart{left, top, right - left, bottom - top};
        const RectD& wanted =
            child->cliptobounds && (clipchildren || child->forceClipping()) ? visiblePart : inner;
        if (!sameRect(wanted, applied)) {
            Draw_Clip(wanted.x, wanted.y, wanted.width, wanted.height);
            applied = wanted;
        }
        child->renderWithEffects(p);
    }

    if (widened) player->setViewSize(view.width, view.height);
    if (pushed) popTransform();
    if (!sameRect(applied, inner)) Draw_Clip(outer.x, outer.y, outer.width, outer.height);
}

void GuiStretchCtrl::groupFastChildren() {
    fastChildren_.clear();
    fastGroupOf_.clear();
    fastGroups_.clear();
    const int children = childCount();
    // Room for every child in its own group at half load.
    const size_t slots = std::bit_ceil(size_t(std::max(children, 8)) * 2);
    if (fastSlots_.size() != slots) fastSlots_.resize(slots);
    std::fill(fastSlots_.begin(), fastSlots_.end(), -1);
    const size_t mask = slots - 1;
    for (int i = 0; i < children; ++i) {
        GuiControl* child = childAt(i);
        if (!child || !child->visible || !child->awake) continue;
        auto* bitmap = dynamic_cast<GuiBitmapCtrl*>(child);
        // An image name that comes out empty (a bare folder) names no image either.
        if (!bitmap || bitmap->getImageName().isEmpty()) continue;
        const TString& name = bitmap->getImageName();
        const uint32_t hash = getNameHash(name);
        size_t slot = hash & mask;
        int group = -1;
        while (fastSlots_[slot] >= 0) {
            const FastGroup& g = fastGroups_[size_t(fastSlots_[slot])];
            if (g.hash == hash && (g.imageName->sharesBufferWith(name) || *g.imageName == name)) {
                group = fastSlots_[slot];
                break;
            }
            slot = (slot + 1) & mask;
        }
        if (group < 0) {
            group = int(fastGroups_.size());
            fastSlots_[slot] = group;
            fastGroups_.push_back(FastGroup{&name, hash, 0, 0});
        }
        ++fastGroups_[size_t(group)].count;
        fastChildren_.push_back(bitmap);
        fastGroupOf_.push_back(group);
    }
    // Each group's place in the order, then its children in child order.
    int first = 0;
    for (FastGroup& g : fastGroups_) {
        g.first = first;
        first += g.count;
        g.count = 0;
    }
    fastOrder_.resize(fastChildren_.size());
    for (size_t i = 0; i < fastChildren_.size(); ++i) {
        FastGroup& g = fastGroups_[size_t(fastGroupOf_[i])];
        fastOrder_[size_t(g.first + g.count++)] = fastChildren_[i];
    }
}

void GuiStretchCtrl::renderChildrenFast(Point2I offset) {
    groupFastChildren();
    for (const FastGroup& g : fastGroups_) {
        // The whole image over each child; an image not (yet) in the cache leaves its group out.
        const Point2I size = getImageSize(*g.imageName);
        if (size.x <= 0 || size.y <= 0) continue;
        const float u = float(size.x), v = float(size.y);
        fastVertices_.resize(size_t(g.count) * 12);
        fastTexturePoints_.resize(size_t(g.count) * 12);
        float* vertex = fastVertices_.data();
        float* point = fastTexturePoints_.data();
        for (int i = 0; i < g.count; ++i) {
            const RectI& b = fastOrder_[size_t(g.first + i)]->bounds;
            const float x = float(double(offset.x) + b.x), y = float(double(offset.y) + b.y);
            const float r = float(double(offset.x) + b.x + b.width),
                        d = float(double(offset.y) + b.y + b.height);
            const float corners[12] = {x, d, r, d, r, y, r, y, x, y, x, d};
            const float texture[12] = {0, v, u, v, u, 0, u, 0, 0, 0, 0, v};
            std::copy(corners, corners + 12, vertex);
            std::copy(texture, texture + 12, point);
            vertex += 12;
            point += 12;
        }
        Draw_Polygon(4, fastVertices_.data(), g.count * 6, *g.imageName, fastTexturePoints_.data());
    }
}

TKelnoVar* createGuiStretchCtrl(const TString& name) {
    return new GuiStretchCtrl(name);
}
