// The window under the pointer: presses on the title buttons, the title bar and the edges,
// double clicks, moving and resizing (the four edges, the parent's limits), releases, hover
// hints, the hit test, activation by presses on its controls, and a window released by its own
// close button.
#include <gtest/gtest.h>

#include <climits>

#include "gui/shell/tests/WindowTestSupport.h"
#include "script/TScriptUniverse.h"
#include "vm/TVarHandle.h"

namespace window_input_test {
namespace {

using gui_test::eventLog;
using gui_test::eventsMatching;
using gui_test::str;

// Shared base of the tests, which drive a window in two ways. press, dragTo and release go through
// the canvas, so hit testing, pointer capture and click counting take part. Calling onMouseDown,
// onMouseDragged and onMouseUp with at(...) hands the event straight to one window, so the outcome
// depends on that window alone.
class WindowInput : public window_test::WindowFixture {
protected:
    // Runs before each test body, so the profile exists by the time addDesk passes it on.
    WindowInput() { deskProfile = addProfile("DeskProfile"); }
    // A desk of the given size at the canvas's origin, holding the windows.
    GuiControl* addDesk(int w, int h) { return addControl(canvas, "desk", 0, 0, w, h, deskProfile); }

    // Set once by the constructor; used by addDesk and by the detached holder of the
    // external-window test.
    GuiControlProfile* deskProfile = nullptr;
};

// --- title buttons ------------------------------------------------------------------------------

TEST_F(WindowInput, TheCloseButtonActsOnlyWhenReleasedOnIt) {
    // Windows here are 200 px wide, so the 16 px close button spans x 180 to 195 and y 2 to 17.
    // Both (185, 8) and (190, 10) lie on it.
    GuiWindowCtrl* w = addWindow(canvas, "w", 0, 0, 200, 150);
    ASSERT_EQ(rect(w->closeButtonRect), "180,2,16,16");
    // Pressed on it, released off it: nothing.
    press(185, 8);
    EXPECT_TRUE(w->closePressed);
    // The lock keeps the pointer's events coming to the window after it leaves the button, so the
    // release at (100, 80) still reaches it and can cancel the press.
    EXPECT_TRUE(w->isMouseLocked(0));
    dragTo(100, 80);
    // A drag that began on a title button must not move the window, although the button lies in
    // the title band.
    EXPECT_EQ(rect(w->bounds), "0,0,200,150");
    release(100, 80);
    EXPECT_TRUE(w->visible);
    EXPECT_FALSE(w->isMouseLocked(0));
    // Released on it: hidden.
    press(185, 8);
    release(190, 10);
    EXPECT_FALSE(w->visible);

    // With closeQuery the scripts decide: only "onCloseQuery".
    w->setVisible(true);
    write(w, "closeQuery", "1");
    // Drops whatever the first hide logged, so the two checks below see this click alone.
    eventLog().clear();
    press(185, 8);
    release(185, 8);
    EXPECT_TRUE(w->visible);
    EXPECT_EQ(eventsMatching("onCloseQuery"), std::vector<std::string>{"w:onCloseQuery()"});
    EXPECT_TRUE(eventsMatching("onHide").empty());
}

// Unlike the close button, these two do not check where the pointer is let go: the release at
// (400, 300) is well outside the 200 x 150 window and the toggle still happens.
TEST_F(WindowInput, MaximiseAndMinimiseToggleWhereverReleased) {
    const struct {
        const char* name;
        // A press point 3 px inside the button: maximise starts at x 162 and minimise at 144, each
        // 18 px left of its neighbour.
        int x;
        bool maximized, minimized;
    } rows[] = {{"maximise", 165, true, false}, {"minimise", 147, false, true}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        GuiWindowCtrl* w = addWindow(canvas, "w", 0, 0, 200, 150);
        ASSERT_EQ(w->maximizeButtonRect.x, 162);
        ASSERT_EQ(w->minimizeButtonRect.x, 144);
        press(row.x, 8);
        release(400, 300);
        EXPECT_EQ(w->maximized, row.maximized);
        EXPECT_EQ(w->minimized, row.minimized);
        // The flags stay until the next press.
        EXPECT_EQ(w->maximizePressed, row.maximized);
        EXPECT_EQ(w->minimizePressed, row.minimized);
        // Taken out of the canvas before deletion, so the next row starts with a fresh window at
        // the same place, neither maximised nor minimised.
        canvas->removeObject(w);
        delete w;
    }
}

TEST_F(WindowInput, SwitchedOffButtonsAreNotPressed) {
    GuiWindowCtrl* w = addWindow(canvas, "w", 0, 0, 200, 150);
    write(w, "canClose", "0");
    // The buttons are packed from the right, so without close the maximise button moves from x 162
    // to 180. The layout is run again here so that the rectangles match the new setting before the
    // press.
    w->layoutTitleButtons();
    // The close button's place went to maximise; the close rectangle itself presses nothing.
    EXPECT_EQ(w->maximizeButtonRect.x, 180);
    w->onMouseDown(at(185, 8));
    EXPECT_FALSE(w->closePressed);
    EXPECT_TRUE(w->maximizePressed);
    w->onMouseUp(at(185, 8));
    EXPECT_TRUE(w->maximized);
}

TEST_F(WindowInput, EverySecondPressOfAMultipleClickOnTheTitleToggles) {
    GuiWindowCtrl* w = addWindow(canvas, "w", 0, 0, 200, 150);
    // Indexed by click count minus one. Clicks 2, 4 and 6 flip the state and odd ones leave it:
    // off, on, on, off, off, on.
    const bool expected[] = {false, true, true, false, false, true};
    for (int clicks = 1; clicks <= 6; ++clicks) {
        SCOPED_TRACE(clicks);
        // The third argument is the click count, given by hand here; the canvas part below has to
        // count the presses itself.
        w->onMouseDown(at(60, 10, clicks));
        w->onMouseUp(at(60, 10, clicks));
        EXPECT_EQ(w->maximized, expected[clicks - 1]);
    }
    // Through the canvas: two quick presses.
    GuiWindowCtrl* v = addWindow(canvas, "v", 0, 0, 200, 150);
    press(60, 10);
    release(60, 10);
    press(60, 10);
    release(60, 10);
    EXPECT_TRUE(v->maximized);
    // Without a maximise button a double click does nothing.
    write(v, "canMaximize", "0");
    press(60, 10);
    release(60, 10);
    press(60, 10);
    release(60, 10);
    EXPECT_TRUE(v->maximized);
}

// --- moving and resizing ------------------------------------------------------------------------------

TEST_F(WindowInput, PressesChooseMovingOrAnEdge) {
    struct Row {
        const char* name;
        // Relative to the window's corner, which sits at (100, 50) on the desk: {197, 80} is
        // pressed at (297, 130).
        Point2I local;
        bool moving;
        // 0 means no edge, 1 the left or top edge, 2 the right or bottom one. A corner sets both
        // axes.
        int edgeX, edgeY;
    } rows[] = {
        {"title band", {100, 10}, true, 0, 0},
        {"3 px inside the right edge", {197, 80}, false, 2, 0},
        {"inside the left edge", {5, 80}, false, 1, 0},
        {"bottom edge", {100, 145}, false, 0, 2},
        {"top 4 px", {100, 2}, false, 0, 1},
        {"top-left corner: the whole title height", {5, 15}, false, 1, 1},
        {"bottom-right corner", {195, 145}, false, 2, 2},
        {"client area: neither", {100, 80}, false, 0, 0},
    };
    GuiControl* desk = addDesk(480, 320);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        GuiWindowCtrl* w = addWindow(desk, "w", 100, 50, 200, 150);
        w->onMouseDown(at(100 + row.local.x, 50 + row.local.y));
        EXPECT_EQ(w->dragging, row.moving);
        EXPECT_EQ(w->resizeModeX, row.edgeX);
        EXPECT_EQ(w->resizeModeY, row.edgeY);
        // The pointer is captured exactly when the press starts a move or a resize; a press in the
        // client area leaves it free.
        EXPECT_EQ(w->isMouseLocked(0), row.moving || row.edgeX != 0 || row.edgeY != 0);
        w->onMouseUp(at(0, 0));
        desk->removeObject(w);
        delete w;
    }
}

TEST_F(WindowInput, EdgesOfAClientRelativeWindowAreItsFrame) {
    GuiControl* desk = addDesk(480, 320);
    GuiWindowCtrl* w = addWindow(desk, "w", 0, 0, 200, 150);
    // The resize zones now follow clientBounds instead of fixed margins. The client area covers x
    // 3 to 194 and y 20 to 145, so x 196 is the right frame while 194 is not, and y 146 is the
    // bottom frame while 145 is not.
    w->setClientRelative(true);
    ASSERT_EQ(rect(w->clientBounds), "3,20,192,126");
    const struct {
        Point2I local;
        int edgeX, edgeY;
    } rows[] = {{{196, 80}, 2, 0},  {{194, 80}, 0, 0}, {{2, 80}, 1, 0}, {{100, 146}, 0, 2},
                {{100, 145}, 0, 0}, {{1, 19}, 1, 1},   {{100, 3}, 0, 1}};
    for (const auto& row : rows) {
        SCOPED_TRACE(std::to_string(row.local.x) + "," + std::to_string(row.local.y));
        w->onMouseDown(at(row.local.x, row.local.y));
        EXPECT_EQ(w->resizeModeX, row.edgeX);
        EXPECT_EQ(w->resizeModeY, row.edgeY);
        // Ends the gesture without any drag, so the bounds stay put and one window can serve all
        // rows.
        w->onMouseUp(at(0, 0));
    }
}

TEST_F(WindowInput, DragsMoveAndResizeWithinTheParent) {
    // The window starts at (100, 50) 200 x 150 on a desk of 400 x 300; the minimum is 50 x 50.
    struct Row {
        const char* name;
        Point2I pressLocal;
        Point2I delta;
        bool clipMove;
        // Resizing keeps the opposite edge in place. "left edge in" by 40 gives x 140 and width
        // 160, so the right edge stays at 300. A right edge is limited by the parent's width, not
        // by the room left beside the window: 200 + 900 is cut to 400, even with x at 100.
        const char* bounds;
    } rows[] = {
        {"move", {100, 10}, {30, -20}, true, "130,30,200,150"},
        {"move clipped to the parent", {100, 10}, {500, 500}, true, "200,150,200,150"},
        {"move out without clipMove", {100, 10}, {-150, 200}, false, "-50,250,200,150"},
        {"right edge", {197, 80}, {50, 0}, true, "100,50,250,150"},
        {"right edge at most the parent's width", {197, 80}, {900, 0}, true, "100,50,400,150"},
        {"right edge at least the minimum", {197, 80}, {-400, 0}, true, "100,50,50,150"},
        {"bottom edge", {100, 145}, {0, 40}, true, "100,50,200,190"},
        {"left edge out", {5, 80}, {-30, 0}, true, "70,50,230,150"},
        {"left edge in", {5, 80}, {40, 0}, true, "140,50,160,150"},
        // The right edge stays at 300: the left one stops at the minimum instead of sliding.
        {"left edge past the minimum", {5, 80}, {300, 0}, true, "250,50,50,150"},
        {"left edge stops at the parent's left", {5, 80}, {-250, 0}, true, "0,50,300,150"},
        {"top edge in", {100, 2}, {0, 30}, true, "100,80,200,120"},
        {"top edge past the minimum", {100, 2}, {0, 400}, true, "100,150,200,50"},
        {"top edge stops at the parent's top", {100, 2}, {0, -90}, true, "100,0,200,200"},
        {"edges confined without clipMove too", {197, 80}, {900, 0}, false, "100,50,400,150"},
        {"corner", {195, 145}, {20, 30}, true, "100,50,220,180"},
    };
    GuiControl* desk = addDesk(400, 300);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        GuiWindowCtrl* w = addWindow(desk, "w", 100, 50, 200, 150);
        // Governs moves alone: the last but one row shows a resize still limited with it off.
        w->clipMove = row.clipMove;
        const Point2I from{100 + row.pressLocal.x, 50 + row.pressLocal.y};
        w->onMouseDown(at(from.x, from.y));
        // Two steps, half way and then the full offset, show that each drag is measured from the
        // press. Were the second added to the bounds left by the first, the "move" row would end
        // at x 145 (100 + 15 + 30) instead of 130.
        w->onMouseDragged(at(from.x + row.delta.x / 2, from.y + row.delta.y / 2));
        w->onMouseDragged(at(from.x + row.delta.x, from.y + row.delta.y));
        EXPECT_EQ(rect(w->bounds), row.bounds);
        w->onMouseUp(at(0, 0));
        desk->removeObject(w);
        delete w;
    }
}

