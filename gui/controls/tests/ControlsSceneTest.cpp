// A dialog of every basic control in its states, in both looks: a framed panel holding an active
// and an inactive label, a stretched and a tiled bitmap, check boxes and radio buttons (normal,
// held, inactive, checked, checked and inactive) and bitmap buttons (normal image, pressed image,
// no image, no image held, inactive). Once under the demo set's skin "toon.wba" as kdemo writes
// it into <build>/data (its boxes from its "Button.Checkbox" and "Button.Radio" images), once
// under profiles alone; every image but the skin's own is made in memory here. Each look is drawn on the
// software panel, checked at points and written as PNG under $KELNO_TEST_PNG_DIR (default
// /tmp/kelno-test-png/), then on the headless GLES screen, whose frame agrees with the software
// picture pixel by pixel, one step per 5-6-5 field, off line and glyph edges and off the filtered
// edges of the stretched bitmap.
#include <GLES/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "graphics/ImageCache.h"
#include "graphics/TDrawingPanelPort.h"
#include "graphics/TWindow.h"
#include "graphics/hooks.h"
#include "graphics/images/ImageLoading.h"
#include "graphics/images/TBitmap.h"
#include "graphics/tests/ScreenTestSupport.h"
#include "gui/GuiCanvas.h"
#include "gui/GuiControlProfile.h"
#include "gui/TGUIStyle.h"
#include "gui/controls/GuiBitmapBorderCtrl.h"
#include "gui/controls/GuiBitmapButtonCtrl.h"
#include "gui/controls/GuiBitmapCtrl.h"
#include "gui/controls/GuiCheckBoxCtrl.h"
#include "gui/controls/GuiTextCtrl.h"
#include "gui/tests/DrawingTestSupport.h"
#include "gui/tests/GuiGlesSupport.h"
#include "gui/tests/GuiTestSupport.h"
#include "gui/tests/SceneTestSupport.h"
#include "testing/graphics/GlesFixture.h"
#include "testing/graphics/MemoryBitmaps.h"

