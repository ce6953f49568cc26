// The rich-text editor's keys, played through the canvas to the focused editor (or straight to it
// for its answer): word moves over base's delimiters and the line feed, plain and Shift moves,
// lines and the goal x of vertical moves, the delete keys, Enter with auto-indent, Tab, typed
// text, the clipboard keys on a recording window, and the keys that go on to the parent. Every
// row starts from a text, a cursor and maybe a selection, reflowed once.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "richtext/GuiMLTextEditCtrl.h"
#include "richtext/THTMLLayout.h"
#include "richtext/tests/MLTextTestSupport.h"

namespace mltext_edit_keys_test {
namespace {

using namespace mltext_test;

// Plays keys against the editor and compares the outcome as one value of text, cursor and
// selection. Each row calls start, which lays the text out and clears the records, then sends its
// presses and reads state back. Presses go through the canvas, or straight to the control through
// keyDown where the answer matters. One control serves all rows of a test, and start resets only
// text, cursor, selection, goal x and focus, so rows or tests set tabSpaces, autoIndent and
// maxChars themselves. The clipboard has to be filled after start, which empties it.
struct Press {
    uint16_t code;
    uint8_t modifiers = 0;
    std::string text = {};
};

// Text, cursor and selection (none: -1, -1).
struct State {
    std::string text;
    int cursor = 0;
    int selStart = -1;
    int selEnd = -1;
    // The defaulted comparison covers all four fields, so one EXPECT_EQ catches a right text with
    // a wrong cursor or a selection left behind.
    bool operator==(const State&) const = default;
};

// gtest finds this through the argument's namespace and prints both states when a row fails. Line
// feeds in the text come out as real line breaks.
std::ostream& operator<<(std::ostream& out, const State& s) {
    return out << '"' << s.text << "\" cursor " << s.cursor << " selection " << s.selStart << ".."
               << s.selEnd;
}

class MLTextEditKeys : public MLTextFixture<GuiMLTextEditCtrl> {
protected:
    // The text reflowed, the cursor placed, the editor focused, the records cleared.
    void start(const std::string& text, int cursor, int selStart = -1, int selEnd = -1) {
        // The control still holds the range of the row before, which may reach past the end of a
        // shorter new text, so it is dropped before the text changes.
        control->hasSelection = false;
        setText(text);
        // Vertical and line moves work on laid-out lines, so the text is reflowed once before the
        // first key.
        frame();
        control->setCursorPosition(cursor);
        if (selStart >= 0) {
            // The range is written straight into the fields, with the anchor at its start. It does
            // not move the cursor, so a row may begin with the cursor outside its selection.
            control->hasSelection = true;
            control->selAnchor = selStart;
            control->selStart = selStart;
            control->selEnd = selEnd;
        }
        // An x kept by an earlier vertical move would steer the next Up or Down to that old
        // column.
        control->goalXValid = false;
        control->makeFirstResponder();
        // Clearing comes last so that whatever the setup itself recorded does not count as the
        // row's result. It also empties the test window's clipboard.
        clearRecords();
    }
    // No frame is requested between presses, so a row such as Enter, "x", Up checks that a move
    // copes with text changed since the last frame.
    void play(const std::vector<Press>& presses) {
        for (const Press& p : presses) key(p.code, p.modifiers, p.text);
    }
    // Without a selection the bounds read as -1, whatever old numbers selStart and selEnd still
    // hold. That lets a row leave the selection out of its expected state.
    State state() const {
        return {text(), control->cursorPos, control->hasSelection ? control->selStart : -1,
                control->hasSelection ? control->selEnd : -1};
    }
};

// --- moves -------------------------------------------------------------------------------------

TEST_F(MLTextEditKeys, HorizontalMovesAndWordMoves) {
    // Positions are byte offsets. In "one, two" the second word starts at 5, behind the comma at 3
    // and the blank at 4, so Control+Left from 7 gives 5 and a second one 0. Shift+Left from 3 and
    // then two Shift+Rights go 2, 3, 4, which leaves the anchor at 3 as the start of 3..4.
    const struct {
        const char* name;
        // The row with bytes 0xA7 and 0xB4 spells its last letter as \x62, because a plain b after
        // \xB4 would be read as one more hex digit of that escape.
        std::string text;
        int cursor;
        std::vector<Press> presses;
        State expected;
    } rows[] = {
        {"Control+Left to the word's start", "one, two", 7, {{kLeft, kCtrl}}, {"one, two", 5}},
        {"Control+Left twice to 0", "one, two", 7, {{kLeft, kCtrl}, {kLeft, kCtrl}}, {"one, two", 0}},
        {"a tab joins two words", "one\ttwo", 6, {{kLeft, kCtrl}}, {"one\ttwo", 0}},
        {"the line feed separates", "ab\ncd", 5, {{kLeft, kCtrl}}, {"ab\ncd", 3}},
        {"Control+Left at 0 stays", "one", 0, {{kLeft, kCtrl}}, {"one", 0}},
        {"Control+Right to the next word", "one, two", 1, {{kRight, kCtrl}}, {"one, two", 5}},
        {"Control+Right past section sign and acute",
         "a\xA7\xB4\x62",
         0,
         {{kRight, kCtrl}},
         {"a\xA7\xB4\x62", 3}},
        {"the last delimiter separates too", "a^b", 0, {{kRight, kCtrl}}, {"a^b", 2}},
        {"Control+Right at the last word to the end", "one, two", 6, {{kRight, kCtrl}}, {"one, two", 8}},
        {"Left and Right", "abc", 1, {{kRight}, {kRight}, {kLeft}}, {"abc", 2}},
        {"Left at 0 stays", "abc", 0, {{kLeft}}, {"abc", 0}},
        {"Right at the end stays", "abc", 3, {{kRight}}, {"abc", 3}},
        {"Shift+Left selects", "abcdef", 3, {{kLeft, kShift}, {kLeft, kShift}}, {"abcdef", 1, 1, 3}},
        {"Shift+Right past the anchor flips",
         "abcdef",
         3,
         {{kLeft, kShift}, {kRight, kShift}, {kRight, kShift}},
         {"abcdef", 4, 3, 4}},
        {"Shift+Control+Left selects a word",
         "one, two",
         8,
         {{kLeft, kShift | kCtrl}},
         {"one, two", 5, 5, 8}},
        {"a plain move drops the selection", "abcdef", 3, {{kLeft, kShift}, {kRight}}, {"abcdef", 3}},
        {"Home and End on the cursor's line", "abc\ndef", 5, {{kEnd}}, {"abc\ndef", 7}},
        {"Home", "abc\ndef", 6, {{kHome}}, {"abc\ndef", 4}},
        {"Control+Home and Control+End", "abc\ndef", 5, {{kHome, kCtrl}}, {"abc\ndef", 0}},
        {"Control+End", "abc\ndef", 1, {{kEnd, kCtrl}}, {"abc\ndef", 7}},
        {"Shift+Home selects to the line start", "abc\ndef", 6, {{kHome, kShift}}, {"abc\ndef", 4, 4, 6}},
        {"Control+Up to the line start", "abc\ndef", 6, {{kUp, kCtrl}}, {"abc\ndef", 4}},
        {"Control+Up again to the previous line",
         "abc\ndef",
         6,
         {{kUp, kCtrl}, {kUp, kCtrl}},
         {"abc\ndef", 0}},
        {"Control+Down to the next line", "abc\ndef", 1, {{kDown, kCtrl}}, {"abc\ndef", 4}},
        {"Control+Down on the last line to its end", "abc\ndef", 5, {{kDown, kCtrl}}, {"abc\ndef", 7}},
        {"Up on the first line stays", "abc\ndef", 2, {{kUp}}, {"abc\ndef", 2}},
        {"Down on the last line stays", "abc\ndef", 5, {{kDown}}, {"abc\ndef", 5}},
        {"Up and Down keep the column", "abc\ndef", 2, {{kDown}}, {"abc\ndef", 6}},
        {"Up", "abc\ndef", 6, {{kUp}}, {"abc\ndef", 2}},
        {"Shift+Down selects", "abc\ndef", 1, {{kDown, kShift}}, {"abc\ndef", 5, 1, 5}},
        {"a move right after typing sees the new line",
         "abc",
         3,
         {{kEnter}, {'X', 0, "x"}, {kUp}},
         {"abc\nx", 1}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        start(row.text, row.cursor);
        play(row.presses);
        EXPECT_EQ(state(), row.expected);
        // A move that changes nothing, such as Left at 0, still has to be consumed by the editor
        // and not reach the form.
        EXPECT_TRUE(form->keys.empty());
    }
}

TEST_F(MLTextEditKeys, DownKeepsAimingAtTheFirstXAcrossAShortLineAndLeftResetsIt) {
    // Lines "abcdefghij" (0..10), "ab" (11..13), "abcdefghij" (14..24).
    const std::string text = "abcdefghij\nab\nabcdefghij";
    // Offset 8 lies 48 px into the line at 6 px a byte, while "ab" is only 12 px wide. The first
    // Down therefore stops at 13, and the second goes to 14 + 8 = 22 because the 48 px are still
    // remembered.
    start(text, 8);
    key(kDown);
    EXPECT_EQ(control->cursorPos, 13) << "the short line's end";
    key(kDown);
    EXPECT_EQ(control->cursorPos, 22) << "back at the column of 8";

    // start forgets the goal x, so this part begins afresh. Down gives 13, Left gives 12 at column
    // 1, and the next Down aims from there: 14 + 1 = 15.
    start(text, 8);
    key(kDown);
    key(kLeft);
    EXPECT_EQ(control->cursorPos, 12);
    key(kDown);
    EXPECT_EQ(control->cursorPos, 15) << "aiming at the column after the Left";

    // Up the same way, and a typed letter forgets the aim too.
    start(text, 22);
    key(kUp);
    key(kUp);
    EXPECT_EQ(control->cursorPos, 8);
    start(text, 22);
    key(kUp);
    // Up has put the cursor at 13, so the letter makes the short line "abz" and the cursor 14, at
    // column 3. The next Up then lands on 3 and not on the old column 8.
    type("z");
    key(kUp);
    EXPECT_EQ(control->cursorPos, 3);
}

TEST_F(MLTextEditKeys, PageKeysMoveByTheScrollControlsView) {
    std::string text;
    // The feed goes in front of each line but the first, so there are exactly 30 lines and no
    // empty one at the end. At 14 px each they take 420 px, well beyond one page.
    for (int i = 0; i < 30; ++i) text += (i ? "\nline " : "line ") + std::to_string(i);
    start(text, 2);
    const int top = control->cursorLine;
    key(33 + 1);  // PageDown
    // The frame brings the layout and the cursor's line up to date before the line number is read.
    frame();
    const int down = control->getCursorLine();
    // The view is 100 px high, a line 14 px: about seven lines on.
    EXPECT_GE(down - top, 6);
    // 100 / 14 is a little over 7, and the bounds allow one line either way, so the test does not
    // depend on how a partly visible line is rounded.
    EXPECT_LE(down - top, 8);
    key(33);  // PageUp
    frame();
    // PageUp has to undo PageDown exactly, back to the line the cursor started on.
    EXPECT_EQ(control->getCursorLine(), top);
}

// --- editing -----------------------------------------------------------------------------------

TEST_F(MLTextEditKeys, DeleteKeysTypingTabAndEnter) {
    // Two rows worth tracing: Control+Backspace on "one two three" with 8..13 selected drops the
    // selection to its start, 8, and deletes "two " in 4..8, leaving the selected "three" in
    // place. Enter at 5 in "x\n  ab\ny" puts a feed at 5 and the line's two blanks at 6 and 7, so
    // the cursor ends at 8, before the "b".
    const struct {
        const char* name;
        std::string text;
        int cursor, selStart, selEnd;
        std::vector<Press> presses;
        State expected;
        // This field and the next stand last with defaults, so rows that need neither Tab nor
        // auto-indent can leave them out.
        int tabSpaces = 0;
        bool autoIndent = false;
    } rows[] = {
        {"Backspace", "abc", 2, -1, -1, {{kBackspace}}, {"ac", 1}},
        {"Backspace at 0", "abc", 0, -1, -1, {{kBackspace}}, {"abc", 0}},
        {"Delete", "abc", 1, -1, -1, {{kDelete}}, {"ac", 1}},
        {"Delete at the end", "abc", 3, -1, -1, {{kDelete}}, {"abc", 3}},
        {"Backspace deletes a selection", "abcdef", 5, 1, 5, {{kBackspace}}, {"af", 1}},
        {"Shift+Backspace as Backspace", "abc", 2, -1, -1, {{kBackspace, kShift}}, {"ac", 1}},
        {"Control+Backspace deletes the word before",
         "one two",
         7,
         -1,
         -1,
         {{kBackspace, kCtrl}},
         {"one ", 4}},
        {"Control+Backspace with a selection collapses it first",
         "one two three",
         13,
         8,
         13,
         {{kBackspace, kCtrl}},
         {"one three", 4}},
        {"Control+Backspace at 0", "one", 0, -1, -1, {{kBackspace, kCtrl}}, {"one", 0}},
        {"typing", "", 0, -1, -1, {{'A', 0, "a"}, {'B', 0, "b"}}, {"ab", 2}},
        {"typing replaces a selection", "abcdef", 4, 1, 4, {{'X', 0, "xy"}}, {"axyef", 3}},
        {"a control byte is not typed", "ab", 1, -1, -1, {{'A', 0, "\x01"}}, {"ab", 1}},
        {"a letter key with empty text", "ab", 1, -1, -1, {{'A', 0, ""}}, {"ab", 1}},
        {"Control with a letter that has text types it", "ab", 1, -1, -1, {{'B', kCtrl, "q"}}, {"aqb", 2}},
        {"Control+A then typing replaces all",
         "hello world",
         3,
         -1,
         -1,
         {{kKeyA, kCtrl}, {'Z', 0, "z"}},
         {"z", 1}},
        {"Tab inserts tabspaces blanks", "ab", 1, -1, -1, {{kTab}}, {"a    b", 5}, 4},
        {"Tab replaces a selection", "abcd", 3, 1, 3, {{kTab}}, {"a  d", 3}, 2},
        {"Enter", "abc", 1, -1, -1, {{kEnter}}, {"a\nbc", 2}},
        {"Enter replaces a selection", "abcd", 3, 1, 3, {{kEnter}}, {"a\nd", 2}},
        {"Enter repeats four blanks", "    abc", 7, -1, -1, {{kEnter}}, {"    abc\n    ", 12}, 0, true},
        {"Enter repeats the blanks of the cursor's line",
         "x\n  ab\ny",
         5,
         -1,
         -1,
         {{kEnter}},
         {"x\n  a\n  b\ny", 8},
         0,
         true},
        {"leading tabs are not repeated", "\t\tabc", 5, -1, -1, {{kEnter}}, {"\t\tabc\n", 6}, 0, true},
        {"blanks before a tab are", "  \tx", 4, -1, -1, {{kEnter}}, {"  \tx\n  ", 7}, 0, true},
        {"without autoindenting nothing is repeated", "    abc", 7, -1, -1, {{kEnter}}, {"    abc\n", 8}},
        {"auto-indent right after typing",
         "",
         0,
         -1,
         -1,
         {{'A', 0, "  a"}, {kEnter}},
         {"  a\n  ", 6},
         0,
         true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Both settings are written for every row, because start does not reset them and a value
        // from the row before would carry over.
        control->tabSpaces = row.tabSpaces;
        control->autoIndent = row.autoIndent;
        start(row.text, row.cursor, row.selStart, row.selEnd);
        play(row.presses);
        EXPECT_EQ(state(), row.expected);
        // Keys without effect count too: Backspace at 0 and a letter key with empty text stay with
        // the editor.
        EXPECT_TRUE(form->keys.empty());
    }
}

TEST_F(MLTextEditKeys, KeysThatGoOnToTheParent) {
    // The rows mark borders. F24 goes on even when it carries text, while code 136 just beyond the
    // function keys does not. Tab goes on when tabspaces is 0 or a modifier is held, and Alt+S
    // goes on while Alt+T is typed.
    const struct {
        const char* name;
        Press press;
        int tabSpaces;
        bool reachesParent;
    } rows[] = {
        {"Escape", {kEscape}, 0, true},
        {"F1", {kF1}, 0, true},
        {"F24", {kF24}, 0, true},
        {"F24 with text", {kF24, 0, "\x10"}, 0, true},
        {"Tab with tabspaces 0", {kTab, 0, "\t"}, 0, true},
        {"Tab with tabspaces 4", {kTab}, 4, false},
        {"Shift+Tab", {kTab, kShift}, 4, true},
        {"Control+Tab", {kTab, kCtrl}, 4, true},
        {"Alt+S", {'S', kAlt, "s"}, 0, true},
        {"Alt+T types", {'T', kAlt, "t"}, 0, false},
        {"a letter without text", {'Q'}, 0, false},
        {"Pause without text", {19}, 0, false},
        {"F25 is no function key", {136}, 0, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        control->tabSpaces = row.tabSpaces;
        start("ab", 1);
        // The key is handed straight to the control to get its answer, and a key it passes up
        // still shows on the form. The two must agree: one record and false, or no record and
        // true.
        const bool consumed = keyDown(row.press.code, row.press.modifiers, row.press.text);
        EXPECT_EQ(form->keys.size(), row.reachesParent ? 1u : 0u);
        EXPECT_EQ(consumed, !row.reachesParent);
    }

    // An inactive editor only knows the copy keys.
    start("ab", 1);
    control->active = false;
    EXPECT_FALSE(keyDown('X', 0, "x"));
    EXPECT_EQ(text(), "ab");
    // start emptied the list, so the single entry is the refused "x", which went to the parent
    // instead of into the text.
    EXPECT_EQ(form->keys.size(), 1u);
    control->active = true;
}

TEST_F(MLTextEditKeys, ClipboardKeysCopyRawAndCutAndPaste) {
    // In the copy rows the cursor starts at 0 and is expected at the selection's end: copying
    // 2..19 leaves it at 19 with the selection kept. A cut leaves it at the start of the removed
    // range, a paste behind the inserted bytes.
    const struct {
        const char* name;
        std::string text;
        int cursor, selStart, selEnd;
        std::string clipboardBefore;
        Press press;
        State expected;
        // Checked in every row, since a paste must leave the clipboard as it was and Shift+Delete
        // without a selection must not overwrite "keep" with nothing.
        std::string clipboardAfter;
    } rows[] = {
        {"Control+C copies raw",
         "a <b>bold</b> &amp;",
         0,
         2,
         19,
         "",
         {kKeyC, kCtrl},
         {"a <b>bold</b> &amp;", 19, 2, 19},
         "<b>bold</b> &amp;"},
        {"Control+Insert copies",
         "hello world",
         0,
         0,
         5,
         "",
         {kInsert, kCtrl},
         {"hello world", 5, 0, 5},
         "hello"},
        {"Control+X cuts", "hello world", 0, 0, 6, "", {kKeyX, kCtrl}, {"world", 0}, "hello "},
        {"Shift+Delete cuts", "hello world", 5, 0, 5, "", {kDelete, kShift}, {" world", 0}, "hello"},
        {"Shift+Delete without a selection",
         "hello",
         2,
         -1,
         -1,
         "keep",
         {kDelete, kShift},
         {"hello", 2},
         "keep"},
        {"Shift+Insert pastes", "abc def", 3, -1, -1, "XY", {kInsert, kShift}, {"abcXY def", 5}, "XY"},
        {"Control+V pastes over a selection", "abc def", 3, 1, 3, "XY", {kKeyV, kCtrl}, {"aXY def", 3}, "XY"},
        {"an empty clipboard pastes nothing", "abc", 3, 1, 3, "", {kKeyV, kCtrl}, {"abc", 3, 1, 3}, ""},
        {"the 0xC0 pair + V pastes", "ab", 1, -1, -1, "-", {kKeyV, kSuper}, {"a-b", 2}, "-"},
        {"the 0xC0 pair + X cuts", "abcd", 0, 1, 3, "", {kKeyX, kSuper}, {"ad", 1}, "bc"},
        {"the 0xC0 pair + C copies", "abcd", 0, 1, 3, "", {kKeyC, kSuper}, {"abcd", 3, 1, 3}, "bc"},
        {"pasted line feeds stay", "ab", 2, -1, -1, "x\ny", {kInsert, kShift}, {"abx\ny", 5}, "x\ny"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        start(row.text, row.cursor, row.selStart, row.selEnd);
        // Set after start, because start clears the clipboard.
        window.clipboard = row.clipboardBefore;
        // The answer is true even when nothing was selected or the clipboard was empty: the editor
        // keeps these keys for itself.
        EXPECT_TRUE(keyDown(row.press.code, row.press.modifiers, row.press.text));
        EXPECT_EQ(state(), row.expected);
        EXPECT_EQ(window.clipboard, row.clipboardAfter);
        EXPECT_TRUE(form->keys.empty());
    }

    // Without a main window a cut still deletes, and paste has nothing to insert.
    setMainWindow(nullptr);
    start("hello", 0, 0, 2);
    keyDown(kKeyX, kCtrl);
    // The extra parentheses keep the macro from splitting its arguments at the comma inside the
    // braces.
    EXPECT_EQ(state(), (State{"llo", 0}));
    keyDown(kKeyV, kCtrl);
    EXPECT_EQ(text(), "llo");
    setMainWindow(&window);
}

TEST_F(MLTextEditKeys, TypingIntoAFullTextPlaysTheDeniedSoundOnce) {
    // The limit counts one byte more than the text may hold: 4 leaves room for 3 bytes, so "abc"
    // is already full.
    control->maxChars = 4;
    start("abc", 3);
    type("d");
    EXPECT_EQ(text(), "abc");
    // The name comes from the fixture, which sets the control's deniedSound to "deny". One refused
    // letter must give one sound.
    EXPECT_EQ(soundsNamed("deny"), 1);
    // A paste that does not fit whole is cut to the room left.
    control->maxChars = 6;
    // With the limit at 6 the text may grow to 5 bytes, so two of the three pasted letters fit
    // behind "abc".
    window.clipboard = "xyz";
    keyDown(kInsert, kShift);
    EXPECT_EQ(text(), "abcxy");
    // A tab of more blanks than room.
    control->maxChars = 8;
    // A limit of 8 allows 7 bytes. Five are taken, so only two of the eight blanks go in.
    control->tabSpaces = 8;
    keyDown(kTab);
    EXPECT_EQ(text(), "abcxy  ");
}

}  // namespace
}  // namespace mltext_edit_keys_test
