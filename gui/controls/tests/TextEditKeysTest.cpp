// The text entry's keys, played through the canvas to a focused entry: caret moves and Shift
// selections, editing keys and typed text, the length limit and the denied sound, digits only,
// undo, the clipboard shortcuts on a recording window, history browsing, Enter, and the keys that
// go on to the parent. Every row starts from a text, a selection and a caret; some start from a
// selection or a caret that a script's setText left beyond the text.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "base/TStringList.h"
#include "client/hooks.h"
#include "graphics/TWindow.h"
#include "gui/controls/GuiTextEditCtrl.h"
#include "gui/tests/GuiTestSupport.h"
#include "gui/tests/KeyTestSupport.h"
#include "testing/ScopedSeam.h"

namespace text_edit_keys_test {
namespace {

using gui_test::eventsMatching;
using gui_test::str;

using namespace key_test;

// The constructor is deliberately not explicit and defaults its last two arguments, so the tables
// below can write a key as {kLeft} or {kLeft, kShift}. An empty text stands for a key that brings
// no character.
struct Press {
    Press(uint16_t code, uint8_t modifiers = 0, std::string text = {})
        : code(code), modifiers(modifiers), text(std::move(text)) {}
    uint16_t code;
    uint8_t modifiers;
    std::string text;
};

// The key code is 'X' whatever the text says, so a row that ends in "axbc" or "127" shows that the
// entry inserts the event's text and not its code. With modifiers 0 the 'X' can't be taken for the
// cut shortcut.
Press typed(const std::string& text) {
    return {uint16_t(text.empty() ? 0 : 'X'), 0, text};
}

// Text, selection and caret.
struct State {
    // The fields mirror what the entry holds, without any correction, so a row can describe
    // positions outside the text. In the expected states "nothing selected" is written 0..0, not
    // caret..caret.
    std::string text;
    int selStart = 0;
    int selEnd = 0;
    int caret = 0;
    // Compares all four fields, so a right text with a wrong caret or a leftover selection still
    // fails a row.
    bool operator==(const State&) const = default;
};

// Found by argument-dependent lookup, which is why it stands in the same namespace as State.
// Failed comparisons and the PrintToString call in the last test print a state through it.
std::ostream& operator<<(std::ostream& out, const State& s) {
    return out << '"' << s.text << "\" " << s.selStart << ".." << s.selEnd << " caret " << s.caret;
}

// Passes the length along with the pointer, so a zero byte inside the text is not taken for its
// end; the last test sends "a\0b" as three bytes.
TString bytes(const std::string& text) {
    return TString(text.data(), int(text.size()));
}

// Stands in for the platform shell and counts the on-screen keyboard calls. The records are
// static, so tests read them without reaching for the fixture's instance, and they outlive a test
// unless cleared.
struct Keyboard : gui_test::RecordingSounds {
    static inline int dismissed = 0;
    // Keeps null targets too: a committed line is expected to leave exactly one null entry here.
    static inline std::vector<GuiControl*> targets;

    void dismissVirtualKeyboard() override { ++dismissed; }
    void setVirtualKeyboardControl(GuiControl* c) override { targets.push_back(c); }
};

class TextEditKeys : public gui_test::GuiFixture {
protected:
    // The current main window is read in the initializer list, before the body replaces it, so the
    // destructor has the right one to put back.
    TextEditKeys() : savedWindow_(mainWindow()) {
        // Static records would otherwise carry over from the test that ran before.
        Keyboard::dismissed = 0;
        Keyboard::targets.clear();
        // The clipboard shortcuts are expected to end up in this window's clipboard member, which
        // the clipboard test fills and reads.
        setMainWindow(&window);

        canvas->resize({0, 0}, {320, 240});
        profile = addProfile("EntryProfile", true, true);
        form = new KeySink();
        form->bounds = {0, 0, 320, 240};
        form->clientBounds = {0, 0, 320, 240};
        canvas->addObject(form);
        entry = new GuiTextEditCtrl(TString("entry"));
        entry->bounds = {10, 10, 200, 20};
        entry->clientBounds = {0, 0, 200, 20};
        entry->setProfile(profile);
        // denied() looks for this name in the recorded sounds, so the two have to change together.
        entry->deniedSound = "deny";
        // The label becomes the prefix of the logged events, as in "entry:onAction(hello!,)".
        gui_test::recordEvents(entry, "entry");
        form->addObject(entry);
        // Focus comes last, once the entry hangs under the form and the form under the canvas.
        // press() hands its keys to the canvas, which needs a focused entry to send them on to.
        entry->makeFirstResponder();
    }
    // Runs before the members are destroyed, so the global pointer stops pointing at the window
    // member while that member still exists.
    ~TextEditKeys() override { setMainWindow(savedWindow_); }

    // Puts the entry into an exact state. setText comes first because it moves the caret to the
    // end; the plain field writes after it then set any position, even one outside the text. The
    // flag and the logs are cleared last, so setting up leaves no trace in what a row checks.
    // Limit, undo text, history, password and drag state are not touched here: a test that changes
    // them has to set them itself.
    void start(const State& s, bool insertMode = true) {
        entry->setText(bytes(s.text));
        entry->selStart = s.selStart;
        entry->selEnd = s.selEnd;
        entry->cursorPos = s.caret;
        entry->insertMode = insertMode;
        entry->textModified = false;
        gui_test::eventLog().clear();
        gui_test::Services::sounds.clear();
        form->keys.clear();
    }
    State state() const { return {str(entry->getText()), entry->selStart, entry->selEnd, entry->cursorPos}; }