TEST_F(WindowInput, DragArithmeticSaturates) {
    GuiControl* desk = addDesk(400, 300);
    GuiWindowCtrl* w = addWindow(desk, "w", 100, 50, 200, 150);
    // With clipping on, the parent's limits would pull the window back and hide the saturated
    // values.
    w->clipMove = false;
    w->onMouseDown(at(200, 60));
    ASSERT_TRUE(w->dragging);
    // Replaces the start recorded by the press. The y offset, INT_MIN - 60, already leaves the int
    // range by itself, and adding either offset to these starts would overflow again; the result
    // must stick at INT_MAX and INT_MIN.
    w->dragStartBounds = {INT_MAX - 10, INT_MIN + 10, 200, 150};
    w->onMouseDragged(at(INT_MAX, INT_MIN));
    EXPECT_EQ(w->bounds.x, INT_MAX);
    EXPECT_EQ(w->bounds.y, INT_MIN);
    w->onMouseUp(at(0, 0));
    // A left edge from a start far outside the parent.
    w->onMouseDown(at(INT_MIN + 15, 0));
    // The mode is set by hand, because what this press would choose does not matter; the saved
    // start bounds are replaced as well.
    w->resizeModeX = 1;
    w->resizeModeY = 0;
    w->dragging = false;
    // The right edge is INT_MIN + INT_MAX = -1, left of the parent, so no window of the minimum
    // width fits between x 0 and that edge. The parent's left side and the minimum width win: x 0,
    // width 50.
    w->dragStartBounds = {INT_MIN, 0, INT_MAX, 150};
    w->onMouseDragged(at(INT_MAX, 0));
    EXPECT_EQ(w->bounds.x, 0);
    EXPECT_EQ(w->bounds.width, 50);
}

