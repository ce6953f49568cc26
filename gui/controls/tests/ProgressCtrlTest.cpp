// The progress bar: its class and value, the profile look (the fill, the two-line frame and the
// colour effects they are drawn under), the skin look (the empty and the filled frame of the
// "Progress" part, the fill never narrower than its fixed ends), and a bar made by a script.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "graphics/DrawOperations.h"
#include "graphics/DrawingStacks.h"
#include "graphics/TDrawingPanelPort.h"
#include "gui/TGUIStyle.h"
#include "gui/controls/GuiProgressCtrl.h"
#include "gui/tests/DrawingTestSupport.h"
#include "gui/tests/GuiTestSupport.h"
#include "script/TObjectCreator.h"
#include "script/TProperties.h"
#include "script/TScriptProperty.h"
#include "script/TScriptUniverse.h"
#include "testing/graphics/GlesFixture.h"
#include "vm/tests/InterpTestSupport.h"

namespace progress_ctrl_test {
namespace {

using drawing_test::describeAll;
using gui_test::str;
using testing_support::MemoryBitmaps;

// The skin's bar: two frames of 10 x 6 side by side, fixed ends of 3 and 4 pixels.
constexpr int kFrameWidth = 10, kFrameHeight = 6;
constexpr int kLeftWidth = 3, kRightWidth = 4;

class Progress : public drawing_test::RecordedGuiFixture {
protected:
    Progress() {
        images.add("bar2.png", MemoryBitmaps::rgba(2 * kFrameWidth, kFrameHeight, [](int x, int) {
                       return x < kFrameWidth ? 0x808080ffu : 0x2060c0ffu;
                   }));
        skin = new TGUIStyle(TString("progresstest.uis"));
        skin->info.progressLeftWidth = kLeftWidth;
        skin->info.progressRightWidth = kRightWidth;
        // The part as the skin's "Progress" section would decode it.
        auto* part = new TGUIStyleInfo::Button(TString("Progress"));
        part->image = "bar2.png";
        part->frameCount = 2;
        part->leftWidth = kLeftWidth;
        part->rightWidth = kRightWidth;
        skin->info.parts.add(part);

        profile = addProfile("ProgressProfile");
        profile->fillColor = {40, 80, 120, 200};
        profile->borderColor = {200, 100, 40, 255};
        profile->border = 1;
    }
    ~Progress() override {
        for (GuiProgressCtrl* bar : made_) bar->setStyle(nullptr);
        delete skin;
    }

    GuiProgressCtrl* add(int x, int y, int w, int h, TGUIStyle* style = nullptr) {
        auto* bar = new GuiProgressCtrl(TString("bar"));
        bar->bounds = {x, y, w, h};
        bar->clientBounds = {0, 0, w, h};
        bar->setProfile(profile);
        bar->setStyle(style);
        canvas->addObject(bar);
        made_.push_back(bar);
        return bar;
    }
    void render(GuiProgressCtrl* bar) {
        panel.clear();
        bar->onRender(bar->getPosition());
    }

    // The span of x covered by the drawings of one frame of the skin's bar: {left, right}, or
    // {0, 0} when that frame was not drawn.
    std::pair<double, double> frameSpan(int frame) const {
        double left = 0, right = 0;
        bool any = false;
        for (const PanelCall& call : panel.callsOf("drawImage")) {
            if (int(call.values[4]) / kFrameWidth != frame) continue;
            left = any ? std::min(left, call.values[0]) : call.values[0];
            right = any ? std::max(right, call.values[0] + call.values[2]) : call.values[0] + call.values[2];
            any = true;
        }
        return {left, right};
    }

