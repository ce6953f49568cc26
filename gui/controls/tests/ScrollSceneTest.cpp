// The scroll container, the cell grid and the context menu in one scene, in both looks: a
// container with both bars over a patterned picture scrolled part-way, a bare grid of two columns
// and forty rows scrolled to its end with its last cell selected, and an open menu with a
// separator row and a selected row. Once under the demo set's skin "toon.wba" (as kdemo writes it
// into <build>/data, with its scroll-bar image and parts), once under profiles alone, the bars
// from a generated bitmap array of 52 pieces. Each look is drawn on the software panel, checked
// at points and written as PNG under $KELNO_TEST_PNG_DIR (default /tmp/kelno-test-png/), then on
// the headless GLES screen, whose frame agrees with the software picture pixel by pixel, one step
// per 5-6-5 field, off line and glyph edges and off the skin's stretched bar parts.
#include <GLES/gl.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "graphics/ImageCache.h"
#include "graphics/TDrawingPanelPort.h"
#include "graphics/TWindow.h"
#include "graphics/hooks.h"
#include "graphics/tests/ScreenTestSupport.h"
#include "gui/GuiCanvas.h"
#include "gui/GuiControlProfile.h"
#include "gui/controls/GuiArrayCtrl.h"
#include "gui/controls/GuiBitmapCtrl.h"
#include "gui/controls/GuiContextMenuCtrl.h"
#include "gui/controls/GuiScrollCtrl.h"
#include "gui/controls/tests/ContextListDouble.h"
#include "gui/tests/DrawingTestSupport.h"
#include "gui/tests/GuiGlesSupport.h"
#include "gui/tests/GuiTestSupport.h"
#include "gui/tests/SceneTestSupport.h"
#include "testing/graphics/GlesFixture.h"
#include "testing/graphics/MemoryBitmaps.h"

