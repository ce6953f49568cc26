/*
 * Holds a multiplier and an offset for each colour channel, fills them from colours, arrays or
 * text, and runs drawn colours through them. Transforms can be chained with multiply, which folds
 * two into one so that drawing still costs one multiplication and one addition per channel. The
 * text form carries the multipliers alone, so offsets are lost when a transform is formatted and
 * parsed into a new one.
 */
#include "scriptlib/TColorTransform.h"

#include "base/MathUtil.h"
#include "base/TStringList.h"

namespace {

// NaN passes through as it is; the drawing code converts channels with the saturating rule.
template <typename T>
T clamp(T value, T low, T high) {
    return value < low ? low : value > high ? high : value;
}

float nonZero(float value) {
    return value == 0.0f ? 0.001f : value;
}

// Clamping follows the division: "51" gives 0.2, "300" gives 1 and "-5" gives 0.
float byteValue(const TStringList& values, int index) {
    return clamp(narrowToFloat(values.at(index).toDouble()) / 255.0f, 0.0f, 1.0f);
}

}  // namespace

void TColorTransform::setColorEffect(const ColorF& colour, int mode) {
    // Cleared before the mode is looked at, so an unknown mode leaves the eight values as they
    // were but lets apply use them.
    identity = false;
    const float r = colour.r, g = colour.g, b = colour.b, a = colour.a;
    auto set = [this](float rm, float gm, float bm, float am, float ro, float go, float bo, float ao) {
        redMultiplier = rm;
        greenMultiplier = gm;
        blueMultiplier = bm;
        alphaMultiplier = am;
        redOffset = ro;
        greenOffset = go;
        blueOffset = bo;
        alphaOffset = ao;
    };
    switch (mode) {
        case 0:
            // With zero multipliers the drawn colour drops out and the offsets alone remain: (1,
            // 0, 0, 0.5) turns every pixel into half-transparent red. An alpha of exactly 0 or 1
            // takes the other branch.
            if (a > 0.0f && a < 1.0f) {
                set(0, 0, 0, 0, r, g, b, a);
            } else {
                set(r, g, b, a, 0, 0, 0, 0);
            }
            break;
        case 1:
            set(r, g, b, a, 0, 0, 0, 0);
            break;
        case 2:
            set(-r, -g, -b, -a, 0, 0, 0, 0);
            break;
        // Keeps the drawn shape but not its colours: the colour (0.2, 0, 1, 0.5) over a drawn
        // alpha of 0.8 gives (0.2, 0.001, 1, 0.4).
        case 3:
            set(0, 0, 0, a, nonZero(r), nonZero(g), nonZero(b), 0);
            break;
        default:
            break;
    }
}

void TColorTransform::setFromColorI(const ColorI& colour) {
    redMultiplier = colour.r / 255.0f;
    greenMultiplier = colour.g / 255.0f;
    blueMultiplier = colour.b / 255.0f;
    alphaMultiplier = colour.a / 255.0f;
    redOffset = greenOffset = blueOffset = alphaOffset = 0.0f;
    identity = false;
}

void TColorTransform::setFromDoubles(const double* values) {
    if (!values) return;
    // The array's order differs from the declaration order, where each multiplier is followed by
    // its offset, so a block copy would mix the two up.
    redMultiplier = narrowToFloat(values[0]);
    greenMultiplier = narrowToFloat(values[1]);
    blueMultiplier = narrowToFloat(values[2]);
    alphaMultiplier = narrowToFloat(values[3]);
    redOffset = narrowToFloat(values[4]);
    greenOffset = narrowToFloat(values[5]);
    blueOffset = narrowToFloat(values[6]);
    alphaOffset = narrowToFloat(values[7]);
    identity = false;
}

void TColorTransform::multiply(const TColorTransform& other) {
    // The copy keeps the right-hand values intact when a transform is multiplied by itself.
    const TColorTransform b = other;
    auto combine = [](float& multiplier, float& offset, float otherMultiplier, float otherOffset) {
        // The offset comes first because it needs the multiplier's old value. A pair (0.5, offset
        // 0.1) combined with (0.5, offset 0.4) gives offset 0.3 and multiplier 0.25, so 1 becomes
        // 0.55, as it does in two steps.
        offset = clamp(multiplier * otherOffset + offset, -1.0f, 1.0f);
        multiplier = clamp(multiplier * otherMultiplier, -1.0f, 1.0f);
    };
    combine(redMultiplier, redOffset, b.redMultiplier, b.redOffset);
    combine(greenMultiplier, greenOffset, b.greenMultiplier, b.greenOffset);
    combine(blueMultiplier, blueOffset, b.blueMultiplier, b.blueOffset);
    combine(alphaMultiplier, alphaOffset, b.alphaMultiplier, b.alphaOffset);
    identity = false;
}

void TColorTransform::apply(float& r, float& g, float& b, float& a) const {
    // This also skips the clamp, so values outside 0 to 1 pass through an identity transform
    // unchanged.
    if (identity) return;
    r = clamp(r * redMultiplier + redOffset, 0.0f, 1.0f);
    g = clamp(g * greenMultiplier + greenOffset, 0.0f, 1.0f);
    b = clamp(b * blueMultiplier + blueOffset, 0.0f, 1.0f);
    a = clamp(a * alphaMultiplier + alphaOffset, 0.0f, 1.0f);
}

void TColorTransform::applyDouble(double& r, double& g, double& b, double& a) const {
    if (identity) return;
    // The factors are widened before the product, so the arithmetic and the result stay in double
    // precision.
    r = clamp(r * double(redMultiplier) + double(redOffset), 0.0, 1.0);
    g = clamp(g * double(greenMultiplier) + double(greenOffset), 0.0, 1.0);
    b = clamp(b * double(blueMultiplier) + double(blueOffset), 0.0, 1.0);
    a = clamp(a * double(alphaMultiplier) + double(alphaOffset), 0.0, 1.0);
}

void parseColorTransform(const TString& text, TColorTransform& out) {
    TStringList values;
    values.tokenize(text, " ,");
    out.redMultiplier = byteValue(values, 0);
    out.greenMultiplier = byteValue(values, 1);
    out.blueMultiplier = byteValue(values, 2);
    out.alphaMultiplier = values.count() >= 4 ? byteValue(values, 3) : 1.0f;
    out.identity = false;
}

TString formatColorTransform(const TColorTransform& transform) {
    auto byte = [](float multiplier) { return saturateToInt32(static_cast<double>(multiplier * 255.0f)); };
    TString text;
    text += byte(transform.redMultiplier);
    text += ',';
    text += byte(transform.greenMultiplier);
    text += ',';
    text += byte(transform.blueMultiplier);
    // parseColorTransform reads a text of three values as alpha 1, so an alpha of 1 can be left
    // out without changing its meaning.
    if (transform.alphaMultiplier < 1.0f) {
        text += ',';
        text += byte(transform.alphaMultiplier);
    }
    return text;
}