    // Through the canvas, as the platform hands a key over.
    bool press(const Press& p) {
        // Sends a key press without the matching release. The result is dropped by most callers;
        // keyDown() is the way to ask for the entry's own answer.
        return gui_test::keyRecord(canvas, p.code, kActionMake, p.modifiers, bytes(p.text));
    }
    void pressAll(const std::vector<Press>& presses) {
        for (const Press& p : presses) press(p);
    }
    // Straight to the entry, for its answer.
    bool keyDown(const Press& p) {
        // Skips the canvas but not the parent: a key the entry declines still turns up in
        // form->keys, because the entry itself hands it on.
        GuiEvent event;
        event.keyCode = p.code;
        event.modifiers = p.modifiers;
        event.text = bytes(p.text);
        return entry->onKeyDown(event);
    }
    int denied() const {
        int count = 0;
        // rfind with position 0 can match only at the start, so this is a prefix test; whatever
        // follows the '@' is ignored.
        for (const std::string& s : gui_test::Services::sounds) count += s.rfind("deny@", 0) == 0 ? 1 : 0;
        return count;
    }

    // Has to be declared before shell_, which is built from a reference to it. Members are
    // destroyed in reverse order, so the seam also goes before the object it refers to.
    Keyboard keyboard_;
    ScopedSeam<PlatformShell> shell_{keyboard_};
    // As a member it outlives the destructor's body, where the main window is switched back.
    ClipboardWindow window;
    // Tests change this profile in place, and the Enter test gives it to a second control as well,
    // so a flag set here applies to both.
    GuiControlProfile* profile = nullptr;
    KeySink* form = nullptr;
    GuiTextEditCtrl* entry = nullptr;

private:
    TWindow* savedWindow_;
};

// --- caret and selection ---------------------------------------------------------------------------

TEST_F(TextEditKeys, MovesAndShiftSelections) {
    // A Shift move keeps the selection end opposite the caret and moves the other. From 2..6 with
    // the caret at 6 the fixed end is 2, so Shift+Home gives 0..2; from 2..4 with the caret at 2
    // the fixed end is 4, so it gives 0..4. When a word jump passes the fixed end the two swap:
    // 5..6 with the caret at 6 jumps to 4 and becomes 4..5.
    const Press shiftLeft{kLeft, kShift}, shiftRight{kRight, kShift};
    const struct {
        const char* name;
        // May lie outside the text. For "abcdef" with 2..40 and caret 50, the cut gives 2..6 and
        // caret 6, and Shift+Left then ends at 2..5. An inverted 4..2 with caret 1 is not turned
        // round but dropped, so Shift+Right selects 1..2 from the caret.
        State from;
        std::vector<Press> keys;
        // A move without Shift leaves 0..0 and still steps from the caret, not from a selection
        // edge: 1..3 with the caret at 3 goes to caret 2 on Left.
        State to;
    } rows[] = {
        {"Shift+Left three times from 4 selects 1..4",
         {"abcdef", 0, 0, 4},
         {shiftLeft, shiftLeft, shiftLeft},
         {"abcdef", 1, 4, 1}},
        {"then Shift+Right selects 2..4", {"abcdef", 1, 4, 1}, {shiftRight}, {"abcdef", 2, 4, 2}},
        {"the right Shift key counts too", {"abcdef", 0, 0, 4}, {{kLeft, 0x02}}, {"abcdef", 3, 4, 3}},
        {"Shift+Right then Shift+Left selects nothing",
         {"abcdef", 0, 0, 4},
         {shiftRight, shiftLeft},
         {"abcdef", 0, 0, 4}},
        {"Ctrl+Shift+Left over the start turns the ends",
         {"abc def", 5, 6, 6},
         {{kLeft, kShift | kCtrl}},
         {"abc def", 4, 5, 4}},
        {"Ctrl+Shift+Right over the end turns the ends",
         {"abc def ghi", 2, 3, 2},
         {{kRight, kShift | kCtrl}},
         {"abc def ghi", 3, 4, 4}},
        {"Shift+End from 2", {"abcdef", 0, 0, 2}, {{kEnd, kShift}}, {"abcdef", 2, 6, 6}},
        {"then Shift+Home keeps the part before",
         {"abcdef", 2, 6, 6},
         {{kHome, kShift}},
         {"abcdef", 0, 2, 0}},
        {"Shift+Home from the selection's start",
         {"abcdef", 2, 4, 2},
         {{kHome, kShift}},
         {"abcdef", 0, 4, 0}},
        {"Shift+End at the end selects nothing", {"abc", 0, 0, 3}, {{kEnd, kShift}}, {"abc", 0, 0, 3}},
        {"Shift+Left at 0 does nothing", {"abc", 0, 0, 0}, {shiftLeft}, {"abc", 0, 0, 0}},
        {"Shift+Right at the end does nothing", {"abc", 0, 0, 3}, {shiftRight}, {"abc", 0, 0, 3}},
        {"Left drops the selection", {"abcdef", 1, 3, 3}, {{kLeft}}, {"abcdef", 0, 0, 2}},
        {"Left at 0", {"abc", 0, 0, 0}, {{kLeft}}, {"abc", 0, 0, 0}},
        {"Right at the end", {"abc", 1, 3, 3}, {{kRight}}, {"abc", 0, 0, 3}},
        {"Home", {"abc", 1, 2, 2}, {{kHome}}, {"abc", 0, 0, 0}},
        {"End", {"abc", 0, 1, 1}, {{kEnd}}, {"abc", 0, 0, 3}},
        {"Ctrl+Left from the end of \"abc, def\"",
         {"abc, def", 0, 0, 8},
         {{kLeft, kCtrl}},
         {"abc, def", 0, 0, 5}},
        {"Ctrl+Right from 0", {"abc, def", 0, 0, 0}, {{kRight, kCtrl}}, {"abc, def", 0, 0, 5}},
        {"Ctrl+A", {"abc", 0, 0, 1}, {{'A', kCtrl}}, {"abc", 0, 3, 3}},
        {"Ctrl+A on nothing", {"", 0, 0, 0}, {{'A', kCtrl}}, {"", 0, 0, 0}},
        // A script's setText may leave them beyond the text: every key starts from them cut.
        {"a selection beyond the text is cut first", {"abcdef", 2, 40, 50}, {shiftLeft}, {"abcdef", 2, 5, 5}},
        {"a caret beyond the text is cut first", {"abc", 0, 0, 99}, {{kLeft}}, {"abc", 0, 0, 2}},
        {"an inverted selection is dropped first", {"abcdef", 4, 2, 1}, {shiftRight}, {"abcdef", 1, 2, 2}},
        {"a negative caret counts as 0", {"abc", 0, 0, -7}, {shiftRight}, {"abc", 0, 1, 1}},
        {"Super+Left moves nothing", {"abc", 0, 0, 1}, {{kLeft, kSuper}}, {"abc", 0, 0, 1}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        start(row.from);
        pressAll(row.keys);
        EXPECT_EQ(state(), row.to);
        // Moving and selecting is no typing, even where cutting a bad position changed the fields.
        EXPECT_FALSE(entry->textModified);
        // Keys that change nothing, such as Left at 0 or Super+Left, are still used up by the
        // entry.
        EXPECT_TRUE(form->keys.empty());
    }
}

// --- editing keys and typed text -----------------------------------------------------------------

TEST_F(TextEditKeys, EditingKeysAndTypedText) {
    const struct {
        const char* name;
        State from;
        // The inverse of the entry's insertMode, so it is negated when passed to start().
        bool overwrite;
        std::vector<Press> keys;
        // Ctrl+Backspace measures from the selection's start and leaves the selected text alone:
        // in "abc def" with 5..7 selected it goes from 5 back to the word start at 4, takes the
        // 'd' and leaves "abc ef" with the caret at 4. Overwriting replaces as many characters as
        // are typed: "xy" at 1 in "abcdef" takes the place of "bc".
        State to;
        // Stays false when a key finds nothing to do, and also for Ctrl+Delete, which empties the
        // text without counting as typing.
        bool modified;
    } rows[] = {
        {"Backspace", {"abc", 0, 0, 2}, false, {{kBackspace}}, {"ac", 0, 0, 1}, true},
        {"Backspace at 0", {"abc", 0, 0, 0}, false, {{kBackspace}}, {"abc", 0, 0, 0}, false},
        {"Backspace on a selection", {"abcdef", 1, 4, 4}, false, {{kBackspace}}, {"aef", 0, 0, 1}, true},
        {"Shift+Backspace is Backspace",
         {"abc", 0, 0, 3},
         false,
         {{kBackspace, kShift}},
         {"ab", 0, 0, 2},
         true},
        {"Delete", {"abc", 0, 0, 1}, false, {{kDelete}}, {"ac", 0, 0, 1}, true},
        {"Delete at the end", {"abc", 0, 0, 3}, false, {{kDelete}}, {"abc", 0, 0, 3}, false},
        {"Delete on a selection", {"abcdef", 2, 4, 2}, false, {{kDelete}}, {"abef", 0, 0, 2}, true},
        {"Ctrl+Backspace takes the word",
         {"abc, def", 0, 0, 8},
         false,
         {{kBackspace, kCtrl}},
         {"abc, ", 0, 0, 5},
         true},
        {"Ctrl+Backspace takes the separators with the word",
         {"abc, def", 0, 0, 5},
         false,
         {{kBackspace, kCtrl}},
         {"def", 0, 0, 0},
         true},
        {"Ctrl+Backspace starts at a selection's start",
         {"abc def", 5, 7, 7},
         false,
         {{kBackspace, kCtrl}},
         {"abc ef", 0, 0, 4},
         true},
        {"Ctrl+Backspace at 0", {"abc", 0, 0, 0}, false, {{kBackspace, kCtrl}}, {"abc", 0, 0, 0}, false},
        {"Ctrl+Delete empties, not as typing",
         {"abc", 1, 2, 2},
         false,
         {{kDelete, kCtrl}},
         {"", 0, 0, 0},
         false},
        {"typing inserts at the caret", {"abc", 0, 0, 1}, false, {typed("x")}, {"axbc", 0, 0, 2}, true},
        {"typing at the end", {"abc", 0, 0, 3}, false, {typed("x")}, {"abcx", 0, 0, 4}, true},
        {"typing replaces the selection", {"abcdef", 1, 3, 3}, false, {typed("x")}, {"axdef", 0, 0, 2}, true},
        {"overwrite replaces the character at the caret",
         {"abc", 0, 0, 1},
         true,
         {typed("x")},
         {"axc", 0, 0, 2},
         true},
        {"overwrite at the end appends", {"abc", 0, 0, 3}, true, {typed("x")}, {"abcx", 0, 0, 4}, true},
        {"Insert toggles overwrite",
         {"abc", 0, 0, 0},
         false,
         {{kInsert}, typed("x"), {kInsert}, typed("y")},
         {"xybc", 0, 0, 2},
         true},
        {"Shift's character", {"ab", 0, 0, 2}, false, {{'C', kShift, "C"}}, {"abC", 0, 0, 3}, true},
        {"a byte above 127", {"caf", 0, 0, 3}, false, {typed("\xe9")}, {"caf\xe9", 0, 0, 4}, true},
        {"Super with a character types it",
         {"ab", 0, 0, 2},
         false,
         {{'Q', kSuper, "q"}},
         {"abq", 0, 0, 3},
         true},
        {"Alt with a character types it", {"ab", 0, 0, 2}, false, {{'Q', kAlt, "q"}}, {"abq", 0, 0, 3}, true},
        // Several characters in one key event go in whole, the caret after them.
        {"several characters are inserted whole",
         {"ab", 0, 0, 1},
         false,
         {typed("xyz")},
         {"axyzb", 0, 0, 4},
         true},
        {"several characters overwrite as many",
         {"abcdef", 0, 0, 1},
         true,
         {typed("xy")},
         {"axydef", 0, 0, 3},
         true},
        {"several characters overwrite past the end",
         {"abc", 0, 0, 2},
         true,
         {typed("xyz")},
         {"abxyz", 0, 0, 5},
         true},
        {"a control character is swallowed",
         {"abc", 0, 0, 1},
         false,
         {{'M', 0, "\x0d"}},
         {"abc", 0, 0, 1},
         false},
        {"a key without text is swallowed", {"abc", 0, 0, 1}, false, {{kPause}}, {"abc", 0, 0, 1}, false},
        {"Ctrl with a letter that is no shortcut types nothing",
         {"abc", 0, 0, 1},
         false,
         {{'Q', kCtrl}},
         {"abc", 0, 0, 1},
         false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        start(row.from, !row.overwrite);
        pressAll(row.keys);
        EXPECT_EQ(state(), row.to);
        EXPECT_EQ(entry->textModified, row.modified);
        // Swallowed keys are silent; the denied sound belongs to text that was refused.
        EXPECT_EQ(denied(), 0);
        EXPECT_TRUE(form->keys.empty());
    }
}

TEST_F(TextEditKeys, TheLengthLimitRefusesWithTheDeniedSound) {
    // Exactly as long as the limit of the first rows, so a single inserted character is already
    // too much.
    const std::string full(255, 'a');
    std::string eleventh = full;
    // Index 10 is the eleventh character, the one overwritten when the caret stands at 10.
    eleventh[10] = 'b';
    const struct {
        const char* name;
        int maxLength;
        State from;
        bool overwrite;
        std::string typed;
        // A selection is removed before the room is counted: "abcde" without 1..3 has three
        // characters, so "x" fits under a limit of 5. Overwriting needs room only past the end:
        // "xyz" at 2 in "abcd" replaces two and adds one, which makes 5, while at 3 it replaces
        // one, adds one and loses the 'z'.
        State to;
        // One sound per key event however many characters were cut, and one also when part of the
        // text went in.
        int denied;
    } rows[] = {
        {"insert into 255 characters", 255, {full, 0, 0, 255}, false, "b", {full, 0, 0, 255}, 1},
        {"insert in the middle of 255 characters", 255, {full, 0, 0, 3}, false, "b", {full, 0, 0, 3}, 1},
        {"overwrite at 10 replaces the eleventh", 255, {full, 0, 0, 10}, true, "b", {eleventh, 0, 0, 11}, 0},
        {"overwrite at the limit", 255, {full, 0, 0, 255}, true, "b", {full, 0, 0, 255}, 1},
        {"a selection makes room", 5, {"abcde", 1, 3, 3}, false, "x", {"axde", 0, 0, 2}, 0},
        // Several characters: the limit cuts them, and what is cut is refused.
        {"several characters are cut to the room", 5, {"abc", 0, 0, 3}, false, "xyz", {"abcxy", 0, 0, 5}, 1},
        {"several characters cut before the rest", 5, {"abc", 0, 0, 1}, false, "xyz", {"axybc", 0, 0, 3}, 1},
        {"several characters overwrite up to the limit",
         5,
         {"abcd", 0, 0, 2},
         true,
         "xyz",
         {"abxyz", 0, 0, 5},
         0},
        {"several characters overwrite cut at the limit",
         5,
         {"abcd", 0, 0, 3},
         true,
         "xyz",
         {"abcxy", 0, 0, 5},
         1},
        {"a negative limit takes nothing", -4, {"", 0, 0, 0}, false, "x", {"", 0, 0, 0}, 1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The limit is raised before start() and lowered after it, so the row before can't leave
        // its small or negative limit in force while the new text is set.
        entry->maxLength = 255;
        start(row.from, !row.overwrite);
        entry->maxLength = row.maxLength;
        // A marker that no row uses as its text, so the check below shows that this key press
        // stored a fresh undo text.
        entry->undoText = "before";
        press(typed(row.typed));
        EXPECT_EQ(state(), row.to);
        EXPECT_EQ(denied(), row.denied);
        // Refused or not, it counts as typing and as an undo step.
        EXPECT_TRUE(entry->textModified);
        EXPECT_EQ(str(entry->undoText), row.from.text);
    }
    entry->maxLength = 255;
    // An empty sound name plays nothing.
    start({full, 0, 0, 255});
    // Set after start(), since the row needs the full text in place first. The check looks at the
    // whole sound list, because denied() would miss a sound played under an empty name.
    entry->deniedSound = "";
    press(typed("b"));
    EXPECT_TRUE(gui_test::Services::sounds.empty());
    EXPECT_TRUE(entry->textModified);
}

TEST_F(TextEditKeys, NumbersOnlyTakesDigitsAndOneLeadingMinus) {
    // Read from the profile, not from the entry, so it applies to whatever control shares the
    // profile.
    profile->numbersOnly = true;
    const struct {
        const char* name;
        State from;
        bool overwrite;
        // The filter looks at single characters: "-" passes at position 0 when the result has one
        // minus, so it may replace the one in "-12" but not precede the one in "-123". Two
        // characters such as "ab" go in unchecked.
        std::string typed;
        std::string text;  // empty: refused
    } rows[] = {
        {"\"-\" at 0 of digits", {"123", 0, 0, 0}, false, "-", "-123"},
        {"\"-\" before an existing \"-\"", {"-123", 0, 0, 0}, false, "-", ""},
        {"\"-\" overwriting the first character", {"123", 0, 0, 0}, true, "-", "-23"},
        {"\"-\" overwriting an existing \"-\"", {"-12", 0, 0, 0}, true, "-", "-12"},
        {"\"-\" after the start", {"123", 0, 0, 1}, false, "-", ""},
        {"\"-\" at the end", {"123", 0, 0, 3}, false, "-", ""},
        {"a digit", {"12", 0, 0, 2}, false, "7", "127"},
        {"a letter", {"12", 0, 0, 2}, false, "a", ""},
        {"a space", {"12", 0, 0, 1}, false, " ", ""},
        {"a byte above 127", {"12", 0, 0, 1}, false, "\xb9", ""},
        {"longer texts are not filtered", {"12", 0, 0, 2}, false, "ab", "12ab"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        start(row.from, !row.overwrite);
        // Marks the undo text so that a refusal can be told from a step. This differs from the
        // length limit, where a refused character still replaces the undo text and sets
        // textModified.
        entry->undoText = "before";
        press(typed(row.typed));
        if (row.text.empty()) {
            EXPECT_EQ(state(), row.from);
            EXPECT_EQ(denied(), 1);
            // No undo step and no typing.
            EXPECT_EQ(str(entry->undoText), "before");
            EXPECT_FALSE(entry->textModified);
        } else {
            // Accepted rows compare the text alone; the caret after typing is covered by the
            // editing table.
            EXPECT_EQ(str(entry->getText()), row.text);
            EXPECT_EQ(denied(), 0);
            EXPECT_TRUE(entry->textModified);
        }
    }
}

// --- undo ----------------------------------------------------------------------------------------

TEST_F(TextEditKeys, UndoKeysSwapAndDoNothingDuringAPointerDrag) {
    // The two raw modifier values must act like the named modifier listed before them with the
    // same key.
    for (const Press& undoKey :
         {Press{'Z', kCtrl}, Press{'Z', 0x08}, Press{kBackspace, kAlt}, Press{kBackspace, 0x20}}) {
        SCOPED_TRACE(std::to_string(undoKey.code) + " with " + std::to_string(undoKey.modifiers));
        start({"abcdef", 1, 3, 3});
        press(typed("x"));
        // Asserted rather than expected, since the swaps below mean nothing unless the typing took
        // place.
        ASSERT_EQ(state(), (State{"axdef", 0, 0, 2}));
        // Cleared after the typing, so the check at the end of the pass shows that neither undo
        // nor redo sets it.
        entry->textModified = false;
        press(undoKey);
        // Undo brings back selection and caret along with the text: 1..3 and caret 3, not merely
        // "abcdef". The replaced state is kept in exchange, which is what makes the next press a
        // redo.
        EXPECT_EQ(state(), (State{"abcdef", 1, 3, 3}));
        // The second undo redoes.
        press(undoKey);
        EXPECT_EQ(state(), (State{"axdef", 0, 0, 2}));
        EXPECT_FALSE(entry->textModified);
    }

    // While the pointer drags a selection, Ctrl+Z is typed (its text, if any) and Alt+Backspace
    // does nothing.
    start({"abc", 0, 0, 3});
    entry->undoText = "before";
    // start() does not touch this flag, so it stays on for both keys below and is switched off by
    // hand.
    entry->selecting = true;
    EXPECT_TRUE(keyDown({'Z', kCtrl, "z"}));
    EXPECT_EQ(state(), (State{"abcz", 0, 0, 4}));
    // The 'z' went in as ordinary typing, so the text before it, "abc", became the new undo text
    // in place of the marker.
    EXPECT_EQ(str(entry->undoText), "abc");
    // Answered as handled although nothing happens, so the key does not reach the parent.
    EXPECT_TRUE(keyDown({kBackspace, kAlt}));
    EXPECT_EQ(state(), (State{"abcz", 0, 0, 4}));
    entry->selecting = false;
}

// --- clipboard ------------------------------------------------------------------------------------

TEST_F(TextEditKeys, ClipboardShortcutsOnTheMainWindow) {
    const struct {
        const char* name;
        Press key;
        bool password;
        // Copying also drops the selection and leaves the caret at 4. Cutting "bcd" out of 1..4
        // puts the caret at 1, and pasting "XY" over it puts the caret after the pasted part, at
        // 3.
        State to;
        // Every row begins with "XY" on the clipboard, so "bcd" proves a copy and "XY" in the
        // password rows proves that nothing was written.
        std::string clipboard;
    } rows[] = {
        {"Ctrl+C copies", {'C', kCtrl}, false, {"abcdef", 0, 0, 4}, "bcd"},
        {"Ctrl+Insert copies", {kInsert, kCtrl}, false, {"abcdef", 0, 0, 4}, "bcd"},
        {"Super+C copies", {'C', kSuper}, false, {"abcdef", 0, 0, 4}, "bcd"},
        {"right Super+C copies", {'C', 0x80}, false, {"abcdef", 0, 0, 4}, "bcd"},
        {"Ctrl+X cuts", {'X', kCtrl}, false, {"aef", 0, 0, 1}, "bcd"},
        {"Shift+Delete cuts", {kDelete, kShift}, false, {"aef", 0, 0, 1}, "bcd"},
        {"Super+X cuts", {'X', kSuper}, false, {"aef", 0, 0, 1}, "bcd"},
        {"Ctrl+V pastes over the selection", {'V', kCtrl}, false, {"aXYef", 0, 0, 3}, "XY"},
        {"Shift+Insert pastes", {kInsert, kShift}, false, {"aXYef", 0, 0, 3}, "XY"},
        {"Super+V pastes", {'V', kSuper}, false, {"aXYef", 0, 0, 3}, "XY"},
        // A password never reaches the clipboard, and its selection stays.
        {"Ctrl+C in a password", {'C', kCtrl}, true, {"abcdef", 1, 4, 4}, "XY"},
        {"Ctrl+X in a password", {'X', kCtrl}, true, {"abcdef", 1, 4, 4}, "XY"},
        {"Super+C in a password", {'C', kSuper}, true, {"abcdef", 1, 4, 4}, "XY"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        entry->setPassword(row.password);
        start({"abcdef", 1, 4, 4});
        // Refilled for each row, because a copy or cut in the row before has replaced it.
        window.clipboard = "XY";
        press(row.key);
        EXPECT_EQ(state(), row.to);
        EXPECT_EQ(window.clipboard, row.clipboard);
        // Clipboard keys are no typing.
        EXPECT_FALSE(entry->textModified);
    }
    entry->setPassword(false);

    // Pasting drops control bytes and is cut to the room left.
    start({"abcdef", 0, 0, 6});
    // Six characters are there, so two more fit. Of the pasted bytes the tab, newline and \x01 go
    // first, leaving "XYZ", and the cut then keeps "XY". Counting the control bytes against the
    // room would leave only the "X".
    entry->maxLength = 8;
    window.clipboard = "\tX\nY\x01Z";
    press({'V', kCtrl});
    EXPECT_EQ(state(), (State{"abcdefXY", 0, 0, 8}));
    // Unlike typing over the limit, a shortened paste makes no sound.
    EXPECT_EQ(denied(), 0);
    EXPECT_FALSE(entry->textModified);
}

// --- history and Enter ------------------------------------------------------------------------------

TEST_F(TextEditKeys, UpAndDownBrowseTheCommittedLines) {
    // Room for three lines while four are committed below, so "one" falls out and "two" becomes
    // the oldest, at index 0.
    entry->setHistorySize(3);
    for (const char* line : {"one", "two", "three", "four"}) {
        start({line, 0, 0, 0});
        press({kEnter});
    }
    start({"", 0, 0, 0});
    const struct {
        Press key;
        const char* text;
        // 0 to 2 are the stored lines from old to new, and 3, one past the last, is the line being
        // written. Both ends hold: Up at 0 and Down at 3 change nothing.
        int index;
    } steps[] = {
        {{kUp}, "four", 2},    {{kUp}, "three", 1},  {{kUp}, "two", 0}, {{kUp}, "two", 0},
        {{kDown}, "three", 1}, {{kDown}, "four", 2}, {{kDown}, "", 3},  {{kDown}, "", 3},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.text);
        press(step.key);
        EXPECT_EQ(str(entry->getText()), step.text);
        EXPECT_EQ(entry->cursorPos, entry->getTextLength());
        EXPECT_EQ(entry->historyIndex, step.index);
    }

    // Typed text is kept first: Up then shows the line before it.
    press(typed("x"));
    press({kUp});
    EXPECT_EQ(str(entry->getText()), "four");
    // The typing before it had set the flag; showing a stored line leaves it cleared.
    EXPECT_FALSE(entry->textModified);
    press({kDown});
    EXPECT_EQ(str(entry->getText()), "x");

    // With modifiers, Up and Down go on to the parent.
    press({kUp, kAlt});
    press({kDown, kShift});
    EXPECT_EQ(form->keys, (std::vector<int>{kUp, kDown}));
    EXPECT_EQ(str(entry->getText()), "x");
}

TEST_F(TextEditKeys, WithoutAHistoryUpAndDownDoNothing) {
    // A negative size has to behave like an empty history and not reach into one.
    for (int size : {0, -1}) {
        SCOPED_TRACE(size);
        entry->setHistorySize(size);
        start({"a", 0, 0, 1});
        press({kEnter});
        start({"b", 0, 0, 1});
        press({kEnter});
        press({kUp});
        EXPECT_EQ(str(entry->getText()), "b");
        press({kDown});
        EXPECT_EQ(str(entry->getText()), "b");
        // Plain Up and Down are still used up without a history, unlike the same keys with
        // modifiers.
        EXPECT_TRUE(form->keys.empty());
    }
}

TEST_F(TextEditKeys, EnterCommitsRaisesTheActionAndMayMoveOn) {
    GuiControl* next = addControl(form, "next", 10, 40, 200, 20, profile);
    // Focus is set once more after the second control has joined the form, so Enter is sure to
    // start from the entry.
    entry->makeFirstResponder();
    start({"hello", 0, 0, 5});
    press(typed("!"));
    ASSERT_TRUE(entry->textModified);
    // The log and keyboard records are emptied after the typing, so the exact counts below come
    // from Enter alone.
    gui_test::eventLog().clear();
    Keyboard::dismissed = 0;
    Keyboard::targets.clear();
    press({kEnter});
    EXPECT_FALSE(entry->textModified);
    EXPECT_EQ(eventsMatching("onAction"), std::vector<std::string>{"entry:onAction(hello!,)"});
    // The new line is the last in the history, so it is read at count - 1.
    EXPECT_EQ(str(entry->history->at(entry->history->count() - 1)), "hello!");
    // Committed as when the focus goes: the keyboard closes and has no target.
    EXPECT_EQ(Keyboard::dismissed, 1);
    EXPECT_EQ(Keyboard::targets, std::vector<GuiControl*>{nullptr});
    // Without returnTab the focus stays.
    EXPECT_EQ(canvas->firstresponder, entry);
    EXPECT_EQ(str(entry->getText()), "hello!");

    profile->returnTab = true;
    gui_test::eventLog().clear();
    // Nothing was typed since the first Enter, yet the action is raised again with the same text;
    // Enter does not depend on textModified.
    press({kEnter});
    EXPECT_EQ(eventsMatching("onAction"), std::vector<std::string>{"entry:onAction(hello!,)"});
    EXPECT_EQ(canvas->firstresponder, next);
    EXPECT_TRUE(form->keys.empty());
}

// --- keys for the parent -------------------------------------------------------------------------

TEST_F(TextEditKeys, KeysThatGoOnToTheParentAndTabCompletion) {
    const struct {
        const char* name;
        Press key;
        bool tabComplete;
        bool handled;
        // What the form received, checked apart from the returned answer in handled. The two are
        // opposite in these rows: a key is either taken or passed on.
        bool toParent;
        // The first parameter is 1 with Shift and 0 without, and Alt+Tab counts as a plain Tab.
        // Ctrl keeps Tab from completing, so those rows have no event even with tabComplete on.
        const char* event;  // "onTabComplete" parameters, null: none
    } rows[] = {
        {"Escape", {kEscape, 0, "\x1b"}, false, false, true, nullptr},
        {"Ctrl+Escape", {kEscape, kCtrl}, false, false, true, nullptr},
        {"Ctrl+Tab", {kTab, kCtrl, "\t"}, false, false, true, nullptr},
        {"Ctrl+Tab with tabComplete", {kTab, kCtrl, "\t"}, true, false, true, nullptr},
        {"Ctrl+Shift+Tab with tabComplete", {kTab, kCtrl | kShift}, true, false, true, nullptr},
        {"Tab", {kTab, 0, "\t"}, false, false, true, nullptr},
        {"Shift+Tab", {kTab, kShift, "\t"}, false, false, true, nullptr},
        {"Tab with tabComplete", {kTab, 0, "\t"}, true, true, false, "entry:onTabComplete(0,)"},
        {"Shift+Tab with tabComplete", {kTab, kShift, "\t"}, true, true, false, "entry:onTabComplete(1,)"},
        {"Alt+Tab with tabComplete", {kTab, kAlt}, true, true, false, "entry:onTabComplete(0,)"},
        {"F1", {kF1}, false, false, true, nullptr},
        {"Shift+F24", {kF24, kShift}, false, false, true, nullptr},
        {"a key after the function keys is swallowed", {kF24 + 1}, false, true, false, nullptr},
        {"Pause is swallowed", {kPause}, false, true, false, nullptr},
        {"Alt+Up", {kUp, kAlt}, false, false, true, nullptr},
        {"Super+Down", {kDown, kSuper}, false, false, true, nullptr},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        entry->tabComplete = row.tabComplete;
        start({"abc", 0, 0, 1});
        entry->dirty = false;
        EXPECT_EQ(keyDown(row.key), row.handled);
        EXPECT_EQ(form->keys, row.toParent ? std::vector<int>{row.key.code} : std::vector<int>{});
        EXPECT_EQ(eventsMatching("onTabComplete"),
                  row.event ? std::vector<std::string>{row.event} : std::vector<std::string>{});
        // Holds for swallowed, completed and forwarded keys alike: none of them may move the caret
        // or change the text.
        EXPECT_EQ(state(), (State{"abc", 0, 0, 1}));
        EXPECT_FALSE(entry->textModified);
    }
    entry->tabComplete = false;

    // Every key the entry looks at marks it for drawing, also one that changes nothing.
    start({"abc", 0, 0, 0});
    // Cleared after start(), so that what is seen below can come only from the key.
    entry->dirty = false;
    EXPECT_TRUE(keyDown({kLeft}));
    EXPECT_TRUE(entry->dirty);

    // An inactive entry, or one being edited, hands every key on untouched.
    for (bool inactive : {true, false}) {
        SCOPED_TRACE(inactive ? "inactive" : "editing");
        start({"abc", 0, 0, 3});
        entry->active = !inactive;
        // The two passes set one condition each: inactive but not editing, then active but
        // editing. Either alone must be enough to make the entry hand its keys on.
        entry->editing = !inactive;
        entry->dirty = false;
        EXPECT_FALSE(keyDown(typed("x")));
        EXPECT_FALSE(keyDown({kBackspace}));
        EXPECT_EQ(str(entry->getText()), "abc");
        EXPECT_EQ(form->keys, (std::vector<int>{'X', kBackspace}));
        // Handed-on keys here must not even ask for drawing, in contrast to the Left at 0 above.
        EXPECT_FALSE(entry->dirty);
        entry->active = true;
        entry->editing = false;
    }
}

// Any key with any modifier and text, from any selection a script may leave (its setText keeps
// the selection and puts the caret at the end): the caret and, once the entry took the key, the
// selection end inside the text, and the text within the limit. The sanitizers catch any read
// outside it.
TEST_F(TextEditKeys, AnyKeyFromAnyStateStaysInsideTheText) {
    const uint16_t codes[] = {kBackspace, kTab,    kEnter, kEscape, kEnd, kHome, kLeft, kUp, kRight, kDown,
                              kInsert,    kDelete, 'A',    'C',     'V',  'X',   'Z',   'Q', kF1,    kPause};
    // 0xFF sets every modifier bit at once, a mix no single row above covers.
    const uint8_t modifiers[] = {0, kShift, kCtrl, kAlt, kSuper, kShift | kCtrl, kCtrl | kAlt, 0xFF};
    // The length is given for the last text because a plain literal would end at its zero byte.
    const std::string texts[] = {"", "x", "-", "7", "\x01", "xyz", std::string("a\0b", 3)};
    // The carets are placeholders: the loop replaces them with the text's length, where setText
    // leaves the caret. The selections cover valid, too long, negative, inverted and empty-text
    // cases.
    const State starts[] = {
        {"abc, def", 0, 0, 0},
        {"abc, def", 2, 5, 0},
        {"abc, def", 3, 90, 0},
        {"abc", -5, 2, 0},
        {"abcdef", 5, 2, 0},
        {"", 3, 9, 0},
        {std::string(255, 'n'), 250, 300, 0},
    };
    // Gives Up, Down and the paste keys something to work on. Neither is refilled inside the
    // loops, so Enter, copy and cut change what later keys find.
    entry->setHistorySize(2);
    window.clipboard = "pasted";
    for (bool digits : {false, true}) {
        profile->numbersOnly = digits;
        for (const State& from : starts) {
            for (bool overwrite : {false, true}) {
                for (uint16_t code : codes) {
                    for (uint8_t mods : modifiers) {
                        for (const std::string& text : texts) {
                            // Two filters, seven starts, two modes, twenty codes, eight modifier
                            // sets and seven texts make 31,360 starts, each followed by two key
                            // presses.
                            start({from.text, from.selStart, from.selEnd, int(from.text.size())}, !overwrite);
                            // The second press begins from whatever the first one left behind, a
                            // state no table lists.
                            for (int i = 0; i < 2; ++i) {
                                const bool handled = keyDown({code, mods, text});
                                const int length = entry->getTextLength();
                                const std::string where = "from " + ::testing::PrintToString(from) + " key " +
                                                          std::to_string(code) + " mods " +
                                                          std::to_string(mods);
                                // Asserted, so the first bad combination ends the test instead of
                                // repeating its message thousands of times.
                                ASSERT_LE(length, entry->maxLength) << where;
                                ASSERT_GE(entry->cursorPos, 0) << where;
                                ASSERT_LE(entry->cursorPos, length) << where;
                                // A key handed on may leave the script's selection as it was, for
                                // example starting at -5, so the bounds below apply to taken keys
                                // alone.
                                if (!handled) continue;
                                ASSERT_GE(entry->selStart, 0) << where;
                                ASSERT_LE(entry->selEnd, length) << where;
                            }
                        }
                    }
                }
            }
        }
    }
    profile->numbersOnly = false;
}

}  // namespace
}  // namespace text_edit_keys_test