namespace scroll_scene_test {
namespace {

using scene_test::EdgeMarkingPanel;
using scene_test::rgbAt;
using screen_test::Frame565;
using screen_test::kGameHeight;
using screen_test::kGameWidth;
using testing_support::MemoryBitmaps;
constexpr auto opaque = MemoryBitmaps::opaque;

// --- the generated images -------------------------------------------------------------------

// The bars' pieces: arrows 17 x 17 (outline, face by state, a dark mark in the middle), thumb
// caps 4 long and middles, tracks, the corner, and a tile for the background as piece 51; the
// pieces the container never draws are small and black.
constexpr int kBar = 17;
constexpr uint32_t kOutline = 0x1E2232, kArrowFace = 0xA0B4DC, kArrowHeld = 0x6478A0, kArrowOff = 0xC8C8C8,
                   kArrowMark = 0x283250, kThumbEdge = 0x143C1E, kThumbFace = 0x3C8C58, kThumbHeld = 0x78C88C,
                   kTrack = 0xD2D6E0, kTrackHeld = 0xB0B8C8, kTrackOff = 0xE6E6E6, kCorner = 0x8890A0,
                   kTileFace = 0xF0EEE6, kTileLine = 0xDCD8CC, kUnused = 0x000000;
constexpr int kTile = 16;

enum class Kind {
    Arrow,
    VertCap,
    VertMiddle,
    HorzCap,
    HorzMiddle,
    VertTrack,
    HorzTrack,
    Corner,
    Tile,
    Unused
};
struct Piece {
    Kind kind;
    uint32_t face;
};

std::vector<Piece> barPieces() {
    std::vector<Piece> pieces(52, {Kind::Unused, kUnused});
    const uint32_t arrowFaces[3] = {kArrowFace, kArrowHeld, kArrowOff};
    const uint32_t trackFaces[3] = {kTrack, kTrackHeld, kTrackOff};
    for (int i = 0; i < 3; ++i) {
        pieces[size_t(0 + i)] = pieces[size_t(3 + i)] = pieces[size_t(18 + i)] =
            pieces[size_t(21 + i)] = {Kind::Arrow, arrowFaces[i]};
        pieces[size_t(15 + i)] = {Kind::VertTrack, trackFaces[i]};
        pieces[size_t(33 + i)] = {Kind::HorzTrack, trackFaces[i]};
    }
    for (int held = 0; held < 2; ++held) {
        const uint32_t face = held ? kThumbHeld : kThumbFace;
        pieces[size_t(6 + held)] = pieces[size_t(12 + held)] = {Kind::VertCap, face};
        pieces[size_t(9 + held)] = {Kind::VertMiddle, face};
        pieces[size_t(24 + held)] = pieces[size_t(30 + held)] = {Kind::HorzCap, face};
        pieces[size_t(27 + held)] = {Kind::HorzMiddle, face};
    }
    pieces[36] = {Kind::Corner, kCorner};
    pieces[51] = {Kind::Tile, kTileFace};
    return pieces;
}

std::pair<int, int> pieceSize(Kind kind) {
    switch (kind) {
        case Kind::Arrow:
        case Kind::Corner:
            return {kBar, kBar};
        case Kind::VertCap:
            return {kBar, 4};
        case Kind::VertMiddle:
        case Kind::VertTrack:
            return {kBar, 6};
        case Kind::HorzCap:
            return {4, kBar};
        case Kind::HorzMiddle:
        case Kind::HorzTrack:
            return {6, kBar};
        case Kind::Tile:
            return {kTile, kTile};
        case Kind::Unused:
            return {3, 3};
    }
    return {3, 3};
}

uint32_t piecePixel(const Piece& piece, int x, int y) {
    const auto [w, h] = pieceSize(piece.kind);
    switch (piece.kind) {
        case Kind::Arrow:
            if (x == 0 || y == 0 || x == w - 1 || y == h - 1) return kOutline;
            if (x >= 6 && x <= 10 && y >= 6 && y <= 10) return kArrowMark;
            return piece.face;
        case Kind::VertCap:
        case Kind::HorzCap:
            // Outlined all round: the caps close the thumb at both ends.
            if (x == 0 || y == 0 || x == w - 1 || y == h - 1) return kThumbEdge;
            return piece.face;
        case Kind::VertMiddle:
            return x == 0 || x == w - 1 ? kThumbEdge : piece.face;
        case Kind::HorzMiddle:
            return y == 0 || y == h - 1 ? kThumbEdge : piece.face;
        case Kind::VertTrack:
            return x == 0 || x == w - 1 ? kOutline : piece.face;
        case Kind::HorzTrack:
            return y == 0 || y == h - 1 ? kOutline : piece.face;
        case Kind::Corner:
            return piece.face;
        case Kind::Tile:
            return x == 0 || y == 0 ? kTileLine : kTileFace;
        case Kind::Unused:
            return kUnused;
    }
    return kUnused;
}

MemoryBitmaps::Factory barImage() {
    const std::vector<Piece> pieces = barPieces();
    std::vector<std::pair<int, int>> sizes;
    for (const Piece& p : pieces) sizes.push_back(pieceSize(p.kind));
    return drawing_test::pieceImage(
        sizes, [pieces](size_t i, int x, int y) { return opaque(piecePixel(pieces[i], x, y)); });
}

// The picture inside the first container: 8-pixel squares in two colours, a band every 64.
constexpr int kPictureSize = 256;
constexpr uint32_t kSquareA = 0xE8D8B0, kSquareB = 0xC89858, kBand = 0x784020;

uint32_t picturePixel(int x, int y) {
    if (x % 64 == 63 || y % 64 == 63) return kBand;
    return ((x / 8) + (y / 8)) % 2 ? kSquareB : kSquareA;
}

std::map<std::string, MemoryBitmaps::Factory>& generatedImages() {
    static std::map<std::string, MemoryBitmaps::Factory> images = [] {
        std::map<std::string, MemoryBitmaps::Factory> made;
        made["scene_scrollbars.png"] = barImage();
        made["scene_picture.png"] = MemoryBitmaps::rgba(
            kPictureSize, kPictureSize, [](int x, int y) { return opaque(picturePixel(x, y)); });
        return made;
    }();
    return images;
}

TBitmap* loadSceneImage(const TString& name) {
    return MemoryBitmaps::loadMadeOrFile(generatedImages(), name);
}

// --- the scene --------------------------------------------------------------------------------

constexpr uint32_t kBackground = 0x46546E;
// The skin's "Window" colour.
constexpr uint32_t kWindow = 0xF4ECD8;
constexpr uint32_t kMenuFill = 0xFAFAF4, kMenuBorder = 0x303848, kMenuText = 0x202440, kHighlight = 0x3A6AD0,
                   kHighlightText = 0xFFFFFF;

constexpr RectI kPictureFrame{10, 10, 160, 160};
constexpr Point2I kPictureScroll{40, 72};
// The grid's container: two cells and the bar wide (and the skin's border on each side).
constexpr Point2I kGridCells{2, 40};
constexpr Point2I kGridCell{40, 20};
constexpr int kSkinBorder = 2;
RectI gridFrame(bool skinned) {
    return {190, 10, 2 * kGridCell.x + 17 + (skinned ? 2 * kSkinBorder : 0), 170};
}
constexpr Point2I kMenuAt{330, 30};
const std::vector<context_list_test::ContextListDouble::Row> kMenuRows = {
    {1, "Open"}, {2, "Save as"}, {3, "-"}, {4, "Close"}, {5, "Quit"}};
constexpr int kMenuSelectedRow = 1;

class ScrollScene : public scene_test::ScreenScene {
protected:
    ScrollScene() : ScreenScene(loadSceneImage), lists_(kMenuRows) {}

