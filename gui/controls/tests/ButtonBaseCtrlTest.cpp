// The button base driven through a canvas with input records: presses that act only when
// released over the button, the pointer lock and the parent told of the press, editing drags,
// focus and the panned press and hover sounds, inactive buttons (their release lets go of the
// pointer), toggle and radio groups, Enter and Space, the arrow keys, accelerator keys, and the
// script entries.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "gui/GuiCanvas.h"
#include "gui/GuiControlProfile.h"
#include "gui/controls/GuiButtonBaseCtrl.h"
#include "gui/tests/GuiTestSupport.h"
#include "script/ScriptNative.h"
#include "script/TEventObject.h"
#include "script/TObjectCreator.h"
#include "script/TProperties.h"
#include "script/TScriptProperty.h"
#include "script/TScriptState.h"
#include "script/TScriptUniverse.h"
#include "vm/tests/InterpTestSupport.h"

namespace button_base_ctrl_test {
namespace {

using gui_test::eventsMatching;
using gui_test::Services;
using gui_test::str;

// The codes travel in GuiEvent::keyCode. Letters carry the value of the upper-case character
// whatever was typed, so kKeyO goes with both "o" and "O"; the typed character travels apart, in
// the event's text.
constexpr uint16_t kEnter = 13;
constexpr uint16_t kSpace = 32;
constexpr uint16_t kLeft = 37;
constexpr uint16_t kUp = 38;
constexpr uint16_t kRight = 39;
constexpr uint16_t kDown = 40;
constexpr uint16_t kKeyA = 65;
constexpr uint16_t kKeyB = 66;
constexpr uint16_t kKeyK = 75;
constexpr uint16_t kKeyO = 79;
constexpr uint16_t kKeyV = 86;

// A parent that counts the presses its children report and answers the keys passed up to it.
class RecordingParent : public GuiControl {
public:
    explicit RecordingParent(const char* name) : GuiControl(TString(name)) {}
    // The press is counted first and then handed to GuiControl, so the usual handling of a child's
    // press still runs.
    void childMouseDown(const GuiEvent& event) override {
        ++childPresses;
        GuiControl::childMouseDown(event);
    }
    // GuiControl's own handler is not called: the key stops here, and `answer` alone decides
    // whether it counts as taken. keysDown therefore lists exactly the keys a button passed up
    // instead of handling itself.
    bool onKeyDown(const GuiEvent& event) override {
        keysDown.push_back(event.keyCode);
        return answer;
    }
    bool onKeyUp(const GuiEvent& event) override {
        keysUp.push_back(event.keyCode);
        return answer;
    }
    // Nothing here resets the counter or the two lists. A test that checks several cases has to
    // clear the lists between them.
    int childPresses = 0;
    std::vector<int> keysDown;
    std::vector<int> keysUp;
    bool answer = false;
};

// Records "label:onAction checked=0|1" with the button's state when the event is raised.
class ActionCatcher : public TEventObject {
public:
    // Keeps a plain pointer to the button and reads it on each event, so the button has to outlive
    // the catcher's last event.
    ActionCatcher(GuiButtonBaseCtrl* button, std::string label) : button_(button), label_(std::move(label)) {}
    // The flag is read while the event is being raised, not afterwards. That shows whether a
    // toggle has already flipped when scripts hear of the action.
    void dispatchEvent(const TString& eventName, TKelnoVar*) override {
        if (eventName != "onAction") return;
        gui_test::eventLog().push_back(label_ + ":onAction checked=" + (button_->checked ? "1" : "0"));
    }
    // Says yes for every event name and leaves the filtering to dispatchEvent, which drops all but
    // onAction.
    bool hasCatchersFor(const TString&) const override { return true; }

private:
    GuiButtonBaseCtrl* button_;
    std::string label_;
};

// A 200 x 100 canvas filled by one recording parent at (0, 0), so a button's bounds under
// `content` are also its canvas coordinates. The parent is attached at once, and buttons added to
// it wake on being added.
class ButtonBase : public gui_test::GuiFixture {
protected:
    ButtonBase() {
        canvas->resize({0, 0}, {200, 100});
        profile = addProfile("ButtonProfile", true, true);
        // Two different names let the sound log tell a press ("down@pan") from a hover
        // ("over@pan").
        profile->soundButtonDown = "down";
        profile->soundButtonOver = "over";
        // Waking would hand it the focus; the tests give the focus themselves.
        profile->focusOnShow = false;
        content = new RecordingParent("content");
        content->bounds = {0, 0, 200, 100};
        content->clientBounds = {0, 0, 200, 100};
        canvas->addObject(content);
    }

    // A button at (x, y, w, h) under parent (none: unattached), events recorded under its name.
    GuiButtonBaseCtrl* addButton(GuiControl* parent, const char* name, RectI at, GuiControlProfile* p,
                                 int32_t type = GuiButtonBaseCtrl::PushButton, int32_t group = -1) {
        // Profile, type, group and event recording are all in place before addObject, because
        // attaching to an awake parent wakes the button. Without a parent the caller keeps
        // ownership and has to delete the button.
        auto* button = new GuiButtonBaseCtrl(TString(name));
        button->bounds = at;
        button->clientBounds = {0, 0, at.width, at.height};
        if (p) button->setProfile(p);
        button->buttonType = type;
        button->groupNum = group;
        gui_test::recordEvents(button, name);
        if (parent) parent->addObject(button);
        return button;
    }
    void catchActions(GuiButtonBaseCtrl* button, const char* label) {
        // The event object already in the slot is deleted before the pointer is overwritten, or it
        // would leak. From here on the button's events reach the ActionCatcher in its place.
        delete button->scriptState->eventObject;
        button->scriptState->eventObject = new ActionCatcher(button, label);
    }

