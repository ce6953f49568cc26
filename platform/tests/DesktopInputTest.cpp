// SDL's input events as records on the input queue: window points mapped into the portrait game
// view, the mouse as pointer 0, fingers in recycled slots, the key table and typed text. The
// events are built by hand; no window and no SDL_Init are needed.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/DesktopInput.h"
#include "platform/InputDrain.h"
#include "platform/InputQueue.h"
#include "platform/ShellEngine.h"
#include "platform/ShellState.h"
#include "testing/ScopedSeam.h"

namespace desktop_input_test {
namespace {

// recordPause is a free function and cannot see the fixture, so it reaches the running test's list
// through this pointer. It is set only while a DesktopInput fixture exists.
std::vector<int>* pauses = nullptr;

// Stands in for the real wait: it notes the requested length and returns at once, so tests can
// check throttling without slowing down. With no fixture alive the pointer is null and the call
// does nothing.
void recordPause(int milliseconds) {
    if (pauses) pauses->push_back(milliseconds);
}

// The input code keeps its slots, queue and options outside any object, so the fixture puts them
// into a known state both before and after each test. Otherwise a finger left down or a record
// left queued by one test would show up in the next.
class DesktopInput : public ::testing::Test {
protected:
    DesktopInput() {
        resetDesktopInput();
        clearInputQueue();
        setInputOptions(3);
        pauses = &paused;
        // From here on a pause requested by queueDesktopInput lands in `paused` instead of holding
        // up the test.
        setDesktopInputPause(recordPause);
    }
    ~DesktopInput() override {
        resetDesktopInput();
        clearInputQueue();
        setInputOptions(3);
        // `paused` is a member and dies with the fixture, so the global pointer must not outlive
        // it.
        pauses = nullptr;
    }

    // Reads `placement` at the moment of the call, so a test can move or rescale the picture first
    // and then send. The result says whether the event was input at all, not whether a record was
    // queued: ignored presses and unknown keys return true too.
    bool send(const SDL_Event& event) { return queueDesktopInput(event, placement); }

    // The zeroed event leaves `which` at 0, an ordinary mouse. A test that wants a mouse event
    // made from a touch sets SDL_TOUCH_MOUSEID itself.
    static SDL_Event mouseButton(Uint32 type, Uint8 button, int x, int y) {
        SDL_Event e{};
        e.button.type = type;
        e.button.button = button;
        e.button.x = x;
        e.button.y = y;
        return e;
    }
    static SDL_Event mouseMotion(int x, int y) {
        SDL_Event e{};
        e.motion.type = SDL_MOUSEMOTION;
        e.motion.x = x;
        e.motion.y = y;
        return e;
    }
    // x and y are fractions of the window from 0 to 1, not pixels as for the mouse, so the window
    // size in `placement` matters here.
    static SDL_Event finger(Uint32 type, SDL_FingerID id, float x, float y) {
        SDL_Event e{};
        e.tfinger.type = type;
        // The touch id must differ from SDL_MOUSE_TOUCHID, or the event would count as one made
        // from the mouse and be dropped.
        e.tfinger.touchId = 7;
        e.tfinger.fingerId = id;
        e.tfinger.x = x;
        e.tfinger.y = y;
        return e;
    }
    static SDL_Event key(Uint32 type, SDL_Keycode sym, Uint16 mod, Uint8 repeat = 0) {
        SDL_Event e{};
        e.key.type = type;
        e.key.keysym.sym = sym;
        e.key.keysym.mod = mod;
        e.key.repeat = repeat;
        return e;
    }
    static SDL_Event typed(const char* utf8) {
        SDL_Event e{};
        e.text.type = SDL_TEXTINPUT;
        // Copies at most one byte less than the array holds. The event was zeroed, so the last
        // byte stays 0 and a longer string is cut but still terminated.
        std::strncpy(e.text.text, utf8, sizeof e.text.text - 1);
        return e;
    }

