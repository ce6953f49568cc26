/*
 * Keeps the nested drawing transforms and colour transforms on two stacks that share the same
 * template code. Each push stores the product of the current top and the new value, so the top
 * entry alone describes everything in force and a pop simply uncovers the previous state. Entries
 * move between the stacks and a pool per type. getColorEffect reduces the top colour transform to
 * one colour and a blend mode.
 */
#include "graphics/DrawingStacks.h"

#include <cmath>

#include "base/TList.h"
#include "scriptlib/TColorTransform.h"
#include "scriptlib/TTransform2D.h"

namespace {

// Popped entries wait here for the next push, so that a frame pushing and popping an effect per
// control allocates nothing once the stacks have been as deep as the frame goes. A fixed array
// of pointers: the pool itself never allocates, and what lies in it stays reachable.
template <typename Entry>
class EntryPool {
public:
    // Hands ownership to the caller. A reused entry is overwritten whole, so nothing of its former
    // value survives.
    Entry* take(const Entry& value) {
        if (count_ > 0) {
            Entry* entry = free_[--count_];
            *entry = value;
            return entry;
        }
        return new Entry(value);
    }
    // Takes ownership: the caller must not use the entry afterwards, as it may be deleted here or
    // handed out by the next take.
    void give(Entry* entry) {
        if (!entry) return;
        if (count_ < kCapacity) {
            free_[count_++] = entry;
        } else {
            delete entry;
        }
    }

private:
    // Room for two full stacks: the installed lists and the ones an off-screen rendering swaps in.
    static constexpr int kCapacity = 2 * kMaxTransformDepth;
    Entry* free_[kCapacity] = {};
    int count_ = 0;
};

EntryPool<TTransform2D> transformPool;
EntryPool<TColorTransform> colourPool;

// Lets the stack templates below pick the pool that matches their entry type.
template <typename Entry>
EntryPool<Entry>& poolFor();
template <>
EntryPool<TTransform2D>& poolFor<TTransform2D>() {
    return transformPool;
}
template <>
EntryPool<TColorTransform>& poolFor<TColorTransform>() {
    return colourPool;
}

template <typename Entry>
Entry* topOf(TList* stack) {
    return stack && stack->count() > 0 ? static_cast<Entry*>(stack->get(stack->count() - 1)) : nullptr;
}

// Pushes top x value (value applied first), or value itself on an empty stack.
template <typename Entry>
bool pushOnto(TList* stack, const Entry& value) {
    // False means nothing was pushed, so the caller must not pair it with a pop, which would
    // remove someone else's entry.
    if (!stack || stack->count() >= kMaxTransformDepth) return false;
    Entry* entry;
    if (const Entry* top = topOf<Entry>(stack)) {
        // The top is copied and the copy multiplied, leaving the entry below untouched, so a pop
        // needs no inverse. Scaling by 2 and then by 3 stores 2 and 6, and popping brings back 2.
        entry = poolFor<Entry>().take(*top);
        entry->multiply(value);
    } else {
        entry = poolFor<Entry>().take(value);
    }
    stack->add(entry);
    return true;
}

template <typename Entry>
void popFrom(TList* stack) {
    if (!stack || stack->count() == 0) return;
    const int last = stack->count() - 1;
    poolFor<Entry>().give(static_cast<Entry*>(stack->get(last)));
    stack->removeLastKeepingArray();
}

template <typename Entry>
void clearStack(TList* stack) {
    if (!stack) return;
    // The entries go back to the pool before the list forgets their pointers.
    for (int i = 0; i < stack->count(); ++i) poolFor<Entry>().give(static_cast<Entry*>(stack->get(i)));
    stack->clear();
}

}  // namespace

// --- drawing transforms ---------------------------------------------------------------------

bool pushTransform(const TTransform2D& transform) {
    return pushOnto(drawingTransformStack(), transform);
}

void pushRotateScaleTransform(double centreX, double centreY, double angle, double scaleX, double scaleY) {
    TTransform2D transform;
    // Must come first, as the translation is computed from the matrix it sets. With centre (10,
    // 0), m00 = 2 and m01 = 0, tx is 10 - 20 = -10, so x = 10 maps to 2 * 10 - 10 = 10 and the
    // centre stays in place.
    transform.setRotationScale(scaleX, scaleY, angle);
    // translate(centre) x rotate-scale x translate(-centre)
    transform.tx = centreX - (transform.m00 * centreX + transform.m01 * centreY);
    transform.ty = centreY - (transform.m10 * centreX + transform.m11 * centreY);
    // The translation was written straight into the fields, so the flag is cleared by hand: code
    // such as curveView ignores a transform marked as identity.
    transform.identity = false;
    pushTransform(transform);
}

void pushTransformCopy(const TTransform2D* transform) {
    TTransform2D copy;
    // Null still pushes a default transform, so the caller's matching pop stays balanced.
    if (transform) {
        copy = *transform;
        copy.identity = false;
    }
    pushTransform(copy);
}

void popTransform() {
    popFrom<TTransform2D>(drawingTransformStack());
}

void clearTransforms() {
    clearStack<TTransform2D>(drawingTransformStack());
}

// --- colour transforms ----------------------------------------------------------------------

bool pushColorTransform(const TColorTransform& transform) {
    return pushOnto(colorTransformStack(), transform);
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

void clearColorTransforms() {
    clearStack<TColorTransform>(colorTransformStack());
}

void getColorEffect(float& red, float& green, float& blue, float& alpha, int& mode) {
    // These values are the answer when no colour transform is in force, and also the input that
    // apply changes in place below.
    red = green = blue = alpha = 1.0f;
    mode = 1;
    const TColorTransform* top = getCurrentColorTransform();
    if (!top) return;
    // One negative multiplier is enough to choose this branch, and then all four change sign. The
    // offsets stay as they are.
    if (top->redMultiplier < 0 || top->greenMultiplier < 0 || top->blueMultiplier < 0 ||
        top->alphaMultiplier < 0) {
        // Works on a copy because the stack entry is still needed for later pushes and reads.
        TColorTransform negated = *top;
        negated.redMultiplier = -negated.redMultiplier;
        negated.greenMultiplier = -negated.greenMultiplier;
        negated.blueMultiplier = -negated.blueMultiplier;
        negated.alphaMultiplier = -negated.alphaMultiplier;
        negated.apply(red, green, blue, alpha);
        // Mode 2 blends by colour alone, so alpha is folded into the colour. Multipliers of -1,
        // -1, -1 and -0.5 without offsets give 0.5 for each colour.
        red *= alpha;
        green *= alpha;
        blue *= alpha;
        mode = 2;
        return;
    }
    top->apply(red, green, blue, alpha);
    // Only a positive colour offset leaves mode 1; the alpha offset then merely chooses between 0
    // and 3.
    if (top->redOffset <= 0 && top->greenOffset <= 0 && top->blueOffset <= 0) return;
    mode = top->alphaOffset > 0 ? 0 : 3;
}
