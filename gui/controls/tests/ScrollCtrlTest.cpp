// The scroll container: layout and bar modes, scrolling and its event, wheel and keys, bar
// rectangles, thumbs and metrics, hit regions and routing, thumb drags, coordinates, the pieces
// its bars draw, the clip it leaves, file arrivals, 64-bit arithmetic, a very tall content and
// its script class.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "graphics/DrawOperations.h"
#include "graphics/ImageCache.h"
#include "graphics/TDrawingPanelPort.h"
#include "gui/GuiCanvas.h"
#include "gui/GuiControlProfile.h"
#include "gui/TGUIStyle.h"
#include "gui/controls/GuiScrollCtrl.h"
#include "gui/tests/DrawingTestSupport.h"
#include "gui/tests/GuiGlesSupport.h"
#include "gui/tests/GuiTestSupport.h"
#include "gui/tests/SceneTestSupport.h"
#include "script/ScriptNative.h"
#include "script/TObjectCreator.h"
#include "script/TProperties.h"
#include "script/TScriptProperty.h"
#include "vm/tests/InterpTestSupport.h"

namespace scroll_ctrl_test {
namespace {

using gui_test::eventsMatching;
using gui_test::str;
using testing_support::MemoryBitmaps;

// A content control that notes where and under which clip it was drawn and the pointer moves
// it was told about.
class Probe : public GuiControl {
public:
    explicit Probe(const char* name) : GuiControl(TString(name)) {}
    // Records instead of drawing. The base is not called, so neither the probe nor its own
    // children put anything on the panel, and the lists of drawn pieces hold just what the
    // container drew.
    void onRender(Point2I offset) override {
        ++renders;
        drawnAt = offset;
        // Read during the drawing because the container gives back the clip it found once it is
        // done; read afterwards it would say nothing about the view.
        clipWhenDrawn = Draw_GetClip();
    }
    // Counts without handling. The wheel tests use the count to see that the container passes one
    // pointer move to its content per wheel step, and none while it is hidden.
    void onMouseMove(const GuiEvent& event) override {
        (void)event;
        ++moves;
    }
    // Stays 0 for a probe the container skips because it lies outside the view.
    int renders = 0;
    int moves = 0;
    Point2I drawnAt;
    RectD clipWhenDrawn;
};

// The container sits at (0, 0) in most of the tests, so a point written here reads the same in
// canvas and in container coordinates. 0x4 and 0x8 in `modifiers` turn a wheel step into a page.
GuiEvent eventAt(int x, int y, uint8_t modifiers = 0) {
    GuiEvent e;
    e.point = {x, y};
    e.modifiers = modifiers;
    return e;
}

// Sets the key code alone. The tests use 33 to 40 for the paging, end, home and arrow keys, and
// 'a' as a key the container does not take.
GuiEvent keyEvent(int32_t code) {
    GuiEvent e;
    e.keyCode = code;
    return e;
}

// Turns a rectangle into "x,y,width,height". A failed check then prints all four numbers at once,
// and piecesDrawn() uses the same text to compare rectangles.
std::string rectText(const RectI& r) {
    return std::to_string(r.x) + "," + std::to_string(r.y) + "," + std::to_string(r.width) + "," +
           std::to_string(r.height);
}

// Shared ground of the container tests: makeScroll() builds a woken, laid out container around a
// probe(), and `scroll` points at the newest one. With bars 17 thick and no border, the view of a
// 200-pixel side is 200 - 17 = 183, the number most expectations start from.
class ScrollCtrl : public drawing_test::RecordedGuiFixture {
protected:
    ScrollCtrl() {
        // Wider than the 200-pixel container, so the clip test can put a sibling beside it at x
        // 300 and still have it drawn.
        canvas->resize({0, 0}, {480, 320});
        // Border thickness 0 and no bitmap: the metrics stay at the wake values.
        profile = addProfile("ScrollProfile", true, false);
        profile->borderThickness = 0;
        profile->focusOnShow = false;
        // The second argument is false here and true for the modal profile of the hit routing
        // test. With it false the content takes a press because it is the container's single
        // child, not on its own account.
        contentProfile = addProfile("ContentProfile", false, false);
    }

    // A 200 x 200 container at (0, 0) holding `content` (added before the wake), woken and
    // resized as a dialog would be.
    GuiScrollCtrl* makeScroll(GuiControl* content, int hMode = GuiScrollCtrl::kAlwaysOn,
                              int vMode = GuiScrollCtrl::kAlwaysOn, TGUIStyle* skin = nullptr) {
        // Replaces the pointer without deleting the container of an earlier call, which stays on
        // the canvas. Tests that build one per row therefore delete it at the end of the pass,
        // except the skin tests, whose destructor still needs theirs.
        scroll = new GuiScrollCtrl(TString("scroll"));
        // The profile and the skin come before the canvas: the bar metrics are measured from them
        // at the wake, and adding to the canvas may already wake the container.
        scroll->setProfile(profile);
        if (skin) scroll->setStyle(skin);
        scroll->hScrollBarMode = hMode;
        scroll->vScrollBarMode = vMode;
        gui_test::recordEvents(scroll, "scroll");
        if (content) scroll->addObject(content);
        canvas->addObject(scroll);
        // Adding to the canvas may have woken it; a second wake is avoided.
        if (!scroll->awake) scroll->wake();
        scroll->resize({0, 0}, {200, 200});
        // Drops what building the container raised, so a test counts just the events of its own
        // steps.
        gui_test::eventLog().clear();
        return scroll;
    }

    // Writes both rectangles directly instead of calling resize(), as there is no parent to tell
    // yet. clientBounds has to start at 0, 0 with the same size as bounds. The probe is handed on
    // with addObject(), and the tests do not touch it again after deleting its container.
    Probe* probe(int x, int y, int w, int h, const char* name = "content") {
        auto* p = new Probe(name);
        p->bounds = {x, y, w, h};
        p->clientBounds = {0, 0, w, h};
        p->setProfile(contentProfile);
        gui_test::recordEvents(p, name);
        return p;
    }