    void buildScene(bool skinned) {
        canvas->resize({0, 0}, {kGameWidth, kGameHeight});
        GuiControl* content = addControl(nullptr, "content", 0, 0, kGameWidth, kGameHeight,
                                         profile("SceneBackground", rgba(kBackground)));
        if (skinned) content->setStyleName("toon.wba");
        canvas->setContentControl(content);

        // The containers: under the skin its frame and window colour, else the 52 pieces, the
        // background tiled from piece 51.
        GuiControlProfile* frameLook =
            profile(skinned ? "SceneScrollSkinned" : "SceneScroll", rgba(kTileFace));
        if (!skinned) frameLook->setBitmap("scene_scrollbars.png");
        frameLook->borderThickness = skinned ? kSkinBorder : 0;
        frameLook->transparency = 1.0f;

        picture = add(content, new GuiScrollCtrl(TString("picturescroll")), kPictureFrame, frameLook);
        GuiControlProfile* bitmapLook = profile("SceneBitmap", {0, 0, 0, 0});
        bitmapLook->transparency = 1.0f;
        auto* bitmap = add(picture, new GuiBitmapCtrl(TString("picture")), {0, 0, kPictureSize, kPictureSize},
                           bitmapLook);
        bitmap->setBitmap("scene_picture.png");
        picture->scrollTo(kPictureScroll.x, kPictureScroll.y);

        grid = add(content, new GuiScrollCtrl(TString("gridscroll")), gridFrame(skinned), frameLook);
        grid->hScrollBarMode = GuiScrollCtrl::kAlwaysOff;
        grid->vScrollBarMode = GuiScrollCtrl::kDynamic;
        cells = add(grid, new GuiArrayCtrl(TString("grid")), {0, 0, 10, 10});
        cells->cellSize = kGridCell;
        cells->setGridSize(kGridCells);
        grid->computeSizes();
        cells->setSelectedCell({1, kGridCells.y - 1});
        grid->scrollTo(0, INT32_MAX);

        // The menu: a bordered light frame, rows in the skin's or the profile's font.
        GuiControlProfile* popUp = profile("GuiPopUpMenuProfile", rgba(kMenuFill), 1, rgba(kMenuBorder));
        popUp->borderThickness = 1;
        popUp->transparency = 1.0f;
        GuiControlProfile* rows = profile("GuiTextListProfile", {0, 0, 0, 0});
        rows->fontType = "arial";
        rows->fontSize = 13;
        rows->fontColors[0] = rgba(kMenuText);
        rows->fontColors[2] = rgba(kHighlightText);
        rows->fillColorHL = rgba(kHighlight);
        menu = new GuiContextMenuCtrl(TString("menu"));
        if (skinned) menu->setStyleName("toon.wba");
        menu->openAt(canvas, kMenuAt, true);
        menu->listCtrl->setSelectedCell({0, kMenuSelectedRow});
        canvas->repaint(true);
    }