namespace controls_scene_test {
namespace {

using scene_test::EdgeMarkingPanel;
using scene_test::rgbAt;
using screen_test::Frame565;
using screen_test::kGameHeight;
using screen_test::kGameWidth;
using testing_support::MemoryBitmaps;
constexpr auto opaque = MemoryBitmaps::opaque;

// --- the generated images -------------------------------------------------------------------

constexpr uint32_t kClear = 0x00000000u;

// The dialog's frame: one 30 x 30 picture, darker outline, lit band, body, inner shadow and
// outline by the distance from its outer edge, cut into 10-pixel corners and 2-pixel edges, so
// that stretching an edge along its length changes nothing but its length.
constexpr int kFrameSize = 30;
constexpr int kFrameWidth = 10;
constexpr uint32_t kFrameOutline = 0x1E2232, kFrameLit = 0xAABAE6, kFrameBody = 0x788ABE,
                   kFrameShadow = 0x3C466E;

uint32_t framePixel(int x, int y) {
    const int d = std::min({x, y, kFrameSize - 1 - x, kFrameSize - 1 - y});
    if (d == 0 || d == kFrameWidth - 1) return kFrameOutline;
    if (d <= 2) return kFrameLit;
    if (d == kFrameWidth - 2) return kFrameShadow;
    return kFrameBody;
}

// The centre tile: a pale face with a faint line along its top and left.
constexpr int kTile = 12;
constexpr uint32_t kTileFace = 0xECE8DC, kTileLine = 0xD8D0BC;

uint32_t tilePixel(int x, int y) {
    return x == 0 || y == 0 ? kTileLine : kTileFace;
}

// Piece n of the frame in the panel's order (top-left, top-right, top, left, right, bottom-left,
// bottom, bottom-right, centre): its place in the frame picture and its size.
struct FramePiece {
    int x, y, w, h;
};
constexpr FramePiece kFramePieces[] = {{0, 0, 10, 10},  {20, 0, 10, 10}, {14, 0, 2, 10},  {0, 14, 10, 2},
                                       {20, 14, 10, 2}, {0, 20, 10, 10}, {14, 20, 2, 10}, {20, 20, 10, 10}};

MemoryBitmaps::Factory dialogImage(bool withCentre) {
    std::vector<std::pair<int, int>> sizes;
    for (const FramePiece& p : kFramePieces) sizes.push_back({p.w, p.h});
    if (withCentre) sizes.push_back({kTile, kTile});
    return drawing_test::pieceImage(sizes, [](size_t i, int x, int y) {
        if (i == 8) return opaque(tilePixel(x, y));
        return opaque(framePixel(kFramePieces[i].x + x, kFramePieces[i].y + y));
    });
}

// The profiles' boxes: 13 x 13, a dark outline round a face, checked ones with a mark in the
// middle. The faces tell the pieces apart: white normal, blue held.
constexpr int kBox = 13;
constexpr uint32_t kBoxOutline = 0x282C40, kFaceNormal = 0xFFFFFF, kFaceHeld = 0xB0C8FF, kMark = 0x208030;

struct BoxLook {
    uint32_t face;
    uint32_t mark;  // 0: unchecked
};

// A square box with its corner pixels clear, or a round one with everything outside the disc
// clear.
uint32_t boxPixel(bool round, BoxLook look, int x, int y) {
    if (round) {
        const double r = std::hypot(x - 6, y - 6);
        if (r > 6.5) return kClear;
        if (r > 5.3) return opaque(kBoxOutline);
        if (look.mark && r < 3.0) return opaque(look.mark);
        return opaque(look.face);
    }
    const bool edgeX = x == 0 || x == kBox - 1, edgeY = y == 0 || y == kBox - 1;
    if (edgeX && edgeY) return kClear;
    if (edgeX || edgeY) return opaque(kBoxOutline);
    if (look.mark && x >= 3 && x <= 9 && y >= 3 && y <= 9) return opaque(look.mark);
    return opaque(look.face);
}

// The profile's pieces: 0 unchecked, 1 checked, 2 and 3 the same held (2 also any inactive box).
constexpr BoxLook kProfilePieces[] = {
    {kFaceNormal, 0}, {kFaceNormal, kMark}, {kFaceHeld, 0}, {kFaceHeld, kMark}};

MemoryBitmaps::Factory profileBoxArray(bool round) {
    return drawing_test::pieceImage(
        std::vector<std::pair<int, int>>(4, {kBox, kBox}),
        [round](size_t i, int x, int y) { return boxPixel(round, kProfilePieces[i], x, y); });
}

// The stretched bitmap: four quadrants, made four times larger on the screen.
constexpr uint32_t kQuadrants[4] = {0xC83C3C, 0x3CA03C, 0x3C5AC8, 0xE6BE28};

uint32_t quadrantPixel(int x, int y) {
    return kQuadrants[(y >= 6) * 2 + (x >= 8)];
}

// The tiled bitmap: bricks in courses of 6 pixels, the joints of the second course offset.
constexpr uint32_t kBrick = 0xAA503C, kMortar = 0xD2C8BE;

uint32_t brickPixel(int x, int y) {
    if (y == 0 || y == 6) return kMortar;
    return (y < 6 ? x == 0 : x == 8) ? kMortar : kBrick;
}

// The bitmap buttons' images, of the buttons' size: an outline round a face with a band along
// the top, lit when up and shaded when down.
constexpr int kButtonWidth = 136, kButtonHeight = 28;
constexpr uint32_t kButtonOutline = 0x143C1E, kButtonFace = 0x78C88C, kButtonLit = 0xB4F0C4,
                   kButtonDownFace = 0x3C8C58, kButtonShade = 0x205A34;

uint32_t buttonPixel(bool down, int x, int y) {
    if (x == 0 || y == 0 || x == kButtonWidth - 1 || y == kButtonHeight - 1) return kButtonOutline;
    if (y <= 3) return down ? kButtonShade : kButtonLit;
    return down ? kButtonDownFace : kButtonFace;
}

// What the image cache loads: the images above by name, anything else (the skin's archive
// members) through the engine's own loader.
std::map<std::string, MemoryBitmaps::Factory>& generatedImages() {
    static std::map<std::string, MemoryBitmaps::Factory> images = [] {
        std::map<std::string, MemoryBitmaps::Factory> made;
        made["scene_dialog8.png"] = dialogImage(false);
        made["scene_dialog9.png"] = dialogImage(true);
        made["scene_check.png"] = profileBoxArray(false);
        made["scene_radio.png"] = profileBoxArray(true);
        made["scene_quadrants.png"] =
            MemoryBitmaps::rgba(16, 12, [](int x, int y) { return opaque(quadrantPixel(x, y)); });
        made["scene_bricks.png"] =
            MemoryBitmaps::rgba(16, 12, [](int x, int y) { return opaque(brickPixel(x, y)); });
        made["scene_button.png"] = MemoryBitmaps::rgba(
            kButtonWidth, kButtonHeight, [](int x, int y) { return opaque(buttonPixel(false, x, y)); });
        made["scene_button_down.png"] = MemoryBitmaps::rgba(
            kButtonWidth, kButtonHeight, [](int x, int y) { return opaque(buttonPixel(true, x, y)); });
        return made;
    }();
    return images;
}

TBitmap* loadSceneImage(const TString& name) {
    return MemoryBitmaps::loadMadeOrFile(generatedImages(), name);
}

// --- the scene --------------------------------------------------------------------------------

constexpr uint32_t kBackground = 0x46546E;
// The skin's "Window", "WindowText" and "GrayText" colours.
constexpr uint32_t kWindow = 0xF4ECD8, kWindowText = 0x202440, kGrayText = 0x808080;
// The profiles' text colours.
constexpr uint32_t kLabelText = 0x145A28, kButtonText = 0x201808, kButtonTextInactive = 0x787878;
constexpr uint32_t kButtonFill = 0xE8BC40, kButtonFillInactive = 0xC8C8C8;

constexpr RectI kDialog{6, 6, 468, 270};
// The places of the controls, in the dialog.
constexpr RectI kLabels[2] = {{16, 12, 210, 22}, {236, 12, 210, 22}};
constexpr RectI kStretched{16, 42, 64, 48};
constexpr RectI kTiled{96, 42, 120, 48};
constexpr Point2I kTileOrigin{4, 3};
constexpr int kCheckX = 16, kRadioX = 166, kBoxRowY = 102, kBoxRowStep = 26, kBoxRowWidth = 140,
              kBoxRowHeight = 24;
constexpr int kButtonX = 316, kButtonY = 42, kButtonStep = 34;

// The skin's boxes: 16 x 16 frames on magenta, and the colours of the shipped sheets at a point of
// the outline, of the face and of the mark, by the frame a state shows.
constexpr const char* kSkinCheckImage = "toon_checkbox.png";
constexpr const char* kSkinRadioImage = "toon_radio.png";
constexpr int kSkinBox = 16, kSkinCheckFrames = 12, kSkinRadioFrames = 8;
constexpr uint32_t kSkinKey = 0xFF00FF;
struct SkinBoxLook {
    int frame;
    uint32_t outline, face;
    uint32_t mark;  // 0: unchecked
};
constexpr SkinBoxLook kSkinBoxLooks[] = {
    {0, 0x1A2440, 0xFFFAF0, 0},        {1, 0x1A2440, 0xB0CCFF, 0},        {3, 0x404040, 0xD8D8D8, 0},
    {4, 0x1A2440, 0xFFFAF0, 0x2A4AA0}, {7, 0x404040, 0xD8D8D8, 0x6A6A6A},
};
// Those points in a frame: the outline's top middle, the face below the mark, the mark's stroke
// (the tick's bottom, the dot's middle).
constexpr Point2I kSkinOutlineAt{8, 0};
constexpr Point2I kSkinCheckFaceAt{3, 12}, kSkinCheckMarkAt{6, 10};
constexpr Point2I kSkinRadioFaceAt{8, 12}, kSkinRadioMarkAt{8, 8};

// The states of the boxes, a row each.
struct BoxState {
    const char* caption;
    bool pressed, active, checked;
    int frame;  // the frame of the skin's image
    int piece;  // the piece of the profile's array
};
constexpr BoxState kBoxStates[] = {
    {"&Normal", false, true, false, 0, 0},           {"Held", true, true, false, 1, 2},
    {"Inactive", false, false, false, 3, 2},         {"Checked", false, true, true, 4, 1},
    {"Checked, inactive", false, false, true, 7, 2},
};

// The bitmap buttons, a row each.
struct ButtonState {
    const char* caption;
    bool images, pressed, active;
};
constexpr ButtonState kButtonStates[] = {
    {"&Image", true, false, true}, {"Image &held", true, true, true},      {"&Fill", false, false, true},
    {"&Fill", false, true, true},  {"Fill inactive", false, false, false},
};

// A control's rectangle on the screen.
RectI onScreen(RectI r) {
    return {kDialog.x + r.x, kDialog.y + r.y, r.width, r.height};
}
RectI boxRow(int x, int row) {
    return onScreen({x, kBoxRowY + row * kBoxRowStep, kBoxRowWidth, kBoxRowHeight});
}
RectI buttonRow(int row) {
    return onScreen({kButtonX, kButtonY + row * kButtonStep, kButtonWidth, kButtonHeight});
}

class ControlsScene : public scene_test::ScreenScene {
protected:
    ControlsScene() : ScreenScene(loadSceneImage) {}

