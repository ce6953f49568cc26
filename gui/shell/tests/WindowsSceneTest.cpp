// Windows on the 480 x 320 canvas in both frame looks: on a desk, five windows framed from a
// generated bitmap array of 24 pieces (one maximised behind the others, an inactive one, the
// active one on top with a panel inside, two minimised in their slots along the bottom at half
// alpha); beside the desk, a window under a synthetic skin with its three title buttons, pointer 0
// held down on its close button. Drawn on the software panel, checked at points and written as
// windows_scene_software.png under $KELNO_TEST_PNG_DIR (default /tmp/kelno-test-png/), then on
// the headless GLES screen (windows_scene_gles.png), whose frame agrees with the software picture
// one step per 5-6-5 field off glyph edges, off the edges of stretched pieces and off the
// minimised windows: the software panel copies image pixels without the colour effect's fade,
// which the GL screen applies.
#include <GLES/gl.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "graphics/ImageCache.h"
#include "graphics/TDrawingPanelPort.h"
#include "graphics/tests/ScreenTestSupport.h"
#include "gui/GuiCanvas.h"
#include "gui/GuiControlProfile.h"
#include "gui/TGUIStyle.h"
#include "gui/shell/GuiWindowCtrl.h"
#include "gui/tests/DrawingTestSupport.h"
#include "gui/tests/SceneTestSupport.h"
#include "testing/graphics/MemoryBitmaps.h"

