// A canvas on the main window, headless on the GLES fixture: the window's per-frame step and
// render through the GUI hooks the client calls, the frame read back in game orientation, and a
// press through the window's pointer entry points reaching the control under it. The frame is
// written as PNG under $KELNO_TEST_PNG_DIR (default /tmp/kelno-test-png/).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "graphics/DrawingStacks.h"
#include "graphics/ImageCache.h"
#include "graphics/TPanelInterface.h"
#include "graphics/TWindow.h"
#include "graphics/hooks.h"
#include "gui/tests/GuiGlesSupport.h"
#include "gui/tests/GuiTestSupport.h"
#include "session/FrontEndInput.h"
#include "testing/graphics/GlesFixture.h"

namespace {

constexpr int kGameWidth = 480;
constexpr int kGameHeight = 320;

using gui_gles_test::near565;
using gui_gles_test::Rgb;

class GlesCanvas : public gui_gles_test::GuiGlesFixture {
protected:
    void TearDown() override {
        // The window goes first: the canvas forgets it and does not delete it again.
        GuiGlesFixture::TearDown();
        EXPECT_EQ(canvas->window, nullptr);
    }
};

TEST_F(GlesCanvas, TheWindowsFrameShowsTheTreeAndAPressReachesTheControl) {
    GuiControl* content =
        addControl(nullptr, "content", 0, 0, kGameWidth, kGameHeight, fillProfile("Back", 20, 40, 120));
    canvas->setContentControl(content);
    GuiControl* panel = addControl(content, "panel", 40, 30, 200, 150, fillProfile("Panel", 200, 200, 200));
    addControl(panel, "button", 20, 20, 80, 40, fillProfile("Button", 220, 60, 40));
    GuiControl* ghost = addControl(panel, "ghost", 120, 20, 60, 40, fillProfile("Ghost", 0, 0, 240));
    ghost->alpha = 0.5f;

    // The client's frame for the window: its canvas's per-frame step, then its render.
    GuiCanvas* windowCanvas = GuiCanvas::getCanvasForWindow(mainWindow());
    ASSERT_EQ(windowCanvas, canvas);
    windowCanvas->processTimer();
    EXPECT_EQ(canvas->bounds.width, kGameWidth);
    EXPECT_EQ(canvas->bounds.height, kGameHeight);
    windowCanvas->renderFrame();
    const std::vector<uint16_t> frame = screen_test::readGameFrame();
    gui_gles_test::writeGameFrame("gui_gles_canvas", frame);
    const auto at = [&](int gx, int gy) { return frame[size_t(gy) * kGameWidth + gx]; };

    const struct {
        int gx, gy;
        Rgb colour;
    } points[] = {
        {5, 5, {20, 40, 120}},        // content
        {470, 310, {20, 40, 120}},    // content, far corner
        {39, 100, {20, 40, 120}},     // just left of the panel
        {40, 30, {200, 200, 200}},    // the panel's first pixel
        {239, 179, {200, 200, 200}},  // and its last
        {240, 100, {20, 40, 120}},    // just right of it
        {150, 150, {200, 200, 200}},  // panel below its children
        {100, 70, {220, 60, 40}},     // button
        {60, 50, {220, 60, 40}},      // its first pixel
        {139, 89, {220, 60, 40}},     // its last
        {140, 70, {200, 200, 200}},   // between button and ghost
        {190, 70, {100, 100, 220}},   // half of the ghost's blue over the panel's grey
    };
    for (const auto& p : points) EXPECT_TRUE(near565(at(p.gx, p.gy), p.colour)) << p.gx << "," << p.gy;

    // A press at the button's middle, game (100, 70), is device (320 - 70, 100).
    gui_test::eventLog().clear();
    // The platform's entry points: the session has the window map them, the canvas gets them.
    deliverPointerMove(mainWindow(), 0, 250, 100, 0);
    deliverPointerButton(mainWindow(), 0, 1, true, 0);
    deliverPointerButton(mainWindow(), 0, 1, false, 0);
    EXPECT_EQ(canvas->getPointerPosition(0).x, 100);
    EXPECT_EQ(canvas->getPointerPosition(0).y, 70);
    const std::vector<std::string> downs = gui_test::eventsMatching("onMouseDown");
    ASSERT_EQ(downs.size(), 1u);
    EXPECT_EQ(downs[0].rfind("button:onMouseDown(", 0), 0u) << downs[0];
    EXPECT_EQ(gui_test::eventsMatching("button:onMouseUp").size(), 1u);
    EXPECT_TRUE(gui_test::eventsMatching("panel:onMouse").empty());
}

}  // namespace
