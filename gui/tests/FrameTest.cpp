// The canvas frame: what renderFrame paints for its update rectangles (snapped to whole pixels),
// a native window's full repaint, and the per-frame step's screen fitting and game driver.
#include <gtest/gtest.h>

#include <algorithm>

#include "graphics/DrawOperations.h"
#include "graphics/TDrawingPanelPort.h"
#include "graphics/TWindow.h"
#include "gui/tests/GuiTestSupport.h"

namespace {

// Draws a canvas of 100 by 100 into a pixel buffer of the same size. The content is one opaque
// green fill, so a pixel's green byte tells whether a repaint reached it.
class Frame : public gui_test::GuiFixture {
protected:
    Frame() {
        previous_ = currentDrawingPanel();
        setCurrentDrawingPanel(&panel);
        canvas->resize({0, 0}, {100, 100});
        GuiControlProfile* fill = addProfile("Fill");
        fill->opaque = true;
        fill->fillColor = {0, 255, 0, 255};
        content = addControl(nullptr, "content", 0, 0, 100, 100, fill);
        canvas->setContentControl(content);
        // Throws away the rectangles left by the set-up, so each test starts with nothing to
        // repaint.
        canvas->takeUpdateRects();
    }
    // The buffer is a member and goes away with the fixture, so the current panel must stop
    // pointing to it first.
    ~Frame() override { setCurrentDrawingPanel(previous_); }

    // Byte 1 of a pixel is green: 255 after the fill, 0 after clearPanel. There is no range check,
    // so x and y must stay within 0 to 99.
    bool painted(int x, int y) {
        const uint8_t* p = panel.getPixels() + y * panel.getPitch() + x * panel.bytesPerPixel;
        return p[1] == 255;
    }
    void clearPanel() { std::fill(panel.getPixels(), panel.getPixels() + 100 * panel.getPitch(), 0); }

    TDrawingPanelPixelBuffer panel{nullptr, 100, 100, 2, 0};
    TPanelInterface* previous_ = nullptr;
    GuiControl* content = nullptr;
};

TEST_F(Frame, NothingIsDrawnWithoutUpdateRectangles) {
    gui_test::Services::cursorHidden = false;
    clearPanel();
    canvas->renderFrame();
    // A sample of every seventh pixel, 0 to 98 on both axes.
    for (int y = 0; y < 100; y += 7) {
        for (int x = 0; x < 100; x += 7) ASSERT_FALSE(painted(x, y)) << x << "," << y;
    }
}

TEST_F(Frame, UpdateRectanglesAreSnappedToWholePixels) {
    // Edges go outward to whole pixels: x 10.5 starts at column 10, and its right edge 40.5 ends
    // at 41, so column 40 is the last. A tiny excess does not count: 10 + 30.00005 ends at 40, so
    // column 39 is the last.
    const struct {
        RectD rect;
        int right;   // last painted column
        int bottom;  // last painted row
    } cases[] = {{{10.5, 20.25, 30, 40}, 40, 60}, {{10, 20, 30.00005, 40}, 39, 59}};
    for (const auto& k : cases) {
        // The buffer keeps its pixels between cases, and the first case paints further than the
        // second.
        clearPanel();
        canvas->addUpdateRect(k.rect);
        canvas->renderFrame();
        EXPECT_FALSE(painted(9, 30));
        EXPECT_TRUE(painted(10, 30));
        EXPECT_TRUE(painted(k.right, 30)) << k.rect.width;
        EXPECT_FALSE(painted(k.right + 1, 30)) << k.rect.width;
        EXPECT_FALSE(painted(20, 19));
        EXPECT_TRUE(painted(20, k.bottom)) << k.rect.height;
        EXPECT_FALSE(painted(20, k.bottom + 1)) << k.rect.height;
        // Rendering uses up the region, so the next case repaints its own rectangle only.
        EXPECT_TRUE(canvas->getUpdateRegion().isEmpty());
    }
}

TEST_F(Frame, ANativeWindowRepaintsTheWholeCanvas) {
    // A second canvas paints its own window's panel.
    auto* window = new TWindowGLES;
    auto* windowPanel = new TDrawingPanelPixelBuffer(nullptr, 100, 100, 2, 0);
    window->screenPanel = windowPanel;
    auto* native = new GuiCanvas(window);
    native->resize({0, 0}, {100, 100});
    GuiControlProfile* fill = addProfile("Fill2");
    fill->opaque = true;
    fill->fillColor = {0, 255, 0, 255};
    native->setContentControl(addControl(nullptr, "nativeContent", 0, 0, 100, 100, fill));
    // With the pending rectangles taken away, the paint checked below cannot come from them.
    native->takeUpdateRects();
    native->renderFrame();
    const auto green = [&](int x, int y) {
        return windowPanel->getPixels()[y * windowPanel->getPitch() + x * windowPanel->bytesPerPixel + 1] ==
               255;
    };
    EXPECT_TRUE(green(0, 0));
    EXPECT_TRUE(green(99, 99));
    EXPECT_EQ(GuiCanvas::getCanvasForWindow(window), native);
    // Comes last because the checks read windowPanel and look the canvas up by its window. The
    // test itself deletes neither the window nor its panel.
    delete native;
}

TEST_F(Frame, TheTimerStepNeedsAScreen) {
    // Set before the first step, so the missing screen size is what holds the driver back there.
    gui_test::Services::gameExists = true;
    canvas->processTimer();
    EXPECT_EQ(gui_test::Services::gameTimerRuns, 0);
    EXPECT_EQ(canvas->bounds.width, 100);
    gui_test::Services::screenW = 480;
    gui_test::Services::screenH = 320;
    canvas->processTimer();
    EXPECT_EQ(gui_test::Services::gameTimerRuns, 1);
    EXPECT_EQ(canvas->bounds.width, 480);
    EXPECT_EQ(canvas->bounds.height, 320);
    // Without the game object the driver does not run.
    gui_test::Services::gameExists = false;
    canvas->processTimer();
    // The counter adds up over the test, so a value still at 1 means the last step did not run the
    // driver.
    EXPECT_EQ(gui_test::Services::gameTimerRuns, 1);
}

TEST_F(Frame, AnInactiveApplicationGetsTheCursorBack) {
    canvas->setCursorVisible(false);
    // A screen the size of the canvas lets the step go ahead without changing the bounds.
    gui_test::Services::screenW = 100;
    gui_test::Services::screenH = 100;
    gui_test::Services::applicationActive = false;
    canvas->processTimer();
    EXPECT_TRUE(canvas->cursorOn);
}

}  // namespace