    // --- input records through the canvas --------------------------------------------------------
    void press() { gui_test::pointerButton(canvas, kButtonLeft, kActionMake); }
    void release() { gui_test::pointerButton(canvas, kButtonLeft, kActionBreak); }
    void moveTo(int x, int y) { gui_test::pointerTo(canvas, x, y); }
    // The move comes first because a press record carries no position here: it lands wherever the
    // pointer was last put.
    void clickAt(int x, int y) {
        moveTo(x, y);
        press();
        release();
    }
    // Returns the canvas's answer, that is, whether the key was taken. Accelerators are matched on
    // `text`, so a test of them has to pass the typed character as well as the code.
    bool key(uint16_t code, uint8_t action, uint8_t modifiers = 0, const char* text = "") {
        return gui_test::keyRecord(canvas, code, action, modifiers, TString(text));
    }
    GuiControl* lockedControl() { return canvas->getPointer(0)->lockedControl; }

    // For calling a handler directly, past the canvas and its choice of target.
    static GuiEvent keyEvent(int32_t code, uint8_t modifiers = 0, const char* text = "") {
        GuiEvent event;
        event.keyCode = code;
        event.modifiers = modifiers;
        event.text = TString(text);
        return event;
    }
    static GuiEvent pointerEvent(int x, int y) {
        GuiEvent event;
        event.point = {x, y};
        return event;
    }

    // Counts over the whole log since it was last cleared, so a second action on the same button
    // makes it 2 unless the test clears the log in between.
    static size_t actions(const char* label) {
        return eventsMatching(std::string(label) + ":onAction").size();
    }

