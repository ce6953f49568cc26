// The skinned drawing routines. On the recording panel: the nine pieces of one frame of a skin
// part with their exact rectangles, a destination narrower than the margins, frame counts and
// what draws nothing, tiling (a shifted grid cut on every side, a one-pixel source stretched),
// alpha and the colour stack, the profile's line borders and the four boxes. On the software
// panel and the headless GLES panel: a scene of parts, borders and boxes written as PNGs under
// $KELNO_TEST_PNG_DIR, the tiled image parts and corners agreeing between the two panels.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "graphics/DrawOperations.h"
#include "graphics/TDrawingPanelPort.h"
#include "graphics/TTexture.h"
#include "graphics/tests/ScreenTestSupport.h"
#include "gui/StyleDrawing.h"
#include "gui/TGUIStyle.h"
#include "gui/tests/DrawingTestSupport.h"
#include "gui/tests/GuiTestSupport.h"

namespace style_drawing_test {
namespace {

using drawing_test::EffectRecordingPanel;
using testing_support::MemoryBitmaps;

class StyleDrawing : public drawing_test::RecordedGuiFixture {
protected:
    StyleDrawing() {
        // Three frames of 20 × 16.
        images.add("part.png", MemoryBitmaps::solid(60, 16, 0x808080ffu));
        style = TGUIStyle::getStyle("style-drawing-test.uis");
        style->info.parts.clear(true);
        part = addPart("Buttons", "part.png");
        part->frameCount = 3;
        part->leftWidth = 4;
        part->rightWidth = 5;
        part->topHeight = 3;
        part->bottomHeight = 6;
        part->tileTop = true;
        part->tile = true;
    }
    ~StyleDrawing() override { style->info.parts.clear(true); }

    TGUIStyleInfo::Button* addPart(const char* section, const char* image) {
        auto* button = new TGUIStyleInfo::Button(section);
        button->image = image;
        style->info.parts.add(button);
        return button;
    }

    std::vector<std::string> described() const { return drawing_test::describeAll(panel.calls); }

