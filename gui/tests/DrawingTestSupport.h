// What the text, border and skin drawing tests share: a recording panel that also notes the
// colour effect in force at each call (mode, colour and stack depth) and keeps a tiled image as
// one call, a canvas fixture drawing into it, an image cut into bitmap-array pieces, and a
// compact text form of recorded calls.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "graphics/DrawingStacks.h"
#include "graphics/ImageCache.h"
#include "graphics/TPanelInterface.h"
#include "graphics/tests/RecordingPanel.h"
#include "gui/tests/GuiTestSupport.h"
#include "testing/graphics/MemoryBitmaps.h"

namespace drawing_test {

// The colour effect in force when a call reached the panel.
struct Effect {
    int depth = 0;
    int mode = 1;
    float r = 1, g = 1, b = 1, a = 1;
};

class EffectRecordingPanel : public RecordingPanel {
public:
    void drawImage(const TString& imageName, double x, double y, double w, double h, int sx, int sy, int sw,
                   int sh) override {
        RecordingPanel::drawImage(imageName, x, y, w, h, sx, sy, sw, sh);
        note();
    }
    void drawTiledImage(const TString& imageName, double x, double y, double w, double h, int sx, int sy,
                        int tw, int th, int ox, int oy) override {
        calls.push_back(
            panelCall("drawTiledImage", imageName,
                      {x, y, w, h, double(sx), double(sy), double(tw), double(th), double(ox), double(oy)}));
        note();
    }
    void drawLine(double x1, double y1, double x2, double y2, double w) override {
        RecordingPanel::drawLine(x1, y1, x2, y2, w);
        note();
    }
    void drawRectangle(double x, double y, double w, double h, bool replace) override {
        RecordingPanel::drawRectangle(x, y, w, h, replace);
        note();
    }
    void drawText(const TString& fontName, int size, const TString& style, int x, int y,
                  const uint8_t* characters, int count, int effectMode, const ColorF& colour, bool shadow,
                  int shadowX, int shadowY, const ColorF& shadowColour) override {
        RecordingPanel::drawText(fontName, size, style, x, y, characters, count, effectMode, colour, shadow,
                                 shadowX, shadowY, shadowColour);
        note();
    }
    void setClipRect(double x, double y, double w, double h) override {
        RecordingPanel::setClipRect(x, y, w, h);
        note();
    }

    // The effect of each call, by the call's index.
    std::vector<Effect> effects;

    void clear() {
        calls.clear();
        effects.clear();
    }

private:
    void note() {
        Effect e;
        e.depth = colorTransformStack()->count();
        getColorEffect(e.r, e.g, e.b, e.a, e.mode);
        effects.push_back(e);
    }
};

// The colour (0xRRGGBBAA) of pixel (x, y) of piece `index`, x and y within the piece.
using PiecePixels = std::function<uint32_t(size_t index, int x, int y)>;

// A bitmap array of one band: the pieces (width, height) side by side from x 0, one separator
// column between them, their tops at y 1 under a separator row; the separator is magenta, each
// piece painted by `paint`. The piece rectangles the array should give are returned through
// `rects`.
inline testing_support::MemoryBitmaps::Factory pieceImage(const std::vector<std::pair<int, int>>& sizes,
                                                          PiecePixels paint,
                                                          std::vector<RectI>* rects = nullptr) {
    constexpr uint32_t kSeparator = 0xff00ffffu;
    int width = -1, height = 0;
    std::vector<RectI> pieces;
    for (const auto& [w, h] : sizes) {
        pieces.push_back({width + 1, 1, w, h});
        width += w + 1;
        height = std::max(height, h);
    }
    if (rects) *rects = pieces;
    return testing_support::MemoryBitmaps::rgba(width, height + 2, [pieces, paint](int x, int y) -> uint32_t {
        for (size_t i = 0; i < pieces.size(); ++i) {
            const RectI& r = pieces[i];
            if (x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height) {
                return paint(i, x - r.x, y - r.y);
            }
        }
        return kSeparator;
    });
}

// The same with each piece of one colour of its own.
inline testing_support::MemoryBitmaps::Factory pieceImage(const std::vector<std::pair<int, int>>& sizes,
                                                          std::vector<RectI>* rects = nullptr) {
    return pieceImage(
        sizes, [](size_t i, int, int) { return 0x204060ffu + (uint32_t(i) << 24); }, rects);
}

// Compact forms of recorded calls for table comparisons.
inline std::string describe(const PanelCall& call) {
    std::string out(call.operation.text());
    if (!call.name.isEmpty()) out += std::string(" ") + call.name.text();
    if (!call.text.isEmpty()) out += std::string(" \"") + call.text.text() + "\"";
    const size_t shown = call.operation == "drawText" ? 3 : call.values.size();
    for (size_t i = 0; i < shown && i < call.values.size(); ++i) {
        const double v = call.values[i];
        out += (i == 0 ? " " : ",");
        if (v == double(int64_t(v))) {
            out += std::to_string(int64_t(v));
        } else {
            out += std::to_string(v);
        }
    }
    return out;
}

// Every call, described, in order.
inline std::vector<std::string> describeAll(const std::vector<PanelCall>& calls) {
    std::vector<std::string> out;
    for (const PanelCall& call : calls) out.push_back(describe(call));
    return out;
}

// A canvas whose drawing goes to a recording panel: the image cache and both drawing stacks start
// empty, and the panel that was current comes back afterwards.
class RecordedGuiFixture : public gui_test::GuiFixture {
protected:
    RecordedGuiFixture() : saved_(currentDrawingPanel()) {
        clearImageCache();
        clearTransforms();
        clearColorTransforms();
        setCurrentDrawingPanel(&panel);
    }
    ~RecordedGuiFixture() override {
        setCurrentDrawingPanel(saved_);
        clearColorTransforms();
        clearImageCache();
    }

    EffectRecordingPanel panel;

private:
    TPanelInterface* saved_;
};

}  // namespace drawing_test
