// A 3 x 2 frame set on a 480 x 320 software panel: six filled frames, the border strips between
// them in the set's default grey, the profile's fill showing through nowhere but the strips'
// ends (fudge factor) and its outline around the set; checked at points and written as
// frame_set.png under $KELNO_TEST_PNG_DIR; then drawn again with the strips switched off.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "graphics/DrawingStacks.h"
#include "graphics/TDrawingPanelPort.h"
#include "gui/GuiCanvas.h"
#include "gui/shell/GuiFrameSetCtrl.h"
#include "gui/shell/tests/ShellSceneSupport.h"
#include "gui/tests/GuiTestSupport.h"
#include "testing/graphics/GlesFixture.h"

namespace frame_set_scene_test {
namespace {

constexpr uint32_t kBackground = 0xE8E8E0;
constexpr uint32_t kFill = 0x303848;
constexpr uint32_t kOutline = 0x000000;
constexpr uint32_t kGrey = 0x808080;
constexpr auto& kFrames = shell_scene::kFrameColours;

using shell_scene::rgbAt;

class FrameSetScene : public gui_test::GuiFixture {
protected:
    FrameSetScene() : pixels(nullptr, 480, 320, 2, 0), saved_(currentDrawingPanel()) {
        clearTransforms();
        clearColorTransforms();
        setCurrentDrawingPanel(&pixels);
    }
    ~FrameSetScene() override {
        canvas->clearControls();
        setCurrentDrawingPanel(saved_);
        clearColorTransforms();
    }
    static GuiControlProfile* colour(GuiControlProfile* p, uint32_t rgb) {
        p->fillColor = {uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb), 255};
        return p;
    }

    TDrawingPanelPixelBuffer pixels;

private:
    TPanelInterface* saved_;
};

TEST_F(FrameSetScene, ThreeByTwoFrames) {
    GuiControlProfile* look = colour(fillProfile("FrameSetSceneSet", 0, 0, 0), kFill);
    look->border = 1;
    look->borderColor = {0, 0, 0, 255};
    GuiFrameSetCtrl* set = shell_scene::addThreeByTwoFrames(canvas, {90, 60, 300, 200}, look, [&](int i) {
        return colour(fillProfile(("FrameSetSceneframe" + std::to_string(i)).c_str(), 0, 0, 0), kFrames[i]);
    });
    set->fudgeFactor = 10;
    ASSERT_EQ(set->columnOffsets, (std::vector<int32_t>{0, 101, 202}));
    ASSERT_EQ(set->rowOffsets, (std::vector<int32_t>{0, 102}));

    shell_scene::fillPanel(kBackground, 480, 320);
    set->onRender({90, 60});
    testing_support::writePng("frame_set", pixels.getPixels(), 480, 320, 4);

    const int x0 = 90, y0 = 60;
    struct Point {
        const char* name;
        int x, y;
        uint32_t colour;
    } points[] = {
        {"frame 0", x0 + 50, y0 + 50, kFrames[0]},
        {"frame 1", x0 + 150, y0 + 50, kFrames[1]},
        {"frame 2", x0 + 250, y0 + 50, kFrames[2]},
        {"frame 3", x0 + 50, y0 + 150, kFrames[3]},
        {"frame 4", x0 + 150, y0 + 150, kFrames[4]},
        {"frame 5", x0 + 250, y0 + 150, kFrames[5]},
        // The strips: columns at 97-100 and 198-201, the row at 98-101, cut by the fudge factor.
        {"the first column strip", x0 + 97, y0 + 40, kGrey},
        {"its last pixel", x0 + 100, y0 + 40, kGrey},
        {"the second column strip", x0 + 199, y0 + 170, kGrey},
        {"the row strip", x0 + 40, y0 + 99, kGrey},
        {"the crossing", x0 + 98, y0 + 99, kGrey},
        {"a column strip's end", x0 + 98, y0 + 5, kFill},
        {"the row strip's end", x0 + 5, y0 + 99, kFill},
        {"the outline", x0, y0 + 99, kOutline},
        {"outside", x0 - 1, y0 + 99, kBackground},
    };
    for (const Point& p : points) EXPECT_EQ(rgbAt(pixels, p.x, p.y), p.colour) << p.name;

    // With the set's "borderEnable" off the strips are not drawn: the fill shows there.
    set->frameDetail->borderEnable = kBorderAlwaysOff;
    set->onRender({90, 60});
    EXPECT_EQ(rgbAt(pixels, x0 + 98, y0 + 40), kFill);
    EXPECT_EQ(rgbAt(pixels, x0 + 40, y0 + 99), kFill);
    EXPECT_EQ(rgbAt(pixels, x0 + 50, y0 + 50), kFrames[0]);
}

}  // namespace
}  // namespace frame_set_scene_test