    MemoryBitmaps images;
    TGUIStyle* style = nullptr;
    TGUIStyleInfo::Button* part = nullptr;
};

TEST_F(StyleDrawing, NinePiecesOfOneFrame) {
    drawStylePart({100, 50, 40, 30}, style, "buttons", 5, 1, false);
    // Frame 1 starts at x 20; right x 135, bottom y 74; the middle source is 11 × 7.
    EXPECT_EQ(described(), (std::vector<std::string>{
                               "drawImage part.png 100,50,4,3,20,0,4,3",              // top-left
                               "drawImage part.png 135,50,5,3,35,0,5,3",              // top-right
                               "drawTiledImage part.png 104,50,31,3,24,0,11,3,0,0",   // top, tiled
                               "drawImage part.png 100,53,4,21,20,3,4,7",             // left
                               "drawImage part.png 135,53,5,21,35,3,5,7",             // right
                               "drawTiledImage part.png 104,53,31,21,24,3,11,7,0,0",  // centre, tiled
                               "drawImage part.png 100,74,4,6,20,10,4,6",             // bottom-left
                               "drawImage part.png 135,74,5,6,35,10,5,6",             // bottom-right
                               "drawImage part.png 104,74,31,6,24,10,11,6",           // bottom
                           }));
    for (const drawing_test::Effect& e : panel.effects) EXPECT_EQ(e.depth, 0);

    // Skipping the centre leaves out the sixth piece only.
    panel.clear();
    drawStylePart({100, 50, 40, 30}, style, "Buttons", 5, 1, true);
    EXPECT_EQ(panel.calls.size(), 8u);
    EXPECT_TRUE(panel.callsOf("drawTiledImage").size() == 1);

    // With all margins 0 the whole frame is the centre.
    part->leftWidth = part->rightWidth = part->topHeight = part->bottomHeight = 0;
    part->tile = false;
    panel.clear();
    drawStylePart({0, 0, 7, 9}, style, "Buttons", 5, 2, false);
    EXPECT_EQ(described(), (std::vector<std::string>{"drawImage part.png 0,0,7,9,40,0,20,16"}));
}

TEST_F(StyleDrawing, ADestinationNarrowerThanItsMarginsClipsTheCorners) {
    // 3 wide, less than either margin: the corners are cut to 3 columns, the right ones start at
    // the destination's left edge, and the top, bottom and centre have no room.
    drawStylePart({100, 50, 3, 30}, style, "Buttons", 5, 1, false);
    EXPECT_EQ(described(), (std::vector<std::string>{
                               "drawImage part.png 100,50,3,3,20,0,3,3",
                               "drawImage part.png 100,50,3,3,35,0,3,3",
                               "drawImage part.png 100,53,3,21,20,3,4,7",
                               "drawImage part.png 100,53,3,21,35,3,5,7",
                               "drawImage part.png 100,74,3,6,20,10,3,6",
                               "drawImage part.png 100,74,3,6,35,10,3,6",
                           }));
    // 4 high, less than the bottom margin: the bottom row starts at the top, its corners cut to
    // 4 rows and its edge squeezed into them; the side edges have no height.
    panel.clear();
    drawStylePart({0, 0, 40, 4}, style, "Buttons", 5, 0, false);
    EXPECT_EQ(described(), (std::vector<std::string>{
                               "drawImage part.png 0,0,4,3,0,0,4,3",
                               "drawImage part.png 35,0,5,3,15,0,5,3",
                               "drawTiledImage part.png 4,0,31,3,4,0,11,3,0,0",
                               "drawImage part.png 0,0,4,4,0,10,4,4",
                               "drawImage part.png 35,0,5,4,15,10,5,4",
                               "drawImage part.png 4,0,31,4,4,10,11,6",
                           }));
}

TEST_F(StyleDrawing, FrameCountsAndWhatDrawsNothing) {
    part->leftWidth = part->rightWidth = part->topHeight = part->bottomHeight = 0;
    part->tile = false;
    images.add("narrow.png", MemoryBitmaps::solid(2, 16, 0x808080ffu));
    images.add("fifty.png", MemoryBitmaps::solid(50, 10, 0x808080ffu));
    const struct {
        const char* name;
        const char* image;
        int fileFrames;     // the part's frameCount
        int defaultFrames;  // the caller's
        int frame;
        int sourceX;  // -1: nothing drawn
        int sourceW;
    } cases[] = {
        {"the file's count wins", "part.png", 3, 5, 2, 40, 20},
        {"frame equal to the count", "part.png", 3, 5, 3, -1, 0},
        {"negative frame", "part.png", 3, 5, -1, -1, 0},
        {"no count in the file: the default", "fifty.png", 0, 5, 4, 40, 10},
        {"beyond the default", "fifty.png", 0, 5, 5, -1, 0},
        {"a default of 0: one frame whatever the file", "fifty.png", 3, 0, 0, 0, 50},
        {"a default of 0, frame 1", "fifty.png", 3, 0, 1, -1, 0},
        {"a negative default", "fifty.png", 0, -2, 0, 0, 50},
        {"narrower than its frames", "narrow.png", 3, 5, 0, -1, 0},
        {"an image that is not there", "missing.png", 3, 5, 0, -1, 0},
        {"a part without image", "", 3, 5, 0, -1, 0},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        part->image = k.image;
        part->frameCount = k.fileFrames;
        panel.clear();
        drawStylePart({0, 0, 30, 30}, style, "Buttons", k.defaultFrames, k.frame, false);
        if (k.sourceX < 0) {
            EXPECT_TRUE(panel.calls.empty());
            continue;
        }
        ASSERT_EQ(panel.calls.size(), 1u);
        EXPECT_EQ(panel.calls[0].values[4], k.sourceX);
        EXPECT_EQ(panel.calls[0].values[6], k.sourceW);
    }
    // A null style, and a section the style lacks (an empty part).
    panel.clear();
    drawStylePart({0, 0, 30, 30}, nullptr, "Buttons", 5, 0, false);
    drawStylePart({0, 0, 30, 30}, style, "NoSuchSection", 5, 0, false);
    EXPECT_TRUE(panel.calls.empty());
}

TEST_F(StyleDrawing, TilingAndStretching) {
    const TString image = "part.png";
    // The tile flag with a one-pixel-wide or -high source stretches.
    const struct {
        const char* name;
        RectI source;
        const char* operation;
    } sources[] = {
        {"2 × 2 tiles", {0, 0, 2, 2}, "drawTiledImage"},
        {"1 wide stretches", {0, 0, 1, 8}, "drawImage"},
        {"1 high stretches", {0, 0, 8, 1}, "drawImage"},
    };
    for (const auto& k : sources) {
        SCOPED_TRACE(k.name);
        panel.clear();
        drawStyleImage(image, k.source, {0, 0, 30, 30}, true, {0, 0}, 1.0f);
        ASSERT_EQ(panel.calls.size(), 1u);
        EXPECT_EQ(panel.calls[0].operation, k.operation);
    }
    // A part whose middle is one pixel wide: its top and centre are stretched despite the flags.
    part->leftWidth = 10;
    part->rightWidth = 9;
    panel.clear();
    drawStylePart({0, 0, 40, 30}, style, "Buttons", 5, 0, false);
    EXPECT_TRUE(panel.callsOf("drawTiledImage").empty());
    EXPECT_EQ(drawing_test::describe(panel.calls[2]), "drawImage part.png 10,0,21,3,10,0,1,3");

    // A grid shifted by the origin (3, -2) on a 10 × 8 source: columns start 3 px left of the
    // destination, rows 6 px above. Four tilings, each starting on the destination's edge.
    panel.clear();
    drawStyleImage(image, {20, 4, 10, 8}, {100, 50, 25, 20}, true, {3, -2}, 1.0f);
    EXPECT_EQ(described(), (std::vector<std::string>{
                               "drawTiledImage part.png 100,50,7,2,23,10,7,2,0,0",
                               "drawTiledImage part.png 107,50,18,2,20,10,10,2,0,0",
                               "drawTiledImage part.png 100,52,7,18,23,4,7,8,0,0",
                               "drawTiledImage part.png 107,52,18,18,20,4,10,8,0,0",
                           }));
    // An origin a whole number of tiles away is no shift; one wider than the destination is cut.
    panel.clear();
    drawStyleImage(image, {20, 4, 10, 8}, {100, 50, 25, 20}, true, {-20, 16}, 1.0f);
    EXPECT_EQ(described(), (std::vector<std::string>{"drawTiledImage part.png 100,50,25,20,20,4,10,8,0,0"}));
    panel.clear();
    drawStyleImage(image, {20, 4, 10, 8}, {100, 50, 4, 3}, true, {1, 1}, 1.0f);
    EXPECT_EQ(described(), (std::vector<std::string>{"drawTiledImage part.png 100,50,4,3,21,5,9,7,0,0"}));

    // The whole image, and nothing for an empty name or an image without size.
    panel.clear();
    drawStyleImageWhole(image, {1, 2, 3, 4}, false, {0, 0}, 1.0f);
    drawStyleImageWhole("", {1, 2, 3, 4}, false, {0, 0}, 1.0f);
    drawStyleImageWhole("missing.png", {1, 2, 3, 4}, false, {0, 0}, 1.0f);
    drawStyleImage("", {0, 0, 4, 4}, {1, 2, 3, 4}, false, {0, 0}, 1.0f);
    EXPECT_EQ(described(), (std::vector<std::string>{"drawImage part.png 1,2,3,4,0,0,60,16"}));
}

TEST_F(StyleDrawing, AlphaAndTheColourStack) {
    const struct {
        float alpha;
        bool faded;
    } cases[] = {{0.5f, true}, {0.0f, true}, {1.0f, false}, {1.5f, false}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.alpha);
        panel.clear();
        drawStyleImage("part.png", {0, 0, 8, 8}, {0, 0, 20, 20}, true, {0, 0}, k.alpha);
        ASSERT_EQ(panel.effects.size(), 1u);
        EXPECT_EQ(panel.effects[0].depth, k.faded ? 1 : 0);
        EXPECT_EQ(panel.effects[0].mode, 1);
        EXPECT_FLOAT_EQ(panel.effects[0].a, k.faded ? k.alpha : 1.0f);
        EXPECT_EQ(colorTransformStack()->count(), 0);
    }

