// The rich-text view: its buffer (limit, growth, insertion and deletion against the cursor and
// the selection), the reflow and the size it gives the control, the cursor's line, touches,
// links, tag presses and image hints, scrolling its parent and the copy keys, driven through a
// canvas with injected touches and keys.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "base/hooks.h"
#include "graphics/DrawOperations.h"
#include "graphics/DrawingStacks.h"
#include "richtext/GuiMLTextCtrl.h"
#include "richtext/THTMLLayout.h"
#include "richtext/tests/MLTextTestSupport.h"
#include "richtext/tests/MarkupDrawingSupport.h"
#include "testing/LogCapture.h"
#include "testing/ScopedSeam.h"

namespace mltext_view_test {
namespace {

using namespace mltext_test;

// Puts one text control through edits, touches, keys and drawing, then checks its buffer, cursor,
// selection, scroll position and the events it raised. The tests share the base fixture's control,
// scroll parent, form, canvas, profile and window. A typical test sets a text and calls frame(),
// which lets the control reflow; after that, lines, links, boxes and extents hold results. Many
// then call clearRecords() so that what is counted afterwards belongs to the step under test. The
// helpers here build predictable texts and turn byte positions into touch positions.
class MLTextView : public MLTextFixture<GuiMLTextCtrl> {
protected:
    // A text of `count` letters, "abc…" repeated.
    static std::string letters(int count) {
        // The letters wrap after 26, so letters(n) is a prefix of any longer letters(m). That lets
        // a test compare a cut text with a shorter call: letters(15) cut to nine bytes equals
        // letters(9).
        std::string text;
        for (int i = 0; i < count; ++i) text += char('a' + i % 26);
        return text;
    }
    // Lines "line 0" … "line n-1", one per line feed.
    static std::string numberedLines(int count) {
        // No feed follows the last line, so n lines hold n - 1 feeds. While the numbers have one
        // digit, a line and its feed take 7 bytes, and line k starts at byte 7 * k.
        std::string text;
        for (int i = 0; i < count; ++i) text += (i ? "\nline " : "line ") + std::to_string(i);
        return text;
    }
    void insert(const std::string& bytes, int position) {
        control->insertText(bytes.data(), int32_t(bytes.size()), position, true);
    }
    void append(const std::string& bytes) { control->appendText(bytes.data(), int32_t(bytes.size()), true); }
    // Writes the selection fields directly, without a touch. The cursor stays where it was, so a
    // test can set up a selection and a cursor that don't meet.
    void select(int start, int end) {
        control->hasSelection = true;
        control->selStart = start;
        control->selEnd = end;
    }
    // The x of the boundary before byte k on the first line, one pixel in.
    static int xOf(int k) { return k * kAdvance + 1; }
};

// --- buffer ----------------------------------------------------------------------------------------

TEST_F(MLTextView, TheLimitCutsSetTextAndRefusesTyping) {
    // A positive limit keeps maxChars - 1 bytes: 10 keeps nine, and 1 keeps none. Zero and
    // negative values mean no limit. The last row has a limit above the text's length, which must
    // leave all 1500 bytes in place.
    const struct {
        int maxChars;
        int given;
        int kept;
    } rows[] = {{10, 15, 9}, {10, 9, 9}, {1, 5, 0}, {0, 15, 15}, {-1, 15, 15}, {2000, 1500, 1500}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.maxChars);
        control->maxChars = row.maxChars;
        setText(letters(row.given));
        EXPECT_EQ(text(), letters(row.kept));
    }

    // With limit 10, nine bytes are a full text, so the typed "z" finds no room even at the end.
    // Clearing the records after setText means the sound counted comes from the insertion.
    control->maxChars = 10;
    setText(letters(9));
    clearRecords();
    insert("z", 9);
    EXPECT_EQ(text(), letters(9));
    // Once, unpanned, through the canvas.
    EXPECT_EQ(gui_test::Services::sounds, std::vector<std::string>{"deny@center"});

    // Room for one of three bytes: the first goes in.
    setText(letters(8));
    // Eight of nine possible bytes are taken. An insertion cut to what fits still counts as
    // accepted, so no denied sound is due. It also fills the text, which the silent refusal below
    // relies on.
    clearRecords();
    insert("xyz", 0);
    EXPECT_EQ(text(), "x" + letters(8));
    EXPECT_TRUE(gui_test::Services::sounds.empty());

