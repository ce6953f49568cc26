// Input dispatch through processInputEvent: click counting, pointer motion, look mode, keys and
// Tab, hover under a pointer lock, the hover search, focus-change reports, the pointer limit and
// the panned button sound.
#include <gtest/gtest.h>

#include "gui/tests/GuiTestSupport.h"

namespace {

using gui_test::eventsMatching;

// Feeds input records to a canvas of 200 x 100 and reads the outcome from the event log, the
// pointer records and the focus owner. The universe's events are recorded too, since some input is
// reported there and not to a control. The expected positions in the tests rest on this canvas
// size.
class Dispatch : public gui_test::GuiFixture {
protected:
    Dispatch() {
        gui_test::recordEvents(world.universe(), "universe");
        canvas->resize({0, 0}, {200, 100});
    }

    // Like the two helpers below, returns the dispatch's own answer, which the tests read as
    // whether the input was handled.
    bool button(uint16_t code, uint8_t action, int pointer = 0) {
        return gui_test::pointerButton(canvas, code, action, pointer);
    }
    // Moves by a distance, where moveTo names the point to reach.
    bool motion(float dx, float dy, int pointer = 0) {
        return gui_test::pointerMotion(canvas, dx, dy, pointer);
    }
    bool key(uint16_t code, uint8_t action, uint8_t modifiers = 0) {
        return gui_test::keyRecord(canvas, code, action, modifiers);
    }
    void moveTo(int x, int y) { gui_test::pointerTo(canvas, x, y); }

    // A left press at a point, and the control it must reach (the only "onMouseDown").
    struct Press {
        const char* name;
        Point2I at;
        GuiControl* over;
    };
    // Counts the presses twice: one onMouseDown in the whole log and one under the expected name,
    // so a press that also reached a second control fails. The log is cleared after the move to
    // keep hover events out, and the button is released each time because a held press can lock
    // the pointer to its control.
    void expectPressesReach(const std::vector<Press>& presses) {
        for (const Press& press : presses) {
            SCOPED_TRACE(press.name);
            moveTo(press.at.x, press.at.y);
            gui_test::eventLog().clear();
            button(kButtonLeft, kActionMake);
            EXPECT_EQ(canvas->getPointer(0)->overControl, press.over);
            EXPECT_EQ(eventsMatching("onMouseDown").size(), 1u);
            EXPECT_EQ(eventsMatching(gui_test::str(press.over->name) + ":onMouseDown").size(), 1u);
            button(kButtonLeft, kActionBreak);
        }
    }

