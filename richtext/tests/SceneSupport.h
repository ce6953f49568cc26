// What the rich-text scene tests share: real fonts for the layout while a scene lives (the font
// lookup, a fixed frame clock, no fonts cached from another test), and the form drawn on a
// software panel (written with testing_support::writePanelPng).
#pragma once

#include <cstdint>

#include "graphics/DrawOperations.h"
#include "graphics/DrawingStacks.h"
#include "graphics/FrameTime.h"
#include "graphics/TDrawingPanelPort.h"
#include "graphics/TFont.h"
#include "gui/GuiControl.h"
#include "richtext/LayoutServices.h"
#include "testing/ScopedSeam.h"
#include "testing/graphics/GlesFixture.h"

namespace scene_support {

// Real fonts: the layout measures what the panel draws.
class RealFonts {
public:
    RealFonts() : savedLookup_(systemFontLookup), savedFrameTime_(frameTime) {
        systemFontLookup = findSystemFontFile;
        clearFonts();
        frameTime = 1000.0;
    }
    ~RealFonts() {
        clearFonts();
        systemFontLookup = savedLookup_;
        frameTime = savedFrameTime_;
    }
    RealFonts(const RealFonts&) = delete;
    RealFonts& operator=(const RealFonts&) = delete;

private:
    ScopedSeam<RichTextLayoutServices> realFonts_;
    SystemFontLookup savedLookup_;
    double savedFrameTime_;
};

inline ColorI panelPixel(TDrawingPanelPort& panel, int x, int y) {
    const uint8_t* p = panel.getPixels() + size_t(y) * panel.getPitch() + size_t(x) * 4;
    return {p[0], p[1], p[2], p[3]};
}

// Draws the form onto the panel (its whole area clipped), as the canvas would.
inline void drawForm(GuiControl& form, TDrawingPanelPixelBuffer& panel, int width, int height) {
    TPanelInterface* saved = currentDrawingPanel();
    setCurrentDrawingPanel(&panel);
    clearTransforms();
    clearColorTransforms();
    Draw_Clip(0, 0, width, height);
    form.renderWithEffects(form.getPosition());
    setCurrentDrawingPanel(saved);
}

}  // namespace scene_support
