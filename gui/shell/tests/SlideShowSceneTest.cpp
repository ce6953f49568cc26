// Ten slides at rest on row 3 on a 480 x 320 software panel: the front slide sharp in the middle
// with its reflection under it, the slides above and below faded through their prepared panels,
// the rest not drawn; checked at points and written as slide_show.png under $KELNO_TEST_PNG_DIR.
#include <gtest/gtest.h>

#include <algorithm>

#include <cstdint>

#include "gui/shell/tests/ShellSceneSupport.h"
#include "gui/shell/tests/SlideShowTestSupport.h"
#include "testing/graphics/GlesFixture.h"

namespace slide_show_scene_test {
namespace {

using shell_scene::rgbAt;
using shell_scene::slideImage;
using slide_show_test::slideColour;
using slide_show_test::slideName;

constexpr uint32_t kBackground = 0x181C24;

class SlideShowScene : public slide_show_test::WheelFixture {};

TEST_F(SlideShowScene, TenSlidesAtRestOnRowThree) {
    for (int n = 0; n < 10; ++n) images.add(slideName(n), slideImage(n));
    wheel->resize({0, 0}, {480, 320});
    addSlides(10);
    restOn(3);
    stepAt(100);
    setCurrentDrawingPanel(&panel);
    shell_scene::fillPanel(kBackground, 480, 320);
    wheel->onRender({0, 0});
    testing_support::writePng("slide_show", panel.getPixels(), 480, 320, 4);

    // The front slide, sharp, its corner at (W / 2 - 51, H / 2 - 48).
    const int fx = 240 - 51, fy = 160 - 48;
    EXPECT_EQ(rgbAt(panel, fx, fy), 0xF0F0F0u);
    EXPECT_EQ(rgbAt(panel, fx + 80, fy + 20), slideColour(3) >> 8);
    EXPECT_EQ(rgbAt(panel, fx - 1, fy + 20), kBackground) << "left of the front slide";
    // Two pixels of background, then the reflection: darker than the slide, lighter than nothing.
    EXPECT_EQ(rgbAt(panel, fx + 80, fy + 96), kBackground);
    EXPECT_EQ(rgbAt(panel, fx + 80, fy + 97), kBackground);
    const uint32_t reflected = rgbAt(panel, fx + 80, fy + 98 + 10);
    EXPECT_NE(reflected, kBackground);
    EXPECT_LT(reflected >> 16, (slideColour(3) >> 24) & 0xFF);
    // Rows 2 and 4 above and below, from their panels faded towards the background, to the
    // left of the front row.
    const int lx = 240 + 276 - 350;
    auto fadedTowards = [](uint32_t got, uint32_t face, uint32_t ground) {
        bool inside = got != face && got != ground;
        for (int shift : {16, 8, 0}) {
            const uint32_t g = (got >> shift) & 0xff, f = (face >> shift) & 0xff,
                           b = (ground >> shift) & 0xff;
            inside = inside && g >= std::min(f, b) && g <= std::max(f, b);
        }
        return inside;
    };
    EXPECT_TRUE(fadedTowards(rgbAt(panel, lx + 80, 160 + 137 - 48 + 20), slideColour(4) >> 8, kBackground));
    EXPECT_TRUE(fadedTowards(rgbAt(panel, lx + 80, 160 - 137 - 48 + 60), slideColour(2) >> 8, kBackground));
    EXPECT_EQ(rgbAt(panel, lx - 1, 160 + 137 - 48 + 20), kBackground);
    // Nothing of rows 0, 1, 5 and beyond: the far left of the picture is background throughout.
    for (int y = 0; y < 320; y += 8) EXPECT_EQ(rgbAt(panel, 40, y), kBackground) << y;
}

}  // namespace
}  // namespace slide_show_scene_test