    GuiControlProfile* profile = nullptr;
    RecordingParent* content = nullptr;
};

// --- the class -----------------------------------------------------------------------------------

TEST_F(ButtonBase, ItsScriptClassHasNoCreatorAndTheDefaults) {
    // The empty name selects the default constructor and "ok" the naming one; both must leave the
    // same defaults.
    for (const char* name : {"", "ok"}) {
        SCOPED_TRACE(name);
        auto* button = *name ? new GuiButtonBaseCtrl(TString(name)) : new GuiButtonBaseCtrl();
        EXPECT_EQ(str(button->name), name);
        EXPECT_EQ(button->classTable, GuiButtonBaseCtrl::table());
        EXPECT_EQ(str(button->getObjectType()), "GuiButtonBaseCtrl");
        EXPECT_EQ(str(button->text), "");
        EXPECT_FALSE(button->pressed);
        EXPECT_FALSE(button->checked);
        EXPECT_EQ(button->buttonType, GuiButtonBaseCtrl::PushButton);
        EXPECT_EQ(button->groupNum, -1);
        // Preferred by the hit test when a touch lands near several controls.
        EXPECT_EQ(button->areaclickpriority, 2);
        delete button;
    }
    TProperties* table = GuiButtonBaseCtrl::table();
    EXPECT_EQ(TProperties::find(TString("GuiButtonBaseCtrl")), table);
    EXPECT_EQ(str(table->parentName), "GuiControl");
    // The table is registered for lookup but no creator is, so scripts can use such a button and
    // cannot make one.
    EXPECT_EQ(TObjectCreator::find(TString("GuiButtonBaseCtrl")), nullptr);
    // The inherited entries are there too.
    EXPECT_NE(table->findProperty(TString("extent")), nullptr);
}

// --- pointer -------------------------------------------------------------------------------------

TEST_F(ButtonBase, OnlyAReleaseOverTheButtonActs) {
    // Steps: "press", "off" (far from the button), "on" (back over it), "release"; the held state
    // after each step, and the actions at the end.
    const struct {
        const char* name;
        std::vector<const char*> steps;
        // One entry for each step: the loop indexes this list with the step's number, so both
        // lists must have the same length.
        std::vector<bool> held;
        size_t actions;
    } cases[] = {
        {"a click", {"press", "release"}, {true, false}, 1},
        {"off and released outside", {"press", "off", "release"}, {true, false, false}, 0},
        {"off and back on", {"press", "off", "on", "release"}, {true, false, true, false}, 1},
        {"off, on and off again",
         {"press", "off", "on", "off", "release"},
         {true, false, true, false, false},
         0},
        {"moved within the button", {"press", "on", "release"}, {true, true, false}, 1},
    };
    // Covers x 20 to 80 and y 20 to 50, so (40, 30) and (45, 30) are on it and (180, 90) is off.
    // All cases share it, so each must end with the button up and the pointer free.
    GuiButtonBaseCtrl* ok = addButton(content, "ok", {20, 20, 60, 30}, profile);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        gui_test::eventLog().clear();
        // The previous case may have ended at (180, 90); the press has to start over the button
        // again.
        moveTo(40, 30);
        for (size_t i = 0; i < c.steps.size(); ++i) {
            const std::string step = c.steps[i];
            if (step == "press") press();
            if (step == "release") release();
            if (step == "off") moveTo(180, 90);
            // Back over the button, or on within it.
            if (step == "on") moveTo(canvas->getPointerPosition(0).x == 40 ? 45 : 40, 30);
            EXPECT_EQ(ok->pressed, c.held[i]) << "after step " << i << " (" << step << ")";
            // Moving off lets the button up but keeps the lock. That is how the button hears of
            // the pointer coming back and is held again; the release is what frees the lock, over
            // the button or not.
            EXPECT_EQ(lockedControl(), step == "release" ? nullptr : ok) << step;
        }
        EXPECT_EQ(actions("ok"), c.actions);
        EXPECT_EQ(lockedControl(), nullptr);
    }
}

TEST_F(ButtonBase, APressLocksHoldsTellsTheParentAndNeverDrags) {
    GuiButtonBaseCtrl* ok = addButton(content, "ok", {20, 20, 60, 30}, profile);
    // Even a movable button is not dragged by its press.
    ok->canMove = true;
    // The pointer enters before `dirty` is cleared, so the repaint checked below can come from the
    // press alone.
    moveTo(40, 30);
    ok->dirty = false;
    press();
    EXPECT_TRUE(ok->pressed);
    EXPECT_TRUE(ok->dirty);
    EXPECT_EQ(lockedControl(), ok);
    EXPECT_TRUE(ok->isMouseLocked(0));
    EXPECT_EQ(content->childPresses, 1);
    EXPECT_FALSE(ok->dragging);
    EXPECT_TRUE(eventsMatching("onStartDrag").empty());
    // A move of (20, 5) while held. A drag would shift the bounds by as much; the button must stay
    // at (20, 20). The pointer is still within the button, so the release acts.
    moveTo(60, 35);
    EXPECT_EQ(ok->bounds.x, 20);
    EXPECT_EQ(ok->bounds.y, 20);
    release();
    EXPECT_EQ(actions("ok"), 1u);
    EXPECT_FALSE(ok->isMouseLocked(0));
}

TEST_F(ButtonBase, EditingLetsTheBaseHandlerDrag) {
    GuiButtonBaseCtrl* ok = addButton(content, "ok", {20, 20, 60, 30}, profile);
    // With `editing` set the button leaves the press to the base handler: it locks and drags like
    // a plain control and is never held. canMove is needed too for the drag.
    ok->editing = true;
    ok->canMove = true;
    // This move enters the button and plays the hover sound at x = 40: 0.8 * (2 * 40 / 200 - 1) =
    // -0.48, the one sound expected at the end.
    moveTo(40, 30);
    press();
    EXPECT_FALSE(ok->pressed);
    EXPECT_TRUE(ok->dragging);
    EXPECT_EQ(eventsMatching("ok:onStartDrag").size(), 1u);
    EXPECT_EQ(lockedControl(), ok);
    // The base handler also tells the parent.
    EXPECT_EQ(content->childPresses, 1);
    // The pointer goes from (40, 30) to (60, 35), a shift of (20, 5), so the button's corner goes
    // from (20, 20) to (40, 25).
    moveTo(60, 35);
    EXPECT_EQ(ok->bounds.x, 40);
    EXPECT_EQ(ok->bounds.y, 25);
    release();
    EXPECT_FALSE(ok->dragging);
    EXPECT_EQ(lockedControl(), nullptr);
    // The release happens over the button, yet nothing acts, since the press never held it.
    EXPECT_EQ(actions("ok"), 0u);
    // Only the hover sound: the press is the editor's.
    EXPECT_EQ(Services::sounds, std::vector<std::string>{"over@-0.48"});
}

TEST_F(ButtonBase, APressTakesTheFocusOnlyWhenTheProfileAsks) {
    GuiControlProfile* focusing = addProfile("FocusingProfile");
    focusing->canKeyFocus = true;
    // Were it focused on waking, the button would hold the focus before any click, and the check
    // after the first click would fail.
    focusing->focusOnShow = false;
    addButton(content, "plain", {20, 20, 60, 30}, profile);
    GuiButtonBaseCtrl* taking = addButton(content, "taking", {120, 20, 60, 30}, focusing);
    clickAt(40, 30);
    EXPECT_EQ(canvas->firstresponder, nullptr);
    clickAt(140, 30);
    EXPECT_EQ(canvas->firstresponder, taking);
    // A press of the other keeps the focus where it is.
    clickAt(40, 30);
    EXPECT_EQ(canvas->firstresponder, taking);
    // Taking the focus and acting are separate: "plain" acts on both of its clicks without ever
    // becoming the first responder.
    EXPECT_EQ(actions("plain"), 2u);
    EXPECT_EQ(actions("taking"), 1u);
}

TEST_F(ButtonBase, SoundsArePannedByThePointerAcrossTheCanvas) {
    // The pan is 0.8 * (2x / canvas width - 1) at the pointer's canvas x; panned across the
    // button instead, every press here would ask for full right or left.
    addButton(content, "right", {140, 40, 50, 20}, profile);
    addButton(content, "left", {10, 40, 50, 20}, profile);
    // On the 200 wide canvas x = 150 gives 0.8 * (300 / 200 - 1) = 0.4, and x = 50 further down
    // gives -0.4. The log keeps five characters of the pan, sign included, hence "0.400" but
    // "-0.40".
    moveTo(150, 50);
    EXPECT_EQ(Services::sounds, std::vector<std::string>{"over@0.400"});
    press();
    release();
    EXPECT_EQ(Services::sounds, (std::vector<std::string>{"over@0.400", "down@0.400"}));
    Services::sounds.clear();
    moveTo(50, 50);
    press();
    release();
    EXPECT_EQ(Services::sounds, (std::vector<std::string>{"over@-0.40", "down@-0.40"}));
    EXPECT_EQ(actions("right"), 1u);
    EXPECT_EQ(actions("left"), 1u);
}

// The steps form one sequence, each starting from the state the last one left: "entering again"
// needs the leaving before it, and "back on while held" needs the press. Reordering them changes
// the expected sounds.
TEST_F(ButtonBase, EnteringAnActiveButtonPlaysTheHoverSound) {
    GuiButtonBaseCtrl* ok = addButton(content, "ok", {20, 20, 60, 30}, profile);
    // Steps and the sounds they add.
    const struct {
        const char* name;
        std::function<void()> step;
        std::vector<std::string> sounds;
    } steps[] = {
        {"entering", [&] { moveTo(50, 35); }, {"over@-0.40"}},
        {"moving within", [&] { moveTo(52, 36); }, {}},
        {"leaving", [&] { moveTo(180, 90); }, {}},
        {"entering again", [&] { moveTo(50, 35); }, {"over@-0.40"}},
        {"a press", [&] { press(); }, {"down@-0.40"}},
        {"off while held", [&] { moveTo(180, 90); }, {}},
        // Back on under the lock: held again, no hover sound.
        {"back on while held", [&] { moveTo(50, 35); }, {}},
        {"the release", [&] { release(); }, {}},
        {"an inactive button entered",
         [&] {
             ok->setActive(false);
             // Called directly because the pointer is already over the button, so another move
             // there would not be an entry.
             ok->onMouseEnter(pointerEvent(50, 35));
         },
         {}},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.name);
        Services::sounds.clear();
        s.step();
        EXPECT_EQ(Services::sounds, s.sounds);
    }
    // The release came after the pointer left and returned while held, and it still counts as one
    // click.
    EXPECT_EQ(actions("ok"), 1u);
}

