// What the picture wheel's tests share: the frame clock set by hand, a software panel that also
// notes every image and panel drawn with the alpha in force, in-memory slide images, and a wheel
// on the canvas with its events recorded.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "graphics/DrawingStacks.h"
#include "graphics/FrameTime.h"
#include "graphics/ImageCache.h"
#include "graphics/TDrawingPanelPort.h"
#include "gui/GuiCanvas.h"
#include "gui/shell/GuiSlideShowCtrl.h"
#include "gui/tests/GuiTestSupport.h"
#include "testing/graphics/MemoryBitmaps.h"

namespace slide_show_test {

using testing_support::MemoryBitmaps;

using gui_test::FrameClock;

// One image or panel drawn: which (the image's name, or "panel"), where, the source size and the
// alpha of the colour effect in force.
struct Drawn {
    std::string what;
    int x, y, width, height;
    int sourceWidth, sourceHeight;
    float alpha;
    TPanelInterface* panel = nullptr;
};

class WheelPanel : public TDrawingPanelPixelBuffer {
public:
    WheelPanel(int width, int height) : TDrawingPanelPixelBuffer(nullptr, width, height, 2, 0) {}

    void drawImage(const TString& imageName, double x, double y, double w, double h, int sx, int sy, int sw,
                   int sh) override {
        note(gui_test::str(imageName), x, y, w, h, sw, sh, nullptr);
        TDrawingPanelPixelBuffer::drawImage(imageName, x, y, w, h, sx, sy, sw, sh);
    }
    void drawPanel(TPanelInterface* source, double x, double y, double w, double h, int sx, int sy, int sw,
                   int sh) override {
        note("panel", x, y, w, h, sw, sh, source);
        TDrawingPanelPixelBuffer::drawPanel(source, x, y, w, h, sx, sy, sw, sh);
    }

    std::vector<Drawn> drawn;

private:
    void note(const std::string& what, double x, double y, double w, double h, int sw, int sh,
              TPanelInterface* panel) {
        float r, g, b, a;
        int mode;
        getColorEffect(r, g, b, a, mode);
        drawn.push_back({what, int(x), int(y), int(w), int(h), sw, sh, a, panel});
    }
};

// The slide images "slideN.png" for N below 12, each 102 x 96 of its own colour.
inline uint32_t slideColour(int n) {
    return MemoryBitmaps::opaque(0x203040u + uint32_t(n) * 0x140C08u);
}

inline std::string slideName(int n) {
    return "slide" + std::to_string(n) + ".png";
}

// count rows with ids 100, 101, ... showing slide0.png, slide1.png, ...
inline void addSlides(GuiSlideShowCtrl* wheel, int count) {
    for (int n = 0; n < count; ++n) wheel->insertSlide(100 + n, -1)->image = TString(slideName(n).c_str());
}

// Selects the row at once, without an animation.
inline void selectAtOnce(GuiSlideShowCtrl* wheel, int row) {
    const double saved = wheel->animationTime;
    wheel->setAnimationTime(0);
    wheel->setSelectedRow(row);
    wheel->setAnimationTime(saved);
}

class WheelFixture : public gui_test::GuiFixture {
protected:
    static constexpr int kWidth = 400;
    static constexpr int kHeight = 300;

    WheelFixture() : panel(480, 320), saved_(currentDrawingPanel()) {
        clearImageCache();
        clearTransforms();
        clearColorTransforms();
        setCurrentDrawingPanel(&panel);
        for (int n = 0; n < 12; ++n) images.add(slideName(n), MemoryBitmaps::solid(102, 96, slideColour(n)));
        wheel = new GuiSlideShowCtrl(TString("wheel"));
        wheel->bounds = {0, 0, kWidth, kHeight};
        wheel->clientBounds = {0, 0, kWidth, kHeight};
        // Shown without a turn; the tests that turn on showing ask for it.
        wheel->scrollonvisible = false;
        gui_test::recordEvents(wheel, "wheel");
        canvas->addObject(wheel);
        if (!wheel->awake) wheel->wake();
        gui_test::eventLog().clear();
    }
    ~WheelFixture() override {
        canvas->clearControls();
        setCurrentDrawingPanel(saved_);
        clearColorTransforms();
        clearImageCache();
    }

    void addSlides(int count) { slide_show_test::addSlides(wheel, count); }
    // Selects the row at once, without an animation or events left behind.
    void restOn(int row) {
        selectAtOnce(wheel, row);
        gui_test::eventLog().clear();
    }
    // One frame pass at the given frame time.
    void stepAt(double t) {
        frameTime = t;
        wheel->onPreRender();
    }

    FrameClock clock;
    MemoryBitmaps images;
    WheelPanel panel;
    GuiSlideShowCtrl* wheel = nullptr;

private:
    TPanelInterface* saved_;
};

}  // namespace slide_show_test