TEST_F(WindowInput, NothingMovesWhileATitleButtonIsHeldOrWhenMinimised) {
    GuiControl* desk = addDesk(400, 300);
    GuiWindowCtrl* w = addWindow(desk, "w", 100, 50, 200, 150);
    // Window-local (185, 8), on the close button.
    w->onMouseDown(at(285, 58));
    ASSERT_TRUE(w->closePressed);
    w->onMouseDragged(at(50, 100));
    EXPECT_EQ(rect(w->bounds), "100,50,200,150");
    w->onMouseUp(at(50, 100));
    w->toggleMinimize();
    // Read back rather than written out, since minimising picks the place and size itself.
    const RectI parked = w->bounds;
    // A minimised window is neither moved nor resized by a press on it.
    for (const Point2I p : {Point2I{40, 10}, Point2I{1, 10}, Point2I{40, 23}}) {
        w->onMouseDown(at(parked.x + p.x, parked.y + p.y));
        EXPECT_FALSE(w->dragging);
        // The modes are 0, 1 or 2, so a zero sum means that neither axis is being resized.
        EXPECT_EQ(w->resizeModeX + w->resizeModeY, 0);
        w->onMouseDragged(at(parked.x + 90, parked.y - 60));
        EXPECT_EQ(rect(w->bounds), rect(parked));
        w->onMouseUp(at(parked.x + 90, parked.y - 60));
    }
    // Nor without a parent.
    GuiWindowCtrl* alone = addWindow(nullptr, "alone", 0, 0, 200, 150);
    // (100, 10) is in the title band and would start a move if the window had a parent.
    alone->onMouseDown(at(100, 10));
    EXPECT_FALSE(alone->dragging);
    // It has no parent to own it, so the test deletes it.
    delete alone;
}