    // Without a denied sound a full text stays silent.
    control->deniedSound = "";
    insert("q", 0);
    EXPECT_EQ(text(), "x" + letters(8));
    EXPECT_TRUE(gui_test::Services::sounds.empty());
}

TEST_F(MLTextView, ALimitLoweredBelowTheTextLeavesNoRoom) {
    // Twenty bytes against a limit of 5 make the remaining room negative, and that has to be taken
    // as none. Lowering the limit doesn't cut the text that is already there; setText is where the
    // cut happens. The four sounds are three insertions and one append.
    setText(letters(20));
    control->maxChars = 5;
    clearRecords();
    for (int position : {0, 10, 20}) insert("more", position);
    append("more");
    EXPECT_EQ(text(), letters(20));
    EXPECT_EQ(control->getBufferLength(), 20);
    EXPECT_EQ(soundsNamed("deny"), 4);
}

TEST_F(MLTextView, TheBufferGrowsAndShrinksInSteps) {
    // Sizes are multiples of 1024, with one byte needed for the closing zero. At 1022 bytes, text
    // and zero take 1023 and stay in the first step. At 1023 they would fill 1024 exactly, and the
    // buffer already goes to 2048.
    const struct {
        int length;
        int64_t size;
    } rows[] = {{0, 1024}, {1022, 1024}, {1023, 2048}, {3000, 3072}, {5, 1024}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.length);
        // The text one byte longer comes first, so the second call is a real change and has to
        // shrink. For the row of 1022, the first call reaches 1023 bytes and a size of 2048, and
        // the second must come back to 1024.
        setText(letters(row.length) + "!");
        setText(letters(row.length));
        EXPECT_EQ(control->bufferSize, row.size);
        EXPECT_EQ(control->getBuffer()[row.length], 0);
    }
    // Typing past a step keeps the text and moves once.
    setText(letters(1022));
    // 1022 + 2 bytes plus the closing zero pass the first step, so this insertion has to carry the
    // old bytes over into a larger buffer.
    insert("xy", 1022);
    EXPECT_EQ(control->bufferSize, 2048);
    EXPECT_EQ(text(), letters(1022) + "xy");
}

TEST_F(MLTextView, AGrowthPastWhatPositionsAddressKeepsTheTextAndLogsOnce) {
    testing_support::LogCapture log;
    setText(letters(20));
    // Never read: the size is refused before any byte is copied.
    const char* huge = "x";
    // INT32_MAX bytes added to the 20 present don't fit a 32-bit position, so the sum must be
    // checked before it is used as a size. A wrapped sum would look small, and the copy would then
    // run far past the one-letter source.
    control->insertText(huge, INT32_MAX, 20, true);
    EXPECT_EQ(text(), letters(20));
    EXPECT_EQ(control->bufferSize, 1024);
    EXPECT_EQ(log.texts("gui").size(), 1u);
}

TEST_F(MLTextView, SettingTheShownTextKeepsCursorSelectionAndScroll) {
    setText(numberedLines(30));
    // The frame gives the control its full height before the parent is scrolled to 50. Without it
    // there would be no laid-out lines to scroll over.
    frame();
    scroll->scrollTo(0, 50);
    control->setCursorPosition(12);
    select(3, 8);
    setText(numberedLines(30));
    EXPECT_EQ(control->cursorPos, 12);
    EXPECT_TRUE(control->hasSelection);
    EXPECT_EQ(control->selStart, 3);
    EXPECT_EQ(scroll->scrollPos.y, 50);

    // A different text starts over at the top.
    setText(numberedLines(31));
    EXPECT_EQ(control->cursorPos, 0);
    EXPECT_FALSE(control->hasSelection);
    EXPECT_EQ(scroll->scrollPos.y, 0);
}