    void tearDownScene() override {
        canvas->clearControls();
        menu = nullptr;
    }

    template <class Check>
    void drawOnBothPanels(bool skinned, const char* name, Check check) {
        drawSceneOnBothPanels(
            std::string("gui_controls_scroll_scene_") + name, canvas, [&] { buildScene(skinned); },
            [&] { tearDownScene(); }, check,
            [&](std::vector<bool>& skip, const Frame565& expected) {
                // The GL screen filters the skin's stretched thumbs and tracks where the software
                // panel samples them: their uneven parts may differ.
                if (!skinned) return;
                for (const GuiScrollCtrl* c : {picture, grid}) {
                    const RectI r = c->bounds;
                    const int bar = c->scrollBarThickness;
                    scene_test::skipUneven(skip, expected, {r.x + r.width - bar, r.y, bar, r.height});
                    scene_test::skipUneven(skip, expected, {r.x, r.y + r.height - bar, r.width, bar});
                }
            });
    }

    // Checks shared by both looks: the picture scrolled, the grid at its end, the menu's rows.
    void checkCommon(TDrawingPanelPort& panel) {
        // The picture shows from the scroll position on: its pixel at the view's top-left.
        const Point2I view{kPictureFrame.x + picture->contentOrigin.x,
                           kPictureFrame.y + picture->contentOrigin.y};
        for (const Point2I d : {Point2I{0, 0}, Point2I{30, 17}, Point2I{61, 90}}) {
            EXPECT_EQ(rgbAt(panel, view.x + d.x, view.y + d.y),
                      picturePixel(kPictureScroll.x + d.x, kPictureScroll.y + d.y))
                << d.x << "," << d.y;
        }
        // Both bars shown, the view smaller by the bar each way.
        EXPECT_TRUE(picture->hasVScrollBar);
        EXPECT_TRUE(picture->hasHScrollBar);
        EXPECT_EQ(picture->scrollPos.x, kPictureScroll.x);
        EXPECT_EQ(picture->scrollPos.y, kPictureScroll.y);

        // The grid at its end: the last row at the view's bottom, its left cell in the default
        // colour of (0, 39) (cyan), its right cell selected (red); the row above in (0, 38)'s
        // colour (black) and (1, 38)'s (magenta).
        EXPECT_EQ(grid->scrollPos.y, grid->contentExtent.y - grid->viewExtent.y);
        const int bottom = grid->bounds.y + grid->contentOrigin.y + grid->viewExtent.y - 1;
        const int left = grid->bounds.x + grid->contentOrigin.x;
        EXPECT_EQ(rgbAt(panel, left + 5, bottom - 5), 0x00FFFFu);
        EXPECT_EQ(rgbAt(panel, left + kGridCell.x + 5, bottom - 5), 0xFF0000u);
        EXPECT_EQ(rgbAt(panel, left + 5, bottom - kGridCell.y - 5), 0x000000u);
        EXPECT_EQ(rgbAt(panel, left + kGridCell.x + 5, bottom - kGridCell.y - 5), 0xFF00FFu);

        // The menu: open at its point, the selected row highlighted, the separator's two lines.
        ASSERT_NE(menu, nullptr);
        EXPECT_TRUE(menu->isOpen);
        const RectI frame = menu->scrollCtrl->bounds;
        EXPECT_EQ(frame.x, kMenuAt.x);
        EXPECT_EQ(frame.y, kMenuAt.y);
        const Point2D listTop = menu->listCtrl->localToGlobal({0, 0}, true, false);
        const int rowX = int(listTop.x), rowY = int(listTop.y);
        const int rowH = context_list_test::kRowHeight;
        EXPECT_EQ(rgbAt(panel, rowX + 1, rowY + kMenuSelectedRow * rowH + 1), kHighlight);
        // The separator: a grey line (the colour replacing the line's), then a plain one (white)
        // a pixel lower.
        const int separator = rowY + 2 * rowH + rowH / 2;
        const uint32_t grey = rgbAt(panel, rowX + 10, separator);
        EXPECT_TRUE(grey == 0x7F7F7Fu || grey == 0x808080u) << std::hex << grey;
        EXPECT_EQ(rgbAt(panel, rowX + 10, separator + 1), 0xFFFFFFu);
    }