// --- activation --------------------------------------------------------------------------------------

TEST_F(WindowInput, APressOnAControlInsideBringsItsWindowToTheTop) {
    GuiControl* desk = addDesk(480, 320);
    GuiWindowCtrl* a = addWindow(desk, "a", 0, 0, 200, 150);
    GuiControl* field = addChild(a, "field", 10, 30, 40, 20);
    GuiWindowCtrl* b = addWindow(desk, "b", 100, 0, 200, 150);
    ASSERT_TRUE(b->isActiveWindow());
    ASSERT_FALSE(a->isActiveWindow());
    // On the field, which covers x 10 to 49 and y 30 to 49, and clear of b, which starts at x 100.
    press(20, 40);
    release(20, 40);
    // The last child is drawn and hit on top, so activation moves the window to the end of the
    // list.
    EXPECT_EQ(desk->childAt(desk->childCount() - 1), a);
    EXPECT_TRUE(a->isActiveWindow());
    // The window itself takes the focus, not the pressed field: nothing inside it had the focus
    // before.
    EXPECT_EQ(canvas->firstresponder, a);
    // The remembered focus comes back when the window is activated again.
    field->makeFirstResponder();
    // Inside b, but to the right of a, which ends at x 200 and now lies on top.
    press(250, 80);
    release(250, 80);
    EXPECT_TRUE(b->isActiveWindow());
    // Inside a but below the field, so the focus checked below can come only from what the window
    // remembered, not from the control pressed.
    press(20, 100);
    release(20, 100);
    EXPECT_TRUE(a->isActiveWindow());
    EXPECT_EQ(canvas->firstresponder, field);
}

