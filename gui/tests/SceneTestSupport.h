// What the drawn-scene tests share: a skin fixture whose data folder holds the demo set's skin
// "toon.wba" (as kdemo writes it into <build>/data) and the caption fonts, profiles registered
// once by name (a scene is built twice in one world), the headless GLES screen opened and closed
// around a test, a software panel that marks every pixel a line or a text run touches as an edge
// the two panels may draw differently, and the comparison of the screen's frame with the
// software picture off those edges, one step per 5-6-5 field.
#pragma once

#include <GLES/gl.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "graphics/DrawingStacks.h"
#include "graphics/ImageCache.h"
#include "graphics/TDrawingPanelPort.h"
#include "graphics/TFont.h"
#include "graphics/TWindow.h"
#include "graphics/hooks.h"
#include "graphics/tests/ScreenTestSupport.h"
#include "gui/tests/GuiGlesSupport.h"
#include "gui/tests/StyleTestSupport.h"
#include "testing/graphics/GlesFixture.h"

namespace scene_test {

using screen_test::Frame565;
using screen_test::kGameHeight;
using screen_test::kGameWidth;

inline std::string fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The software panel of a scene: marks every pixel a line or a text run changes, with its
// neighbours, as an edge the two panels may draw differently (coverage and glyph rasterising
// are each panel's own).
class EdgeMarkingPanel : public TDrawingPanelPixelBuffer {
public:
    EdgeMarkingPanel() : TDrawingPanelPixelBuffer(nullptr, kGameWidth, kGameHeight, 2, 0) {
        edges.assign(size_t(kGameWidth) * kGameHeight, false);
    }
    void drawLine(double x1, double y1, double x2, double y2, double lineWidth) override {
        const std::vector<uint8_t> before = snapshot();
        TDrawingPanelPixelBuffer::drawLine(x1, y1, x2, y2, lineWidth);
        markChanges(before);
    }
    void drawText(const TString& fontName, int size, const TString& style, int x, int y,
                  const uint8_t* characters, int count, int effectMode, const ColorF& colour, bool shadow,
                  int shadowX, int shadowY, const ColorF& shadowColour) override {
        const std::vector<uint8_t> before = snapshot();
        TDrawingPanelPixelBuffer::drawText(fontName, size, style, x, y, characters, count, effectMode, colour,
                                           shadow, shadowX, shadowY, shadowColour);
        markChanges(before);
    }
    std::vector<bool> edges;

private:
    std::vector<uint8_t> snapshot() {
        const uint8_t* p = getPixels();
        return std::vector<uint8_t>(p, p + size_t(getPitch()) * kGameHeight);
    }
    void markChanges(const std::vector<uint8_t>& before) {
        const uint8_t* p = getPixels();
        const int pitch = getPitch();
        for (int y = 0; y < kGameHeight; ++y) {
            for (int x = 0; x < kGameWidth; ++x) {
                const size_t at = size_t(y) * pitch + size_t(x) * 4;
                if (std::memcmp(p + at, before.data() + at, 4) == 0) continue;
                for (int dy = -1; dy <= 1; ++dy) {
                    for (int dx = -1; dx <= 1; ++dx) {
                        const int px = x + dx, py = y + dy;
                        if (px >= 0 && py >= 0 && px < kGameWidth && py < kGameHeight)
                            edges[size_t(py) * kGameWidth + px] = true;
                    }
                }
            }
        }
    }
};

// The pixel as 0xRRGGBB.
inline uint32_t rgbAt(TDrawingPanelPort& panel, int x, int y) {
    return testing_support::panelRgbAt(panel, x, y);
}

// A pixel a scene is expected to show: what it is, where, and its colour as 0xRRGGBB.
struct Point {
    const char* name;
    int x, y;
    uint32_t colour;
};

inline void expectPoints(TDrawingPanelPort& panel, const std::vector<Point>& points) {
    for (const Point& p : points)
        EXPECT_EQ(rgbAt(panel, p.x, p.y), p.colour) << p.name << " at " << p.x << "," << p.y;
}

// The software frame as an opaque PNG under the test picture folder.
inline void writeFrame(const char* name, TDrawingPanelPort& panel) {
    testing_support::writePanelPng(name, panel, kGameWidth, kGameHeight);
}

// Marks every pixel of the area whose 5 x 5 neighbourhood is not of one colour in the software
// picture: where the GL screen filters a scaled or turned copy that the software panel samples.
inline void skipUneven(std::vector<bool>& skip, const Frame565& expected, RectI area) {
    for (int y = area.y; y < area.y + area.height; ++y) {
        for (int x = area.x; x < area.x + area.width; ++x) {
            if (!screen_test::uniformAround(expected, x, y)) skip[size_t(y) * kGameWidth + x] = true;
        }
    }
}

// Every pixel not skipped within one step per field of the software picture (the first ten
// that are not reported as failures); the number of pixels compared.
inline int expectAgreement(const Frame565& frame, const Frame565& expected, const std::vector<bool>& skip) {
    int compared = 0, differing = 0;
    for (int y = 0; y < kGameHeight; ++y) {
        for (int x = 0; x < kGameWidth; ++x) {
            const size_t at = size_t(y) * kGameWidth + x;
            if (skip[at]) continue;
            ++compared;
            if (screen_test::differs(frame[at], expected[at]) && ++differing <= 10) {
                ADD_FAILURE() << "pixel " << x << "," << y << ": GL " << screen_test::describe(frame[at])
                              << ", software " << screen_test::describe(expected[at]);
            }
        }
    }
    EXPECT_EQ(differing, 0);
    return compared;
}

class SceneFixture : public style_testing::StyleFixture {
protected:
    SceneFixture() {
        // The archive as the build wrote it, and a font for the captions, in the data folder.
        const std::string archive = fileBytes(std::string(KELNO_BUILD_DATA_DIR) + "/toon.wba");
        EXPECT_FALSE(archive.empty()) << "kdemo writes " << KELNO_BUILD_DATA_DIR << "/toon.wba";
        addFile("toon.wba", archive);
        addFile("arial.ttf", fileBytes("/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf"));
        addFile("arialbd.ttf", fileBytes("/usr/share/fonts/truetype/liberation2/LiberationSans-Bold.ttf"));
        // The skin's images are the archive's PNG members, through the engine's own loader.
        setImageLoader(nullptr);
        savedLookup_ = systemFontLookup;
        systemFontLookup = nullptr;
        clearFonts();
        missingFaces()->clear();
        gui_test::Services::screenW = kGameWidth;
        gui_test::Services::screenH = kGameHeight;
    }
    ~SceneFixture() override {
        systemFontLookup = savedLookup_;
        clearFonts();
        missingFaces()->clear();
        clearTransforms();
        clearColorTransforms();
    }

