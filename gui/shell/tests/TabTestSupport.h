// What the tab-strip tests share, and what a drawn scene needs to show a strip: a generated
// bitmap array of the 24 strip pieces (three tab groups of six with unequal corners, six arrow
// pieces), a synthetic skin with a five-frame "Tabs" part and a 23-frame scroll-bar image, a
// 12 x 12 icon image, all as in-memory images by name, and a strip of seven tabs with icons
// scrolled to its middle (tabs 2 to 4 shown, tab 3 selected, both arrows able to scroll).
//
//   images: merge tabStripImages() into the scene's loader;
//   bitmap form: addScrolledStrip(parent, r, tabStripProfile(...)), no skin;
//   skinned form: the same with the style of kTabSkinText written under a skin name of the
//   test's own (StyleFixture::skin: styles are shared by name for the whole process).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "display/TDrawingPanel.h"
#include "graphics/DrawOperations.h"
#include "gui/GuiControlProfile.h"
#include "gui/TGUIStyle.h"
#include "gui/shell/GuiTabCtrl.h"
#include "gui/tests/DrawingTestSupport.h"
#include "testing/graphics/MemoryBitmaps.h"

namespace tab_test {

using testing_support::MemoryBitmaps;

// --- the bitmap array ----------------------------------------------------------------------------

// Faces of the three tab groups (corner, edge, fill) and of the arrows.
constexpr uint32_t kGroupCorner[3] = {0x2F4F6F, 0x7A4A1E, 0x5A5A5A};
constexpr uint32_t kGroupEdge[3] = {0x3F6F8F, 0x9A6A2E, 0x707070};
constexpr uint32_t kGroupFill[3] = {0xA8C0D8, 0xF0D8A8, 0xB8B8B8};
constexpr uint32_t kArrowNormal = 0x40A040, kArrowPressed = 0x206020, kArrowDisabled = 0x909090,
                   kArrowMark = 0xF8F8F8;
constexpr uint32_t kIconFace = 0xD03030;
// Piece sizes within a group: the left corner and side wider than the right ones.
constexpr int kLeftSide = 6, kRightSide = 4, kTopHeight = 5, kArrowSide = 15, kIconSide = 12;

inline std::vector<std::pair<int, int>> stripPieceSizes() {
    std::vector<std::pair<int, int>> sizes;
    for (int group = 0; group < 3; ++group) {
        sizes.insert(sizes.end(), {{kLeftSide, kTopHeight},
                                   {4, kTopHeight},
                                   {kRightSide, kTopHeight},
                                   {kLeftSide, 4},
                                   {4, 4},
                                   {kRightSide, 4}});
    }
    for (int arrow = 0; arrow < 6; ++arrow) sizes.push_back({kArrowSide, kArrowSide});
    return sizes;
}

// The colour of pixel (x, y) of piece i (0xRRGGBB).
inline uint32_t stripPieceColour(size_t i, int x, int y) {
    if (i < 18) {
        const size_t group = i / 6, k = i % 6;
        if (k == 0 || k == 2) return kGroupCorner[group];
        return k == 4 ? kGroupFill[group] : kGroupEdge[group];
    }
    const size_t arrow = i - 18;
    const uint32_t face = arrow < 2 ? kArrowNormal : arrow < 4 ? kArrowPressed : kArrowDisabled;
    // A mark towards the side the arrow scrolls to.
    const int markX = arrow % 2 == 0 ? 4 : 8;
    if (x >= markX && x < markX + 3 && y >= 6 && y < 9) return kArrowMark;
    return face;
}

// --- the skin ------------------------------------------------------------------------------------

constexpr uint32_t kSkinBorder = 0x283848;
// Faces of the "Tabs" frames: normal, pressed, disabled (3 and 4 unused).
constexpr uint32_t kSkinTabFace[5] = {0xC8D8B0, 0xE8C070, 0xB0B0B0, 0x000000, 0x000000};
// Scroll-bar frames 0-2 (left) and 4-6 (right): normal, pressed, disabled; the others unused.
constexpr uint32_t kSkinArrowFace[3] = {0x3C78C8, 0x1C3C78, 0x8C96A0};
constexpr int kSkinFrame = 16, kSkinEdge = 3;
constexpr uint32_t kSkinCaption = 0x102030;

inline const char* const kTabSkinName = "tabstrip-draw.uis";
inline const char* const kTabSkinText =
    "[Tabs]\nImage=tabstrip_tabs.png\nFrameCount=5\nLeftWidth=3\nRightWidth=3\nTopHeight=3\nBottomHeight=3\n"
    "NormalColour=0\nPressedColour=0\nDisabledColour=1\nNormalFont=0\nPressedFont=0\nDisabledFont=0\n"
    "[Colour0]\nR=16\nG=32\nB=48\n"
    "[Colour1]\nR=96\nG=96\nB=96\n"
    "[Font0]\nFontName=arial\nFontHeight=12\n"
    "[Scrollbar]\nImage=tabstrip_scroll.png\n";

inline uint32_t skinArrowPixel(int x, int y) {
    const int frame = x / kSkinFrame, u = x % kSkinFrame;
    if (frame == 3 || frame > 6) return 0x000000;
    if (u == 0 || y == 0 || u == kSkinFrame - 1 || y == kSkinFrame - 1) return kSkinBorder;
    return kSkinArrowFace[frame % 4];
}

// Every image of the strip tests by lower-case name.
inline const std::map<std::string, MemoryBitmaps::Factory>& tabStripImages() {
    static const std::map<std::string, MemoryBitmaps::Factory> images = [] {
        std::map<std::string, MemoryBitmaps::Factory> made;
        made["tabstrip_pieces.png"] = drawing_test::pieceImage(stripPieceSizes(), [](size_t i, int x, int y) {
            return MemoryBitmaps::opaque(stripPieceColour(i, x, y));
        });
        made["tabstrip_tabs.png"] = MemoryBitmaps::rgba(5 * kSkinFrame, kSkinFrame, [](int x, int y) {
            const int u = x % kSkinFrame;
            if (u < kSkinEdge || y < kSkinEdge || u >= kSkinFrame - kSkinEdge ||
                y >= kSkinFrame - kSkinEdge) {
                return MemoryBitmaps::opaque(kSkinBorder);
            }
            return MemoryBitmaps::opaque(kSkinTabFace[x / kSkinFrame]);
        });
        made["tabstrip_scroll.png"] =
            MemoryBitmaps::rgba(GuiTabCtrl::kScrollbarFrames * kSkinFrame, kSkinFrame,
                                [](int x, int y) { return MemoryBitmaps::opaque(skinArrowPixel(x, y)); });
        made["tabstrip_icon.png"] =
            MemoryBitmaps::solid(kIconSide, kIconSide, MemoryBitmaps::opaque(kIconFace));
        return made;
    }();
    return images;
}

// --- the strip -----------------------------------------------------------------------------------

// A strip profile over the generated array in an Arial caption with three distinct colours.
inline void setUpStripProfile(GuiControlProfile* profile) {
    profile->setBitmap("tabstrip_pieces.png");
    profile->fontType = "arial";
    profile->fontSize = 12;
    profile->fontColors[0] = {16, 32, 48, 255};
    profile->fontColors[1] = {200, 40, 40, 255};
    profile->fontColors[2] = {96, 96, 96, 255};
}

constexpr int kScrolledTabs = 7, kScrolledTabWidth = 60, kScrolledFirst = 2, kScrolledSelected = 3;

// Seven tabs "Tab 0" to "Tab 6" (ids 100 + index) of width 60 with 12 x 12 icons, laid out in r
// under parent (r wide enough for three tabs and both arrows: 222 or more with 15-pixel arrows),
// scrolled so tabs 2 to 4 show and tab 3 is selected; with a skin, the skinned form. The icons
// are painted into ports of the current drawing panel's kind: call it while the panel the scene
// draws on is current.
inline GuiTabCtrl* addScrolledStrip(GuiControl* parent, RectI r, GuiControlProfile* profile,
                                    TGUIStyle* skin = nullptr, const char* name = "strip") {
    auto* strip = new GuiTabCtrl(TString(name));
    strip->bounds = r;
    strip->clientBounds = {0, 0, r.width, r.height};
    strip->tabwidth = kScrolledTabWidth;
    if (profile) strip->setProfile(profile);
    if (skin) strip->setStyle(skin);
    parent->addObject(strip);
    strip->setIconSize(kIconSide, kIconSide);
    for (int i = 0; i < kScrolledTabs; ++i) {
        GuiTabCtrlEntry* tab = strip->insertTab(100 + i, TString(("Tab " + std::to_string(i)).c_str()), -1);
        if (TDrawingPanel* icon = tab->getIcon()) icon->drawImage(0, 0, "tabstrip_icon.png");
    }
    // The layout gives the window's size; scrolling to tab 4 shows 2 to 4.
    strip->layoutTabs();
    strip->scrollToTab(kScrolledFirst + strip->maxvisibletabs - 1);
    strip->selectRow(kScrolledSelected);
    return strip;
}

// --- the unit tests' fixture ----------------------------------------------------------------------

// A canvas drawing into a recording panel, a strip profile without a bitmap (no arrows) and
// strips made on the canvas with their events recorded.
class TabFixture : public drawing_test::RecordedGuiFixture {
protected:
    TabFixture() {
        Draw_Clip(0, 0, 480, 320);
        canvas->resize({0, 0}, {480, 320});
        profile = addProfile("TabProfile");
        profile->fontType = "arial";
        profile->fontSize = 12;
        profile->fontColors[0] = {10, 10, 10, 255};
        profile->fontColors[1] = {20, 20, 20, 255};
        profile->fontColors[2] = {30, 30, 30, 255};
    }

    // A strip at r on the canvas with tabs "A", "B", ... (ids 10, 11, ...), laid out once.
    GuiTabCtrl* makeStrip(RectI r, int count, GuiControlProfile* look = nullptr, const char* name = "tabs") {
        auto* strip = new GuiTabCtrl(TString(name));
        strip->bounds = r;
        strip->clientBounds = {0, 0, r.width, r.height};
        strip->setProfile(look ? look : profile);
        gui_test::recordEvents(strip, name);
        canvas->addObject(strip);
        for (int i = 0; i < count; ++i)
            strip->insertTab(10 + i, TString(std::string(1, char('A' + i)).c_str()), -1);
        strip->layoutTabs();
        gui_test::eventLog().clear();
        return strip;
    }
    // The recorded events, in order.
    static std::vector<std::string> events() { return gui_test::eventLog(); }

    GuiControlProfile* profile = nullptr;
};

}  // namespace tab_test
