// The game's screen on the headless GLES context, as the drawing benchmarks open it: the context
// made current, the client's graphics answering a fixed screen size, and the main window over it;
// and a plain image loader for them.
#pragma once

#include <cstdint>
#include <string>

#include "base/Seam.h"
#include "base/TString.h"
#include "client/ClientGraphics.h"
#include "graphics/TPanelInterface.h"
#include "graphics/TWindow.h"
#include "graphics/hooks.h"
#include "graphics/images/TBitmap.h"
#include "testing/headless/HeadlessGles.h"

namespace bench {

// Opens the screen at width x height and gives its panel; the text says why not when it fails
// (empty when the screen stands). Images loaded before have no textures on it.
inline std::string openHeadlessScreen(int width, int height, TPanelInterface*& panel) {
    struct FixedScreen final : ClientGraphics {
        Point2I size;
        Point2I screenSize() override { return size; }
    };
    panel = nullptr;
    const headless_gles::Context& context = headless_gles::makeCurrent();
    if (!context.ok) return context.failure;
    static FixedScreen screen;
    screen.size = {width, height};
    Seam<GraphicsClient>::install(&screen);
    if (!createMainWindow()) return "no main window";
    panel = mainWindow()->renderPanel;
    return std::string();
}

// An image loader giving every name a Side × Side square of a fixed pattern: a drawing benchmark's
// cost is in the drawing, not in the pictures.
template <int Side>
TBitmap* squareImage(const TString&) {
    auto* bitmap = new TBitmap(Side, Side, false, 3);
    for (uint32_t i = 0; bitmap->data && i < bitmap->levelZeroBytes(); ++i) bitmap->data[i] = uint8_t(i * 7);
    return bitmap;
}

}  // namespace bench