    // The queued records as short lines.
    static std::vector<std::string> taken() {
        std::vector<std::string> lines;
        // Taking the records also empties the queue, so each call shows only what was queued since
        // the one before.
        for (const auto& r : takeInputEvents()) {
            std::string line = std::to_string(r->type) + " p" + std::to_string(r->touchIndex);
            // The touch types come first in the numbering (0 down, 1 move, 2 up), so one
            // comparison picks out the records that carry a position and a button.
            if (r->type <= InputTouchEnded) {
                char at[48];
                // %g drops trailing zeros, so whole coordinates print as \"300,50\" and the
                // expected lines stay short.
                std::snprintf(at, sizeof at, " %g,%g b%d", r->x, r->y, r->button);
                line += at;
            } else if (r->type == InputWheel) {
                line += " w" + std::to_string(static_cast<int>(r->wheel));
            } else {
                line += " k" + std::to_string(r->key) + " m" + std::to_string(r->modifiers) + " '" +
                        r->text.text() + "'" + (r->repeat ? " repeat" : "");
            }
            lines.push_back(line);
        }
        return lines;
    }

    // Tests that leave this alone rely on its defaults: a 960 x 640 window showing the picture at
    // scale 2 with no offset.
    WindowPlacement placement;
    std::vector<int> paused;
};

using Lines = std::vector<std::string>;

TEST(DesktopInputMapping, AWindowPointOfTheLandscapePictureIsAPointOfThePortraitView) {
    struct Case {
        const char* name;
        WindowPlacement placement;
        float wx, wy;
        float x, y;
        bool inside;
    };
    // The picture is the view turned by a quarter: take off the offset, divide by the scale, then
    // view x = 320 - picture y and view y = picture x. For \"scaled and letterboxed\", (91 - 16) /
    // 1.5 = 50 and (38 - 8) / 1.5 = 20 give (300, 50). Results are held between 0 and 1/256 below
    // the view's size, so the top-left corner, which would give x = 320, stays just under it.
    // `inside` tells whether the point lay on the picture before that.
    const Case cases[] = {
        {"2x", {2, 0, 0}, 100, 40, 300, 50, true},
        {"1x", {1, 0, 0}, 479, 319, 1, 479, true},
        {"scaled and letterboxed", {1.5f, 16, 8}, 16 + 75, 8 + 30, 300, 50, true},
        {"the picture's top-left corner", {2, 10, 10}, 10, 10, 320 - 1.0f / 256, 0, true},
        {"left of the picture", {1, 0, 0}, -10, 50, 270, 0, false},
        {"below the picture", {1, 0, 0}, 100, 400, 0, 100, false},
        {"beyond the far corner", {2, 0, 0}, 5000, -5000, 320 - 1.0f / 256, 480 - 1.0f / 256, false},
        {"a broken scale counts as 1", {0, 0, 0}, 100, 40, 280, 100, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ViewPoint at = viewPointOfWindowPoint(c.wx, c.wy, c.placement);
        EXPECT_FLOAT_EQ(at.x, c.x);
        EXPECT_FLOAT_EQ(at.y, c.y);
        EXPECT_EQ(at.inside, c.inside);
    }
}

TEST_F(DesktopInput, TheMouseIsPointerZeroWithItsThreeButtonsAsTheyAre) {
    // Window (100, 40) at 2x is view (300, 50).
    EXPECT_TRUE(send(mouseMotion(100, 40)));
    EXPECT_TRUE(send(mouseButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 100, 40)));
    EXPECT_TRUE(send(mouseButton(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 100, 40)));
    EXPECT_TRUE(send(mouseButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_MIDDLE, 100, 40)));
    EXPECT_TRUE(send(mouseButton(SDL_MOUSEBUTTONUP, SDL_BUTTON_MIDDLE, 100, 40)));
    EXPECT_TRUE(send(mouseButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 100, 40)));
    EXPECT_TRUE(send(mouseButton(SDL_MOUSEBUTTONUP, SDL_BUTTON_RIGHT, 100, 40)));
    // The side buttons have no meaning for the engine.
    EXPECT_TRUE(send(mouseButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_X1, 100, 40)));
    EXPECT_TRUE(send(mouseButton(SDL_MOUSEBUTTONUP, SDL_BUTTON_X1, 100, 40)));
    // The move before any press is queued as well, and it carries b1 although no button is held.
    // The side buttons leave no line here, yet send returned true for them.
    EXPECT_EQ(taken(), (Lines{"1 p0 300,50 b1", "0 p0 300,50 b1", "2 p0 300,50 b1", "0 p0 300,50 b2",
                              "2 p0 300,50 b2", "0 p0 300,50 b3", "2 p0 300,50 b3"}));
    EXPECT_TRUE(paused.empty()) << "mouse motion is never throttled";
}

