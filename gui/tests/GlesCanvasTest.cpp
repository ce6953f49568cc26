// A canvas on the main window, headless on the GLES fixture: the window's per-frame step and
// render through the GUI hooks the client calls, the frame read back in game orientation, and a
// press through the window's pointer entry points reaching the control under it. The frame is
// written as PNG under $KELNO_TEST_PNG_DIR (default /tmp/kelno-test-png/).
#include <GLES/gl.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "graphics/DrawingStacks.h"
#include "graphics/ImageCache.h"
#include "graphics/TPanelInterface.h"
#include "graphics/TWindow.h"
#include "graphics/hooks.h"
#include "gui/tests/GuiTestSupport.h"
#include "testing/graphics/GlesFixture.h"

namespace {

constexpr int kGameWidth = 480;
constexpr int kGameHeight = 320;

struct Rgb {
    int r, g, b;
};

class GlesCanvas : public gui_test::GuiFixture {
protected:
    void SetUp() override {
        testing_support::GlesContext& context = testing_support::GlesContext::shared();
        ASSERT_TRUE(context.ok()) << context.failure();
        ASSERT_EQ(canvas, mainCanvas());
        setCurrentDrawingPanel(nullptr);
        // The new main window is handed to the main canvas.
        ASSERT_TRUE(createMainWindow());
        ASSERT_EQ(canvas->window, mainWindow());
        glDisable(GL_DITHER);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        gui_test::Services::screenW = kGameWidth;
        gui_test::Services::screenH = kGameHeight;
    }
    void TearDown() override {
        // The window goes first: the canvas forgets it and does not delete it again.
        delete mainWindow();
        EXPECT_EQ(canvas->window, nullptr);
        clearImageCache();
        clearTransforms();
        clearColorTransforms();
    }

    // The frame as game-oriented 5-6-5 words: game pixel (gx, gy) is device pixel (319 - gy, gx).
    static std::vector<uint16_t> readGameFrame() {
        const std::vector<uint16_t> device = testing_support::readFramebuffer565();
        std::vector<uint16_t> frame(size_t(kGameWidth) * kGameHeight);
        for (int gy = 0; gy < kGameHeight; ++gy) {
            for (int gx = 0; gx < kGameWidth; ++gx) {
                frame[size_t(gy) * kGameWidth + gx] = device[size_t(gx) * 320 + size_t(319 - gy)];
            }
        }
        return frame;
    }

    static void writeFrame(const std::string& name, const std::vector<uint16_t>& frame) {
        std::vector<uint8_t> rgba(frame.size() * 4);
        for (size_t i = 0; i < frame.size(); ++i) {
            const int r = frame[i] >> 11, g = (frame[i] >> 5) & 63, b = frame[i] & 31;
            rgba[i * 4] = uint8_t(r << 3 | r >> 2);
            rgba[i * 4 + 1] = uint8_t(g << 2 | g >> 4);
            rgba[i * 4 + 2] = uint8_t(b << 3 | b >> 2);
            rgba[i * 4 + 3] = 255;
        }
        EXPECT_FALSE(testing_support::writePng(name, rgba.data(), kGameWidth, kGameHeight, 4).empty());
    }

    // Within one 5-6-5 step of the colour in every field.
    static ::testing::AssertionResult near565(uint16_t pixel, Rgb expected) {
        const int r = pixel >> 11, g = (pixel >> 5) & 63, b = pixel & 31;
        const int er = expected.r >> 3, eg = expected.g >> 2, eb = expected.b >> 3;
        if (std::abs(r - er) <= 1 && std::abs(g - eg) <= 1 && std::abs(b - eb) <= 1) {
            return ::testing::AssertionSuccess();
        }
        return ::testing::AssertionFailure() << "(" << r << "," << g << "," << b << ") for (" << er << "," << eg
                                             << "," << eb << ")";
    }

    GuiControlProfile* fillProfile(const char* name, uint8_t r, uint8_t g, uint8_t b) {
        GuiControlProfile* profile = addProfile(name);
        profile->opaque = true;
        profile->fillColor = {r, g, b, 255};
        return profile;
    }
};

TEST_F(GlesCanvas, TheWindowsFrameShowsTheTreeAndAPressReachesTheControl) {
    GuiControl* content = addControl(nullptr, "content", 0, 0, kGameWidth, kGameHeight, fillProfile("Back", 20, 40, 120));
    canvas->setContentControl(content);
    GuiControl* panel = addControl(content, "panel", 40, 30, 200, 150, fillProfile("Panel", 200, 200, 200));
    addControl(panel, "button", 20, 20, 80, 40, fillProfile("Button", 220, 60, 40));
    GuiControl* ghost = addControl(panel, "ghost", 120, 20, 60, 40, fillProfile("Ghost", 0, 0, 240));
    ghost->alpha = 0.5f;

    // The client's frame for the window: its canvas's per-frame step, then its render.
    void* windowCanvas = getCanvasForWindow(mainWindow());
    ASSERT_EQ(windowCanvas, canvas);
    processCanvasTimer(windowCanvas);
    EXPECT_EQ(canvas->bounds.width, kGameWidth);
    EXPECT_EQ(canvas->bounds.height, kGameHeight);
    renderCanvasFrame(windowCanvas);
    const std::vector<uint16_t> frame = readGameFrame();
    writeFrame("gui_gles_canvas", frame);
    const auto at = [&](int gx, int gy) { return frame[size_t(gy) * kGameWidth + gx]; };

    const struct {
        int gx, gy;
        Rgb colour;
    } points[] = {
        {5, 5, {20, 40, 120}},         // content
        {470, 310, {20, 40, 120}},     // content, far corner
        {39, 100, {20, 40, 120}},      // just left of the panel
        {40, 30, {200, 200, 200}},     // the panel's first pixel
        {239, 179, {200, 200, 200}},   // and its last
        {240, 100, {20, 40, 120}},     // just right of it
        {150, 150, {200, 200, 200}},   // panel below its children
        {100, 70, {220, 60, 40}},      // button
        {60, 50, {220, 60, 40}},       // its first pixel
        {139, 89, {220, 60, 40}},      // its last
        {140, 70, {200, 200, 200}},    // between button and ghost
        {190, 70, {100, 100, 220}},    // half of the ghost's blue over the panel's grey
    };
    for (const auto& p : points) EXPECT_TRUE(near565(at(p.gx, p.gy), p.colour)) << p.gx << "," << p.gy;

    // A press at the button's middle, game (100, 70), is device (320 - 70, 100).
    gui_test::eventLog().clear();
    mainWindow()->onPointerMove(0, 250, 100, 0);
    mainWindow()->onPointerButton(0, 1, true, 0);
    mainWindow()->onPointerButton(0, 1, false, 0);
    EXPECT_EQ(canvas->getPointerPosition(0).x, 100);
    EXPECT_EQ(canvas->getPointerPosition(0).y, 70);
    const std::vector<std::string> downs = gui_test::eventsMatching("onMouseDown");
    ASSERT_EQ(downs.size(), 1u);
    EXPECT_EQ(downs[0].rfind("button:onMouseDown(", 0), 0u) << downs[0];
    EXPECT_EQ(gui_test::eventsMatching("button:onMouseUp").size(), 1u);
    EXPECT_TRUE(gui_test::eventsMatching("panel:onMouse").empty());
}

}  // namespace