// Sounds and focus are settings of the profile, so every handler has to cope with a null one.
// Pressing, locking, telling the parent and acting must work without it.
TEST_F(ButtonBase, WithoutAProfileItPressesAndActsSilentlyAndTakesNoFocus) {
    GuiButtonBaseCtrl* bare = addButton(content, "bare", {20, 20, 60, 30}, nullptr);
    ASSERT_TRUE(bare->awake);
    ASSERT_EQ(bare->getProfile(), nullptr);
    // The canvas's hit test passes over controls without a profile: the handlers are called
    // as the canvas would.
    moveTo(40, 30);
    bare->onMouseEnter(pointerEvent(40, 30));
    bare->onMouseDown(pointerEvent(40, 30));
    EXPECT_TRUE(bare->pressed);
    // The canvas did not route this press, so the lock shows that the button's own handler takes
    // the pointer.
    EXPECT_EQ(lockedControl(), bare);
    EXPECT_EQ(content->childPresses, 1);
    EXPECT_EQ(canvas->firstresponder, nullptr);
    bare->onMouseUp(pointerEvent(40, 30));
    EXPECT_FALSE(bare->pressed);
    EXPECT_EQ(lockedControl(), nullptr);
    EXPECT_EQ(actions("bare"), 1u);

    EXPECT_TRUE(bare->onKeyDown(keyEvent(kEnter)));
    EXPECT_TRUE(bare->pressed);
    EXPECT_TRUE(bare->onKeyUp(keyEvent(kEnter)));
    // The log was not cleared after the click, so this is the click plus the Enter key.
    EXPECT_EQ(actions("bare"), 2u);
    EXPECT_TRUE(Services::sounds.empty());
}

TEST_F(ButtonBase, AnInactiveButtonIgnoresPressesSwallowsKeysAndNeverActs) {
    GuiButtonBaseCtrl* off =
        addButton(content, "off", {20, 20, 60, 30}, profile, GuiButtonBaseCtrl::ToggleButton);
    // The profile now allows the focus, so the missing focus below is due to the button being
    // inactive and not to its profile.
    profile->canKeyFocus = true;
    off->setActive(false);
    moveTo(40, 30);
    Services::sounds.clear();
    off->onMouseDown(pointerEvent(40, 30));
    EXPECT_FALSE(off->pressed);
    EXPECT_EQ(lockedControl(), nullptr);
    EXPECT_EQ(content->childPresses, 0);
    EXPECT_EQ(canvas->firstresponder, nullptr);
    // Enter and Space, which would press an active button, an arrow, and a letter. All are
    // answered with true and none reaches the parent, whereas an active button passes the arrow
    // and the letter up.
    for (const int32_t code : {int32_t(kEnter), int32_t(kSpace), int32_t(kRight), int32_t(kKeyA)}) {
        EXPECT_TRUE(off->onKeyDown(keyEvent(code))) << code;
        EXPECT_FALSE(off->pressed) << code;
        EXPECT_TRUE(off->onKeyUp(keyEvent(code))) << code;
    }
    EXPECT_TRUE(content->keysDown.empty());
    EXPECT_TRUE(content->keysUp.empty());
    // Called without any press: onAction itself refuses while the button is inactive, so code that
    // calls it directly cannot flip the toggle or raise the event.
    off->onAction();
    EXPECT_FALSE(off->checked);
    EXPECT_EQ(actions("off"), 0u);
    EXPECT_TRUE(Services::sounds.empty());
}

TEST_F(ButtonBase, AnInactiveButtonsReleaseLetsGoOfThePointer) {
    // Made inactive while held, the button must not keep the pointer: the next press goes to
    // the control under it, not to the dead button. Its release acts on nothing else.
    for (const bool editing : {false, true}) {
        SCOPED_TRACE(editing ? "editing" : "pressed");
        gui_test::eventLog().clear();
        // Added before the button and as large as `content`, so it lies underneath and is what the
        // pointer finds once the button no longer takes presses. It has a profile because the hit
        // test passes over controls without one.
        addControl(content, "behind", 0, 0, 200, 100, profile);
        GuiButtonBaseCtrl* ok =
            addButton(content, "ok", {20, 20, 60, 30}, profile, GuiButtonBaseCtrl::ToggleButton);
        ok->editing = editing;
        ok->canMove = editing;
        moveTo(40, 30);
        press();
        ASSERT_EQ(lockedControl(), ok);
        // A normal press holds the button; an editing press locks the pointer without holding it.
        // Both locks must be let go by the release.
        EXPECT_EQ(ok->pressed, !editing);
        ok->setActive(false);
        release();
        EXPECT_EQ(lockedControl(), nullptr);
        EXPECT_EQ(ok->pressed, !editing) << "no state change";
        EXPECT_FALSE(ok->checked);
        EXPECT_EQ(actions("ok"), 0u);
        // The pointer has not moved and is still over the inactive button. With the lock gone the
        // press goes to "behind", while the single onMouseDown of "ok" is the one from before it
        // was switched off.
        press();
        EXPECT_EQ(eventsMatching("behind:onMouseDown").size(), 1u);
        EXPECT_EQ(eventsMatching("ok:onMouseDown").size(), 1u);
        release();
        EXPECT_EQ(lockedControl(), nullptr);
        // Empties the parent so that the second round starts with a fresh "behind" and a fresh
        // button.
        content->clearControls();
    }
}

// --- toggle and radio groups ---------------------------------------------------------------------