namespace windows_scene_test {
namespace {

using scene_test::rgbAt;
using screen_test::Frame565;
using screen_test::kGameHeight;
using screen_test::kGameWidth;
using testing_support::MemoryBitmaps;
constexpr auto opaque = MemoryBitmaps::opaque;

// --- the generated bitmap array ------------------------------------------------------------------

constexpr uint32_t kOutline = 0x101820, kMark = 0xF0F0F0, kUnused = 0x000000;
constexpr uint32_t kCloseFace = 0xC8463C, kCloseHeld = 0x8C2A24, kMaxFace = 0x5A8C5A, kMaxHeld = 0x3C643C,
                   kRestoreFace = 0xC8A03C, kRestoreHeld = 0x8C7028, kMinFace = 0x4678B4, kMinHeld = 0x2C5080;
constexpr uint32_t kActiveCorner = 0x24508F, kActiveTitle = 0x2E5FA8, kInactiveCorner = 0x687282,
                   kInactiveTitle = 0x7A8494, kEdge = 0x3A4A60, kBottomCorner = 0x2A3648,
                   kTileFace = 0xEEE8DA, kTileLine = 0xD8D0BE;
constexpr int kButton = 16, kTitleHeight = 22, kTile = 16;

struct Piece {
    int w, h;
    uint32_t face;
    bool button;
};

std::vector<Piece> windowPieces() {
    const uint32_t buttonFaces[12] = {kCloseFace,   kCloseHeld,   kUnused, kMaxFace, kMaxHeld, kUnused,
                                      kRestoreFace, kRestoreHeld, kUnused, kMinFace, kMinHeld, kUnused};
    std::vector<Piece> pieces;
    for (uint32_t face : buttonFaces) pieces.push_back({kButton, kButton, face, face != kUnused});
    pieces.push_back({6, kTitleHeight, kActiveCorner, false});
    pieces.push_back({6, kTitleHeight, kActiveCorner, false});
    pieces.push_back({8, kTitleHeight, kActiveTitle, false});
    pieces.push_back({6, kTitleHeight, kInactiveCorner, false});
    pieces.push_back({6, kTitleHeight, kInactiveCorner, false});
    pieces.push_back({8, kTitleHeight, kInactiveTitle, false});
    pieces.push_back({4, 8, kEdge, false});
    pieces.push_back({4, 8, kEdge, false});
    pieces.push_back({4, 4, kBottomCorner, false});
    pieces.push_back({8, 4, kEdge, false});
    pieces.push_back({4, 4, kBottomCorner, false});
    pieces.push_back({kTile, kTile, kTileFace, false});
    return pieces;
}

uint32_t piecePixel(const Piece& piece, size_t index, int x, int y) {
    if (piece.button) {
        if (x == 0 || y == 0 || x == piece.w - 1 || y == piece.h - 1) return kOutline;
        if (x >= 5 && x <= 10 && y >= 5 && y <= 10) return kMark;
        return piece.face;
    }
    if (index == GuiWindowCtrl::kPieceBackground) return x == 0 || y == 0 ? kTileLine : kTileFace;
    return piece.face;
}

MemoryBitmaps::Factory windowImage() {
    const std::vector<Piece> pieces = windowPieces();
    std::vector<std::pair<int, int>> sizes;
    for (const Piece& p : pieces) sizes.push_back({p.w, p.h});
    return drawing_test::pieceImage(
        sizes, [pieces](size_t i, int x, int y) { return opaque(piecePixel(pieces[i], i, x, y)); });
}

// --- the synthetic skin --------------------------------------------------------------------------

// Parts of two frames (active, inactive): the top 48 x 24 with caps of 8, the sides 5 wide with
// caps of 24 (beside the title) and 6, the bottom 5 high with caps of 6; each frame's caps a
// darker shade of its middle.
constexpr uint32_t kSkinActive = 0x6A3FA0, kSkinActiveCap = 0x4E2C7C, kSkinInactive = 0x9090A0,
                   kSkinInactiveCap = 0x747486, kSkinFace = 0xECE6D6;
constexpr int kSkinTop = 24, kSkinSide = 5;

uint32_t skinPixel(int frame, bool cap) {
    if (frame == 0) return cap ? kSkinActiveCap : kSkinActive;
    return cap ? kSkinInactiveCap : kSkinInactive;
}

// Title buttons of three frames (normal, pressed, hover), 16 x 16, in the plain pieces' style.
constexpr uint32_t kSkinButtonFaces[3][3] = {
    {0xD05A46, 0x902E22, 0xF08070}, {0x62A062, 0x3E6E3E, 0x8CC88C}, {0x5A86C8, 0x325C94, 0x88B0E8}};

MemoryBitmaps::Factory skinButton(int button) {
    return MemoryBitmaps::rgba(3 * kButton, kButton, [button](int x, int y) {
        const int u = x % kButton;
        if (u == 0 || y == 0 || u == kButton - 1 || y == kButton - 1) return opaque(kOutline);
        if (u >= 5 && u <= 10 && y >= 5 && y <= 10) return opaque(kMark);
        return opaque(kSkinButtonFaces[button][x / kButton]);
    });
}

const char* const kSkinText =
    "[Personality]\n"
    "Top=scene_wtop.png\nTopTopHeight=8\nTopBotHeight=8\n"
    "Left=scene_wleft.png\nLeftTopHeight=24\nLeftBotHeight=6\nLeftStretch=1\n"
    "Bottom=scene_wbottom.png\nBottomTopHeight=6\nBottomBotHeight=6\n"
    "Right=scene_wright.png\nRightTopHeight=24\nRightBotHeight=6\nRightStretch=1\n"
    "TextShift=6\nTextShiftVert=0\nTextRightClip=64\n"
    "ActiveTextR=255\nActiveTextG=255\nActiveTextB=255\n"
    "ButtonCount=3\n"
    "[Fonts]\nFontName=arial\nFontHeight=13\nFontWeight=700\n"
    "[Colours]\nButtonFace=236 230 214\n"
    "[Button0]\nButtonImage=scene_wclose.png\nCombineOp=1\nFrameCount=3\nAction=0\nAlign=1\nXCoord="
    "22\nYCoord=4\n"
    "[Button1]\nButtonImage=scene_wmax.png\nCombineOp=1\nFrameCount=3\nAction=1\nAlign=1\nXCoord=40\nYCoord="
    "4\n"
    "[Button2]\nButtonImage=scene_wmin.png\nCombineOp=1\nFrameCount=3\nAction=2\nAlign=1\nXCoord=58\nYCoord="
    "4\n";

std::map<std::string, MemoryBitmaps::Factory>& generatedImages() {
    static std::map<std::string, MemoryBitmaps::Factory> images = [] {
        std::map<std::string, MemoryBitmaps::Factory> made;
        made["scene_window.png"] = windowImage();
        made["scene_wtop.png"] = MemoryBitmaps::rgba(
            48, 2 * kSkinTop, [](int x, int y) { return opaque(skinPixel(y / kSkinTop, x < 8 || x >= 40)); });
        made["scene_wbottom.png"] = MemoryBitmaps::rgba(48, 2 * kSkinSide, [](int x, int y) {
            return opaque(skinPixel(y / kSkinSide, x < 6 || x >= 42));
        });
        for (const char* side : {"scene_wleft.png", "scene_wright.png"}) {
            made[side] = MemoryBitmaps::rgba(2 * kSkinSide, 40, [](int x, int y) {
                return opaque(skinPixel(x / kSkinSide, y < 24 || y >= 34));
            });
        }
        made["scene_wclose.png"] = skinButton(0);
        made["scene_wmax.png"] = skinButton(1);
        made["scene_wmin.png"] = skinButton(2);
        return made;
    }();
    return images;
}

TBitmap* loadSceneImage(const TString& name) {
    return MemoryBitmaps::loadMadeOrFile(generatedImages(), name);
}

// --- the scene -----------------------------------------------------------------------------------

constexpr uint32_t kDesk = 0x3E4A5C, kPanelFill = 0xB4C8DC, kWhite = 0xFFFFFF;
constexpr RectI kInventory{24, 40, 200, 150};
constexpr RectI kMessages{150, 120, 220, 150};
constexpr RectI kSkinned{300, 12, 168, 104};
// The skin's close button: 22 from the right edge, 4 down.
constexpr Point2I kHeldAt{kSkinned.x + kSkinned.width - 22 + 7, kSkinned.y + 4 + 3};

class WindowsScene : public scene_test::ScreenScene {
protected:
    WindowsScene() : ScreenScene(loadSceneImage) {}

