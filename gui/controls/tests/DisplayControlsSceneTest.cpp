// The display controls in one scene: a drawing-panel control holding an image, a "tiles" strip
// (a tileset and an overlay), lines, a curve and text; text buttons normal, held and inactive,
// each with an icon; two stretch containers at half scale, one on each drawing path; a slider, a
// progress bar, and an accordion half-way between its first two rows. Every image is made in
// memory here and every look comes from profiles. Drawn on the software panel, checked at
// points and written as controls_scene_software.png under $KELNO_TEST_PNG_DIR (default
// /tmp/kelno-test-png/), then on the headless GLES screen (controls_scene_gles.png), whose frame
// agrees with the software picture pixel by pixel, one step per 5-6-5 field, off line and glyph
// edges and off the uneven parts of what either screen scales or draws through a panel of its own.
#include <GLES/gl.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "display/TDrawingPanel.h"
#include "graphics/FrameTime.h"
#include "graphics/ImageCache.h"
#include "graphics/TDrawingPanelPort.h"
#include "graphics/hooks.h"
#include "graphics/tests/ScreenTestSupport.h"
#include "gui/GuiCanvas.h"
#include "gui/GuiControlProfile.h"
#include "gui/controls/GuiAccordionCtrl.h"
#include "gui/controls/GuiBitmapCtrl.h"
#include "gui/controls/GuiButtonCtrl.h"
#include "gui/controls/GuiDrawingPanel.h"
#include "gui/controls/GuiProgressCtrl.h"
#include "gui/controls/GuiSliderCtrl.h"
#include "gui/controls/GuiStretchCtrl.h"
#include "gui/tests/DrawingTestSupport.h"
#include "gui/tests/GuiTestSupport.h"
#include "gui/tests/SceneTestSupport.h"
#include "level/TileDefinitions.h"
#include "testing/graphics/MemoryBitmaps.h"