    context_list_test::ScopedContextLists lists_;
    GuiScrollCtrl* picture = nullptr;
    GuiScrollCtrl* grid = nullptr;
    GuiArrayCtrl* cells = nullptr;
    GuiContextMenuCtrl* menu = nullptr;
};

TEST_F(ScrollScene, UnderTheDemoSkin) {
    drawOnBothPanels(true, "skin", [this](TDrawingPanelPort& panel) {
        checkCommon(panel);
        // The skin's bars: at the right and the bottom, the thumbs standing out of their tracks
        // where the scroll position puts them.
        const int bar = picture->scrollBarThickness;
        const int barX = kPictureFrame.x + kPictureFrame.width - bar / 2;
        const int thumbY = kPictureFrame.y + picture->vThumbPos;
        for (const Point2I at : {Point2I{barX, kPictureFrame.y + bar / 2}, Point2I{barX, thumbY + 6}}) {
            EXPECT_NE(rgbAt(panel, at.x, at.y), kBackground);
            EXPECT_NE(rgbAt(panel, at.x, at.y), kWindow);
        }
        EXPECT_NE(rgbAt(panel, barX, thumbY + 6), rgbAt(panel, barX, thumbY - 4));
        const int barY = kPictureFrame.y + kPictureFrame.height - bar / 2;
        const int thumbX = kPictureFrame.x + picture->hThumbPos;
        EXPECT_NE(rgbAt(panel, thumbX + 6, barY), rgbAt(panel, thumbX - 4, barY));
        // The menu's frame under the skin: opaque, the skin's window colour inside its sunk edge.
        const RectI frame = menu->scrollCtrl->bounds;
        EXPECT_EQ(rgbAt(panel, frame.x + frame.width - 6, frame.y + 8), kWindow);
    });
}

TEST_F(ScrollScene, UnderProfilesAlone) {
    drawOnBothPanels(false, "profile", [this](TDrawingPanelPort& panel) {
        checkCommon(panel);
        // The bars from the pieces: the up arrow's outline and mark at the top right, the corner
        // piece where the bars meet, thumbs on both tracks.
        const int right = kPictureFrame.x + kPictureFrame.width;
        EXPECT_EQ(rgbAt(panel, right - kBar, kPictureFrame.y), kOutline);
        EXPECT_EQ(rgbAt(panel, right - kBar + 8, kPictureFrame.y + 8), kArrowMark);
        EXPECT_EQ(rgbAt(panel, right - kBar + 3, kPictureFrame.y + 3), kArrowFace);
        const RectI corner{kPictureFrame.x + picture->rightArrowRect.x + picture->rightArrowRect.width,
                           kPictureFrame.y + picture->rightArrowRect.y, kBar, kBar};
        EXPECT_EQ(rgbAt(panel, corner.x + 8, corner.y + 8), kCorner);
        EXPECT_EQ(
            rgbAt(panel, right - kBar + 8, kPictureFrame.y + picture->vThumbPos + picture->vThumbSize / 2),
            kThumbFace);
        EXPECT_EQ(rgbAt(panel, kPictureFrame.x + picture->hThumbPos + picture->hThumbSize / 2,
                        kPictureFrame.y + picture->leftArrowRect.y + 8),
                  kThumbFace);
        // The grid's bar: its thumb at the track's end.
        const int gridRight = grid->bounds.x + grid->bounds.width;
        EXPECT_EQ(grid->vThumbPos + grid->vThumbSize, grid->vTrackRect.y + grid->vTrackRect.height);
        EXPECT_EQ(rgbAt(panel, gridRight - kBar + 8, grid->bounds.y + grid->vThumbPos + grid->vThumbSize / 2),
                  kThumbFace);
        // The menu's frame: its border, then its fill.
        const RectI frame = menu->scrollCtrl->bounds;
        EXPECT_EQ(rgbAt(panel, frame.x, frame.y + 5), kMenuBorder);
        EXPECT_EQ(rgbAt(panel, frame.x + frame.width - 3, frame.y + 3), kMenuFill);
    });
}

}  // namespace
}  // namespace scroll_scene_test