    // A profile registered once by name: filled when the fill has alpha, with the border given.
    GuiControlProfile* profile(const char* name, ColorI fill, int border = 0,
                               ColorI borderColour = {0, 0, 0, 255}) {
        GuiControlProfile*& p = profiles_[name];
        if (!p) p = addProfile(name);
        p->opaque = fill.a > 0;
        p->fillColor = fill;
        p->border = border;
        p->borderColor = borderColour;
        return p;
    }
    // The control placed at r under parent, with the profile when one is given.
    template <class Control>
    Control* add(GuiControl* parent, Control* control, RectI r, GuiControlProfile* p = nullptr) {
        control->bounds = r;
        control->clientBounds = {0, 0, r.width, r.height};
        if (p) control->setProfile(p);
        parent->addObject(control);
        return control;
    }

    // The main window on the shared headless context (dithering off, cleared to black), its
    // screen panel current.
    void openScreen() {
        testing_support::GlesContext& context = testing_support::GlesContext::shared();
        ASSERT_TRUE(context.ok()) << context.failure();
        setCurrentDrawingPanel(nullptr);
        ASSERT_TRUE(createMainWindow());
        screen_ = currentDrawingPanel();
        ASSERT_NE(screen_, nullptr);
        glDisable(GL_DITHER);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    // The scene's controls go first: caches are texture panels of the window.
    void closeScreen() {
        setCurrentDrawingPanel(nullptr);
        delete mainWindow();
        screen_ = nullptr;
        clearImageCache();
    }

    // The scene made by `build` drawn through `canvas` on the software panel (written as
    // <name>_software, checked by `check`, taken down by `tearDown`), then made again and drawn
    // on the GL screen (written as <name>_gles) and compared with the software picture off its
    // edges and off what `skipMore` (skip, software frame) marks: where the GL screen filters a
    // stretched piece the software panel samples. Most of the frame must be compared.
    template <class Build, class TearDown, class Check, class SkipMore>
    void drawSceneOnBothPanels(const std::string& name, GuiCanvas* canvas, Build build, TearDown tearDown,
                               Check check, SkipMore skipMore) {
        EdgeMarkingPanel software;
        setCurrentDrawingPanel(&software);
        build();
        ASSERT_FALSE(::testing::Test::HasFatalFailure());
        windowCanvases().renderFrame(canvas);
        writeFrame((name + "_software").c_str(), software);
        check(software);
        tearDown();
        const Frame565 expected = screen_test::reduceTo565(software);

        setCurrentDrawingPanel(screen_);
        build();
        ASSERT_FALSE(::testing::Test::HasFatalFailure());
        windowCanvases().renderFrame(windowCanvases().canvasForWindow(mainWindow()));
        const Frame565 frame = screen_test::readGameFrame();
        gui_gles_test::writeGameFrame(name + "_gles", frame);

        std::vector<bool> skip = software.edges;
        skipMore(skip, expected);
        const int compared = expectAgreement(frame, expected, skip);
        EXPECT_GT(compared, kGameWidth * kGameHeight * 85 / 100);
    }

    std::map<std::string, GuiControlProfile*> profiles_;
    TPanelInterface* screen_ = nullptr;

private:
    SystemFontLookup savedLookup_ = nullptr;
};

// A scene drawn on both panels: the GL screen open from SetUp to TearDown, the images from the
// loader (a test's generated set, else files) while the fixture lives; tearDownScene takes the
// scene's controls down before the screen closes.
class ScreenScene : public SceneFixture {
protected:
    explicit ScreenScene(TBitmap* (*loader)(const TString&)) { setImageLoader(loader); }
    ~ScreenScene() override { setImageLoader(nullptr); }

    void SetUp() override { openScreen(); }
    void TearDown() override {
        tearDownScene();
        closeScreen();
    }
    virtual void tearDownScene() = 0;

    static ColorI rgba(uint32_t rgb) { return {uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb), 255}; }
};

}  // namespace scene_test
