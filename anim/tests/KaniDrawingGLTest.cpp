// The four-direction walkers drawn by kani objects on the GL screen panel of the headless GLES
// context equal the same drawing on a software panel reduced to 5-6-5, within one step per
// field. Both frames are written as PNG under $KELNO_TEST_PNG_DIR (default /tmp/kelno-test-png/).
#include <gtest/gtest.h>

#include <string>

#include "anim/tests/KaniDrawingSupport.h"
#include "graphics/tests/ScreenTestSupport.h"

// Everything below is local to this file (the tests build in unity batches).
namespace kani_drawing_gl_test {

namespace {

using namespace screen_test;
using kani_draw::makeAni;
using kani_draw::Objects;
using kani_draw::Viewer;
using kani_draw::ViewerHooks;
using testing_support::MemoryBitmaps;

// 96 x 16: six squares of their own colours, with clear corners and a clear stripe.
uint32_t sheetPixel(int x, int y) {
    const int square = x / 16, u = x % 16, v = y % 16;
    if (u + v < 3 || (15 - u) + v < 3 || (u == 7 && v > 10)) return 0;
    return uint32_t(30 + square * 40) << 24 | uint32_t(220 - square * 30 + v * 2) << 16 |
           uint32_t(50 + u * 12) << 8 | 0xFFu;
}

// A shadow, a body that steps sideways with the direction and a head per direction.
const char* const kWalkers =
    "SPRITE 0 sheet.png 0 8 16 8\n"
    "SPRITE 1 sheet.png 16 0 16 16\n"
    "SPRITE 2 sheet.png 32 0 16 16\n"
    "SPRITE 3 sheet.png 48 0 16 16\n"
    "SPRITE 4 sheet.png 64 0 16 16\n"
    "SPRITE 5 sheet.png 80 0 16 16\n"
    "ANI\n"
    "0 0 20, 1 0 8, 2 0 -6\n"
    "0 0 20, 1 2 8, 3 0 -6\n"
    "0 0 20, 1 4 8, 4 0 -6\n"
    "0 0 20, 1 6 8, 5 0 -6\n"
    "ANIEND";

class KaniScreen : public ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        images.add("sheet.png", MemoryBitmaps::rgba(96, 16, sheetPixel));
        viewer.blit = true;
    }
    void draw(Objects& objects, TKelnoAni* animation) {
        for (int d = 0; d < 4; ++d) {
            TKaniObject* walker = objects.make(animation);
            walker->dir = d;
            walker->localx = 3 + 6 * d;
            walker->localy = 5 + d;
            walker->drawTransformed(viewer.view);
        }
    }
    void writeFrame(const std::string& name, const Frame565& frame) {
        const std::vector<uint8_t> rgba = expand565(frame);
        testing_support::writePng(name, rgba.data(), kGameWidth, kGameHeight, 4);
    }

    Viewer viewer;
    ViewerHooks hooks{viewer};
    MemoryBitmaps images;
};

TEST_F(KaniScreen, WalkersOnTheScreenPanelMatchTheSoftwarePanel) {
    auto walkers = makeAni("screenwalker", kWalkers);
    Objects objects;
    TDrawingPanelPixelBuffer software(nullptr, kGameWidth, kGameHeight, 2, 0);
    setCurrentDrawingPanel(&software);
    draw(objects, walkers.get());
    const Frame565 expected = reduceTo565(software);
    setCurrentDrawingPanel(screen);
    draw(objects, walkers.get());
    setCurrentDrawingPanel(nullptr);
    ASSERT_EQ(viewer.images.size(), 24u);
    const Frame565 frame = readGameFrame();
    writeFrame("kani_walkers_software565", expected);
    writeFrame("kani_walkers_gl", frame);
    int differing = 0, painted = 0;
    for (size_t i = 0; i < frame.size(); ++i) {
        painted += expected[i] != 0;
        if (differs(frame[i], expected[i]) && ++differing <= 10) {
            ADD_FAILURE() << "pixel " << i % kGameWidth << "," << i / kGameWidth << ": GL "
                          << describe(frame[i]) << ", software " << describe(expected[i]);
        }
    }
    EXPECT_EQ(differing, 0);
    EXPECT_GT(painted, 1500);
}

}  // namespace

}  // namespace kani_drawing_gl_test