    // Every routine leaves the stack as it found it, here with an effect already pushed.
    GuiControlProfile* profile = addProfile("Lines");
    pushColorEffect(ColorF{0.5f, 0.5f, 0.5f, 1}, 1);
    TColorTransform* top = getCurrentColorTransform();
    for (int border = 0; border <= 6; ++border) {
        profile->border = border;
        drawProfileBorder({0, 0, 20, 20}, profile);
    }
    drawRaisedBox({0, 0, 20, 20}, profile);
    drawSunkenBox({0, 0, 20, 20}, profile);
    drawRaisedBox3D({0, 0, 20, 20}, profile);
    drawSunkenBox3D({0, 0, 20, 20}, profile);
    drawStylePart({0, 0, 40, 30}, style, "Buttons", 5, 0, false);
    drawStyleImageWhole("part.png", {0, 0, 20, 20}, true, {1, 1}, 0.25f);
    EXPECT_EQ(colorTransformStack()->count(), 1);
    EXPECT_EQ(getCurrentColorTransform(), top);
    // No routine nests one effect in another.
    for (const drawing_test::Effect& e : panel.effects) EXPECT_LE(e.depth, 2);
    popColorTransform();
}

// Each line as its colour and end points; colours by letter: W white, K black, B borderColor,
// N borderColorNA, F fillColor.
std::string lineOf(const PanelCall& call, const drawing_test::Effect& e) {
    struct Named {
        char letter;
        float r, g, b;
    };
    const Named names[] = {{'W', 1, 1, 1}, {'K', 0, 0, 0}, {'B', 1, 0, 0}, {'N', 0, 1, 0}, {'F', 0, 0, 1}};
    char letter = '?';
    for (const Named& n : names) {
        if (std::fabs(e.r - n.r) < 0.01f && std::fabs(e.g - n.g) < 0.01f && std::fabs(e.b - n.b) < 0.01f) {
            letter = n.letter;
        }
    }
    std::string out(1, letter);
    if (call.operation == "drawRectangle") {
        out += " fill";
    } else {
        if (e.mode != 3 || call.values[4] != 1) out += " (mode " + std::to_string(e.mode) + ")";
    }
    for (int i = 0; i < 4; ++i) out += (i == 0 ? " " : ",") + std::to_string(int(call.values[i]));
    return out;
}

TEST_F(StyleDrawing, ProfileBordersAndBoxesPaintTheirLinesInOrder) {
    GuiControlProfile* profile = addProfile("Edges");
    profile->borderColor = {255, 0, 0, 255};
    profile->borderColorNA = {0, 255, 0, 255};
    profile->fillColor = {0, 0, 255, 255};
    // x0 10, x1 40, y0 20, y1 36.
    const RectI r{10, 20, 30, 16};
    using Lines = std::vector<std::string>;
    const struct {
        const char* name;
        void (*draw)(RectI, GuiControlProfile*);
        int border;
        Lines lines;
    } cases[] = {
        {"border 0", drawProfileBorder, 0, {}},
        {"border 1",
         drawProfileBorder,
         1,
         {"B 10,20,39,20", "B 10,20,10,35", "B 10,35,39,35", "B 39,20,39,35"}},
        {"border 2",
         drawProfileBorder,
         2,
         {"W 11,21,11,34", "W 12,21,37,21", "W 39,20,39,35", "W 10,35,38,35", "N 10,20,38,20",
          "N 10,21,10,34", "N 11,34,38,34", "N 38,21,38,33"}},
        {"border 3",
         drawProfileBorder,
         3,
         {"W 10,35,39,35", "W 39,20,39,35", "F 11,34,38,34", "F 38,21,38,34", "N 10,20,10,34",
          "N 11,20,38,20", "K 11,21,11,33", "K 12,21,37,21"}},
        {"border 4",
         drawProfileBorder,
         4,
         {"W 10,20,10,35", "W 10,20,39,20", "K 10,35,39,35", "K 39,20,39,35", "B 11,34,38,34",
          "B 38,21,38,34"}},
        {"border 5", drawProfileBorder, 5, {}},
        {"border 6", drawProfileBorder, 6, {}},
        {"raised box",
         drawRaisedBox,
         0,
         {"F fill 10,20,30,16", "W 10,20,10,35", "W 10,20,39,20", "B 11,35,39,35", "B 39,21,39,34"}},
        {"sunken box",
         drawSunkenBox,
         0,
         {"F fill 10,20,30,16", "W 10,35,39,35", "W 39,20,39,34", "B 10,20,10,34", "B 11,20,38,20"}},
        {"raised 3D box",
         drawRaisedBox3D,
         0,
         {"F fill 10,20,30,16", "W 10,20,10,34", "W 10,20,38,20", "K 10,35,39,35", "K 39,34,39,20",
          "B 11,34,38,34", "B 38,33,38,21"}},
        {"sunken 3D box",
         drawSunkenBox3D,
         0,
         {"F fill 10,20,30,16", "W 10,35,39,35", "W 39,34,39,20", "K 10,20,38,20", "K 10,21,10,34",
          "B 11,21,37,21", "B 11,22,11,33"}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        profile->border = k.border;
        panel.clear();
        k.draw(r, profile);
        Lines drawn;
        for (size_t i = 0; i < panel.calls.size(); ++i)
            drawn.push_back(lineOf(panel.calls[i], panel.effects[i]));
        EXPECT_EQ(drawn, k.lines);
        EXPECT_EQ(colorTransformStack()->count(), 0);
    }
    // Without a profile nothing is drawn.
    panel.clear();
    drawProfileBorder(r, nullptr);
    drawRaisedBox(r, nullptr);
    drawSunkenBox3D(r, nullptr);
    EXPECT_TRUE(panel.calls.empty());
}

TEST_F(StyleDrawing, MarginsFromABadSkinSaturate) {
    // Huge margins and a destination at the edge of the integer range: 64-bit sums, no wrap.
    part->leftWidth = INT32_MAX;
    part->rightWidth = INT32_MAX;
    part->topHeight = INT32_MAX;
    part->bottomHeight = INT32_MAX;
    drawStylePart({INT32_MAX - 10, INT32_MIN, INT32_MAX, INT32_MAX}, style, "Buttons", 5, 2, false);
    EXPECT_FALSE(panel.calls.empty());
    for (const PanelCall& call : panel.calls) {
        for (double v : call.values) {
            EXPECT_LE(v, double(INT32_MAX));
            EXPECT_GE(v, double(INT32_MIN));
        }
    }
    // Negative margins count as none: the whole frame as the centre.
    part->leftWidth = part->rightWidth = part->topHeight = part->bottomHeight = -7;
    part->tile = false;
    panel.clear();
    drawStylePart({0, 0, 30, 20}, style, "Buttons", 5, 1, false);
    EXPECT_EQ(described(), (std::vector<std::string>{"drawImage part.png 0,0,30,20,20,0,20,16"}));
}

// --- the same parts on the software and the GLES panel ---------------------------------------------

using screen_test::Frame565;
using screen_test::kGameHeight;
using screen_test::kGameWidth;

constexpr uint32_t kMagentaPixel = 0xff00ffffu;

// Four 24 × 24 frames: a 6-pixel border in the frame's colour with a light inner line, a
// checkered centre, magenta (keyed out) in the centre's middle.
uint32_t buttonPixel(int x, int y) {
    static const uint32_t frameColours[4] = {0x3060c0ffu, 0x30a050ffu, 0x909090ffu, 0xd08020ffu};
    const int u = x % 24, v = y;
    if (u < 6 || u >= 18 || v < 6 || v >= 18) return (u == 1 || v == 1) ? 0xe0e0f0ffu : frameColours[x / 24];
    if (u >= 10 && u < 14 && v >= 10 && v < 14) return kMagentaPixel;
    return ((u / 2 + v / 2) % 2) ? 0xf0e0a0ffu : 0x605040ffu;
}

class StyleDrawingScreen : public screen_test::ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        if (HasFatalFailure()) return;
        images.add("skin-buttons.png", MemoryBitmaps::rgba(96, 24, buttonPixel));
        images.add("tiles.png", MemoryBitmaps::rgb(10, 8, [](int x, int y) {
                       return uint32_t(40 + x * 20) << 24 | uint32_t(60 + y * 20) << 16 | 0x8000u | 255;
                   }));
        style = TGUIStyle::getStyle("style-drawing-screen-test.uis");
        style->info.parts.clear(true);
        auto* buttons = new TGUIStyleInfo::Button("Buttons");
        buttons->image = "skin-buttons.png";
        buttons->frameCount = 4;
        buttons->trans = true;
        buttons->leftWidth = buttons->rightWidth = buttons->topHeight = buttons->bottomHeight = 6;
        // Every edge tiled: stretching is left to each panel's own filtering, tiles and corners are
        // copied pixel for pixel on both.
        buttons->tile = buttons->tileTop = buttons->tileBottom = buttons->tileLeft = buttons->tileRight =
            true;
        style->info.parts.add(buttons);
        profile = new GuiControlProfile(TString("StyleDrawingScreenProfile"));
        profile->fillColor = {200, 200, 210, 255};
        profile->borderColor = {90, 90, 110, 255};
        profile->borderColorNA = {150, 150, 160, 255};
    }
    void TearDown() override {
        style->info.parts.clear(true);
        delete profile;
        ScreenTest::TearDown();
    }

