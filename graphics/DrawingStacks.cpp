#include "graphics/DrawingStacks.h"

#include <cmath>

#include "base/TList.h"
#include "scriptlib/TColorTransform.h"
#include "scriptlib/TTransform2D.h"

namespace {

template <typename Entry>
Entry* topOf(TList* stack) {
    return stack && stack->count() > 0 ? static_cast<Entry*>(stack->get(stack->count() - 1)) : nullptr;
}

template <typename Entry>
void popFrom(TList* stack) {
    if (!stack || stack->count() == 0) return;
    delete static_cast<Entry*>(stack->get(stack->count() - 1));
    stack->removeAt(stack->count() - 1);
}

template <typename Entry>
void clearStack(TList* stack) {
    if (!stack) return;
    for (int i = 0; i < stack->count(); ++i) delete static_cast<Entry*>(stack->get(i));
    stack->clear();
}

bool isFull(TList* stack) {
    return !stack || stack->count() >= kMaxTransformDepth;
}

}  // namespace

TList*& drawingTransformStack() {
    static TList* stack = new TList;  // the process-wide list; lives for the whole process
    return stack;
}

TList*& colorTransformStack() {
    static TList* stack = new TList;
    return stack;
}

// --- drawing transforms ---------------------------------------------------------------------

bool pushTransform(const TTransform2D& transform) {
    TList* stack = drawingTransformStack();
    if (isFull(stack)) return false;
    auto* entry = new TTransform2D(transform);
    if (const TTransform2D* top = topOf<TTransform2D>(stack)) {
        *entry = *top;
        entry->multiply(transform);
    }
    stack->add(entry);
    return true;
}

void pushRotateScaleTransform(double centreX, double centreY, double angle, double scaleX, double scaleY) {
    TTransform2D transform;
    transform.setRotationScale(scaleX, scaleY, angle);
    // translate(centre) x rotate-scale x translate(-centre)
    transform.tx = centreX - (transform.m00 * centreX + transform.m01 * centreY);
    transform.ty = centreY - (transform.m10 * centreX + transform.m11 * centreY);
    transform.identity = false;
    pushTransform(transform);
}

void pushTransformCopy(const TTransform2D* transform) {
    TTransform2D copy;
    if (transform) {
        copy = *transform;
        copy.identity = false;
    }
    pushTransform(copy);
}

void popTransform() {
    popFrom<TTransform2D>(drawingTransformStack());
}

TTransform2D* getCurrentTransform() {
    return topOf<TTransform2D>(drawingTransformStack());
}

bool hasTransform() {
    return getCurrentTransform() != nullptr;
}

void clearTransforms() {
    clearStack<TTransform2D>(drawingTransformStack());
}

// --- colour transforms ----------------------------------------------------------------------

bool pushColorTransform(const TColorTransform& transform) {
    TList* stack = colorTransformStack();
    if (isFull(stack)) return false;
    auto* entry = new TColorTransform(transform);
    if (const TColorTransform* top = topOf<TColorTransform>(stack)) {
        *entry = *top;
        entry->multiply(transform);
    }
    stack->add(entry);
    return true;
}

void pushColorEffect(const ColorF& colour, int mode) {
    TColorTransform effect;
    effect.setColorEffect(colour, mode);
    pushColorTransform(effect);
}

void pushColorTransformFromDoubles(const double* values) {
    TColorTransform transform;
    if (values) transform.setFromDoubles(values);
    pushColorTransform(transform);
}

void popColorTransform() {
    popFrom<TColorTransform>(colorTransformStack());
}

TColorTransform* getCurrentColorTransform() {
    return topOf<TColorTransform>(colorTransformStack());
}

void clearColorTransforms() {
    clearStack<TColorTransform>(colorTransformStack());
}

void getColorEffect(float& red, float& green, float& blue, float& alpha, int& mode) {
    red = green = blue = alpha = 1.0f;
    mode = 1;
    const TColorTransform* top = getCurrentColorTransform();
    if (!top) return;
    if (top->redMultiplier < 0 || top->greenMultiplier < 0 || top->blueMultiplier < 0 || top->alphaMultiplier < 0) {
        TColorTransform negated = *top;
        negated.redMultiplier = -negated.redMultiplier;
        negated.greenMultiplier = -negated.greenMultiplier;
        negated.blueMultiplier = -negated.blueMultiplier;
        negated.alphaMultiplier = -negated.alphaMultiplier;
        negated.apply(red, green, blue, alpha);
        red *= alpha;
        green *= alpha;
        blue *= alpha;
        mode = 2;
        return;
    }
    top->apply(red, green, blue, alpha);
    if (top->redOffset <= 0 && top->greenOffset <= 0 && top->blueOffset <= 0) return;
    mode = top->alphaOffset > 0 ? 0 : 3;
}