TEST_F(ButtonBase, AToggleFlipsOnEachActionBeforeRaisingIt) {
    GuiButtonBaseCtrl* t =
        addButton(content, "t", {20, 20, 60, 30}, profile, GuiButtonBaseCtrl::ToggleButton);
    // The ordinary recorder does not show the checked state, so it is replaced by the catcher that
    // does.
    catchActions(t, "t");
    gui_test::eventLog().clear();
    clickAt(40, 30);
    clickAt(41, 30);
    EXPECT_TRUE(t->onKeyDown(keyEvent(kSpace)));
    EXPECT_TRUE(t->onKeyUp(keyEvent(kSpace)));
    // Starting unchecked, the click, the click and the Space give 1, 0, 1. Each entry shows the
    // new state, so the flip comes before the event; the other order would log 0, 1, 0.
    EXPECT_EQ(gui_test::eventLog(), (std::vector<std::string>{"t:onAction checked=1", "t:onAction checked=0",
                                                              "t:onAction checked=1"}));
}

TEST_F(ButtonBase, ActivatingARadioUnchecksItsGroupUnderTheSameParentOnly) {
    using B = GuiButtonBaseCtrl;
    GuiControl* p = addControl(content, "p", 0, 0, 200, 50);
    GuiControl* q = addControl(content, "q", 0, 50, 200, 50);
    struct Member {
        const char* name;
        GuiControl* parent;
        int32_t type;
        int32_t group;
        bool checkedAfter;
        GuiButtonBaseCtrl* button = nullptr;
    };
    // r1 and r2 share the type, group and parent of r3 and are unchecked. Each other row differs
    // in one thing that must protect it: toggle3 and push3 in type, r4 and rNone in group, rq in
    // parent.
    std::vector<Member> members = {
        {"r1", p, B::RadioButton, 3, false},    {"r2", p, B::RadioButton, 3, false},
        {"r3", p, B::RadioButton, 3, true},     {"toggle3", p, B::ToggleButton, 3, true},
        {"push3", p, B::PushButton, 3, true},   {"r4", p, B::RadioButton, 4, true},
        {"rNone", p, B::RadioButton, -1, true}, {"rq", q, B::RadioButton, 3, true},
    };
    for (size_t i = 0; i < members.size(); ++i) {
        Member& m = members[i];
        // Buttons stand 24 apart and are 20 wide, so r3, at index 2, covers x 48 to 68. The click
        // at x = 58 hits it; moving a row in the table breaks both that and members[2] below.
        m.button = addButton(m.parent, m.name, {int(i) * 24, 5, 20, 20}, profile, m.type, m.group);
        // Every one checked except the one activated.
        m.button->checked = std::string(m.name) != "r3";
    }
    // A plain sibling takes the message and ignores it.
    addControl(p, "plain", 0, 30, 10, 10);
    GuiButtonBaseCtrl* r3 = members[2].button;
    // Attaching and waking may have marked the buttons, so the flags are cleared before the click.
    for (const Member& m : members) m.button->dirty = false;

    clickAt(2 * 24 + 10, 15);
    EXPECT_EQ(gui_test::eventsMatching("onAction"), std::vector<std::string>{"r3:onAction()"});
    for (const Member& m : members) {
        EXPECT_EQ(m.button->checked, m.checkedAfter) << m.name;
        // Only what changed or acted asks for a repaint.
        EXPECT_EQ(m.button->dirty,
                  std::string(m.name) == "r1" || std::string(m.name) == "r2" || m.button == r3)
            << m.name;
    }

    // Activating the checked radio keeps it checked and still acts.
    gui_test::eventLog().clear();
    // Unlike a toggle, a radio is set on each action and not flipped, so a second click cannot
    // leave the group without a checked member.
    clickAt(2 * 24 + 12, 15);
    EXPECT_TRUE(r3->checked);
    EXPECT_EQ(gui_test::eventsMatching("onAction"), std::vector<std::string>{"r3:onAction()"});
}

TEST_F(ButtonBase, RadiosKeepingGroupMinusOneFormOneGroup) {
    using B = GuiButtonBaseCtrl;
    GuiButtonBaseCtrl* a = addButton(content, "a", {0, 0, 20, 20}, profile, B::RadioButton);
    GuiButtonBaseCtrl* b = addButton(content, "b", {30, 0, 20, 20}, profile, B::RadioButton);
    GuiButtonBaseCtrl* c = addButton(content, "c", {60, 0, 20, 20}, profile, B::RadioButton);
    GuiButtonBaseCtrl* zero = addButton(content, "zero", {90, 0, 20, 20}, profile, B::RadioButton, 0);
    // Writing the field directly bypasses the group rule, which is how several radios of one group
    // can start out checked.
    a->checked = b->checked = zero->checked = true;
    // -1 is compared like any other group number and does not mean "no group": a and b are
    // unchecked by c, while the radio in group 0 is left alone.
    c->onAction();
    EXPECT_FALSE(a->checked);
    EXPECT_FALSE(b->checked);
    EXPECT_TRUE(c->checked);
    EXPECT_TRUE(zero->checked);
    // Without a parent nobody is told, and the radio still checks itself.
    GuiButtonBaseCtrl* alone = addButton(nullptr, "alone", {0, 0, 20, 20}, profile, B::RadioButton);
    alone->onAction();
    EXPECT_TRUE(alone->checked);
    EXPECT_EQ(actions("alone"), 1u);
    // Never attached, so no parent will delete it.
    delete alone;
}

// --- script entries ------------------------------------------------------------------------------