    // Frames 0 to 3 at 40 × 30 and at 90 × 50, a tiled image shifted by its origin, faded,
    // the line borders and the boxes, on a grey background.
    void drawScene() {
        Draw_Clip(0, 0, kGameWidth, kGameHeight);
        pushColorEffect(ColorF{0.85f, 0.85f, 0.85f, 1}, 1);
        Draw_Rectangle(0, 0, kGameWidth, kGameHeight);
        popColorTransform();
        for (int frame = 0; frame < 4; ++frame) {
            drawStylePart({10 + frame * 50, 10, 40, 30}, style, "Buttons", 5, frame, false);
            drawStylePart({10 + frame * 110, 50, 90, 50}, style, "Buttons", 5, frame, false);
        }
        drawStyleImage("tiles.png", {0, 0, 10, 8}, {10, 110, 47, 37}, true, {3, -2}, 1.0f);
        drawStyleImage("tiles.png", {0, 0, 10, 8}, {70, 110, 47, 37}, true, {0, 0}, 0.5f);
        for (int border = 1; border <= 4; ++border) {
            profile->border = border;
            drawProfileBorder({10 + (border - 1) * 60, 160, 50, 30}, profile);
        }
        drawRaisedBox({10, 200, 50, 30}, profile);
        drawSunkenBox({70, 200, 50, 30}, profile);
        drawRaisedBox3D({130, 200, 50, 30}, profile);
        drawSunkenBox3D({190, 200, 50, 30}, profile);
    }

