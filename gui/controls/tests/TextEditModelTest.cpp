// The text entry's editing model: selection clamping, the one-step undo that redoes, the history
// of committed lines and its browsing, word moves over the engine's separators, and the
// clipboard (a password is never copied; a paste is cleaned and cut to the room left).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/TStringList.h"
#include "graphics/TWindow.h"
#include "gui/controls/GuiTextEditCtrl.h"
#include "gui/tests/GuiTestSupport.h"

namespace text_edit_model_test {
namespace {

using gui_test::str;

// A window whose clipboard is a plain text, made the main window while it lives.
class ClipboardWindow : public TWindow {
public:
    ClipboardWindow() { setMainWindow(this); }
    ~ClipboardWindow() override {
        if (mainWindow() == this) setMainWindow(nullptr);
    }
    void setClipboard(const TString& text) override { clipboard = text; }
    TString getClipboard() override { return clipboard; }

    TString clipboard;
};

std::vector<std::string> entries(const GuiTextEditCtrl& entry) {
    std::vector<std::string> out;
    for (int i = 0; i < entry.history->count(); ++i) out.push_back(str(entry.history->at(i)));
    return out;
}

struct State {
    std::string text;
    int selStart;
    int selEnd;
    int caret;
    bool operator==(const State&) const = default;
};

std::ostream& operator<<(std::ostream& out, const State& s) {
    return out << '"' << s.text << "\" sel " << s.selStart << ".." << s.selEnd << " caret " << s.caret;
}

State stateOf(GuiTextEditCtrl& entry) {
    return {str(entry.getText()), entry.selStart, entry.selEnd, entry.cursorPos};
}

class TextEditModel : public gui_test::GuiFixture {
protected:
    // An entry attached to the canvas (its events need an owner), destroyed with it.
    GuiTextEditCtrl* makeEntry(const char* text = "") {
        auto* entry = new GuiTextEditCtrl();
        canvas->addObject(entry);
        entry->setText(text);
        return entry;
    }