TEST_F(DesktopInput, APressOutsideThePictureIsIgnoredButADragThatLeavesItEndsOnItsEdge) {
    // The picture starts at window x 40, which makes anything left of that letterbox.
    placement = WindowPlacement{1, 40, 0};
    send(mouseButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 10, 100));  // in the letterbox
    send(mouseButton(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 100, 100));   // its release too
    // Picture x is 140 - 40 = 100, so the view point is (320 - 100, 100) = (220, 100).
    send(mouseButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 140, 100));
    // Picture x would be 0 - 40 = -40. Because the press began inside, the move is kept and view y
    // is held at 0 rather than the event being dropped.
    send(mouseMotion(0, 100));
    send(mouseButton(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 0, 100));
    EXPECT_EQ(taken(), (Lines{"0 p0 220,100 b1", "1 p0 220,0 b1", "2 p0 220,0 b1"}));
}

// SDL can report a touch a second time as a mouse event, and a mouse click as a finger. If those
// copies were queued, one tap would act twice.
TEST_F(DesktopInput, EventsSdlMakesUpFromTheOtherDeviceAreIgnored) {
    SDL_Event fromTouch = mouseButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 100, 40);
    fromTouch.button.which = SDL_TOUCH_MOUSEID;
    SDL_Event moveFromTouch = mouseMotion(100, 40);
    moveFromTouch.motion.which = SDL_TOUCH_MOUSEID;
    SDL_Event fromMouse = finger(SDL_FINGERDOWN, 1, 0.5f, 0.5f);
    fromMouse.tfinger.touchId = SDL_MOUSE_TOUCHID;
    EXPECT_TRUE(send(fromTouch));
    EXPECT_TRUE(send(moveFromTouch));
    EXPECT_TRUE(send(fromMouse));
    EXPECT_TRUE(taken().empty());
}

TEST_F(DesktopInput, TheWheelIsOneRecordPerEventUpPositive) {
    SDL_Event up{};
    up.wheel.type = SDL_MOUSEWHEEL;
    up.wheel.y = 1;
    // With a flipped direction SDL reports the wheel values negated, so y = 1 must be turned back
    // into -1 to keep up positive.
    SDL_Event flipped = up;
    flipped.wheel.direction = SDL_MOUSEWHEEL_FLIPPED;
    // Only x is set, so the vertical amount is 0. The event is consumed but leaves no record.
    SDL_Event sideways{};
    sideways.wheel.type = SDL_MOUSEWHEEL;
    sideways.wheel.x = 3;
    EXPECT_TRUE(send(up));
    EXPECT_TRUE(send(flipped));
    EXPECT_TRUE(send(sideways));
    EXPECT_EQ(taken(), (Lines{"8 p0 w1", "8 p0 w-1"}));
}

TEST_F(DesktopInput, FingersTakeTheLowestFreeOfEightSlotsAndANinthIsIgnored) {
    // The centre of the 960 x 640 window is the centre of the view.
    for (SDL_FingerID id = 100; id < 109; ++id) send(finger(SDL_FINGERDOWN, id, 0.5f, 0.5f));
    Lines expected;
    for (int slot = 0; slot < 8; ++slot) expected.push_back("0 p" + std::to_string(slot) + " 160,240 b1");
    EXPECT_EQ(taken(), expected);

    // A finger that got no slot stays unknown for its whole life: its move and its lift are
    // dropped too, instead of being credited to some other finger.
    send(finger(SDL_FINGERMOTION, 108, 0.6f, 0.6f));  // the ninth finger
    send(finger(SDL_FINGERUP, 108, 0.6f, 0.6f));
    EXPECT_TRUE(taken().empty());

    // Fingers 100 to 107 hold slots 0 to 7, so 103 frees slot 3 and 101 frees slot 1.
    send(finger(SDL_FINGERUP, 103, 0.25f, 0.5f));  // window (240, 320): view (160, 120)
    send(finger(SDL_FINGERUP, 101, 0.5f, 0.5f));
    // The lowest free slot wins, not the one freed first: 200 takes slot 1 and 201 takes slot 3.
    send(finger(SDL_FINGERDOWN, 200, 0.5f, 0.5f));
    send(finger(SDL_FINGERDOWN, 201, 0.5f, 0.5f));
    send(finger(SDL_FINGERMOTION, 201, 0.5f, 0.25f));  // window (480, 160): view (240, 240)
    EXPECT_EQ(taken(), (Lines{"2 p3 160,120 b1", "2 p1 160,240 b1", "0 p1 160,240 b1", "0 p3 160,240 b1",
                              "1 p3 240,240 b1"}));
}