TEST_F(ButtonBase, TheEntriesReadAndWriteTheButton) {
    using B = GuiButtonBaseCtrl;
    GuiButtonBaseCtrl* a = addButton(content, "a", {0, 0, 20, 20}, profile, B::RadioButton, 3);
    GuiButtonBaseCtrl* b = addButton(content, "b", {30, 0, 20, 20}, profile, B::RadioButton, 3);
    TProperties* table = a->classTable;
    // The entries come from the class table and not from the button; each read or write names the
    // button it works on.
    TScriptProperty* type = table->findProperty(TString("buttonType"));
    TScriptProperty* checked = table->findProperty(TString("checked"));
    TScriptProperty* group = table->findProperty(TString("groupNum"));
    TScriptProperty* text = table->findProperty(TString("text"));
    ASSERT_TRUE(type && checked && group && text);

    // "buttonType": exact names only; the others leave the type; no repaint.
    const struct {
        const char* written;
        int32_t type;
        const char* read;
    } names[] = {
        {"ToggleButton", B::ToggleButton, "ToggleButton"},
        {"togglebutton", B::ToggleButton, "ToggleButton"},
        {"PushButton", B::PushButton, "PushButton"},
        {"RADIOBUTTON", B::PushButton, "PushButton"},
        {"RadioButton", B::RadioButton, "RadioButton"},
        {"Radio", B::RadioButton, "RadioButton"},
        {"", B::RadioButton, "RadioButton"},
        {"2", B::RadioButton, "RadioButton"},
        {" PushButton", B::RadioButton, "RadioButton"},
    };
    // The rows depend on their order, because a refused name keeps the type of the row before:
    // "RADIOBUTTON" leaves PushButton, and "2" leaves RadioButton. Case, spaces and numbers are
    // not forgiven.
    for (const auto& n : names) {
        a->dirty = false;
        type->writeString(a, TString(n.written));
        EXPECT_EQ(a->buttonType, n.type) << n.written;
        EXPECT_EQ(str(type->readString(a)), n.read) << n.written;
        EXPECT_FALSE(a->dirty) << n.written;
    }

    // "checked" true leaves the group's other radio checked; it marks the button dirty.
    b->checked = true;
    a->dirty = false;
    // Setting the entry changes this button alone. The group is enforced when a radio acts, so a
    // script that checks one by hand has to uncheck the others itself.
    checked->writeFloat(a, 1);
    EXPECT_TRUE(a->checked);
    EXPECT_TRUE(b->checked);
    EXPECT_TRUE(a->dirty);
    EXPECT_EQ(checked->readFloat(a), 1.0);
    a->dirty = false;
    checked->writeFloat(a, 0);
    EXPECT_FALSE(a->checked);
    EXPECT_TRUE(b->checked);
    EXPECT_TRUE(a->dirty);

    group->writeFloat(a, 7);
    EXPECT_EQ(a->groupNum, 7);
    EXPECT_EQ(group->readFloat(a), 7.0);

    // "text" and the methods store without a repaint.
    a->dirty = false;
    // The "&" is kept in the stored text and read back with it; it is interpreted when accelerator
    // keys are matched.
    text->writeString(a, TString("&Ok"));
    EXPECT_EQ(str(a->text), "&Ok");
    EXPECT_FALSE(a->dirty);
    TScriptProperty* setText = table->findProperty(TString("setText"));
    TScriptProperty* getText = table->findProperty(TString("getText"));
    ASSERT_TRUE(setText && setText->function && getText && getText->function);
    // A native method gets its receiver as the first argument and the script's arguments after it.
    std::vector<TNativeValue> args = {TNativeValue::ofObject(a), TNativeValue::ofText(TString("Sa&ve"))};
    setText->function(args);
    EXPECT_EQ(str(a->getText()), "Sa&ve");
    EXPECT_FALSE(a->dirty);
    std::vector<TNativeValue> self = {TNativeValue::ofObject(a)};
    EXPECT_EQ(str(getText->function(self).asText()), "Sa&ve");
    EXPECT_EQ(str(text->readString(a)), "Sa&ve");
    // Wrong receivers give the safe answers.
    std::vector<TNativeValue> none = {TNativeValue::ofObject(content)};
    EXPECT_EQ(str(getText->function(none).asText()), "");
    std::vector<TNativeValue> empty;
    EXPECT_EQ(str(getText->function(empty).asText()), "");
    // Here both the receiver is wrong and the text argument is missing. There is no result to
    // compare; the call just has to return.
    setText->function(none);
}

// --- keys ----------------------------------------------------------------------------------------

TEST_F(ButtonBase, EnterSpaceAndTheAcceleratorHoldTheFocusedButton) {
    // A key down and a key up through the canvas to the focused button "&Ok".
    struct Key {
        uint16_t code;
        uint8_t modifiers;
        const char* text;
    };
    // `held` is the state after the key down, `actions` and `sound` are totals after the key up,
    // and the two lists are the keys that went on to the parent.
    const struct {
        const char* name;
        Key down;
        Key up;
        bool held;
        size_t actions;
        bool sound;
        std::vector<int> parentDown;
        std::vector<int> parentUp;
    } cases[] = {
        {"Enter", {kEnter, 0, "\r"}, {kEnter, 0, "\r"}, true, 1, true, {}, {}},
        {"Space", {kSpace, 0, " "}, {kSpace, 0, " "}, true, 1, true, {}, {}},
        {"Enter with Shift goes to the base",
         {kEnter, kModShift, "\r"},
         {kEnter, kModShift, "\r"},
         false,
         0,
         false,
         {kEnter},
         {kEnter}},
        {"Space with Ctrl goes to the base",
         {kSpace, kModControl, " "},
         {kSpace, 0, " "},
         false,
         0,
         false,
         {kSpace},
         {kSpace}},
        {"Enter released with Shift cancels",
         {kEnter, 0, "\r"},
         {kEnter, kModShift, "\r"},
         true,
         0,
         true,
         {},
         {kEnter}},
        {"Enter held, another key released cancels",
         {kEnter, 0, "\r"},
         {kKeyA, 0, "a"},
         true,
         0,
         true,
         {},
         {kKeyA}},
        {"Enter held, Space released acts", {kEnter, 0, "\r"}, {kSpace, 0, " "}, true, 1, true, {}, {}},
        {"the accelerator", {kKeyO, 0, "o"}, {kKeyO, 0, "o"}, true, 1, false, {kKeyO}, {}},
        {"the accelerator released with Alt cancels",
         {kKeyO, 0, "o"},
         {kKeyO, kModAlt, "o"},
         true,
         0,
         false,
         {kKeyO},
         {kKeyO}},
    };
    GuiButtonBaseCtrl* ok = addButton(content, "ok", {20, 20, 60, 30}, profile);
    ok->text = "&Ok";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The focus is given anew for each case, so the keys go to the button first whatever the
        // last case did.
        ok->makeFirstResponder();
        ASSERT_EQ(canvas->firstresponder, ok);
        gui_test::eventLog().clear();
        Services::sounds.clear();
        content->keysDown.clear();
        content->keysUp.clear();
        // Enter and Space are handled by the button and never reach the parent. The "o" is first
        // passed up, where the parent refuses it, and still holds the button by its accelerator;
        // this way of holding plays no sound.
        key(c.down.code, kActionMake, c.down.modifiers, c.down.text);
        EXPECT_EQ(ok->pressed, c.held);
        key(c.up.code, kActionBreak, c.up.modifiers, c.up.text);
        // Any key release lets a held button up. Whether it also acts depends on the key and its
        // modifiers, as the cancelling cases show.
        EXPECT_FALSE(ok->pressed);
        EXPECT_EQ(actions("ok"), c.actions);
        // The press sound, wherever the pointer is.
        EXPECT_EQ(Services::sounds.size(), c.sound ? 1u : 0u);
        // Compares the name without the pan, which depends on where the pointer happens to be.
        for (const std::string& sound : Services::sounds) EXPECT_EQ(sound.substr(0, 5), "down@");
        EXPECT_EQ(content->keysDown, c.parentDown);
        EXPECT_EQ(content->keysUp, c.parentUp);
    }
}

