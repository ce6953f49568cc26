/*
 * Checks the path of a key or pointer event through the client: modifier flags are folded into the
 * key code, the code is matched to a binding, and the action's state is stored for isGameKeyDown
 * to read. Storing does not depend on focus; isGameKeyDown applies the world-view focus test when
 * its second argument is true. Fake controls behind the GUI and world-view seams decide who has
 * the keyboard, and a third seam records window requests. Key states, action states, mouse angles
 * and options are shared by the process, so tests reset what they change.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "client/settings/ClientOptions.h"
#include "client/settings/InputEvent.h"
#include "client/settings/hooks.h"
#include "client/settings/tests/SettingsTestSupport.h"
#include "graphics/TWindow.h"
#include "testing/ScopedSeam.h"

namespace {

using settings_test::str;

// Stand-ins for GUI controls: the seams see them as GuiControl pointers.
struct FakeControl {
    std::string name;
    std::string className = "GuiControl";
    bool firstResponder = false;
    FakeControl* focused = nullptr;  // the focus recorded for the control's subtree
};

// Works because the settings code hands these pointers back to the seams without opening them;
// fakeOf() undoes the cast before a field is read.
GuiControl* asControl(FakeControl* fake) {
    return reinterpret_cast<GuiControl*>(fake);
}
FakeControl* fakeOf(GuiControl* control) {
    return reinterpret_cast<FakeControl*>(control);
}

// The world-view controls and GUI focus of one test, and what the client was asked to open.
class GameKeys : public settings_test::DefaultBindings {
protected:
    // Fakes has no pointer to the fixture and finds the running test's views and its opened list
    // through this static.
    GameKeys() { current_ = this; }
    ~GameKeys() override { current_ = nullptr; }

    // The 2D world view holds the keyboard itself.
    void focusWorldView() {
        view2D = &worldView;
        worldView.firstResponder = true;
        // Both signs of focus are set: the view is first responder, and it is also the control
        // recorded for its own subtree.
        worldView.focused = &worldView;
    }
    // A control inside the 2D world view holds it.
    void focusInside(FakeControl& control) {
        // Keeps a pointer to the caller's control, which must live until the last focus query of
        // the test.
        view2D = &worldView;
        // Cleared so that the view no longer passes by itself and the answer depends on the name
        // and class of the focused control.
        worldView.firstResponder = false;
        worldView.focused = &control;
        control.firstResponder = true;
    }

    FakeControl worldView{"WorldView", "GuiKelnoCtrl"};
    FakeControl* view2D = nullptr;
    FakeControl* view3D = nullptr;
    std::vector<std::string> opened;

private:
    // The fake GUI's focus and names, the test's world views and the client's window requests.
    struct Fakes final : SettingsGui, SettingsWorldView, SettingsWindowRequests {
        // Reads the fake without a null check, as the seam promises a control that is never null.
        bool isFirstResponder(GuiControl* c) override { return fakeOf(c)->firstResponder; }
        GuiControl* focusedControlWithin(GuiControl* c) override { return asControl(fakeOf(c)->focused); }
        TString controlName(GuiControl* c) override { return TString(fakeOf(c)->name.c_str()); }
        TString controlClassName(GuiControl* c) override { return TString(fakeOf(c)->className.c_str()); }
        // A null view stays null through the cast, which is how a test says that no such view
        // exists.
        GuiControl* worldView2D() override { return asControl(current_->view2D); }
        GuiControl* worldView3D() override { return asControl(current_->view3D); }
        void openLogWindow() override { current_->opened.push_back("log"); }
        void openPlayerList() override { current_->opened.push_back("players"); }
    };

    static inline GameKeys* current_ = nullptr;
    // Must come before the seams below, which refer to it and are destroyed first.
    Fakes fakes_;
    ScopedSeam<SettingsGui> gui_{fakes_};
    ScopedSeam<SettingsWorldView> views_{fakes_};
    ScopedSeam<SettingsWindowRequests> client_{fakes_};
};

// The flags come in pairs: 0x01 and 0x02 add 256 for Shift, 0x04 and 0x08 add 512 for Ctrl, 0x10
// and 0x20 add 1024 for Alt. So 65 with 0x3F gives 65 + 1792 = 1857. A modifier key does not add
// its own bit: 17 with 0x3F gains 256 and 1024 but not 512. The flag 0x40 adds nothing.
TEST_F(GameKeys, ModifiedKeyCodes) {
    struct Case {
        int code, flags, expected;
    };
    const std::vector<Case> cases = {
        {65, 0x01, 321},
        {65, 0x3F, 1857},
        {160, 0x03, 160},
        {162, 0x0C, 162},
        {16, 0x02, 16},
        {17, 0x3F, 17 + 256 + 1024},
        {164, 0x10, 164},
        {65, 0x40, 65},
        {13, 0x20, 1037},
        // Any int: the top of the range wraps (its low 8 bits stay the key) instead of overflowing.
        {std::numeric_limits<int>::max(), 0x01, std::numeric_limits<int>::min() + 255},
    };
    for (const Case& c : cases)
        EXPECT_EQ(getModifiedKeyCode(c.code, c.flags), c.expected) << c.code << "/" << c.flags;
}

TEST_F(GameKeys, BoundKeysDriveTheirActions) {
    // The key code becomes 65 + 256 = 321, yet it finds the binding of plain 65, which is action
    // 6.
    EXPECT_TRUE(dispatchGameKeyEvent('A', 0x01, true));
    EXPECT_TRUE(isGameKeyDown(6, false));
    EXPECT_TRUE(dispatchGameKeyEvent('A', 0x01, false));
    EXPECT_FALSE(isGameKeyDown(6, false));
    EXPECT_TRUE(dispatchGameKey(38 + keyCtrlBit, true)) << "modifier bits are ignored";
    EXPECT_TRUE(isGameKeyDown(0, false));
    // 11 and -1 lie just outside the actions and read as not down instead of indexing past the
    // states.
    EXPECT_FALSE(isGameKeyDown(11, false));
    EXPECT_FALSE(isGameKeyDown(-1, false));

    // A binding outside the actions is still the key's one binding: handled, nothing stored.
    setControlBinding(20, 0, 'Z');
    EXPECT_TRUE(dispatchGameKey('Z', true));
    // Action 0 is still held from the key press above, which had no release; action 6 was
    // released.
    for (int action = 0; action < gameActionCount; ++action)
        EXPECT_EQ(isGameKeyDown(action, false), action == 0);
    EXPECT_TRUE(opened.empty());
}

// Window requests compare the whole code, modifiers included, while bindings look at the key
// alone. That is why Shift+F2 opens nothing although a binding would ignore the Shift.
TEST_F(GameKeys, UnboundFunctionKeysAndAltEnter) {
    struct Case {
        const char* name;
        int code;
        bool down;
        bool handled;
        std::vector<std::string> opened;
    };
    const std::vector<Case> cases = {
        {"F2 opens the log window", 113, true, true, {"log"}},
        {"Shift+F2 does nothing", 113 + keyShiftBit, true, false, {}},
        {"F2 released does nothing", 113, false, false, {}},
        {"F12 opens the player list", 123, true, true, {"players"}},
        {"Ctrl+F12 does nothing", 123 + keyCtrlBit, true, false, {}},
        {"an unbound letter is not handled", 'X', true, false, {}},
    };
    for (const Case& c : cases) {
        opened.clear();
        EXPECT_EQ(dispatchGameKey(c.code, c.down), c.handled) << c.name;
        EXPECT_EQ(opened, c.opened) << c.name;
    }
    opened.clear();
    EXPECT_FALSE(dispatchGameKeyEvent(13, 0x10, true)) << "Alt+Enter without a main window";

    // Alt+Enter toggles the main window's full screen and still reports the key as not handled.
    struct RecordingWindow : TWindow {
        // Reports what was last set, so that two presses in a row show a toggle and not a repeated
        // switch to full screen.
        bool getFullscreen() override { return on; }
        void setFullscreen(bool value) override {
            calls.push_back(value);
            on = value;
        }
        bool on = false;
        std::vector<bool> calls;
    };
    {
        RecordingWindow window;
        TWindow* previous = mainWindow();
        setMainWindow(&window);
        EXPECT_FALSE(dispatchGameKeyEvent(13, 0x10, true));
        // The other Alt flag works the same way; this press finds full screen on and turns it off.
        EXPECT_FALSE(dispatchGameKeyEvent(13, 0x20, true));
        EXPECT_FALSE(dispatchGameKeyEvent(13, 0x10, false)) << "a release toggles nothing";
        EXPECT_EQ(window.calls, (std::vector<bool>{true, false}));
        // The window is a local of this block, so the global pointer must be put back before the
        // block ends.
        setMainWindow(previous);
    }
    EXPECT_TRUE(opened.empty());

    // Binding lookup comes before the window requests: once 113 has a binding, the press sets
    // action 7 and the log window stays closed.
    setControlBinding(7, 1, 113);
    EXPECT_TRUE(dispatchGameKey(113, true));
    EXPECT_TRUE(isGameKeyDown(7, false));
    EXPECT_TRUE(opened.empty()) << "a bound F2 opens nothing";
}

TEST_F(GameKeys, KeyStatesMirrorTheModifierPairs) {
    setKeyState(160, true);
    EXPECT_TRUE(isKeyDown(16));
    EXPECT_TRUE(isShiftDown());
    // 272 is 256 + 16, so it reads the same state as 16.
    EXPECT_TRUE(isKeyDown(272)) << "codes read by their low 8 bits";
    setKeyState(161, true);
    setKeyState(160, false);
    // 16 is down while either key of its pair is: 161 was pressed before 160 was released.
    EXPECT_TRUE(isKeyDown(16));
    EXPECT_TRUE(isShiftDown());
    setKeyState(161, false);
    EXPECT_FALSE(isShiftDown());
    setKeyState(16, true);
    EXPECT_FALSE(isKeyDown(16)) << "16 follows its pair, not its own writes";

    setKeyState(163, true);
    setKeyState(165, true);
    EXPECT_TRUE(isCtrlDown());
    EXPECT_TRUE(isAltDown());
    // 163 and 165 are the second keys of their pairs, and one key of a pair is enough for 17 and
    // 18.
    EXPECT_TRUE(isKeyDown(17));
    EXPECT_TRUE(isKeyDown(18));

    // Codes outside 0 to 255 come from scripts and key records: they change nothing.
    for (int code : {300, -1, 256, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()}) {
        // Writing rejects such a code, whereas reading masks it. Masked, 300 would set 44, -1 and
        // the largest int would set 255, and 256 and the smallest int would set 0; the checks
        // below look at just those states.
        setKeyState(code, true);
    }
    EXPECT_FALSE(isKeyDown(300 & 0xFF));
    EXPECT_FALSE(isKeyDown(255));
    EXPECT_FALSE(isKeyDown(0));
}

TEST_F(GameKeys, WorldViewFocusDecidesWhatTheActionsShow) {
    // Pressed before any view exists and not released, so the later answers differ by focus alone.
    dispatchGameKey(38, true);  // Up
    dispatchGameKey(9, true);   // Tab
    EXPECT_FALSE(isGameKeyDown(0, true)) << "no world view";
    EXPECT_TRUE(isGameKeyDown(0, false));

    focusWorldView();
    EXPECT_TRUE(isGameKeyDown(0, true));
    EXPECT_TRUE(isGameKeyDown(8, true));

    FakeControl textField{"NameField", "GuiTextEditCtrl"};
    focusInside(textField);
    EXPECT_FALSE(isGameKeyDown(0, true)) << "a text field has the keyboard";
    EXPECT_FALSE(isGameKeyDown(8, true));

    FakeControl chatBar{"ChatBar", "GuiTextEditCtrl"};
    focusInside(chatBar);
    // Action 8 is switchtochat, held by the Tab press above.
    EXPECT_TRUE(isGameKeyDown(8, true)) << "the chat bar counts for switchtochat";
    EXPECT_FALSE(isGameKeyDown(0, true)) << "and for nothing else";

    FakeControl lowerCase{"chatbar", "GuiTextEditCtrl"};
    focusInside(lowerCase);
    EXPECT_FALSE(isGameKeyDown(8, true)) << "names compare exactly";
}

// The 2D view stays null here, so the answers come from the 3D view. Its two editor classes count
// as the view itself for both actions, while its chat bar counts for action 8 alone and has a name
// of its own: the 2D name does not pass.
TEST_F(GameKeys, TheThreeDimensionalViewCountsItsEditors) {
    dispatchGameKey(38, true);
    dispatchGameKey(9, true);
    FakeControl view{"View3D", "GuiKelnoCtrl"};
    view3D = &view;
    struct Case {
        const char* name;
        const char* focusedName;
        const char* focusedClass;
        bool up;
        bool chat;
    };
    const std::vector<Case> cases = {
        {"world editor", "Editor", "WorldEditor", true, true},
        {"terrain editor", "Editor", "TerrainEditor", true, true},
        {"3D chat bar", "ChatBar3D", "GuiTextEditCtrl", false, true},
        {"2D chat bar name", "ChatBar", "GuiTextEditCtrl", false, false},
        {"editor class in other case", "Editor", "worldeditor", false, false},
        {"text field", "Field", "GuiTextEditCtrl", false, false},
    };
    for (const Case& c : cases) {
        // Lives for one round of the loop; view.focused is set again in the next round and cleared
        // after the last one.
        FakeControl focused{c.focusedName, c.focusedClass};
        view.focused = &focused;
        EXPECT_EQ(isGameKeyDown(0, true), c.up) << c.name;
        EXPECT_EQ(isGameKeyDown(8, true), c.chat) << c.name;
    }
    view.focused = nullptr;
    // With no focused control recorded, being first responder is enough.
    view.firstResponder = true;
    EXPECT_TRUE(isGameKeyDown(0, true)) << "the 3D view itself";
}

TEST_F(GameKeys, WithoutTheGuiAndTheSessionNoViewHasTheFocusAndF2OpensNothing) {
    // A ScopedSeam without an object hides the fixture's fake until the test ends, so the
    // interface's default answers apply.
    ScopedSeam<SettingsGui> noGui;
    ScopedSeam<SettingsWorldView> noViews;
    ScopedSeam<SettingsWindowRequests> noSession;
    focusWorldView();  // the fakes' view, which no seam shows now
    dispatchGameKey(38, true);
    EXPECT_FALSE(isGameKeyDown(0, true));
    EXPECT_TRUE(isGameKeyDown(0, false));
    // F2 counts as handled even though the default request does nothing.
    EXPECT_TRUE(dispatchGameKey(113, true));
    EXPECT_TRUE(opened.empty());
}

// A move turns the view by 0.01 per unit times the sensitivity: 50 units at 1 give 0.5, and 100
// units at 0.05 give 0.05. The range 0.05 to 2 includes both ends; 5 or NaN is replaced by 1, not
// cut to the nearest end. Codes 523 and 524 both read the first value, for yaw and pitch; 536
// reads the first for yaw and the second for pitch.
TEST_F(GameKeys, PointerMovesTurnMouseLook) {
    struct Case {
        const char* name;
        float sensitivity;
        uint16_t objectCode;
        uint8_t action;
        uint16_t device;
        float first, second;
        bool handled;
        float yaw, pitch;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float huge = std::numeric_limits<float>::max();
    const std::vector<Case> cases = {
        {"horizontal", 1, 523, 3, 1, 50, 7, true, 0.5f, 0},
        {"out-of-range sensitivity counts as 1", 5, 523, 3, 1, 50, 0, true, 0.5f, 0},
        {"sensitivity at the upper end", 2, 523, 3, 1, 50, 0, true, 1.0f, 0},
        {"sensitivity at the lower end", 0.05f, 523, 3, 1, 100, 0, true, 0.05f, 0},
        {"NaN sensitivity counts as 1", nan, 524, 3, 1, 50, 0, true, 0, 0.5f},
        {"vertical reads the first value", 1, 524, 3, 1, -30, 99, true, 0, -0.3f},
        {"both axes", 1, 536, 3, 1, 10, -20, true, 0.1f, -0.2f},
        {"a wheel is not mouse look", 1, 525, 3, 1, 10, 0, false, 0, 0},
        {"a press is not mouse look", 1, 523, 1, 1, 10, 0, false, 0, 0},
        {"a keyboard event is not mouse look", 1, 523, 3, 2, 10, 0, false, 0, 0},
        {"NaN moves read 0", 1, 536, 3, 1, nan, nan, true, 0, 0},
    };
    for (const Case& c : cases) {
        // Puts yaw and pitch back to 0. Moves add up, so without this a row would start from the
        // previous row's angles.
        clearKeyAndActionStates();
        clientOptions().mouseSensitivity = c.sensitivity;
        InputEvent event;
        event.objectCode = c.objectCode;
        event.action = c.action;
        event.deviceType = c.device;
        event.first = c.first;
        event.second = c.second;
        EXPECT_EQ(processGameInputEvent(&event), c.handled) << c.name;
        EXPECT_FLOAT_EQ(mouseyaw, c.yaw) << c.name;
        EXPECT_FLOAT_EQ(mousepitch, c.pitch) << c.name;
    }
    // The options are shared, so the last row's setting must not reach later tests.
    clientOptions().mouseSensitivity = 1;
    EXPECT_FALSE(processGameInputEvent(nullptr));

    // Turning past the float range saturates instead of overflowing into infinity.
    clearKeyAndActionStates();
    // Starts at the largest float; the move would add about a hundredth of that again, which is
    // more than a float can hold.
    mouseyaw = huge;
    InputEvent event;
    event.deviceType = InputEvent::devicePointer;
    event.action = InputEvent::actionMove;
    event.objectCode = InputEvent::objectXAxis;
    event.first = huge;
    processGameInputEvent(&event);
    EXPECT_EQ(mouseyaw, huge);
    // Keeps the huge yaw from carrying over into the next test.
    clearKeyAndActionStates();
}

}  // namespace
