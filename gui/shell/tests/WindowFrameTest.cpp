// The window's two frame looks, read back from a software panel: every piece and skin frame is
// one solid colour of its own, so a pixel tells which was drawn there. The plain frame by the
// size of its bitmap array, its client area filled, tiled or stretched, active and inactive
// titles, the minimised look at half alpha and the pressed pieces that follow pointer 0; the
// title cut to its box on the recording panel. The skinned frame's parts with their caps and
// frames, its client fill, its title buttons placed, shown and hidden by action, visibility and
// alignment, the button rectangles it leaves for the input, and skin numbers larger than the
// images they cut.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "graphics/DrawOperations.h"
#include "graphics/DrawingStacks.h"
#include "graphics/ImageCache.h"
#include "graphics/TDrawingPanelPort.h"
#include "gui/GuiCanvas.h"
#include "gui/GuiControlProfile.h"
#include "gui/TGUIStyle.h"
#include "gui/shell/GuiWindowCtrl.h"
#include "gui/tests/DrawingTestSupport.h"
#include "gui/tests/GuiTestSupport.h"
#include "gui/tests/StyleTestSupport.h"
#include "testing/graphics/MemoryBitmaps.h"

namespace window_frame_test {
namespace {

using gui_test::str;
using testing_support::MemoryBitmaps;

constexpr int kPanelW = 160, kPanelH = 120;
constexpr uint32_t kBackdrop = 0x102030;
constexpr uint32_t kFill = 0x3C78B4;
constexpr uint32_t kChild = 0xE0A020;
// The background piece's top-left pixel, which shows whether it was tiled or stretched.
constexpr uint32_t kMarker = 0xFFFFFF;

// Piece i's colour: a red byte of its own.
uint32_t pieceColour(int i) {
    return uint32_t(0x18 + 9 * i) << 16 | uint32_t(0xF0 - 7 * i) << 8 | 0x50u;
}

// The window's pieces: buttons 16 x 16, title corners 4 x 20 and middles 8 x 20, edges 3 x 10,
// bottom corners 3 x 3 and the bottom 8 x 3, the background 4 x 4. With the window 100 wide
// and justify left the buttons lay out at close 80, maximise 62, minimise 44 on y 2.
std::vector<std::pair<int, int>> windowPieces(int count) {
    std::vector<std::pair<int, int>> sizes;
    for (int i = 0; i < count; ++i) {
        if (i < 12) {
            sizes.push_back({16, 16});
        } else if (i == 14 || i == 17) {
            sizes.push_back({8, 20});
        } else if (i < 18) {
            sizes.push_back({4, 20});
        } else if (i < 20) {
            sizes.push_back({3, 10});
        } else if (i == 21) {
            sizes.push_back({8, 3});
        } else if (i < 23) {
            sizes.push_back({3, 3});
        } else {
            sizes.push_back({4, 4});
        }
    }
    return sizes;
}

MemoryBitmaps::Factory windowImage(int count) {
    return drawing_test::pieceImage(windowPieces(count), [](size_t i, int x, int y) {
        if (i == 23 && x == 0 && y == 0) return kMarker << 8 | 0xffu;
        return pieceColour(int(i)) << 8 | 0xffu;
    });
}

bool near(uint32_t a, uint32_t b) {
    for (int shift : {16, 8, 0}) {
        if (std::abs(int((a >> shift) & 0xff) - int((b >> shift) & 0xff)) > 2) return false;
    }
    return true;
}

std::string hex(uint32_t rgb) {
    char text[8];
    std::snprintf(text, sizeof text, "%06X", rgb);
    return text;
}

// What a pixel shows, by name where it is known.
struct Probe {
    int x, y;
    uint32_t rgb;
    const char* what;
};

class WindowFrame : public style_testing::StyleFixture {
protected:
    WindowFrame() : saved_(currentDrawingPanel()) {
        for (int count : {22, 23, 24}) images.add("win" + std::to_string(count) + ".png", windowImage(count));
        clearTransforms();
        clearColorTransforms();
        setCurrentDrawingPanel(&software);
        canvas->resize({0, 0}, {kPanelW, kPanelH});
        profile = addProfile("WindowProfile");
        profile->setBitmap("win23.png");
        profile->transparency = 1.0f;
        profile->fillColor = {0x3C, 0x78, 0xB4, 255};
        window = addWindow("window", {10, 10, 100, 80});
    }
    ~WindowFrame() override {
        setCurrentDrawingPanel(saved_);
        clearColorTransforms();
    }

