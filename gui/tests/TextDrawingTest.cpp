// Captions on the recording panel: the accelerator's "&" left out and its letter underlined,
// justification (italic right-justified text, text wider than its box), the vertical centre,
// the text shadow and the effect mode texts are drawn in.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graphics/TFont.h"
#include "gui/tests/DrawingTestSupport.h"
#include "gui/tests/GuiTestSupport.h"

namespace text_drawing_test {
namespace {

using drawing_test::EffectRecordingPanel;

// Draws captions through one control and profile onto a recording panel, then compares the
// recorded calls with positions worked out from the profile's own text measurements, so the
// expectations follow whatever font is loaded. Tests change the shared profile between draws and
// clear the panel first, because the call counts and indexes they check cover everything recorded
// since the last clear. Box and origin are passed with each draw call, so the control's own bounds
// play no part in the expected numbers.
class TextDrawing : public drawing_test::RecordedGuiFixture {
protected:
    TextDrawing() {
        profile = addProfile("Caption");
        profile->fontType = "Arial";
        profile->fontSize = 12;
        control = addControl(canvas, "control", 0, 0, 200, 30, profile);
    }

    // Measures with the profile's settings at the moment of the call, so a test that changes the
    // font style has to take its widths first.
    int width(const char* text) { return profile->getTextWidth(TString(text)); }
    std::vector<PanelCall> texts() const { return panel.callsOf("drawText"); }

    GuiControlProfile* profile = nullptr;
    GuiControl* control = nullptr;
};

TEST_F(TextDrawing, TheAcceleratorLetterIsUnderlinedAndItsAmpersandLeftOut) {
    // A width of zero would put both pieces of a split caption at the same x and make the expected
    // positions meaningless, so the test stops here.
    ASSERT_GT(width("File"), 0) << "no font for Arial";
    const ColorI colour{200, 100, 50, 255};
    const Point2I origin{10, 4};
    const Point2I extent{150, 24};
    // With a text height of 14, for example, dy is (24 - 14 + 2) / 2 = 6, the text's y is 10, and
    // the underline lies at 10 plus the ascent plus 2.
    const int dy = (extent.y - profile->getTextHeight() + 2) / 2;
    const int lineY = origin.y + dy + profile->getTextAscent() + 2;
    // An accelerator splits the caption into two draw calls, the second starting where the first
    // one's width ends. An "&" with nothing after it is drawn as text, and in "a&&b" the first
    // marks the second, which is then drawn and underlined like a letter.
    const struct {
        const char* name;
        const char* text;
        bool accelerator;
        std::vector<std::pair<std::string, int>> drawn;  // text and its x
        const char* marked;                              // underlined letter, null for none
        int markedX;
    } cases[] = {
        {"first letter", "&File", true, {{"File", 10}}, "F", 10},
        {"in the middle", "Fi&le", true, {{"Fi", 10}, {"le", 10 + width("Fi")}}, "l", 10 + width("Fi")},
        {"last character", "File&", true, {{"File&", 10}}, nullptr, 0},
        {"without accelerator", "Fi&le", false, {{"Fi&le", 10}}, nullptr, 0},
        {"two ampersands", "a&&b", true, {{"a", 10}, {"&b", 10 + width("a")}}, "&", 10 + width("a")},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        panel.clear();
        control->drawJustifiedText(profile, origin, extent, k.text, colour, k.accelerator);
        const std::vector<PanelCall> drawn = texts();
        ASSERT_EQ(drawn.size(), k.drawn.size());
        for (size_t i = 0; i < drawn.size(); ++i) {
            EXPECT_EQ(gui_test::str(drawn[i].text), k.drawn[i].first);
            EXPECT_EQ(drawn[i].values[1], k.drawn[i].second);
            EXPECT_EQ(drawn[i].values[2], origin.y + dy);
            EXPECT_EQ(drawn[i].values[3], 1);  // effect mode
        }
        const std::vector<PanelCall> lines = panel.callsOf("drawLine");
        if (!k.marked) {
            EXPECT_TRUE(lines.empty());
            continue;
        }
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].values,
                  (std::vector<double>{double(k.markedX), double(lineY), double(k.markedX + width(k.marked)),
                                       double(lineY), 1.0}));
        // The underline is the text colour in mode 3, pushed for the line alone.
        const drawing_test::Effect& e = panel.effects[panel.calls.size() - 1];
        EXPECT_EQ(panel.calls.back().operation, "drawLine");
        EXPECT_EQ(e.mode, 3);
        EXPECT_EQ(e.depth, 1);
        EXPECT_FLOAT_EQ(e.r, 200 / 255.0f);
        EXPECT_FLOAT_EQ(e.g, 100 / 255.0f);
        // The effect pushed for the line has to be popped again, or it would tint later drawing.
        EXPECT_EQ(colorTransformStack()->count(), 0);
    }
}