TEST_F(DesktopInput, AFingerThatLandsOutsideThePictureIsIgnoredUntilItLifts) {
    // The last two values are the window size, needed to turn finger fractions into window points.
    placement = WindowPlacement{1, 40, 0, 560, 320};
    send(finger(SDL_FINGERDOWN, 1, 0.02f, 0.5f));  // window x 11.2: the letterbox
    // This point lies on the picture, but the finger landed outside it, so sliding in does not
    // start a touch.
    send(finger(SDL_FINGERMOTION, 1, 0.5f, 0.5f));
    send(finger(SDL_FINGERUP, 1, 0.5f, 0.5f));
    send(finger(SDL_FINGERDOWN, 2, 0.5f, 0.5f));  // window (280, 160): picture (240, 160)
    EXPECT_EQ(taken(), Lines{"0 p0 160,240 b1"});
}

TEST_F(DesktopInput, FingerMovesPauseWhileTheOptionIsOn) {
    send(finger(SDL_FINGERDOWN, 1, 0.5f, 0.5f));
    send(finger(SDL_FINGERMOTION, 1, 0.4f, 0.5f));
    EXPECT_EQ(paused, std::vector<int>{30});
    send(finger(SDL_FINGERUP, 1, 0.4f, 0.5f));
    EXPECT_EQ(paused.size(), 1u) << "only moves pause";

    // Options 1 lacks the bit of value 2 that the fixture's 3 has, and that bit is what turns the
    // pause on. The count below stays at 1 from the first half.
    setInputOptions(1);
    send(finger(SDL_FINGERDOWN, 1, 0.5f, 0.5f));
    send(finger(SDL_FINGERMOTION, 1, 0.4f, 0.5f));
    EXPECT_EQ(paused.size(), 1u);
}

TEST(DesktopKeys, OneTableGivesTheEngineItsVirtualKeyCodes) {
    struct Case {
        SDL_Keycode sym;
        int code;
    };
    // SDL's own values cannot be passed through. SDLK_a is 97, which for the engine is keypad 1,
    // so letters must become capitals. SDL also numbers F13 to F24 apart from F1 to F12, and
    // keypad 0 after keypad 9, while the engine's codes run on without a gap; the cases sit on
    // both sides of those breaks.
    const Case cases[] = {
        {SDLK_LEFT, 37},
        {SDLK_UP, 38},
        {SDLK_RIGHT, 39},
        {SDLK_DOWN, 40},
        {SDLK_SPACE, 32},
        {SDLK_RETURN, 13},
        {SDLK_KP_ENTER, 13},
        {SDLK_ESCAPE, 27},
        {SDLK_BACKSPACE, 8},
        {SDLK_TAB, 9},
        {SDLK_a, 'A'},
        {SDLK_z, 'Z'},
        {SDLK_0, '0'},
        {SDLK_9, '9'},
        {SDLK_F1, 112},
        {SDLK_F12, 123},
        {SDLK_F13, 124},
        {SDLK_F24, 135},
        {SDLK_KP_0, 96},
        {SDLK_KP_1, 97},
        {SDLK_KP_9, 105},
        {SDLK_LSHIFT, 160},
        {SDLK_RSHIFT, 161},
        {SDLK_LCTRL, 162},
        {SDLK_RCTRL, 163},
        {SDLK_LALT, 164},
        {SDLK_RALT, 165},
        {SDLK_DELETE, 46},
        {SDLK_HOME, 36},
        {SDLK_PAGEDOWN, 34},
        {SDLK_SEMICOLON, 186},
        {SDLK_QUOTE, 222},
        {SDLK_BACKQUOTE, 192},
        {SDLK_LESS, 226},
        // Keys the engine has no code for.
        {SDLK_VOLUMEUP, 0},
        {SDLK_EXCLAIM, 0},
        {SDLK_UNKNOWN, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sym);
        EXPECT_EQ(engineKeyCode(c.sym), c.code);
    }
}