TEST_F(WindowInput, TheActiveWindowIsTheTopmostVisibleActiveOne) {
    GuiWindowCtrl* a = addWindow(canvas, "a", 0, 0, 200, 150);
    GuiWindowCtrl* b = addWindow(canvas, "b", 0, 0, 200, 150);
    // The topmost child, but not a window; the search for the active window has to pass over it.
    GuiControl* plain = addChild(canvas, "plain", 0, 0, 20, 20);
    EXPECT_TRUE(b->isActiveWindow());
    b->setVisible(false);
    EXPECT_TRUE(a->isActiveWindow());
    b->setVisible(true);
    b->setActive(false);
    EXPECT_TRUE(a->isActiveWindow());
    a->setActive(false);
    // No window qualifies: each counts as active.
    EXPECT_TRUE(a->isActiveWindow());
    EXPECT_TRUE(b->isActiveWindow());
    (void)plain;
    // Without a parent there are no siblings to compare with, and the window counts as active.
    GuiWindowCtrl* alone = addWindow(nullptr, "alone", 0, 0, 200, 150);
    EXPECT_TRUE(alone->isActiveWindow());
    delete alone;
}

TEST_F(WindowInput, ShowTopRestoresAndActivates) {
    GuiWindowCtrl* a = addWindow(canvas, "a", 10, 10, 200, 150);
    GuiWindowCtrl* b = addWindow(canvas, "b", 0, 0, 200, 150);
    // Puts the window in all three states showTop must undo: minimised, hidden and below b. The
    // bounds checked afterwards are those from before minimising.
    a->toggleMinimize();
    a->setVisible(false);
    a->showTop();
    EXPECT_TRUE(a->visible);
    EXPECT_FALSE(a->minimized);
    EXPECT_EQ(rect(a->bounds), "10,10,200,150");
    EXPECT_TRUE(a->isActiveWindow());
    EXPECT_FALSE(b->isActiveWindow());
}

// --- hit test and hints ------------------------------------------------------------------------------

TEST_F(WindowInput, TheFrameIsHitWithoutToleranceAndTheClientAreaWithIt) {
    GuiWindowCtrl* w = addWindow(canvas, "w", 0, 0, 200, 150);
    w->setClientRelative(true);
    GuiControl* child = addChild(w, "child", 0, 0, 20, 20);  // window-local (3, 20)
    const struct {
        const char* name;
        Point2I point;
        // How far from a control a point may still hit it. The child covers window-local x 3 to
        // 22, so (30, 30) is about 8 px away and within 10. (1, 30) is nearer still, but it lies
        // on the frame, where the tolerance is not applied, so the window is hit.
        int tolerance;
        GuiControl* hit;
    } rows[] = {
        {"on the child", {5, 25}, 0, child},
        {"near it in the client area, with tolerance", {30, 30}, 10, child},
        {"near it in the client area, without", {30, 30}, 0, w},
        {"near it on the left frame, with tolerance", {1, 30}, 10, w},
        {"the title band", {10, 10}, 10, w},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(w->findHitControl(row.point, -1, row.tolerance), row.hit);
    }
    // An inactive window answers for its children too: the point is on the child, yet nothing is
    // hit.
    w->setActive(false);
    EXPECT_EQ(w->findHitControl({5, 25}, -1, 0), nullptr);
}