TEST_F(ButtonBase, TheKeyHandlersReturnTheBasesAnswer) {
    GuiButtonBaseCtrl* ok = addButton(content, "ok", {20, 20, 60, 30}, profile);
    for (const bool answer : {false, true}) {
        SCOPED_TRACE(answer);
        content->answer = answer;
        // Plain Enter is the button's own key, so the result is true whatever the parent would
        // say. The keys below are not, and their result is the parent's answer handed back.
        EXPECT_TRUE(ok->onKeyDown(keyEvent(kEnter)));
        EXPECT_TRUE(ok->onKeyUp(keyEvent(kEnter)));
        EXPECT_EQ(ok->onKeyDown(keyEvent(kEnter, kModShift)), answer);
        EXPECT_EQ(ok->onKeyUp(keyEvent(kEnter, kModShift)), answer);
        EXPECT_EQ(ok->onKeyDown(keyEvent(kKeyA, 0, "a")), answer);
        EXPECT_EQ(ok->onKeyUp(keyEvent(kKeyA, 0, "a")), answer);
    }
}

TEST_F(ButtonBase, ArrowKeysMoveTheFocusBetweenTabStops) {
    GuiButtonBaseCtrl* a = addButton(content, "a", {0, 0, 20, 20}, profile);
    GuiButtonBaseCtrl* b = addButton(content, "b", {30, 0, 20, 20}, profile);
    GuiButtonBaseCtrl* c = addButton(content, "c", {60, 0, 20, 20}, profile);
    const struct {
        const char* name;
        uint16_t code;
        uint8_t modifiers;
        GuiButtonBaseCtrl* focus;
    } cases[] = {
        {"Left", kLeft, 0, a},
        {"Up", kUp, 0, a},
        {"Right", kRight, 0, c},
        {"Down", kDown, 0, c},
        {"Right with Shift", kRight, kModShift, b},
        {"Up with Ctrl", kUp, kModControl, b},
        {"another key", kKeyB, 0, b},
    };
    // Run with both answers to show that the focus moves whether or not the parent takes the key:
    // the arrow is acted on and passed up as well.
    for (const bool answer : {false, true}) {
        content->answer = answer;
        for (const auto& k : cases) {
            SCOPED_TRACE(std::string(k.name) + (answer ? ", parent takes it" : ""));
            // The middle button has a neighbour on either side, so a move the wrong way shows as
            // the wrong button and not as no move.
            b->makeFirstResponder();
            ASSERT_EQ(canvas->firstresponder, b);
            content->keysDown.clear();
            EXPECT_EQ(b->onKeyDown(keyEvent(k.code, k.modifiers)), answer);
            EXPECT_EQ(canvas->firstresponder, k.focus);
            // The key goes on to the base in every case.
            EXPECT_EQ(content->keysDown, std::vector<int>{k.code});
            EXPECT_FALSE(b->pressed);
        }
    }
    // Through the canvas: Right from the last stop wraps to the first.
    content->answer = false;
    // The loop above ended with the parent taking keys, so its answer was reset first. Focus then
    // starts at the last stop, and Down after the wrap goes from a to b.
    c->makeFirstResponder();
    key(kRight, kActionMake);
    EXPECT_EQ(canvas->firstresponder, a);
    key(kRight, kActionBreak);
    key(kDown, kActionMake);
    EXPECT_EQ(canvas->firstresponder, b);
}