    GuiControlProfile* textProfile(const char* name, uint32_t colour, int size) {
        GuiControlProfile* p = profile(name, {0, 0, 0, 0});
        p->fontType = "arial";
        p->fontSize = size;
        p->fontColors[0] = rgba(colour);
        return p;
    }

    // The dialog on the canvas, in the current drawing panel's kind: under the demo skin, or
    // under profiles alone.
    void buildScene(bool skinned) {
        canvas->resize({0, 0}, {kGameWidth, kGameHeight});
        GuiControl* content = addControl(nullptr, "content", 0, 0, kGameWidth, kGameHeight,
                                         profile("SceneBackground", rgba(kBackground)));
        if (skinned) content->setStyleName("toon.wba");
        canvas->setContentControl(content);
        if (skinned) {
            // The boxes come from the skin's own sections.
            const TGUIStyle* style = content->getStyle();
            ASSERT_NE(style, nullptr);
            EXPECT_EQ(gui_test::str(style->info.checkBoxImage), kSkinCheckImage);
            EXPECT_EQ(style->info.checkBoxFrames, kSkinCheckFrames);
            EXPECT_EQ(gui_test::str(style->info.radioImage), kSkinRadioImage);
            EXPECT_EQ(style->info.radioFrames, kSkinRadioFrames);
        }

        // The dialog: under the skin the eight frame pieces round a fill of the skin's window
        // colour, else nine with the centre tiled.
        GuiControlProfile* framed = profile(skinned ? "SceneDialogSkinned" : "SceneDialog",
                                            skinned ? ColorI{0xF4, 0xEC, 0xD8, 255} : ColorI{0, 0, 0, 0});
        framed->setBitmap(skinned ? "scene_dialog8.png" : "scene_dialog9.png");
        framed->transparency = 1.0f;
        GuiControl* dialog = add(content, new GuiBitmapBorderCtrl(TString("dialog")), kDialog, framed);

        // The labels.
        GuiControlProfile* labelLook = textProfile("SceneLabel", kLabelText, 14);
        const char* labelTexts[2] = {"Label, active", "Label, inactive"};
        for (int i = 0; i < 2; ++i) {
            auto* label =
                add(dialog, new GuiTextCtrl(TString(i ? "inactivelabel" : "label")), kLabels[i], labelLook);
            label->setText(labelTexts[i]);
            label->active = i == 0;
        }

        // The bitmaps, opaque: the profile's transparency is their opacity.
        GuiControlProfile* bitmapLook = profile("SceneBitmap", {0, 0, 0, 0});
        bitmapLook->transparency = 1.0f;
        auto* stretched = add(dialog, new GuiBitmapCtrl(TString("stretched")), kStretched, bitmapLook);
        stretched->setBitmap("scene_quadrants.png");
        auto* tiled = add(dialog, new GuiBitmapCtrl(TString("tiled")), kTiled, bitmapLook);
        tiled->setBitmap("scene_bricks.png");
        tiled->setTile(true);
        tiled->setValue(kTileOrigin.x, kTileOrigin.y);

        // The check boxes and the radio buttons in their states.
        GuiControlProfile* checkLook = textProfile("SceneCheck", kLabelText, 13);
        checkLook->setBitmap("scene_check.png");
        GuiControlProfile* radioLook = textProfile("SceneRadio", kLabelText, 13);
        radioLook->setBitmap("scene_radio.png");
        for (int row = 0; row < int(std::size(kBoxStates)); ++row) {
            const BoxState& s = kBoxStates[row];
            for (int radio = 0; radio < 2; ++radio) {
                GuiCheckBoxCtrl* box =
                    radio ? new GuiRadioCtrl(TString("radio")) : new GuiCheckBoxCtrl(TString("check"));
                add(dialog, box,
                    {radio ? kRadioX : kCheckX, kBoxRowY + row * kBoxRowStep, kBoxRowWidth, kBoxRowHeight},
                    radio ? radioLook : checkLook);
                box->setText(s.caption);
                box->pressed = s.pressed;
                box->active = s.active;
                box->checked = s.checked;
            }
        }

        // The bitmap buttons.
        GuiControlProfile* buttonLook = textProfile("SceneButton", kButtonText, 13);
        buttonLook->justify = 1;
        buttonLook->fontColors[2] = rgba(kButtonTextInactive);
        buttonLook->fillColor = rgba(kButtonFill);
        buttonLook->fillColorNA = rgba(kButtonFillInactive);
        for (int row = 0; row < int(std::size(kButtonStates)); ++row) {
            const ButtonState& s = kButtonStates[row];
            auto* button =
                add(dialog, new GuiBitmapButtonCtrl(TString("button")),
                    {kButtonX, kButtonY + row * kButtonStep, kButtonWidth, kButtonHeight}, buttonLook);
            if (s.images) {
                button->setBitmap("scene_button.png", GuiBitmapButtonCtrl::Normal);
                button->setBitmap("scene_button_down.png", GuiBitmapButtonCtrl::Pressed);
            }
            button->setText(s.caption);
            button->pressed = s.pressed;
            button->active = s.active;
        }
        canvas->repaint(true);
    }