namespace display_controls_scene_test {
namespace {

using scene_test::rgbAt;
using screen_test::Frame565;
using screen_test::kGameHeight;
using screen_test::kGameWidth;
using testing_support::MemoryBitmaps;
constexpr auto opaque = MemoryBitmaps::opaque;

// --- the generated images -------------------------------------------------------------------

constexpr uint32_t kBackground = 0x2A3040;

// The drawing panel's paper, its emblem (a red square with a yellow middle), the tileset's two
// browns in 4-pixel squares and the overlay tile (blue with a yellow cross).
constexpr uint32_t kPaper = 0xE8E0C8, kEmblem = 0xC03028, kEmblemMiddle = 0xF0D040, kSetLight = 0xC0A080,
                   kSetDark = 0x806040, kOverlay = 0x2040C0, kOverlayCross = 0xFFFF00, kInk = 0x183070;

uint32_t setPixel(int x, int y) {
    return (x / 4 + y / 4) % 2 ? kSetDark : kSetLight;
}
uint32_t overlayPixel(int x, int y) {
    return x == y || x == 15 - y ? kOverlayCross : kOverlay;
}

// The buttons' 36 pieces: per state a 4-pixel outline round a face (the centre is the set's
// fifth piece); 9 to 17 are never drawn.
constexpr int kPiece = 4;
constexpr uint32_t kButtonOutline = 0x1C2438, kFaceNormal = 0x7FA8D8, kFaceHeld = 0x4F78A8,
                   kOutlineInactive = 0x707070, kFaceInactive = 0xB4B4B4, kUnusedPiece = 0x000000;
constexpr uint32_t kCaption = 0xFFFFFF, kCaptionInactive = 0x505050;
// The icon: a green square with a white middle.
constexpr int kIcon = 16;
constexpr uint32_t kIconEdge = 0x20A040, kIconMiddle = 0xF8F8F8;

uint32_t buttonPiece(size_t i) {
    const size_t set = i / 9, piece = i % 9;
    if (set == 1) return kUnusedPiece;
    if (set == 3) return piece == 4 ? kFaceInactive : kOutlineInactive;
    return piece == 4 ? (set == 2 ? kFaceHeld : kFaceNormal) : kButtonOutline;
}

// The stretch containers' pictures: red and blue halves, and a solid green.
constexpr uint32_t kRed = 0xFF0000, kBlue = 0x0000FF, kGreen = 0x00C000;

// The slider: dark grey track pieces, an orange thumb piece 10 x 16.
constexpr uint32_t kTrack = 0x404040, kThumb = 0xE07020;
// The progress bar's fill and frame.
constexpr uint32_t kProgressFill = 0x285078, kProgressFrame = 0xC86428;
// The accordion's headers (40 x 30, drawn 100 high) and its background's two halves.
constexpr uint32_t kHeaders[3] = {0xD03030, 0x30B030, 0x3050D0};
constexpr uint32_t kLeftHalf = 0xF0C0A0, kRightHalf = 0xA0C0F0;
// The accordion's child, filling the open strip once settled.
constexpr uint32_t kChildFill = 0xF0F0F0;

std::map<std::string, MemoryBitmaps::Factory>& generatedImages() {
    static std::map<std::string, MemoryBitmaps::Factory> images = [] {
        std::map<std::string, MemoryBitmaps::Factory> made;
        made["scene_paper.png"] = MemoryBitmaps::solid(8, 8, opaque(kPaper));
        made["scene_emblem.png"] = MemoryBitmaps::rgba(24, 24, [](int x, int y) {
            return opaque(x >= 8 && x < 16 && y >= 8 && y < 16 ? kEmblemMiddle : kEmblem);
        });
        made["scene_set.png"] =
            MemoryBitmaps::rgba(64, 16, [](int x, int y) { return opaque(setPixel(x, y)); });
        made["scene_overlay.png"] =
            MemoryBitmaps::rgba(16, 16, [](int x, int y) { return opaque(overlayPixel(x, y)); });
        std::vector<std::pair<int, int>> sizes(36, {kPiece, kPiece});
        made["scene_buttons.png"] =
            drawing_test::pieceImage(sizes, [](size_t i, int, int) { return opaque(buttonPiece(i)); });
        made["scene_icon.png"] = MemoryBitmaps::rgba(kIcon, kIcon, [](int x, int y) {
            return opaque(x >= 4 && x < 12 && y >= 4 && y < 12 ? kIconMiddle : kIconEdge);
        });
        made["scene_halves.png"] =
            MemoryBitmaps::rgba(64, 2, [](int x, int) { return opaque(x < 32 ? kRed : kBlue); });
        made["scene_green.png"] = MemoryBitmaps::solid(2, 2, opaque(kGreen));
        made["scene_slider.png"] =
            drawing_test::pieceImage({{4, 6}, {4, 6}, {4, 6}, {10, 16}, {2, 2}},
                                     [](size_t i, int, int) { return opaque(i == 3 ? kThumb : kTrack); });
        for (int i = 0; i < 3; ++i) {
            made["scene_header" + std::to_string(i) + ".png"] =
                MemoryBitmaps::solid(40, 30, opaque(kHeaders[i]));
        }
        made["scene_accordion.png"] =
            MemoryBitmaps::rgba(100, 50, [](int x, int) { return opaque(x < 50 ? kLeftHalf : kRightHalf); });
        return made;
    }();
    return images;
}

TBitmap* loadSceneImage(const TString& name) {
    return MemoryBitmaps::loadMadeOrFile(generatedImages(), name);
}

// --- the scene --------------------------------------------------------------------------------

constexpr RectI kPanel{10, 10, 200, 110};
constexpr RectI kButtons[3] = {{222, 10, 120, 30}, {222, 46, 120, 30}, {222, 82, 120, 30}};
const char* const kButtonCaptions[3] = {"Play", "Held", "Off"};
// Half scale: 100 x 60 showing a virtual 200 x 120; normal path, then the fast one.
constexpr RectI kStretch[2] = {{222, 124, 100, 60}, {350, 124, 100, 60}};
constexpr RectI kStretchHalves{0, 0, 120, 80};
constexpr RectI kStretchGreen{130, 20, 60, 90};
constexpr RectI kSlider{10, 130, 200, 24};
constexpr float kSliderValue = 0.3f;
constexpr RectI kProgress{10, 170, 200, 16};
constexpr float kProgressValue = 0.6f;
// 301 wide with three 40-pixel headers: strips of W = 181 share 90 + 91 half-way.
constexpr RectI kAccordion{20, 200, 301, 100};

// Where a rectangle of a stretch container's virtual size shows on screen.
RectI halved(const RectI& container, const RectI& r) {
    return {container.x + r.x / 2, container.y + r.y / 2, r.width / 2, r.height / 2};
}

class DisplayControlsScene : public scene_test::ScreenScene {
protected:
    DisplayControlsScene()
        : ScreenScene(loadSceneImage), savedFrameTime_(frameTime), savedOverlays_(tiledefs::tileOverlays) {
        savedTileset_ = tiledefs::mainTileset;
        // The tile table: the set, its second tile an overlay of its own.
        tiledefs::mainTileset = "scene_set.png";
        tiledefs::tileOverlays = {{TString("scene_overlay.png"), 16, 0, 16, 16}};
        // The clock stands still: the accordion stays where the scene puts it.
        frameTime = 100.0;
    }
    ~DisplayControlsScene() override {
        tiledefs::tileOverlays = savedOverlays_;
        tiledefs::mainTileset = savedTileset_;
        frameTime = savedFrameTime_;
    }