    GuiControlProfile* profile = nullptr;
    GuiControlProfile* contentProfile = nullptr;
    GuiScrollCtrl* scroll = nullptr;
};

// --- layout ----------------------------------------------------------------------------------------

TEST_F(ScrollCtrl, LayoutFollowsTheModesAndTheContent) {
    const int on = GuiScrollCtrl::kAlwaysOn, off = GuiScrollCtrl::kAlwaysOff, dyn = GuiScrollCtrl::kDynamic;
    // A shown bar takes 17 pixels from the other direction, which can bring up the second bar.
    // Content of 190 x 500 in dynamic mode: 500 exceeds 200, so the vertical bar appears and
    // leaves 183 across; 190 exceeds 183, so the horizontal bar appears too and the view ends at
    // 183 x 183.
    struct Row {
        const char* name;
        int hMode, vMode;
        RectI child;
        // Shown and enabled are separate. Always on with content 100 wide shows a disabled
        // horizontal bar; always off with content 300 x 500 shows none, yet both count as enabled
        // because the content exceeds the view.
        bool hasH, hasV, hEnabled, vEnabled;
        Point2I view;
        // The size of the area holding both the origin and the child, not the child's own size: a
        // 100 x 100 child at (50, 60) gives 150 x 160.
        Point2I content;
    } rows[] = {
        {"always on, tall content",
         on,
         on,
         {0, 0, 100, 500},
         true,
         true,
         false,
         true,
         {183, 183},
         {100, 500}},
        {"dynamic, tall content",
         dyn,
         dyn,
         {0, 0, 100, 500},
         false,
         true,
         false,
         true,
         {183, 200},
         {100, 500}},
        {"dynamic, tall and wider than 183",
         dyn,
         dyn,
         {0, 0, 190, 500},
         true,
         true,
         true,
         true,
         {183, 183},
         {190, 500}},
        {"dynamic, fitting content",
         dyn,
         dyn,
         {0, 0, 100, 150},
         false,
         false,
         false,
         false,
         {200, 200},
         {100, 150}},
        {"dynamic, wide only", dyn, dyn, {0, 0, 300, 100}, true, false, true, false, {200, 183}, {300, 100}},
        {"always off", off, off, {0, 0, 300, 500}, false, false, true, true, {200, 200}, {300, 500}},
        // The union starts at the origin: the part left of 0 counts in the size.
        {"child left of the origin",
         on,
         on,
         {-300, 0, 100, 100},
         true,
         true,
         true,
         false,
         {183, 183},
         {300, 100}},
        {"child placed right and down",
         on,
         on,
         {50, 60, 100, 100},
         true,
         true,
         false,
         false,
         {183, 183},
         {150, 160}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Probe* child = probe(row.child.x, row.child.y, row.child.width, row.child.height);
        makeScroll(child, row.hMode, row.vMode);
        EXPECT_EQ(scroll->hasHScrollBar, row.hasH);
        EXPECT_EQ(scroll->hasVScrollBar, row.hasV);
        EXPECT_EQ(scroll->hBarEnabled, row.hEnabled);
        EXPECT_EQ(scroll->vBarEnabled, row.vEnabled);
        EXPECT_EQ(scroll->viewExtent.x, row.view.x);
        EXPECT_EQ(scroll->viewExtent.y, row.view.y);
        EXPECT_EQ(scroll->contentExtent.x, row.content.x);
        EXPECT_EQ(scroll->contentExtent.y, row.content.y);
        // The profile has no bitmap, so these three are the same for every row, whatever the modes
        // and the content.
        EXPECT_EQ(scroll->scrollBarThickness, 17);
        EXPECT_EQ(scroll->arrowButtonLength, 17);
        EXPECT_EQ(scroll->minThumbSize, 12);
        // The next pass starts with its own container and child; left in place, this one would
        // stay on the canvas.
        delete scroll;
    }
}

// The left part of the content widens the scroll range without being reachable: the position runs
// from 0 upwards, so scrolling moves such a child even further away.
TEST_F(ScrollCtrl, ContentLeftOfTheOriginCannotBeScrolledTo) {
    Probe* child = probe(-300, 0, 100, 100);
    makeScroll(child);
    scroll->scrollTo(-50, 0);
    EXPECT_EQ(scroll->scrollPos.x, 0);
    scroll->scrollTo(INT32_MAX, 0);
    // 300 - 183 at most, never negative: the child itself stays left of the view.
    EXPECT_EQ(scroll->scrollPos.x, 117);
    panel.clear();
    scroll->onRender({0, 0});
    // At position 117 the child covers x -417 to -317, outside the view of 0 to 183, so the
    // container leaves it out instead of drawing it clipped away.
    EXPECT_EQ(child->renders, 0);
}

TEST_F(ScrollCtrl, MarginBorderAndFrameSizes) {
    profile->borderThickness = 2;
    makeScroll(probe(0, 0, 100, 500));
    // Written straight into the field, which lays nothing out; the sizes below hold after the
    // computeSizes() call that follows.
    scroll->childMargin = {3, 4};
    scroll->computeSizes();
    // Border and margin add up: 2 + 3 across and 2 + 4 down.
    EXPECT_EQ(scroll->contentOrigin.x, 5);
    EXPECT_EQ(scroll->contentOrigin.y, 6);
    // 200 - 6 - 4 - 17 by 200 - 8 - 4 - 17.
    EXPECT_EQ(scroll->viewExtent.x, 173);
    EXPECT_EQ(scroll->viewExtent.y, 171);
    // What the frame adds on both sides together, without the bars: 2 * (2 + 3) = 10 and 2 * (2 +
    // 4) = 12.
    EXPECT_EQ(scroll->getFrameSize().x, 10);
    EXPECT_EQ(scroll->getFrameSize().y, 12);
    EXPECT_EQ(scroll->getInnerWidth(), 200 - 4 - 6 - 17);
    EXPECT_EQ(scroll->getInnerHeight(), 200 - 4 - 8 - 17);

    // This one is given no profile, no parent and no wake. The inner sizes and the frame are then
    // 0 although the extent is already 200 x 200, and computeSizes() has to cope with that state
    // and leave the view at 0.
    GuiScrollCtrl bare;
    EXPECT_EQ(bare.getInnerWidth(), 0);
    EXPECT_EQ(bare.getInnerHeight(), 0);
    EXPECT_EQ(bare.getFrameSize().x, 0);
    EXPECT_EQ(bare.getExtent().x, 200);
    EXPECT_EQ(bare.getExtent().y, 200);
    bare.computeSizes();
    EXPECT_EQ(bare.viewExtent.x, 0);
}

// --- scrolling --------------------------------------------------------------------------------------

TEST_F(ScrollCtrl, ScrollToBottomRaisesOnceAndAShrinkingChildReturnsToTheTop) {
    // 500 of content in a view of 183 leaves a range of 317, which is where the bottom lies.
    Probe* child = probe(0, 0, 100, 500);
    makeScroll(child);
    // A script method is called through its property with the object as the first argument; this
    // one takes nothing after it.
    const TNativeValue args[] = {TNativeValue::ofObject(scroll)};
    TScriptProperty* bottom = scroll->classTable->findProperty("scrollToBottom");
    ASSERT_NE(bottom, nullptr);
    bottom->function(std::span<const TNativeValue>(args, 1));
    EXPECT_EQ(scroll->scrollPos.x, 0);
    EXPECT_EQ(scroll->scrollPos.y, 317);
    // The event carries the new position and then the change, x before y. Here both pairs are
    // 0,317; on the way back below it is 0,0 and then 0,-317.
    EXPECT_EQ(eventsMatching("onScrolled"), std::vector<std::string>{"scroll:onScrolled(0,317,0,317)"});
    // Already at the bottom: the position does not change, so no second event is raised.
    bottom->function(std::span<const TNativeValue>(args, 1));
    EXPECT_EQ(eventsMatching("onScrolled").size(), 1u);

    // The child's resize reaches the container, which finds it fits.
    child->resize({0, 0}, {100, 150});
    // 150 fits into 183, so the range shrinks to 0 and the old position of 317 is pulled back with
    // it, without any scroll call from the test.
    EXPECT_EQ(scroll->scrollPos.y, 0);
    EXPECT_EQ(eventsMatching("onScrolled").back(), "scroll:onScrolled(0,0,0,-317)");
    EXPECT_FALSE(scroll->vBarEnabled);
}

// The content size and the position are planted by hand so that scrolling would have both room and
// a reason to correct x -5. With no child both calls return before they touch the position, and no
// event is raised.
TEST_F(ScrollCtrl, WithoutChildrenNothingScrolls) {
    makeScroll(nullptr);
    scroll->contentExtent = {1000, 1000};
    scroll->scrollPos = {-5, 7};
    scroll->scrollTo(50, 50);
    scroll->scrollByRegion(GuiScrollCtrl::kDownArrow);
    // Not even clamped.
    EXPECT_EQ(scroll->scrollPos.x, -5);
    EXPECT_EQ(scroll->scrollPos.y, 7);
    EXPECT_TRUE(eventsMatching("onScrolled").empty());
}

// Steps come from the content, limits from the range of 0 to 317. A wheel step is 6 lines of 10,
// so 100 goes up to 40; a page keeps one line in sight, 183 - 10 = 173, so 300 goes up to 127.
TEST_F(ScrollCtrl, WheelAndKeysStepLinesAndPages) {
    // Lines of 10 (the child's scrollliney), a view of 183: a page is 173.
    struct Row {
        const char* name;
        int startY;
        bool key;  // a key code, else a wheel step
        // For a wheel row the sign is the direction: above 0 calls onMouseWheelUp(), otherwise
        // onMouseWheelDown().
        int code;
        // Either of the bits 0x4 and 0x8 asks for a page; 0x3 has neither and moves by lines. Key
        // rows do not use it.
        uint8_t modifiers;
        int expectedY;
    } rows[] = {
        {"wheel down: 6 lines", 0, false, -1, 0, 60},
        {"wheel up: 6 lines", 100, false, 1, 0, 40},
        {"wheel down with 0x4: a page", 0, false, -1, 0x4, 173},
        {"wheel down with 0x8: a page", 0, false, -1, 0x8, 173},
        {"wheel up with 0xc: a page", 200, false, 1, 0xc, 27},
        {"wheel with 0x3 still lines", 0, false, -1, 0x3, 60},
        {"key page down", 0, true, 34, 0, 173},
        {"key page up", 300, true, 33, 0, 127},
        {"key end", 0, true, 35, 0, 317},
        {"key home", 300, true, 36, 0, 0},
        {"key up", 50, true, 38, 0, 40},
        {"key down", 50, true, 40, 0, 60},
        {"key down at the end", 317, true, 40, 0, 317},
    };
    // The rows run a second time with the vertical bar switched off: hiding a bar takes away what
    // can be pressed, not the scrolling by wheel and keys.
    for (int vMode : {int(GuiScrollCtrl::kAlwaysOn), int(GuiScrollCtrl::kAlwaysOff)}) {
        for (const Row& row : rows) {
            SCOPED_TRACE(std::string(row.name) + (vMode == GuiScrollCtrl::kAlwaysOff ? " (bar off)" : ""));
            Probe* child = probe(0, 0, 100, 500);
            makeScroll(child, GuiScrollCtrl::kAlwaysOn, vMode);
            const int view = scroll->viewExtent.y;
            scroll->scrollTo(0, row.startY);
            bool handled;
            if (row.key) {
                handled = scroll->onKeyDown(keyEvent(row.code));
            } else {
                const GuiEvent e = eventAt(50, 50, row.modifiers);
                handled = row.code > 0 ? scroll->onMouseWheelUp(e) : scroll->onMouseWheelDown(e);
                // The content has shifted under a pointer that stood still, so the child is told
                // about the pointer once per wheel step.
                EXPECT_EQ(child->moves, 1);
            }
            EXPECT_TRUE(handled);
            // The horizontal bar stays: the view is 183 high either way.
            EXPECT_EQ(view, 183);
            const int expected = row.expectedY;
            if (vMode == GuiScrollCtrl::kAlwaysOff) {
                // No vertical bar to hit, yet the content scrolls.
                EXPECT_EQ(scroll->findHitRegion({190, 100}, GuiScrollCtrl::kHitTolerance),
                          GuiScrollCtrl::kNoRegion);
                // The child is 100 wide and the point is at x 190, yet the child gets it: a single
                // child takes presses in the whole view, including the part it does not cover.
                EXPECT_EQ(scroll->findHitControl({190, 100}, -1, 0), child);
            }
            EXPECT_EQ(scroll->scrollPos.y, expected);
            delete scroll;
        }
    }
}

// A sideways key step is 30 here, against 10 for a step down. A container that refuses the keys or
// is hidden must leave the position alone and report the event as not handled.
TEST_F(ScrollCtrl, KeysAndTheWheelWhenTheContainerDoesNotTakeThem) {
    Probe* child = probe(0, 0, 300, 500);
    makeScroll(child);
    scroll->onKeyDown(keyEvent(39));
    EXPECT_EQ(scroll->scrollPos.x, 30);
    scroll->onKeyDown(keyEvent(37));
    EXPECT_EQ(scroll->scrollPos.x, 0);
    // Other keys go up the tree (nothing takes them here).
    EXPECT_FALSE(scroll->onKeyDown(keyEvent('a')));

    // With this off even the down key, which scrolls otherwise, is answered with false.
    scroll->willFirstRespond = false;
    EXPECT_FALSE(scroll->onKeyDown(keyEvent(40)));
    EXPECT_EQ(scroll->scrollPos.y, 0);

    // The wheel checks visibility first: no scrolling, and no pointer move passed on to the child
    // either.
    scroll->visible = false;
    EXPECT_FALSE(scroll->onMouseWheelDown(eventAt(10, 10)));
    EXPECT_EQ(scroll->scrollPos.y, 0);
    EXPECT_EQ(child->moves, 0);
}

// A side already in view does not move. A rectangle below is brought up until its bottom touches
// the view's bottom, 300 + 20 - 183 = 137; one to the right likewise, 250 + 20 - 183 = 87; one
// above is aligned at its top.
TEST_F(ScrollCtrl, ScrollRectVisibleMovesTheLeastAndLimitsTheRectangle) {
    makeScroll(probe(0, 0, 400, 1000));
    struct Row {
        const char* name;
        Point2I start;
        RectI rect;
        Point2I expected;
        // The call also writes to its argument: a rectangle larger than the view is cut to the
        // view's size, here 400 high to 183. The others come back unchanged.
        RectI limited;
    } rows[] = {
        {"already in view", {0, 100}, {10, 120, 20, 20}, {0, 100}, {10, 120, 20, 20}},
        {"above the view", {0, 100}, {10, 50, 20, 20}, {0, 50}, {10, 50, 20, 20}},
        {"below the view", {0, 100}, {10, 300, 20, 20}, {0, 137}, {10, 300, 20, 20}},
        {"right of the view", {0, 0}, {250, 0, 20, 20}, {87, 0}, {250, 0, 20, 20}},
        {"taller than the view: its top", {0, 0}, {0, 500, 10, 400}, {0, 500}, {0, 500, 10, 183}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Every row starts from its own position, as the outcome depends on what is in view
        // already.
        scroll->scrollTo(row.start.x, row.start.y);
        // A copy, because the call changes the rectangle it is given.
        RectI r = row.rect;
        scroll->scrollRectVisible(r);
        EXPECT_EQ(scroll->scrollPos.x, row.expected.x);
        EXPECT_EQ(scroll->scrollPos.y, row.expected.y);
        EXPECT_EQ(rectText(r), rectText(row.limited));
    }
}

// --- bars ---------------------------------------------------------------------------------------------

TEST_F(ScrollCtrl, BarRectanglesAndThumbs) {
    // The content is 732 high, exactly four views. Its width of 100 fits, but the horizontal bar
    // is shown all the same in the always-on mode and shortens the vertical one.
    makeScroll(probe(0, 0, 100, 4 * 183));
    EXPECT_EQ(rectText(scroll->upArrowRect), "183,0,17,17");
    // The vertical bar ends at y 182, where the horizontal one begins: 165 + 17. The track is what
    // lies between the arrows, 165 - 17 = 148.
    EXPECT_EQ(rectText(scroll->downArrowRect), "183,165,17,17");
    EXPECT_EQ(rectText(scroll->vTrackRect), "183,17,17,148");
    EXPECT_EQ(rectText(scroll->leftArrowRect), "0,182,17,17");
    EXPECT_EQ(rectText(scroll->rightArrowRect), "166,182,17,17");
    // From the left arrow's end at 17 to the right arrow at 166, so 149: one pixel longer than the
    // vertical track.
    EXPECT_EQ(rectText(scroll->hTrackRect), "17,182,149,17");

    // Content four times the view on the 148-pixel track.
    EXPECT_EQ(scroll->vThumbSize, 37);
    EXPECT_EQ(scroll->vThumbPos, 17);
    // Limited to 732 - 183 = 549, the end of the range, which puts the thumb at the end of its
    // free run of 148 - 37 = 111.
    scroll->scrollTo(0, INT32_MAX);
    EXPECT_EQ(scroll->vThumbPos, 17 + 111);

    // The thumb no longer follows the ratio of view to content and takes the least size of 12. The
    // flag is written directly, so the thumbs have to be computed again by hand.
    scroll->constantThumbHeight = true;
    scroll->calcThumbs();
    EXPECT_EQ(scroll->vThumbSize, 12);

    // A track shorter than its thumb: the thumb at the track's start.
    scroll->constantThumbHeight = false;
    // 200 on a track of 148 leaves a negative run. Although the content is still scrolled to its
    // end, the thumb must not be placed before the track.
    scroll->minThumbSize = 200;
    scroll->calcThumbs();
    EXPECT_EQ(scroll->vThumbSize, 200);
    EXPECT_EQ(scroll->vThumbPos, 17);

    // A bar that is not shown keeps its old rectangles.
    scroll->hScrollBarMode = GuiScrollCtrl::kAlwaysOff;
    scroll->computeSizes();
    EXPECT_EQ(rectText(scroll->leftArrowRect), "0,182,17,17");
    // With the horizontal bar gone the vertical bar has the full height, and its lower arrow moves
    // to 200 - 17 = 183.
    EXPECT_EQ(rectText(scroll->downArrowRect), "183,183,17,17");
}

// The pieces are used for the metrics from 39 pieces on. With 38 of the same sizes the values of
// the wake stay; with 39 the thickness is 16, the arrow length 15 and the least thumb the two caps
// together, 4 + 5 = 9.
TEST_F(ScrollCtrl, MetricsFromTheProfilesPieces) {
    // Piece 0 is 15 high (arrow length), 15 is 16 wide (thickness), 6 and 12 are 4 and 5 high.
    std::vector<std::pair<int, int>> sizes(52, {16, 16});
    sizes[0] = {16, 15};
    sizes[6] = {16, 4};
    sizes[12] = {16, 5};
    MemoryBitmaps images;
    // Both images are cut from the same list, so they differ in the number of pieces and not in
    // the pieces they share.
    images.add("p38.png", drawing_test::pieceImage({sizes.begin(), sizes.begin() + 38}));
    images.add("p39.png", drawing_test::pieceImage({sizes.begin(), sizes.begin() + 39}));
    struct Row {
        const char* bitmap;
        int thickness, length, minThumb;
    } rows[] = {{"p38.png", 17, 17, 12}, {"p39.png", 16, 15, 9}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.bitmap);
        profile->setBitmap(row.bitmap);
        makeScroll(probe(0, 0, 100, 500));
        EXPECT_EQ(scroll->scrollBarThickness, row.thickness);
        EXPECT_EQ(scroll->arrowButtonLength, row.length);
        EXPECT_EQ(scroll->minThumbSize, row.minThumb);
        EXPECT_EQ(scroll->viewExtent.x, 200 - row.thickness);
        delete scroll;
    }
    // A profile change shows at the next frame.
    profile->setBitmap("p38.png");
    makeScroll(probe(0, 0, 100, 500));
    EXPECT_EQ(scroll->scrollBarThickness, 17);
    profile->setBitmap("p39.png");
    // The container notices here that the profile names another bitmap and measures again;
    // setBitmap() on the profile alone tells it nothing.
    scroll->onPreRender();
    EXPECT_EQ(scroll->scrollBarThickness, 16);
    // The name is kept along with the metrics. The file arrival test relies on it to recognise the
    // image the bars are drawn from.
    EXPECT_EQ(str(scroll->skinImageName), "p39.png");
}

// The tolerance widens a bar towards the content and not beyond. The vertical bar starts at x 183:
// x 163 is 20 away and counts with a tolerance of 32, x 150 is 33 away and does not.
TEST_F(ScrollCtrl, HitRegionsWithTheTolerance) {
    makeScroll(probe(0, 0, 300, 4 * 183));
    // Thumb 37 long at 17 .. 53 on the vertical track; horizontal thumb 183 * 149 / 300 = 90.
    ASSERT_EQ(scroll->vThumbSize, 37);
    ASSERT_EQ(scroll->hThumbSize, 90);
    struct Row {
        const char* name;
        Point2I at;
        int tolerance;
        // Arrow and thumb are told apart from the track, and the track is split by the thumb: the
        // part before it pages back, the part after it pages on. At position 0 there is no part
        // before it, so those two regions are checked after scrolling.
        int region;
    } rows[] = {
        {"up arrow", {190, 5}, 0, GuiScrollCtrl::kUpArrow},
        {"down arrow", {190, 170}, 0, GuiScrollCtrl::kDownArrow},
        {"vertical thumb", {190, 30}, 0, GuiScrollCtrl::kVertThumb},
        {"page down", {190, 100}, 0, GuiScrollCtrl::kPageDown},
        {"20 px left of the bar, tolerance 32", {163, 100}, 32, GuiScrollCtrl::kPageDown},
        {"20 px left of the bar, no tolerance", {163, 100}, 0, GuiScrollCtrl::kNoRegion},
        {"33 px left of the bar", {150, 100}, 32, GuiScrollCtrl::kNoRegion},
        {"left arrow", {5, 190}, 0, GuiScrollCtrl::kLeftArrow},
        {"right arrow", {170, 190}, 0, GuiScrollCtrl::kRightArrow},
        {"horizontal thumb", {30, 190}, 0, GuiScrollCtrl::kHorzThumb},
        {"page right", {150, 190}, 0, GuiScrollCtrl::kPageRight},
        {"above the horizontal bar, tolerance 32", {150, 160}, 32, GuiScrollCtrl::kPageRight},
        {"the content", {50, 50}, 32, GuiScrollCtrl::kNoRegion},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(scroll->findHitRegion(row.at, row.tolerance), row.region);
    }
    // The thumb now starts at 17 + 111 * 300 / 549 = 77, so y 20 lies on the track above it.
    scroll->scrollTo(0, 300);
    EXPECT_EQ(scroll->findHitRegion({190, 20}, 0), GuiScrollCtrl::kPageUp);
    // 150 is limited to 300 - 183 = 117, which puts the horizontal thumb at its end, 17 + 59 = 76,
    // and x 20 in front of it.
    scroll->scrollTo(150, 300);
    EXPECT_EQ(scroll->findHitRegion({20, 190}, 0), GuiScrollCtrl::kPageLeft);
    // A disabled bar is never hit.
    scroll->hScrollBarMode = GuiScrollCtrl::kAlwaysOff;
    scroll->computeSizes();
    // The left arrow keeps its old rectangle when the bar is hidden, and that rectangle still
    // covers this point. The hit test must therefore ask whether the bar is there and not trust
    // the rectangle.
    EXPECT_EQ(scroll->findHitRegion({5, 190}, 0), GuiScrollCtrl::kNoRegion);
}

// Follows one press through down, drag and up. The region pressed first stays in charge until the
// release, wherever the pointer goes, and the mouse lock keeps the events coming to the container
// in the meantime.
TEST_F(ScrollCtrl, PressesOnTheBarsStepOnceAndTheThumbDragSnapsBackOffTheTrack) {
    makeScroll(probe(0, 0, 100, 500));
    // A press 20 px left of the bar over the content, on the down arrow's row.
    scroll->onMouseDown(eventAt(163, 170));
    // x 163 is 20 left of the bar, and a press is widened by a tolerance, so it lands on the arrow
    // instead of the content.
    EXPECT_EQ(scroll->pressedRegion, GuiScrollCtrl::kDownArrow);
    // The step is taken at the press: one line of 10.
    EXPECT_EQ(scroll->scrollPos.y, 10);
    EXPECT_TRUE(scroll->isMouseLocked(0));
    EXPECT_TRUE(scroll->isFirstResponder());
    // No repeat while held; moving off shows the arrow raised.
    scroll->onMouseDragged(eventAt(190, 170));
    EXPECT_TRUE(scroll->pointerOnPressedRegion);
    scroll->onMouseDragged(eventAt(50, 50));
    EXPECT_FALSE(scroll->pointerOnPressedRegion);
    EXPECT_EQ(scroll->scrollPos.y, 10);
    scroll->onMouseUp(eventAt(50, 50));
    EXPECT_EQ(scroll->pressedRegion, GuiScrollCtrl::kNoRegion);
    EXPECT_FALSE(scroll->isMouseLocked(0));

    // Thumb 54 long (183 * 148 / 500) from 17; grabbed 13 below its top.
    scroll->scrollTo(0, 0);
    ASSERT_EQ(scroll->vThumbSize, 54);
    scroll->onMouseDown(eventAt(190, 30));
    ASSERT_EQ(scroll->pressedRegion, GuiScrollCtrl::kVertThumb);
    // Kept for the whole drag, so the thumb does not jump to the pointer: 30 - 17 = 13. Each drag
    // takes the pointer's y less 13 as the thumb's new top.
    EXPECT_EQ(scroll->thumbGrabOffset, 13);
    scroll->onMouseDragged(eventAt(190, 60));
    // (47 - 17) * (500 - 183) / (148 - 54).
    EXPECT_EQ(scroll->scrollPos.y, 101);
    // More than 17 px off the track: back where it was grabbed.
    scroll->onMouseDragged(eventAt(165, 60));
    // x 165 is 18 left of the track at 183. The next drag at x 166 is exactly 17 away and counts
    // again, so leaving the track does not end the drag.
    EXPECT_EQ(scroll->scrollPos.y, 0);
    scroll->onMouseDragged(eventAt(166, 80));
    // The top is at 80 - 13 = 67, which is 50 down the track: 50 * 317 / 94 = 168, rounded down.
    EXPECT_EQ(scroll->scrollPos.y, 168);
    // Far below the track counts as off it, just as sideways does: the position goes back to where
    // the drag began instead of to the end.
    scroll->onMouseDragged(eventAt(190, 1000));
    EXPECT_EQ(scroll->scrollPos.y, 0);
    scroll->onMouseDragged(eventAt(190, 180));
    // y 180 is still within 17 of the track's end at 165. The thumb would be 150 down a run of 94,
    // so it is held at the end and the content at 317.
    EXPECT_EQ(scroll->scrollPos.y, 317);
    scroll->onMouseUp(eventAt(190, 180));
}

TEST_F(ScrollCtrl, AThumbThatFillsItsTrackDividesNothing) {
    makeScroll(probe(0, 0, 100, 500));
    // A drag divides by the track less the thumb. 148 makes that 0 and 200 makes it -52; in both
    // cases there is nowhere to drag to and the content has to stay at 0.
    for (int thumb : {148, 200}) {
        SCOPED_TRACE(thumb);
        scroll->constantThumbHeight = true;
        scroll->minThumbSize = thumb;
        scroll->scrollTo(0, 0);
        scroll->onMouseDown(eventAt(190, 30));
        ASSERT_EQ(scroll->pressedRegion, GuiScrollCtrl::kVertThumb);
        scroll->onMouseDragged(eventAt(190, 40));
        scroll->onMouseDragged(eventAt(190, 10));
        EXPECT_EQ(scroll->scrollPos.y, 0);
        scroll->onMouseUp(eventAt(190, 40));
    }
}

// The bars are asked first, with the tolerance; then the single child gets the point, unless one
// of its descendants with a modal profile lies there. The plain part has no such profile, so the
// content takes the press in its place.
TEST_F(ScrollCtrl, HitRoutingGivesTheSingleChildThePressUnlessAModalDescendantTakesIt) {
    GuiControlProfile* modal = addProfile("ModalProfile", true, false);
    Probe* content = probe(0, 0, 150, 500);
    Probe* plainPart = probe(0, 0, 50, 50, "plainPart");
    Probe* button = probe(60, 0, 50, 50, "button");
    button->setProfile(modal);
    content->addObject(plainPart);
    content->addObject(button);
    makeScroll(content);
    struct Row {
        const char* name;
        Point2I at;
        // (170, 100) is 13 left of the vertical bar: a tolerance of 20 gives it to the container,
        // one of 10 leaves it to the content.
        int tolerance;
        GuiControl* expected;
    } rows[] = {
        {"a modal descendant", {70, 10}, 0, button},
        {"a plain descendant", {10, 10}, 0, content},
        {"the content's empty part", {10, 100}, 0, content},
        {"the vertical bar", {190, 100}, 0, scroll},
        {"left of the vertical bar, within the tolerance", {170, 100}, 20, scroll},
        {"left of the vertical bar, beyond the tolerance", {170, 100}, 10, content},
        {"the horizontal bar", {50, 190}, 0, scroll},
        {"above the horizontal bar, within the tolerance", {50, 170}, 20, scroll},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(scroll->findHitControl(row.at, -1, row.tolerance), row.expected);
    }
    // Scrolled, the modal button is found where it is drawn.
    scroll->scrollTo(0, 40);
    // The button covers y 0 to 50 of the content and now shows at -40 to 10, so y 5 meets it and y
    // 15 no longer does.
    EXPECT_EQ(scroll->findHitControl({70, 5}, -1, 0), button);
    EXPECT_EQ(scroll->findHitControl({70, 15}, -1, 0), content);

    // With two children the default decides: a non-modal child takes nothing.
    Probe* second = probe(0, 100, 20, 20, "second");
    // From here the rule for a single child no longer applies, and the content loses the presses
    // it was given before.
    scroll->addObject(second);
    EXPECT_EQ(scroll->findHitControl({10, 10}, -1, 0), scroll);
    second->setProfile(modal);
    // The second child lies at y 100 of the content, which the scroll position of 40 brings to 60
    // to 80. Its modal profile lets it take the point by itself.
    EXPECT_EQ(scroll->findHitControl({10, 65}, -1, 0), second);
}

TEST_F(ScrollCtrl, ChildCoordinatesFollowTheScrollPosition) {
    profile->borderThickness = 2;
    Probe* content = probe(0, 0, 100, 500);
    makeScroll(content);
    // Moved off the origin, so the container's own place takes part in the sums and cannot be left
    // out unnoticed.
    scroll->resize({30, 40}, {200, 200});
    scroll->scrollTo(0, 100);
    // Container position, border and point are added and the scroll position is taken off: x 30 +
    // 2 + 5 = 37 and y 40 + 2 + 150 - 100 = 92. The way back has to undo exactly this.
    const Point2D g = content->localToGlobal({5, 150}, true, false);
    EXPECT_EQ(g.x, 30 + 2 + 5);
    EXPECT_EQ(g.y, 40 + 2 + 150 - 100);
    const Point2D back = content->globalToLocal(g, true);
    EXPECT_EQ(back.x, 5);
    EXPECT_EQ(back.y, 150);
}

// --- drawing -----------------------------------------------------------------------------------------

class ScrollDrawing : public ScrollCtrl {
protected:
    // Puts the piece image on the profile before any container exists, so that the wake measures
    // these pieces. The least thumb becomes 5 + 5 = 10 instead of 12.
    ScrollDrawing() {
        // 52 pieces, all 17 x 17 but the thumb caps (17 x 5) and the corner (17 x 16).
        std::vector<std::pair<int, int>> sizes(52, {17, 17});
        for (int cap : {6, 7, 12, 13}) sizes[cap] = {17, 5};
        for (int cap : {24, 25, 30, 31}) sizes[cap] = {5, 17};
        sizes[36] = {17, 16};
        // Also fills `pieces` with each piece's rectangle in the image, which piecesDrawn() needs
        // to turn a source rectangle back into an index.
        images.add("bars.png", drawing_test::pieceImage(sizes, &pieces));
        profile->setBitmap("bars.png");
    }

    // The piece each image call drew, "piece@x,y,w,h", in order.
    std::vector<std::string> piecesDrawn() const {
        // Values 0 to 3 of a call are the target and 4 to 7 the source. The source tells which
        // piece was used, the target where it went and how far it was stretched.
        std::vector<std::string> out;
        for (const PanelCall& call : panel.calls) {
            if (str(call.operation) != "drawImage" && str(call.operation) != "drawTiledImage") continue;
            const RectI source{int(call.values[4]), int(call.values[5]), int(call.values[6]),
                               int(call.values[7])};
            // Remains -1 when the source is not exactly one of the pieces, so a wrong cut shows in
            // the comparison instead of being passed over.
            int index = -1;
            for (size_t i = 0; i < pieces.size(); ++i) {
                if (rectText(pieces[i]) == rectText(source)) index = int(i);
            }
            out.push_back(std::to_string(index) + "@" + std::to_string(int(call.values[0])) + "," +
                          std::to_string(int(call.values[1])) + "," + std::to_string(int(call.values[2])) +
                          "," + std::to_string(int(call.values[3])));
        }
        return out;
    }

    MemoryBitmaps images;
    std::vector<RectI> pieces;
};

TEST_F(ScrollDrawing, ProfilePiecesForEachState) {
    // The metrics come from the pieces: T = L = 17, the least thumb 10.
    makeScroll(probe(0, 0, 100, 4 * 183));
    ASSERT_EQ(scroll->minThumbSize, 10);
    // The 37-pixel thumb is made of two caps and a stretched middle, 5 + 27 + 5. The track piece
    // is drawn below it, from 17 + 37 = 54, and runs 110 to the lower arrow at 164.
    const std::vector<std::string> vertical = {"0@183,0,17,17",  "6@183,17,17,5",    "9@183,22,17,27",
                                               "12@183,49,17,5", "15@183,54,17,110", "3@183,164,17,17"};
    // Content 100 wide fits, so this bar is disabled: arrows in their disabled pieces and one
    // track piece between them, without a thumb.
    const std::vector<std::string> horizontalDisabled = {"20@0,182,17,17", "35@17,182,149,17",
                                                         "23@166,182,17,17"};
    // The pressed look of a part is the piece after its normal one: 0 becomes 1 for the upper
    // arrow, 3 becomes 4 for the lower, 15 becomes 16 for the track. A pressed thumb changes all
    // three of its pieces, 6, 9 and 12 to 7, 10 and 13.
    struct Row {
        const char* name;
        int region;
        bool pointerOn;
        std::vector<std::string> expected;
    } rows[] = {
        {"normal", GuiScrollCtrl::kNoRegion, false, vertical},
        {"up arrow pressed",
         GuiScrollCtrl::kUpArrow,
         true,
         {"1@183,0,17,17", "6@183,17,17,5", "9@183,22,17,27", "12@183,49,17,5", "15@183,54,17,110",
          "3@183,164,17,17"}},
        {"up arrow pressed, pointer away", GuiScrollCtrl::kUpArrow, false, vertical},
        {"thumb pressed",
         GuiScrollCtrl::kVertThumb,
         true,
         {"0@183,0,17,17", "7@183,17,17,5", "10@183,22,17,27", "13@183,49,17,5", "15@183,54,17,110",
          "3@183,164,17,17"}},
        {"page down pressed",
         GuiScrollCtrl::kPageDown,
         true,
         {"0@183,0,17,17", "6@183,17,17,5", "9@183,22,17,27", "12@183,49,17,5", "16@183,54,17,110",
          "3@183,164,17,17"}},
        {"down arrow pressed",
         GuiScrollCtrl::kDownArrow,
         true,
         {"0@183,0,17,17", "6@183,17,17,5", "9@183,22,17,27", "12@183,49,17,5", "15@183,54,17,110",
          "4@183,164,17,17"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The press is set directly in the fields, without pointer events, so nothing scrolls
        // between the rows and the thumb stays where the expectations have it.
        scroll->pressedRegion = row.region;
        scroll->pointerOnPressedRegion = row.pointerOn;
        panel.clear();
        scroll->onRender({0, 0});
        std::vector<std::string> expected = row.expected;
        // The drawing order is part of the check: the vertical bar, then the horizontal one, then
        // the corner where they meet.
        expected.insert(expected.end(), horizontalDisabled.begin(), horizontalDisabled.end());
        expected.push_back("36@183,182,17,16");
        EXPECT_EQ(piecesDrawn(), expected);
    }
}

// The opposite of the test before: the vertical bar is the disabled one, and the horizontal bar
// has its thumb at the far end. Drawing at (10, 20) shows that the offset reaches every piece.
TEST_F(ScrollDrawing, DisabledBarsTheHorizontalThumbAndTheBackground) {
    profile->opaque = true;
    profile->transparency = 1.0f;
    scroll = nullptr;
    makeScroll(probe(0, 0, 300, 100));
    scroll->scrollTo(INT32_MAX, 0);
    // Horizontal thumb 183 * 149 / 300 = 90 at 17 + 59 * 117 / 117.
    ASSERT_EQ(scroll->hThumbSize, 90);
    // The three parts of the thumb, 5 + 80 + 5, start at 10 + 76 = 86 on the panel. The track in
    // front of it is 59 long, and none is left behind it.
    ASSERT_EQ(scroll->hThumbPos, 76);
    panel.clear();
    scroll->onRender({10, 20});
    const std::vector<std::string> drawn = piecesDrawn();
    const std::vector<std::string> expected = {
        // The background piece, tiled over the whole control.
        "51@10,20,17,17",
        // The vertical bar, disabled: its track down to the down arrow.
        "2@193,20,17,17", "17@193,37,17,148", "5@193,185,17,17",
        // The horizontal bar with its thumb at the end.
        "18@10,202,17,17", "33@27,202,59,17", "24@86,202,5,17", "27@91,202,80,17", "30@171,202,5,17",
        "21@175,202,17,17", "36@193,202,17,16"};
    // Keeps the iterator arithmetic below inside the vector. The tiled background may take more
    // than one call, so it is checked by its piece alone, while the last ten calls, the bars and
    // the corner, are compared in full.
    ASSERT_GE(drawn.size(), expected.size());
    EXPECT_EQ(drawn[0].substr(0, 3), "51@");
    EXPECT_EQ(std::vector<std::string>(drawn.end() - 10, drawn.end()),
              std::vector<std::string>(expected.begin() + 1, expected.end()));
}

// Twelve pieces are too few for the bars and include no background piece. The bars are then left
// out, and an opaque container falls back to one plain rectangle over its whole 200 x 200.
TEST_F(ScrollDrawing, ProfilesWithTooFewPiecesDrawNoBars) {
    images.add("few.png", drawing_test::pieceImage(std::vector<std::pair<int, int>>(12, {17, 17})));
    profile->setBitmap("few.png");
    profile->opaque = true;
    profile->fillColor = {10, 20, 30, 255};
    makeScroll(probe(0, 0, 100, 500));
    panel.clear();
    scroll->onRender({0, 0});
    EXPECT_TRUE(piecesDrawn().empty());
    ASSERT_EQ(panel.callsOf("drawRectangle").size(), 1u);
    EXPECT_EQ(drawing_test::describe(panel.callsOf("drawRectangle")[0]), "drawRectangle 0,0,200,200,0");
}

TEST_F(ScrollCtrl, DrawingClipsTheContentAndLeavesTheClipItFound) {
    Probe* content = probe(0, 0, 100, 500);
    Probe* below = probe(0, 400, 100, 50, "below");
    makeScroll(content);
    // At y 400 with the content scrolled by 50 this child would show at 350, well below the view's
    // end at 183.
    scroll->addObject(below);
    Probe* sibling = probe(300, 0, 50, 50, "sibling");
    canvas->addObject(sibling);
    // Neither asks the canvas for a clip of its own: the sibling is drawn under whatever clip the
    // container left.
    scroll->cliptobounds = false;
    sibling->cliptobounds = false;
    if (!sibling->awake) sibling->wake();
    scroll->scrollTo(0, 50);

    const RectD found{0, 0, 480, 320};
    // The clip the container finds on entry, covering the canvas. The sibling has to see the same
    // one again after the container is done.
    panel.setClipRect(found.x, found.y, found.width, found.height);
    panel.clear();
    // Draws the canvas's children in order, the container and then the sibling, so a clip left
    // behind by the first would show in the second.
    canvas->renderChildControls({0, 0});
    // The content under the view's clip, shifted up by the scroll position.
    EXPECT_EQ(content->drawnAt.y, -50);
    EXPECT_EQ(content->clipWhenDrawn.height, 183);
    // The child's own width and not the view's 183: the clip is the view and the child's rectangle
    // together.
    EXPECT_EQ(content->clipWhenDrawn.width, 100);
    // Outside the view: not drawn at all.
    EXPECT_EQ(below->renders, 0);
    // The sibling drawn after the container is not cut to the container's content.
    EXPECT_EQ(sibling->renders, 1);
    EXPECT_EQ(sibling->clipWhenDrawn.x, 0);
    EXPECT_EQ(sibling->clipWhenDrawn.width, 480);
    EXPECT_EQ(sibling->clipWhenDrawn.height, 320);

    // Each drawing step on its own gives back the clip it found.
    panel.setClipRect(5, 6, 300, 300);
    // The clip is set to an odd rectangle first, so that giving back the full canvas or the
    // container's bounds would not pass for giving back what was found.
    scroll->onRender({0, 0});
    EXPECT_EQ(panel.getClipRect().x, 5);
    EXPECT_EQ(panel.getClipRect().width, 300);
    scroll->renderChildControls({0, 0});
    EXPECT_EQ(panel.getClipRect().y, 6);
    EXPECT_EQ(panel.getClipRect().height, 300);
}

TEST_F(ScrollCtrl, FileArrivalsRefreshOnlyForTheBarsImageOrAChild) {
    // 39 pieces is the least number the bars take their metrics from.
    std::vector<std::pair<int, int>> sizes(39, {16, 16});
    MemoryBitmaps images;
    images.add("bars39.png", drawing_test::pieceImage(sizes));
    profile->setBitmap("bars39.png");

    // Stands for a child that uses the file child.png: the container has to pass the child's
    // answer on as its own.
    class Answering : public Probe {
    public:
        Answering() : Probe("answering") {}
        bool onFileDownloaded(const TString& fileName) override { return fileName == "child.png"; }
    };
    auto* child = new Answering;
    child->bounds = {0, 0, 100, 500};
    makeScroll(child);
    ASSERT_EQ(str(scroll->skinImageName), "bars39.png");
    struct Row {
        const char* file;
        bool answer;
    } rows[] = {{"other.png", false}, {"bars39.png", true}, {"child.png", true}, {"", false}};
    // An unknown file and an empty name are answered with false; the bars' own image and the
    // child's file with true.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.file);
        scroll->dirty = false;
        EXPECT_EQ(scroll->onFileDownloaded(TString(row.file)), row.answer);
    }
    scroll->dirty = false;
    scroll->onFileDownloaded(TString("bars39.png"));
    // The image the bars are drawn from has arrived, so the container marks itself for drawing
    // again.
    EXPECT_TRUE(scroll->dirty);
}

// --- the skin look ------------------------------------------------------------------------------------

class ScrollSkin : public ScrollCtrl {
protected:
    ScrollSkin() {
        // 23 frames of 15 x 16, and a thumb image 9 high.
        images.add("bar23.png", MemoryBitmaps::rgba(23 * 15, 16, [](int x, int) { return 0x10203000u + x; }));
        // Its height of 9 becomes the least thumb when the skin sets no width for the bars.
        images.add("thumb.png", MemoryBitmaps::rgba(15, 9, [](int, int) { return 0x405060ffu; }));
        skin = new TGUIStyle(TString("scrolltest.uis"));
        skin->info.scrollbarImage = "bar23.png";
        skin->info.vertScrollThumbImage = "thumb.png";
        // The alpha of 204 is 0.8, one of the three factors in the opacity of the filled frame.
        skin->info.windowColor = {40, 80, 120, 204};
    }
    // The containers are still on the canvas at this point, because the base fixture goes after
    // this part. They have to let go of the skin before it is deleted. A test must not delete a
    // container made by makeSkinned() itself, or this loop would use a dead pointer.
    ~ScrollSkin() override {
        for (GuiScrollCtrl* s : made_) s->setStyle(nullptr);
        delete skin;
    }
    GuiScrollCtrl* makeSkinned(GuiControl* content) {
        made_.push_back(makeScroll(content, GuiScrollCtrl::kAlwaysOn, GuiScrollCtrl::kAlwaysOn, skin));
        return scroll;
    }
    // The skin frames drawn, "frame@x,y,w,h", in order.
    std::vector<std::string> framesDrawn() const {
        std::vector<std::string> out;
        for (const PanelCall& call : panel.callsOf("drawImage")) {
            // Leaves out the thumb's own image, so the lists below hold arrows and the corner.
            if (str(call.name) != "bar23.png") continue;
            // A frame is 15 wide, so the source x divided by 15 gives its number: x 120 is frame
            // 8.
            out.push_back(std::to_string(int(call.values[4]) / 15) + "@" +
                          std::to_string(int(call.values[0])) + "," + std::to_string(int(call.values[1])) +
                          "," + std::to_string(int(call.values[2])) + "," +
                          std::to_string(int(call.values[3])));
        }
        return out;
    }

    MemoryBitmaps images;
    TGUIStyle* skin = nullptr;
    std::vector<GuiScrollCtrl*> made_;
};

// The skin's width, when set, is used for thickness, arrow length and least thumb alike. It counts
// only together with a bar image: without one the width of 14 is ignored and the values 17, 17 and
// 12 stay.
TEST_F(ScrollSkin, MetricsFromTheSkin) {
    struct Row {
        const char* name;
        int scrollWidth;
        const char* image;
        int thickness, length, minThumb;
    } rows[] = {
        {"ScrollWidth 14", 14, "bar23.png", 14, 14, 14},
        {"no ScrollWidth: the image's frame, its height and the thumb's", 0, "bar23.png", 15, 16, 9},
        {"no bar image: the wake values stay", 14, "", 17, 17, 12},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The skin is changed before the container is made, because the metrics are read when it
        // wakes.
        skin->info.scrollWidth = row.scrollWidth;
        skin->info.scrollbarImage = row.image;
        makeSkinned(probe(0, 0, 100, 500));
        EXPECT_EQ(scroll->scrollBarThickness, row.thickness);
        EXPECT_EQ(scroll->arrowButtonLength, row.length);
        EXPECT_EQ(scroll->minThumbSize, row.minThumb);
        EXPECT_EQ(scroll->viewExtent.x, 200 - row.thickness);
    }
}

TEST_F(ScrollSkin, ArrowFramesFollowThePressAndTheEnabledState) {
    makeSkinned(probe(0, 0, 100, 500));
    ASSERT_EQ(scroll->scrollBarThickness, 15);
    // Vertical arrows at x 185, the down arrow two frame heights above the bottom; the horizontal
    // bar (disabled) at y 184; the corner.
    struct Row {
        const char* name;
        int region;
        bool pointerOn;
        // The upper arrow has four states: 8 normal, 9 pressed, 10 disabled and 11 pressed with
        // the pointer away. The lower one follows the same order from 12. The horizontal arrows
        // stay at 2 and 6 because that bar is disabled, even when its left arrow is the pressed
        // region.
        std::vector<std::string> frames;
    } rows[] = {
        {"normal",
         GuiScrollCtrl::kNoRegion,
         false,
         {"8@185,0,15,16", "12@185,168,15,16", "2@0,184,15,16", "6@170,184,15,16", "22@185,184,15,16"}},
        {"up pressed",
         GuiScrollCtrl::kUpArrow,
         true,
         {"9@185,0,15,16", "12@185,168,15,16", "2@0,184,15,16", "6@170,184,15,16", "22@185,184,15,16"}},
        {"up pressed, pointer away",
         GuiScrollCtrl::kUpArrow,
         false,
         {"11@185,0,15,16", "12@185,168,15,16", "2@0,184,15,16", "6@170,184,15,16", "22@185,184,15,16"}},
        {"down pressed",
         GuiScrollCtrl::kDownArrow,
         true,
         {"8@185,0,15,16", "13@185,168,15,16", "2@0,184,15,16", "6@170,184,15,16", "22@185,184,15,16"}},
        {"left pressed on a disabled bar",
         GuiScrollCtrl::kLeftArrow,
         true,
         {"8@185,0,15,16", "12@185,168,15,16", "2@0,184,15,16", "6@170,184,15,16", "22@185,184,15,16"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        scroll->pressedRegion = row.region;
        scroll->pointerOnPressedRegion = row.pointerOn;
        panel.clear();
        scroll->onRender({0, 0});
        EXPECT_EQ(framesDrawn(), row.frames);
    }
    // Content that fits: both bars disabled.
    scroll->childAt(0)->resize({0, 0}, {50, 50});
    // The last row left an arrow pressed; without clearing it the frames could show the press as
    // well as the disabled state.
    scroll->pressedRegion = GuiScrollCtrl::kNoRegion;
    panel.clear();
    scroll->onRender({0, 0});
    EXPECT_EQ(framesDrawn(), (std::vector<std::string>{"10@185,0,15,16", "14@185,168,15,16", "2@0,184,15,16",
                                                       "6@170,184,15,16", "22@185,184,15,16"}));
}

// The skin gives the colour and its alpha; the profile adds the alpha of its fill colour and its
// transparency. The profile's black must not show up.
TEST_F(ScrollSkin, AnOpaqueFrameIsFilledWithTheWindowColour) {
    profile->opaque = true;
    profile->transparency = 0.5f;
    profile->fillColor = {0, 0, 0, 102};
    makeSkinned(probe(0, 0, 100, 500));
    panel.clear();
    scroll->onRender({10, 20});
    const std::vector<PanelCall> fills = panel.callsOf("drawRectangle");
    ASSERT_EQ(fills.size(), 1u);
    // The fill leaves 2 pixels free on each side: 10 + 2, 20 + 2 and 200 - 4.
    EXPECT_EQ(drawing_test::describe(fills[0]), "drawRectangle 12,22,196,196,0");
    // Calls and effects are recorded side by side, so the position of the rectangle among the
    // calls is also that of the effect it was drawn under.
    size_t index = 0;
    while (index < panel.calls.size() && str(panel.calls[index].operation) != "drawRectangle") ++index;
    const drawing_test::Effect& e = panel.effects[index];
    EXPECT_EQ(e.mode, 1);
    EXPECT_FLOAT_EQ(e.r, 40 / 255.0f);
    // 204 / 255 = 0.8 from the window colour, 102 / 255 = 0.4 from the fill colour and 0.5 from
    // the transparency, 0.16 in all.
    EXPECT_FLOAT_EQ(e.a, 0.8f * 0.4f * 0.5f);
    // The bars come after the frame.
    EXPECT_EQ(framesDrawn().front(), "8@195,20,15,16");
}

// --- arithmetic at the ends of the range -----------------------------------------------------------

TEST_F(ScrollCtrl, ExtentsFromScriptsSaturate) {
    // Its right edge, x plus width, is past the largest int. The extent has to stop at INT32_MAX
    // instead of wrapping to a negative number, which would look like content that fits.
    Probe* far = probe(INT32_MAX - 10, 0, 100, 100, "far");
    Probe* tall = probe(0, INT32_MIN + 5, 100, INT32_MAX, "tall");
    Probe* huge = probe(0, 0, INT32_MAX, INT32_MAX, "huge");
    makeScroll(far);
    scroll->addObject(tall);
    scroll->addObject(huge);
    EXPECT_EQ(scroll->contentExtent.x, INT32_MAX);
    EXPECT_EQ(scroll->contentExtent.y, INT32_MAX);
    scroll->scrollTo(INT32_MAX, INT32_MAX);
    EXPECT_EQ(scroll->scrollPos.x, INT32_MAX - 183);
    EXPECT_EQ(scroll->scrollPos.y, INT32_MAX - 183);
    // (track - thumb) * scrollPos stays in 64 bits: the thumb ends at the track's end.
    EXPECT_EQ(scroll->vThumbPos + scroll->vThumbSize, scroll->vTrackRect.y + scroll->vTrackRect.height);
    EXPECT_EQ(scroll->hThumbPos + scroll->hThumbSize, scroll->hTrackRect.x + scroll->hTrackRect.width);
    // Position plus change would overflow in both directions; the result has to end at the range's
    // limits, the bottom here and 0 after the next call.
    scroll->scrollDelta(INT32_MAX, INT32_MAX);
    EXPECT_EQ(scroll->scrollPos.y, INT32_MAX - 183);
    scroll->scrollDelta(INT32_MIN, INT32_MIN);
    EXPECT_EQ(scroll->scrollPos.y, 0);
    // A thumb dragged over the whole track.
    scroll->onMouseDown(eventAt(190, 20));
    ASSERT_EQ(scroll->pressedRegion, GuiScrollCtrl::kVertThumb);
    // Within the track grown by a bar's thickness (down to y 181).
    scroll->onMouseDragged(eventAt(190, 175));
    // Grabbed 3 below its top, the thumb would be at 175 - 3 - 17 = 155, beyond its run of 148 -
    // 12 = 136, so the content goes to its very end.
    EXPECT_EQ(scroll->scrollPos.y, INT32_MAX - 183);
    scroll->onMouseUp(eventAt(190, 175));

    // A view as large as a script may make it: viewExtent * track in 64 bits.
    scroll->resize({0, 0}, {INT32_MAX, INT32_MAX});
    ASSERT_TRUE(scroll->vBarEnabled);
    // The view is 17 smaller than the content of INT32_MAX, so the bar stays enabled, the thumb
    // nearly fills its track and the whole scroll range is 17.
    EXPECT_EQ(scroll->viewExtent.y, INT32_MAX - 17);
    EXPECT_GT(scroll->vThumbSize, scroll->vTrackRect.height - 100);
    EXPECT_LE(scroll->vThumbSize, scroll->vTrackRect.height);
    scroll->scrollTo(0, INT32_MAX);
    EXPECT_EQ(scroll->scrollPos.y, 17);
    EXPECT_GE(scroll->vThumbPos, scroll->vTrackRect.y);

    // The margin counts twice in the frame size, so both directions leave the int range: one has
    // to stop at the largest value, the other at the smallest.
    scroll->childMargin = {INT32_MAX, INT32_MIN};
    scroll->computeSizes();
    EXPECT_EQ(scroll->getFrameSize().x, INT32_MAX);
    EXPECT_EQ(scroll->getFrameSize().y, INT32_MIN);
    EXPECT_EQ(scroll->contentOrigin.x, INT32_MAX);
}

// --- a very tall content ---------------------------------------------------------------------------

TEST_F(ScrollCtrl, TenThousandRowsByWheelKeysAndThumb) {
    // 10,000 rows of 20.
    Probe* rows = probe(0, 0, 150, 200000, "rows");
    // Doubles the step of the other tests: a wheel step is 6 * 20 = 120 and a page 200 - 20 = 180.
    rows->scrollliney = 20;
    makeScroll(rows, GuiScrollCtrl::kDynamic, GuiScrollCtrl::kDynamic);
    ASSERT_EQ(scroll->viewExtent.y, 200);
    // By ratio the thumb would be 200 * 166 / 200000, less than one pixel; it is raised to the
    // least size of 12. The track is 166 because no horizontal bar is shown.
    ASSERT_EQ(scroll->vThumbSize, 12);

    // The wheel through the canvas: the rows pass it up to the container.
    gui_test::pointerTo(canvas, 50, 50);
    InputEvent wheelDown;
    wheelDown.deviceType = kDevicePointer;
    wheelDown.objectCode = kPointerWheel;
    wheelDown.first = -1;
    // The event needs the pointer placed first: the canvas sends the wheel to the control under
    // it, which here is the content and not the container.
    canvas->processInputEvent(&wheelDown);
    EXPECT_EQ(scroll->scrollPos.y, 120);

    scroll->onKeyDown(keyEvent(35));
    EXPECT_EQ(scroll->scrollPos.y, 200000 - 200);
    scroll->onKeyDown(keyEvent(33));
    EXPECT_EQ(scroll->scrollPos.y, 200000 - 200 - 180);
    scroll->onKeyDown(keyEvent(36));
    EXPECT_EQ(scroll->scrollPos.y, 0);

    // The thumb from the track's top to its end.
    scroll->onMouseDown(eventAt(190, 20));
    ASSERT_EQ(scroll->pressedRegion, GuiScrollCtrl::kVertThumb);
    scroll->onMouseDragged(eventAt(190, 20 + 83));
    // (17 + 3 + 83 - 3 - 17) * 199800 / (166 - 12) .
    EXPECT_EQ(scroll->scrollPos.y, int(int64_t(83) * 199800 / 154));
    // Past the track's end (its grown rectangle reaches y 199).
    scroll->onMouseDragged(eventAt(190, 195));
    // 195 - 3 - 17 = 175 is more than the run of 154, so the position is held at the end.
    EXPECT_EQ(scroll->scrollPos.y, 199800);
    scroll->onMouseUp(eventAt(190, 195));

    panel.clear();
    scroll->onRender({0, 0});
    // Shifted by the full scroll position without loss, while the clip stays at the height of the
    // view.
    EXPECT_EQ(rows->drawnAt.y, -199800);
    EXPECT_EQ(rows->clipWhenDrawn.height, 200);
}

// --- a drawn picture --------------------------------------------------------------------------------

// Colours of the generated bar pieces, 0xRRGGBB.
constexpr uint32_t kArrow = 0x8890a0, kArrowMark = 0x303848, kTrack = 0xd8d8d0, kThumb = 0x3868c0;
// The rows alternate between two colours, so one sampled pixel tells whether an odd or an even row
// lies there and thereby whether the scroll position is right.
constexpr uint32_t kCorner = 0x707070, kBackground = 0xf4f0e0, kRowA = 0xe8c060, kRowB = 0x60a8e0;
constexpr uint32_t kSibling = 0xc03030;

// Paints piece i pixel by pixel for pieceImage(). Pieces 0 to 5 and 18 to 23 are arrows, 6 to 13
// and 24 to 31 thumb parts, 36 the corner and 51 the background; the rest get the track's colour.
uint32_t barPiecePixel(size_t i, int x, int y) {
    uint32_t rgb = kTrack;
    if (i <= 5 || (i >= 18 && i <= 23)) {
        // An arrow with a dark square mark in its middle.
        rgb = (x >= 6 && x <= 10 && y >= 6 && y <= 10) ? kArrowMark : kArrow;
    } else if ((i >= 6 && i <= 13) || (i >= 24 && i <= 31)) {
        rgb = kThumb;
    } else if (i == 36) {
        rgb = kCorner;
    } else if (i == 51) {
        rgb = kBackground;
    }
    // Moves the colour up one byte and adds a full alpha: 0x8890a0 becomes 0x8890a0ff.
    return rgb << 8 | 0xffu;
}

// The container with both bars from generated pieces, content rows under the view and a sibling
// drawn after it, on the software panel and on the headless GL screen; both frames written as PNG.
class ScrollPicture : public gui_gles_test::GuiGlesFixture {
protected:
    void SetUp() override {
        GuiGlesFixture::SetUp();
        // A fatal failure inside the base call returns from that call alone; without this check
        // the set-up would go on with a screen that is not there.
        if (HasFatalFailure()) return;
        // The test puts the software panel in its place for the first frame and needs this one to
        // come back to.
        screen = currentDrawingPanel();
        images.add("scene_bars.png",
                   drawing_test::pieceImage(std::vector<std::pair<int, int>>(52, {17, 17}), barPiecePixel));
    }
    void TearDown() override {
        // The controls go first, while the base fixture still has its screen and canvas.
        canvas->clearControls();
        GuiGlesFixture::TearDown();
    }

    // Builds the controls once, and both panels then draw the same tree. The position of (50, 300)
    // lies inside the range of 117 by 617, so it is not limited and row 300 / 20 = 15 is at the
    // top of the view.
    void buildScene() {
        GuiControlProfile* bars = addProfile("PictureBars", true, false);
        bars->borderThickness = 0;
        bars->focusOnShow = false;
        bars->setBitmap("scene_bars.png");
        bars->opaque = true;
        bars->transparency = 1.0f;
        // The profile takes three separate components: the shift picks the byte and the 255 cuts
        // off what stands above it.
        GuiControlProfile* rowA = fillProfile("RowA", kRowA >> 16, kRowA >> 8 & 255, kRowA & 255);
        GuiControlProfile* rowB = fillProfile("RowB", kRowB >> 16, kRowB >> 8 & 255, kRowB & 255);
        GuiControlProfile* red = fillProfile("Sibling", kSibling >> 16, kSibling >> 8 & 255, kSibling & 255);

        GuiControl* root = addControl(nullptr, "root", 0, 0, 480, 320, fillProfile("Black", 0, 0, 0));
        canvas->setContentControl(root);
        // 40 rows of 20 in a content 300 wide: both bars enabled.
        GuiControl* list =
            addControl(nullptr, "list", 0, 0, 300, 800, addProfile("PictureList", false, false));
        // 40 * 20 fills the 800 of the list exactly; even rows get colour A and odd rows colour B.
        for (int row = 0; row < 40; ++row)
            addControl(list, "row", 0, row * 20, 300, 20, row % 2 ? rowB : rowA);
        scroll = new GuiScrollCtrl(TString("scroll"));
        scroll->setProfile(bars);
        scroll->addObject(list);
        root->addObject(scroll);
        scroll->resize({20, 20}, {200, 200});
        scroll->scrollTo(50, 300);
        // A sibling drawn after the container.
        addControl(root, "sibling", 20, 240, 440, 60, red);
        // Asks for the whole canvas, so that the first frame contains every control.
        canvas->repaint(true);
    }

    MemoryBitmaps images;
    TPanelInterface* screen = nullptr;
    GuiScrollCtrl* scroll = nullptr;
};

TEST_F(ScrollPicture, BarsFromGeneratedPiecesOnBothPanels) {
    buildScene();
    TDrawingPanelPixelBuffer software(nullptr, screen_test::kGameWidth, screen_test::kGameHeight, 2, 0);
    setCurrentDrawingPanel(&software);
    windowCanvases().renderFrame(canvas);
    scene_test::writeFrame("gui_controls_scroll_profile_software", software);

    // The container's place on the canvas. The points below add container coordinates to it, the
    // same ones the bar rectangle test checks.
    const int x0 = 20, y0 = 20;
    const struct {
        const char* what;
        int x, y;
        uint32_t rgb;
    } points[] = {
        {"up arrow", x0 + 183 + 2, y0 + 2, kArrow},
        {"up arrow's mark", x0 + 183 + 8, y0 + 8, kArrowMark},
        {"down arrow", x0 + 183 + 2, y0 + 165 + 2, kArrow},
        {"vertical track below the thumb", x0 + 190, y0 + 160, kTrack},
        {"left arrow", x0 + 2, y0 + 182 + 2, kArrow},
        {"right arrow", x0 + 166 + 2, y0 + 182 + 2, kArrow},
        {"corner", x0 + 190, y0 + 190, kCorner},
        // Rows under the view: content y 300 at the view's top is row 15 (B), then 16 (A).
        {"first row in view", x0 + 5, y0 + 5, kRowB},
        {"second row in view", x0 + 5, y0 + 25, kRowA},
        {"last content row above the bar", x0 + 5, y0 + 180, kRowA},
        {"the line under the horizontal bar", x0 + 5, y0 + 199, kBackground},
        {"the sibling's top-left", 20, 240, kSibling},
        {"the sibling's far corner", 459, 299, kSibling},
        {"outside everything", 470, 10, 0x000000},
    };
    for (const auto& p : points) {
        SCOPED_TRACE(p.what);
        EXPECT_EQ(scene_test::rgbAt(software, p.x, p.y), p.rgb);
    }
    // The vertical thumb: 183 * 148 / 800 = 33, raised to the least thumb of the pieces (6 and 12,
    // 17 high each).
    ASSERT_EQ(scroll->vThumbSize, 34);
    // 16 down the 34-pixel thumb, so the sample is well inside it and not on an edge.
    EXPECT_EQ(scene_test::rgbAt(software, x0 + 190, y0 + scroll->vThumbPos + 16), kThumb);
    EXPECT_EQ(scene_test::rgbAt(software, x0 + scroll->hThumbPos + 5, y0 + 190), kThumb);
    // The GL frame is read back in 565, so the software frame is reduced to the same format before
    // the two are compared.
    const screen_test::Frame565 expected = screen_test::reduceTo565(software);

    // Back to the screen kept at set-up. The canvas was drawn already, so it is marked for a full
    // repaint again before the second frame.
    setCurrentDrawingPanel(screen);
    canvas->repaint(true);
    windowCanvases().renderFrame(canvas);
    const screen_test::Frame565 frame = screen_test::readGameFrame();
    gui_gles_test::writeGameFrame("gui_controls_scroll_profile_gles", frame);
    // Stretched pieces may be filtered along their edges on the GL screen.
    std::vector<bool> skip(size_t(screen_test::kGameWidth) * screen_test::kGameHeight, false);
    // Limited to the container's square, where the stretched pieces are; outside it the two frames
    // have to agree everywhere.
    scene_test::skipUneven(skip, expected, {x0, y0, 200, 200});
    const int compared = scene_test::expectAgreement(frame, expected, skip);
    // At least 85 of 100 pixels must really have been compared, or a growing skip list could let
    // the test pass on almost nothing.
    EXPECT_GT(compared, screen_test::kGameWidth * screen_test::kGameHeight * 85 / 100);
}

// --- the script class --------------------------------------------------------------------------------

TEST_F(ScrollCtrl, ScriptPropertiesAndMethods) {
    TObjectCreator* creator = TObjectCreator::find(TString("GuiScrollCtrl"));
    ASSERT_NE(creator, nullptr);
    auto* made = dynamic_cast<GuiScrollCtrl*>(creator->function(TString("made")));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(str(made->classTable->parentName), "GuiControl");
    // Made by the creator and never given a parent, so the test has to delete it.
    delete made;

    makeScroll(probe(0, 0, 400, 500));
    TProperties* table = scroll->classTable;
    // Looks a property or method up by its script name, and a failure names the one that was not
    // found.
    auto prop = [table](const char* name) {
        TScriptProperty* p = table->findProperty(TString(name));
        EXPECT_NE(p, nullptr) << name;
        return p;
    };
    // The order of the rows matters. A text that is not a mode name keeps the mode before it:
    // "Dynamic" reads back as the "dynamic" just written, "always" and the empty text as
    // "alwaysOff". The last row puts the bar back to always on for the steps that follow.
    struct ModeRow {
        const char* text;
        const char* read;
    } modes[] = {{"dynamic", "dynamic"},  {"Dynamic", "dynamic"}, {"alwaysOff", "alwaysOff"},
                 {"always", "alwaysOff"}, {"", "alwaysOff"},      {"alwaysOn", "alwaysOn"}};
    for (const char* bar : {"hScrollBar", "vScrollBar"}) {
        EXPECT_EQ(str(prop(bar)->readString(scroll)), "alwaysOn");
        for (const ModeRow& row : modes) {
            SCOPED_TRACE(std::string(bar) + " " + row.text);
            prop(bar)->writeString(scroll, row.text);
            EXPECT_EQ(str(prop(bar)->readString(scroll)), row.read);
        }
    }
    // Writing the mode lays the container out at once: the bar is gone and its 17 pixels go to the
    // view.
    prop("vScrollBar")->writeString(scroll, "alwaysOff");
    EXPECT_FALSE(scroll->hasVScrollBar);
    EXPECT_EQ(scroll->viewExtent.x, 200);
    prop("vScrollBar")->writeString(scroll, "alwaysOn");

    // 3 is stored; 0 and -2 are ignored and do not replace it.
    prop("wheelScrollLines")->writeFloat(scroll, 3);
    prop("wheelScrollLines")->writeFloat(scroll, 0);
    prop("wheelScrollLines")->writeFloat(scroll, -2);
    EXPECT_EQ(scroll->wheelScrollLines, 3);

    // A blank separates the two numbers as well as a comma does, but the value reads back with a
    // comma. The margin counts at once and on both sides.
    prop("childMargin")->writeString(scroll, "3 4");
    EXPECT_EQ(scroll->childMargin.x, 3);
    EXPECT_EQ(scroll->childMargin.y, 4);
    EXPECT_EQ(scroll->viewExtent.x, 200 - 6 - 17);
    EXPECT_EQ(str(prop("childMargin")->readString(scroll)), "3,4");
    // Text without numbers gives 0. This also clears the margin for the positions checked below,
    // which rest on a view of 183.
    prop("childMargin")->writeString(scroll, "nothing");
    EXPECT_EQ(scroll->childMargin.x, 0);

    prop("scrollpos")->writeString(scroll, "20,30");
    EXPECT_EQ(str(prop("scrollpos")->readString(scroll)), "20,30");

    // Calls a script method as a script would: the container goes first and the whole numbers
    // follow in their written order.
    auto call = [&](const char* name, std::vector<int> values) {
        std::vector<TNativeValue> args{TNativeValue::ofObject(scroll)};
        for (int v : values) args.push_back(TNativeValue::ofInt(v));
        prop(name)->function(std::span<const TNativeValue>(args.data(), args.size()));
    };
    // Relative to the 20,30 written above: 20 + 5 and 30 - 10.
    call("scrolldelta", {5, -10});
    EXPECT_EQ(str(prop("scrollpos")->readString(scroll)), "25,20");
    call("scrollto", {100, 200});
    EXPECT_EQ(str(prop("scrollpos")->readString(scroll)), "100,200");
    call("scrollToTop", {});
    EXPECT_EQ(str(prop("scrollpos")->readString(scroll)), "0,0");
    // The least move that shows the rectangle's bottom: 300 + 10 - 183 = 127.
    call("scrollRectVisible", {0, 300, 10, 10});
    EXPECT_EQ(str(prop("scrollpos")->readString(scroll)), "0,127");
    call("scrollToBottom", {});
    EXPECT_EQ(str(prop("scrollpos")->readString(scroll)), "0,317");
    // Too few arguments: nothing.
    call("scrollto", {1});
    EXPECT_EQ(scroll->scrollPos.y, 317);

    // Written to 0 and then to 1, so the check does not depend on which of the two the flag starts
    // with.
    for (const char* flag : {"constantThumbHeight", "tile", "willFirstRespond"}) {
        SCOPED_TRACE(flag);
        prop(flag)->writeFloat(scroll, 0);
        EXPECT_EQ(prop(flag)->readFloat(scroll), 0.0);
        prop(flag)->writeFloat(scroll, 1);
        EXPECT_EQ(prop(flag)->readFloat(scroll), 1.0);
    }
}

// The profile is shared, so a container that wants another opacity makes its own copy and leaves
// the shared one as it is.
TEST_F(ScrollCtrl, SetOpaqueSwitchesToItsOwnProfileCopy) {
    makeScroll(probe(0, 0, 100, 500));
    profile->border = 3;
    scroll->setOpaque(false);
    // The shared profile is not opaque already, so nothing has to change and no copy is made.
    EXPECT_EQ(scroll->ownProfile, nullptr);
    scroll->setOpaque(true);
    ASSERT_NE(scroll->ownProfile, nullptr);
    EXPECT_TRUE(scroll->ownProfile->opaque);
    // The copy takes over the border of 3 set above.
    EXPECT_EQ(scroll->ownProfile->border, 3);
    EXPECT_FALSE(profile->opaque);
    scroll->setOpaque(false);
    // The copy stays in use once it exists; turning the opacity off is written to it and also sets
    // its border to 0.
    EXPECT_FALSE(scroll->ownProfile->opaque);
    EXPECT_EQ(scroll->ownProfile->border, 0);
}

// --- scripts ---------------------------------------------------------------------------------------------

// A kasm program makes a container and its content by class name, sets the bar modes and scrolls.
class ScrollScript : public vm_test::InterpFixture {
protected:
    ScrollScript() {
        runner->setProtectedObject(1);
        auto* look = new GuiControlProfile(TString("ScrollScriptProfile"));
        look->borderThickness = 0;
        // Scripts name the profile by text, so it has to be in the universe before a program
        // assigns it.
        world.universe()->addObject(look);
    }
    // Builds the code for one assignment: the object by name, its member, the value left by
    // `push`, then the store. `push` has to leave exactly one value.
    static std::string assign(const char* object, const char* member, const std::string& push) {
        return std::string("name \"") + object + "\"\nobj\npushs \"" + member + "\"\nmember\n" + push +
               "\nassign\n";
    }
    // The arguments are pushed last first.
    static std::string call(const char* method, const std::string& argumentPushes = "") {
        // `mark` opens the argument list, so it comes before the pushes; the closing `pop` drops
        // the result, which would otherwise stay on the stack. The object called is the one named
        // "s" in the program.
        return "mark\n" + argumentPushes + "name \"s\"\nobj\ncallm \"" + method + "\"\npop\n";
    }
};

TEST_F(ScrollScript, ScriptsMakeAContainerAndScrollIt) {
    const std::string program =
        "pushs \"s\"\npushs \"GuiScrollCtrl\"\nnew\npop\npushs \"inner\"\npushs \"GuiControl\"\nnew\npop\n" +
        assign("s", "profile", "pushs \"ScrollScriptProfile\"") +
        assign("inner", "extent", "pushs \"100,500\"") + assign("s", "hScrollBar", "pushs \"dynamic\"") +
        assign("s", "vScrollBar", "pushs \"Dynamic\"") +
        "mark\nname \"inner\"\nobj\nname \"s\"\nobj\ncallm \"addcontrol\"\npop\n" +
        call("scrollto", "pushn 40\npushn 7\n") + "pushn 0\nret";
    ASSERT_EQ(run(program), 3);
    auto* s = dynamic_cast<GuiScrollCtrl*>(world.universe()->findVar("s"));
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->childCount(), 1);
    EXPECT_EQ(s->hScrollBarMode, GuiScrollCtrl::kDynamic);
    // "Dynamic" is not a mode name: the vertical bar stays always on.
    EXPECT_EQ(s->vScrollBarMode, GuiScrollCtrl::kAlwaysOn);
    // Not awake: the constructor's 16-pixel bars; no horizontal bar for content 100 wide.
    EXPECT_EQ(s->viewExtent.x, 184);
    EXPECT_EQ(s->viewExtent.y, 200);
    // The script asked for x 7 and y 40. Content 100 wide fits into 184, so x is limited to 0
    // while y stands.
    EXPECT_EQ(s->scrollPos.x, 0);
    EXPECT_EQ(s->scrollPos.y, 40);
    // A second program in the same world finds the container by its name, still scrolled as the
    // first one left it.
    ASSERT_EQ(run(call("scrollToBottom") + "pushn 0\nret"), 3);
    EXPECT_EQ(s->scrollPos.y, 500 - 200);
}

}  // namespace
}  // namespace scroll_ctrl_test
