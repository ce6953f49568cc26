// The text entry's pointer, per-frame step, keyboard hand-off and drawing: where a press or a
// drag puts the caret and the selection, the blink on the tick clock, the scrolling that keeps
// the caret in view, what the two looks draw (on the recording panel), and the line from the
// on-screen keyboard through a stand-in for the shell.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "base/TStringList.h"
#include "client/hooks.h"
#include "graphics/DrawOperations.h"
#include "graphics/DrawingStacks.h"
#include "graphics/ImageCache.h"
#include "graphics/TDrawingPanelPort.h"
#include "gui/TGUIStyle.h"
#include "gui/controls/GuiTextEditCtrl.h"
#include "gui/controls/tests/KeyboardDouble.h"
#include "gui/tests/DrawingTestSupport.h"
#include "gui/tests/GuiTestSupport.h"
#include "script/TEventObject.h"
#include "script/TScriptState.h"
#include "testing/ControllableClock.h"
#include "testing/LogCapture.h"
#include "testing/ScopedSeam.h"
#include "testing/graphics/GlesFixture.h"
#include "testing/graphics/MemoryBitmaps.h"

namespace text_edit_view_test {
namespace {

using drawing_test::EffectRecordingPanel;
using gui_test::str;
using testing_support::MemoryBitmaps;
using Strings = std::vector<std::string>;

using keyboard_double::Keyboard;

// Events raised on the entries, as "owner:event(cell|cell)".
Strings& events() {
    // Built on the first call and kept for the whole test run, so lines from one test would still
    // be there in the next. The fixture's constructor and addEntry() both empty it.
    static Strings log;
    return log;
}

// Stands in for an object's event object and turns each event into one line of the shared log, so
// a test can compare events, their parameters and their order in a single list comparison. For
// example, an onAction with one cell "same" on the entry named "entry" becomes
// "entry:onAction(same)".
class EventCatcher : public TEventObject {
public:
    explicit EventCatcher(std::string owner) : owner_(std::move(owner)) {}
    // A null params is accepted and gives empty brackets, because the loop condition tests it
    // first. An event with one empty cell gives the same "()", so the log cannot tell the two
    // apart.
    void dispatchEvent(const TString& eventName, TKelnoVar* params) override {
        std::string cells;
        for (int i = 0; params && i < params->getArraySize(); ++i) {
            // The separator goes in front of the second and later cells, so two cells a and b give
            // "a|b" with no bar at the end.
            if (i > 0) cells += "|";
            cells += str(params->getArrayCellString(i));
        }
        events().push_back(owner_ + ":" + str(eventName) + "(" + cells + ")");
    }
    // Says yes to every event name, so code that asks before raising an event is never told that
    // nobody listens.
    bool hasCatchersFor(const TString&) const override { return true; }

private:
    std::string owner_;
};

// The script state has to exist before its event object can be exchanged. The old event object is
// deleted before the pointer to it is overwritten, as nothing here could reach it afterwards.
void catchEvents(TKelnoVar* object, const std::string& owner) {
    object->createScriptState();
    delete object->scriptState->eventObject;
    object->scriptState->eventObject = new EventCatcher(owner);
    object->removeFromActiveList();
}

// Copies the entry's history in index order. The newest line comes last, which is why the expected
// lists below grow at their end.
Strings historyOf(GuiTextEditCtrl* entry) {
    Strings out;
    for (int i = 0; i < entry->history->count(); ++i) out.push_back(str(entry->history->at(i)));
    return out;
}

class TextEditView : public drawing_test::RecordedGuiFixture {
protected:
    // Sets up a canvas of 320 by 240 and one profile that the tests share among their entries and
    // change in place. Changing justify, fontSize or a colour therefore affects each entry made
    // with that profile, also those already on the canvas.
    TextEditView() {
        Draw_Clip(0, 0, 320, 240);
        canvas->resize({0, 0}, {320, 240});
        profile = addProfile("TextEditViewProfile");
        profile->fontType = "Arial";
        profile->fontSize = 12;
        // The three text colours differ in red (10, 250 and 120). The drawing tests compare only
        // the red part of a text's colour, so giving two of them the same red would let a wrong
        // choice pass.
        profile->fontColors[0] = {10, 20, 30, 255};
        profile->fontColors[1] = {250, 240, 230, 255};
        profile->fontColors[2] = {120, 120, 120, 255};
        profile->fillColorHL = {0, 0, 200, 255};
        profile->cursorColor = {255, 0, 0, 255};

        // The keyboard's calls and target are static and may hold values from an earlier test.
        Keyboard::reset();
        events().clear();
    }
    // The target is a static pointer to an entry and would otherwise still be set when the next
    // test starts.
    ~TextEditView() override { Keyboard::target = nullptr; }

    // An entry at (x, y, w, h) on the canvas holding the text, its events caught under its name.
    GuiTextEditCtrl* addEntry(const char* name, int x, int y, int w, int h, const std::string& text = "") {
        // The profile and the event catcher are in place before the entry joins the canvas, and
        // the text is set last. The log is emptied at the end, so a test sees no events from this
        // setup.
        auto* entry = new GuiTextEditCtrl(TString(name));
        entry->bounds = {x, y, w, h};
        entry->clientBounds = {0, 0, w, h};
        entry->setProfile(profile);
        catchEvents(entry, name);
        canvas->addObject(entry);
        entry->setText(TString(text.data(), int(text.size())));
        events().clear();
        return entry;
    }
    void removeEntry(GuiTextEditCtrl* entry) {
        if (Keyboard::target == entry) Keyboard::target = nullptr;
        canvas->removeObject(entry);
        delete entry;
    }

    // Expected positions are measured with the profile's current font instead of being written as
    // pixel numbers. They follow a change of fontSize, as in the last test, but they are all 0
    // when the font is absent, hence the "no font" assertions.
    int width(const std::string& text) {
        return profile->getTextWidth(TString(text.data(), int(text.size())));
    }
    // The point is in canvas coordinates, not relative to the entry: for an entry at x 20, a press
    // on its first pixel column is at(20, y).
    static GuiEvent at(int x, int y) {
        GuiEvent event;
        event.point = {x, y};
        event.clickCount = 1;
        return event;
    }
    // A frame as the canvas makes it: the per-frame step, then drawing at the entry's place.
    void frame(GuiTextEditCtrl* entry) {
        // The step comes first because it may move the caret or flip its blink phase; the drawing
        // after it then scrolls to the caret's new place. In the other order the scrolling would
        // lag one frame behind the caret.
        entry->onPreRender();
        entry->onRender(entry->getPosition());
    }