    GuiControlProfile* textProfile(const char* name, uint32_t colour, int size) {
        GuiControlProfile* p = profile(name, {0, 0, 0, 0});
        p->fontType = "arial";
        p->fontSize = size;
        p->fontColors[0] = rgba(colour);
        return p;
    }

    // The scene on the canvas, in the current drawing panel's kind (the panel's and the icons'
    // ports are made from it).
    void buildScene() {
        canvas->resize({0, 0}, {kGameWidth, kGameHeight});
        GuiControl* content = addControl(nullptr, "content", 0, 0, kGameWidth, kGameHeight,
                                         profile("SceneBackground", rgba(kBackground)));
        canvas->setContentControl(content);

        // The drawing panel: paper, the emblem, four tiles from (0, 0) of the set, a wide line,
        // a curve and a caption in the control's profile.
        GuiControlProfile* ink = textProfile("ScenePanelInk", kInk, 16);
        // Placed small, then sized: the new extent sizes the panel too.
        drawing = add(content, new GuiDrawingPanel(TString("drawing")), {kPanel.x, kPanel.y, 8, 8}, ink);
        drawing->resize({kPanel.x, kPanel.y}, {kPanel.width, kPanel.height});
        drawing->drawImageStretched(0, 0, kPanel.width, kPanel.height, "scene_paper.png", 0, 0, 8, 8);
        drawing->drawImage(8, 8, "scene_emblem.png");
        drawing->drawImageRectangle(40, 8, "tiles", 0, 0, 64, 16);
        drawing->drawLine(8, 44, 190, 60, 3);
        drawing->drawCurve(8, 104, 100, 40, 190, 104, 2);
        drawing->drawText(118, 8, "Kelno");

        // The text buttons: normal, held, inactive, each with its icon left of the caption.
        GuiControlProfile* buttonLook = textProfile("SceneButton", kCaption, 13);
        buttonLook->fontColors[2] = rgba(kCaptionInactive);
        buttonLook->setBitmap("scene_buttons.png");
        for (int i = 0; i < 3; ++i) {
            buttons[i] = add(content, new GuiButtonCtrl(TString("button")), kButtons[i], buttonLook);
            buttons[i]->setText(TString(kButtonCaptions[i]));
            buttons[i]->setIconSize(kIcon, kIcon);
            buttons[i]->getIcon()->drawImage(0, 0, TString("scene_icon.png"));
            buttons[i]->pressed = i == 1;
            buttons[i]->active = i != 2;
        }

        // The stretch containers, each holding the halves and the green at the same places.
        GuiControlProfile* bitmapLook = profile("SceneBitmap", {0, 0, 0, 0});
        bitmapLook->transparency = 1.0f;
        for (int fast = 0; fast < 2; ++fast) {
            auto* s = add(content, new GuiStretchCtrl(TString("stretch")), kStretch[fast]);
            s->setClientExtent({200, 120});
            s->fastchildrender = fast == 1;
            add(s, new GuiBitmapCtrl(TString("halves")), kStretchHalves, bitmapLook)
                ->setBitmap("scene_halves.png");
            add(s, new GuiBitmapCtrl(TString("green")), kStretchGreen, bitmapLook)
                ->setBitmap("scene_green.png");
        }

        // The slider and the progress bar.
        GuiControlProfile* sliderLook = textProfile("SceneSlider", 0xFFFFFF, 12);
        sliderLook->setBitmap("scene_slider.png");
        slider = add(content, new GuiSliderCtrl(TString("slider")), kSlider, sliderLook);
        slider->setValue(kSliderValue);
        GuiControlProfile* progressLook =
            profile("SceneProgress", rgba(kProgressFill), 1, rgba(kProgressFrame));
        progressLook->opaque = false;
        auto* progress = add(content, new GuiProgressCtrl(TString("progress")), kProgress, progressLook);
        progress->setProgress(kProgressValue);

        // The accordion, moving from row 0 to row 1 and half-way there; its child waits.
        accordion = add(content, new GuiAccordionCtrl(TString("accordion")), kAccordion,
                        profile("SceneAccordion", {0, 0, 0, 0}));
        accordion->animationTime = 1.0;
        for (int i = 0; i < 3; ++i) {
            accordion->createRow(10 + i, -1)->image =
                TString(("scene_header" + std::to_string(i) + ".png").c_str());
        }
        accordion->setBackgroundImage("scene_accordion.png");
        accordion->resize({kAccordion.x, kAccordion.y}, {kAccordion.width, kAccordion.height});
        GuiControl* child =
            addControl(nullptr, "child", 0, 0, 181, 100, profile("SceneChild", rgba(kChildFill)));
        child->setSizing(1, 1);
        accordion->addObject(child);
        accordion->setSelectedRow(1);
        accordion->rowPosition = 0.5;
        canvas->repaint(true);
    }

