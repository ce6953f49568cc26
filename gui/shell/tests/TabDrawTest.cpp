// The tab strip's drawing, recorded: the six pieces of a bitmap tab meeting at unequal corners,
// the tab groups per state with the selected tab last, the arrow pieces per state, a short
// bitmap array drawing captions and icons only, icon and caption placement, caption colours, the
// caption kept inside the clip it found, and the skinned strip's frames for tabs and arrows,
// held, dragged off and inactive, with its captions' colours.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graphics/DrawOperations.h"
#include "graphics/TDrawingPanelPort.h"
#include "gui/shell/tests/TabTestSupport.h"
#include "gui/tests/StyleTestSupport.h"

namespace tab_test {
namespace {

using drawing_test::EffectRecordingPanel;

// Keeps the order of the recording, which the tests rely on to tell what was drawn on top. A null
// name accepts calls with whatever name they have.
std::vector<PanelCall> callsOf(const std::vector<PanelCall>& calls, const char* operation,
                               const char* name = nullptr) {
    std::vector<PanelCall> out;
    for (const PanelCall& c : calls) {
        if (c.operation == operation && (!name || c.name == name)) out.push_back(c);
    }
    return out;
}

// The first four recorded values are the target rectangle. This holds for the clip calls too, so
// the caption test reads its clip rectangles through here.
RectI destination(const PanelCall& c) {
    return {int(c.values[0]), int(c.values[1]), int(c.values[2]), int(c.values[3])};
}

// For an image the next four values are the part of the image that was used. They are the only way
// to tell which piece or frame was drawn, since the pieces share one image.
RectI source(const PanelCall& c) {
    return {int(c.values[4]), int(c.values[5]), int(c.values[6]), int(c.values[7])};
}

bool sameRect(const RectI& a, const RectI& b) {
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

// Recorded colours run from 0 to 1. Adding 0.5 before cutting to an integer undoes small float
// errors, so that 16 / 255 comes back as 16 and not 15.
std::string colourOf(const PanelCall& text) {
    return std::to_string(int(text.values[4] * 255 + 0.5)) + "," +
           std::to_string(int(text.values[5] * 255 + 0.5)) + "," +
           std::to_string(int(text.values[6] * 255 + 0.5));
}

// Draws strips into a recording panel and reads the result back as piece numbers and positions.
// The images are added before the profile is set up and before the strips are made.
class TabDraw : public TabFixture {
protected:
    TabDraw() {
        for (const auto& [name, factory] : tabStripImages()) images.add(name, factory);
        std::vector<std::pair<int, int>> shortArray = stripPieceSizes();
        // One piece fewer than the 24 a complete strip needs, which is the nearest miss a bitmap
        // array can have.
        shortArray.resize(23);
        images.add("tabstrip_short.png", drawing_test::pieceImage(shortArray));
        pieces = addProfile("TabDrawPieces");
        setUpStripProfile(pieces);
    }

    // The strip drawn at its place, recorded afresh.
    void draw(GuiTabCtrl* strip) {
        // Clearing first means the recording holds one render only, so counts and last elements
        // refer to the latest state of the strip.
        panel.clear();
        strip->onRender(strip->getPosition());
    }
    // The piece of the array each drawn image came from (-1: none), in order.
    std::vector<int> piecesDrawn() {
        std::vector<int> out;
        for (const PanelCall& c : callsOf(panel.calls, "drawImage")) {
            int found = -1;
            // Matches by source rectangle against the array of the pieces profile, whichever
            // profile the strip itself uses. The search stops at the first match, and an image
            // from elsewhere stays -1.
            for (int i = 0; i < pieces->getBitmapArrayCount() && found < 0; ++i) {
                if (sameRect(source(c), pieces->getBitmapArrayRect(i))) found = i;
            }
            out.push_back(found);
        }
        return out;
    }
    // "piece@x" for the first piece of every tab drawn (its top-left corner), in order.
    std::vector<std::string> tabsDrawn() {
        std::vector<std::string> out;
        const std::vector<PanelCall> images = callsOf(panel.calls, "drawImage");
        const std::vector<int> drawn = piecesDrawn();
        for (size_t i = 0; i < drawn.size(); ++i) {
            // Pieces 0 to 17 are three groups of six, one group per tab state, and the pieces from
            // 18 on are arrows. A multiple of 6 is the top-left corner of its group, so one entry
            // per tab remains: 6 for the selected look, 12 for the inactive one.
            if (drawn[i] >= 0 && drawn[i] < 18 && drawn[i] % 6 == 0) {
                out.push_back(std::to_string(drawn[i]) + "@" + std::to_string(destination(images[i]).x));
            }
        }
        return out;
    }

    // Icon panels paint into software ports, which the recording panel cannot make: the strip's
    // icons are sized and painted while a software panel is current.
    void setIcons(GuiTabCtrl* strip, int side) {
        // The recording panel is remembered and put back at the end, otherwise the strip would
        // afterwards draw into the software panel and the tests would record nothing.
        TPanelInterface* recording = currentDrawingPanel();
        setCurrentDrawingPanel(&software);
        strip->setIconSize(side, side);
        for (int i = 0; i < strip->rowCount(); ++i) {
            // With a side of 0 the tabs have no icon panel, so there is nothing to paint.
            if (TDrawingPanel* icon = strip->getTab(i)->getIcon()) icon->drawImage(0, 0, "tabstrip_icon.png");
        }
        setCurrentDrawingPanel(recording);
    }

    MemoryBitmaps images;
    GuiControlProfile* pieces = nullptr;
    TDrawingPanelPixelBuffer software{nullptr, 64, 64, 2, 0};
};

// The corners have different sizes on purpose, so a mix-up of left and right shows. The middle
// pieces stretch over what the corners leave, 60 - 6 - 4 = 50 wide, and the lower row fills 25 - 5
// = 20 in height.
TEST_F(TabDraw, ABitmapTabsPiecesMeetAtUnequalCorners) {
    GuiTabCtrl* strip = makeStrip({0, 0, 100, 30}, 1, pieces);
    strip->tabwidth = 60;
    draw(strip);
    const std::vector<PanelCall> images = callsOf(panel.calls, "drawImage");
    ASSERT_EQ(images.size(), 6u);
    // The tab is (3, 5, 60, 25); corners 6 and 4 wide, the top 5 high.
    struct Expected {
        int piece;
        RectI at;
    };
    // Listed in drawing order: in each row the left and right pieces come first and the middle
    // between them last.
    const Expected expected[] = {
        {0, {3, 5, 6, 5}},   {2, {59, 5, 4, 5}},   {1, {9, 5, 50, 5}},
        {3, {3, 10, 6, 20}}, {5, {59, 10, 4, 20}}, {4, {9, 10, 50, 20}},
    };
    const std::vector<int> drawn = piecesDrawn();
    for (size_t i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(drawn[i], expected[i].piece);
        EXPECT_TRUE(sameRect(destination(images[i]), expected[i].at)) << drawing_test::describe(images[i]);
    }
    // The caption starts after the left side piece.
    const std::vector<PanelCall> texts = callsOf(panel.calls, "drawText");
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(int(texts[0].values[1]), 3 + kLeftSide);
}

// The selected tab comes last so that it covers its neighbours where it overlaps them. It starts
// at 83 - 3 = 80, and an inactive strip keeps both the order and the widening while using one
// group of pieces for all its tabs.
TEST_F(TabDraw, TabGroupsPerStateWithTheSelectedTabLast) {
    GuiTabCtrl* strip = makeStrip({0, 0, 300, 30}, 3, pieces);
    draw(strip);
    EXPECT_EQ(tabsDrawn(), (std::vector<std::string>{"0@3", "0@83", "0@163"}));
    strip->selectRow(1);
    draw(strip);
    EXPECT_EQ(tabsDrawn(), (std::vector<std::string>{"0@3", "0@163", "6@80"}));
    strip->active = false;
    draw(strip);
    EXPECT_EQ(tabsDrawn(), (std::vector<std::string>{"12@3", "12@163", "12@80"}));
    // No arrows while everything fits.
    for (int piece : piecesDrawn()) EXPECT_LT(piece, 18);
}

// Arrow pieces come in pairs, left then right: 18 and 19 at rest, 20 and 21 held, 22 and 23
// disabled. The fields are set directly, so the drawing is checked apart from the input that
// normally sets them.
TEST_F(TabDraw, ArrowPiecesPerState) {
    // Five tabs of 80 in 245: two show, the arrows 15 x 15 at the bottom right.
    struct Case {
        const char* name;
        int first;
        bool active, pressed;
        int pressedPart;
        int left, right;
    };
    // The held look needs both the pressed flag and the matching part; either one alone leaves the
    // arrow at rest. With five tabs and two visible, 3 is the last possible first row, and there
    // the right arrow is disabled.
    const Case cases[] = {
        {"at the start the left one cannot scroll", 0, true, false, 2, 22, 19},
        {"in the middle both can", 1, true, false, 2, 18, 19},
        {"at the end the right one cannot", 3, true, false, 2, 18, 23},
        {"inactive, both disabled", 1, false, false, 2, 22, 23},
        {"the left one held", 1, true, true, 0, 20, 19},
        {"the right one held", 1, true, true, 1, 18, 21},
        {"the right one held, the pointer off it", 1, true, false, 1, 18, 19},
        {"a tab held: arrows as they are", 1, true, true, 2, 18, 19},
    };
    GuiTabCtrl* strip = makeStrip({10, 20, 245, 30}, 5, pieces);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        strip->firstVisibleRow = c.first;
        strip->active = c.active;
        strip->pressed = c.pressed;
        strip->pressedPart = c.pressedPart;
        draw(strip);
        const std::vector<int> drawn = piecesDrawn();
        const std::vector<PanelCall> images = callsOf(panel.calls, "drawImage");
        // The arrows are the last two images drawn, so the checks index from the end and need at
        // least two entries to exist.
        ASSERT_GE(drawn.size(), 2u);
        EXPECT_EQ(drawn[drawn.size() - 2], c.left);
        EXPECT_EQ(drawn.back(), c.right);
        EXPECT_TRUE(sameRect(destination(images[images.size() - 2]), {10 + 245 - 30, 20 + 15, 15, 15}));
        EXPECT_TRUE(sameRect(destination(images.back()), {10 + 245 - 15, 20 + 15, 15, 15}));
    }
}

// An incomplete array turns off tab images and arrows together and gives no margins either. The
// strip still scrolls: without arrows (245 - 6) / 80 leaves 2 visible tabs, and just those two get
// a caption and an icon.
TEST_F(TabDraw, AShortBitmapArrayDrawsOnlyCaptionsAndIcons) {
    GuiControlProfile* shortArray = addProfile("TabShortArray");
    setUpStripProfile(shortArray);
    shortArray->setBitmap("tabstrip_short.png");
    ASSERT_EQ(shortArray->getBitmapArrayCount(), 23);
    GuiTabCtrl* strip = makeStrip({0, 0, 245, 30}, 5, shortArray);
    setIcons(strip, 8);
    strip->selectRow(1);
    draw(strip);
    EXPECT_TRUE(strip->scrolling);
    EXPECT_EQ(strip->leftArrowWidth, 0);
    EXPECT_EQ(strip->maxvisibletabs, 2);
    EXPECT_TRUE(callsOf(panel.calls, "drawImage").empty());
    const std::vector<PanelCall> texts = callsOf(panel.calls, "drawText");
    ASSERT_EQ(texts.size(), 2u);
    // Zero margins: the captions start the icon's width + 4 into their tabs.
    EXPECT_EQ(int(texts[0].values[1]), 3 + 8 + 4);
    // Tab 1 is selected, so its text comes second and is measured from the widened left edge, 83 -
    // 3 = 80.
    EXPECT_EQ(int(texts[1].values[1]), 80 + 8 + 4);
    EXPECT_EQ(callsOf(panel.calls, "drawPanel").size(), 2u);
}

TEST_F(TabDraw, IconsAndCaptionsInATab) {
    // One unselected tab (3, 5, 60, 25) with margins 6 and 4 and a 12 x 12 icon.
    struct Case {
        const char* name;
        const char* text;
        int iconSide;
        int iconX, textX;
    };
    // A position of -1 means that part must not be drawn. The icon alone lands at 3 + 49 / 2 = 27
    // in whole numbers. Beside a caption it starts 2 past the left margin, at 11, and the text
    // follows at 25; with no icon the text moves back to 9.
    const Case cases[] = {
        {"an icon alone is centred", "", 12, 3 + (60 - 12 + 1) / 2, -1},
        {"an icon before a caption", "Tab", 12, 3 + 6 + 2, 3 + 12 + 4 + 6},
        {"a caption without icons", "Tab", 0, -1, 3 + 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GuiTabCtrl* strip = makeStrip({0, 0, 100, 30}, 0, pieces);
        strip->tabwidth = 60;
        strip->insertTab(1, c.text, -1);
        setIcons(strip, c.iconSide);
        draw(strip);
        const std::vector<PanelCall> icons = callsOf(panel.calls, "drawPanel");
        const std::vector<PanelCall> texts = callsOf(panel.calls, "drawText");
        // The counts are asserted first because the checks below read element 0.
        ASSERT_EQ(icons.size(), c.iconX >= 0 ? 1u : 0u);
        ASSERT_EQ(texts.size(), c.textX >= 0 ? 1u : 0u);
        if (c.iconX >= 0) {
            EXPECT_EQ(int(icons[0].values[0]), c.iconX);
            // Vertically the icon is centred in the tab and not in the strip: 5 + 14 / 2 = 12.
            EXPECT_EQ(int(icons[0].values[1]), 5 + (25 - 12 + 1) / 2);
        }
        if (c.textX >= 0) {
            EXPECT_EQ(int(texts[0].values[1]), c.textX);
        }
        delete strip;
    }
}

// Each caption narrows the clip to its own rectangle and must leave it as it was, or whatever is
// drawn next would be cut off too.
TEST_F(TabDraw, CaptionsStayInsideTheClipTheyFound) {
    GuiTabCtrl* strip = makeStrip({0, 0, 100, 30}, 1, pieces);
    strip->tabwidth = 60;
    // A parent's clip ending within the tab's caption.
    Draw_Clip(0, 0, 30, 320);
    draw(strip);
    const std::vector<PanelCall> clips = callsOf(panel.calls, "setClipRect");
    // Exactly two clip calls for the one caption: the narrowed clip, whose width is 30 - 9 = 21,
    // and the restored one.
    ASSERT_EQ(clips.size(), 2u);
    // The caption's rectangle (9, 5, 50, 25) cut to the clip, then the clip set back.
    EXPECT_TRUE(sameRect(destination(clips[0]), {9, 5, 21, 25})) << drawing_test::describe(clips[0]);
    EXPECT_TRUE(sameRect(destination(clips[1]), {0, 0, 30, 320}));
    // A caption wholly outside the clip is not drawn.
    Draw_Clip(200, 0, 30, 320);
    draw(strip);
    EXPECT_TRUE(callsOf(panel.calls, "drawText").empty());
    // The full canvas is open again, so in the next step only the margins can keep the caption
    // from being drawn: 9 - 6 - 4 = -1.
    Draw_Clip(0, 0, 480, 320);
    // Margins wider than the tab leave no room for a caption.
    strip->tabwidth = 9;
    draw(strip);
    EXPECT_TRUE(callsOf(panel.calls, "drawText").empty());
}

// Hovering recolours only an unselected tab on an active strip. The selected tab keeps its normal
// colour, and an inactive strip uses the disabled colour even for the hovered tab.
TEST_F(TabDraw, CaptionColours) {
    GuiTabCtrl* strip = makeStrip({0, 0, 300, 30}, 3, pieces);
    strip->selectRow(1);
    struct Case {
        const char* name;
        int hovered;
        bool active;
        const char* colours;  // tab 0, tab 2, tab 1 (drawn last)
    };
    const Case cases[] = {
        {"none hovered", -1, true, "16,32,48 16,32,48 16,32,48"},
        {"an unselected tab hovered", 2, true, "16,32,48 200,40,40 16,32,48"},
        {"the selected tab hovered", 1, true, "16,32,48 16,32,48 16,32,48"},
        {"inactive", 2, false, "96,96,96 96,96,96 96,96,96"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        strip->mouseOverRow = c.hovered;
        strip->active = c.active;
        draw(strip);
        std::string colours;
        for (const PanelCall& text : callsOf(panel.calls, "drawText")) {
            colours += (colours.empty() ? "" : " ") + colourOf(text);
        }
        EXPECT_EQ(colours, c.colours);
    }
}

// --- the skinned strip -----------------------------------------------------------------------------

class SkinnedTabDraw : public style_testing::StyleFixture {
protected:
    // The panel in use is remembered before the recording one replaces it. The image cache and the
    // transforms are emptied because they are shared state that would otherwise carry over from an
    // earlier test.
    SkinnedTabDraw() : saved_(currentDrawingPanel()) {
        for (const auto& [name, factory] : tabStripImages()) images.add(name, factory);
        clearImageCache();
        clearTransforms();
        clearColorTransforms();
        setCurrentDrawingPanel(&panel);
        Draw_Clip(0, 0, 480, 320);
        canvas->resize({0, 0}, {480, 320});
        look = addProfile("SkinnedTabProfile");
        setUpStripProfile(look);
        strip = addScrolledStrip(canvas, {0, 0, 222, 30}, look, skin(kTabSkinName, kTabSkinText));
    }
    // The recording panel is a member and is destroyed right after this body, so the saved panel
    // must be current again by then. The strip is taken off its style first.
    ~SkinnedTabDraw() override {
        strip->setStyle(nullptr);
        setCurrentDrawingPanel(saved_);
        clearColorTransforms();
    }

    void draw() {
        panel.clear();
        strip->onRender(strip->getPosition());
    }
    // "frame@x" of every tab drawn, by the top-left corner of its part, in order.
    std::vector<std::string> tabFrames() {
        std::vector<std::string> out;
        for (const PanelCall& c : callsOf(panel.calls, "drawImage", "tabstrip_tabs.png")) {
            const RectI s = source(c);
            // A tab is drawn from several parts of one frame. Only the top-left part starts at a
            // frame boundary in x and at y 0, so this keeps one entry per tab, and dividing by the
            // frame width gives the state.
            if (s.x % kSkinFrame == 0 && s.y == 0) {
                out.push_back(std::to_string(s.x / kSkinFrame) + "@" + std::to_string(destination(c).x));
            }
        }
        return out;
    }
    // The frames of the two arrows, left then right.
    std::vector<int> arrowFrames() {
        std::vector<int> out;
        for (const PanelCall& c : callsOf(panel.calls, "drawImage", "tabstrip_scroll.png")) {
            // The frames lie side by side in the scroll-bar image, so the frame number is the
            // source x divided by the frame width.
            out.push_back(source(c).x / kSkinFrame);
        }
        return out;
    }
    std::string captionColours() {
        std::string colours;
        for (const PanelCall& text : callsOf(panel.calls, "drawText")) {
            colours += (colours.empty() ? "" : " ") + colourOf(text);
        }
        return colours;
    }

    EffectRecordingPanel panel;
    GuiControlProfile* look = nullptr;
    GuiTabCtrl* strip = nullptr;

private:
    TPanelInterface* saved_;
};

TEST_F(SkinnedTabDraw, FramesOfTabsAndArrows) {
    // The expected positions below hold only for this starting state of the scrolled strip, so a
    // different one ends the test here.
    ASSERT_EQ(strip->firstVisibleRow, kScrolledFirst);
    ASSERT_EQ(strip->selectedRow, kScrolledSelected);
    struct Case {
        const char* name;
        bool active, pressed;
        int pressedPart;
        std::vector<std::string> tabs;
        std::vector<int> arrows;
    };
    // Slots from x 3: tab 2 at 3, tab 4 at 123, the selected tab 3 at 60 (wider, drawn last).
    const Case cases[] = {
        {"at rest", true, false, 2, {"0@3", "0@123", "0@60"}, {0, 4}},
        {"the right arrow held", true, true, 1, {"0@3", "0@123", "1@60"}, {0, 5}},
        {"the left arrow held", true, true, 0, {"0@3", "0@123", "1@60"}, {1, 4}},
        {"the right arrow held, dragged off", true, false, 1, {"0@3", "0@123", "0@60"}, {0, 4}},
        {"inactive", false, false, 2, {"2@3", "2@123", "2@60"}, {2, 6}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        strip->active = c.active;
        strip->pressed = c.pressed;
        strip->pressedPart = c.pressedPart;
        draw();
        EXPECT_EQ(tabFrames(), c.tabs);
        EXPECT_EQ(arrowFrames(), c.arrows);
    }
    // The arrows sit at the bottom right, one frame each.
    const std::vector<PanelCall> arrows = callsOf(panel.calls, "drawImage", "tabstrip_scroll.png");
    ASSERT_EQ(arrows.size(), 2u);
    EXPECT_TRUE(sameRect(destination(arrows[0]), {222 - 32, 30 - 16, 16, 16}));
    EXPECT_TRUE(sameRect(destination(arrows[1]), {222 - 16, 30 - 16, 16, 16}));
}

// Checks that real input leads to the frames the table above sets up by hand. The press at x 214
// is inside the right arrow, which spans 206 to 221.
TEST_F(SkinnedTabDraw, ThePressOfAnArrowThroughInput) {
    GuiEvent press;
    press.point = {222 - 8, 20};
    strip->onMouseDown(press);
    EXPECT_EQ(strip->firstVisibleRow, kScrolledFirst + 1);
    draw();
    EXPECT_EQ(arrowFrames(), (std::vector<int>{0, 5}));
    // Scrolling by one moved the selected tab 3 into the first slot, so its widened edge is now at
    // 3 - 3 = 0.
    EXPECT_EQ(tabFrames().back(), "1@0");
    GuiEvent off = press;
    off.point = {100, 20};
    // Off the arrow both the arrow and the selected tab return to their normal frames, while the
    // scroll made by the press remains.
    strip->onMouseDragged(off);
    draw();
    EXPECT_EQ(arrowFrames(), (std::vector<int>{0, 4}));
    EXPECT_EQ(tabFrames().back(), "0@0");
    // Ends the press, so the strip is not still holding the mouse when the fixture is torn down.
    strip->onMouseUp(off);
}

TEST_F(SkinnedTabDraw, CaptionColoursFromTheSkinOrTheProfile) {
    draw();
    EXPECT_EQ(captionColours(), "16,32,48 16,32,48 16,32,48");
    strip->active = false;
    draw();
    EXPECT_EQ(captionColours(), "96,96,96 96,96,96 96,96,96");
    // With this flag set the caption colours come from the profile instead of the skin, so the
    // steps from here on exercise the profile's inactive, hovered and normal colours.
    look->overridestylefont = true;
    draw();
    EXPECT_EQ(captionColours(), "96,96,96 96,96,96 96,96,96");
    strip->active = true;
    // Hovering is taken from the strip as a whole here: all three captions change, where the
    // bitmap strip recolours just the tab under the pointer.
    strip->mouseOver = true;
    draw();
    EXPECT_EQ(captionColours(), "200,40,40 200,40,40 200,40,40");
    strip->mouseOver = false;
    draw();
    EXPECT_EQ(captionColours(), "16,32,48 16,32,48 16,32,48");
    // Puts the profile's flag back to the value it had before this test changed it.
    look->overridestylefont = false;
}

}  // namespace
}  // namespace tab_test
