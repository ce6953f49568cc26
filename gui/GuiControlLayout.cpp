// GuiControl: placing and sizing, sizing modes, the client area, coordinate conversions and the
// hit geometry. Every sum or product of positions and extents is formed in 64 bits (products of
// two such sums in 128) and saturated back to 32.
#include <algorithm>

#include "gui/GuiCanvas.h"
#include "gui/GuiControl.h"

namespace {

// a * b / c, truncated towards zero, saturated; c must not be 0.
int32_t scaleSaturated(int64_t a, int64_t b, int64_t c) {
    // A position plus an extent can need more than 32 bits, and its product with a parent extent
    // more than 64, hence the wide type. The result is clamped before it is narrowed, as a plain
    // cast would drop the high bits.
    const __int128 product = static_cast<__int128>(a) * b;
    const __int128 quotient = product / c;
    if (quotient > INT32_MAX) return INT32_MAX;
    if (quotient < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(quotient);
}

// Applies one axis of the sizing modes; false leaves the axis as it is.
void sizeAxis(int mode, int32_t& pos, int32_t& ext, int32_t oldParent, int32_t newParent) {
    const int64_t delta = int64_t(newParent) - oldParent;
    switch (mode) {
        case 1:
            // Mode 1 keeps the near edge in place and lets the extent absorb the whole change.
            ext = saturateInt32(ext + delta);
            break;
        case 2:
            // Mode 2 keeps the extent and the distance to the parent's far edge.
            pos = saturateInt32(pos + delta);
            break;
        case 3:
            // An arithmetic shift: an odd negative difference goes to the next lower integer.
            pos = saturateInt32((int64_t(newParent) - ext) >> 1);
            break;
        case 4: {
            // From an old extent of 0 there is nothing to scale by: the axis stays.
            if (oldParent == 0) break;
            // Both edges are scaled and the extent is taken from their difference, so two
            // neighbours that share an edge still meet after truncation. When a parent grows from
            // 100 to 150, a child at 25 with extent 25 goes to 37 with its end at 75, giving 38,
            // and a neighbour at 50 starts at 75.
            const int32_t newPos = scaleSaturated(pos, newParent, oldParent);
            const int32_t newEnd = scaleSaturated(int64_t(pos) + ext, newParent, oldParent);
            pos = newPos;
            ext = saturateInt32(int64_t(newEnd) - newPos);
            break;
        }
        default:
            break;
    }
}

}  // namespace

void GuiControl::resize(Point2I position, Point2I extent) {
    // The old values are saved before anything changes, since the later steps compare against
    // them.
    const Point2I oldPosition = getPosition();
    const Point2I oldExtent = getExtent();
    const Point2I oldClient = getClientExtent();
    dirty = true;
    // The minimum must be read while bounds and clientBounds still belong together, because
    // getMinExtent adds their difference.
    const Point2I minimum = getMinExtent();
    bounds.x = position.x;
    bounds.y = position.y;
    bounds.width = std::max(extent.x, minimum.x);
    bounds.height = std::max(extent.y, minimum.y);
    updateClientBounds();
    const Point2I newClient = getClientExtent();
    // Children are laid out before the parent and the event handlers hear of the change, so those
    // see a finished layout. A pure move skips this step, since child positions are relative to
    // this control.
    if (newClient.x != oldClient.x || newClient.y != oldClient.y) resizeChildren(oldClient, newClient);
    if (parentControl) parentControl->childResized(this);
    dirty = true;
    if (position.x != oldPosition.x || position.y != oldPosition.y) {
        triggerEvent("onMove", "ii", position.x, position.y);
        positionChanged();
    }
    // The requested numbers, before the minimum: a request below it still reports itself.
    if (extent.x != oldExtent.x || extent.y != oldExtent.y)
        triggerEvent("onResize", "ii", extent.x, extent.y);
}

void GuiControl::resizeChildren(Point2I oldExtent, Point2I newExtent) {
    for (int i = 0; i < childCount(); ++i) {
        if (GuiControl* child = childAt(i)) child->parentResized(oldExtent, newExtent);
    }
}

void GuiControl::childResized(GuiControl*) {}

void GuiControl::parentResized(Point2I oldExtent, Point2I newExtent) {
    int32_t x = bounds.x;
    int32_t y = bounds.y;
    int32_t w = bounds.width;
    int32_t h = bounds.height;
    sizeAxis(horizSizing, x, w, oldExtent.x, newExtent.x);
    sizeAxis(vertSizing, y, h, oldExtent.y, newExtent.y);
    // Without a change there must be no resize, as it would mark the control dirty and report to
    // the parent. When there is one, resize passes it on to the next level of children.
    if (x == bounds.x && y == bounds.y && w == bounds.width && h == bounds.height) return;
    resize({x, y}, {w, h});
}

void GuiControl::positionChanged() {
    for (int i = 0; i < childCount(); ++i) {
        if (GuiControl* child = childAt(i)) child->positionChanged();
    }
}

void GuiControl::updateClientBounds() {
    // By default the client area is the whole control. The rectangle is in the control's own
    // coordinates, so its corner is 0,0 and not the position in bounds.
    clientBounds = {0, 0, bounds.width, bounds.height};
}

void GuiControl::refreshClientBounds() {
    // Serves a client area that changes while the bounds stay the same: the children are laid out
    // again, but neither the parent nor an event handler is told.
    const Point2I oldClient = getClientExtent();
    updateClientBounds();
    const Point2I newClient = getClientExtent();
    if (newClient.x != oldClient.x || newClient.y != oldClient.y) resizeChildren(oldClient, newClient);
}

Point2I GuiControl::getMinExtent() {
    Point2I result = minExtent;
    const Point2I client = getClientExtent();
    for (int i = 0; i < childCount(); ++i) {
        GuiControl* child = childAt(i);
        // Sleeping children do not hold the size up. The others ask their own children in turn
        // through getRequiredParentExtent, so the minimum reflects the awake part of the tree.
        if (!child || !child->awake) continue;
        const Point2I needed = child->getRequiredParentExtent(client);
        result.x = std::max(result.x, needed.x);
        result.y = std::max(result.y, needed.y);
    }
    // The children's needs are in client size, so the frame around the client area is added. With
    // bounds 200 wide, a client area of 190 and a need of 100, the result is 110.
    result.x = saturateInt32(int64_t(result.x) + bounds.width - clientBounds.width);
    result.y = saturateInt32(int64_t(result.y) + bounds.height - clientBounds.height);
    return result;
}

void GuiControl::setMinExtent(Point2I extent) {
    minExtent = extent;
}

Point2I GuiControl::getRequiredParentExtent(Point2I parentClientExtent) {
    const Point2I m = getMinExtent();
    Point2I result;
    switch (horizSizing) {
        case 1:
            result.x = saturateInt32(int64_t(bounds.x) + m.x);
            break;
        case 2:
            // A control tied to the far edge lets the parent shrink until its position reaches 0.
            // With a client width of 300 and x = 120 the parent may go down to 180; a negative x
            // leaves no room to shrink.
            result.x = saturateInt32(int64_t(parentClientExtent.x) - std::max(bounds.x, 0));
            break;
        case 3:
        case 4:
            result.x = m.x;
            break;
        default:
            // The remaining modes ask nothing of the parent, and the axis stays at its initial
            // value.
            break;
    }
    switch (vertSizing) {
        case 1:
            result.y = saturateInt32(int64_t(bounds.y) + m.y);
            break;
        case 2:
            result.y = saturateInt32(int64_t(parentClientExtent.y) - std::max(bounds.y, 0));
            break;
        case 3:
        case 4:
            result.y = m.y;
            break;
        default:
            break;
    }
    return result;
}

void GuiControl::setSizing(int horizontal, int vertical) {
    horizSizing = horizontal;
    vertSizing = vertical;
}

// --- coordinates -------------------------------------------------------------------------------

Point2D GuiControl::globalToLocal(Point2D p, bool applyScale) {
    // The recursion climbs to the root first and then takes off one offset per level on the way
    // back, so the cost grows with the depth of the tree.
    Point2D base = parentControl ? parentControl->globalToClient(p, applyScale) : p;
    return {base.x - bounds.x, base.y - bounds.y};
}

Point2D GuiControl::globalToClient(Point2D p, bool applyScale) {
    return globalToLocal({p.x - clientBounds.x, p.y - clientBounds.y}, applyScale);
}

Point2D GuiControl::localToGlobal(Point2D p, bool applyScale, bool scaleInsideRenderRootOnly) {
    const Point2D q{p.x + bounds.x, p.y + bounds.y};
    if (!parentControl) return q;
    return parentControl->clientToGlobal(q, applyScale, scaleInsideRenderRootOnly);
}

Point2D GuiControl::clientToGlobal(Point2D p, bool applyScale, bool scaleInsideRenderRootOnly) {
    return localToGlobal({p.x + clientBounds.x, p.y + clientBounds.y}, applyScale, scaleInsideRenderRootOnly);
}

bool GuiControl::pointInControl(Point2I global) {
    const Point2D l = globalToLocal({double(global.x), double(global.y)}, true);
    // The near edges belong to the control and the far ones do not: with a width of 100, x = 0 and
    // x = 99.5 are inside and x = 100 is not. Adjoining controls therefore do not both claim their
    // shared edge.
    return l.x >= 0 && l.x < bounds.width && l.y >= 0 && l.y < bounds.height;
}

bool GuiControl::overlapsRect(RectI global) {
    const Point2D a = globalToLocal({double(global.x), double(global.y)}, true);
    // Both corners are converted, as a scale on the way changes the size as well as the position.
    // Rectangles that merely touch do not overlap.
    const Point2D b =
        globalToLocal({double(global.x) + global.width, double(global.y) + global.height}, true);
    const double left = std::max(a.x, 0.0);
    const double top = std::max(a.y, 0.0);
    const double right = std::min(double(bounds.width), a.x + (b.x - a.x));
    const double bottom = std::min(double(bounds.height), a.y + (b.y - a.y));
    return right - left > 0 && bottom - top > 0;
}

int GuiControl::distanceToPoint(Point2I global) {
    const Point2D l = globalToLocal({double(global.x), double(global.y)}, true);
    const int64_t lx = truncateToInt32(l.x);
    const int64_t ly = truncateToInt32(l.y);
    // The distance is the horizontal plus the vertical overshoot, and 0 inside. For a control of
    // 100 by 40 and the local point 110,-5 the overshoots are 10 and 5, which makes 15.
    const int64_t dx = std::max(-lx, lx - bounds.width);
    const int64_t dy = std::max(-ly, ly - bounds.height);
    return saturateInt32(std::max<int64_t>(dx, 0) + std::max<int64_t>(dy, 0));
}

bool GuiControl::isPointerOver() {
    GuiCanvas* root = getRootCanvas();
    if (!root) return false;
    // This is a pure rectangle test for pointer 0: it does not ask whether the control is visible
    // or covered by another.
    const Point2D g = localToGlobal({0, 0}, true, false);
    const Point2I p = root->getPointerPosition(0);
    return g.x <= p.x && p.x < g.x + bounds.width && g.y <= p.y && p.y < g.y + bounds.height;
}

GuiControl* GuiControl::findControlInRect(RectI global) {
    if (!visible || !awake || !active) return nullptr;
    GuiCanvas* root = getRootCanvas();
    if (!getRoot() || (root && root->isHintControl(this))) return nullptr;
    // Children are searched only if the rectangle reaches into this control, so a child sticking
    // out of its parent is not found through the part outside. Later siblings are tried first, and
    // the deepest match on that path is returned.
    if (!overlapsRect(global)) return nullptr;
    for (int i = childCount() - 1; i >= 0; --i) {
        GuiControl* child = childAt(i);
        if (!child) continue;
        if (GuiControl* found = child->findControlInRect(global)) return found;
    }
    return this;
}