TEST_F(TextDrawing, JustificationAndTheVerticalCentre) {
    ASSERT_GT(width("Caption"), 0) << "no font for Arial";
    // Measured once before the rows change the style, so the italic row's expected x is the
    // upright width's position less 2.
    const int w = width("Caption");
    const Point2I origin{20, 10};
    const Point2I extent{101, 31};
    const int dy = (31 - profile->getTextHeight() + 2) / 2;
    // In a box of w - 1 the centred offset is -1 / 2, which truncates to 0, so that row gives 20
    // even without a limit. The right-justified row would give 19, and shows that text wider than
    // its box starts at the left edge.
    const struct {
        const char* name;
        int justify;
        const char* style;
        int boxWidth;
        int x;
    } cases[] = {
        {"left", 0, "", 101, 20},
        {"centre truncates", 1, "", 101, 20 + (101 - w) / 2},
        {"right", 2, "", 101, 20 + 101 - w},
        {"right italic leans 2 px left", 2, "i", 101, 20 + 101 - w - 2},
        {"wider than the box, centred", 1, "", w - 1, 20},
        {"wider than the box, right", 2, "", w - 1, 20},
        {"unknown justify is left", 7, "", 101, 20},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        profile->justify = k.justify;
        profile->fontStyle = k.style;
        panel.clear();
        control->drawJustifiedText(profile, origin, {k.boxWidth, extent.y}, "Caption", {0, 0, 0, 255}, false);
        const std::vector<PanelCall> drawn = texts();
        ASSERT_EQ(drawn.size(), 1u);
        EXPECT_EQ(drawn[0].values[1], k.x);
        EXPECT_EQ(drawn[0].values[2], 10 + dy);
    }
    // A box lower than the text: the division truncates towards zero.
    profile->justify = 0;
    profile->fontStyle = "";
    panel.clear();
    // The dividend becomes 3 - 2 * height, which is odd for any height. At height 15 it is -27:
    // truncation gives -13 and y = -3, where rounding down would give -14 and y = -4.
    const int low = 1 - profile->getTextHeight();  // odd or even, the quotient truncates
    control->drawJustifiedText(profile, origin, {100, low}, "Caption", {0, 0, 0, 255}, false);
    ASSERT_EQ(texts().size(), 1u);
    EXPECT_EQ(texts()[0].values[2], 10 + (low - profile->getTextHeight() + 2) / 2);
}

TEST_F(TextDrawing, ShadowsColoursAndNothingToDraw) {
    profile->textshadow = true;
    profile->shadowOffset = {2, -1};
    profile->shadowColor = {51, 102, 0, 255};
    control->drawTextString(profile, {5, 6}, "Hi", {255, 0, 0, 128});
    ASSERT_EQ(texts().size(), 1u);
    // The comparison is exact, so the expected fractions are divided as float and only then
    // widened; dividing as double would give slightly different values.
    const std::vector<double> v = texts()[0].values;
    // size, x, y, mode, colour, shadow flag, offset, shadow colour
    EXPECT_EQ(v, (std::vector<double>{12, 5, 6, 1, 1, 0, 0, double(128 / 255.0f), 1, 2, -1,
                                      double(51 / 255.0f), double(102 / 255.0f), 0, 1}));

    profile->textshadow = false;
    panel.clear();
    // The length decides how much is drawn, not the terminator: 2 of the three characters.
    control->drawText(profile, {1, 2}, reinterpret_cast<const uint8_t*>("abc"), 2, {0, 0, 255, 255});
    ASSERT_EQ(texts().size(), 1u);
    EXPECT_EQ(gui_test::str(texts()[0].text), "ab");
    EXPECT_EQ(texts()[0].values[8], 0);  // no shadow

    // Each call lacks a profile, a text or a positive length. The check covers calls of any kind,
    // so a stray line or rectangle would fail it too.
    panel.clear();
    control->drawText(nullptr, {1, 2}, reinterpret_cast<const uint8_t*>("abc"), 3, {});
    control->drawText(profile, {1, 2}, nullptr, 3, {});
    control->drawText(profile, {1, 2}, reinterpret_cast<const uint8_t*>("abc"), 0, {});
    control->drawText(profile, {1, 2}, reinterpret_cast<const uint8_t*>("abc"), -4, {});
    control->drawJustifiedText(profile, {0, 0}, {10, 10}, "", {}, true);
    control->drawJustifiedText(nullptr, {0, 0}, {10, 10}, "x", {}, true);
    EXPECT_TRUE(panel.calls.empty());
}

TEST_F(TextDrawing, PositionsFarOutSaturate) {
    ASSERT_GT(width("W"), 0) << "no font for Arial";
    profile->justify = 2;
    // Right justification adds nearly INT32_MAX to an x already near it, and the centring adds
    // about half of INT32_MIN to a y near the minimum, so both sums leave the int range and must
    // stop at its ends. The second piece starts a further width("W") along and stays at the same
    // limit.
    control->drawJustifiedText(profile, {INT32_MAX - 5, INT32_MIN + 1}, {INT32_MAX, INT32_MIN}, "W&x", {},
                               true);
    const std::vector<PanelCall> drawn = texts();
    ASSERT_EQ(drawn.size(), 2u);
    for (const PanelCall& call : drawn) {
        EXPECT_EQ(call.values[1], INT32_MAX);
        EXPECT_EQ(call.values[2], INT32_MIN);
    }
    // The underline is still drawn at the saturated position, not dropped.
    EXPECT_EQ(panel.callsOf("drawLine").size(), 1u);
}

}  // namespace
}  // namespace text_drawing_test
