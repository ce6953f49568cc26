// The drawing and hit-test suites' fixture: the fixed-metrics layout (LayoutTestSupport.h) with a
// profile, drawn into a panel that records every call as one line of text with what decides its
// look: the colour (the colour effect in force for shapes and images, the colour given for
// text), the style letters, the shadow and the clip.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "base/TList.h"
#include "graphics/DrawingStacks.h"
#include "graphics/ImageCache.h"
#include "graphics/tests/RecordingPanel.h"
#include "gui/GuiControlProfile.h"
#include "richtext/tests/LayoutTestSupport.h"

namespace markup_drawing_test {

// #RRGGBBAA of channels from 0 to 1, each rounded to a byte.
inline std::string hexColour(float r, float g, float b, float a) {
    auto byte = [](float v) {
        return static_cast<unsigned>(std::lround(std::fmin(std::fmax(v, 0.0f), 1.0f) * 255));
    };
    char text[16];
    std::snprintf(text, sizeof text, "#%02x%02x%02x%02x", byte(r), byte(g), byte(b), byte(a));
    return text;
}

inline std::string number(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", v);
    return text;
}

// Each call as one line:
//   rect X,Y,W,H #colour            text "abc" X,Y FONT SIZE letters #colour [shadow DX,DY #colour]
//   image NAME X,Y,W,H from SX,SY,SW,SH #colour       tiled NAME X,Y,W,H from SX,SY,TW,TH
class MarkupRecordingPanel : public RecordingPanel {
public:
    void drawRectangle(double x, double y, double w, double h, bool replace) override {
        RecordingPanel::drawRectangle(x, y, w, h, replace);
        log("rect " + number(x) + "," + number(y) + "," + number(w) + "," + number(h) + " " + effect());
    }
    void drawImage(const TString& name, double x, double y, double w, double h, int sx, int sy, int sw,
                   int sh) override {
        RecordingPanel::drawImage(name, x, y, w, h, sx, sy, sw, sh);
        log("image " + std::string(name.text()) + " " + number(x) + "," + number(y) + "," + number(w) + "," +
            number(h) + " from " + number(sx) + "," + number(sy) + "," + number(sw) + "," + number(sh) + " " +
            effect());
    }
    void drawTiledImage(const TString& name, double x, double y, double w, double h, int sx, int sy, int tw,
                        int th, int, int) override {
        log("tiled " + std::string(name.text()) + " " + number(x) + "," + number(y) + "," + number(w) + "," +
            number(h) + " from " + number(sx) + "," + number(sy) + "," + number(tw) + "," + number(th));
    }
    void drawText(const TString& font, int size, const TString& letters, int x, int y,
                  const uint8_t* characters, int count, int mode, const ColorF& colour, bool shadow,
                  int shadowX, int shadowY, const ColorF& shadowColour) override {
        RecordingPanel::drawText(font, size, letters, x, y, characters, count, mode, colour, shadow, shadowX,
                                 shadowY, shadowColour);
        std::string line = "text \"" + std::string(reinterpret_cast<const char*>(characters), size_t(count)) +
                           "\" " + number(x) + "," + number(y) + " " + font.text() + " " + number(size) +
                           " " + (letters.isEmpty() ? "-" : letters.text()) + " " +
                           hexColour(colour.r, colour.g, colour.b, colour.a);
        if (mode != 1) line += " mode " + number(mode);
        if (shadow) {
            line += " shadow " + number(shadowX) + "," + number(shadowY) + " " +
                    hexColour(shadowColour.r, shadowColour.g, shadowColour.b, shadowColour.a);
        }
        log(line);
    }

    // Every call, and the clip in force at each (x,y,w,h).
    std::vector<std::string> lines;
    std::vector<std::string> clips;

    std::vector<std::string> starting(const char* prefix) const {
        std::vector<std::string> found;
        for (const std::string& line : lines) {
            if (line.rfind(prefix, 0) == 0) found.push_back(line);
        }
        return found;
    }
    void clearLog() {
        lines.clear();
        clips.clear();
        calls.clear();
    }

private:
    static std::string effect() {
        float r = 1, g = 1, b = 1, a = 1;
        int mode = 1;
        getColorEffect(r, g, b, a, mode);
        return hexColour(r, g, b, a) + (mode != 1 ? " mode " + number(mode) : "");
    }
    void log(const std::string& line) {
        lines.push_back(line);
        clips.push_back(number(clip.x) + "," + number(clip.y) + "," + number(clip.width) + "," +
                        number(clip.height));
    }
};

// The layout fixture with a profile (selection fill and colour, line spacing 2) and the recording
// panel current, both drawing stacks empty around each test.
class MarkupDrawingFixture : public layout_test::FixedMetricsLayout {
protected:
    void SetUp() override {
        FixedMetricsLayout::SetUp();
        saved_ = currentDrawingPanel();
        clearTransforms();
        clearColorTransforms();
        setCurrentDrawingPanel(&panel);
        profile.lineSpacing = 2;
        profile.fillColorHL = {0, 0, 200, 255};
        profile.fontColors[1] = {255, 255, 255, 255};
        profile.fontType = "Fixed";
        profile.fontSize = 12;
        layout.setProfile(&profile);
    }
    void TearDown() override {
        setCurrentDrawingPanel(saved_);
        clearTransforms();
        clearColorTransforms();
        clearImageCache();
    }

    // A style of the reflow at `size` with the test's colours: text #102030ff, links #0000ffff,
    // highlighted links #ff0000ff, shadows #00000080.
    THTMLStyle* colouredStyle(int size = 12) {
        THTMLStyle* s = addStyle(size);
        s->textColor = {16, 32, 48, 255};
        s->linkColor = {0, 0, 255, 255};
        s->linkColorHL = {255, 0, 0, 255};
        s->shadowColor = {0, 0, 0, 128};
        return s;
    }
    // A link of the reflow, current for the runs that follow until endLink.
    THTMLLink* beginLink(bool gameLink) {
        THTMLLink* link = layout.addLinkRecord();
        link->gameLink = gameLink;
        layout.currentLink = link;
        return link;
    }
    void endLink() { layout.currentLink = nullptr; }

    // The layout drawn at origin, the panel's log of it.
    std::vector<std::string> draw(Point2I origin = {0, 0}) {
        panel.clearLog();
        layout.render(origin);
        const TList* colours = colorTransformStack();
        EXPECT_TRUE(!colours || colours->count() == 0) << "every colour effect is popped";
        return panel.lines;
    }

    MarkupRecordingPanel panel;
    GuiControlProfile profile;

private:
    TPanelInterface* saved_ = nullptr;
};

}  // namespace markup_drawing_test