TEST_F(ButtonBase, AcceleratorKeysOfferedByTheCanvas) {
    const struct {
        const char* name;
        const char* caption;
        uint16_t code;
        // The character is what gets matched, without regard to case. The rows with code 0 show
        // that a typed "&" does not match either, and in "S&a&ve" the first mark makes "a" the
        // accelerator, so "v" does nothing.
        const char* typed;
        uint8_t modifiers;
        bool held;
    } cases[] = {
        {"lower case", "&Ok", kKeyO, "o", 0, true},
        {"upper case", "&Ok", kKeyO, "O", 0, true},
        {"with Shift", "&Ok", kKeyO, "O", kModShift, false},
        {"with Ctrl", "&Ok", kKeyO, "o", kModControl, false},
        {"with Alt", "&Ok", kKeyO, "o", kModAlt, false},
        {"another letter", "&Ok", kKeyK, "k", 0, false},
        {"no typed text", "&Ok", kKeyO, "", 0, false},
        {"inside the caption", "Sa&ve", kKeyV, "V", 0, true},
        {"only the first &", "S&a&ve", kKeyV, "v", 0, false},
        {"a doubled & has none", "A&&B", kKeyB, "b", 0, false},
        {"a doubled & typed", "A&&B", 0, "&", 0, false},
        {"a trailing & has none", "Ok&", kKeyK, "k", 0, false},
        {"a trailing & typed", "Ok&", 0, "&", 0, false},
        {"an underscore never matches", "&_", 0, "_", 0, false},
        {"no & at all", "Ok", kKeyO, "o", 0, false},
        {"an empty caption", "", kKeyO, "o", 0, false},
    };
    GuiButtonBaseCtrl* ok = addButton(content, "ok", {20, 20, 60, 30}, profile);
    // With nothing focused, the keys cannot be taken by a focused control's handlers, so what
    // holds the button here is its accelerator.
    ASSERT_EQ(canvas->firstresponder, nullptr);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        gui_test::eventLog().clear();
        ok->text = c.caption;
        EXPECT_EQ(key(c.code, kActionMake, c.modifiers, c.typed), c.held);
        EXPECT_EQ(ok->pressed, c.held);
        EXPECT_EQ(key(c.code, kActionBreak, c.modifiers, c.typed), c.held);
        EXPECT_FALSE(ok->pressed);
        EXPECT_EQ(actions("ok"), c.held ? 1u : 0u);
        EXPECT_TRUE(Services::sounds.empty());
        // A failed expectation does not end the test, so the flag is reset by hand to keep one bad
        // case from spoiling the next.
        ok->pressed = false;
    }
}

TEST_F(ButtonBase, AcceleratorsNeedAnAwakeVisibleAttachedButton) {
    GuiButtonBaseCtrl* ok = addButton(content, "ok", {20, 20, 60, 30}, profile);
    ok->text = "&Ok";
    const struct {
        const char* name;
        // Puts the shared button into the state under test; `after` undoes it, since the next case
        // expects a button that is awake, visible and active.
        std::function<void()> before;
        std::function<void()> after;
        bool held;
        size_t actions;
    } cases[] = {
        {"awake and shown", [] {}, [] {}, true, 1},
        {"asleep", [&] { ok->sleep(); }, [&] { ok->wake(); }, false, 0},
        {"hidden", [&] { ok->setVisible(false); }, [&] { ok->setVisible(true); }, false, 0},
        // Held by its accelerator all the same, but it never acts.
        {"inactive", [&] { ok->setActive(false); }, [&] { ok->setActive(true); }, true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        gui_test::eventLog().clear();
        c.before();
        key(kKeyO, kActionMake, 0, "o");
        EXPECT_EQ(ok->pressed, c.held);
        key(kKeyO, kActionBreak, 0, "o");
        EXPECT_FALSE(ok->pressed);
        EXPECT_EQ(actions("ok"), c.actions);
        c.after();
        // Stops the test if a state was not undone, as the later cases would then fail for the
        // wrong reason.
        ASSERT_TRUE(ok->awake && ok->visible && ok->active);
    }
    // Without a parent, asked directly.
    GuiButtonBaseCtrl* alone = addButton(nullptr, "alone", {0, 0, 20, 20}, profile);
    alone->text = "&Ok";
    EXPECT_FALSE(alone->acceleratorKeyDown(keyEvent(kKeyO, 0, "o")));
    EXPECT_FALSE(alone->pressed);
    // Set by hand so that the key up has something to let go of. An unattached button must refuse
    // the key and stay held, not merely find nothing to do.
    alone->pressed = true;
    EXPECT_FALSE(alone->acceleratorKeyUp(keyEvent(kKeyO, 0, "o")));
    EXPECT_TRUE(alone->pressed);
    EXPECT_EQ(actions("alone"), 0u);
    delete alone;
}

// --- scripts -------------------------------------------------------------------------------------

// kasm programs write the entries of a named button: a base button is never made by scripts,
// so the test registers one.
class ButtonBaseScript : public vm_test::InterpFixture {
protected:
    ButtonBaseScript() { runner->setProtectedObject(1); }
};

TEST_F(ButtonBaseScript, ScriptsSetTheTypeTheCheckAndTheText) {
    auto* a = new GuiButtonBaseCtrl(TString("a"));
    // Added to the universe so that the programs below can find it as name "a".
    world.universe()->addObject(a);
    // Builds one assignment in the order the program needs it: the object, the property's name,
    // the member lookup, the value, then the assign. `value` has to be a complete push
    // instruction.
    const auto set = [](const char* property, const std::string& value) {
        return std::string("name \"a\"\nobj\npushs \"") + property + "\"\nmember\n" + value + "\nassign\n";
    };
    ASSERT_EQ(run(set("buttonType", "pushs \"togglebutton\"") + set("groupNum", "pushn 3") +
                  set("checked", "pushn 1") +
                  "mark\npushs \"&Ok\"\nname \"a\"\nobj\ncallm \"setText\"\npop\n" + "pushn 0\nret"),
              3);
    // The program wrote "togglebutton" in lower case, which is refused, so the type is still the
    // default.
    EXPECT_EQ(a->buttonType, GuiButtonBaseCtrl::PushButton);
    EXPECT_EQ(a->groupNum, 3);
    EXPECT_TRUE(a->checked);
    EXPECT_EQ(str(a->text), "&Ok");
    ASSERT_EQ(run(set("buttonType", "pushs \"RadioButton\"") + "pushn 0\nret"), 3);
    EXPECT_EQ(a->buttonType, GuiButtonBaseCtrl::RadioButton);
    // The script class cannot be made by name.
    ASSERT_EQ(run("pushs \"made\"\npushs \"GuiButtonBaseCtrl\"\nnew\npop\npushn 0\nret"), 3);
    // A dynamic_cast of null gives null, so this holds whether the lookup finds nothing or
    // something that is not a button.
    EXPECT_EQ(dynamic_cast<GuiButtonBaseCtrl*>(world.universe()->findVar("made")), nullptr);
}

}  // namespace
}  // namespace button_base_ctrl_test