    GuiWindowCtrl* addWindow(const char* name, RectI r) {
        auto* made = new GuiWindowCtrl(TString(name));
        made->setProfile(profile);
        canvas->addObject(made);
        if (!made->awake) made->wake();
        made->resize({r.x, r.y}, {r.width, r.height});
        return made;
    }

    // The backdrop, then the window at its place.
    void render(GuiWindowCtrl* which = nullptr) {
        if (!which) which = window;
        Draw_Clip(0, 0, kPanelW, kPanelH);
        pushColorEffect(ColorF{0x10 / 255.0f, 0x20 / 255.0f, 0x30 / 255.0f, 1}, 1);
        Draw_Rectangle(0, 0, kPanelW, kPanelH);
        popColorTransform();
        which->onRender(which->getPosition());
    }

    uint32_t rgbAt(int x, int y) {
        const uint8_t* p = software.getPixels() + size_t(y) * software.getPitch() + size_t(x) * 4;
        return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
    }

    void expectProbes(const std::vector<Probe>& probes) {
        for (const Probe& p : probes) {
            EXPECT_TRUE(near(rgbAt(p.x, p.y), p.rgb)) << p.what << " at " << p.x << "," << p.y << ": "
                                                      << hex(rgbAt(p.x, p.y)) << ", not " << hex(p.rgb);
        }
    }

    // The window drawn on the recording panel: each image call as its piece's index (the pieces
    // of the window's array told by their source rectangle) with the alpha in force.
    std::vector<std::pair<std::string, float>> recordImageAlphas() {
        drawing_test::EffectRecordingPanel recorder;
        setCurrentDrawingPanel(&recorder);
        Draw_Clip(0, 0, kPanelW, kPanelH);
        window->onRender(window->getPosition());
        setCurrentDrawingPanel(&software);
        std::vector<std::pair<std::string, float>> out;
        for (size_t i = 0; i < recorder.calls.size(); ++i) {
            const PanelCall& call = recorder.calls[i];
            if (call.operation != "drawImage" && call.operation != "drawTiledImage") continue;
            const RectI source{int(call.values[4]), int(call.values[5]), int(call.values[6]),
                               int(call.values[7])};
            std::string piece = "?";
            for (int k = 0; k < profile->getBitmapArrayCount(); ++k) {
                const RectI r = profile->getBitmapArrayRect(k);
                if (r.x == source.x && r.y == source.y && r.width == source.width &&
                    r.height == source.height) {
                    piece = std::to_string(k);
                }
            }
            out.push_back({piece, recorder.effects[i].a});
        }
        return out;
    }

    // Pointer 0's record on the canvas, as input leaves it.
    void pointerZero(int x, int y, bool down) {
        GuiCanvasPointer* record = canvas->getPointer(0);
        ASSERT_NE(record, nullptr);
        record->x = float(x);
        record->y = float(y);
        record->leftDown = down;
    }

