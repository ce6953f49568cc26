/*
 * Keeps the position, height and layer of a drawable and turns them into dirty areas, sort keys
 * and screen pixels. The base class draws nothing and covers no area; subclasses override the
 * virtual operations, which the shared code here calls. Sorting and drawing read state stored in
 * the object beforehand, namely the view context and the own transforms. World layers pass through
 * a view transform, while screen layers are already in pixels, so the calculations branch on
 * isWorldLayer.
 */
#include "anim/TDrawableObject.h"

#include <cmath>

#include "anim/hooks.h"
#include "base/CachedDowncast.h"
#include "base/MathUtil.h"
#include "client/SessionState.h"
#include "graphics/DrawingStacks.h"
#include "graphics/FrameTime.h"
#include "script/ScriptConversions.h"
#include "scriptlib/TColorTransform.h"

TDrawableObject::TDrawableObject() : TKelnoVar(TString()) {
    initDrawable();
}

TDrawableObject::TDrawableObject(const TString& name) : TKelnoVar(name) {
    initDrawable();
}

void TDrawableObject::initDrawable() {
    objectKind = objectNative;
    valueKind = valueObject;
    // A subclass constructor body runs after this and can put its own table here, as TKaniObject
    // does.
    classTable = table();
}

// Defined here because the header only forward-declares TColorTransform, and unique_ptr needs the
// complete type to delete it.
TDrawableObject::~TDrawableObject() = default;

// --- virtual operations --------------------------------------------------------------------

Point2F TDrawableObject::getOrderPoint() {
    return {};
}

void TDrawableObject::addDrawObjects(DrawContext*) {}

void TDrawableObject::draw(DrawContext*) {}

double TDrawableObject::getlocalx() {
    return localx;
}

void TDrawableObject::setlocalx(double value) {
    if (value == localx) return;
    // Marks the area being left, so it must run before the store; the second call marks the area
    // entered.
    repaint();
    localx = value;
    repaint();
}

double TDrawableObject::getlocaly() {
    return localy;
}

void TDrawableObject::setlocaly(double value) {
    if (value == localy) return;
    repaint();
    localy = value;
    repaint();
}

double TDrawableObject::getz() {
    return z;
}

void TDrawableObject::setz(double value) {
    if (value == z) return;
    repaint();
    z = value;
    repaint();
}

Point2I TDrawableObject::getScreenPos(DrawContext* viewer) {
    return viewerScreenPos(viewer, this, getlocalx(), getlocaly(), true);
}

Point2I TDrawableObject::getScreenCenter(DrawContext* viewer) {
    return getScreenPos(viewer);
}

void TDrawableObject::checkFreeResources() {}

RectF TDrawableObject::getVisibleRectangle() {
    // Zero width and height make repaintArea return without marking anything.
    return {};
}

void TDrawableObject::repaint() {
    // Checked first so that no rectangle is worked out when there is no player whose view could
    // show it.
    if (!localPlayer()) return;
    repaintArea(getVisibleRectangle());
}

void TDrawableObject::repaintArea(const RectF& visible) {
    DrawContext* view = animViews().ownView();
    if (!view) return;
    double x = visible.x;
    double y = visible.y;
    double width = visible.width;
    double height = visible.height;
    // A world object listed inside a screen context (a show-image) is known only in pixels.
    const bool inScreenContext =
        isWorldLayer() && viewContextCopied && viewContext.layerBase > kLastWorldLayer;
    if (inScreenContext) {
        // Both corners are transformed and the size is taken from their difference, so scaling
        // reaches it too: at 16 pixels per tile, x 2 and width 3 become 32 and 80, giving width
        // 48.
        double right = x + width;
        double bottom = y + height;
        viewContext.viewTransform.transformPoint(x, y);
        viewContext.viewTransform.transformPoint(right, bottom);
        width = right - x;
        height = bottom - y;
    }
    // Written so that NaN sizes repaint nothing as well.
    if (!(width > 0) || !(height > 0)) return;
    const RectD rect{x, y, width, height};
    if (!isWorldLayer() || inScreenContext) {
        view->repaintScreenRect(rect);
    } else {
        view->repaintLevelRect(rect);
    }
}

// --- drawing -----------------------------------------------------------------------------------