    GuiControlProfile* profile = nullptr;
    Keyboard keyboard_;
    ScopedSeam<PlatformShell> shell_{keyboard_};
    // Time stands still until a test advances it, which makes limits such as exactly 500 ms
    // testable.
    testing_support::ControllableClock clock;
};

// --- the pointer -----------------------------------------------------------------------------------

TEST_F(TextEditView, APressPlacesTheCaretLocksThePointerAndTakesTheFocus) {
    // With widths of 0 all the positions below would fall together and the cases would no longer
    // test anything.
    ASSERT_GT(width("abcdef"), 0) << "no font for Arial";
    const int left = 20;
    const int textW = width("abcdef");
    // The x where a centred text starts. With a text 36 pixels wide it is 20 + (200 - 36) / 2 =
    // 102.
    const int centred = left + (200 - textW) / 2;
    // "iiWW" masked is "****", of another width: the hit test measures the real characters.
    ASSERT_NE(width("iiW"), width("***"));
    // The caret goes in front of the character that was hit, whichever half of it the press is on:
    // one pixel into "c" and one pixel before its end both give 2. Left of the text gives 0 and
    // right of it gives the length, 6.
    const struct {
        const char* name;
        const char* text;
        int justify;
        bool password;
        int x;
        int caret;
    } cases[] = {
        {"left of the entry", "abcdef", 0, false, left - 1, 0},
        {"on the first half of the third character", "abcdef", 0, false, left + width("ab") + 1, 2},
        {"on its second half", "abcdef", 0, false, left + width("abc") - 1, 2},
        {"right of the text, inside the entry", "abcdef", 0, false, left + textW + 5, 6},
        {"on the right edge", "abcdef", 0, false, left + 200, 6},
        {"far beyond it", "abcdef", 0, false, 319, 6},
        {"centred: left of the text start", "abcdef", 1, false, centred - 3, 0},
        {"centred: on the second character", "abcdef", 1, false, centred + width("a") + 1, 1},
        {"centred: right of the text end", "abcdef", 1, false, centred + textW + 2, 6},
        {"password: the real characters are measured", "iiWW", 0, true, left + width("iiW") - 1, 2},
        {"password: past the real third character", "iiWW", 0, true, left + width("iiW") + 1, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        profile->justify = c.justify;
        GuiTextEditCtrl* entry = addEntry("entry", left, 30, 200, 24, c.text);
        entry->setPassword(c.password);
        // A selection from before is dropped by the press.
        entry->setSelection(1, 3);
        // Drawing leaves the shift of a centred text in textOffset, so the entry is drawn once
        // before it is pressed, as it would be on the screen.
        frame(entry);
        entry->onMouseDown(at(c.x, 40));
        EXPECT_EQ(entry->cursorPos, c.caret);
        EXPECT_EQ(entry->dragAnchor, c.caret);
        EXPECT_FALSE(entry->hasSelection());
        EXPECT_TRUE(entry->selecting);
        EXPECT_TRUE(entry->isMouseLocked(0));
        EXPECT_TRUE(entry->isFirstResponder());

        // Releasing at the same point ends the selecting and the lock but leaves the caret where
        // the press put it.
        entry->onMouseUp(at(c.x, 40));
        EXPECT_FALSE(entry->selecting);
        EXPECT_FALSE(entry->isMouseLocked(0));
        EXPECT_EQ(entry->cursorPos, c.caret);
        removeEntry(entry);
    }
    profile->justify = 0;

    // Without a parent the press is handled all the same and goes nowhere else.
    GuiTextEditCtrl loose(TString("loose"));
    // This entry lives on the stack and never joins the canvas, so it has neither a parent nor the
    // focus handling that comes with one.
    loose.bounds = {0, 0, 100, 20};
    loose.setProfile(profile);
    loose.setText("abc");
    loose.onMouseDown(at(width("a") + 1, 5));
    EXPECT_EQ(loose.cursorPos, 1);
    EXPECT_TRUE(loose.selecting);
    Keyboard::target = nullptr;

    // Without a profile there is nothing to measure: the caret goes to 0.
    GuiTextEditCtrl bare;
    bare.setText("abc");
    EXPECT_EQ(bare.charPosAt({50, 5}), 0);
    // Both entries above are destroyed when the body ends. Clearing the static target here keeps
    // it from pointing at them afterwards.
    Keyboard::target = nullptr;
}

// A drag past the edge acts in two ways. A text that fits moves the caret straight to its end or
// start. A wider one leaves the caret alone and only sets autoScroll, and each following per-frame
// step moves the caret by one: pressed at 1 and dragged right, it is still 1 after the drag, then
// 2, 3 and 4.
TEST_F(TextEditView, DraggingSelectsAndBeyondTheAreaTheCaretWalksOneCharacterAFrame) {
    ASSERT_GT(width("abc"), 0) << "no font for Arial";
    const std::string alphabet = "abcdefghijklmnopqrstuvwxyz";
    // The wide text has to be wider than the 100 pixel entry, otherwise its cases would jump
    // instead of walk.
    ASSERT_GT(width(alphabet), 100);
    const struct {
        const char* name;
        std::string text;
        bool beyondRight;  // else left of the entry
        int caretAfterDrag;
        // The direction of the walk: 1 to the right, -1 to the left, 0 for none.
        int autoScroll;
        // The caret after each of three more frames.
        int frames[3];
    } cases[] = {
        {"a fitting text jumps to its end", "abc", true, 3, 0, {3, 3, 3}},
        {"a fitting text jumps to its start", "abc", false, 0, 0, {0, 0, 0}},
        {"a wide text walks right", alphabet, true, 1, 1, {2, 3, 4}},
        {"a wide text walks left and stops at 0", alphabet, false, 1, -1, {0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GuiTextEditCtrl* entry = addEntry("entry", 20, 30, 100, 24, c.text);
        // One pixel into the second character, so caret and anchor both start at 1 in each case.
        entry->onMouseDown(at(20 + width("a") + 1, 40));
        ASSERT_EQ(entry->cursorPos, 1);
        // Whether the text fits is known once it has been drawn, and the drag below depends on it.
        frame(entry);
        EXPECT_EQ(entry->textFits, c.text.size() == 3);

        // The entry covers x 20 to 120, so 130 lies beyond its right edge and 10 beyond its left
        // one.
        entry->onMouseDragged(at(c.beyondRight ? 130 : 10, 40));
        EXPECT_EQ(entry->cursorPos, c.caretAfterDrag);
        EXPECT_EQ(entry->autoScroll, c.autoScroll);
        for (int i = 0; i < 3; ++i) {
            frame(entry);
            // The anchor stays at 1 and the two ends are kept in order: a caret at 4 selects 1 to
            // 4, a caret at 0 selects 0 to 1.
            const int caret = c.frames[i];
            EXPECT_EQ(entry->cursorPos, caret) << "frame " << i;
            // The selection spans the press and the caret.
            EXPECT_EQ(entry->selStart, caret == 1 ? 0 : std::min(1, caret)) << "frame " << i;
            EXPECT_EQ(entry->selEnd, caret == 1 ? 0 : std::max(1, caret)) << "frame " << i;
        }

        // Back onto the press point: equal ends are no selection, and the walk stops.
        entry->onMouseDragged(at(20 + width("a") + 1, 40));
        EXPECT_EQ(entry->autoScroll, 0);
        EXPECT_EQ(entry->cursorPos, 1);
        EXPECT_FALSE(entry->hasSelection());

        // The point is outside the entry. The release has to work there too, since a drag can end
        // anywhere while the pointer is locked.
        entry->onMouseUp(at(0, 0));
        EXPECT_FALSE(entry->selecting);
        EXPECT_FALSE(entry->isMouseLocked(0));
        removeEntry(entry);
    }
}

// An entry can be made inactive in the middle of a drag. It then ignores presses, but the release
// must still get through: if it were ignored as well, the pointer would stay locked to an entry
// that no longer reacts.
TEST_F(TextEditView, AReleaseLetsGoOfThePointerAlsoWhenTheEntryWasMadeInactive) {
    GuiTextEditCtrl* entry = addEntry("entry", 20, 30, 60, 24, "abcdefghijklmnopqrstuvwxyz");
    entry->onMouseDown(at(25, 40));
    frame(entry);
    // The entry ends at x 80, so this point is beyond its right edge and starts the walk.
    entry->onMouseDragged(at(200, 40));
    ASSERT_EQ(entry->autoScroll, 1);
    entry->setActive(false);
    // Kept to show that neither the next frame nor a further press moves the caret once the entry
    // is inactive.
    const int caret = entry->cursorPos;
    frame(entry);
    EXPECT_EQ(entry->cursorPos, caret) << "no focus, no walk";
    // Presses of an inactive entry do nothing.
    entry->onMouseDown(at(25, 40));
    EXPECT_EQ(entry->cursorPos, caret);
    entry->onMouseUp(at(200, 40));
    EXPECT_FALSE(entry->isMouseLocked(0));
    EXPECT_FALSE(entry->selecting);
    EXPECT_EQ(entry->autoScroll, 0);
    removeEntry(entry);
}

// --- the caret's blink -------------------------------------------------------------------------

TEST_F(TextEditView, TheCaretBlinksAfterMoreThan500MillisecondsAndMoreThanThreeFrames) {
    GuiTextEditCtrl* entry = addEntry("entry", 0, 0, 100, 24, "abc");
    entry->makeFirstResponder();
    ASSERT_TRUE(entry->isFirstResponder());
    // The caret flips when more than 500 ms and more than three frames have passed since the last
    // flip, and both counts then start again. At exactly 500 ms in frame 5 nothing happens; 501 ms
    // in frame 6 flips it. After a gap of 2 s the time is long up, yet the flip waits for frame 4.
    // Four frames within 1 ms are not enough either, until 500 ms more have gone by.
    const struct {
        const char* name;
        double advanceMs;  // before the frame
        bool on;
    } steps[] = {
        {"frame 1 at 0 ms", 0, false},
        {"frame 2", 100, false},
        {"frame 3", 100, false},
        {"frame 4, 300 ms", 100, false},
        {"frame 5 at exactly 500 ms", 200, false},
        {"frame 6 at 501 ms: on", 1, true},
        {"frame 1 after, 2 s later", 2000, true},
        {"frame 2", 0, true},
        {"frame 3", 0, true},
        {"frame 4: off", 0, false},
        {"frame 1 after, 1 ms later", 1, false},
        {"frame 2", 0, false},
        {"frame 3", 0, false},
        {"frame 4, still 1 ms", 0, false},
        {"frame 5 at 501 ms: on", 500, true},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.name);
        // Each advance is relative to the frame before, so the first six frames are at 0, 100,
        // 200, 300, 500 and 501 ms.
        clock.advanceMilliseconds(s.advanceMs);
        // No drawing happens in this loop, so the flag is cleared by hand. Afterwards it shows
        // whether this one step asked for a redraw, which it should do exactly when the phase
        // changed.
        entry->dirty = false;
        const bool before = entry->cursorOn;
        entry->onPreRender();
        EXPECT_EQ(entry->cursorOn, s.on);
        EXPECT_EQ(entry->dirty, before != s.on);
    }

    // With "showcursor" false no frame is counted and nothing blinks.
    entry->showCursor = false;
    // Starts from 0 so that the check after the loop proves no frame was counted. The phase is on
    // from the last step above and has to stay on through ten seconds.
    entry->blinkFrameCount = 0;
    for (int i = 0; i < 10; ++i) {
        clock.advanceMilliseconds(1000);
        entry->onPreRender();
        EXPECT_TRUE(entry->cursorOn);
    }
    EXPECT_EQ(entry->blinkFrameCount, 0);

    // Without the focus neither: the phase stays as it was.
    entry->showCursor = true;
    // Giving another entry the focus takes it from the first one. Its step still runs below, and
    // the ten seconds must change neither its phase nor its frame count.
    GuiTextEditCtrl* other = addEntry("other", 0, 30, 100, 24);
    other->makeFirstResponder();
    for (int i = 0; i < 10; ++i) {
        clock.advanceMilliseconds(1000);
        entry->onPreRender();
    }
    EXPECT_TRUE(entry->cursorOn);
    EXPECT_EQ(entry->blinkFrameCount, 0);
    removeEntry(other);
    removeEntry(entry);
}

// --- drawing ---------------------------------------------------------------------------------------

std::string textAt(const std::string& text, int x, int y) {
    // Builds the line that the recording panel's description gives for a text. The 12 is the
    // fixture's fontSize, so this fits only texts drawn at that size.
    return "drawText Arial \"" + text + "\" 12," + std::to_string(x) + "," + std::to_string(y);
}
std::string boxAt(int x, int y, int w, int h) {
    return "drawRectangle " + std::to_string(x) + "," + std::to_string(y) + "," + std::to_string(w) + "," +
           std::to_string(h) + ",0";
}
// The caret is a vertical line: both ends share x, and it runs down from y by h, the text height
// in the tests here.
std::string caretAt(int x, int y, int h) {
    return "drawLine " + std::to_string(x) + "," + std::to_string(y) + "," + std::to_string(x) + "," +
           std::to_string(y + h) + ",1";
}

TEST_F(TextEditView, TheTextTheSelectionAndTheCaret) {
    ASSERT_GT(width("abcdef"), 0) << "no font for Arial";
    const int h = profile->getTextHeight();
    // The text is centred vertically in the 24 pixel entry: a text height of 14 gives y = 5.
    const int y = (24 - h) / 2;
    auto w = [&](const char* s) { return width(s); };
    const struct {
        const char* name;
        const char* text;
        bool password;
        int selStart, selEnd, caret;
        bool focused, cursorOn, showCursor;
        Strings drawn;
        // Drawing also writes back to the entry. A selection that is inverted or reaches past the
        // text is reset to 0, 0, and the caret is brought into the text: with "abc", a selection
        // of 1 to 10 becomes 0, 0, a caret of 50 becomes 3 and one of -5 becomes 0.
        int selectionAfter[2];
    } cases[] = {
        {"caret, no selection",
         "abcdef",
         false,
         0,
         0,
         3,
         true,
         true,
         true,
         {textAt("abcdef", 0, y), caretAt(w("abc"), y, h)},
         {0, 0}},
        {"a selection inside",
         "abcdef",
         false,
         2,
         4,
         4,
         true,
         true,
         true,
         {textAt("ab", 0, y), boxAt(w("ab"), y, w("cd"), h), textAt("cd", w("ab"), y),
          textAt("ef", w("abcd"), y), caretAt(w("abcd"), y, h)},
         {2, 4}},
        {"a selection from the start",
         "abcdef",
         false,
         0,
         2,
         0,
         true,
         true,
         true,
         {boxAt(0, y, w("ab"), h), textAt("ab", 0, y), textAt("cdef", w("ab"), y), caretAt(0, y, h)},
         {0, 2}},
        {"a selection to the end",
         "abcdef",
         false,
         4,
         6,
         6,
         true,
         false,
         true,
         {textAt("abcd", 0, y), boxAt(w("abcd"), y, w("ef"), h), textAt("ef", w("abcd"), y)},
         {4, 6}},
        {"the caret's off phase",
         "abcdef",
         false,
         0,
         0,
         3,
         true,
         false,
         true,
         {textAt("abcdef", 0, y)},
         {0, 0}},
        {"showcursor false", "abcdef", false, 0, 0, 3, true, true, false, {textAt("abcdef", 0, y)}, {0, 0}},
        {"unfocused: no caret, the selection dropped",
         "abcdef",
         false,
         2,
         4,
         4,
         false,
         true,
         true,
         {textAt("abcdef", 0, y)},
         {0, 0}},
        {"password: asterisks",
         "iiWW",
         true,
         1,
         3,
         3,
         true,
         true,
         true,
         {textAt("*", 0, y), boxAt(w("*"), y, w("**"), h), textAt("**", w("*"), y), textAt("*", w("***"), y),
          caretAt(w("***"), y, h)},
         {1, 3}},
        // A script's setText leaves the selection and the caret where they were.
        {"selection and caret beyond the text",
         "abc",
         false,
         1,
         10,
         50,
         true,
         true,
         true,
         {textAt("abc", 0, y), caretAt(w("abc"), y, h)},
         {0, 0}},
        {"an inverted selection",
         "abcdef",
         false,
         4,
         2,
         2,
         true,
         true,
         true,
         {textAt("abcdef", 0, y), caretAt(w("ab"), y, h)},
         {0, 0}},
        {"a negative caret",
         "abc",
         false,
         0,
         0,
         -5,
         true,
         true,
         true,
         {textAt("abc", 0, y), caretAt(0, y, h)},
         {0, 0}},
    };
    // Takes the focus in the case that draws the entry unfocused.
    GuiTextEditCtrl* other = addEntry("other", 0, 100, 100, 24);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GuiTextEditCtrl* entry = addEntry("entry", 0, 0, 200, 24, c.text);
        entry->setPassword(c.password);
        (c.focused ? entry : other)->makeFirstResponder();
        // Written straight into the fields, so the inverted and out-of-range values reach
        // onRender() unchanged. This comes after the focus change, so nothing that change does can
        // overwrite them.
        entry->selStart = c.selStart;
        entry->selEnd = c.selEnd;
        entry->cursorPos = c.caret;
        entry->cursorOn = c.cursorOn;
        entry->showCursor = c.showCursor;
        // Drops whatever the setup recorded, so index 0 is the first call of this onRender().
        panel.clear();
        entry->onRender({0, 0});
        EXPECT_EQ(drawing_test::describeAll(panel.calls), c.drawn);
        EXPECT_EQ(entry->selStart, c.selectionAfter[0]);
        EXPECT_EQ(entry->selEnd, c.selectionAfter[1]);
        EXPECT_GE(entry->cursorPos, 0);
        EXPECT_LE(entry->cursorPos, entry->getTextLength());

        // The colours: texts in the text colour, the selected one in fontColorHL; the box in
        // fillColorHL, faded by the stack; the caret line replacing with cursorColor.
        for (size_t i = 0; i < panel.calls.size(); ++i) {
            // Calls and effects run in parallel: entry i of the effects is the drawing state at
            // call i.
            const PanelCall& call = panel.calls[i];
            const drawing_test::Effect& e = panel.effects[i];
            if (call.operation == "drawText") {
                // The box of a selection is drawn right before its text, since a box drawn later
                // would cover it. That makes the call in front enough to recognise the selected
                // part, as with "cd" in a selection of 2 to 4.
                const bool selected = i > 0 && panel.calls[i - 1].operation == "drawRectangle";
                const ColorI colour = selected ? profile->fontColors[1] : profile->fontColors[0];
                EXPECT_FLOAT_EQ(float(call.values[4]), colour.r / 255.0f) << i;
                EXPECT_EQ(call.values[3], 1) << "effect mode of text " << i;
            } else if (call.operation == "drawRectangle") {
                EXPECT_EQ(e.mode, 1);
                EXPECT_FLOAT_EQ(e.b, 200 / 255.0f);
            } else if (call.operation == "drawLine") {
                EXPECT_EQ(e.mode, 3);
                EXPECT_NEAR(e.r, 1.0f, 0.01f);
                EXPECT_NEAR(e.g, 0.0f, 0.01f);
            }
            EXPECT_LE(e.depth, 1);
        }
        removeEntry(entry);
    }
    removeEntry(other);

    // Inactive: the text in fontColorNA, and no caret (an inactive entry is not focused).
    GuiTextEditCtrl* entry = addEntry("entry", 0, 0, 200, 24, "abc");
    // The caret is in its visible phase, so its absence below comes from the entry being inactive
    // and not from the blink.
    entry->cursorOn = true;
    entry->setActive(false);
    panel.clear();
    entry->onRender({0, 0});
    ASSERT_EQ(drawing_test::describeAll(panel.calls), Strings{textAt("abc", 0, y)});
    // 120 is the red of fontColors[2], the colour for inactive entries.
    EXPECT_FLOAT_EQ(float(panel.calls[0].values[4]), 120 / 255.0f);
    removeEntry(entry);
}

TEST_F(TextEditView, ACaretAtTheEndScrollsInStepsOfAtMost50AndTheEndRestsOneSpaceBeforeTheEdge) {
    std::string text;
    for (int i = 0; i < 4; ++i) text += "abcdefghijklmnopqrstuvwxyz";
    // Far wider than both areas, so the caret's way from one end to the other takes many scroll
    // steps.
    ASSERT_GT(width(text), 400) << "no font for Arial";
    const int length = int(text.size());
    const int space = width(" ");
    const struct {
        const char* name;
        int areaWidth;
        // Half the area's width, but no more than 50: 100 gives 50 and 60 gives 30.
        int step;
    } cases[] = {
        {"a 100 px area steps 50", 100, 50},
        {"a 60 px area steps half its width", 60, 30},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GuiTextEditCtrl* entry = addEntry("entry", 0, 0, c.areaWidth, 24, text);
        entry->makeFirstResponder();
        // The place of one space stays free at the right edge, so the caret still shows behind the
        // last character. With an area of 100, a space of 3 and a text of 600, the offset at the
        // end is 97 - 600 = -503.
        const int room = c.areaWidth - space;

        // At the end (setText put the caret there) the end of the text rests at the room.
        frame(entry);
        EXPECT_FALSE(entry->textFits);
        EXPECT_EQ(entry->textOffset, room - width(text));
        const int endOffset = entry->textOffset;

        // Walking the caret back to the start: the offset moves only when the caret would leave
        // the area, by whole steps, the last one stopping at 0.
        int offset = endOffset;
        for (int caret = length - 1; caret >= 0; --caret) {
            entry->cursorPos = caret;
            frame(entry);
            // Positive when the text moved right. Example with a step of 50: at offset -503 a
            // caret 497 into the text would be at -6, so the offset becomes -453 and the caret
            // shows at 44.
            const int moved = entry->textOffset - offset;
            // The caret's distance from the start of the text; adding textOffset gives its place
            // within the area.
            const int cx = width(text.substr(0, caret));
            EXPECT_GE(entry->textOffset + cx, 0) << caret;
            if (moved != 0) {
                EXPECT_TRUE(moved % c.step == 0 || entry->textOffset == 0) << caret << ": " << moved;
                EXPECT_LT(offset + cx, 0) << caret << ": moved though the caret showed";
                // The caret goes back by one character a frame, so it can be outside by no more
                // than that character's width. One step and that width together bound the move.
                EXPECT_LE(moved, c.step + width(text.substr(caret, 1))) << caret;
            }
            offset = entry->textOffset;
        }
        EXPECT_EQ(offset, 0);

        // And forward again: whole steps leftwards while the caret passes the room, then the end
        // rests at the room again.
        for (int caret = 1; caret <= length; ++caret) {
            entry->cursorPos = caret;
            frame(entry);
            // The sign is turned round against the loop above: positive now means that the text
            // moved left.
            const int moved = offset - entry->textOffset;
            const int cx = width(text.substr(0, caret));
            // The caret needs room for the character behind it, or for a space at the end of the
            // text. With an area of 100 and a character 6 wide, it may stand at 94 at most before
            // the text scrolls.
            const int n = caret < length ? width(text.substr(caret, 1)) : space;
            EXPECT_LE(entry->textOffset + cx, c.areaWidth - n) << caret;
            if (moved != 0) {
                // A whole step, or the last one cut so that the end of the text rests at the room.
                EXPECT_TRUE(moved == c.step || entry->textOffset == c.areaWidth - n - width(text))
                    << caret << ": " << moved;
                EXPECT_LE(moved, c.step) << caret;
            }
            offset = entry->textOffset;
        }
        // The caret came into view on the way: the end rests at most at the room.
        EXPECT_LE(offset + width(text), room);
        removeEntry(entry);
    }
}

TEST_F(TextEditView, TinyAreasAndZeroWidthCharactersStillScrollToTheCaret) {
    ASSERT_GT(width("W"), 0) << "no font for Arial";
    // At this size the face measures "i", "l" and the space 0 pixels wide: with an area under 2
    // pixels the scroll step would be 0 too.
    GuiControlProfile* tiny = addProfile("TinyEditProfile");
    // Copied first and changed after, so the small profile differs from the fixture's in its font
    // size alone.
    tiny->copySettings(profile);
    tiny->fontSize = 1;
    // The cases below rest on these widths being 0, so that is checked here with all the
    // characters they use.
    ASSERT_EQ(tiny->getTextWidth("illi "), 0);
    GuiTextEditCtrl* entry = addEntry("entry", 0, 0, 100, 24);
    entry->makeFirstResponder();
    const struct {
        const char* name;
        GuiControlProfile* profile;
        const char* text;
        int caret;
        int areaWidth;
        // With a negative width there is no place where the caret could show, so that case checks
        // no position.
        bool caretShown;  // else only that drawing ends
    } cases[] = {
        {"widths 0, 1 px area, caret at the start of a scrolled text", tiny, "illi", 0, 1, true},
        {"widths 0, 0 px area, caret at the end of a scrolled text", tiny, "illi", 4, 0, true},
        {"1 px area, caret at the end", profile, "WWWW", 4, 1, true},
        {"0 px area, caret before the last character", profile, "WWWW", 3, 0, true},
        {"negative area, caret at the start of a scrolled text", profile, "WWWW", 0, -5, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        entry->setProfile(c.profile);
        entry->setText(c.text);
        // Far off to the left, as after scrolling a much longer text. The drawing has to find its
        // way back to the caret in steps, and steps of 0 would never get there.
        entry->textOffset = -1000;
        entry->cursorPos = c.caret;
        panel.clear();
        // Called directly so that the area's width can be chosen freely, down to 0 and below. The
        // colours are all the same because only positions are checked here.
        entry->drawEditText({0, 0, c.areaWidth, 24}, true, {0, 0, 0, 255}, {0, 0, 0, 255}, {0, 0, 0, 255},
                            {0, 0, 0, 255});
        // Reaching this line at all shows that the scrolling came to an end.
        EXPECT_EQ(panel.callsOf("drawText").size(), 1u);
        if (!c.caretShown) continue;
        const TString text(c.text);
        auto measure = [&](int from, int count) {
            return c.profile->getTextWidthChars(reinterpret_cast<const uint8_t*>(text.text()) + from, count);
        };
        const int cx = measure(0, c.caret);
        // The room the caret needs, as in the test above. In the case with a 0 pixel area and
        // widths of 0, the limits below allow the caret to stand at -1 or 0; the lower limit
        // counts a jump as at least 1 pixel.
        const int n = c.caret < text.length() ? measure(c.caret, 1) : c.profile->getTextWidth(" ");
        // The caret ends inside the area as far as the area allows, a jump past its room at most.
        EXPECT_GE(entry->textOffset + cx, std::min(0, c.areaWidth - n - std::max(n, 1)));
        EXPECT_LE(entry->textOffset + cx, std::max(0, c.areaWidth - n));
    }
    removeEntry(entry);
}

TEST_F(TextEditView, AnUnfocusedEntryShowsItsStartWithoutSelection) {
    std::string text;
    for (int i = 0; i < 3; ++i) text += "abcdefghijklmnopqrstuvwxyz";
    const int h = profile->getTextHeight();
    const int y = (24 - h) / 2;
    GuiTextEditCtrl* entry = addEntry("entry", 0, 0, 100, 24, text);
    entry->makeFirstResponder();
    entry->cursorOn = true;
    // With the focus and the caret at the end, this frame scrolls the text, so there is an offset
    // for the unfocused drawing to take back.
    frame(entry);
    ASSERT_LT(entry->textOffset, 0);
    entry->setSelection(70, 75);

    GuiTextEditCtrl* other = addEntry("other", 0, 30, 100, 24);
    other->makeFirstResponder();
    panel.clear();
    // Drawing without the focus resets both the offset and the selection. The text goes out as one
    // piece from x 0, all 78 characters of it, although the area is only 100 pixels wide.
    entry->onRender({0, 0});
    EXPECT_EQ(drawing_test::describeAll(panel.calls), Strings{textAt(text, 0, y)});
    EXPECT_EQ(entry->textOffset, 0);
    EXPECT_FALSE(entry->hasSelection());

    // A centred text that fitted leaves its shift in the offset; grown beyond the area by a
    // script, it starts at the left edge, not shifted right.
    profile->justify = 1;
    entry->setText("abc");
    entry->onRender({0, 0});
    // The leftover shift has to be there, or the longer text below would start at the left edge
    // anyway.
    ASSERT_GT(entry->textOffset, 0);
    entry->setText(TString(text.data(), int(text.size())));
    panel.clear();
    entry->onRender({0, 0});
    EXPECT_EQ(drawing_test::describeAll(panel.calls), Strings{textAt(text, 0, y)});
    EXPECT_EQ(entry->textOffset, 0);
    profile->justify = 0;
    removeEntry(other);
    removeEntry(entry);
}

TEST_F(TextEditView, TheProfileLookFillsAndKeepsTheTextBetweenTheBordersSidePieces) {
    MemoryBitmaps images;
    // Eight pieces; the left (3) is 4 wide, the right (4) 6 wide.
    images.add("editborder.png",
               drawing_test::pieceImage({{3, 3}, {5, 3}, {3, 3}, {4, 5}, {6, 5}, {3, 3}, {5, 3}, {3, 3}}));
    GuiControlProfile* framed = addProfile("FramedEditProfile");
    framed->copySettings(profile);
    framed->setBitmap("editborder.png");
    // Makes sure the image was cut into its eight pieces, since the side widths of 4 and 6 are
    // taken from them.
    ASSERT_EQ(framed->getBitmapArrayCount(), 8);
    framed->opaque = true;
    framed->fillColor = {1, 2, 3, 255};
    framed->justify = 2;

    // The side pieces narrow the text area whether or not the border is drawn. The entry covers x
    // 10 to 130, so the text lies between 14 and 124 in both cases; a text 18 wide starts at 106.
    const int h = framed->getTextHeight();
    const struct {
        const char* name;
        int border;
        bool frameDrawn;
    } cases[] = {
        {"no border: only the text area narrows", 0, false},
        {"a border: the eight pieces around the rectangle", 1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        framed->border = c.border;
        GuiTextEditCtrl* entry = addEntry("entry", 10, 20, 120, 24, "abc");
        entry->setProfile(framed);
        panel.clear();
        entry->onRender({10, 20});
        // The fill is call 0 and the text is call 1 in both cases, so with a border the eight
        // images come after them.
        ASSERT_GE(panel.calls.size(), 2u);
        EXPECT_EQ(drawing_test::describe(panel.calls[0]), boxAt(10, 20, 120, 24));
        EXPECT_FLOAT_EQ(panel.effects[0].b, 3 / 255.0f);
        // Right-justified inside the pieces: ends 6 px before the right edge.
        EXPECT_EQ(drawing_test::describe(panel.calls[1]),
                  textAt("abc", 10 + 4 + (120 - 10) - width("abc"), 20 + (24 - h) / 2));
        EXPECT_EQ(panel.callsOf("drawImage").size(), c.frameDrawn ? 8u : 0u);
        removeEntry(entry);
    }
}

TEST_F(TextEditView, TheSkinLookDrawsTheFirstSunkEdgeFrameAndTheWindowFill) {
    ASSERT_GT(width("abc"), 0) << "no font for Arial";
    testing_support::LogCapture log;
    MemoryBitmaps images;
    // Four frames of 10 × 20.
    images.add("sunkedge.png", MemoryBitmaps::solid(40, 20, 0x808080ffu));
    // The style is fetched by name and not made for this test alone. Its parts are emptied here
    // and again at the end, so the edge added below is not left behind.
    TGUIStyle* skin = TGUIStyle::getStyle("texteditview.uis");
    skin->info.parts.clear(true);
    auto* part = new TGUIStyleInfo::Button("SunkEdge");
    part->image = "sunkedge.png";
    part->leftWidth = part->rightWidth = part->topHeight = part->bottomHeight = 3;
    skin->info.parts.add(part);
    // 5 and 7 differ from each other and from the part's own widths of 3, so the text's x shows
    // which of them was used.
    skin->info.sunkEdgeLeftWidth = 5;
    skin->info.sunkEdgeRightWidth = 7;
    skin->info.windowColor = {200, 210, 220, 128};
    skin->info.windowTextColor = {1, 2, 3, 255};
    skin->info.grayTextColor = {90, 91, 92, 255};
    // With a skin the fill takes its colour from windowColor, and this colour gives only its
    // alpha. The three factors multiply: 128/255 * 102/255 * 0.5 is about 0.1.
    profile->fillColor = {0, 0, 0, 102};
    profile->transparency = 0.5f;

    const int h = profile->getTextHeight();
    const int y = 20 + (30 - h) / 2;
    const struct {
        const char* name;
        bool active;
        int justify;
        ColorI text;
        int x;
    } cases[] = {
        {"active, left: WindowText after LeftWidth", true, 0, skin->info.windowTextColor, 10 + 5},
        {"inactive, right: GrayText before RightWidth", false, 2, skin->info.grayTextColor,
         10 + 5 + (150 - 12) - width("abc")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        profile->justify = c.justify;
        GuiTextEditCtrl* entry = addEntry("entry", 10, 20, 150, 30, "abc");
        entry->setStyle(skin);
        // The focus and the visible phase are set before setActive(), so in the inactive case a
        // missing caret comes from the entry's state and not from the blink.
        entry->makeFirstResponder();
        entry->cursorOn = true;
        entry->setActive(c.active);
        panel.clear();
        entry->onRender({10, 20});

        // The frame: frame 0 of the four the part holds by default.
        const std::vector<PanelCall> pieces = panel.callsOf("drawImage");
        ASSERT_FALSE(pieces.empty());
        for (const PanelCall& p : pieces) EXPECT_LT(p.values[4], 10) << drawing_test::describe(p);

        const Strings all = drawing_test::describeAll(panel.calls);
        // The number of frame pieces is not fixed here, so the fill is found as the first
        // rectangle after them.
        size_t fill = 0;
        while (fill < all.size() && panel.calls[fill].operation != "drawRectangle") ++fill;
        ASSERT_LT(fill, all.size());
        // The fill lies 2 pixels inside the entry on each side: 10 + 2, 20 + 2, 150 - 4 and 30 -
        // 4. It does not follow the widths of 5 and 7 that place the text.
        EXPECT_EQ(all[fill], boxAt(12, 22, 146, 26));
        const drawing_test::Effect& e = panel.effects[fill];
        EXPECT_EQ(e.mode, 1);
        EXPECT_FLOAT_EQ(e.r, 200 / 255.0f);
        EXPECT_NEAR(e.a, 128 / 255.0f * 102 / 255.0f * 0.5f, 1e-6);

        ASSERT_LT(fill + 1, all.size());
        EXPECT_EQ(all[fill + 1], textAt("abc", c.x, y));
        EXPECT_FLOAT_EQ(float(panel.calls[fill + 1].values[4]), c.text.r / 255.0f);
        // The caret takes the text colour; only a focused, active entry draws it.
        const std::vector<PanelCall> lines = panel.callsOf("drawLine");
        if (c.active) {
            ASSERT_EQ(lines.size(), 1u);
            EXPECT_EQ(drawing_test::describe(lines[0]), caretAt(c.x + width("abc"), y, h));
            // The caret is the last thing drawn, so the last effect belongs to it.
            EXPECT_FLOAT_EQ(panel.effects.back().r, c.text.r / 255.0f);
        } else {
            EXPECT_TRUE(lines.empty());
        }
        // The entry lets go of the style before the style's parts are cleared at the end.
        entry->setStyle(nullptr);
        removeEntry(entry);
    }

    // Without a profile the frame is all there is.
    GuiTextEditCtrl bare;
    bare.bounds = {0, 0, 80, 20};
    bare.setStyle(skin);
    bare.setText("abc");
    panel.clear();
    bare.onRender({0, 0});
    EXPECT_FALSE(panel.callsOf("drawImage").empty());
    EXPECT_TRUE(panel.callsOf("drawRectangle").empty());
    EXPECT_TRUE(panel.callsOf("drawText").empty());
    bare.setStyle(nullptr);
    profile->justify = 0;
    skin->info.parts.clear(true);
}

// --- the on-screen keyboard -------------------------------------------------------------------------

TEST_F(TextEditView, APressAsksForTheKeyboardAndAPreviousEntryCommitsFirst) {
    const struct {
        const char* name;
        const char* inputType;
    } cases[] = {
        {"default", "default"},
        {"email", "email"},
        {"password: the plain text fills the shell's field", "password"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GuiTextEditCtrl* entry = addEntry("entry", 0, 0, 100, 24, "hello");
        entry->setInputType(c.inputType);
        // The press alone should show up in the list, not what the setup did.
        Keyboard::calls.clear();
        entry->onMouseDown(at(5, 5));
        // The entry is named as the target before the keyboard opens. The open call carries the
        // entry's text and then its input type.
        EXPECT_EQ(Keyboard::calls, (Strings{"target entry", std::string("open hello ") + c.inputType}));
        EXPECT_EQ(Keyboard::target, entry);
        EXPECT_TRUE(entry->isFirstResponder());
        entry->onMouseUp(at(5, 5));
        removeEntry(entry);
    }

    GuiTextEditCtrl* first = addEntry("first", 0, 0, 100, 24, "hello");
    GuiTextEditCtrl* second = addEntry("second", 0, 30, 100, 24, "world");
    first->onMouseDown(at(5, 5));
    first->onMouseUp(at(5, 5));
    Keyboard::calls.clear();
    second->onMouseDown(at(5, 35));
    // The first two calls come from the first entry giving up the keyboard, the other two from the
    // second one taking it. In the other order the first entry's farewell would close the keyboard
    // just opened.
    EXPECT_EQ(Keyboard::calls, (Strings{"dismiss", "target none", "target second", "open world default"}));
    // No line has come from the keyboard, so this history entry comes from losing the focus.
    EXPECT_EQ(historyOf(first), Strings{"hello"});
    EXPECT_TRUE(second->isFirstResponder());
    EXPECT_EQ(Keyboard::target, second);
    second->onMouseUp(at(5, 35));

    // The focus goes elsewhere before a line arrives: the keyboard closes and the line is dropped.
    Keyboard::calls.clear();
    first->onMouseDown(at(5, 5));
    Keyboard::calls.clear();
    second->makeFirstResponder();
    EXPECT_EQ(Keyboard::calls, (Strings{"dismiss", "target none"}));
    // Emptied after the focus change, so that an event found below could only come from the late
    // line.
    events().clear();
    EXPECT_FALSE(Keyboard::type("late"));
    EXPECT_EQ(str(first->getText()), "hello");
    EXPECT_TRUE(events().empty());
    removeEntry(second);
    removeEntry(first);
}

TEST_F(TextEditView, AFocusedEntryHiddenDeactivatedOrRemovedCommitsAndClosesTheKeyboard) {
    const struct {
        const char* name;
        // A plain function pointer is enough, since none of the lambdas captures anything.
        void (*giveUp)(GuiTextEditCtrl* entry);
    } cases[] = {
        {"hidden", [](GuiTextEditCtrl* entry) { entry->setVisible(false); }},
        {"made inactive", [](GuiTextEditCtrl* entry) { entry->setActive(false); }},
        {"removed", [](GuiTextEditCtrl* entry) { entry->getParent()->removeObject(entry); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GuiTextEditCtrl* entry = addEntry("entry", 0, 0, 100, 24, "typed");
        entry->onMouseDown(at(5, 5));
        entry->onMouseUp(at(5, 5));
        ASSERT_TRUE(entry->isFirstResponder());
        ASSERT_EQ(Keyboard::target, entry);
        Keyboard::calls.clear();

        c.giveUp(entry);
        EXPECT_FALSE(entry->isFirstResponder());
        EXPECT_EQ(Keyboard::calls, (Strings{"dismiss", "target none"}));
        EXPECT_EQ(Keyboard::target, nullptr);
        // Each way of giving up keeps the text in the history, as a press on another entry does.
        EXPECT_EQ(historyOf(entry), Strings{"typed"});
        // The "removed" case has already taken the entry off the canvas, so only the delete is
        // left; removeEntry() would remove it a second time.
        if (entry->getParent()) {
            removeEntry(entry);
        } else {
            delete entry;
        }
    }
}

TEST_F(TextEditView, ALineFromTheKeyboardIsTheTextTheActionAndAHistoryEntry) {
    GuiTextEditCtrl* entry = addEntry("entry", 0, 0, 100, 24, "same");
    // Room for all four lines that the steps add, so none of them pushes an older one out.
    entry->setHistorySize(5);
    const std::string long300(300, 'x');
    const struct {
        const char* name;
        bool press;  // the entry is pressed first, making it the target again
        // A std::string and not a C string, because one step sends five bytes with a zero byte in
        // the middle.
        std::string line;
        bool taken;
        // A change event is raised only when the text differs from the one before, and it comes
        // ahead of the action. The action is raised for each line taken, also for an equal or an
        // empty one.
        Strings raised;
        std::string text;
        Strings history;
    } steps[] = {
        {"the same text: no change event, still the action and the history",
         true,
         "same",
         true,
         {"entry:onAction(same)"},
         "same",
         {"same"}},
        {"the same again: equal to the newest entry, not added",
         true,
         "same",
         true,
         {"entry:onAction(same)"},
         "same",
         {"same"}},
        {"a new text",
         true,
         "other",
         true,
         {"entry:onTextChanged(other)", "entry:onAction(other)"},
         "other",
         {"same", "other"}},
        {"no target after a line: dropped", false, "lost", false, {}, "other", {"same", "other"}},
        {"a zero byte ends the line",
         true,
         std::string("ab\0cd", 5),
         true,
         {"entry:onTextChanged(ab)", "entry:onAction(ab)"},
         "ab",
         {"same", "other", "ab"}},
        {"300 bytes are cut to 255",
         true,
         long300,
         true,
         {"entry:onTextChanged(" + long300.substr(0, 255) + ")",
          "entry:onAction(" + long300.substr(0, 255) + ")"},
         long300.substr(0, 255),
         {"same", "other", "ab", long300.substr(0, 255)}},
        {"the empty line: the action, no history entry",
         true,
         "",
         true,
         {"entry:onTextChanged()", "entry:onAction()"},
         "",
         {"same", "other", "ab", long300.substr(0, 255)}},
    };
    // The steps build on each other: they use the same entry, so text and history carry over from
    // one to the next. Each line taken also ends the entry's time as the target, which is why most
    // steps press it again first.
    for (const auto& s : steps) {
        SCOPED_TRACE(s.name);
        if (s.press) {
            entry->onMouseDown(at(5, 5));
            entry->onMouseUp(at(5, 5));
        }
        // Set by hand so that the check below shows the line from the keyboard clearing it.
        entry->textModified = true;
        events().clear();
        EXPECT_EQ(Keyboard::type(s.line), s.taken);
        EXPECT_EQ(events(), s.raised);
        EXPECT_EQ(str(entry->getText()), s.text);
        EXPECT_EQ(historyOf(entry), s.history);
        EXPECT_EQ(Keyboard::target, nullptr);
        if (s.taken) {
            EXPECT_FALSE(entry->textModified);
            EXPECT_EQ(entry->cursorPos, entry->getTextLength());
            // The index rests one past the newest line, also after an empty line that added
            // nothing.
            EXPECT_EQ(entry->historyIndex, entry->history->count());
        }
    }
    removeEntry(entry);
}

// --- one frame on the software panel ------------------------------------------------------------------

// Four entries drawn into pixels and written as PNG for a look: a caret, a selection, a long text
// scrolled to its end with the caret there, and a password as asterisks.
TEST_F(TextEditView, FourEntriesOnTheSoftwarePanel) {
    ASSERT_GT(width("abc"), 0) << "no font for Arial";
    TDrawingPanelPixelBuffer pixels(nullptr, 240, 128, 2, 0);
    // From here on the entries are drawn into real pixels instead of being recorded. The clip is
    // set again because this panel is 240 by 128, not the canvas's size.
    setCurrentDrawingPanel(&pixels);
    Draw_Clip(0, 0, 240, 128);
    profile->opaque = true;
    profile->fillColor = {255, 255, 255, 255};
    profile->fontSize = 16;
    profile->fontColors[0] = {0, 0, 0, 255};
    profile->fontColors[1] = {255, 255, 255, 255};
    profile->fillColorHL = {0, 0, 200, 255};
    profile->cursorColor = {255, 0, 0, 255};

    const struct {
        const char* text;
        bool password;
        // A caret of -1 means that the field is not touched, which leaves the caret at the end of
        // the text, where setText() put it.
        int selStart, selEnd, caret;
    } rows[] = {
        {"Caret after here", false, 0, 0, 11},
        {"Some selected words", false, 5, 13, 13},
        {"A long line that cannot fit into the entry, scrolled to its end", false, 0, 0, -1},
        {"secret", true, 0, 0, -1},
    };
    for (int i = 0; i < 4; ++i) {
        const auto& r = rows[i];
        // The rows start at y 4, 35, 66 and 97 and are 28 high, so the last one ends at 125,
        // inside the 128 pixels. The ranges in the checks below follow from this.
        GuiTextEditCtrl* entry = addEntry("entry", 4, 4 + 31 * i, 232, 28, r.text);
        entry->setPassword(r.password);
        entry->makeFirstResponder();
        entry->selStart = r.selStart;
        entry->selEnd = r.selEnd;
        if (r.caret >= 0) entry->cursorPos = r.caret;
        entry->cursorOn = true;
        // Only the drawing is called, without the per-frame step, so the blink cannot switch the
        // caret off before it is drawn.
        entry->onRender(entry->getPosition());
        if (i == 2) {
            EXPECT_EQ(entry->textOffset, 232 - width(" ") - width(r.text));
        }
    }
    testing_support::writePng("gui_controls_text_entries", pixels.getPixels(), 240, 128, 4);

    // Some checks of what the eye sees: the caret's red column, the selection's blue box.
    auto pixel = [&](int x, int y) {
        // Rows are found by the buffer's pitch and columns by its bytes per pixel, so the checks
        // do not rely on either size.
        return pixels.getPixels() + y * pixels.getPitch() + x * pixels.bytesPerPixel;
    };
    // Counts over the full width in the rows from top up to, but not including, bottom.
    auto count = [&](int top, int bottom, auto test) {
        int n = 0;
        for (int y = top; y < bottom; ++y) {
            for (int x = 0; x < 240; ++x) n += test(pixel(x, y)) ? 1 : 0;
        }
        return n;
    };
    // Limits instead of exact values, so that a pixel slightly off the pure colour still counts,
    // while black or white text does not.
    auto red = [](const uint8_t* p) { return p[0] > 200 && p[1] < 60 && p[2] < 60; };
    auto blue = [](const uint8_t* p) { return p[2] > 150 && p[0] < 60 && p[1] < 60; };
    for (int i = 0; i < 4; ++i) EXPECT_GT(count(4 + 31 * i, 32 + 31 * i, red), 8) << "caret of row " << i;
    // Rows 35 to 63 are the second entry, the one with a selection. The check after it covers the
    // other three, 4 to 32 and 66 to 125, where no blue may appear.
    EXPECT_GT(count(35, 63, blue), 100);
    EXPECT_EQ(count(4, 32, blue) + count(66, 125, blue), 0);
}

}  // namespace
}  // namespace text_edit_view_test