    TDrawingPanelPixelBuffer software{nullptr, kPanelW, kPanelH, 2, 0};
    GuiControlProfile* profile = nullptr;
    GuiWindowCtrl* window = nullptr;

private:
    TPanelInterface* saved_;
};

// The window at (10, 10), 100 x 80: the title bar y 10-29, the client box from the edges'
// widths and the title's height {13, 30, 94, 57}, the bottom y 87-89, buttons on y 12.
std::vector<Probe> framePieces(int title, bool sides) {
    auto p = [](int piece) { return pieceColour(piece); };
    std::vector<Probe> probes = {
        {11, 28, p(title), "title left"},
        {108, 28, p(title + 1), "title right"},
        {30, 11, p(title + 2), "title middle"},
        {11, 88, p(20), "bottom left"},
        {108, 88, p(22), "bottom right"},
        {50, 88, p(21), "bottom"},
        {98, 20, p(0), "close"},
        {80, 20, p(3), "maximise"},
        {62, 20, p(9), "minimise"},
    };
    probes.push_back({11, 50, sides ? p(18) : kBackdrop, "left edge"});
    probes.push_back({108, 50, sides ? p(19) : kBackdrop, "right edge"});
    return probes;
}

TEST_F(WindowFrame, PlainFrameByTheSizeOfItsBitmapArray) {
    // A child at window-local (40, 40) shows in every row.
    GuiControlProfile* childLook = fillProfile("ChildFill", 0xE0, 0xA0, 0x20);
    addControl(window, "child", 40, 40, 10, 10, childLook);
    struct Row {
        const char* name;
        const char* bitmap;
        bool opaque;
        bool tile;
        std::vector<Probe> probes;
        bool frame;
    } rows[] = {
        {"22 pieces: only the children",
         "win22.png",
         true,
         true,
         {{11, 28, kBackdrop, "no title"}, {50, 70, kBackdrop, "no fill"}, {98, 20, kBackdrop, "no close"}},
         false},
        {"23 pieces, opaque: the fill colour", "win23.png", true, true, {{50, 70, kFill, "client"}}, true},
        {"23 pieces, not opaque: no background",
         "win23.png",
         false,
         true,
         {{50, 70, kBackdrop, "client"}},
         true},
        {"24 pieces, tiled: the marker every 4 pixels",
         "win24.png",
         true,
         true,
         {{13, 30, kMarker, "first tile"},
          {53, 34, kMarker, "tenth tile"},
          {15, 32, pieceColour(23), "inside a tile"}},
         true},
        {"24 pieces, stretched: one large marker",
         "win24.png",
         true,
         false,
         {{13, 30, kMarker, "marker"},
          {15, 32, kMarker, "marker scaled"},
          {53, 34, pieceColour(23), "beyond it"}},
         true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        profile->setBitmap(row.bitmap);
        profile->opaque = row.opaque;
        window->tile = row.tile;
        render();
        expectProbes(row.probes);
        if (row.frame) expectProbes(framePieces(GuiWindowCtrl::kPieceActiveTitle, true));
        expectProbes({{55, 55, kChild, "child"}});
    }
}

TEST_F(WindowFrame, BackgroundPieceAtTheProfilesTransparency) {
    // The software panel copies image pixels as they are; the fade is the colour effect in
    // force when the piece reaches the panel.
    profile->setBitmap("win24.png");
    profile->transparency = 0.5f;
    window->tile = false;
    const std::vector<std::pair<std::string, float>> alphas = recordImageAlphas();
    std::vector<std::string> drawn;
    for (const auto& [piece, alpha] : alphas) {
        drawn.push_back(piece);
        EXPECT_FLOAT_EQ(alpha, piece == "23" ? 0.5f : 1.0f) << piece;
    }
    EXPECT_EQ(drawn, (std::vector<std::string>{"23", "12", "13", "14", "18", "19", "20", "22", "21", "0", "3",
                                               "9"}));
}

TEST_F(WindowFrame, BackgroundInsetPlacesTheClientBox) {
    profile->backgroundinset = {20, 25, 30, 35};
    profile->opaque = true;
    render();
    // {30, 35, 50, 20}
    expectProbes({{30, 35, kFill, "inset corner"},
                  {79, 54, kFill, "far corner"},
                  {29, 40, kBackdrop, "left of it"},
                  {80, 40, kBackdrop, "right of it"},
                  {40, 55, kBackdrop, "below it"}});
}

TEST_F(WindowFrame, ActiveAndInactiveWindowsUseTheirTitlePieces) {
    GuiWindowCtrl* front = addWindow("front", {10, 10, 100, 80});
    render(window);
    expectProbes(framePieces(GuiWindowCtrl::kPieceInactiveTitle, true));
    render(front);
    expectProbes(framePieces(GuiWindowCtrl::kPieceActiveTitle, true));
}

TEST_F(WindowFrame, MinimisedAtHalfAlphaWithoutSidesTitleOrBackground) {
    GuiControlProfile* childLook = fillProfile("ChildFill", 0xE0, 0xA0, 0x20);
    addControl(window, "child", 40, 40, 10, 10, childLook);
    profile->setBitmap("win24.png");
    window->setText("Minimised title");
    window->minimized = true;
    render();
    std::vector<Probe> probes = framePieces(GuiWindowCtrl::kPieceActiveTitle, false);
    // The minimise button shows the restore piece.
    probes[8] = {62, 20, pieceColour(GuiWindowCtrl::kPieceRestore), "restore"};
    // Every piece half over what lies under it, as both panels fade them: the backdrop, or for
    // the buttons the faded title band.
    auto halfOver = [](uint32_t a, uint32_t under) {
        uint32_t out = 0;
        for (int shift : {16, 8, 0})
            out |= ((((a >> shift) & 0xff) + ((under >> shift) & 0xff)) / 2) << shift;
        return out;
    };
    auto half = [&](uint32_t a) { return halfOver(a, kBackdrop); };
    for (Probe& probe : probes) {
        const std::string what = probe.what;
        const bool button = what == "close" || what == "maximise" || what == "restore";
        probe.rgb = button ? halfOver(probe.rgb, half(pieceColour(14))) : half(probe.rgb);
    }
    probes.push_back({50, 70, kBackdrop, "no background"});
    probes.push_back({55, 55, kBackdrop, "no child"});
    expectProbes(probes);
    // No title text: the title band between the corners and left of the buttons is piece 14.
    int other = 0;
    for (int y = 10; y < 30; ++y) {
        for (int x = 14; x < 54; ++x) other += near(rgbAt(x, y), half(pieceColour(14))) ? 0 : 1;
    }
    EXPECT_EQ(other, 0);
    // Every piece at half alpha: title, bottom and buttons, nothing else.
    const std::vector<std::pair<std::string, float>> alphas = recordImageAlphas();
    std::vector<std::string> drawn;
    for (const auto& [piece, alpha] : alphas) {
        drawn.push_back(piece);
        EXPECT_FLOAT_EQ(alpha, 0.5f) << piece;
    }
    EXPECT_EQ(drawn, (std::vector<std::string>{"12", "13", "14", "20", "22", "21", "0", "3", "6"}));
    // The colour stack is left as it was found.
    EXPECT_EQ(colorTransformStack() ? colorTransformStack()->count() : 0, 0);
}

TEST_F(WindowFrame, PressedPiecesFollowPointerZero) {
    struct Row {
        const char* name;
        Point2I at;
        bool down;
        bool maximized;
        Probe probe;
    } rows[] = {
        {"down on close", {98, 20}, true, false, {98, 20, pieceColour(1), "close pressed"}},
        {"dragged off close", {60, 60}, true, false, {98, 20, pieceColour(0), "close"}},
        {"back on close", {91, 13}, true, false, {98, 20, pieceColour(1), "close pressed"}},
        {"up on close: hover only", {98, 20}, false, false, {98, 20, pieceColour(0), "close"}},
        {"the close rectangle's right edge is outside",
         {106, 20},
         true,
         false,
         {98, 20, pieceColour(0), "close"}},
        {"down on maximise", {80, 20}, true, false, {80, 20, pieceColour(4), "maximise pressed"}},
        {"maximised: restore", {10, 100}, true, true, {80, 20, pieceColour(6), "restore"}},
        {"maximised, down on it", {80, 20}, true, true, {80, 20, pieceColour(7), "restore pressed"}},
        {"down on minimise", {62, 20}, true, false, {62, 20, pieceColour(10), "minimise pressed"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        pointerZero(row.at.x, row.at.y, row.down);
        window->maximized = row.maximized;
        render();
        expectProbes({row.probe});
    }
    // Another pointer down on the button is not pointer 0.
    pointerZero(0, 0, false);
    GuiCanvasPointer* other = canvas->getPointer(1);
    ASSERT_NE(other, nullptr);
    other->x = 98;
    other->y = 20;
    other->leftDown = true;
    window->maximized = false;
    render();
    expectProbes({{98, 20, pieceColour(0), "close"}});
}

TEST_F(WindowFrame, SwitchedOffButtonsAreNotDrawn) {
    window->canClose = false;
    window->canMinimize = false;
    render();
    // The maximise button takes the close button's place; the minimise button is not drawn.
    expectProbes({{98, 20, pieceColour(3), "maximise first"},
                  {80, 20, pieceColour(14), "title"},
                  {62, 20, pieceColour(14), "title"}});
}

TEST_F(WindowFrame, ExternalWindowDrawsOnlyItsClientArea) {
    profile->opaque = true;
    profile->fillColor.a = 64;
    window->isexternal = true;
    render();
    // The whole window is the client box, filled at alpha 1.
    expectProbes({{11, 28, kFill, "title place"},
                  {98, 20, kFill, "close place"},
                  {108, 88, kFill, "bottom right place"},
                  {50, 50, kFill, "client"},
                  {5, 5, kBackdrop, "outside"}});
}

TEST_F(WindowFrame, TitleIsCutToItsBox) {
    drawing_test::EffectRecordingPanel recorder;
    setCurrentDrawingPanel(&recorder);
    profile->fontType = "Arial";
    profile->fontSize = 12;
    profile->textOffset = {3, 2};
    profile->fontColors[0] = {10, 20, 30, 255};
    window->setText("Title & more");
    Draw_Clip(0, 0, kPanelW, kPanelH);
    window->onRender(window->getPosition());
    std::vector<std::string> clips, texts;
    for (const PanelCall& call : recorder.calls) {
        if (call.operation == "setClipRect") clips.push_back(drawing_test::describe(call));
        if (call.operation == "drawText") texts.push_back(str(call.text));
    }
    // The box {10 + 3 + 4, 10 + 2, 100 - 3 - 4 - 4, 20 - 2}; the clip found is set back.
    ASSERT_GE(clips.size(), 3u);
    EXPECT_EQ(clips[1], "setClipRect 17,12,89,18");
    EXPECT_EQ(clips.back(), "setClipRect 0,0,160,120");
    // No accelerator marker in a title.
    EXPECT_EQ(texts, (std::vector<std::string>{"Title & more"}));
    setCurrentDrawingPanel(&software);
}

TEST_F(WindowFrame, CloseButtonPressedThroughTheCanvas) {
    // Pointer 0 pressed on the close button, dragged off, back and released there.
    struct Step {
        const char* name;
        Point2I to;
        int button;  // 0 none, 1 press, 2 release
        uint32_t shown;
    } steps[] = {
        {"pressed", {98, 20}, 1, pieceColour(1)},
        {"dragged off", {60, 60}, 0, pieceColour(0)},
        {"dragged back", {92, 14}, 0, pieceColour(1)},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        gui_test::pointerTo(canvas, step.to.x, step.to.y);
        if (step.button == 1) gui_test::pointerButton(canvas, kButtonLeft, kActionMake);
        render();
        expectProbes({{98, 20, step.shown, "close"}});
    }
    gui_test::pointerButton(canvas, kButtonLeft, kActionBreak);
    EXPECT_FALSE(window->visible);
}

// --- the skinned frame -------------------------------------------------------------------------

// Part images: two frames, each cut in three (first cap, middle, last cap) of colours of their
// own. Top and Bottom stack the frames, Left and Right put them side by side.
uint32_t partColour(int part, int frame, int region) {
    return uint32_t(0x20 + part * 0x30 + frame * 0x10) << 16 | uint32_t(0x30 + region * 0x40) << 8 |
           uint32_t(0x90 + frame * 0x30);
}

// Horizontal parts: frames of `frameHeight`, caps a and b wide out of `width`.
MemoryBitmaps::Factory horizontalPart(int part, int width, int frameHeight, int a, int b) {
    return MemoryBitmaps::rgba(width, 2 * frameHeight, [=](int x, int y) {
        const int region = x < a ? 0 : x >= width - b ? 2 : 1;
        return partColour(part, y / frameHeight, region) << 8 | 0xffu;
    });
}
MemoryBitmaps::Factory verticalPart(int part, int frameWidth, int height, int a, int b) {
    return MemoryBitmaps::rgba(2 * frameWidth, height, [=](int x, int y) {
        const int region = y < a ? 0 : y >= height - b ? 2 : 1;
        return partColour(part, x / frameWidth, region) << 8 | 0xffu;
    });
}
// Title buttons: three frames of 12 x 10.
uint32_t buttonColour(int button, int frame) {
    return uint32_t(0xC0 + button * 8) << 16 | uint32_t(0x20 + frame * 0x50) << 8 |
           uint32_t(0x40 + button * 0x20);
}
MemoryBitmaps::Factory buttonImage(int button, int frames) {
    return MemoryBitmaps::rgba(12 * frames, 10,
                               [=](int x, int) { return buttonColour(button, x / 12) << 8 | 0xffu; });
}

constexpr uint32_t kFace = 0xC8B4A0;

// Top 40 x (2 x 10), caps 6 and 5; Left (2 x 4) x 30, caps 7 and 6; Bottom 40 x (2 x 8), caps
// 3 and 4; Right (2 x 5) x 30, caps 2 and 3. The client box of a window at (10, 10), 100 x 80 is
// {14, 20, 91, 62}; dragBarHeight 10.
const char* const kSkinParts =
    "[Personality]\n"
    "Top=wtop.png\nTopTopHeight=6\nTopBotHeight=5\n"
    "Left=wleft.png\nLeftTopHeight=7\nLeftBotHeight=6\nLeftStretch=1\n"
    "Bottom=wbottom.png\nBottomTopHeight=3\nBottomBotHeight=4\n"
    "Right=wright.png\nRightFrame=2\nRightTopHeight=2\nRightBotHeight=3\n"
    "TextShift=2\nTextShiftVert=1\nTextRightClip=30\n"
    "ActiveTextR=16\nActiveTextG=16\nActiveTextB=16\n";
const char* const kSkinColours = "[Colours]\nButtonFace=200 180 160\n";

class WindowSkin : public WindowFrame {
protected:
    WindowSkin() {
        images.add("wtop.png", horizontalPart(0, 40, 10, 6, 5));
        images.add("wleft.png", verticalPart(1, 4, 30, 7, 6));
        images.add("wbottom.png", horizontalPart(2, 40, 8, 3, 4));
        images.add("wright.png", verticalPart(3, 5, 30, 2, 3));
        for (int i = 0; i < 5; ++i) images.add("wbutton" + std::to_string(i) + ".png", buttonImage(i, 3));
        images.add("wnarrow.png", buttonImage(5, 1));
    }
    ~WindowSkin() override { window->setStyle(nullptr); }

    // A skin of the parts above and the given title-button sections, on the window.
    TGUIStyle* useSkin(const std::string& name, const std::string& buttons, int buttonCount) {
        TGUIStyle* style = skin(name, std::string(kSkinParts) + "ButtonCount=" + std::to_string(buttonCount) +
                                          "\n" + kSkinColours + buttons);
        window->setStyle(style);
        return style;
    }
    static std::string button(int index, const std::string& keys) {
        return "[Button" + std::to_string(index) + "]\nButtonImage=wbutton" + std::to_string(index) +
               ".png\nCombineOp=1\n" + keys;
    }
    std::string rect(const RectI& r) {
        return std::to_string(r.x) + "," + std::to_string(r.y) + "," + std::to_string(r.width) + "," +
               std::to_string(r.height);
    }
};

TEST_F(WindowSkin, FramePartsCapsAndClientFill) {
    useSkin("window-parts.uis", "", 0);
    GuiWindowCtrl* front = addWindow("front", {10, 10, 100, 80});
    front->setStyle(window->getStyle());
    struct Row {
        const char* name;
        GuiWindowCtrl* drawn;
        int frame;
    } rows[] = {{"behind: the inactive frames", window, 1}, {"in front: the active frames", front, 0}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        render(row.drawn);
        EXPECT_EQ(row.drawn->dragBarHeight, 10);
        const int f = row.frame;
        expectProbes({
            // Top over the client box's width, y 10-19: caps 6 and 5 at x 14 and 100.
            {14, 10, partColour(0, f, 0), "top left cap"},
            {19, 19, partColour(0, f, 0), "top left cap's end"},
            {20, 15, partColour(0, f, 1), "top middle"},
            {99, 15, partColour(0, f, 1), "top middle's end"},
            {100, 15, partColour(0, f, 2), "top right cap"},
            // Bottom, y 82-89: caps 3 and 4.
            {14, 85, partColour(2, f, 0), "bottom left cap"},
            {50, 85, partColour(2, f, 1), "bottom middle"},
            {104, 89, partColour(2, f, 2), "bottom right cap"},
            // Left over the whole height, x 10-13: caps 7 and 6, the middle stretched.
            {10, 10, partColour(1, f, 0), "left top cap"},
            {13, 16, partColour(1, f, 0), "left top cap's end"},
            {12, 17, partColour(1, f, 1), "left middle"},
            {12, 84, partColour(1, f, 2), "left bottom cap"},
            // Right, x 105-109: caps 2 and 3.
            {107, 11, partColour(3, f, 0), "right top cap"},
            {107, 50, partColour(3, f, 1), "right middle"},
            {107, 88, partColour(3, f, 2), "right bottom cap"},
            // The client box in the skin's face colour.
            {14, 20, kFace, "client corner"},
            {104, 81, kFace, "client far corner"},
            {5, 5, kBackdrop, "outside"},
        });
    }
}

TEST_F(WindowSkin, WithoutATopPartTheTitleBarHasNoHeight) {
    TGUIStyle* style = skin("window-no-top.uis",
                            "[Personality]\nLeft=wleft.png\nBottom=wbottom.png\nRight=wright.png\n"
                            "[Colours]\nButtonFace=200 180 160\n");
    window->setStyle(style);
    render();
    EXPECT_EQ(window->dragBarHeight, 0);
    expectProbes({{50, 10, kFace, "client up to the top"}});
}

TEST_F(WindowSkin, TitleButtonsByActionVisibilityAndAlignment) {
    // 0 close at the right edge - 20; 1 maximise by Align 0; 2 minimise by Align 8 (the caption
    // box); 3 Action 3; 4 only on the active, maximised window.
    useSkin("window-buttons.uis",
            button(0, "Action=0\nAlign=1\nXCoord=20\nYCoord=1\n") +
                button(1, "Action=1\nAlign=0\nXCoord=40\nYCoord=0\n") +
                button(2, "Action=2\nAlign=8\nXCoord=4\nYCoord=0\n") +
                button(3, "Action=3\nAlign=0\nXCoord=60\nYCoord=0\n") +
                button(4, "Action=-1\nAlign=0\nXCoord=20\nYCoord=0\nVisibility=1\nVisibility1=3\n"),
            5);
    struct Row {
        const char* name;
        bool maximized;
        bool canMaximize;
        std::string close, maximize, minimize;
        bool extraShown;
    } rows[] = {
        {"normal", false, true, "80,1,12,10", "40,0,12,10", "10,1,12,10", false},
        {"maximised: the conditional button shows", true, true, "80,1,12,10", "40,0,12,10", "10,1,12,10",
         true},
        {"no maximise: its rectangle is empty", false, false, "80,1,12,10", "0,0,0,0", "10,1,12,10", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        window->maximized = row.maximized;
        window->canMaximize = row.canMaximize;
        render();
        EXPECT_EQ(rect(window->closeButtonRect), row.close);
        EXPECT_EQ(rect(window->maximizeButtonRect), row.maximize);
        EXPECT_EQ(rect(window->minimizeButtonRect), row.minimize);
        // Caption box {14 + 2, 10 + 1, 91 - 2 - 30, 10 - 1}: minimise at (20, 11).
        const uint32_t title = partColour(0, 0, 1);
        expectProbes({{95, 15, buttonColour(0, 0), "close"},
                      {20 + 2, 11 + 2, buttonColour(2, 0), "minimise"},
                      {72, 12, title, "no Action 3 button"}});
        expectProbes({{55, 12, row.canMaximize ? buttonColour(1, 0) : title, "maximise"}});
        expectProbes({{35, 12, row.extraShown ? buttonColour(4, 0) : title, "conditional"}});
    }
}

TEST_F(WindowSkin, TheConditionalButtonHidesOnAnInactiveMaximisedWindow) {
    useSkin("window-buttons-inactive.uis",
            button(4, "Action=-1\nAlign=0\nXCoord=20\nYCoord=0\nVisibility=1\nVisibility1=3\n"), 5);
    window->maximized = true;
    render();
    expectProbes({{35, 12, buttonColour(4, 0), "shown while active"}});
    GuiWindowCtrl* front = addWindow("front", {200, 200, 60, 60});
    ASSERT_FALSE(window->isActiveWindow());
    render();
    expectProbes({{35, 12, partColour(0, 1, 1), "hidden while inactive"}});
    (void)front;
}

TEST_F(WindowSkin, ClientFaceAtTheProfilesTransparencyAndExternalWindows) {
    useSkin("window-face.uis", button(0, "Action=0\nAlign=1\nXCoord=20\nYCoord=1\n"), 1);
    profile->transparency = 0.5f;
    render();
    auto half = [](uint32_t a, uint32_t b) {
        uint32_t out = 0;
        for (int shift : {16, 8, 0}) out |= ((((a >> shift) & 0xff) + ((b >> shift) & 0xff)) / 2) << shift;
        return out;
    };
    expectProbes({{50, 50, half(kFace, kBackdrop), "half the face"}, {95, 15, buttonColour(0, 0), "close"}});
    // External: the client box at alpha 1 and nothing else, no button to press.
    window->isexternal = true;
    window->closeButtonRect = {};
    render();
    expectProbes({{50, 50, kFace, "the whole face"},
                  {14, 20, kFace, "client corner"},
                  {12, 50, kBackdrop, "no left part"},
                  {50, 15, kBackdrop, "no top part"},
                  {95, 15, kBackdrop, "no close button"}});
    EXPECT_EQ(rect(window->closeButtonRect), "0,0,0,0");
}

TEST_F(WindowSkin, TitleButtonFramesFollowPointerZero) {
    useSkin("window-button-frames.uis", button(0, "Action=0\nAlign=1\nXCoord=20\nYCoord=1\n"), 1);
    struct Row {
        const char* name;
        Point2I at;
        bool down;
        int frame;
    } rows[] = {
        {"away", {50, 60}, false, 0},
        {"hovering", {95, 15}, false, 2},
        {"down inside", {90, 11}, true, 1},
        {"down outside", {102, 15}, true, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        pointerZero(row.at.x, row.at.y, row.down);
        render();
        expectProbes({{95, 15, buttonColour(0, row.frame), "close"}});
    }
}

TEST_F(WindowSkin, SkinNumbersLargerThanTheirImages) {
    // Caps wider than the image, a frame count the image cannot hold, a button of one frame
    // that is pressed and hovered, a button whose frames are narrower than a pixel.
    TGUIStyle* style = skin(
        "window-oversized.uis",
        "[Personality]\n"
        "Top=wtop.png\nTopTopHeight=100\nTopBotHeight=4294967295\n"
        "Left=wleft.png\nLeftFrame=1000\n"
        "Bottom=wbottom.png\nBottomTopHeight=30\nBottomBotHeight=30\n"
        "Right=wright.png\nRightTopHeight=2147483647\nRightBotHeight=2147483647\n"
        "ButtonCount=2\n"
        "[Button0]\nButtonImage=wnarrow.png\nCombineOp=1\nFrameCount=1\nAction=0\nAlign=0\nXCoord=30\n"
        "[Button1]\nButtonImage=wbutton1.png\nCombineOp=1\nFrameCount=100\nAction=1\nAlign=0\nXCoord=50\n"
        "[Colours]\nButtonFace=200 180 160\n");
    window->setStyle(style);
    pointerZero(45, 12, true);
    render();
    // A one-frame button shows its only frame while pressed (a missing "YCoord" reads -1).
    EXPECT_EQ(rect(window->closeButtonRect), "30,-1,12,10");
    expectProbes({{45, 12, buttonColour(5, 0), "one-frame close, pressed"}});
    // 36 / 100 frames: less than a pixel wide, neither drawn nor pressable.
    EXPECT_EQ(rect(window->maximizeButtonRect), "0,0,0,0");
    // The top's left cap is the whole image; the right cap too; the middle is left out.
    expectProbes({{14, 15, partColour(0, 0, 0), "top cut to its image"}});
    // No piece asks for pixels outside its image.
    drawing_test::EffectRecordingPanel recorder;
    setCurrentDrawingPanel(&recorder);
    Draw_Clip(0, 0, kPanelW, kPanelH);
    window->onRender(window->getPosition());
    setCurrentDrawingPanel(&software);
    int images = 0;
    for (const PanelCall& call : recorder.calls) {
        if (call.operation != "drawImage" && call.operation != "drawTiledImage") continue;
        ++images;
        const Point2I size = getImageSize(call.name);
        const double sx = call.values[4], sy = call.values[5], sw = call.values[6], sh = call.values[7];
        EXPECT_TRUE(sx >= 0 && sy >= 0 && sw > 0 && sh > 0 && sx + sw <= size.x && sy + sh <= size.y)
            << drawing_test::describe(call);
    }
    EXPECT_GT(images, 4);
    // The colour stack is left as it was found.
    EXPECT_EQ(colorTransformStack() ? colorTransformStack()->count() : 0, 0);
}

TEST_F(WindowSkin, TheTopPartsHeightIsWhereATitlePressMoves) {
    TGUIStyle* withTop = useSkin("window-moved.uis", "", 0);
    TGUIStyle* withoutTop =
        skin("window-unmoved.uis", "[Personality]\nLeft=wleft.png\nBottom=wbottom.png\nRight=wright.png\n");
    struct Row {
        const char* name;
        TGUIStyle* style;
        int dragBar;
        Point2I after;
    } rows[] = {{"a top part 10 high", withTop, 10, {25, 22}}, {"no top part", withoutTop, 0, {10, 10}}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        window->setStyle(row.style);
        window->resize({10, 10}, {100, 80});
        render();
        EXPECT_EQ(window->dragBarHeight, row.dragBar);
        // Pressed 6 below the top, clear of every edge zone, and dragged by (15, 12).
        gui_test::pointerTo(canvas, 60, 16);
        gui_test::pointerButton(canvas, kButtonLeft, kActionMake);
        gui_test::pointerTo(canvas, 75, 28);
        gui_test::pointerButton(canvas, kButtonLeft, kActionBreak);
        EXPECT_EQ(rect(window->bounds), rect({row.after.x, row.after.y, 100, 80}));
    }
}

TEST_F(WindowSkin, TitleButtonFramesThroughTheCanvas) {
    useSkin("window-button-input.uis", button(0, "Action=0\nAlign=1\nXCoord=20\nYCoord=1\n"), 1);
    render();
    struct Step {
        const char* name;
        Point2I to;
        int button;  // 0 none, 1 press
        int frame;
    } steps[] = {
        {"hovering", {95, 15}, 0, 2},
        {"pressed", {95, 15}, 1, 1},
        {"dragged off", {60, 60}, 0, 0},
        {"dragged back", {91, 12}, 0, 1},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        gui_test::pointerTo(canvas, step.to.x, step.to.y);
        if (step.button == 1) gui_test::pointerButton(canvas, kButtonLeft, kActionMake);
        render();
        expectProbes({{95, 15, buttonColour(0, step.frame), "close"}});
    }
    gui_test::pointerButton(canvas, kButtonLeft, kActionBreak);
    EXPECT_FALSE(window->visible);
}

}  // namespace
}  // namespace window_frame_test