TEST_F(WindowInput, HoveringATitleButtonAsksForItsHint) {
    GuiWindowCtrl* w = addWindow(canvas, "w", 0, 0, 200, 150);
    w->hinttime = 0.25f;
    const struct {
        Point2I point;
        const char* hint;
    } rows[] = {{{185, 8}, "Close"}, {{165, 8}, "Maximize"}, {{147, 8}, "Minimize"}, {{100, 8}, ""}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.hint);
        // Cleared for each row, so a hint left by the previous one cannot pass for a new one, and
        // the title row really proves that none was set.
        canvas->hint = TString();
        w->onMouseMove(at(row.point.x, row.point.y));
        EXPECT_EQ(str(canvas->hint), row.hint);
        if (*row.hint) {
            EXPECT_FLOAT_EQ(canvas->hintDelay, 0.25f);
        }
    }
    // No hints for a switched-off button, in editing mode or while minimised.
    canvas->hint = TString();
    // Set directly, without a new layout, so (185, 8) stays on the close button instead of falling
    // on a shifted maximise button. The single check at the end covers all three cases, as a hint
    // from any of them would remain.
    w->canClose = false;
    w->onMouseMove(at(185, 8));
    w->canClose = true;
    w->editing = true;
    w->onMouseMove(at(185, 8));
    w->editing = false;
    w->toggleMinimize();
    w->onMouseMove(at(w->bounds.x + 5, w->bounds.y + 5));
    EXPECT_EQ(str(canvas->hint), "");
}

// --- the platform-window flag -------------------------------------------------------------------------

TEST_F(WindowInput, AnExternalWindowsFrameNeitherPressesButtonsNorMoves) {
    GuiControl* holder = addControl(nullptr, "holder", 0, 0, 400, 300, deskProfile);
    GuiWindowCtrl* w = addWindow(holder, "w", 0, 0, 200, 150);
    // Set while the holder is still off the canvas; the assertion below confirms that the flag
    // holds once it is attached.
    w->setIsExternal(true);
    canvas->addObject(holder);
    ASSERT_TRUE(w->isexternal);
    // The close button, the maximise button, the title band and the right edge: points that act on
    // an ordinary window in the tests above.
    const Point2I presses[] = {{185, 8}, {165, 8}, {100, 10}, {197, 80}};
    for (const Point2I& p : presses) {
        w->onMouseDown(at(p.x, p.y));
        EXPECT_FALSE(w->closePressed || w->maximizePressed || w->minimizePressed);
        EXPECT_FALSE(w->dragging);
        EXPECT_EQ(w->resizeModeX, 0);
        w->onMouseUp(at(p.x, p.y));
        // Press and release were both on the close button in the first row, which would hide an
        // ordinary window.
        EXPECT_TRUE(w->visible);
    }
    canvas->hint = TString();
    w->onMouseMove(at(185, 8));
    EXPECT_EQ(str(canvas->hint), "");
}

// --- destroyOnHide through the close button ---------------------------------------------------------

TEST_F(WindowInput, AWindowReleasedByItsCloseButtonOutlivesTheInputEvent) {
    GuiWindowCtrl* under = addWindow(canvas, "under", 0, 0, 200, 150);
    GuiWindowCtrl* w = addWindow(canvas, "w", 0, 0, 200, 150);
    // Puts the focus inside the window about to go, so it has to be handed on to the window below.
    addChild(w, "field", 10, 30, 40, 20)->makeFirstResponder();
    write(w, "destroyOnHide", "1");
    // Follows the object without keeping it alive, and so shows when it has been given up.
    TVarHandle handle(w);
    // A second pointer also presses the close button and is still down when pointer 0 releases.
    // Its lock on the window must be cleared as well, not just that of the pointer which closed
    // it.
    gui_test::pointerTo(canvas, 185, 8, 1);
    gui_test::pointerButton(canvas, kButtonLeft, kActionMake, 1);
    press(185, 8);
    ASSERT_TRUE(w->closePressed);
    release(185, 8);
    // Gone from the tree at once; the window below is active and has the focus.
    EXPECT_EQ(handle.get(), nullptr);
    EXPECT_EQ(canvas->childCount(), 1);
    EXPECT_TRUE(under->isActiveWindow());
    EXPECT_EQ(canvas->firstresponder, under);
    for (int i = 0; i < canvas->pointerCount(); ++i) {
        EXPECT_EQ(canvas->pointerAt(i)->lockedControl, nullptr);
    }
    // Pointer 0 leaves the detached window before it goes; pointer 1's record still names it
    // when the tick deletes it. Their next events reach only what is still there.
    dragTo(300, 200);
    // The deferred deletion happens here, so any pointer state that still used the window
    // afterwards would touch freed memory.
    world.universe()->tick();
    // Pointer 1's release arrives after its window is deleted, and must not be delivered to it.
    gui_test::pointerButton(canvas, kButtonLeft, kActionBreak, 1);
    dragTo(60, 60);
    press(60, 60);
    release(60, 60);
    gui_test::pointerTo(canvas, 100, 100, 1);
    EXPECT_TRUE(under->visible);
}

}  // namespace
}  // namespace window_input_test
