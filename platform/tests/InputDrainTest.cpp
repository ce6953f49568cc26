// The game thread's drain of the input queue against a recording engine: what each shell mode
// admits, superseded moves, keyboard text for the waiting control, picks, keys and the wheel, and
// the two input script functions.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "gui/GuiControl.h"
#include "platform/Bridge.h"
#include "platform/InputDrain.h"
#include "platform/InputQueue.h"
#include "platform/ShellEngine.h"
#include "platform/ShellState.h"
#include "script/ScriptNative.h"
#include "script/TScriptProperty.h"
#include "script/TScriptUniverseProperties.h"
#include "testing/ScopedSeam.h"

namespace input_drain_test {
namespace {

// Points at the running fixture's log. It is null outside a fixture, and record then drops its
// line. A pointer is used because the log belongs to the test object while record is a free
// function.
std::vector<std::string>* calls = nullptr;

// The %g format drops trailing zeros, so 4.0 reads "4" and 0.5 reads "0.5" in the expected lines.
std::string num(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

void record(std::string line) {
    if (calls) calls->push_back(std::move(line));
}

// A text-edit control's side of the keyboard: the texts it was given.
class TextTaker : public GuiControl {
public:
    // Keeps the texts in order of arrival, so a test can check what was typed and also that
    // nothing was delivered.
    void onVirtualKeyboardText(const TString& text) override { taken.emplace_back(text.text()); }
    std::vector<std::string> taken;
};

// Every call of the drain records itself.
class DrainRecorder : public ShellEngine {
public:
    // Modifiers are added just when there are some, which keeps the common lines short: "move 0
    // 4,4" without, "move 0 4,4 m1" with modifier 1.
    void pointerMove(int p, float x, float y, int m) override {
        record("move " + std::to_string(p) + " " + num(x) + "," + num(y) +
               (m ? " m" + std::to_string(m) : ""));
    }
    // The last argument, the modifiers, is ignored here, so a wrong value there would not show in
    // the log.
    void pointerButton(int p, int b, bool pressed, int) override {
        record(std::string(pressed ? "press " : "release ") + std::to_string(p) + " b" + std::to_string(b));
    }
    void pointerWheel(int p, double delta, int) override {
        record("wheel " + std::to_string(p) + " " + num(delta));
    }
    // The text is quoted so that an empty one stays visible: a key without text reads "key 1 38 ''
    // m0".
    void deliverKey(int kind, int code, const TString& text, int m) override {
        record("key " + std::to_string(kind) + " " + std::to_string(code) + " '" + text.text() + "' m" +
               std::to_string(m));
    }
    void notifyFileUpdated(const TString& path, bool known) override {
        record(std::string("updated ") + path.text() + (known ? " known" : " new"));
    }
    void offerFileForUpload(const TString& path) override { record(std::string("offer ") + path.text()); }
    void raiseUniverseText(const char* event, const TString& text) override {
        record(std::string(event) + " " + text.text());
    }
};

class InputDrain : public ::testing::Test {
protected:
    // Queue, options, waiting control and shell state outlive a test object, so they are reset
    // both here and in the destructor. Option value 3 sets both bits, which drops superseded moves
    // and pauses after moves.
    InputDrain() {
        calls = &log;
        shell::resetShellState();
        clearInputQueue();
        setInputOptions(3);
        setKeyboardControl(nullptr);
    }
    ~InputDrain() override {
        clearInputQueue();
        setInputOptions(3);
        // The control is forgotten before it is deleted below, so the drain is not left with a
        // pointer to freed memory. The log pointer is cleared for the same reason, before the log
        // itself goes.
        setKeyboardControl(nullptr);
        shell::resetShellState();
        calls = nullptr;
        delete taker;
    }

    // The text-edit control waits for the keyboard's text, or none does.
    void controlWaits(bool waits) { setKeyboardControl(waits ? taker : nullptr); }

    // Coordinates and pointer default to -1 for records that have no position. The queue takes
    // ownership of the event.
    static void queue(InputEventType type, int pointer = -1, float x = -1, float y = -1,
                      const char* text = "") {
        auto event = std::make_unique<TInputEvent>();
        event->type = type;
        event->touchIndex = pointer;
        event->x = x;
        event->y = y;
        event->text = text;
        queueInputEvent(std::move(event));
    }
    // A repeat is queued as a key-down record with its flag set, not as a type of its own.
    static void queueKey(InputEventType type, int code, int modifiers, const char* text = "",
                         bool repeat = false) {
        auto event = std::make_unique<TInputEvent>();
        event->type = type;
        event->key = code;
        event->modifiers = modifiers;
        event->text = text;
        event->repeat = repeat;
        queueInputEvent(std::move(event));
    }
    static void queueWheel(double delta) {
        auto event = std::make_unique<TInputEvent>();
        event->type = InputWheel;
        // The wheel is reported for pointer 0, hence the "wheel 0 ..." lines.
        event->touchIndex = 0;
        event->wheel = delta;
        queueInputEvent(std::move(event));
    }
    // One record of every kind, in the order a busy frame might bring them.
    static void queueOneOfEach() {
        // One full touch of pointer 0, two picks, a key tap, a wheel step and a text. The text
        // stands last on purpose: behind the key tap it shows what a held-back release delays.
        queue(InputTouchBegan, 0, 10, 20);
        queue(InputTouchMoved, 0, 11, 21);
        queue(InputTouchEnded, 0, 12, 22);
        queue(InputPickedImage, -1, -1, -1, "/u/pic.jpeg");
        queue(InputPickedContact, -1, -1, -1, "lastname=Berg");
        queueKey(InputKeyDown, 38, 0);
        queueKey(InputKeyUp, 38, 0);
        queueWheel(1);
        queue(InputKeyboardText, -1, -1, -1, "hello");
    }

    DrainRecorder recorder;
    ScopedSeam<ShellEngine> engine{recorder};
    std::vector<std::string> log;
    // The fixture owns this and deletes it in its destructor. It has to be declared before the
    // reference to its texts, since members are initialised in the order of declaration.
    TextTaker* taker = new TextTaker;
    std::vector<std::string>& texts = taker->taken;
};

using Lines = std::vector<std::string>;

TEST_F(InputDrain, AMoveGivesWayToALaterMoveOrEndOfTheSamePointerOnlyWithTheOption) {
    struct Case {
        const char* name;
        int options;
        Lines expected;
    };
    // With bit 0 set, the moves to 1, 2 and 3 all give way to the end at 4,4. The end brings its
    // own move, so the pointer still arrives at 4,4 before the release. With the option off every
    // step is kept.
    const Case cases[] = {
        {"dropped", 1, {"move 0 4,4", "release 0 b1"}},
        {"kept", 0, {"move 0 1,1", "move 0 2,2", "move 0 3,3", "move 0 4,4", "release 0 b1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        setInputOptions(c.options);
        EXPECT_EQ(dropSupersededMoves(), (c.options & 1) != 0);
        for (int i = 1; i <= 3; ++i) queue(InputTouchMoved, 0, static_cast<float>(i), static_cast<float>(i));
        queue(InputTouchEnded, 0, 4, 4);
        handleInputEvents();
        EXPECT_EQ(log, c.expected);
    }
}

TEST_F(InputDrain, TwoFingersMovingTogetherEachKeepTheirLastMove) {
    // Interleaved moves of two pointers: a drop on any later move would starve pointer 1.
    queue(InputTouchMoved, 0, 1, 1);
    queue(InputTouchMoved, 1, 5, 5);
    queue(InputTouchMoved, 0, 2, 2);
    queue(InputTouchMoved, 1, 6, 6);
    // A touch of a third pointer. It supersedes no move of pointers 0 and 1, so the last move of
    // each still comes through before it.
    queue(InputTouchBegan, 2, 9, 9);
    handleInputEvents();
    EXPECT_EQ(log, (Lines{"move 0 2,2", "move 1 6,6", "move 2 9,9", "press 2 b1"}));
}

TEST_F(InputDrain, RunningTakesEveryRecord) {
    controlWaits(true);
    queueOneOfEach();
    handleInputEvents();
    // The control waits for text: the touch that begins is released at once, and its own end only
    // moves, so one press has one release. The move gives way to the end of the same pointer. The
    // key's release waits for the next drain with what follows it.
    EXPECT_EQ(log, (Lines{"move 0 10,20", "press 0 b1", "release 0 b1", "move 0 12,22",
                          "updated /u/pic.jpeg new", "offer /u/pic.jpeg", "onSelectedImage /u/pic.jpeg",
                          "onSelectedContact lastname=Berg", "key 1 38 '' m0"}));
    // The text was queued behind the key's release, so it waits with it for the second drain.
    EXPECT_TRUE(texts.empty());
    log.clear();
    handleInputEvents();
    EXPECT_EQ(log, (Lines{"key 2 38 '' m0", "wheel 0 1"}));
    EXPECT_EQ(texts, Lines{"hello"});
    // Taking the text ends the wait, so a second text would need the control to be set again.
    EXPECT_FALSE(keyboardControlWaits());
    EXPECT_EQ(shell::uiMode(), ShellUIMode::Running);
    EXPECT_TRUE(takeInputEvents().empty()) << "the drain takes the whole queue";
}

TEST_F(InputDrain, ATouchWithoutAWaitingControlIsAPressAlone) {
    queue(InputTouchBegan, 3, 7, 8);
    handleInputEvents();
    EXPECT_EQ(log, (Lines{"move 3 7,8", "press 3 b1"}));
}

TEST_F(InputDrain, APressReleasedAtOnceIsNotReleasedAgainByItsEnd) {
    // The press is released at once because a control waits. That fact has to survive into the
    // next drain, where no control waits any more: the first end then just moves. It also has to
    // be used up by that end, or the second touch of the same pointer would get no release.
    controlWaits(true);
    queue(InputTouchBegan, 2, 1, 1);
    handleInputEvents();
    controlWaits(false);
    queue(InputTouchEnded, 2, 3, 3);
    queue(InputTouchBegan, 2, 4, 4);
    queue(InputTouchEnded, 2, 5, 5);
    handleInputEvents();
    EXPECT_EQ(log, (Lines{"move 2 1,1", "press 2 b1", "release 2 b1", "move 2 3,3", "move 2 4,4",
                          "press 2 b1", "move 2 5,5", "release 2 b1"}));
}

TEST_F(InputDrain, TheKeyboardModeTakesOnlyTextAndTheTextEndsIt) {
    shell::setUIMode(ShellUIMode::Keyboard);
    controlWaits(true);
    // Everything queued before the text is taken from the queue and dropped, not kept until the
    // keyboard closes, so none of it may appear in the log.
    queue(InputTouchBegan, 0, 10, 20);
    queue(InputTouchEnded, 0, 10, 20);
    queue(InputPickedContact, -1, -1, -1, "early");
    queueKey(InputKeyDown, 38, 0);
    queueWheel(-1);
    queue(InputKeyboardText, -1, -1, -1, "typed");
    // The mode is read afresh per record: once the text ended the keyboard, this one goes through.
    queue(InputPickedContact, -1, -1, -1, "late");
    handleInputEvents();
    EXPECT_EQ(texts, Lines{"typed"});
    EXPECT_EQ(log, Lines{"onSelectedContact late"});
    EXPECT_EQ(shell::uiMode(), ShellUIMode::Running);
}

TEST_F(InputDrain, TextWithNoControlWaitingIsConsumedAndLeavesTheModeAlone) {
    shell::setUIMode(ShellUIMode::Keyboard);
    // Without a waiting control the text has no taker. It is still removed from the queue, and the
    // keyboard mode stays, since it is the delivery to a control that ends it.
    queue(InputKeyboardText, -1, -1, -1, "nobody");
    handleInputEvents();
    EXPECT_TRUE(texts.empty());
    EXPECT_EQ(shell::uiMode(), ShellUIMode::Keyboard);

    // Running, a touch is a press alone and the text goes nowhere.
    shell::setUIMode(ShellUIMode::Running);
    queue(InputTouchBegan, 0, 1, 2);
    queue(InputKeyboardText, -1, -1, -1, "lost");
    handleInputEvents();
    EXPECT_EQ(log, (Lines{"move 0 1,2", "press 0 b1"}));
}

TEST_F(InputDrain, PickersAndTheChooserDropEverything) {
    for (ShellUIMode mode :
         {ShellUIMode::ImagePicker, ShellUIMode::ContactPicker, ShellUIMode::OnlineChooser}) {
        SCOPED_TRACE(static_cast<int>(mode));
        shell::setUIMode(mode);
        // Set afresh in every round, though the checks below show that these modes leave the wait
        // untouched. Even the text record must not reach the control.
        controlWaits(true);
        texts.clear();
        queueOneOfEach();
        handleInputEvents();
        EXPECT_TRUE(log.empty());
        EXPECT_TRUE(texts.empty());
        EXPECT_TRUE(keyboardControlWaits()) << "the control still waits";
        EXPECT_EQ(shell::uiMode(), mode);
        // Dropped, not kept for a later drain.
        shell::setUIMode(ShellUIMode::Running);
        // Back in the running mode a second drain finds nothing, which proves that the records
        // were discarded and not held back.
        handleInputEvents();
        EXPECT_TRUE(log.empty());
    }
}

TEST_F(InputDrain, EveryPickedImageIsAnnouncedAndOfferedAndAContactIsRaised) {
    // The client keeps one offer per path (its own test); the drain offers on every pick.
    queue(InputPickedImage, -1, -1, -1, "/home/u/.local/share/kelno/temporaryuploadimage.jpeg");
    queue(InputPickedImage, -1, -1, -1, "/home/u/.local/share/kelno/temporaryuploadimage.jpeg");
    queue(InputPickedContact, -1, -1, -1, "lastname=Berg");
    handleInputEvents();
    const std::string path = "/home/u/.local/share/kelno/temporaryuploadimage.jpeg";
    // The order for one pick: the file is announced first, then offered, and then the script event
    // is raised. The second pick of the same path repeats all three and is again reported as new.
    const Lines once{"updated " + path + " new", "offer " + path, "onSelectedImage " + path};
    Lines expected = once;
    expected.insert(expected.end(), once.begin(), once.end());
    expected.push_back("onSelectedContact lastname=Berg");
    EXPECT_EQ(log, expected);
}

TEST_F(InputDrain, KeyRecordsTravelWithTheirActionCodeTextAndModifiers) {
    // In the log, kind 1 is a press, 2 a release and 4 a repeat; 65 is the code of 'A'.
    queueKey(InputKeyDown, 'A', 0x01);
    queueKey(InputKeyDown, 'A', 0x01, "", true);
    queueKey(InputKeyUp, 'A', 0x01);
    // Typed text rides alone on code 0.
    queueKey(InputKeyDown, 0, 0, "\xE9");
    queueWheel(-2);
    handleInputEvents();
    // The release of 'A' is held back because its press came in the same drain. This second call
    // delivers it together with the typed text and the wheel behind it.
    handleInputEvents();
    EXPECT_EQ(log, (Lines{"key 1 65 '' m1", "key 4 65 '' m1", "key 2 65 '' m1", "key 1 0 '\xE9' m0",
                          "wheel 0 -2"}));
}

TEST_F(InputDrain, AKeyPressedAndReleasedInOneFrameStaysDownUntilTheNextDrain) {
    struct Record {
        InputEventType type;
        int code;
        bool repeat = false;
    };
    struct Case {
        const char* name;
        std::vector<Record> queued;
        // One list per call of the drain. An empty list at the end shows that nothing is left
        // over.
        std::vector<Lines> drains;
    };
    // A release is held when its own key's press was delivered in the same drain, and everything
    // behind it waits too, which keeps the order. Two taps of 'A' therefore need three drains:
    // press, then release and press, then release. A repeat does not count as a press, so the
    // release after it passes at once.
    const Case cases[] = {
        {"a tap: the release and what follows it wait",
         {{InputKeyDown, 'A'}, {InputKeyUp, 'A'}, {InputKeyDown, 'B'}},
         {{"key 1 65 '' m0"}, {"key 2 65 '' m0", "key 1 66 '' m0"}, {}}},
        {"two taps of one key: two presses, each up for a frame",
         {{InputKeyDown, 'A'}, {InputKeyUp, 'A'}, {InputKeyDown, 'A'}, {InputKeyUp, 'A'}},
         {{"key 1 65 '' m0"}, {"key 2 65 '' m0", "key 1 65 '' m0"}, {"key 2 65 '' m0"}}},
        {"another key's release passes",
         {{InputKeyDown, 'A'}, {InputKeyUp, 'B'}},
         {{"key 1 65 '' m0", "key 2 66 '' m0"}, {}}},
        {"a held key's repeat and release pass",
         {{InputKeyDown, 'A', true}, {InputKeyUp, 'A'}},
         {{"key 4 65 '' m0", "key 2 65 '' m0"}, {}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All records are queued before the first drain, as if they had arrived within one frame.
        for (const Record& r : c.queued) queueKey(r.type, r.code, 0, "", r.repeat);
        for (const Lines& expected : c.drains) {
            log.clear();
            handleInputEvents();
            EXPECT_EQ(log, expected);
        }
    }
}

TEST_F(InputDrain, AHeldBackReleaseStaysBeforeRecordsQueuedLater) {
    queueKey(InputKeyDown, 'A', 0);
    queueKey(InputKeyUp, 'A', 0);
    queue(InputTouchBegan, 0, 1, 1);
    handleInputEvents();
    // This record is queued while the release and the touch are still held. It must come after
    // both, so held records go ahead of newer ones.
    queueKey(InputKeyDown, 'B', 0);
    handleInputEvents();
    EXPECT_EQ(log, (Lines{"key 1 65 '' m0", "key 2 65 '' m0", "move 0 1,1", "press 0 b1", "key 1 66 '' m0"}));
}

TEST_F(InputDrain, OutsideRunningATapIsDroppedNotHeld) {
    shell::setUIMode(ShellUIMode::Keyboard);
    queueKey(InputKeyDown, 'A', 0);
    queueKey(InputKeyUp, 'A', 0);
    // The keyboard mode takes neither half of the tap. The release must not be held either, or it
    // would appear after the switch to running as a release without a press.
    handleInputEvents();
    shell::setUIMode(ShellUIMode::Running);
    handleInputEvents();
    EXPECT_TRUE(log.empty());
}

TEST_F(InputDrain, NothingQueuedCallsNothing) {
    handleInputEvents();
    EXPECT_TRUE(log.empty());
}

TNativeValue callGlobal(const char* name, std::vector<TNativeValue> args) {
    // Registering on every call lets each test run alone and in any order.
    registerInputScriptFunctions();
    TScriptProperty* entry = TScriptUniverseProperties::get()->findProperty(name);
    // A missing function is reported as a failure and yields an empty value, so the caller goes on
    // to its own checks instead of calling through a null pointer.
    if (!entry || !entry->function) {
        ADD_FAILURE() << "no global function " << name;
        return {};
    }
    return entry->function(args);
}

TEST(InputScriptFunctions, GetAcceleratorAxisReadsTheLastReadingAndAnswersZeroOffTheAxes) {
    shell::resetShellState();
    // These values are exact in binary, so turning floats into doubles loses nothing and the
    // results can be compared with ==.
    shell::setAccelerator(0.5f, -1.25f, 9.75f);
    struct Case {
        int axis;
        double expected;
    };
    for (const Case& c :
         {Case{0, 0.5}, Case{1, -1.25}, Case{2, 9.75}, Case{3, 0}, Case{-1, 0}, Case{1 << 30, 0}}) {
        SCOPED_TRACE(c.axis);
        // An axis outside 0 to 2, negative or huge, must give 0 without reading past the reading.
        // The letter stays 'd' in those cases as well, so a script gets a number either way.
        const TNativeValue result = callGlobal("getAcceleratorAxis", {TNativeValue::ofInt(c.axis)});
        EXPECT_EQ(result.letter, 'd');
        EXPECT_EQ(result.asNumber(), c.expected);
    }
    EXPECT_EQ(callGlobal("getAcceleratorAxis", {}).asNumber(), 0) << "no argument";
    shell::resetShellState();
}

TEST(InputScriptFunctions, SetiPhoneInputOptionsTakesBitsZeroAndOne) {
    struct Case {
        int bits;
        bool drop;
        bool pause;
    };
    // Bit 0 is the dropping and bit 1 the pause; higher bits are ignored. So 4 sets neither, 0x101
    // sets bit 0 alone, and -1, with every bit set, turns on both.
    for (const Case& c :
         {Case{0, false, false}, Case{1, true, false}, Case{2, false, true}, Case{3, true, true},
          Case{4, false, false}, Case{-1, true, true}, Case{0x101, true, false}}) {
        SCOPED_TRACE(c.bits);
        callGlobal("setiPhoneInputOptions", {TNativeValue::ofInt(c.bits)});
        EXPECT_EQ(dropSupersededMoves(), c.drop);
        EXPECT_EQ(pauseAfterMoves(), c.pause);
    }
    // The options are global, so they go back to 3, the value the drain fixture also starts from.
    setInputOptions(3);
}

}  // namespace
}  // namespace input_drain_test