TEST(DesktopKeys, ModifiersBecomeTheEngineModifierByte) {
    struct Case {
        Uint16 mod;
        int bits;
    };
    // The bits must be moved one by one, as SDL's layout differs: KMOD_LCTRL is 0x40 there but
    // 0x04 here, and 0x40 here means the left GUI key. Num lock, caps lock and mode have no bit
    // and must not disturb the others.
    for (const Case& c :
         {Case{KMOD_NONE, 0}, Case{KMOD_LSHIFT, 0x01}, Case{KMOD_RSHIFT, 0x02}, Case{KMOD_LCTRL, 0x04},
          Case{KMOD_RCTRL, 0x08}, Case{KMOD_LALT, 0x10}, Case{KMOD_RALT, 0x20}, Case{KMOD_LGUI, 0x40},
          Case{KMOD_RGUI, 0x80}, Case{KMOD_LSHIFT | KMOD_RALT, 0x21},
          Case{KMOD_NUM | KMOD_CAPS | KMOD_MODE, 0}, Case{KMOD_NUM | KMOD_LGUI, 0x40}}) {
        SCOPED_TRACE(c.mod);
        EXPECT_EQ(engineModifiers(c.mod), c.bits);
    }
}

TEST_F(DesktopInput, KeysAreQueuedAsKeyRecordsAndUnknownKeysAreDropped) {
    EXPECT_TRUE(send(key(SDL_KEYDOWN, SDLK_LEFT, KMOD_LSHIFT)));
    EXPECT_TRUE(send(key(SDL_KEYDOWN, SDLK_LEFT, KMOD_LSHIFT, 1)));
    EXPECT_TRUE(send(key(SDL_KEYUP, SDLK_LEFT, KMOD_NONE)));
    EXPECT_TRUE(send(key(SDL_KEYDOWN, SDLK_VOLUMEUP, KMOD_NONE)));
    // A key belongs to no pointer, hence index -1. An auto-repeat is a second key-down record with
    // its flag set, and the volume key is consumed without a record.
    EXPECT_EQ(taken(), (Lines{"6 p-1 k37 m1 ''", "6 p-1 k37 m1 '' repeat", "7 p-1 k37 m0 ''"}));
}

