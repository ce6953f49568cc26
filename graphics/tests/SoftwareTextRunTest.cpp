// Text at whole pixels on the software panel goes straight from the font atlas to the coverage
// kernel; text a hair off whole pixels (under a tiny translation) takes the general glyph blit.
// The coverage rule puts both on the same pixels, so the two must agree in everything: pixels,
// the modifications region rectangle by rectangle, and the panel's modified state, whatever the
// clip cuts and whatever the region held before.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "graphics/DrawingStacks.h"
#include "graphics/FrameTime.h"
#include "graphics/TDrawingPanelPort.h"
#include "graphics/tests/PanelTestSupport.h"
#include "graphics/tests/RecordingPanel.h"
#include "scriptlib/TRegion.h"
#include "scriptlib/TTransform2D.h"

// Everything below is local to this file (the tests build in unity batches).
namespace software_text_run_test {

namespace {

constexpr int kWidth = 160, kHeight = 48;
const char kText[] = "Wavy jig, quoth (Fox)!";

struct Case {
    const char* what;
    RectD clip;
    int x, y;
    // Rectangles in the modifications region before the text.
    std::vector<RectD> before;
};

struct Drawn {
    std::vector<uint8_t> pixels;
    std::vector<RectD> region;
    bool isClear = true;
    double lastModified = 0;
};

Drawn draw(const Case& c, double nudge) {
    TDrawingPanelPixelBuffer panel(nullptr, kWidth, kHeight, 2, 0);
    CurrentPanel current(&panel);
    for (const RectD& r : c.before) panel.modifications->addRect(r);
    panel.isClear = c.before.empty();
    panel.setClipRect(c.clip.x, c.clip.y, c.clip.width, c.clip.height);
    if (nudge != 0) {
        TTransform2D shift;
        shift.translate(nudge, nudge);
        pushTransform(shift);
    }
    panel.drawText("arial", 18, "", c.x, c.y, reinterpret_cast<const uint8_t*>(kText), int(sizeof kText) - 1,
                   1, ColorF{0.9f, 0.5f, 0.2f, 0.8f}, true, 1, 1, ColorF{0, 0, 0, 0.6f});
    Drawn drawn;
    drawn.pixels.assign(panel.getPixels(), panel.getPixels() + kWidth * kHeight * 4);
    for (int i = 0; i < panel.modifications->getCount(); ++i)
        drawn.region.push_back(panel.modifications->getRect(i));
    drawn.isClear = panel.isClear;
    drawn.lastModified = panel.lastModified;
    return drawn;
}

// Every digit: the two paths must leave the very same doubles.
std::string describe(const std::vector<RectD>& region) {
    std::string text;
    char part[128];
    for (const RectD& r : region) {
        std::snprintf(part, sizeof part, "(%.17g, %.17g, %.17g, %.17g) ", r.x, r.y, r.width, r.height);
        text += part;
    }
    return text;
}

class SoftwareTextRun : public ::testing::Test {
protected:
    void SetUp() override {
        savedFrameTime_ = frameTime;
        frameTime = 7;
    }
    void TearDown() override { frameTime = savedFrameTime_; }
    panel_test::ArialFolder fonts;

private:
    double savedFrameTime_ = 0;
};

TEST_F(SoftwareTextRun, WholePixelTextMatchesTheGeneralGlyphBlit) {
    const RectD whole{0, 0, kWidth, kHeight};
    const std::vector<Case> cases = {
        {"inside, fresh region", whole, 4, 6, {}},
        {"hanging off the left and top", whole, -9, -7, {}},
        {"hanging off the right and bottom", whole, 90, 30, {}},
        {"clip cutting glyphs on all sides", RectD{23, 9, 61, 11}, 4, 6, {}},
        {"fractional clip", RectD{20.4, 8.6, 50.3, 12.2}, 4, 6, {}},
        {"clip missing the text", RectD{0, 40, 30, 8}, 4, 0, {}},
        {"region covering the panel", whole, 4, 6, {whole}},
        {"region with binary-fraction edges covering the text", whole, 4, 6, {RectD{0.5, 0.25, 150.5, 40.5}}},
        {"region whose sides do not survive a merge", whole, 4, 6, {RectD{2.247, 0.3, 169.215, 44.5}}},
        {"region covering part of the text", whole, 4, 6, {RectD{0, 0, 40, 48}}},
        {"region of two rectangles", whole, 4, 6, {RectD{0, 0, 30, 10}, RectD{100, 30, 20, 10}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Drawn direct = draw(c, 0);
        const Drawn general = draw(c, -0.00005);
        EXPECT_EQ(direct.pixels, general.pixels);
        EXPECT_EQ(describe(direct.region), describe(general.region));
        EXPECT_EQ(direct.isClear, general.isClear);
        EXPECT_EQ(direct.lastModified, general.lastModified);
    }
}

TEST_F(SoftwareTextRun, DrawnTextMarksThePanelModifiedEvenWhenTheRegionAlreadyHoldsIt) {
    TDrawingPanelPixelBuffer panel(nullptr, kWidth, kHeight, 2, 0);
    CurrentPanel current(&panel);
    panel.modifications->addRect(RectD{0, 0, kWidth, kHeight});
    panel.lastModified = 1;
    panel.drawText("arial", 18, "", 4, 6, reinterpret_cast<const uint8_t*>(kText), int(sizeof kText) - 1, 1,
                   ColorF{1, 1, 1, 1}, false, 0, 0, ColorF{});
    EXPECT_FALSE(panel.isClear);
    EXPECT_EQ(panel.lastModified, 7);
    ASSERT_EQ(panel.modifications->getCount(), 1);
    EXPECT_EQ(describe({panel.modifications->getRect(0)}), describe({RectD{0, 0, kWidth, kHeight}}));
}

}  // namespace

}  // namespace software_text_run_test