    GuiWindowCtrl* window(GuiControl* parent, const char* title, RectI r, GuiControlProfile* look) {
        auto* made = add(parent, new GuiWindowCtrl(TString(title)), r, look);
        made->setText(TString(title));
        made->resize({r.x, r.y}, {r.width, r.height});
        return made;
    }

    void buildScene() {
        canvas->resize({0, 0}, {kGameWidth, kGameHeight});
        GuiControl* content = addControl(nullptr, "content", 0, 0, kGameWidth, kGameHeight,
                                         profile("SceneWindowsBackground", rgba(kDesk)));
        canvas->setContentControl(content);
        GuiControl* desk = add(content, new GuiControl(TString("desk")), {0, 0, kGameWidth, kGameHeight});

        GuiControlProfile* look = profile("SceneWindowProfile", {0, 0, 0, 0});
        look->setBitmap("scene_window.png");
        look->transparency = 1.0f;
        look->fontType = "arial";
        look->fontSize = 13;
        look->fontColors[0] = rgba(kWhite);
        look->textOffset = {4, 0};
        GuiControlProfile* panelLook = profile("SceneWindowPanel", rgba(kPanelFill));

        maximised = window(desk, "Map", {40, 30, 200, 150}, look);
        maximised->toggleMaximize();
        inventory = window(desk, "Inventory", kInventory, look);
        add(inventory, new GuiControl(TString("bag")), {20, 36, 120, 70}, panelLook);
        chat = window(desk, "Chat", {60, 200, 160, 100}, look);
        quests = window(desk, "Quests", {90, 210, 160, 100}, look);
        chat->toggleMinimize();
        quests->toggleMinimize();
        messages = window(desk, "Messages", kMessages, look);
        add(messages, new GuiControl(TString("letter")), {16, 34, 150, 90}, panelLook);

        skinned = window(content, "Skinned", kSkinned, look);
        skinned->setStyle(skin("windows-scene.uis", kSkinText));
        GuiCanvasPointer* pointer = canvas->getPointer(0);
        ASSERT_NE(pointer, nullptr);
        pointer->x = float(kHeldAt.x);
        pointer->y = float(kHeldAt.y);
        pointer->leftDown = true;
        canvas->repaint(true);
    }

    void tearDownScene() override {
        if (skinned) skinned->setStyle(nullptr);
        if (GuiCanvasPointer* pointer = canvas->getPointer(0)) pointer->leftDown = false;
        canvas->clearControls();
        skinned = nullptr;
    }