TEST(DesktopText, TypedUtf8BecomesLatin1WithOtherCharactersDropped) {
    struct Case {
        const char* name;
        const char* utf8;
        const char* latin1;
    };
    // Some literals are split because a hex escape takes in every hex digit that follows:
    // \"\\x80b\" would be read as one escape. Malformed input loses only its bad bytes, and the
    // text after them is kept.
    const Case cases[] = {
        {"ascii", "walk", "walk"},
        {"latin-1", "caf\xC3\xA9 \xC3\xBF\xC2\xA0", "caf\xE9 \xFF\xA0"},
        {"above U+00FF",
         "a\xE2\x82\xAC"
         "b\xF0\x9F\x98\x80"
         "c\xC4\x80",
         "abc"},
        {"stray continuation",
         "a\x80"
         "b",
         "ab"},
        {"overlong form",
         "\xC0\xA1"
         "x",
         "x"},
        {"cut short", "y\xC3", "y"},
        {"invalid lead", "\xFFz", "z"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_STREQ(latin1OfUtf8(c.utf8).text(), c.latin1);
    }
}

TEST_F(DesktopInput, TypedTextRidesOnAKeyRecordOfCodeZero) {
    EXPECT_TRUE(send(typed("\xC3\xA9t\xC3\xA9")));
    EXPECT_TRUE(send(typed("\xE2\x82\xAC")));  // nothing left: no record
    // Text uses the key-down type 6 with code 0, which engineKeyCode also returns for keys it does
    // not know; those never reach the queue, so a queued code 0 means text.
    EXPECT_EQ(taken(), Lines{"6 p-1 k0 m0 '\xE9t\xE9'"});
}

TEST_F(DesktopInput, OtherEventsAreLeftToTheCaller) {
    for (Uint32 type :
         {Uint32{SDL_QUIT}, Uint32{SDL_WINDOWEVENT}, Uint32{SDL_DROPFILE}, Uint32{SDL_USEREVENT}}) {
        SDL_Event e{};
        e.type = type;
        // False tells the caller that the event is still its own to handle, unlike true for input
        // that was consumed and ignored.
        EXPECT_FALSE(send(e)) << type;
    }
    EXPECT_TRUE(taken().empty());
}

// The whole road: SDL events through the queue and the drain to the engine, keys only while the
// game runs.
std::vector<std::string>* engineCalls = nullptr;

// Writes each engine call as one line, so a test can compare order and arguments together. The
// last argument of the pointer calls is not recorded. engineCalls must point to a list before the
// drain runs, as it is used unchecked.
class InputRecorder : public ShellEngine {
public:
    void pointerMove(int p, float x, float y, int) override {
        engineCalls->push_back("move " + std::to_string(p) + " " + std::to_string(static_cast<int>(x)) + "," +
                               std::to_string(static_cast<int>(y)));
    }
    void pointerButton(int p, int b, bool pressed, int) override {
        engineCalls->push_back(std::string(pressed ? "press " : "release ") + std::to_string(p) + " b" +
                               std::to_string(b));
    }
    void pointerWheel(int p, double delta, int) override {
        engineCalls->push_back("wheel " + std::to_string(p) + " " + std::to_string(static_cast<int>(delta)));
    }
    void deliverKey(int kind, int code, const TString& text, int m) override {
        engineCalls->push_back("key " + std::to_string(kind) + " " + std::to_string(code) + " '" +
                               text.text() + "' m" + std::to_string(m));
    }
};

TEST_F(DesktopInput, KeysAndTheMouseReachTheEngineThroughTheDrainInModeZero) {
    std::vector<std::string> calls;
    engineCalls = &calls;
    // Declared before the seam so that it is destroyed after it: the seam refers to this object.
    InputRecorder recorder;
    ScopedSeam<ShellEngine> engine(recorder);
    shell::resetShellState();

    send(key(SDL_KEYDOWN, SDLK_UP, KMOD_NONE));
    send(typed("a"));
    send(mouseButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 100, 40));
    SDL_Event wheel{};
    wheel.wheel.type = SDL_MOUSEWHEEL;
    wheel.wheel.y = -1;
    send(wheel);
    send(mouseButton(SDL_MOUSEBUTTONUP, SDL_BUTTON_RIGHT, 100, 40));
    send(key(SDL_KEYUP, SDLK_UP, KMOD_NONE));
    // The key pressed and released in one frame comes up in the next.
    handleInputEvents();
    handleInputEvents();
    // The list covers both drains. Record types 6 and 7 arrive as kinds 1 and 2, and each mouse
    // button change is preceded by a move to its position, so the engine knows the place before
    // the press or release.
    EXPECT_EQ(calls,
              (std::vector<std::string>{"key 1 38 '' m0", "key 1 0 'a' m0", "move 0 300,50", "press 0 b3",
                                        "wheel 0 -1", "move 0 300,50", "release 0 b3", "key 2 38 '' m0"}));

    // Only calls made in the keyboard mode may count for the check below.
    calls.clear();
    shell::setUIMode(ShellUIMode::Keyboard);
    send(key(SDL_KEYDOWN, SDLK_UP, KMOD_NONE));
    send(wheel);
    handleInputEvents();
    EXPECT_TRUE(calls.empty()) << "keys and the wheel only while the game runs";
    // The mode is shared state that the fixture does not restore, so it is put back here for later
    // tests.
    shell::resetShellState();
    // `calls` is a local about to go away, so the global must let go of it.
    engineCalls = nullptr;
}

}  // namespace
}  // namespace desktop_input_test