    GuiControlProfile* modal = addProfile("Modal");
};

// A second press counts as a double click only with the same button and within that button's
// limit: 500 ms still counts for the left and 501 does not, while the right has a much shorter
// limit, between 50 and 60 ms.
TEST_F(Dispatch, ClickCounts) {
    addControl(canvas, "target", 0, 0, 200, 100, modal);
    const struct {
        uint16_t first;
        uint16_t second;
        double gapMs;
        int secondCount;
    } cases[] = {{kButtonLeft, kButtonLeft, 500, 2},
                 {kButtonLeft, kButtonLeft, 501, 1},
                 {kButtonRight, kButtonRight, 50, 2},
                 {kButtonRight, kButtonRight, 60, 1},
                 {kButtonRight, kButtonLeft, 10, 1}};
    for (const auto& k : cases) {
        world.clock().advance(10);
        GuiCanvasPointer* record = canvas->getPointer(0);
        // A press of the other button first, so that each case starts at 1.
        button(k.first == kButtonLeft ? kButtonRight : kButtonLeft, kActionMake);
        button(k.first == kButtonLeft ? kButtonRight : kButtonLeft, kActionBreak);
        world.clock().advance(10);
        button(k.first, kActionMake);
        button(k.first, kActionBreak);
        EXPECT_EQ(record->clickCount, 1);
        // The clock stands still between a press and its release, so the gap is the same measured
        // from either.
        world.clock().advanceMilliseconds(k.gapMs);
        button(k.second, kActionMake);
        button(k.second, kActionBreak);
        EXPECT_EQ(record->clickCount, k.secondCount)
            << k.first << " then " << k.second << " after " << k.gapMs;
    }
}

// Positions are held within 0 to 199 across the canvas's width of 200: 10 - 15 stops at 0, and 0 +
// 210 stops at 199, the last column.
TEST_F(Dispatch, MotionStaysOnTheCanvas) {
    addControl(canvas, "target", 0, 0, 200, 100, modal);
    moveTo(10, 10);
    motion(-15, 0);
    EXPECT_EQ(canvas->getPointerPosition(0).x, 0);
    motion(210, 0);
    EXPECT_EQ(canvas->getPointerPosition(0).x, 199);
    moveTo(10, 10);
    gui_test::eventLog().clear();
    // A move of less than a pixel is handled, yet the position stays at 10 and no control hears of
    // it.
    EXPECT_TRUE(motion(0.4f, 0));
    EXPECT_EQ(canvas->getPointerPosition(0).x, 10);
    EXPECT_TRUE(gui_test::eventLog().empty());
}

// With the cursor hidden, motion goes to the universe as turning and is reported as not handled.
// The fractions are cut toward zero: 3.7 becomes 3, and -2.2 becomes -2, where rounding down would
// give -3.
TEST_F(Dispatch, LookModeRaisesYawAndPitch) {
    canvas->setCursorVisible(false);
    EXPECT_FALSE(motion(3.7f, -2.2f));
    EXPECT_EQ(eventsMatching("YawPitch"), std::vector<std::string>{"universe:onMouseYawPitch(3,-2)"});
}

TEST_F(Dispatch, KeysReachTheFocusOwnerWithModifiedValues) {
    GuiControlProfile* field = addProfile("Field", true, true);
    GuiControl* form = addControl(canvas, "form", 0, 0, 200, 100);
    GuiControl* a = addControl(form, "a", 0, 0, 50, 20, field);
    GuiControl* b = addControl(form, "b", 0, 30, 50, 20, field);
    GuiControl* c = addControl(form, "c", 0, 60, 50, 20, field);
    a->makeFirstResponder();
    gui_test::eventLog().clear();
    // The modifier 0x01 adds 256 to the key's value: 0x41 is 65, logged as 321. Key 16 with
    // modifier 0x02 is logged unchanged.
    key(0x41, kActionMake, 0x01);
    key(0x10, kActionMake, 0x02);
    EXPECT_EQ(eventsMatching("onKeyDown"),
              (std::vector<std::string>{"a:onKeyDown(321,\"\",0)", "a:onKeyDown(16,\"\",0)"}));

    // Tab walks the fields in the order they were added, a to b to c; with modifier 0x02 it goes
    // back from c to b.
    EXPECT_TRUE(key(9, kActionMake));
    EXPECT_EQ(canvas->firstresponder, b);
    EXPECT_TRUE(key(9, kActionMake));
    EXPECT_EQ(canvas->firstresponder, c);
    EXPECT_TRUE(key(9, kActionMake, 0x02));
    EXPECT_EQ(canvas->firstresponder, b);
    // Control+Tab goes to the accelerators.
    EXPECT_FALSE(key(9, kActionMake, 0x04));
    EXPECT_EQ(canvas->firstresponder, b);
    struct Accelerator : GuiControl {
        using GuiControl::GuiControl;
        // Takes Control+Tab only with exactly that modifier, so plain Tab and Tab with 0x02 would
        // still move the focus.
        bool acceleratorKeyDown(const GuiEvent& e) override { return e.keyCode == 9 && e.modifiers == 0x04; }
    };
    // The record that went unhandled a moment ago is now handled, which shows that the accelerator
    // got it; the focus stays on b both times.
    form->addObject(new Accelerator(TString("accelerator")));
    EXPECT_TRUE(key(9, kActionMake, 0x04));
    EXPECT_EQ(canvas->firstresponder, b);
    // A repeat is always handled.
    EXPECT_TRUE(key(0x41, kActionRepeat));
}

// Key 112 goes to the game although "target" has the focus. 111, just below the range, and 136,
// above it, do not, and without a game 112 goes unhandled too.
TEST_F(Dispatch, FunctionKeysGoToTheGame) {
    addControl(canvas, "target", 0, 0, 50, 50, modal)->makeFirstResponder();
    gui_test::Services::gameExists = true;
    EXPECT_TRUE(key(112, kActionMake));
    EXPECT_FALSE(key(111, kActionMake));
    EXPECT_FALSE(key(136, kActionMake));
    EXPECT_EQ(gui_test::Services::gameKeys, std::vector<int>{112});
    gui_test::Services::gameExists = false;
    EXPECT_FALSE(key(112, kActionMake));
}

// While a press holds the pointer, only the locked control hears leave and enter, even with the
// pointer over another one. The others get their turn after the release.
TEST_F(Dispatch, ALockedPointerLeavesAndEntersOnlyItsControl) {
    GuiControl* screen = addControl(canvas, "screen", 0, 0, 200, 100);
    GuiControl* mover = addControl(screen, "mover", 10, 10, 40, 40, modal);
    mover->canMove = true;
    mover->clipMove = false;
    GuiControl* other = addControl(screen, "other", 120, 10, 40, 40, modal);
    moveTo(20, 20);
    button(kButtonLeft, kActionMake);
    ASSERT_EQ(canvas->getPointer(0)->lockedControl, mover);
    gui_test::eventLog().clear();
    // Off the control (which follows the pointer only as far as it is dragged) and back on.
    mover->canMove = false;
    // Without this the control would go on following the pointer, which could then never leave it.
    mover->dragging = false;
    moveTo(140, 20);
    moveTo(20, 20);
    // At 140, 20 the pointer lies on "other", which spans x 120 to 159, yet only "mover" hears of
    // it.
    EXPECT_EQ(eventsMatching("onMouseLeave"), std::vector<std::string>{"mover:onMouseLeave(0,140,20,0,0)"});
    EXPECT_EQ(eventsMatching("onMouseEnter"), std::vector<std::string>{"mover:onMouseEnter(0,20,20,0,0)"});
    EXPECT_TRUE(eventsMatching("other:").empty());
    // Released over the other control: the locked one hears the release, then the other is entered.
    moveTo(140, 20);
    gui_test::eventLog().clear();
    button(kButtonLeft, kActionBreak);
    // The release has to come first in the log: it goes to the locked control at a point outside
    // that control, and "other" is entered only afterwards.
    EXPECT_EQ(gui_test::eventLog().front(), "mover:onMouseUp(0,140,20,0,0)");
    EXPECT_EQ(eventsMatching("other:onMouseEnter").size(), 1u);
    (void)other;
}

TEST_F(Dispatch, HoverTakesAnInactiveHitOnlyWithTheInputFlag) {
    // A dialog whose own hit search answers with an inactive control (as list rows may).
    struct Redirect : GuiControl {
        using GuiControl::GuiControl;
        // Ignores the point and answers with whatever the test has set, so the hover search can be
        // handed a control that is not even on the canvas.
        GuiControl* findHitControl(Point2I, int, int) override { return answer; }
        GuiControl* answer = nullptr;
    };
    GuiControl* lower = addControl(canvas, "lower", 0, 0, 100, 100, modal);
    auto* upper = new Redirect(TString("upper"));
    canvas->addObject(upper);
    GuiControl* inactive = addControl(nullptr, "inactive", 0, 0, 10, 10, modal);
    inactive->active = false;
    upper->answer = inactive;
    GuiEvent e;
    e.point = {50, 50};
    // Called directly with a point, so no pointer motion takes part in the result.
    canvas->updateHover(e);
    EXPECT_EQ(canvas->getPointer(0)->overControl, inactive);
    GuiControlProfile* passive = addProfile("Passive", false);
    // The same inactive control under a profile that takes no input: the hit is turned down, and
    // the search goes on to "lower" beneath.
    inactive->setProfile(passive);
    canvas->updateHover(e);
    EXPECT_EQ(canvas->getPointer(0)->overControl, lower);
    canvas->getPointer(0)->overControl = nullptr;
    // It was never given a parent, so the test deletes it.
    delete inactive;
}

// Top-level controls are asked only about points within their own bounds. Without that, a dialog
// that answers with itself when its search finds nothing would swallow presses anywhere on the
// canvas.
TEST_F(Dispatch, ATopLevelControlTakesOnlyPointsInsideIt) {
    GuiControl* screen = addControl(canvas, "screen", 0, 0, 200, 100, modal);
    GuiControl* field = addControl(screen, "field", 10, 10, 40, 40, modal);
    // Two small dialogs above the screen: one with a child, one without; each answers itself
    // when its own search finds nothing.
    GuiControl* panel = addControl(canvas, "panel", 100, 5, 95, 70, modal);
    // Positions are relative to the parent: 100 + 5 and 5 + 5 put this child at 105, 10 on the
    // canvas, so the press at 110, 15 hits it. The panel ends before x 195 and y 75, which leaves
    // 190, 70 inside it and 100, 90 on the bare screen.
    GuiControl* inPanel = addControl(panel, "inPanel", 5, 5, 20, 20, modal);
    GuiControl* badge = addControl(canvas, "badge", 60, 80, 20, 15, modal);
    expectPressesReach({
        {"on the screen's field, outside both dialogs", {20, 20}, field},
        {"on the bare screen", {100, 90}, screen},
        {"in the panel, on its child", {110, 15}, inPanel},
        {"in the panel, far from its child", {190, 70}, panel},
        {"on the badge", {65, 85}, badge},
        {"just left of the badge", {59, 85}, screen},
    });
}

TEST_F(Dispatch, APressGoesToTheTopmostWindowUnderThePointerOnly) {
    // The game view with a button in its corner (priority 2, as buttons are) inside a lower
    // window, and an upper window lying over the button's left half. The pointer's reach of 32
    // pixels finds the button from anywhere near it; only where no window covers the point may
    // it take the press.
    GuiControl* screen = addControl(canvas, "screen", 0, 0, 200, 100);
    GuiControl* lower = addControl(screen, "lower", 100, 40, 100, 60, modal);
    // On the canvas the button starts at 100 + 40 and 40 + 30, so it covers x 140 to 189 and y 70
    // to 89. "upper" ends before x 160, so a press at 150, 80 belongs to the window and one at
    // 170, 80 to the button.
    GuiControl* corner = addControl(lower, "corner", 40, 30, 50, 20, modal);
    // The priority lets the button win over its own window from a distance: 185, 50 lies on
    // "lower", 20 pixels above the button and within the reach of 32, and the button gets the
    // press.
    corner->areaclickpriority = 2;
    GuiControl* upper = addControl(screen, "upper", 0, 0, 160, 100, modal);
    GuiControl* field = addControl(upper, "field", 10, 10, 40, 20, modal);
    expectPressesReach({
        {"on the button, under the upper window", {150, 80}, upper},
        {"beside the button, in the upper window", {135, 60}, upper},
        {"on the upper window's child", {20, 15}, field},
        {"on the button's uncovered half", {170, 80}, corner},
        {"on the lower window, near the button", {185, 50}, corner},
    });
}

TEST_F(Dispatch, FocusChangesAreReportedInOrder) {
    // Focus hooks that log themselves.
    struct Logging : GuiControl {
        using GuiControl::GuiControl;
        // Logs before the base handler runs, so the entry marks the moment of the call and would
        // stand ahead of anything the base logs.
        void onLoseFirstResponder() override {
            gui_test::eventLog().push_back(gui_test::str(name) + ":lose");
            GuiControl::onLoseFirstResponder();
        }
        void onBecomeFirstResponder() override {
            gui_test::eventLog().push_back(gui_test::str(name) + ":become");
        }
    };
    // Built by hand because addControl returns plain controls; the profile and the parent
    // therefore have to be set here as well.
    auto* first = new Logging(TString("first"));
    auto* second = new Logging(TString("second"));
    first->setProfile(modal);
    second->setProfile(modal);
    canvas->addObject(first);
    canvas->addObject(second);
    first->makeFirstResponder();
    gui_test::eventLog().clear();
    second->makeFirstResponder();
    ASSERT_EQ(gui_test::eventLog().size(), 3u);
    // The new owner is the event's object parameter.
    EXPECT_EQ(gui_test::eventLog()[0].rfind("universe:onFirstResponderChanges(second", 0), 0u);
    // The universe hears of the change before either control does, and the old owner loses the
    // focus before the new one gets it. Of the universe's event only the beginning is compared,
    // which leaves its other parameters open.
    EXPECT_EQ(gui_test::eventLog()[1], "first:lose");
    EXPECT_EQ(gui_test::eventLog()[2], "second:become");
}

// Ids 0 to 7 each get a record. Id 8 is turned away for motion and for presses alike, and the
// count stays at 8.
TEST_F(Dispatch, ANinthPointerIsNotTracked) {
    addControl(canvas, "target", 0, 0, 200, 100, modal);
    for (int id = 0; id < 8; ++id) EXPECT_TRUE(motion(1, 1, id)) << id;
    EXPECT_FALSE(motion(1, 1, 8));
    EXPECT_FALSE(button(kButtonLeft, kActionMake, 8));
    EXPECT_EQ(canvas->pointerCount(), 8);
}

// The panning follows the event's x: 0 gives -0.80 for this control, while 300 and -300 go past
// the ends and are held at 1 and -1. Without an event the sound is played in the centre. The log
// shows five characters of each value, the sign included.
TEST_F(Dispatch, ButtonSoundsArePannedAndClamped) {
    GuiControl* c = addControl(canvas, "c", 0, 0, 100, 20, modal);
    GuiEvent e;
    e.point = {0, 5};
    c->playSound("click", &e);
    e.point = {300, 5};
    c->playSound("click", &e);
    e.point = {-300, 5};
    c->playSound("click", &e);
    c->playSound("click", nullptr);
    EXPECT_EQ(gui_test::Services::sounds,
              (std::vector<std::string>{"click@-0.80", "click@1.000", "click@-1.00", "click@center"}));
}

}  // namespace