    void tearDownScene() override { canvas->clearControls(); }

    // The scene on the software panel, checked by `check`, then on the GL screen; the two frames
    // written as PNG and compared.
    template <class Check>
    void drawOnBothPanels(bool skinned, const char* name, Check check) {
        drawSceneOnBothPanels(
            std::string("gui_controls_scene_") + name, canvas, [&] { buildScene(skinned); },
            [&] { tearDownScene(); }, check,
            [&](std::vector<bool>& skip, const Frame565& expected) {
                // The GL screen filters the stretched bitmap where the software panel samples it:
                // its quadrants' borders may differ.
                scene_test::skipUneven(skip, expected, onScreen(kStretched));
            });
    }
};

// How close the area comes to the colour: the least, over its pixels, of the largest difference
// in a channel. Text is blended into what lies under it, so only its fully covered pixels reach
// its colour.
int nearest(TDrawingPanelPort& panel, RectI area, uint32_t rgb) {
    int best = 255;
    for (int y = area.y; y < area.y + area.height; ++y) {
        for (int x = area.x; x < area.x + area.width; ++x) {
            const uint32_t p = rgbAt(panel, x, y);
            int worst = 0;
            for (int shift : {16, 8, 0})
                worst = std::max(worst, std::abs(int(p >> shift & 255) - int(rgb >> shift & 255)));
            best = std::min(best, worst);
        }
    }
    return best;
}

// What the dialog's centre shows at a screen pixel: the fill under the skin, else the tile laid
// from 3 pixels under the frame's top-left corner.
uint32_t centreAt(bool skinned, int x, int y) {
    if (skinned) return kWindow;
    const int cx = kDialog.x + kFrameWidth - 3, cy = kDialog.y + kFrameWidth - 3;
    return tilePixel((x - cx) % kTile, (y - cy) % kTile);
}

// The dialog's frame pieces in their places, its centre the skin's fill or the tiles.
void checkDialog(TDrawingPanelPort& panel, bool skinned) {
    const int right = kDialog.x + kDialog.width - 1, bottom = kDialog.y + kDialog.height - 1;
    const int middleX = kDialog.x + kDialog.width / 2, middleY = kDialog.y + kDialog.height / 2;
    const struct {
        const char* what;
        int x, y;
        uint32_t rgb;
    } points[] = {
        {"background", 2, 2, kBackground},
        {"frame's corner outline", kDialog.x, kDialog.y, kFrameOutline},
        {"top-left corner's lit band", kDialog.x + 2, kDialog.y + 5, kFrameLit},
        {"top edge's outline", middleX, kDialog.y, kFrameOutline},
        {"top edge's lit band", middleX, kDialog.y + 1, kFrameLit},
        {"top edge's body", middleX, kDialog.y + 5, kFrameBody},
        {"top edge's inner shadow", middleX, kDialog.y + 8, kFrameShadow},
        {"left edge's inner outline", kDialog.x + 9, middleY, kFrameOutline},
        {"right edge's lit band", right - 2, middleY, kFrameLit},
        {"bottom edge's body", middleX, bottom - 4, kFrameBody},
        {"bottom-right corner's outline", right, bottom, kFrameOutline},
        {"bottom-right corner's inner shadow", right - 8, bottom - 8, kFrameShadow},
        {"below the dialog", 2, bottom + 4, kBackground},
        {"centre by the frame", kDialog.x + 10, kDialog.y + 10,
         centreAt(skinned, kDialog.x + 10, kDialog.y + 10)},
        {"centre", kDialog.x + 250, kDialog.y + 236, centreAt(skinned, kDialog.x + 250, kDialog.y + 236)},
    };
    for (const auto& p : points) EXPECT_EQ(rgbAt(panel, p.x, p.y), p.rgb) << p.what;
    if (!skinned) {
        // The tiles' lines: the centre is tiled unscaled from its top-left.
        EXPECT_EQ(rgbAt(panel, kDialog.x + 7 + 10 * kTile, kDialog.y + 250), kTileLine);
        EXPECT_EQ(rgbAt(panel, kDialog.x + 8 + 10 * kTile, kDialog.y + 7 + 19 * kTile), kTileLine);
        EXPECT_EQ(rgbAt(panel, kDialog.x + 8 + 10 * kTile, kDialog.y + 8 + 19 * kTile), kTileFace);
    }
}

// Labels: the skin's "WindowText" and "GrayText" (grey text never comes near the darker colour),
// else the profile's colour whatever the state.
void checkLabels(TDrawingPanelPort& panel, bool skinned) {
    const RectI active = onScreen(kLabels[0]), inactive = onScreen(kLabels[1]);
    if (skinned) {
        EXPECT_LE(nearest(panel, active, kWindowText), 8);
        EXPECT_LE(nearest(panel, inactive, kGrayText), 8);
        EXPECT_GT(nearest(panel, inactive, kWindowText), 60);
    } else {
        EXPECT_LE(nearest(panel, active, kLabelText), 8);
        EXPECT_LE(nearest(panel, inactive, kLabelText), 8);
    }
}

// The quadrants four times larger; the bricks unscaled from the origin (4, 3).
void checkBitmaps(TDrawingPanelPort& panel) {
    const RectI stretched = onScreen(kStretched);
    for (int q = 0; q < 4; ++q) {
        EXPECT_EQ(rgbAt(panel, stretched.x + 16 + q % 2 * 32, stretched.y + 12 + q / 2 * 24), kQuadrants[q])
            << q;
    }
    const RectI tiled = onScreen(kTiled);
    int wrongBricks = 0;
    for (int dy = 0; dy < tiled.height; ++dy) {
        for (int dx = 0; dx < tiled.width; ++dx) {
            const uint32_t expected = brickPixel((dx + kTileOrigin.x) % 16, (dy + kTileOrigin.y) % 12);
            wrongBricks += rgbAt(panel, tiled.x + dx, tiled.y + dy) != expected;
        }
    }
    EXPECT_EQ(wrongBricks, 0);
}

// The pixels of the box drawn at (bx, by) that differ from the frame of the skin's image, whose
// magenta shows the dialog's fill.
int differencesFromFrame(TDrawingPanelPort& panel, const TBitmap& image, int frame, int bx, int by) {
    int differing = 0;
    for (int y = 0; y < kSkinBox; ++y) {
        for (int x = 0; x < kSkinBox; ++x) {
            uint8_t r = 0, g = 0, b = 0, a = 0;
            image.getPixel(unsigned(frame * kSkinBox + x), unsigned(y), r, g, b, a);
            const uint32_t rgb = uint32_t(r) << 16 | uint32_t(g) << 8 | b;
            const uint32_t shown = rgb == kSkinKey ? kWindow : rgb;
            differing += rgbAt(panel, bx + x, by + y) != shown;
        }
    }
    return differing;
}

// A skin box: the shipped sheet's colours of its state, and, pixel by pixel, its state's frame
// and no other of the image.
void checkSkinBox(TDrawingPanelPort& panel, const TBitmap& image, bool radio, int frame, int bx, int by) {
    const auto look = std::find_if(std::begin(kSkinBoxLooks), std::end(kSkinBoxLooks),
                                   [frame](const SkinBoxLook& l) { return l.frame == frame; });
    ASSERT_NE(look, std::end(kSkinBoxLooks));
    const Point2I faceAt = radio ? kSkinRadioFaceAt : kSkinCheckFaceAt;
    const Point2I markAt = radio ? kSkinRadioMarkAt : kSkinCheckMarkAt;
    EXPECT_EQ(rgbAt(panel, bx + kSkinOutlineAt.x, by + kSkinOutlineAt.y), look->outline);
    EXPECT_EQ(rgbAt(panel, bx + faceAt.x, by + faceAt.y), look->face);
    EXPECT_EQ(rgbAt(panel, bx + markAt.x, by + markAt.y), look->mark ? look->mark : look->face);
    EXPECT_EQ(rgbAt(panel, bx, by), kWindow) << "the magenta corner";
    for (int other = 0; other < image.width / kSkinBox; ++other) {
        const int differing = differencesFromFrame(panel, image, other, bx, by);
        if (other == frame) {
            EXPECT_EQ(differing, 0) << "frame " << other;
        } else {
            EXPECT_GT(differing, 0) << "frame " << other << " looks like frame " << frame;
        }
    }
}

// The boxes: the frame or piece of each state, unscaled at the left, centred vertically, their
// transparent corners showing the dialog; the caption indented by the box's width + 2, in the
// look's colour.
void checkBoxes(TDrawingPanelPort& panel, bool skinned) {
    std::unique_ptr<TBitmap> skinImages[2];
    if (skinned) {
        skinImages[0].reset(loadBitmapFile(kSkinCheckImage));
        skinImages[1].reset(loadBitmapFile(kSkinRadioImage));
        ASSERT_NE(skinImages[0], nullptr);
        ASSERT_NE(skinImages[1], nullptr);
        for (int radio = 0; radio < 2; ++radio) {
            ASSERT_EQ(skinImages[radio]->width, kSkinBox * (radio ? kSkinRadioFrames : kSkinCheckFrames));
            ASSERT_EQ(skinImages[radio]->height, kSkinBox);
        }
    }
    const int boxSize = skinned ? kSkinBox : kBox;
    for (int row = 0; row < int(std::size(kBoxStates)); ++row) {
        const BoxState& s = kBoxStates[row];
        for (int radio = 0; radio < 2; ++radio) {
            SCOPED_TRACE(std::string(radio ? "radio " : "check box ") + s.caption);
            const RectI r = boxRow(radio ? kRadioX : kCheckX, row);
            const int bx = r.x, by = r.y + (r.height - boxSize) / 2;
            if (skinned) {
                checkSkinBox(panel, *skinImages[radio], radio, s.frame, bx, by);
            } else {
                const BoxLook look = kProfilePieces[s.piece];
                EXPECT_EQ(rgbAt(panel, bx + (radio ? 6 : 2), by + 2), look.face);
                EXPECT_EQ(rgbAt(panel, bx + 6, by + 6), look.mark ? look.mark : look.face);
                EXPECT_EQ(rgbAt(panel, bx, by), centreAt(skinned, bx, by));
                EXPECT_EQ(rgbAt(panel, bx + 6, by), kBoxOutline);
            }
            int captionLeft = -1;
            for (int x = bx + boxSize; x < r.x + r.width && captionLeft < 0; ++x) {
                for (int y = r.y; y < r.y + r.height; ++y) {
                    if (rgbAt(panel, x, y) != centreAt(skinned, x, y)) {
                        captionLeft = x;
                        break;
                    }
                }
            }
            EXPECT_GE(captionLeft, bx + boxSize + 2);
            EXPECT_LE(captionLeft, bx + boxSize + 4);
            const RectI caption{bx + boxSize + 2, r.y, r.width - boxSize - 2, r.height};
            if (skinned) {
                EXPECT_LE(nearest(panel, caption, s.active ? kWindowText : kGrayText), 8);
                if (!s.active) {
                    EXPECT_GT(nearest(panel, caption, kWindowText), 60);
                }
            } else {
                EXPECT_LE(nearest(panel, caption, kLabelText), 8);
            }
        }
    }
}

// The bitmap buttons: each image unscaled over its button, the pressed one while held; the fill
// without images; held, the caption one pixel right and down; inactive, the inactive fill and
// text colours. Alike in both looks.
void checkButtons(TDrawingPanelPort& panel) {
    const RectI image = buttonRow(0), imageHeld = buttonRow(1), fill = buttonRow(2), fillHeld = buttonRow(3),
                inactiveFill = buttonRow(4);
    EXPECT_EQ(rgbAt(panel, image.x, image.y), kButtonOutline);
    EXPECT_EQ(rgbAt(panel, image.x + 4, image.y + 2), kButtonLit);
    EXPECT_EQ(rgbAt(panel, image.x + 4, image.y + 14), kButtonFace);
    EXPECT_EQ(rgbAt(panel, image.x + kButtonWidth - 1, image.y + kButtonHeight - 1), kButtonOutline);
    EXPECT_EQ(rgbAt(panel, imageHeld.x + 4, imageHeld.y + 2), kButtonShade);
    EXPECT_EQ(rgbAt(panel, imageHeld.x + 4, imageHeld.y + 14), kButtonDownFace);
    EXPECT_LE(nearest(panel, image, kButtonText), 8);
    EXPECT_LE(nearest(panel, imageHeld, kButtonText), 8);
    EXPECT_EQ(rgbAt(panel, fill.x, fill.y), kButtonFill);
    EXPECT_EQ(rgbAt(panel, fill.x + kButtonWidth - 1, fill.y + kButtonHeight - 1), kButtonFill);
    EXPECT_LE(nearest(panel, fill, kButtonText), 8);
    int unmoved = 0;
    for (int dy = 0; dy + 1 < kButtonHeight; ++dy) {
        for (int dx = 0; dx + 1 < kButtonWidth; ++dx) {
            unmoved += rgbAt(panel, fillHeld.x + dx + 1, fillHeld.y + dy + 1) !=
                       rgbAt(panel, fill.x + dx, fill.y + dy);
        }
    }
    EXPECT_EQ(unmoved, 0);
    EXPECT_EQ(rgbAt(panel, inactiveFill.x, inactiveFill.y), kButtonFillInactive);
    EXPECT_LE(nearest(panel, inactiveFill, kButtonTextInactive), 8);
    EXPECT_GT(nearest(panel, inactiveFill, kButtonText), 60);
}

void checkScene(TDrawingPanelPort& panel, bool skinned) {
    checkDialog(panel, skinned);
    checkLabels(panel, skinned);
    checkBitmaps(panel);
    checkBoxes(panel, skinned);
    checkButtons(panel);
}

TEST_F(ControlsScene, UnderTheDemoSkin) {
    drawOnBothPanels(true, "skin", [](TDrawingPanelPort& panel) { checkScene(panel, true); });
}

TEST_F(ControlsScene, UnderProfilesAlone) {
    drawOnBothPanels(false, "profile", [](TDrawingPanelPort& panel) { checkScene(panel, false); });
}

}  // namespace
}  // namespace controls_scene_test