    MemoryBitmaps images;
    TGUIStyle* skin = nullptr;
    GuiControlProfile* profile = nullptr;

private:
    std::vector<GuiProgressCtrl*> made_;
};

TEST_F(Progress, ClassCreatorAndDefaults) {
    TProperties* table = TProperties::find("GuiProgressCtrl");
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(str(table->parentName), "GuiControl");
    const std::unique_ptr<GuiProgressCtrl> made = gui_test::madeByCreator<GuiProgressCtrl>("GuiProgressCtrl");
    ASSERT_NE(made, nullptr);
    GuiProgressCtrl* bar = made.get();
    EXPECT_EQ(str(bar->getObjectType()), "GuiProgressCtrl");
    EXPECT_EQ(bar->progress, 0.0f);
    EXPECT_NE(table->findProperty("extent"), nullptr);
}

TEST_F(Progress, TheValueStaysWithinZeroAndOneAndOnlyAChangeMarksTheBar) {
    TScriptProperty* property = GuiProgressCtrl::table()->findProperty("progress");
    ASSERT_NE(property, nullptr);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        const char* name;
        double start, written;
        float stored;
        bool marked;
    } cases[] = {
        {"1.5 stores 1", 0.0, 1.5, 1.0f, true},
        {"-0.2 stores 0", 0.5, -0.2, 0.0f, true},
        {"-0.2 at 0 changes nothing", 0.0, -0.2, 0.0f, false},
        {"a fraction as it is", 0.0, 0.25, 0.25f, true},
        {"the same value again", 0.25, 0.25, 0.25f, false},
        {"1.5 at 1 changes nothing", 1.0, 1.5, 1.0f, false},
        {"beyond the float range: 1", 0.5, 1e300, 1.0f, true},
        {"minus infinity: 0", 0.5, -inf, 0.0f, true},
        {"NaN reads as 0", 0.5, nan, 0.0f, true},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        GuiProgressCtrl* bar = add(0, 0, 200, 20);
        bar->setProgress(float(k.start));
        bar->dirty = false;
        property->writeFloat(bar, k.written);
        EXPECT_EQ(bar->progress, k.stored);
        EXPECT_EQ(property->readFloat(bar), double(k.stored));
        EXPECT_EQ(bar->dirty, k.marked);
        // A second write of the same value marks nothing.
        bar->dirty = false;
        property->writeFloat(bar, k.written);
        EXPECT_FALSE(bar->dirty);
    }
}

// --- profile look ------------------------------------------------------------------------------

TEST_F(Progress, TheProfileLookFillsTheFractionAndFramesTheBar) {
    // The frame: four lines round the bar in the border colour, then four one pixel inside
    // in the border colour darkened to three quarters; both opaque, in colour effect mode 3.
    const std::vector<std::string> frame = {
        "drawLine 10,20,210,20,1", "drawLine 210,20,210,36,1", "drawLine 210,36,10,36,1",
        "drawLine 10,36,10,20,1",  "drawLine 11,21,209,21,1",  "drawLine 209,21,209,35,1",
        "drawLine 209,35,11,35,1", "drawLine 11,35,11,21,1",
    };
    const struct {
        const char* name;
        float progress;
        int border;
        const char* fill;  // the fill drawn, or nullptr
    } cases[] = {
        {"0: only the frame", 0.0f, 1, nullptr},
        {"0.004 of 200: 0.8 truncated, no fill", 0.004f, 1, nullptr},
        {"0.006 of 200: one pixel", 0.006f, 1, "drawRectangle 10,20,1,16,0"},
        {"a half", 0.5f, 1, "drawRectangle 10,20,100,16,0"},
        {"full", 1.0f, 1, "drawRectangle 10,20,200,16,0"},
        {"no border: the fill alone", 0.5f, 0, "drawRectangle 10,20,100,16,0"},
        {"any other border value draws the frame", 0.5f, 7, "drawRectangle 10,20,100,16,0"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        profile->border = k.border;
        GuiProgressCtrl* bar = add(10, 20, 200, 16);
        bar->setProgress(k.progress);
        render(bar);
        std::vector<std::string> expected;
        if (k.fill) expected.push_back(k.fill);
        if (k.border != 0) expected.insert(expected.end(), frame.begin(), frame.end());
        ASSERT_EQ(describeAll(panel.calls), expected);

        size_t i = 0;
        if (k.fill) {
            // The fill colour with its own alpha, mode 1.
            const drawing_test::Effect& e = panel.effects[i++];
            EXPECT_EQ(e.mode, 1);
            EXPECT_FLOAT_EQ(e.r, 40 / 255.0f);
            EXPECT_FLOAT_EQ(e.g, 80 / 255.0f);
            EXPECT_FLOAT_EQ(e.b, 120 / 255.0f);
            EXPECT_FLOAT_EQ(e.a, 200 / 255.0f);
        }
        for (size_t line = 0; i < panel.effects.size(); ++i, ++line) {
            const drawing_test::Effect& e = panel.effects[i];
            const float shade = line < 4 ? 1.0f : 0.75f;
            EXPECT_EQ(e.mode, 3) << line;
            EXPECT_FLOAT_EQ(e.r, 200 / 255.0f * shade) << line;
            EXPECT_FLOAT_EQ(e.g, 100 / 255.0f * shade) << line;
            EXPECT_FLOAT_EQ(e.b, 40 / 255.0f * shade) << line;
            EXPECT_FLOAT_EQ(e.a, 1.0f) << line;
            EXPECT_EQ(e.depth, 1) << line;
        }
        // Every effect pushed is popped.
        EXPECT_EQ(colorTransformStack()->count(), 0);
    }
}

// Counts its drawings; stands for any child of the bar.
class Child : public gui_test::CountingControl {
public:
    Child() : CountingControl("child") {}
};

TEST_F(Progress, WithoutAProfileOnlyTheChildrenDraw) {
    GuiProgressCtrl* bar = add(0, 0, 100, 10);
    bar->setProgress(0.5f);
    auto* child = new Child();
    child->bounds = {1, 1, 5, 5};
    child->clientBounds = {0, 0, 5, 5};
    bar->addObject(child);
    bar->setProfile(nullptr);
    ASSERT_EQ(bar->getProfile(), nullptr);
    render(bar);
    EXPECT_TRUE(panel.callsOf("drawRectangle").empty());
    EXPECT_TRUE(panel.callsOf("drawLine").empty());
    EXPECT_TRUE(panel.callsOf("drawImage").empty());
    EXPECT_EQ(child->renders, 1);
}

TEST_F(Progress, ExtentsAsLargeAsScriptsMakeThem) {
    // The fill width saturates and the frame's far corner is reached in floats.
    profile->border = 1;
    GuiProgressCtrl* bar = add(100, 0, INT_MAX, 10);
    bar->setProgress(1.0f);
    render(bar);
    const std::vector<PanelCall> fills = panel.callsOf("drawRectangle");
    ASSERT_EQ(fills.size(), 1u);
    EXPECT_EQ(fills[0].values[2], double(INT_MAX));
    const std::vector<PanelCall> lines = panel.callsOf("drawLine");
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_GT(lines[0].values[2], double(INT_MAX));
}

// --- skin look ---------------------------------------------------------------------------------

TEST_F(Progress, TheSkinLookDrawsTheEmptyBarThenTheFill) {
    const struct {
        const char* name;
        int width;
        float progress;
        double fillRight;  // right edge of the fill from the bar's x 10; 0: no fill
    } cases[] = {
        {"empty: frame 0 alone", 200, 0.0f, 0},
        {"0.004 of 200: no fill", 200, 0.004f, 0},
        {"0.006 of 200: one pixel widened to the ends, 3 + 4", 200, 0.006f, kLeftWidth + kRightWidth},
        {"a half", 200, 0.5f, 100},
        {"full", 200, 1.0f, 200},
        {"a fill of 7: as it is", 100, 0.07f, 7},
        {"a fill of 8: as it is", 100, 0.085f, 8},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        GuiProgressCtrl* bar = add(10, 20, k.width, 16, skin);
        bar->setProgress(k.progress);
        render(bar);
        // The empty bar over the whole control, centre included.
        EXPECT_EQ(frameSpan(0), (std::pair<double, double>{10, 10 + k.width}));
        const std::pair<double, double> fill = frameSpan(1);
        if (k.fillRight == 0) {
            EXPECT_EQ(fill, (std::pair<double, double>{0, 0}));
        } else {
            EXPECT_EQ(fill, (std::pair<double, double>{10, 10 + k.fillRight}));
        }
        // The empty bar first, then the fill over it; nothing of the profile look.
        const std::vector<PanelCall> drawn = panel.callsOf("drawImage");
        ASSERT_FALSE(drawn.empty());
        EXPECT_EQ(int(drawn.front().values[4]) / kFrameWidth, 0);
        EXPECT_TRUE(panel.callsOf("drawRectangle").empty());
        EXPECT_TRUE(panel.callsOf("drawLine").empty());
        for (const PanelCall& call : drawn) {
            EXPECT_EQ(call.values[1], 20);
            EXPECT_EQ(call.values[3], 16);
        }
    }
}

// --- on the software panel ------------------------------------------------------------------------

// Two bars on a light ground, the profile look at 0.6 and the skin look at 0.3, written as PNG
// for a look: the fill ends where the fraction says and the rest shows what lies under it.
TEST_F(Progress, BothLooksOnTheSoftwarePanel) {
    constexpr int kWidth = 240, kHeight = 60;
    TDrawingPanelPixelBuffer pixels(nullptr, kWidth, kHeight, 2, 0);
    setCurrentDrawingPanel(&pixels);
    Draw_Clip(0, 0, kWidth, kHeight);
    pushColorEffect(ColorF{0.9f, 0.9f, 0.85f, 1.0f}, 1);
    Draw_Rectangle(0, 0, kWidth, kHeight);
    popColorTransform();

    profile->fillColor = {40, 80, 120, 255};
    GuiProgressCtrl* plain = add(20, 10, 200, 16);
    plain->setProgress(0.6f);
    plain->onRender(plain->getPosition());
    GuiProgressCtrl* skinned = add(20, 36, 200, 16, skin);
    skinned->setProgress(0.3f);
    skinned->onRender(skinned->getPosition());
    testing_support::writePng("gui_controls_progress", pixels.getPixels(), kWidth, kHeight, 4);

    const auto rgb = [&](int x, int y) {
        const uint8_t* p = pixels.getPixels() + y * pixels.getPitch() + x * pixels.bytesPerPixel;
        return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
    };
    const uint32_t ground = rgb(0, 0);
    // The profile look: filled 120 of 200 pixels, the rest the ground, framed in orange.
    EXPECT_EQ(rgb(20 + 60, 18), 0x285078u);
    EXPECT_EQ(rgb(20 + 119, 18), 0x285078u);
    EXPECT_EQ(rgb(20 + 121, 18), ground);
    EXPECT_EQ(rgb(20 + 180, 18), ground);
    int frame = 0;
    for (int y = 8; y < 13; ++y) frame += rgb(100, y) == 0xc86428u;
    EXPECT_GT(frame, 0) << "the top line";
    // The skin look: the empty bar in grey over the whole width, the fill in blue over 60.
    EXPECT_EQ(rgb(20 + 30, 44), 0x2060c0u);
    EXPECT_EQ(rgb(20 + 58, 44), 0x2060c0u);
    EXPECT_EQ(rgb(20 + 62, 44), 0x808080u);
    EXPECT_EQ(rgb(20 + 198, 44), 0x808080u);
    setCurrentDrawingPanel(&panel);
}

// --- scripts -----------------------------------------------------------------------------------

class ProgressScript : public vm_test::InterpFixture {};

TEST_F(ProgressScript, AScriptMakesABarAndSetsItsProgress) {
    const std::string program =
        "pushs \"p\"\npushs \"GuiProgressCtrl\"\nnew\npop\n"
        "name \"p\"\nobj\npushs \"progress\"\nmember\npushn 1.5\nassign\n"
        "pushn 0\nret";
    ASSERT_EQ(run(program), 3);
    auto* bar = dynamic_cast<GuiProgressCtrl*>(world.universe()->findVar("p"));
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->progress, 1.0f);
    EXPECT_TRUE(world.debugMessages().empty());
}

}  // namespace
}  // namespace progress_ctrl_test