TEST_F(MLTextView, DeletingMovesTheCursorAndRefusesBadRanges) {
    // Ranges run from start up to, but not including, end. Deleting 5..8 takes three bytes, so a
    // cursor at 15 goes to 12. A cursor inside the range or at its end falls back to start, and
    // one at start or before it stays and isn't reported as moved.
    const struct {
        const char* name;
        int start, end, cursor;
        int length, cursorAfter;
        bool moved;
    } rows[] = {
        {"start after end", 5, 3, 15, 20, 15, false},
        {"end past the text", 20, 21, 15, 20, 15, false},
        {"negative start", -1, 3, 15, 20, 15, false},
        {"cursor after the range", 5, 8, 15, 17, 12, true},
        {"cursor inside the range", 5, 10, 7, 15, 5, true},
        {"cursor at the range's end", 5, 10, 10, 15, 5, true},
        {"cursor at the start", 5, 10, 5, 15, 5, false},
        {"cursor before", 5, 10, 2, 15, 2, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        setText(letters(20));
        // The fields are set directly and the flag is cleared afterwards, so a true cursorMoved
        // can come from deleteText alone.
        control->cursorPos = row.cursor;
        control->cursorMoved = false;
        control->deleteText(row.start, row.end);
        EXPECT_EQ(control->getBufferLength(), row.length);
        EXPECT_EQ(control->cursorPos, row.cursorAfter);
        EXPECT_EQ(control->cursorMoved, row.moved);
    }
    setText(letters(20));
    control->deleteText(5, 8);
    EXPECT_EQ(text(), letters(5) + letters(20).substr(8));

    // Refused while a selection exists.
    select(1, 2);
    // The range 0..4 is valid in itself and reaches beyond the selection 1..2. It is refused
    // because a selection exists, so the length stays at the 17 left by the deletion above.
    control->deleteText(0, 4);
    EXPECT_EQ(control->getBufferLength(), 17);
}

TEST_F(MLTextView, AppendingWorksWhatEverIsSelectedButInsertingInsideASelectionDoesNot) {
    setText("first line");
    select(0, 5);
    // Appending leaves the selection as it was but takes the cursor from 0 to the new end: 10
    // bytes of "first line" and 7 of the feed and "second" make 17.
    append("\nsecond");
    EXPECT_EQ(text(), "first line\nsecond");
    EXPECT_TRUE(control->hasSelection);
    EXPECT_EQ(control->selStart, 0);
    EXPECT_EQ(control->selEnd, 5);
    EXPECT_EQ(control->cursorPos, 17);

    // Position 3 lies inside the selection 0..5 and 17 lies well past it. Both are refused, so it
    // is the existence of a selection that blocks insertText, not where the bytes would go.
    insert("x", 3);
    insert("x", 17);
    EXPECT_EQ(text(), "first line\nsecond");

    control->hasSelection = false;
    // Two bytes inserted at 2, before the cursor, push it from 4 to 6, so it stays in front of the
    // same letter.
    control->cursorPos = 4;
    insert("XY", 2);
    EXPECT_EQ(text(), "fiXYrst line\nsecond");
    EXPECT_EQ(control->cursorPos, 6);
    // A cursor before the insertion stays.
    insert("Z", 10);
    EXPECT_EQ(control->cursorPos, 6);
    // Past the end or empty: nothing.
    insert("Q", 100);
    insert("", 0);
    EXPECT_EQ(text(), "fiXYrst liZne\nsecond");
}

TEST_F(MLTextView, TheOwnTextCanBeInsertedAndSetAgain) {
    setText(letters(1020));
    // Grows past a step while the source is the buffer itself.
    control->insertText(control->getBuffer(), 10, 1020, true);
    EXPECT_EQ(text(), letters(1020) + letters(10));
    // The source lies inside the buffer that is being replaced. Its ten bytes, 5 to 14, must
    // survive until they are copied, even though source and target overlap.
    control->setText(control->getBuffer() + 5, 10);
    EXPECT_EQ(text(), letters(15).substr(5));
}

// --- reflow and size ---------------------------------------------------------------------------------

TEST_F(MLTextView, TheReflowSizesTheControlAndReportsIt) {
    setText("a few words that wrap at the control's width of one hundred and eighty");
    frame();
    THTMLLayout* layout = control->getLayout();
    EXPECT_FALSE(layout->dirty);
    EXPECT_GT(layout->lineCount(), 1);
    // With wrapping on, the width is the control's own 180 and the lines are fitted to it; only
    // the height follows the content. With wrapping off, further down, the width follows the
    // content too.
    EXPECT_EQ(control->getExtent().x, 180);
    EXPECT_EQ(control->getExtent().y, layout->contentHeight);
    // One for the reflow of the new text's scroll to the top, none after.
    const std::string reflowed = "text:onReflow(" + std::to_string(layout->contentWidth) + "," +
                                 std::to_string(layout->contentHeight) + ")";
    EXPECT_EQ(eventsMatching("onReflow"), std::vector<std::string>{reflowed});
    EXPECT_EQ(control->getTextExtent().x, layout->contentWidth);

    // At rest nothing reflows.
    gui_test::eventLog().clear();
    // The layout was left clean by the first frame, so this one has nothing to do. A reflow per
    // frame would raise the event endlessly and waste the layout work.
    frame();
    EXPECT_TRUE(eventsMatching("onReflow").empty());

    layout->setWordWrap(false);
    frame();
    EXPECT_EQ(lineTexts().size(), 1u);
    // Without wrapping, the extent is one pixel wider than the content. Changing the wrap setting
    // is enough to bring on the reflow; the text isn't set again.
    EXPECT_EQ(control->getExtent().x, layout->contentWidth + 1);
    EXPECT_EQ(control->getExtent().y, layout->contentHeight);
}

TEST_F(MLTextView, ABackgroundFillsTheScrollControlBelowTheTop) {
    control->resize({0, 30}, {180, 20});
    setText("<body bgcolor=\"#ff0000\">short");
    frame();
    ASSERT_TRUE(control->getLayout()->hasBackground);
    // The control starts 30 pixels down, so it takes the inner height less 30 and its background
    // ends at the bottom edge. The full inner height would push it 30 pixels past that and make a
    // short text scrollable.
    EXPECT_EQ(control->getExtent().y, scroll->getInnerHeight() - 30);

    // Outside a scroll control the text's height holds.
    GuiMLTextCtrl* loose = new GuiMLTextCtrl(TString("loose"));
    loose->bounds = {0, 150, 180, 20};
    loose->setProfile(profile);
    // The form is the parent here, so there is no scroll control whose inner height could be
    // filled. The same markup then gives the plain content height.
    form->addObject(loose);
    loose->setText("<body bgcolor=\"#ff0000\">short", 29);
    frame();
    EXPECT_EQ(loose->getExtent().y, loose->getLayout()->contentHeight);
}

TEST_F(MLTextView, AsleepOrWithoutAProfileNothingReflows) {
    // Out of its parent and asleep, the control is asked to reflow both directly and through
    // onPreRender. Both must leave the layout dirty, so that the work is still pending for a later
    // pass.
    scroll->removeObject(control);
    control->sleep();
    setText("asleep");
    control->reflow();
    control->onPreRender();
    EXPECT_TRUE(control->getLayout()->dirty);
    EXPECT_TRUE(eventsMatching("onReflow").empty());

    GuiMLTextCtrl bare{TString("bare")};
    // This control is awake, which leaves the missing profile as the one thing that can stop the
    // reflow.
    bare.wake();
    bare.setText("no profile", 10);
    bare.reflow();
    EXPECT_TRUE(bare.getLayout()->dirty);
    // The odd starting values show that the call really writes its result. Without a profile, the
    // line size comes from the control's own scrollliney instead of the font height.
    int vertical = 7, horizontal = 9;
    bare.getScrollLineSizes(vertical, horizontal);
    EXPECT_EQ(vertical, bare.scrollliney);
    Point2I top, bottom;
    ColorI colour;
    bare.getCursorRect(top, bottom, colour);
    EXPECT_EQ(bottom.y, 1);
    EXPECT_EQ(colour.a, 255);
    // The control was taken out of its parent above, so the test deletes it itself. Clearing the
    // pointer keeps later code from reaching the deleted object.
    delete control;
    control = nullptr;
}

TEST_F(MLTextView, TheCursorLineEventFollowsMovesAndReflowsButNotIdleFrames) {
    setText(numberedLines(5));
    frame();
    gui_test::eventLog().clear();
    control->setCursorPosition(int32_t(std::string("line 0\nline 1\nli").size()));
    frame();
    EXPECT_EQ(eventsMatching("onCursorLine"), std::vector<std::string>{"text:onCursorLineChanged(2,)"});
    EXPECT_FALSE(control->cursorMoved);

    gui_test::eventLog().clear();
    for (int i = 0; i < 3; ++i) frame();
    EXPECT_TRUE(eventsMatching("onCursorLine").empty());

    // Two lines inserted above: the reflow puts the same position on another line.
    insert("x\ny\n", 0);
    control->cursorPos = 16;
    control->cursorMoved = false;
    frame();
    EXPECT_EQ(eventsMatching("onCursorLine"), std::vector<std::string>{"text:onCursorLineChanged(3,)"});
    EXPECT_EQ(control->getCursorLine(), 3);

    // Beyond every line: the last one.
    control->setCursorPosition(1000);
    EXPECT_EQ(control->getCursorLine(), 6);
}

TEST_F(MLTextView, CursorByColumnAndLine) {
    setText("first\nsecond line\nthird");
    frame();
    const struct {
        int column, line, position;
    } rows[] = {{3, -1, 0}, {0, 0, 0},  {-5, 0, 0},  {3, 0, 3},  {99, 0, 5},
                {4, 1, 10}, {-2, 1, 6}, {99, 1, 17}, {2, 2, 20}, {0, 9, 23}};
    for (const auto& row : rows) {
        SCOPED_TRACE(std::to_string(row.column) + "," + std::to_string(row.line));
        // None of the expected positions is 11, so a call that did nothing would fail in every
        // row.
        control->cursorPos = 11;
        control->setCursorColumnAndLine(row.column, row.line);
        EXPECT_EQ(control->cursorPos, row.position);
        EXPECT_TRUE(control->cursorMoved);
    }
}

TEST_F(MLTextView, TheCursorRectangleStandsAfterTheWrittenBytes) {
    setText("abc <b>bold</b> end");
    frame();
    Point2I top, bottom;
    ColorI colour;
    control->setCursorPosition(2);
    control->getCursorRect(top, bottom, colour);
    EXPECT_EQ(top.x, 2 * kAdvance);
    EXPECT_EQ(top.y, 0);
    EXPECT_EQ(bottom.y - top.y, control->getLayout()->lines->height);
    // On a tag, between the items: at the next item's x.
    control->setCursorPosition(5);
    // "abc " fills bytes 0 to 3 and the opening tag bytes 4 to 6. Position 5 therefore has four
    // visible letters before it, and tags add no width.
    control->getCursorRect(top, bottom, colour);
    EXPECT_EQ(top.x, 4 * kAdvance);
    control->setCursorPosition(0);
    control->scrollToCursor();
    EXPECT_EQ(scroll->scrollPos.y, 0);
}

// --- touches ---------------------------------------------------------------------------------------

TEST_F(MLTextView, ATapPlacesTheCursorAndADragSelects) {
    setText("hello world, a line of text");
    frame();
    // A selection is set first so that the tap has something to clear. A tap both drops it and
    // puts the cursor at the byte boundary under the finger.
    select(0, 3);
    tap(xOf(6), 5);
    EXPECT_FALSE(control->hasSelection);
    EXPECT_EQ(control->cursorPos, 6);
    EXPECT_TRUE(control->isFirstResponder());

    // Two pixels off is still a tap.
    select(0, 3);
    press(xOf(2), 5);
    release(xOf(2) + 2, 5);
    EXPECT_FALSE(control->hasSelection);

    press(xOf(2), 5);
    // The place of the press, byte 2, is the anchor. Later moves replace the other end, so the
    // selection grows from 2..5 to 2..9 and the cursor goes along with the finger.
    dragTo(xOf(5), 5);
    EXPECT_TRUE(control->hasSelection);
    dragTo(xOf(9), 5);
    release();
    EXPECT_TRUE(control->hasSelection);
    EXPECT_EQ(control->selStart, 2);
    EXPECT_EQ(control->selEnd, 9);
    EXPECT_EQ(control->cursorPos, 9);

    // Backwards, and back onto the anchor.
    press(xOf(9), 5);
    // Dragging left of the anchor swaps the roles: the moving end 4 becomes selStart and the
    // anchor 9 becomes selEnd. Code that reads a dragged selection can thus count on start coming
    // before end.
    dragTo(xOf(4), 5);
    EXPECT_EQ(control->selStart, 4);
    EXPECT_EQ(control->selEnd, 9);
    // Back on the anchor the range would be empty, and an empty range counts as no selection at
    // all. Otherwise hasSelection would go on blocking insertions with nothing visibly selected.
    dragTo(xOf(9), 5);
    EXPECT_FALSE(control->hasSelection);
    release();

    // An inactive control ignores the finger.
    control->active = false;
    tap(xOf(1), 5);
    EXPECT_EQ(control->cursorPos, 9);
}

TEST_F(MLTextView, ADragBelowTheScrollControlScrollsALinePerEvent) {
    setText(numberedLines(30));
    frame();
    int line = 0, unused = 0;
    control->getScrollLineSizes(line, unused);
    EXPECT_EQ(line, profile->getTextHeight() + profile->lineSpacing);
    press(xOf(1), 5);
    // The finger is below the scroll control at each of these heights. It is the arrival of a move
    // event that scrolls a line, not the distance, so three moves give three lines.
    for (int step = 1; step <= 3; ++step) {
        moveToCanvas(50, 130 + step);
        EXPECT_EQ(scroll->scrollPos.y, step * line);
    }
    EXPECT_TRUE(control->hasSelection);
    // Above the scroll control the same rule works upwards: one event takes back one line, from
    // three to two.
    moveToCanvas(50, 5);
    EXPECT_EQ(scroll->scrollPos.y, 2 * line);
    release();
}

class MLTextLinks : public MLTextView {
protected:
    // The list of opened addresses is static and outlives a single test, so it is emptied for each
    // new fixture.
    MLTextLinks() { opened().clear(); }
    // The recording host has no pointer to the fixture, so both reach the list through this
    // function.
    static std::vector<std::string>& opened() {
        static std::vector<std::string> urls;
        return urls;
    }
    struct RecordingHost : HostProgram {
        void openURL(const TString& url, bool flag) override {
            opened().push_back(std::string(url.text()) + (flag ? " true" : " false"));
        }
    };
    // A link "go" at bytes 0..1 of the first line, its href given.
    void linkTo(const std::string& href, const std::string& after = " and more text") {
        // The frame has to follow setText, because link records exist only after a reflow. The
        // records are cleared last, so the reflow's own events don't mix with those of the
        // touches.
        setText("<a href=\"" + href + "\">go</a>" + after);
        frame();
        clearRecords();
    }

private:
    RecordingHost host_;
    // Puts the recording host in place for the fixture's life. It is declared after host_ and so
    // destroyed first, which means the host still exists when the seam ends.
    ScopedSeam<HostProgram> hostSeam_{host_};
};

TEST_F(MLTextLinks, AReleaseOnThePressedLinkRaisesOnURLOnce) {
    control->getLayout()->setUrlBase("http://example.org/dir/");
    linkTo("page.html");
    // The expected address comes from the layout itself, so the test asks that the event carries
    // the href resolved against the base, not the bare "page.html".
    const std::string resolved = str(control->getLayout()->resolveImageURL(TString("page.html"), false));
    press(3, 5);
    THTMLLink* link = control->getLayout()->pressedLink;
    ASSERT_NE(link, nullptr);
    EXPECT_TRUE(link->highlighted);
    // A press that began on a link belongs to that link: leaving it takes the highlight away but
    // starts no selection, and coming back restores it. What counts is where the finger is at the
    // release.
    dragTo(xOf(10), 5);
    EXPECT_FALSE(link->highlighted);
    EXPECT_FALSE(control->hasSelection);
    dragTo(4, 6);
    EXPECT_TRUE(link->highlighted);
    release();
    EXPECT_EQ(eventsMatching("onURL"), std::vector<std::string>{"text:onURL(" + resolved + ",)"});
    EXPECT_EQ(control->getLayout()->pressedLink, nullptr);
    EXPECT_TRUE(opened().empty());

    // Released off the link: nothing.
    clearRecords();
    press(3, 5);
    dragTo(xOf(12), 5);
    release();
    EXPECT_TRUE(eventsMatching("onURL").empty());
}

TEST_F(MLTextLinks, AChangeUnderAPressedLinkDropsThePress) {
    // A message arriving, or the parent resized, while the finger is down: the layout is laid out
    // anew on the next search and its old link records are gone.
    const struct {
        const char* name;
        bool append;
    } rows[] = {{"a message arrives", true}, {"the parent is resized", false}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        linkTo("page.html");
        press(3, 5);
        ASSERT_NE(control->getLayout()->pressedLink, nullptr);
        // Both changes free the link record that pressedLink points to. The pointer has to be
        // dropped with it; comparing it on the next drag or release would use a freed record. From
        // here on the test asks the layout again and keeps no link of its own.
        if (row.append) {
            append("\na message arrives");
        } else {
            scroll->resize({10, 10}, {190, 100});
        }
        dragTo(4, 5);
        release(4, 5);
        EXPECT_EQ(control->getLayout()->pressedLink, nullptr);
        EXPECT_TRUE(eventsMatching("onURL").empty());
        // The next press on the link works as ever.
        tap(3, 5);
        EXPECT_EQ(eventsMatching("onURL").size(), 1u);
        scroll->resize({10, 10}, {200, 100});
    }
}

TEST_F(MLTextLinks, HtmlLinksOpenOnlyWebPagesAndFollowAnchors) {
    control->htmlLinks = true;
    // The event is raised for each of these links, whatever its scheme; opening is the separate
    // step that needs http or https. The scheme is matched without regard to case, and the address
    // is passed on as written.
    const struct {
        const char* href;
        std::vector<std::string> opened;
    } rows[] = {
        {"http://example.org/", {"http://example.org/ false"}},
        {"HTTPS://example.org/x", {"HTTPS://example.org/x false"}},
        {"file:///x", {}},
        {"javascript:x", {}},
        {"mailto:someone", {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.href);
        opened().clear();
        linkTo(row.href);
        tap(3, 5);
        EXPECT_EQ(eventsMatching("onURL").size(), 1u);
        EXPECT_EQ(opened(), row.opened);
    }

    // Without htmllinks nothing opens.
    control->htmlLinks = false;
    opened().clear();
    linkTo("http://example.org/");
    tap(3, 5);
    EXPECT_EQ(eventsMatching("onURL").size(), 1u);
    EXPECT_TRUE(opened().empty());
}

TEST_F(MLTextLinks, AnAnchorLinkScrollsTheParentToItsAnchor) {
    control->htmlLinks = true;
    // Twenty lines above the anchor put it out of view, and the twenty below leave room to bring
    // it towards the top.
    linkTo("#top", "\n" + numberedLines(20) + "<a name=\"top\"></a>\n" + numberedLines(20));
    const THTMLAnchor* anchor = control->getLayout()->anchors;
    ASSERT_NE(anchor, nullptr);
    tap(3, 5);
    // A link that is just an anchor reaches the event as "#top", and it scrolls the parent instead
    // of going to the host program.
    EXPECT_EQ(eventsMatching("onURL"), std::vector<std::string>{"text:onURL(#top,)"});
    EXPECT_TRUE(opened().empty());
    // The anchor's line at the top of the view (the rectangle is cut to the view's height).
    EXPECT_GT(anchor->y, scroll->viewExtent.y);
    EXPECT_EQ(scroll->scrollPos.y, std::min(anchor->y, scroll->contentExtent.y - scroll->viewExtent.y));

    // By the whole name too.
    scroll->scrollTo(0, 0);
    // The link's name came with a "#" and this one without; both must find the same anchor.
    // Scrolling back to the top first makes the movement visible.
    control->scrollToTag(TString("top"));
    EXPECT_GT(scroll->scrollPos.y, 0);
}

TEST_F(MLTextView, ScrollingAsksTheParentAndNeedsOne) {
    setText(numberedLines(40));
    frame();
    control->scrollToBottom();
    EXPECT_EQ(scroll->scrollPos.y, scroll->contentExtent.y - scroll->viewExtent.y);
    control->scrollToTop();
    EXPECT_EQ(scroll->scrollPos.y, 0);

    // A box id answers when no anchor does.
    layout_test::imageSizes()["pic.png"] = {20, 20};
    setText(numberedLines(30) + "\n<img src=\"pic.png\" id=\"picture\">");
    frame();
    // The "#" is dropped for box ids just as for anchors. An unknown name, tried next, must leave
    // the scroll position where it is.
    control->scrollToTag(TString("#picture"));
    EXPECT_GT(scroll->scrollPos.y, 0);
    const int after = scroll->scrollPos.y;
    control->scrollToTag(TString("nothing"));
    EXPECT_EQ(scroll->scrollPos.y, after);

    // Outside a scroll control: nothing, and no reflow.
    scroll->removeObject(control);
    form->addObject(control);
    // Setting a text after the move makes the layout dirty again. If any of the calls below forced
    // a reflow before looking for a scroll parent, the flag would be clear at the end.
    control->setText("x\ny", 3);
    control->scrollToBottom();
    control->scrollToTop();
    control->scrollToTag(TString("picture"));
    control->scrollToCursor();
    EXPECT_TRUE(control->getLayout()->dirty);
}

TEST_F(MLTextView, BoxesWithIdsRaiseTagEventsAndAltTextsBecomeHints) {
    layout_test::imageSizes()["pic.png"] = {20, 20};
    setText("<img src=\"pic.png\" id=\"icon\" alt=\"An icon\"> text");
    frame();
    const THTMLBox* box = control->getLayout()->boxes;
    ASSERT_NE(box, nullptr);
    // The middle of the box keeps the touch well inside the image, whatever spacing the layout
    // puts around it.
    const int x = box->x + box->width / 2, y = box->y + box->height / 2;
    clearRecords();
    press(x, y);
    release();
    rightPress(x, y);
    EXPECT_EQ(eventsMatching("SelectTag"),
              (std::vector<std::string>{"text:onSelectTag(icon,)", "text:onRightSelectTag(icon,)"}));

    // Hovering hands the image's alt text to the canvas as the hint, while the control's own
    // showHint flag stays off.
    moveTo(x, y);
    EXPECT_EQ(str(canvas->hint), "An icon");
    EXPECT_FALSE(control->showHint);

    // On the text beside it, or in an editable control: no tag event.
    clearRecords();
    tap(box->x + box->width + 20, y);
    // In an editable control the same touches on the same image raise no tag event, for the left
    // or the right button.
    control->editable = true;
    tap(x, y);
    rightPress(x, y);
    EXPECT_TRUE(eventsMatching("SelectTag").empty());
}

TEST_F(MLTextView, TheCanvasHintIsAViewSizedToItsText) {
    GuiControlProfile* hintProfile = addProfile("GuiHintProfile", false, false);
    hintProfile->fontType = "Fixed";
    hintProfile->fontSize = 12;
    addProfile("GuiHintBackgroundProfile", false, false);
    canvas->showHint(TString("Hello <b>there</b>"), {40, 40});
    // The cast shows that the hint is a rich-text control too, so markup in a hint is laid out
    // like any other text.
    auto* hint = dynamic_cast<GuiMLTextCtrl*>(canvas->hintText);
    ASSERT_NE(hint, nullptr);
    ASSERT_NE(canvas->hintContainer, nullptr);
    EXPECT_EQ(std::string(hint->getBuffer(), size_t(hint->getBufferLength())), "Hello <b>there</b>");
    const Point2I laidOut = hint->getTextExtent();
    // "Hello there" in the fixed font, bold or not: 11 bytes of 6 px.
    EXPECT_EQ(laidOut.x, 11 * kAdvance);
    EXPECT_GT(laidOut.y, 0);
    // The container is the laid-out text plus 10 pixels across and 4 down: 66 pixels of text give
    // a width of 76. It has to be sized after the hint's reflow, since the text's extent isn't
    // known earlier.
    EXPECT_EQ(canvas->hintContainer->getExtent().x, laidOut.x + 10);
    EXPECT_EQ(canvas->hintContainer->getExtent().y, laidOut.y + 4);
    canvas->removeHint();
}

TEST_F(MLTextView, DisallowedImageAndBodyTagsRequestNothing) {
    static int asked = 0;
    // The counter is static because a local struct can't use the test's ordinary variables. It is
    // set to zero here so that a repeated run in the same process starts afresh.
    asked = 0;
    struct CountedImages : layout_test::FixedMetrics {
        Point2I imageSize(const TString&) override {
            ++asked;
            return Point2I{20, 20};
        }
    } images;
    ScopedSeam<RichTextLayoutServices> seam(images);
    control->setDisallowedTags(TString("img,body"));
    setText("<body background=\"back.png\"><img src=\"pic.png\"> text");
    frame();
    EXPECT_EQ(control->getLayout()->boxes, nullptr);
    EXPECT_TRUE(control->getLayout()->bgImage.isEmpty());
    EXPECT_EQ(asked, 0);

    // Allowed again, the image is asked for.
    control->setDisallowedTags(TString());
    // The text isn't set again, so changing the tag list must itself ask for a new layout.
    // Otherwise the image would stay missing until the next edit.
    frame();
    EXPECT_NE(control->getLayout()->boxes, nullptr);
    EXPECT_GT(asked, 0);
}

// --- drawing and the control's life ------------------------------------------------------------------

TEST_F(MLTextView, DrawingShowsTheSelectionAtTheOffsetAndNeedsAProfile) {
    setText("plain words here");
    frame();
    select(6, 11);
    markup_drawing_test::MarkupRecordingPanel panel;
    TPanelInterface* saved = currentDrawingPanel();
    setCurrentDrawingPanel(&panel);
    // Transforms left over from earlier drawing would shift or tint the output. With them cleared,
    // the recorded positions come from the offset given to onRender.
    clearTransforms();
    clearColorTransforms();
    Draw_Clip(0, 0, 320, 240);
    control->onRender({30, 40});
    // The text in three parts, the selected one on the selection's fill, at the drawing offset.
    const std::vector<std::string> texts = panel.starting("text");
    // Each letter is 6 pixels wide. "plain " has six, so "words" starts at 30 + 36 = 66, and its
    // five letters give a fill 30 pixels wide from the offset's y of 40.
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_NE(texts[0].find("\"plain \" 30,"), std::string::npos) << texts[0];
    EXPECT_NE(texts[1].find("\"words\" 66,"), std::string::npos) << texts[1];
    EXPECT_FALSE(panel.starting("rect 66,40,30,").empty());

    // Without a profile nothing of the text is drawn.
    panel.clearLog();
    control->setProfile(nullptr);
    control->onRender({30, 40});
    EXPECT_TRUE(panel.starting("text").empty());
    setCurrentDrawingPanel(saved);
}

TEST_F(MLTextView, LifecycleAndArrivingImages) {
    layout_test::imageSizes()["pic.png"] = {10, 10};
    setText("<img src=\"pic.png\"> text");
    frame();
    ASSERT_NE(control->getLayout()->boxes, nullptr);
    // The image name is read back from the box, as the layout keeps it. A downloaded file is
    // matched against that name, and a match makes the layout dirty because the image's size may
    // have changed.
    const std::string image = str(control->getLayout()->boxes->image);
    EXPECT_TRUE(control->onFileDownloaded(TString(image.c_str())));
    EXPECT_TRUE(control->getLayout()->dirty);
    // This frame clears the dirty flag, so the check after the unrelated file shows that such a
    // file causes no new layout.
    frame();
    EXPECT_FALSE(control->onFileDownloaded(TString("other.png")));
    EXPECT_FALSE(control->getLayout()->dirty);

    // The parent's new size asks for a reflow.
    scroll->resize({10, 10}, {150, 100});
    EXPECT_TRUE(control->getLayout()->dirty);
    frame();

    // Asleep, the results are gone; awake again, the next pass lays the text out.
    control->sleep();
    // Sleeping frees the line records, so a pointer into them mustn't be kept across it. The text
    // itself stays, which is why waking and one frame bring the lines back.
    EXPECT_EQ(control->getLayout()->lines, nullptr);
    EXPECT_TRUE(control->getLayout()->dirty);
    control->wake();
    frame();
    EXPECT_NE(control->getLayout()->lines, nullptr);
}

TEST_F(MLTextView, WhileTheGuiIsEditedTouchesAreTheControlsOwn) {
    setText("some text to touch");
    frame();
    // While editing is set, a touch still makes the control first responder, but it neither places
    // the cursor nor selects.
    control->editing = true;
    tap(xOf(5), 5);
    EXPECT_EQ(control->cursorPos, 0);
    EXPECT_TRUE(control->isFirstResponder());
    press(xOf(2), 5);
    dragTo(xOf(8), 5);
    release();
    EXPECT_FALSE(control->hasSelection);
}

// --- keys and the clipboard -------------------------------------------------------------------------

TEST_F(MLTextView, CopyKeysPutTheSelectionWithoutTagsOnTheClipboard) {
    setText("<b>bold</b> and\nnext &amp; line");
    frame();
    control->makeFirstResponder();
    // A key that copies is consumed, and one that doesn't is passed on and turns up in the form's
    // list. Either side's modifier bit is enough, so a test for both bits at once would miss the
    // one-sided rows.
    const struct {
        const char* name;
        uint16_t code;
        uint8_t modifiers;
        bool copies;
    } rows[] = {
        {"Control+C", kKeyC, kCtrl, true},
        {"right Control+C", kKeyC, 0x08, true},
        {"Control+Insert", kInsert, kCtrl, true},
        {"the 0xC0 pair + C", kKeyC, kSuper, true},
        {"the other of the pair", kKeyC, 0x80, true},
        {"Shift+C", kKeyC, kShift, false},
        {"Insert alone", kInsert, 0, false},
        {"Control+V", kKeyV, kCtrl, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row selects everything and clears the counters anew, so no row can pass on what an
        // earlier one left behind.
        select(0, control->getBufferLength());
        clearRecords();
        const bool consumed = key(row.code, row.modifiers);
        EXPECT_EQ(consumed, row.copies);
        EXPECT_EQ(window.sets, row.copies ? 1 : 0);
        EXPECT_EQ(form->keys.size(), row.copies ? 0u : 1u);
        if (row.copies) {
            // The tags are left out, but the line feed and the entity are copied as they stand in
            // the source: "&amp;" isn't turned into "&".
            EXPECT_EQ(window.clipboard, "bold and\nnext &amp; line");
        }
    }

    // Consumed without a selection, copying nothing.
    control->hasSelection = false;
    clearRecords();
    EXPECT_TRUE(keyDown(kKeyC, kCtrl));
    EXPECT_EQ(window.sets, 0);

    // Highlighted source is copied as written.
    control->getLayout()->setSyntaxHighlighting(true);
    // The first 11 bytes are exactly "<b>bold</b>". With highlighting on, tags are part of the
    // text shown, so they are copied as well.
    select(0, 11);
    keyDown(kKeyC, kCtrl);
    EXPECT_EQ(window.clipboard, "<b>bold</b>");

    // Without a main window nothing is copied.
    setMainWindow(nullptr);
    clearRecords();
    keyDown(kKeyC, kCtrl);
    EXPECT_EQ(window.sets, 0);
    setMainWindow(&window);
    // Bad ranges copy nothing.
    for (auto [start, end] : {std::pair{5, 5}, std::pair{6, 2}, std::pair{-1, 3}, std::pair{0, 1000}}) {
        // The four ranges are an empty one, a reversed one, one with a negative start and one past
        // the end. The window is back in place by now, so it is the range check that keeps the
        // count at zero.
        control->copySelection(start, end);
    }
    EXPECT_EQ(window.sets, 0);
}

}  // namespace
}  // namespace mltext_view_test