    GuiWindowCtrl* maximised = nullptr;
    GuiWindowCtrl* inventory = nullptr;
    GuiWindowCtrl* chat = nullptr;
    GuiWindowCtrl* quests = nullptr;
    GuiWindowCtrl* messages = nullptr;
    GuiWindowCtrl* skinned = nullptr;
};

TEST_F(WindowsScene, PlainAndSkinnedWindowsOnBothPanels) {
    // The minimised windows' slots: 98 wide, the title bar (20) and the bottom piece (4) high.
    const RectI slots{0, kGameHeight - 24, 2 * 98, 24};
    drawSceneOnBothPanels(
        "windows_scene", canvas, [&] { buildScene(); }, [&] { tearDownScene(); },
        [&](TDrawingPanelPort& panel) {
            // The states as the scene asked for them.
            EXPECT_TRUE(maximised->maximized);
            EXPECT_EQ(chat->bounds.x, 0);
            EXPECT_EQ(quests->bounds.x, 98);
            EXPECT_EQ(chat->bounds.y, slots.y);
            EXPECT_TRUE(messages->isActiveWindow());
            EXPECT_FALSE(inventory->isActiveWindow());
            EXPECT_TRUE(skinned->isActiveWindow());

            // The maximised window behind: its inactive title across the top, its tiled background.
            EXPECT_EQ(rgbAt(panel, 250, 5), kInactiveTitle);
            EXPECT_EQ(rgbAt(panel, 262, 105), kTileFace);
            // The inactive window and the active one over it, each with its panel.
            EXPECT_EQ(rgbAt(panel, kInventory.x + 120, kInventory.y + 3), kInactiveTitle);
            EXPECT_EQ(rgbAt(panel, kInventory.x + 30, kInventory.y + 60), kPanelFill);
            EXPECT_EQ(rgbAt(panel, kMessages.x + 120, kMessages.y + 3), kActiveTitle);
            EXPECT_EQ(rgbAt(panel, kMessages.x + 1, kMessages.y + 60), kEdge);
            EXPECT_EQ(rgbAt(panel, kMessages.x + 40, kMessages.y + 60), kPanelFill);
            // The active window's close button at its place (220 - 16 - 4 - 6 from the left, 3 down).
            EXPECT_EQ(messages->closeButtonRect.x, 194);
            EXPECT_EQ(rgbAt(panel, kMessages.x + 194 + 2, kMessages.y + 3 + 2), kCloseFace);
            // Minimised: the title and the minimise button showing the restore piece, both
            // faded by the minimised window's half alpha on either panel.
            EXPECT_NE(rgbAt(panel, 20, slots.y + 3), kInactiveTitle);
            EXPECT_NE(rgbAt(panel, 20, slots.y + 3), rgbAt(panel, 20, slots.y - 20));
            EXPECT_NE(rgbAt(panel, chat->bounds.x + chat->minimizeButtonRect.x + 2,
                            slots.y + chat->minimizeButtonRect.y + 2),
                      kRestoreFace);

            // The skinned window: its active top and sides, its client face, the close button
            // pressed under pointer 0 and the maximise button as it is.
            EXPECT_EQ(rgbAt(panel, kSkinned.x + 80, kSkinned.y + 20), kSkinActive);
            EXPECT_EQ(rgbAt(panel, kSkinned.x + 2, kSkinned.y + 60), kSkinActive);
            EXPECT_EQ(rgbAt(panel, kSkinned.x + 80, kSkinned.y + 60), kSkinFace);
            EXPECT_EQ(skinned->dragBarHeight, kSkinTop);
            EXPECT_EQ(rgbAt(panel, kHeldAt.x - 5, kHeldAt.y), kSkinButtonFaces[0][1]);
            EXPECT_EQ(rgbAt(panel, kSkinned.x + kSkinned.width - 40 + 2, kSkinned.y + 6),
                      kSkinButtonFaces[1][0]);
        },
        [&](std::vector<bool>& skip, const Frame565& expected) {
            for (int y = slots.y; y < slots.y + slots.height; ++y) {
                for (int x = slots.x; x < slots.x + slots.width; ++x) skip[size_t(y) * kGameWidth + x] = true;
            }
            // Where the GL screen filters a stretched piece or part at its edges: the frames.
            for (const GuiWindowCtrl* w : {maximised, inventory, messages}) {
                const RectI r = w->bounds;
                for (const RectI band : {RectI{r.x, r.y, r.width, kTitleHeight}, RectI{r.x, r.y, 4, r.height},
                                         RectI{r.x + r.width - 4, r.y, 4, r.height},
                                         RectI{r.x, r.y + r.height - 4, r.width, 4}}) {
                    scene_test::skipUneven(skip, expected, band);
                }
            }
            scene_test::skipUneven(skip, expected, kSkinned);
        });
}

}  // namespace
}  // namespace windows_scene_test
