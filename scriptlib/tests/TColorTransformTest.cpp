/*
 * Checks a colour transform that multiplies the four channels, adds offsets and clamps the result.
 * An identity flag stands above the numbers: while it is set, applying the transform returns the
 * input as it came. The setters clear that flag, but a direct write to a field does not, so tests
 * that fill in fields by hand clear it themselves. Modes, composition, setters and the text form
 * are checked in turn.
 */
#include <gtest/gtest.h>

#include <vector>

#include "scriptlib/TColorTransform.h"
#include "testing/StringHelpers.h"

using testing_support::bytes;

namespace {

struct Rgba {
    float r, g, b, a;
};

// The transform changes its arguments in place; taking the colour by value leaves the caller's
// constant intact for the next case.
Rgba applied(const TColorTransform& t, Rgba c) {
    t.apply(c.r, c.g, c.b, c.a);
    return c;
}

void expectRgba(const Rgba& actual, const Rgba& expected, const char* name) {
    EXPECT_FLOAT_EQ(actual.r, expected.r) << name;
    EXPECT_FLOAT_EQ(actual.g, expected.g) << name;
    EXPECT_FLOAT_EQ(actual.b, expected.b) << name;
    EXPECT_FLOAT_EQ(actual.a, expected.a) << name;
}

}  // namespace

TEST(TColorTransform, EffectModesOnWhiteAndBlack) {
    struct Case {
        const char* name;
        ColorF colour;
        int mode;
        Rgba white, black;
    };
    const Rgba white = {1, 1, 1, 1};
    const Rgba black = {0, 0, 0, 1};
    const std::vector<Case> cases = {
        {"0 translucent replaces", {1, 0, 0, 0.5f}, 0, {1, 0, 0, 0.5f}, {1, 0, 0, 0.5f}},
        {"0 opaque multiplies", {1, 0, 0, 1}, 0, {1, 0, 0, 1}, {0, 0, 0, 1}},
        {"1 tints and fades", {0.5f, 1, 0.25f, 0.5f}, 1, {0.5f, 1, 0.25f, 0.5f}, {0, 0, 0, 0.5f}},
        {"2 negates", {0.5f, 1, 0.25f, 1}, 2, {0, 0, 0, 0}, {0, 0, 0, 0}},
        {"3 recolours, zero as 0.001",
         {0, 0, 0, 0.5f},
         3,
         {0.001f, 0.001f, 0.001f, 0.5f},
         {0.001f, 0.001f, 0.001f, 0.5f}},
    };
    // Black shows the colour offsets alone and white shows multiplier plus offset, so the pair
    // tells replacing from multiplying. In mode 0 the alpha of the effect colour decides: 0.5
    // gives red for both inputs, while 1 leaves black black. Both inputs have alpha 1, so for
    // alpha just the sum is seen.
    for (const Case& c : cases) {
        TColorTransform t;
        t.setColorEffect(c.colour, c.mode);
        EXPECT_FALSE(t.identity) << c.name;
        expectRgba(applied(t, white), c.white, c.name);
        expectRgba(applied(t, black), c.black, c.name);
    }

    TColorTransform unknown;
    unknown.redMultiplier = 0.5f;
    // Mode 7 matches none of the handled ones, so the multiplier set by hand survives, yet from
    // now on it takes effect because the flag is gone.
    unknown.setColorEffect({0, 0, 0, 0}, 7);
    EXPECT_FALSE(unknown.identity);
    EXPECT_EQ(unknown.redMultiplier, 0.5f) << "an unknown mode only clears the flag";
}

TEST(TColorTransform, IdentitySkipsWorkAndChannelsClamp) {
    TColorTransform t;
    t.redOffset = 0.5f;  // ignored while the flag is set
    expectRgba(applied(t, {0.8f, 0.2f, 0.3f, 0.4f}), {0.8f, 0.2f, 0.3f, 0.4f}, "identity");

    t.identity = false;
    // With the flag cleared the same offset counts: 0.8 + 0.5 = 1.3, cut to 1.
    expectRgba(applied(t, {0.8f, 0.2f, 0.3f, 0.4f}), {1, 0.2f, 0.3f, 0.4f}, "offset clamps at 1");

    double r = 0.8, g = -5, b = 0.5, a = 1;
    t.applyDouble(r, g, b, a);
    EXPECT_EQ(r, 1.0);
    EXPECT_EQ(g, 0.0) << "clamps at 0";
    EXPECT_EQ(b, 0.5);
}

TEST(TColorTransform, CompositionClampsToPlusMinusOne) {
    TColorTransform a, b;
    a.setColorEffect({2, 2, 2, 2}, 1);
    b.setColorEffect({2, 2, 2, 2}, 1);
    // Each side holds a multiplier of 2, so the product 4 is cut to 1.
    a.multiply(b);
    EXPECT_EQ(a.redMultiplier, 1.0f) << "not 4";

    // The offset uses the multiplier from before the composition.
    TColorTransform outer, inner;
    outer.setColorEffect({0.5f, 0.5f, 0.5f, 0.5f}, 1);
    outer.redOffset = 0.1f;
    inner.redOffset = 0.4f;
    inner.identity = false;
    // The inner offset passes through the outer multiplier before the outer offset is added: 0.5 *
    // 0.4 + 0.1 = 0.3. The inner multiplier is still 1, which leaves 0.5.
    outer.multiply(inner);
    EXPECT_FLOAT_EQ(outer.redOffset, 0.5f * 0.4f + 0.1f);
    EXPECT_FLOAT_EQ(outer.redMultiplier, 0.5f);
}

TEST(TColorTransform, SettersAndTextForm) {
    TColorTransform t;
    // Bytes are divided by 255, so 51 becomes 0.2.
    t.setFromColorI({255, 0, 51, 255});
    EXPECT_EQ(t.redMultiplier, 1.0f);
    EXPECT_FLOAT_EQ(t.blueMultiplier, 0.2f);
    EXPECT_FALSE(t.identity);

    t.setIdentity();
    t.setFromDoubles(nullptr);
    EXPECT_TRUE(t.identity);
    // Four multipliers come first, then four offsets, both in the order red, green, blue, alpha.
    // 1e300 does not fit a float and ends at the largest finite one.
    const double values[8] = {0.5, 1, 1, 1, 0.25, 0, 0, 1e300};
    t.setFromDoubles(values);
    EXPECT_EQ(t.redMultiplier, 0.5f);
    EXPECT_EQ(t.redOffset, 0.25f);
    EXPECT_EQ(t.alphaOffset, 3.40282347e38f) << "narrowed with saturation";

    TColorTransform parsed;
    parsed.redOffset = 0.3f;
    // The text holds multipliers on the 0 to 255 scale: 510 would be 2 and is cut to 1, -5 is
    // raised to 0.
    parseColorTransform("255,510,-5", parsed);
    EXPECT_EQ(parsed.redMultiplier, 1.0f);
    EXPECT_EQ(parsed.greenMultiplier, 1.0f) << "clamped";
    EXPECT_EQ(parsed.blueMultiplier, 0.0f);
    EXPECT_EQ(parsed.alphaMultiplier, 1.0f) << "alpha 1 when absent";
    EXPECT_EQ(parsed.redOffset, 0.3f) << "offsets untouched";
    EXPECT_EQ(bytes(formatColorTransform(parsed)), "255,255,0");
    // Alpha is written out when it differs from 1, which is why the text above had three numbers
    // and this one has four.
    parseColorTransform("128,0,0,64", parsed);
    EXPECT_EQ(bytes(formatColorTransform(parsed)), "128,0,0,64");
}