    // Commits a line as Enter does: the text goes to the history and the index past its end.
    static void commit(GuiTextEditCtrl* entry, const char* line) {
        entry->setText(line);
        entry->addToHistory(entry->getText(), true);
    }
};

TEST_F(TextEditModel, SelectionsAreClampedToTheText) {
    struct Case {
        const char* text;
        int start, end;
        State expected;
    } cases[] = {
        {"abcdef", 5, 2, {"abcdef", 0, 0, 0}},
        {"abcd", -3, 999, {"abcd", 0, 4, 4}},
        {"abcd", 2, 2, {"abcd", 2, 2, 2}},  // equal ends are stored as given
        {"abcd", 1, -5, {"abcd", 0, 0, 0}},
    };
    for (const Case& c : cases) {
        GuiTextEditCtrl* entry = makeEntry(c.text);
        entry->setSelection(c.start, c.end);
        EXPECT_EQ(stateOf(*entry), c.expected) << c.text << " " << c.start << "," << c.end;
    }
}

TEST_F(TextEditModel, UndoSwapsWithTheSavedStateSoASecondUndoRedoes) {
    GuiTextEditCtrl* entry = makeEntry("hello world");
    entry->setSelection(0, 5);
    entry->saveUndo();
    const State before = stateOf(*entry);
    entry->deleteSelection();
    const State after = stateOf(*entry);
    EXPECT_EQ(after, (State{" world", 0, 0, 0}));

    entry->undo();
    EXPECT_EQ(stateOf(*entry), before);
    entry->undo();
    EXPECT_EQ(stateOf(*entry), after);
    entry->undo();
    EXPECT_EQ(stateOf(*entry), before);
}

TEST_F(TextEditModel, TheHistoryKeepsItsSizeAndSkipsRepeats) {
    GuiTextEditCtrl* entry = makeEntry();
    entry->setHistorySize(3);
    for (const char* line : {"one", "two", "two", "three", "four"}) commit(entry, line);
    EXPECT_EQ(entries(*entry), (std::vector<std::string>{"two", "three", "four"}));
    EXPECT_EQ(entry->historyIndex, 3);

    // An empty commit adds nothing but still moves the index past the end when asked.
    entry->historyIndex = 1;
    entry->addToHistory("", false);
    EXPECT_EQ(entry->historyIndex, 1);
    entry->addToHistory("", true);
    EXPECT_EQ(entries(*entry).size(), 3u);
    EXPECT_EQ(entry->historyIndex, 3);
}

TEST_F(TextEditModel, ResizingTheHistoryKeepsTheOldestAndNegativeSwitchesItOff) {
    GuiTextEditCtrl* entry = makeEntry();
    entry->setHistorySize(5);
    for (const char* line : {"a", "b", "c", "d", "e"}) commit(entry, line);
    entry->setHistorySize(2);
    EXPECT_EQ(entries(*entry), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(entry->historyIndex, 2);

    entry->setHistorySize(-1);
    EXPECT_TRUE(entries(*entry).empty());
    EXPECT_EQ(entry->historyIndex, 0);
    commit(entry, "later");
    EXPECT_TRUE(entries(*entry).empty());
    EXPECT_EQ(entry->historyIndex, 0);
    entry->historyBack();
    EXPECT_EQ(str(entry->getText()), "later");
}

TEST_F(TextEditModel, SizeZeroKeepsOnlyTheLatestCommitAndDoesNotBrowse) {
    GuiTextEditCtrl* entry = makeEntry();
    commit(entry, "first");
    commit(entry, "second");
    EXPECT_EQ(entries(*entry), (std::vector<std::string>{"second"}));
    entry->setText("typed");
    entry->historyBack();
    entry->historyForward();
    EXPECT_EQ(str(entry->getText()), "typed");
    EXPECT_EQ(entry->historyIndex, 1);
}

TEST_F(TextEditModel, BrowsingStepsThroughTheHistoryAndPastTheNewestEmptiesTheText) {
    GuiTextEditCtrl* entry = makeEntry();
    entry->setHistorySize(10);
    for (const char* line : {"a", "b"}) commit(entry, line);
    entry->setText("");

    entry->historyBack();
    EXPECT_EQ(stateOf(*entry), (State{"b", 0, 0, 1}));
    entry->historyBack();
    EXPECT_EQ(str(entry->getText()), "a");
    entry->historyBack();  // already at the oldest: stays
    EXPECT_EQ(str(entry->getText()), "a");
    EXPECT_EQ(entry->historyIndex, 0);

    entry->historyForward();
    EXPECT_EQ(str(entry->getText()), "b");
    entry->setSelection(0, 1);
    entry->historyForward();
    EXPECT_EQ(stateOf(*entry), (State{"", 0, 0, 0}));
    EXPECT_EQ(entry->historyIndex, 2);
    entry->historyForward();
    EXPECT_EQ(entry->historyIndex, 2);
}

TEST_F(TextEditModel, BrowsingAfterTypingFirstKeepsTheTypedText) {
    GuiTextEditCtrl* entry = makeEntry();
    entry->setHistorySize(10);
    commit(entry, "old");
    entry->setText("half-typed");
    entry->textModified = true;

    entry->historyBack();
    EXPECT_FALSE(entry->textModified);
    EXPECT_EQ(entries(*entry), (std::vector<std::string>{"old", "half-typed"}));
    // The index was not reset by the store, so Up lands on the entry before it.
    EXPECT_EQ(str(entry->getText()), "old");
}

TEST_F(TextEditModel, WordsEndAtTheEnginesSeparators) {
    struct Case {
        std::string text;
        int caret;
        int left, right;
    } cases[] = {
        {"abc, def", 8, 5, 8},
        {"abc, def", 0, 0, 5},
        {"abc, def", 4, 0, 5},
        {"abc\xA7"
         "def",
         7, 4, 7},  // section sign
        {"abc\xB4"
         "def",
         0, 0, 4},  // acute accent
        {"   ", 2, 0, 3},
        {"word", 99, 0, 4},  // a caret past the text is taken at its end
    };
    for (const Case& c : cases) {
        GuiTextEditCtrl* entry = makeEntry(c.text.c_str());
        entry->cursorPos = c.caret;
        EXPECT_EQ(entry->wordLeft(), c.left) << c.text << " from " << c.caret;
        EXPECT_EQ(entry->wordRight(), c.right) << c.text << " from " << c.caret;
    }
}

TEST_F(TextEditModel, CopyAndCutGoThroughTheClipboardButNeverForAPassword) {
    ClipboardWindow window;
    GuiTextEditCtrl* entry = makeEntry("secret words");
    entry->setSelection(0, 6);

    entry->setPassword(true);
    entry->copySelection(false);
    entry->copySelection(true);
    EXPECT_EQ(str(window.clipboard), "");
    EXPECT_EQ(stateOf(*entry), (State{"secret words", 0, 6, 6}));

    entry->setPassword(false);
    entry->copySelection(false);
    EXPECT_EQ(str(window.clipboard), "secret");
    EXPECT_EQ(stateOf(*entry), (State{"secret words", 0, 0, 6}));

    entry->setSelection(6, 12);
    entry->copySelection(true);
    EXPECT_EQ(str(window.clipboard), " words");
    EXPECT_EQ(stateOf(*entry), (State{"secret", 0, 0, 6}));
    entry->undo();
    EXPECT_EQ(stateOf(*entry), (State{"secret words", 6, 12, 12}));
}

TEST_F(TextEditModel, PasteDropsControlBytesAndIsCutToTheRoomLeft) {
    ClipboardWindow window;
    GuiTextEditCtrl* entry = makeEntry("abcd");
    entry->maxLength = 8;
    entry->cursorPos = 2;
    window.clipboard = TString("x\ty\nz\x01w!!", 9);

    entry->paste();
    // "xyzw!!" cleaned; four bytes of room: "xyzw" goes in at the caret.
    EXPECT_EQ(stateOf(*entry), (State{"abxyzwcd", 0, 0, 6}));
    EXPECT_FALSE(entry->textModified);

    entry->paste();  // no room left: nothing changes
    EXPECT_EQ(str(entry->getText()), "abxyzwcd");

    // A selection is replaced; a clipboard of control bytes only pastes nothing.
    entry->setSelection(2, 6);
    window.clipboard = "12";
    entry->paste();
    EXPECT_EQ(stateOf(*entry), (State{"ab12cd", 0, 0, 4}));
    window.clipboard = "\x02\x03";
    entry->paste();
    EXPECT_EQ(str(entry->getText()), "ab12cd");
}

TEST_F(TextEditModel, OperationsTakeASelectionLeftBeyondTheTextAsCut) {
    ClipboardWindow window;
    GuiTextEditCtrl* entry = makeEntry("abcdef");
    entry->setSelection(2, 6);
    entry->setText("ab");  // a script shortens the text under the selection
    window.clipboard = "Z";
    entry->copySelection(true);
    EXPECT_EQ(str(window.clipboard), "Z");
    entry->paste();
    EXPECT_EQ(stateOf(*entry), (State{"abZ", 0, 0, 3}));
}

}  // namespace
}  // namespace text_edit_model_test
