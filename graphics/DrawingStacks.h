// The drawing-transform and colour-transform stacks: what is drawn is placed by the top
// TTransform2D (from the pushing code's coordinates to panel pixels) and coloured by the top
// TColorTransform. A push composes with the current top, so a child drawn inside a parent's
// transform is transformed by its own first and then by the parent's.
//
// Each stack is a TList of owned entries, at most 100 deep: a push beyond that is ignored, so
// the matching pop then takes the caller's parent entry (callers nesting deeper draw wrongly
// but safely). Both are reached through a replaceable list pointer: the GUI's effect renderer
// puts fresh lists in place around an off-screen rendering and restores the saved ones, and
// every operation acts on whichever list is installed (none installed: nothing happens).
// Popped and cleared entries are kept for later pushes (up to two full stacks' worth), so a
// frame that pushes and pops as deep as an earlier one allocates no entry.
// Game thread only.
#pragma once

#include "base/ColorF.h"
#include "base/TList.h"

class TColorTransform;
class TTransform2D;

constexpr int kMaxTransformDepth = 100;

// The installed stacks; replace the pointers to swap lists. Both start as empty lists, made on
// first use and kept for the whole process. Inline with the top look-ups below: every drawing
// operation asks for the top transform and colour.
inline TList*& drawingTransformStack() {
    static TList* stack = new TList;
    return stack;
}
inline TList*& colorTransformStack() {
    static TList* stack = new TList;
    return stack;
}

// --- drawing transforms ---------------------------------------------------------------------

// Pushes top x transform (the given one applied first), or a copy when the stack is empty;
// false (nothing pushed) when the stack is full.
bool pushTransform(const TTransform2D& transform);
// Rotates by angle (radians) and scales about the centre point.
void pushRotateScaleTransform(double centreX, double centreY, double angle, double scaleX, double scaleY);
// A copy with the identity flag cleared; null pushes the identity.
void pushTransformCopy(const TTransform2D* transform);
void popTransform();
// The top entry, or null.
inline TTransform2D* getCurrentTransform() {
    const TList* stack = drawingTransformStack();
    return stack && stack->count() > 0 ? static_cast<TTransform2D*>(stack->get(stack->count() - 1)) : nullptr;
}
inline bool hasTransform() {
    return getCurrentTransform() != nullptr;
}
void clearTransforms();

// --- colour transforms ----------------------------------------------------------------------

// Pushes top ∘ transform (the given one applied first), or a copy when the stack is empty;
// false (nothing pushed) when the stack is full.
bool pushColorTransform(const TColorTransform& transform);
// Pushes top ∘ the effect transform of (colour, mode) (TColorTransform::setColorEffect).
void pushColorEffect(const ColorF& colour, int mode);
// Eight doubles: multipliers red, green, blue, alpha, then the offsets; null pushes the identity.
void pushColorTransformFromDoubles(const double* values);
void popColorTransform();
inline TColorTransform* getCurrentColorTransform() {
    const TList* stack = colorTransformStack();
    return stack && stack->count() > 0 ? static_cast<TColorTransform*>(stack->get(stack->count() - 1))
                                       : nullptr;
}
void clearColorTransforms();

// The top colour transform turned back into a colour and an effect mode (0 to 3); white and
// mode 1 for an empty stack. Panels colour their shapes with it.
void getColorEffect(float& red, float& green, float& blue, float& alpha, int& mode);