    static void writeFrame(const std::string& name, const Frame565& frame) {
        const std::vector<uint8_t> rgba = screen_test::expand565(frame);
        EXPECT_FALSE(testing_support::writePng(name, rgba.data(), kGameWidth, kGameHeight, 4).empty());
    }

    MemoryBitmaps images;
    TGUIStyle* style = nullptr;
    GuiControlProfile* profile = nullptr;
};

TEST_F(StyleDrawingScreen, PartsLookTheSameOnBothPanels) {
    TDrawingPanelPixelBuffer software(nullptr, kGameWidth, kGameHeight, 2, 0);
    setCurrentDrawingPanel(&software);
    drawScene();
    const Frame565 expected = screen_test::reduceTo565(software);
    setCurrentDrawingPanel(screen);
    drawScene();
    setCurrentDrawingPanel(nullptr);
    const Frame565 frame = screen_test::readGameFrame();
    writeFrame("gui_style_drawing_software", expected);
    writeFrame("gui_style_drawing_gl", frame);
    const auto at = [](const Frame565& f, int x, int y) { return f[size_t(y) * kGameWidth + x]; };

    // The image parts agree pixel for pixel (lines may fall differently on the two panels). The
    // faded tiling is the GL panel's alone: software images are raw blits that no colour effect
    // reaches.
    const RectI imageAreas[] = {{10, 10, 190, 30}, {10, 50, 440, 50}, {10, 110, 47, 37}};
    int differing = 0;
    for (const RectI& area : imageAreas) {
        for (int y = area.y; y < area.y + area.height; ++y) {
            for (int x = area.x; x < area.x + area.width; ++x) {
                if (screen_test::differs(at(frame, x, y), at(expected, x, y)) && ++differing <= 10) {
                    ADD_FAILURE() << "pixel " << x << "," << y << ": GL "
                                  << screen_test::describe(at(frame, x, y)) << ", software "
                                  << screen_test::describe(at(expected, x, y));
                }
            }
        }
    }
    EXPECT_EQ(differing, 0);

    // What both show: the keyed-out middle lets the background through, the frames keep their
    // colours, and the shifted tiling stays inside its destination.
    const uint16_t background = at(expected, 5, 5);
    for (const Frame565* f : {&expected, &frame}) {
        EXPECT_EQ(at(*f, 21, 21), background) << "frame 0's keyed-out middle";
        EXPECT_NE(at(*f, 10 + 3, 10 + 3), background);
        EXPECT_EQ(at(*f, 9, 120), background) << "left of the shifted tiling";
        EXPECT_EQ(at(*f, 30, 109), background) << "above it";
        EXPECT_EQ(at(*f, 57, 120), background) << "right of it";
        EXPECT_EQ(at(*f, 30, 147), background) << "below it";
        // The origin (3, -2) puts source pixel (3, 6) at the destination's corner.
        EXPECT_FALSE(screen_test::differs(at(*f, 10, 110), at(expected, 10, 110)));
    }
    const uint16_t corner = at(expected, 10, 110);
    EXPECT_EQ(screen_test::red5(corner), (40 + 3 * 20) >> 3);
    EXPECT_EQ(screen_test::green6(corner), (60 + 6 * 20) >> 2);
}

}  // namespace
}  // namespace style_drawing_test
