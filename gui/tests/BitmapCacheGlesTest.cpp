// The bitmap cache and a rotation on the headless GLES screen: the caches are texture panels of
// the main window, shown with one panel copy or as a textured fan. The frame is written as PNG
// under $KELNO_TEST_PNG_DIR (default /tmp/kelno-test-png/).
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "graphics/DrawingStacks.h"
#include "graphics/ImageCache.h"
#include "graphics/TDrawingPanelTexture.h"
#include "graphics/TWindow.h"
#include "graphics/hooks.h"
#include "gui/TGUIAnimation.h"
#include "gui/tests/GuiGlesSupport.h"
#include "gui/tests/GuiTestSupport.h"
#include "testing/graphics/GlesFixture.h"

namespace bitmap_cache_gles_test {
namespace {

constexpr int kGameWidth = 480;
constexpr int kGameHeight = 320;

using gui_gles_test::near565;
using gui_gles_test::Rgb;

class BitmapCacheGles : public gui_gles_test::GuiGlesFixture {
protected:
    void TearDown() override {
        // The caches are texture panels of the window: they go before it.
        canvas->clearControls();
        GuiGlesFixture::TearDown();
    }
};

TEST_F(BitmapCacheGles, ACachedControlAndAHalfTurnedRotationOnTheScreen) {
    GuiControl* content =
        addControl(nullptr, "content", 0, 0, kGameWidth, kGameHeight, fillProfile("Back", 20, 40, 120));
    canvas->setContentControl(content);
    GuiControl* cached = addControl(content, "cached", 40, 30, 200, 100, fillProfile("Grey", 200, 200, 200));
    addControl(cached, "button", 20, 20, 80, 40, fillProfile("Red", 220, 60, 40));
    cached->classTable->findProperty("bitmapcache")->writeFloat(cached, 1);
    GuiControl* turning =
        addControl(content, "turning", 300, 100, 120, 80, fillProfile("Green", 40, 200, 60));
    addControl(turning, "corner", 0, 0, 60, 40, fillProfile("Yellow", 230, 220, 40));
    TGUIAnimation* turn = turning->createAnimation();
    turn->setTransition(TGUIAnimation::kRotateOutRight);

    GuiCanvas* windowCanvas = windowCanvases().canvasForWindow(mainWindow());
    ASSERT_EQ(windowCanvas, canvas);
    windowCanvases().processTimer(windowCanvas);
    turn->currentTime = 0.5f;  // half size, turned by three half turns
    windowCanvases().renderFrame(windowCanvas);
    EXPECT_NE(dynamic_cast<TDrawingPanelTexture*>(cached->cachePanel), nullptr);
    EXPECT_NE(dynamic_cast<TDrawingPanelTexture*>(turning->cachePanel), nullptr);

    const std::vector<uint16_t> frame = screen_test::readGameFrame();
    gui_gles_test::writeGameFrame("gui_gles_bitmap_cache", frame);
    const auto at = [&](int gx, int gy) { return frame[size_t(gy) * kGameWidth + gx]; };
    const struct {
        int gx, gy;
        Rgb colour;
    } points[] = {
        {5, 5, {20, 40, 120}},        // content
        {41, 31, {200, 200, 200}},    // the cache's grey, near its first pixel
        {238, 128, {200, 200, 200}},  // and near its last
        {242, 80, {20, 40, 120}},     // right of it
        {100, 70, {220, 60, 40}},     // the button inside the cache
        // The turning control: 120 x 80 about (360, 140), drawn at 60 x 40 and upside down, so
        // its top-left corner piece shows at the bottom right.
        {375, 152, {230, 220, 40}},
        {345, 128, {40, 200, 60}},
        {375, 128, {40, 200, 60}},
        {322, 140, {20, 40, 120}},  // outside the half-size picture, inside the control
        {360, 112, {20, 40, 120}},
    };
    for (const auto& p : points) EXPECT_TRUE(near565(at(p.gx, p.gy), p.colour)) << p.gx << "," << p.gy;
}

}  // namespace
}  // namespace bitmap_cache_gles_test
