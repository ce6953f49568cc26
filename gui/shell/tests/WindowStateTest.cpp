// The window's layout and states: title-button places, the client rectangle, the minimum extent,
// minimising into slots, maximising and following the parent, the title, the platform-window
// flag, and hiding with destroyOnHide.
#include <gtest/gtest.h>

#include <climits>

#include "graphics/TWindow.h"
#include "gui/TGUIStyle.h"
#include "gui/shell/tests/WindowTestSupport.h"
#include "script/TScriptUniverse.h"
#include "vm/TVarHandle.h"

namespace window_state_test {
namespace {

using gui_test::eventLog;
using gui_test::eventsMatching;
using gui_test::str;
using window_test::WindowFixture;

// The tests here set a window's geometry and state through its methods, its public fields or its
// script properties, then compare the resulting rectangles as "x,y,width,height" text. Many
// expected numbers follow from the piece sizes of the shared 24-piece image: a title 20 high,
// edges 3 and 5 wide and a bottom row 4 high. Fields written directly bypass the setters, so such
// tests call the layout or refresh step themselves or rely on the next resize. State changes go
// through the toggles, while the property writes name the state wanted.
class WindowState : public WindowFixture {};

// --- title buttons -------------------------------------------------------------------------------

TEST_F(WindowState, TitleButtonsArePlacedByJustifyAndSwitches) {
    // With the buttons at the right end, close starts at 100 - 4 - 16 = 80, the 4 being the title
    // corner, and each further button lies 18 to the left: 62, then 44. A switched-off button
    // still gets a rectangle but does not move the next one on, so without maximise both it and
    // minimise are at 62. A text offset of 3 moves the row inwards, to 77 on the right or 7 on the
    // left.
    struct Row {
        const char* name;
        int justify;
        Point2I textOffset;
        bool close, minimize, maximize;
        int closeX, minimizeX, maximizeX, y;
    } rows[] = {
        {"left: right to left close, maximise, minimise", 0, {0, 0}, true, true, true, 80, 44, 62, 2},
        {"left without maximise: minimise moves up", 0, {0, 0}, true, true, false, 80, 62, 62, 2},
        {"left without close: the others move up", 0, {0, 0}, false, true, true, 80, 62, 80, 2},
        {"right: left to right close, minimise, maximise", 2, {0, 0}, true, true, true, 4, 22, 40, 2},
        {"centre as right", 1, {0, 0}, true, true, true, 4, 22, 40, 2},
        {"right without minimise", 2, {0, 0}, true, false, true, 4, 22, 22, 2},
        {"text offset shifts and centres", 0, {3, 2}, true, true, true, 77, 41, 59, 3},
        {"text offset on the left", 2, {3, 2}, true, true, true, 7, 25, 43, 3},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        profile->justify = row.justify;
        profile->textOffset = row.textOffset;
        // The shared profile is set up before the window exists, because addWindow already resizes
        // with it.
        GuiWindowCtrl* w = addWindow(canvas, "w", 0, 0, 100, 200);
        w->canClose = row.close;
        w->canMinimize = row.minimize;
        w->canMaximize = row.maximize;
        // The three switches are plain fields and writing them lays nothing out, hence the
        // explicit call.
        w->layoutTitleButtons();
        EXPECT_EQ(rect(w->closeButtonRect),
                  std::to_string(row.closeX) + "," + std::to_string(row.y) + ",16,16");
        EXPECT_EQ(w->minimizeButtonRect.x, row.minimizeX);
        EXPECT_EQ(w->maximizeButtonRect.x, row.maximizeX);
        EXPECT_EQ(w->maximizeButtonRect.y, row.y);
        EXPECT_EQ(w->dragBarHeight, 20);
        // A window taken off the canvas belongs to the test again and has to be deleted here.
        canvas->removeObject(w);
        delete w;
    }
}

TEST_F(WindowState, TitleButtonsFollowTheWidthAndKeepTheirPlacesWithoutPieces) {
    GuiWindowCtrl* w = addWindow(canvas, "w", 0, 0, 100, 200);
    // The close button keeps its distance from the right edge: 300 - 4 - 16 = 280.
    w->resize({0, 0}, {300, 200});
    EXPECT_EQ(w->closeButtonRect.x, 280);
    // 22 pieces: the frame cannot be drawn, the buttons stay where they were.
    GuiControlProfile* short22 = addProfile("Short");
    short22->setBitmap("window22.png");
    w->setProfile(short22);
    // A value no layout would give: if it survives the resize, the layout left the title bar
    // height alone as well.
    w->dragBarHeight = 33;
    w->resize({0, 0}, {150, 200});
    EXPECT_EQ(rect(w->closeButtonRect), "280,2,16,16");
    EXPECT_EQ(w->dragBarHeight, 33);
    // No profile at all: the same.
    w->setProfile(nullptr);
    w->resize({0, 0}, {120, 200});
    EXPECT_EQ(rect(w->closeButtonRect), "280,2,16,16");
}

// Subtracting INT_MIN from a position near INT_MAX, or adding INT_MAX to the left start of 4,
// exceeds the int range. The position must stop at INT_MAX instead of wrapping to a negative one,
// and the button keeps its size of 16.
TEST_F(WindowState, TitleButtonRectanglesSaturate) {
    GuiWindowCtrl* w = addWindow(canvas, "w", 0, 0, 100, 200);
    profile->textOffset = {INT_MIN, 0};
    w->resize({0, 0}, {INT_MAX, 200});
    EXPECT_EQ(w->closeButtonRect.x, INT_MAX);
    EXPECT_EQ(w->minimizeButtonRect.x, INT_MAX);
    EXPECT_EQ(w->closeButtonRect.width, 16);
    profile->justify = 2;
    profile->textOffset = {INT_MAX, 0};
    w->layoutTitleButtons();
    EXPECT_EQ(w->closeButtonRect.x, INT_MAX);
    EXPECT_EQ(w->maximizeButtonRect.x, INT_MAX);
}

// --- client rectangle and minimum extent --------------------------------------------------------

TEST_F(WindowState, TheClientRectangleExcludesTheFrameWhenClientRelative) {
    // From the pieces, the client area of a 200 x 150 window is 200 - 3 - 5 = 192 wide and 150 -
    // 20 - 4 = 126 high. The inset uses the four members of a RectI as left, top, right and bottom
    // distances, not as a position and size: {1, 2, 3, 4} leaves 200 - 1 - 3 = 196 by 150 - 2 - 4
    // = 144. One negative member is enough to discard the whole inset.
    struct Row {
        const char* name;
        const char* bitmap;
        RectI inset;
        bool relative;
        const char* client;
    } rows[] = {
        {"not client-relative: the whole window", "window24.png", {-1, -1, -1, -1}, false, "0,0,200,150"},
        {"pieces: left edge, title, right edge, bottom",
         "window24.png",
         {-1, -1, -1, -1},
         true,
         "3,20,192,126"},
        {"inset left, top, right, bottom", "window24.png", {1, 2, 3, 4}, true, "1,2,196,144"},
        {"an inset with a negative member: pieces", "window24.png", {1, 2, -1, 4}, true, "3,20,192,126"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        profile->setBitmap(row.bitmap);
        profile->backgroundinset = row.inset;
        GuiWindowCtrl* w = addWindow(canvas, "w", 0, 0, 200, 150);
        w->setClientRelative(row.relative);
        EXPECT_EQ(rect(w->clientBounds), row.client);
        canvas->removeObject(w);
        delete w;
    }
}

TEST_F(WindowState, TheSkinsFramePartsMakeTheClientRectangle) {
    using testing_support::MemoryBitmaps;
    // Each image holds its frames side by side across the measured direction, so one frame's
    // thickness is the size divided by the frame count: top 12 / 2 = 6, left 8 / 2 = 4, bottom 10
    // / 2 = 5, right 9 / 3 = 3. The client area is then 200 - 4 - 3 = 193 by 150 - 6 - 5 = 139.
    images.add("top.png", MemoryBitmaps::solid(40, 12, 0xff0000ffu));
    images.add("left.png", MemoryBitmaps::solid(8, 30, 0x00ff00ffu));
    images.add("bottom.png", MemoryBitmaps::solid(40, 10, 0x0000ffffu));
    images.add("right.png", MemoryBitmaps::solid(9, 30, 0xffffffffu));
    auto* skin = new TGUIStyle(TString("windowstate.uis"));
    const struct {
        const char* image;
        int frames;
    } parts[] = {{"top.png", 2}, {"left.png", 2}, {"bottom.png", 2}, {"right.png", 3}};
    // The index selects the side: 0 top, 1 left, 2 bottom, 3 right.
    for (int i = 0; i < 4; ++i) {
        skin->info.frameParts[i].image = parts[i].image;
        skin->info.frameParts[i].frameCount = parts[i].frames;
    }
    GuiWindowCtrl* w = addWindow(canvas, "w", 0, 0, 200, 150);
    w->setStyle(skin);
    w->setClientRelative(true);
    EXPECT_EQ(rect(w->clientBounds), "4,6,193,139");
    // A skin draws its own buttons: the plain layout leaves them alone.
    w->closeButtonRect = {1, 1, 1, 1};
    w->resize({0, 0}, {300, 150});
    EXPECT_EQ(rect(w->closeButtonRect), "1,1,1,1");
    // A part without an image takes nothing off.
    skin->info.frameParts[0].image = TString();
    // Changing the skin's data does not notify the window, so the rectangle is recomputed by hand.
    // The window is 300 wide by now: 300 - 4 - 3 = 293, and 150 - 5 = 145 with no top part.
    w->refreshClientBounds();
    EXPECT_EQ(rect(w->clientBounds), "4,0,293,145");
    // The window outlives the skin, which the test owns, so it must let go of it before the
    // delete.
    w->setStyle(nullptr);
    delete skin;
}

TEST_F(WindowState, AMinimumTheClientAreaMissesGrowsTheWindow) {
    GuiWindowCtrl* w = addWindow(canvas, "w", 10, 10, 200, 150);
    w->setClientRelative(true);
    ASSERT_EQ(rect(w->clientBounds), "3,20,192,126");
    w->setMinExtent({250, 100});
    // The client width falls 58 short: the window grows by that, in place.
    EXPECT_EQ(rect(w->bounds), "10,10,258,150");
    EXPECT_EQ(w->clientBounds.width, 250);
    // A minimum the client area already fell short of grows nothing.
    w->minExtent = {400, 400};
    // The client width of 250 was already below the 400 written directly into the field, so
    // raising the minimum to 500 must not widen the window. Growth happens only when a client area
    // that met the old minimum misses the new one.
    w->setMinExtent({500, 100});
    EXPECT_EQ(w->bounds.width, 258);
    // The same minimum again changes nothing.
    w->setMinExtent({500, 100});
    EXPECT_EQ(w->minExtent.x, 500);

    // Turning client-relative on grows a window whose new client area is too small.
    GuiWindowCtrl* v = addWindow(canvas, "v", 0, 0, 60, 60);
    // Without client-relative the client area is the full 60 x 60, so this minimum is met. Turning
    // it on leaves 52 x 36; the height is 14 short and the window grows from 60 to 74.
    v->setMinExtent({50, 50});
    v->setClientRelative(true);
    EXPECT_EQ(v->clientBounds.width, 52);
    EXPECT_EQ(v->clientBounds.height, 50);
    EXPECT_EQ(rect(v->bounds), "0,0,60,74");
}

// --- minimising ------------------------------------------------------------------------------------

TEST_F(WindowState, MinimisedWindowsFillSlotsFromTheBottom) {
    // Three windows of 98 fit into a width of 300, so slot 3 starts a second row above the first,
    // at 200 - 2 * 24 = 152.
    GuiControl* desk = addControl(canvas, "desk", 0, 0, 300, 200, addProfile("DeskProfile"));
    GuiWindowCtrl* w[5];
    // Each window gets its own x, so that a restore to another window's bounds would show.
    for (int i = 0; i < 5; ++i) w[i] = addWindow(desk, "w", 10 + i, 10, 120, 100);
    ASSERT_EQ(w[0]->getMinimizedExtent().x, 98);
    ASSERT_EQ(w[0]->getMinimizedExtent().y, 24);
    const struct {
        int slot, x, y;
    } expected[] = {{0, 0, 176}, {1, 98, 176}, {2, 196, 176}, {3, 0, 152}, {4, 98, 152}};
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        w[i]->toggleMinimize();
        EXPECT_TRUE(w[i]->minimized);
        EXPECT_EQ(w[i]->minimizedSlot, expected[i].slot);
        EXPECT_EQ(rect(w[i]->bounds),
                  std::to_string(expected[i].x) + "," + std::to_string(expected[i].y) + ",98,24");
    }
    // Restoring the window in slot 1 puts it back and frees the slot for the next.
    w[1]->toggleMinimize();
    EXPECT_FALSE(w[1]->minimized);
    EXPECT_EQ(rect(w[1]->bounds), "11,10,120,100");
    GuiWindowCtrl* next = addWindow(desk, "next", 0, 0, 100, 100);
    // Slots 0, 2, 3 and 4 are taken at this point, and the gap is filled before a new slot is
    // opened.
    next->toggleMinimize();
    EXPECT_EQ(next->minimizedSlot, 1);
    EXPECT_EQ(next->bounds.x, 98);
    // A hidden minimised window holds no slot.
    w[0]->setVisible(false);
    GuiWindowCtrl* another = addWindow(desk, "another", 0, 0, 100, 100);
    another->toggleMinimize();
    EXPECT_EQ(another->minimizedSlot, 0);
}

// Slots run from 0 to 31. When all are taken, the next window shares slot 0 and covers the one
// already there. Room is not the limit: at four per row, 32 windows need 8 rows of 24, or 192 of
// the 320 available.
TEST_F(WindowState, TheThirtyThirdMinimisedWindowTakesSlotZero) {
    GuiControl* desk = addControl(canvas, "desk", 0, 0, 480, 320, addProfile("DeskProfile"));
    GuiWindowCtrl* last = nullptr;
    for (int i = 0; i < 33; ++i) {
        last = addWindow(desk, "w", 0, 0, 100, 100);
        last->toggleMinimize();
        if (i < 32) {
            EXPECT_EQ(last->minimizedSlot, i);
        }
    }
    EXPECT_EQ(last->minimizedSlot, 0);
    EXPECT_EQ(last->bounds.x, 0);
    EXPECT_EQ(last->bounds.y, 320 - 24);
}

// The rows sit on both sides of each limit, with the other dimension ample. When a limit is missed
// the toggle does nothing and the window stays in its normal state.
TEST_F(WindowState, MinimisingNeedsRoomAndAParent) {
    const struct {
        const char* name;
        Point2I parent;
        bool minimises;
    } rows[] = {
        {"99 wide", {99, 200}, false},
        {"100 wide", {100, 200}, true},
        {"lower than the title bar + 3", {300, 22}, false},
        {"the title bar + 3", {300, 23}, true},
    };
    GuiControlProfile* deskProfile = addProfile("DeskProfile");
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        GuiControl* desk = addControl(canvas, "desk", 0, 0, row.parent.x, row.parent.y, deskProfile);
        GuiWindowCtrl* w = addWindow(desk, "w", 0, 0, 60, 60);
        w->toggleMinimize();
        EXPECT_EQ(w->minimized, row.minimises);
        canvas->removeObject(desk);
        // The desk owns the window, so this deletes both.
        delete desk;
    }
    GuiWindowCtrl* alone = addWindow(nullptr, "alone", 0, 0, 60, 60);
    // Both states are measured against a parent, so with none the toggles leave the window as it
    // was.
    alone->toggleMinimize();
    alone->toggleMaximize();
    EXPECT_FALSE(alone->minimized);
    EXPECT_FALSE(alone->maximized);
    delete alone;
}

// The minimised window lies at the bottom left, from y 320 - 24 = 296, which puts the hit point
// (30, 300) inside it. The borrowed hint is removed on restore, whereas a hint the window already
// had is neither replaced nor cleared.
TEST_F(WindowState, AMinimisedWindowShowsItsTitleAsHintAndDropsTheFocus) {
    GuiWindowCtrl* w = addWindow(canvas, "w", 20, 20, 200, 150);
    GuiControl* field = addChild(w, "field", 10, 30, 50, 20);
    w->setText("Mail");
    field->makeFirstResponder();
    ASSERT_EQ(canvas->firstresponder, field);
    write(w, "minimized", "1");
    // The same value again must not toggle the window back.
    write(w, "minimized", "1");
    EXPECT_TRUE(w->minimized);
    EXPECT_EQ(w->minimizedSlot, 0);
    EXPECT_EQ(str(w->hint), "Mail");
    EXPECT_NE(canvas->firstresponder, field);
    // The window's own record of its focused child is dropped too, not just the canvas's.
    EXPECT_EQ(w->firstresponder, nullptr);
    // Its children are not hit; the window is.
    EXPECT_EQ(w->findHitControl({30, 300}, -1, 0), w);
    EXPECT_EQ(w->findFirstTabControl(), nullptr);
    write(w, "minimized", "0");
    EXPECT_EQ(str(w->hint), "");
    EXPECT_EQ(rect(w->bounds), "20,20,200,150");

    // A hint of its own stays.
    w->hint = "Own";
    w->toggleMinimize();
    EXPECT_EQ(str(w->hint), "Own");
    w->toggleMinimize();
    EXPECT_EQ(str(w->hint), "Own");
}

// While minimised, the window remembers the extent its children were last laid out for. On restore
// they are resized by the difference from that extent, 250 - 200 = 50 and 170 - 150 = 20, giving
// 230 x 120. Measured from the minimised width of 98, the child would grow by 152 instead.
TEST_F(WindowState, ChildrenOfAMinimisedWindowAreLaidOutForTheExtentTheyHadOnRestore) {
    GuiWindowCtrl* w = addWindow(canvas, "w", 0, 0, 200, 150);
    GuiControl* stretched = addChild(w, "stretched", 10, 30, 180, 100);
    stretched->horizSizing = 1;
    stretched->vertSizing = 1;
    w->toggleMinimize();
    // Shrunk to the minimised extent without the children following.
    EXPECT_EQ(rect(stretched->bounds), "10,30,180,100");
    // Restored to a bigger window: the children go from the extent they had to the new one.
    w->restoreBounds = {0, 0, 250, 170};
    w->toggleMinimize();
    EXPECT_EQ(rect(stretched->bounds), "10,30,230,120");
    // A value of -1 means that no child layout is pending.
    EXPECT_EQ(w->deferredChildExtent.x, -1);
}

// --- maximising ----------------------------------------------------------------------------------

TEST_F(WindowState, AMaximisedWindowFillsAndFollowsItsParent) {
    // The bounds to return to are saved only on leaving the normal state. Going from maximised to
    // minimised and back must not overwrite them with a maximised or minimised rectangle.
    GuiControl* desk = addControl(canvas, "desk", 0, 0, 300, 200, addProfile("DeskProfile"));
    GuiWindowCtrl* w = addWindow(desk, "w", 150, 100, 120, 90);
    write(w, "maximized", "1");
    EXPECT_EQ(rect(w->bounds), "0,0,300,200");
    EXPECT_EQ(read(w, "maximized"), "true");
    desk->resize({0, 0}, {400, 250});
    EXPECT_EQ(rect(w->bounds), "0,0,400,250");
    // Minimising leaves the maximised state; the two never read true together.
    w->toggleMinimize();
    EXPECT_TRUE(w->minimized);
    EXPECT_FALSE(w->maximized);
    // Maximising from minimised keeps the bounds saved before.
    w->toggleMaximize();
    EXPECT_FALSE(w->minimized);
    EXPECT_TRUE(w->maximized);
    EXPECT_EQ(rect(w->restoreBounds), "150,100,120,90");
    // Restoring into a parent that shrank keeps the window inside.
    desk->resize({0, 0}, {200, 150});
    // The saved bounds would reach 150 + 120 = 270 and 100 + 90 = 190, past the 200 x 150 parent.
    // The position moves back to 200 - 120 = 80 and 150 - 90 = 60, and the size is kept.
    w->toggleMaximize();
    EXPECT_EQ(rect(w->bounds), "80,60,120,90");
}

// The restore has to come first: it brings back the saved position 40, 30, and the written extent
// then replaces only the size. In the other order the saved size would win. The two numbers may be
// separated by a comma or a space.
TEST_F(WindowState, ExtentWrittenToAMaximisedOrMinimisedWindowRestoresItFirst) {
    GuiControl* desk = addControl(canvas, "desk", 0, 0, 300, 200, addProfile("DeskProfile"));
    GuiWindowCtrl* w = addWindow(desk, "w", 40, 30, 120, 90);
    w->toggleMaximize();
    write(w, "extent", "150,100");
    EXPECT_FALSE(w->maximized);
    EXPECT_EQ(rect(w->bounds), "40,30,150,100");
    w->toggleMinimize();
    write(w, "extent", "80 70");
    EXPECT_FALSE(w->minimized);
    EXPECT_EQ(rect(w->bounds), "40,30,80,70");
    EXPECT_EQ(read(w, "extent"), "80,70");
    // A bad text gives 0, 0, which the minimum extent raises.
    write(w, "extent", "big");
    EXPECT_EQ(rect(w->bounds), "40,30,50,50");
}

// --- title -------------------------------------------------------------------------------------------

TEST_F(WindowState, TheTitleIsCutRaisesItsEventOnceAndKeepsTheSize) {
    GuiWindowCtrl* w = addWindow(canvas, "w", 0, 0, 120, 90);
    // The window must keep its width even though the profile asks for sizing to the text.
    profile->autoSizeWidth = true;
    eventLog().clear();
    w->setText("Hello");
    // An unchanged text raises no second event.
    w->setText("Hello");
    EXPECT_EQ(eventsMatching("onTextChanged"), std::vector<std::string>{"w:onTextChanged(Hello,)"});
    EXPECT_EQ(rect(w->bounds), "0,0,120,90");
    w->maxLength = 4;
    w->setText("Windows");
    EXPECT_EQ(str(w->getText()), "Wind");
}

// --- the platform-window flag -------------------------------------------------------------------------

// A window that records what it is told.
class FlagWindow : public TWindow {
public:
    // Every call is kept in order, so a test can check both the values and how often the window
    // was told.
    void setFlags(int newFlags) override { flagsSeen.push_back(newFlags); }
    void setTitle(const TString& title) override { titles.push_back(str(title)); }
    std::vector<int> flagsSeen;
    std::vector<std::string> titles;
};

// The flag depends on whether a canvas is reached through the parents, not on having a parent: it
// holds below a free-standing holder and is refused or dropped when the window itself is under or
// added to a canvas.
TEST_F(WindowState, IsExternalStaysOnlyOnADetachedWindow) {
    GuiWindowCtrl* attached = addWindow(canvas, "attached", 0, 0, 120, 90);
    write(attached, "isexternal", "1");
    EXPECT_EQ(read(attached, "isexternal"), "false");

    GuiWindowCtrl* detached = addWindow(nullptr, "detached", 0, 0, 120, 90);
    write(detached, "isexternal", "1");
    EXPECT_EQ(read(detached, "isexternal"), "true");
    // Below a control that is not under a canvas: still set.
    GuiControl* holder = addControl(nullptr, "holder", 0, 0, 300, 200, addProfile("HolderProfile"));
    holder->addObject(detached);
    EXPECT_TRUE(detached->isexternal);
    // Added under a canvas: no platform window is made, the flag falls back.
    GuiWindowCtrl* again = addWindow(nullptr, "again", 0, 0, 120, 90);
    again->setIsExternal(true);
    canvas->addObject(again);
    EXPECT_FALSE(again->isexternal);
    // The holder owns the detached window by now, so both go here.
    delete holder;
}

// The flag is set while no canvas is above the window. Adding the holder, rather than the window
// itself, to the canvas keeps it, unlike adding the window directly.
TEST_F(WindowState, WhileExternalStateBitsAndTitlesGoToTheCanvasWindow) {
    auto* host = new FlagWindow;
    GuiCanvas* other = new GuiCanvas(host);
    other->resize({0, 0}, {300, 200});
    GuiControl* holder = addControl(nullptr, "holder", 0, 0, 300, 200, addProfile("HolderProfile"));
    GuiWindowCtrl* w = addWindow(holder, "w", 0, 0, 120, 90);
    w->setIsExternal(true);
    // Attached later through its holder: the flag stays, and the canvas's window hears of
    // changes.
    other->addObject(holder);
    ASSERT_TRUE(w->isexternal);
    write(w, "canMinimize", "0");
    w->toggleMaximize();
    w->setText("Remote");
    // The first entry comes from the canMinimize write and the second from maximising, which adds
    // the bit 1.
    EXPECT_EQ(host->flagsSeen, (std::vector<int>{4 | 16, 1 | 4 | 16}));
    EXPECT_EQ(host->titles, std::vector<std::string>{"Remote"});
    // Not external: nothing more is told.
    w->isexternal = false;
    // The flag was cleared in the field directly; these two changes would each add an entry if
    // they were still passed on.
    w->toggleMaximize();
    w->setText("Local");
    EXPECT_EQ(host->flagsSeen.size(), 2u);
    delete other;
}

// --- hiding with destroyOnHide ---------------------------------------------------------------------

TEST_F(WindowState, DestroyOnHideDetachesAtOnceAndDeletesOnTheNextTick) {
    // The event name is "under" because the search for "w:" further down looks inside the entries,
    // and "below:" would match it.
    GuiWindowCtrl* below = addWindow(canvas, "under", 0, 0, 120, 90);
    GuiWindowCtrl* w = addWindow(canvas, "w", 20, 20, 120, 90);
    // The handle shows that script references are cut at once, although the object itself lives on
    // until the tick.
    TVarHandle handle(w);
    write(w, "destroyOnHide", "1");
    eventLog().clear();
    w->setVisible(false);
    // Hidden, off its parent, still there until the script world's next tick.
    EXPECT_EQ(handle.get(), nullptr);
    EXPECT_EQ(w->getParent(), nullptr);
    EXPECT_FALSE(w->visible);
    EXPECT_EQ(canvas->childCount(), 1);
    EXPECT_EQ(eventsMatching("onHide"), std::vector<std::string>{"w:onHide()"});
    EXPECT_TRUE(below->isActiveWindow());
    // The deletion is put off to the tick, so the window still exists while setVisible is
    // returning through it.
    world.universe()->tick();
    // Deleted: no event reaches it any more.
    eventLog().clear();
    canvas->removeObject(below);
    delete below;
    EXPECT_TRUE(eventsMatching("w:").empty());

    // Without the flag the window is only hidden.
    GuiWindowCtrl* kept = addWindow(canvas, "kept", 20, 20, 120, 90);
    kept->setVisible(false);
    EXPECT_EQ(kept->getParent(), canvas);
    EXPECT_EQ(read(kept, "destroyOnHide"), "false");
}

}  // namespace
}  // namespace window_state_test