    void tearDownScene() override {
        canvas->clearControls();
        drawing = nullptr;
        slider = nullptr;
        accordion = nullptr;
    }

    GuiDrawingPanel* drawing = nullptr;
    GuiButtonCtrl* buttons[3] = {};
    GuiSliderCtrl* slider = nullptr;
    GuiAccordionCtrl* accordion = nullptr;

private:
    double savedFrameTime_;
    std::vector<tiledefs::TTileOverlay> savedOverlays_;
    TString savedTileset_;
};

using scene_test::expectPoints;
using scene_test::Point;

// Whether some pixel of the area is near the colour (each channel within 8): text and lines are
// blended into what lies under them, so only their fully covered pixels reach their colour.
bool shows(TDrawingPanelPort& panel, RectI area, uint32_t rgb) {
    for (int y = area.y; y < area.y + area.height; ++y) {
        for (int x = area.x; x < area.x + area.width; ++x) {
            const uint32_t p = rgbAt(panel, x, y);
            bool near = true;
            for (int shift : {16, 8, 0})
                near = near && std::abs(int(p >> shift & 255) - int(rgb >> shift & 255)) <= 8;
            if (near) return true;
        }
    }
    return false;
}

// The drawing panel: paper, the emblem, the tiles (the set's first tile, the overlay, the set's
// third and fourth), the line, the curve's apex and the caption.
void checkPanel(TDrawingPanelPort& panel) {
    const int x = kPanel.x, y = kPanel.y;
    expectPoints(panel, {
                            {"paper", x + 4, y + 4, kPaper},
                            {"paper, far corner", x + kPanel.width - 2, y + kPanel.height - 2, kPaper},
                            {"emblem", x + 9, y + 9, kEmblem},
                            {"emblem's middle", x + 8 + 12, y + 8 + 12, kEmblemMiddle},
                            {"set's first tile", x + 40 + 1, y + 8 + 1, setPixel(1, 1)},
                            {"set's first tile", x + 40 + 5, y + 8 + 1, setPixel(5, 1)},
                            {"overlay tile", x + 40 + 16 + 3, y + 8 + 3, kOverlayCross},
                            {"overlay tile", x + 40 + 16 + 3, y + 8 + 6, kOverlay},
                            {"set's fourth tile", x + 40 + 48 + 13, y + 8 + 9, setPixel(48 + 13, 9)},
                            {"past the tiles", x + 40 + 64 + 1, y + 8 + 8, kPaper},
                        });
    // The line 3 wide from (8, 44) to (190, 60): its middle at (99, 52); the curve's apex
    // half-way from its control point to the ends' middle, (100, 72).
    EXPECT_TRUE(shows(panel, {x + 98, y + 51, 3, 3}, kInk));
    EXPECT_TRUE(shows(panel, {x + 98, y + 70, 4, 4}, kInk));
    EXPECT_FALSE(shows(panel, {x + 98, y + 80, 4, 20}, kInk));
    EXPECT_TRUE(shows(panel, {x + 118, y + 8, 70, 20}, kInk)) << "the caption";
}

// The buttons: each state's outline and face, the icon at its place (held one pixel right and
// down), and the caption right of it in the state's colour.
void checkButtons(TDrawingPanelPort& panel) {
    const uint32_t outlines[3] = {kButtonOutline, kButtonOutline, kOutlineInactive};
    const uint32_t faces[3] = {kFaceNormal, kFaceHeld, kFaceInactive};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(kButtonCaptions[i]);
        const RectI& r = kButtons[i];
        // The icon after the left edge's 4 and 2 more, centred: (30 - 16 + 1) / 2 = 7.
        const int sink = i == 1 ? 1 : 0;
        const int iconX = r.x + kPiece + 2 + sink, iconY = r.y + 7 + sink;
        expectPoints(panel, {
                                {"outline", r.x + 1, r.y + 1, outlines[i]},
                                {"outline, far corner", r.x + r.width - 1, r.y + r.height - 1, outlines[i]},
                                {"face", r.x + r.width - 10, r.y + 6, faces[i]},
                                {"icon's corner", iconX, iconY, kIconEdge},
                                {"icon's middle", iconX + 8, iconY + 8, kIconMiddle},
                                {"icon's far corner", iconX + kIcon - 1, iconY + kIcon - 1, kIconEdge},
                                {"right of the icon", iconX + kIcon, iconY + 1, faces[i]},
                            });
        const RectI caption{iconX + kIcon + 1, r.y + kPiece, 60, r.height - 2 * kPiece};
        EXPECT_TRUE(shows(panel, caption, i == 2 ? kCaptionInactive : kCaption));
    }
}

// The stretch containers, alike on both paths: the halves 60 x 40, red then blue, the green 30 x
// 45 from (65, 10), the container's ground between them.
void checkStretch(TDrawingPanelPort& panel) {
    for (int fast = 0; fast < 2; ++fast) {
        SCOPED_TRACE(fast ? "fast" : "normal");
        const RectI& s = kStretch[fast];
        const RectI halves = halved(s, kStretchHalves), green = halved(s, kStretchGreen);
        expectPoints(
            panel, {
                       {"red half", halves.x + 2, halves.y + 2, kRed},
                       {"red half's end", halves.x + 28, halves.y + 38, kRed},
                       {"blue half", halves.x + 32, halves.y + 2, kBlue},
                       {"blue half's end", halves.x + 58, halves.y + 38, kBlue},
                       {"below the halves", halves.x + 10, halves.y + 42, kBackground},
                       {"green", green.x + 1, green.y + 1, kGreen},
                       {"green's far corner", green.x + green.width - 2, green.y + green.height - 2, kGreen},
                       {"beside the green", green.x + green.width + 2, green.y + 5, kBackground},
                   });
    }
}

// The slider's thumb in the first half of its track (0.3), the track across; the progress bar filled 120 of
// 200 and framed.
void checkSliderAndProgress(TDrawingPanelPort& panel, const GuiSliderCtrl& slider) {
    const RectI& t = slider.thumbRect;
    EXPECT_GT(t.x, 0);
    EXPECT_LT(t.x, kSlider.width / 2);
    expectPoints(panel, {
                            {"thumb", kSlider.x + t.x + t.width / 2, kSlider.y + t.y + t.height / 2, kThumb},
                            {"progress fill", kProgress.x + 60, kProgress.y + 8, kProgressFill},
                            {"progress fill's end", kProgress.x + 117, kProgress.y + 8, kProgressFill},
                            {"progress unfilled", kProgress.x + 124, kProgress.y + 8, kBackground},
                        });
    EXPECT_TRUE(shows(panel, {kSlider.x + kSlider.width - 3, kSlider.y, 1, kSlider.height}, kTrack))
        << "the track's far end";
    // The frame's top line, wherever each panel puts a line's pixel centre.
    EXPECT_TRUE(shows(panel, {kProgress.x + 90, kProgress.y - 2, 20, 4}, kProgressFrame));
}

// The accordion half-way: header 0, row 0's strip 90 wide, header 1, row 1's strip 91 wide,
// header 2. Each strip shows its share of the background as the open strip of 181 would, 90 or 91
// of 181 of its 100 pixels: the left half alone. The child waits for the end.
void checkAccordion(TDrawingPanelPort& panel) {
    const int x = kAccordion.x, y = kAccordion.y + 50;
    expectPoints(panel, {
                            {"header 0", x + 20, y, kHeaders[0]},
                            {"header 0, bottom", x + 20, kAccordion.y + 99, kHeaders[0]},
                            {"row 0's strip", x + 40 + 1, y, kLeftHalf},
                            {"row 0's strip's end", x + 130 - 2, y, kLeftHalf},
                            {"header 1", x + 130 + 20, y, kHeaders[1]},
                            {"row 1's strip", x + 170 + 1, y, kLeftHalf},
                            {"row 1's strip's end", x + 261 - 2, y, kLeftHalf},
                            {"header 2", x + 261 + 20, y, kHeaders[2]},
                            {"below", x + 20, kAccordion.y + 102, kBackground},
                        });
    EXPECT_FALSE(shows(panel, kAccordion, kChildFill)) << "the child drawn while sliding";
}

TEST_F(DisplayControlsScene, EveryDisplayControlOnBothScreens) {
    drawSceneOnBothPanels(
        "controls_scene", canvas, [&] { buildScene(); }, [&] { tearDownScene(); },
        [&](TDrawingPanelPort& panel) {
            checkPanel(panel);
            checkButtons(panel);
            checkStretch(panel);
            ASSERT_NE(slider, nullptr);
            checkSliderAndProgress(panel, *slider);
            checkAccordion(panel);
        },
        [&](std::vector<bool>& skip, const Frame565& expected) {
            // The drawing panel and the icons are drawn through panels of their own, whose lines
            // and glyphs the screen does not see; the stretch containers and the accordion's
            // strips are scaled, filtered on the GL screen and sampled on the software one.
            scene_test::skipUneven(skip, expected, kPanel);
            for (const RectI& r : kButtons) scene_test::skipUneven(skip, expected, r);
            for (const RectI& r : kStretch) scene_test::skipUneven(skip, expected, r);
            scene_test::skipUneven(skip, expected, kAccordion);
        });
}

}  // namespace
}  // namespace display_controls_scene_test