void TDrawableObject::updateSortKey() {
    const Point2F point = getOrderPoint();
    sortKeyX = point.x;
    sortKeyY = point.y;
    // In double: a layer and a layer base near the ends of the int range must not wrap.
    double sortLayer = layer;
    if (isWorldLayer()) {
        // Brings the world position into the viewer's pixels, the unit that screen layers already
        // use.
        viewContext.viewTransform.transformPoint(sortKeyX, sortKeyY);
        sortLayer += viewContext.layerBase;
    }
    // The layer outweighs y: layer 1 at y 320 gives 100320 and sorts after layer 0 at y 900. A
    // world object of layer 0 under layer base 10 gets 1000000 plus y, level with screen layer 10.
    sortKeyY += sortLayer * kLayerSortStep;
    sortKeyZ = getz();
}

void TDrawableObject::drawTransformed(DrawContext* viewer) {
    // A full stack refuses a push; popping then would take the caller's entry instead.
    const bool pushedTransform = ownTransform && pushTransform(*ownTransform);
    const bool pushedColor = ownColorTransform && pushColorTransform(*ownColorTransform);
    // Stamped before the call, so draw already sees the current frame's time.
    lastDrawTime = frameTime;
    draw(viewer);
    if (pushedColor) popColorTransform();
    if (pushedTransform) popTransform();
}

void TDrawableObject::setOwnTransform(const TTransform2D* transform) {
    if (!transform) return;
    if (!ownTransform) ownTransform = std::make_unique<TTransform2D>();
    *ownTransform = *transform;
}

void TDrawableObject::setOwnColorTransform(const TColorTransform* transform) {
    if (!transform) return;
    if (!ownColorTransform) ownColorTransform = std::make_unique<TColorTransform>();
    *ownColorTransform = *transform;
}

void TDrawableObject::clearOwnTransform() {
    // Frees the record, so drawTransformed pushes nothing until a transform is set again.
    ownTransform.reset();
}

void TDrawableObject::clearOwnColorTransform() {
    ownColorTransform.reset();
}

// --- layers ----------------------------------------------------------------------------------

int32_t TDrawableObject::scriptLayerOf(int32_t internalLayer) {
    if (internalLayer == 8) return 3;
    // Code 10 becomes 4. Codes 2 to 7 and 9 have no script number of their own: 2 falls through to
    // 3, just as 8 does.
    if (internalLayer > kLastWorldLayer) return internalLayer - 6;
    return internalLayer + 1;
}

int32_t TDrawableObject::internalLayerOf(int32_t scriptLayer) {
    switch (scriptLayer) {
        case 0:
            return -1;
        case 1:
            return 0;
        case 2:
            return 1;
        case 3:
            return 8;
        default:
            // The sum is made in 64 bits, so a script layer near the int maximum saturates instead
            // of overflowing.
            return saturateInt64ToInt32(static_cast<int64_t>(scriptLayer) + 6);
    }
}

void TDrawableObject::setScriptLayer(int32_t scriptLayer) {
    // Without this check a negative number would reach the default case, where -1 becomes code 5.
    if (scriptLayer < 0) return;
    layer = internalLayerOf(scriptLayer);
}

// --- the viewer ------------------------------------------------------------------------------

TViewContext viewContextOf(DrawContext* viewer) {
    if (viewer) return viewer->viewContext();
    TViewContext context;
    // Layer base 0 marks a world context; the record's own default would count as a screen
    // context.
    context.layerBase = 0;
    return context;
}

Point2I viewerScreenPos(DrawContext* viewer, TDrawableObject* object, double x, double y, bool subtractZ) {
    if (!viewer || !object) return {};
    if (object->isWorldLayer()) {
        // Height is in tiles like y, so it is subtracted before the transform scales both.
        if (subtractZ) y -= object->getz();
        viewContextOf(viewer).viewTransform.transformPoint(x, y);
    }
    // scriptNumberToInt floors after the 0.0001 bias and saturates (NaN reads as 0).
    const Point2I origin = viewer->viewOrigin();
    // Rounding comes before the origin is added: x 47.99995 rounds to 48, and an origin of 10
    // makes it 58.
    return {saturateInt64ToInt32(static_cast<int64_t>(scriptNumberToInt(x)) + origin.x),
            saturateInt64ToInt32(static_cast<int64_t>(scriptNumberToInt(y)) + origin.y)};
}

TDrawableObject* asDrawableObject(TKelnoVar* object) {
    return cachedDowncast<TDrawableObject>(object);
}
