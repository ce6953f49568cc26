/*
 * Turns key events into edits and cursor moves on the text of a GuiMLTextCtrl and draws the cursor
 * over it. onKeyDown sorts keys by modifier into controlKey, plainKey and shiftKey, which call the
 * edit steps, navigate or typedText; keys meant for the parent go through viewKeyDown. Edits end
 * in insertText and deleteText, which refuse while a selection exists, so hasSelection is cleared
 * first. Navigation reads the laid-out lines and therefore reflows a dirty layout beforehand.
 * goalX carries the horizontal position from one vertical move to the next.
 */
#include "richtext/GuiMLTextEditCtrl.h"

#include <algorithm>
#include <array>

#include "graphics/DrawOperations.h"
#include "graphics/DrawingStacks.h"
#include "graphics/TWindow.h"
#include "gui/GuiControlProfile.h"
#include "gui/GuiEvents.h"
#include "gui/TGUIStyle.h"
#include "gui/controls/GuiScrollCtrl.h"
#include "richtext/THTMLLayout.h"

namespace {

constexpr int32_t kKeyPageUp = 33;
// The letters of the shortcuts (the other keys: gui/GuiEvents.h).
constexpr int32_t kKeyA = 'A';
constexpr int32_t kKeyC = 'C';
constexpr int32_t kKeyS = 'S';
constexpr int32_t kKeyV = 'V';
constexpr int32_t kKeyX = 'X';

// Relies on the navigation keys having adjacent codes from Page Up to the Down arrow.
bool isNavigationKey(int32_t keyCode) {
    return keyCode >= kKeyPageUp && keyCode <= kKeyDown;
}

// base's word delimiters and the line feed, as a byte table made once.
bool isSeparator(char c) {
    // Filled on the first call only. The index goes through uint8_t because a plain char may be
    // signed, and a byte from 128 up would then index in front of the table.
    static const std::array<bool, 256> table = [] {
        std::array<bool, 256> t{};
        const TString& delimiters = wordDelimiters();
        for (int i = 0; i < delimiters.length(); ++i) t[uint8_t(delimiters.charAt(i))] = true;
        t[uint8_t('\n')] = true;
        return t;
    }();
    return table[uint8_t(c)];
}

// Enough blanks for the most that Tab inserts.
const char* blanks() {
    // The row has no closing zero byte, so it may only be used with a count of at most
    // kMaxTabSpaces; insertBlanks clamps to that.
    static const std::array<char, GuiMLTextEditCtrl::kMaxTabSpaces> row = [] {
        std::array<char, GuiMLTextEditCtrl::kMaxTabSpaces> r;
        r.fill(' ');
        return r;
    }();
    return row.data();
}

}  // namespace

GuiMLTextEditCtrl::GuiMLTextEditCtrl(const TString& name) : GuiMLTextCtrl(name) {
    classTable = table();
    // Switches the inherited touch handling to editing: presses no longer pick links or raise tag
    // events, they only place the cursor and select.
    editable = true;
    goalXValid = false;
}

GuiMLTextEditCtrl::~GuiMLTextEditCtrl() = default;

// --- drawing -------------------------------------------------------------------------------------

void GuiMLTextEditCtrl::onRender(Point2I offset) {
    // The text is drawn first so that the cursor lies on top of it.
    GuiMLTextCtrl::onRender(offset);
    if (!showCursor || !isFirstResponder()) return;
    GuiControlProfile* profile = textProfile();
    if (!profile) return;
    Point2I top;
    Point2I bottom;
    ColorI ignored;
    getCursorRect(top, bottom, ignored);
    TGUIStyle* skin = getStyle();
    const ColorI colour = skin ? skin->info.windowTextColor : profile->cursorColor;
    // Steady: a cursor that blinks would need a repaint every half second while idle.
    pushColorEffect(ColorF{colour.r / 255.0f, colour.g / 255.0f, colour.b / 255.0f, colour.a / 255.0f}, 3);
    // The sums are made in 64 bits, since a far scrolled offset plus a cursor point might not fit
    // 32.
    Draw_Line(float(int64_t(offset.x) + top.x), float(int64_t(offset.y) + top.y),
              float(int64_t(offset.x) + bottom.x), float(int64_t(offset.y) + bottom.y), 1.0f);
    // Must balance the push above, or the cursor's colour would also apply to whatever is drawn
    // next.
    popColorTransform();
}

// --- words and lines -----------------------------------------------------------------------------

int32_t GuiMLTextEditCtrl::wordStartBefore(int32_t position) const {
    // Steps left over separators, then over the word before them. With a blank as separator,
    // position 8 in "foo bar " passes the blank to 7 and then the word to 4.
    int32_t i = std::clamp(position, 0, bufferLength);
    while (i > 0 && isSeparator(buffer[i - 1])) --i;
    while (i > 0 && !isSeparator(buffer[i - 1])) --i;
    return i;
}

int32_t GuiMLTextEditCtrl::wordEndAfter(int32_t position) const {
    // Steps right over the rest of the word, then over the separators behind it, so it lands on
    // the next word: from 1 in "foo bar" it stops at 3, then at 4.
    int32_t i = std::clamp(position, 0, bufferLength);
    while (i < bufferLength && !isSeparator(buffer[i])) ++i;
    while (i < bufferLength && isSeparator(buffer[i])) ++i;
    return i;
}

THTMLLine* GuiMLTextEditCtrl::lineOfPosition(int32_t position, int32_t* index) const {
    THTMLLine* line = layout->lines;
    int32_t at = 0;
    if (line) {
        // 64 bits: a line's start plus its length cannot wrap.
        while (line->next && int64_t(line->textStart) + line->textLength <= int64_t(position)) {
            line = line->next;
            ++at;
        }
    }
    if (index) *index = at;
    return line;
}

// Starts at the first laid-out item; a line without items has only its raw start to offer. The
// line must not be null.
int32_t GuiMLTextEditCtrl::lineStart(const THTMLLine* line) {
    return line->items ? line->items->getStart() : line->textStart;
}

// The end of the last item, found by walking the list. Without items it equals lineStart, so Home
// and End meet on an empty line.
int32_t GuiMLTextEditCtrl::lineEnd(const THTMLLine* line) {
    const THTMLItem* last = line->items;
    if (!last) return line->textStart;
    while (last->next) last = last->next;
    return last->getEnd();
}

// --- shared steps --------------------------------------------------------------------------------

void GuiMLTextEditCtrl::deleteSelection() {
    // Cleared first because deleteText refuses while a selection exists. selStart and selEnd keep
    // their values and still serve the calls below.
    hasSelection = false;
    deleteText(selStart, selEnd);
    setCursorPosition(selStart);
    updateCursorLine();
}

// The anchor is fixed by the first extension and later ones swing around it: from cursor 8, target
// 5 selects 5 to 8, and target 11 then selects 8 to 11.
void GuiMLTextEditCtrl::extendSelection(int32_t target) {
    if (!hasSelection) {
        hasSelection = true;
        selAnchor = cursorPos;
    }
    selStart = std::min(selAnchor, target);
    selEnd = std::max(selAnchor, target);
    setCursorPosition(target);
}

void GuiMLTextEditCtrl::copyOrCut(bool cut) {
    if (!hasSelection) return;
    // Copied before the cut removes the bytes. Without editable a cut acts as a copy, which keeps
    // the selection and moves the cursor to its end.
    copySelection(selStart, selEnd);
    if (cut && editable) {
        hasSelection = false;
        deleteText(selStart, selEnd);
        setCursorPosition(selStart);
    } else {
        setCursorPosition(selEnd);
    }
    updateCursorLine();
}

void GuiMLTextEditCtrl::paste() {
    if (!editable) return;
    TWindow* window = mainWindow();
    if (!window) return;
    const TString clip = window->getClipboard();
    if (clip.isEmpty()) return;
    // Done only once there is text to insert, so a paste with an empty clipboard does not cost the
    // user the selected text.
    if (hasSelection) deleteSelection();
    insertText(clip.text(), clip.length(), cursorPos, true);
}

void GuiMLTextEditCtrl::selectAll() {
    goalXValid = false;
    // Anchor and cursor both go to the end, so a following Shift move is measured from there and
    // not from 0.
    selAnchor = bufferLength;
    selStart = 0;
    selEnd = bufferLength;
    hasSelection = true;
    setCursorPosition(bufferLength);
}

void GuiMLTextEditCtrl::insertBlanks(int32_t count) {
    // Keeps the count within the row that blanks() provides; a deeper indent from enterKey is cut
    // to kMaxTabSpaces.
    count = std::clamp(count, 0, kMaxTabSpaces);
    if (count > 0) insertText(blanks(), count, cursorPos, true);
}

// --- keys ----------------------------------------------------------------------------------------

bool GuiMLTextEditCtrl::onKeyDown(const GuiEvent& event) {
    const bool shift = (event.modifiers & kModShift) != 0;
    const bool control = (event.modifiers & kModControl) != 0;
    // An inactive editor still reaches the copy keys this way, and Control + Tab is left to the
    // parent.
    if (!active || (control && event.keyCode == kKeyTab)) return viewKeyDown(event);
    repaint(false);
    // Control is tested before Shift and takes it along as a flag. Alt and Super are looked at
    // only in plainKey, so they have no effect of their own together with Shift.
    if (control) return controlKey(event, shift);
    if (!shift) return plainKey(event);
    return shiftKey(event);
}

bool GuiMLTextEditCtrl::controlKey(const GuiEvent& event, bool shift) {
    switch (event.keyCode) {
        case kKeyBackspace:
            deleteKey(event.keyCode, true);
            return true;
        // The keys are listed singly because the page keys have no Control form: they fall to the
        // default and are swallowed unless they bring text.
        case kKeyEnd:
        case kKeyHome:
        case kKeyLeft:
        case kKeyUp:
        case kKeyRight:
        case kKeyDown:
            navigate(event.keyCode, shift, true);
            return true;
        case kKeyInsert:
        case kKeyC:
            copyOrCut(false);
            return true;
        case kKeyX:
            copyOrCut(true);
            return true;
        case kKeyA:
            selectAll();
            return true;
        case kKeyV:
            paste();
            return true;
        default:
            return typedText(event);
    }
}

bool GuiMLTextEditCtrl::plainKey(const GuiEvent& event) {
    if (event.modifiers & kModSuper) {
        switch (event.keyCode) {
            case kKeyV:
                paste();
                return true;
            case kKeyX:
                copyOrCut(true);
                return true;
            case kKeyC:
                copyOrCut(false);
                return true;
            default:
                return typedText(event);
        }
    }
    if (event.modifiers & kModAlt) {
        if (event.keyCode == kKeyS) return viewKeyDown(event);
        return typedText(event);
    }
    switch (event.keyCode) {
        case kKeyBackspace:
        case kKeyDelete:
            deleteKey(event.keyCode, false);
            return true;
        case kKeyTab:
            // Without a tab width, or when read-only, typedText hands the Tab on to the parent.
            if (!editable || tabSpaces <= 0) return typedText(event);
            if (hasSelection) deleteSelection();
            insertBlanks(tabSpaces);
            return true;
        case kKeyEnter:
            // In a read-only control typedText consumes the key without any change.
            if (!editable) return typedText(event);
            enterKey();
            return true;
        case kKeyEscape:
            return viewKeyDown(event);
        default:
            if (isNavigationKey(event.keyCode)) {
                navigate(event.keyCode, false, false);
                return true;
            }
            return typedText(event);
    }
}

bool GuiMLTextEditCtrl::shiftKey(const GuiEvent& event) {
    switch (event.keyCode) {
        case kKeyBackspace:
            deleteKey(event.keyCode, false);
            return true;
        case kKeyTab:
            return viewKeyDown(event);
        case kKeyInsert:
            paste();
            return true;
        case kKeyDelete:
            // Does nothing without a selection, so Shift + Delete never removes the single byte
            // that plain Delete would.
            copyOrCut(true);
            return true;
        default:
            if (isNavigationKey(event.keyCode)) {
                navigate(event.keyCode, true, false);
                return true;
            }
            return typedText(event);
    }
}

bool GuiMLTextEditCtrl::typedText(const GuiEvent& event) {
    // Only the first byte is tested, and as unsigned, so bytes from 128 up count as text while
    // control characters do not.
    if (editable && !event.text.isEmpty() && uint8_t(event.text.charAt(0)) >= 32) {
        if (hasSelection) deleteSelection();
        insertText(event.text.text(), event.text.length(), cursorPos, true);
        goalXValid = false;
        return true;
    }
    // Tab and the function keys belong to the parent; any other key without text stops here.
    if (event.keyCode == kKeyTab || (event.keyCode >= kKeyF1 && event.keyCode <= kKeyF24)) {
        return viewKeyDown(event);
    }
    return true;
}

void GuiMLTextEditCtrl::deleteKey(int32_t keyCode, bool control) {
    if (!editable) return;
    if (control && keyCode == kKeyBackspace) {
        // A selection is not deleted here: it collapses to its start and the word before that
        // goes. With cursor 7 in "foo bar" the word start is 4, and bytes 4 to 7 are removed.
        if (hasSelection) {
            hasSelection = false;
            setCursorPosition(selStart);
        }
        const int32_t old = cursorPos;
        const int32_t start = wordStartBefore(old);
        setCursorPosition(start);
        if (start < old) {
            deleteText(start, old);
            repaint(false);
        }
        scrollToCursor();
        return;
    }
    if (hasSelection) {
        deleteSelection();
        return;
    }
    // Removes one byte before or behind the cursor; at the matching end of the text nothing is
    // deleted.
    if (keyCode == kKeyBackspace) {
        if (cursorPos > 0) deleteText(cursorPos - 1, cursorPos);
    } else if (cursorPos < bufferLength) {
        deleteText(cursorPos, cursorPos + 1);
    }
    repaint(false);
}

void GuiMLTextEditCtrl::enterKey() {
    if (hasSelection) deleteSelection();
    int32_t indent = 0;
    if (autoIndent) {
        // The blanks that begin the cursor's laid-out line, counted before the buffer moves; the
        // lines are those of the text as it is now.
        if (layout->dirty) reflow();
        const int32_t index = getCursorLine();
        const THTMLLine* line = layout->lines;
        for (int32_t i = 0; line && i < index; ++i) line = line->next;
        if (line && line->textStart >= 0) {
            // Bounded by the buffer as well as the line, so the scan for blanks cannot leave the
            // text. A line that begins with four blanks gives an indent of 4.
            const int32_t end = std::min<int64_t>(int64_t(line->textStart) + line->textLength, bufferLength);
            for (int32_t i = line->textStart; i < end && buffer[i] == ' '; ++i) ++indent;
        }
    }
    insertText("\n", 1, cursorPos, true);
    // The count was taken beforehand, because inserting the line feed changes the text and its
    // lines.
    insertBlanks(indent);
}

// --- navigation ----------------------------------------------------------------------------------

void GuiMLTextEditCtrl::navigate(int32_t keyCode, bool shift, bool control) {
    // Happens before any early return below, so even a move that gets nowhere drops the selection.
    if (!shift) hasSelection = false;
    // An edit earlier in this frame dropped the lines; the keys need those of the current text.
    if (layout->dirty) reflow();

    if (keyCode == kKeyHome || keyCode == kKeyEnd) {
        goalXValid = false;
        int32_t target;
        if (control) {
            target = keyCode == kKeyHome ? 0 : bufferLength;
        } else {
            const THTMLLine* line = lineOfPosition(cursorPos);
            if (!line) return;
            target = keyCode == kKeyHome ? lineStart(line) : lineEnd(line);
        }
        if (shift) {
            extendSelection(target);
        } else {
            setCursorPosition(target);
            updateCursorLine();
            repaint(false);
        }
        scrollToCursor();
        return;
    }

    if (keyCode == kKeyLeft || keyCode == kKeyRight) {
        const bool left = keyCode == kKeyLeft;
        if (!shift) goalXValid = false;
        const int32_t target = control ? (left ? wordStartBefore(cursorPos) : wordEndAfter(cursorPos))
                                       : (left ? cursorPos - 1 : cursorPos + 1);
        // Stops the single steps at both ends: Left at 0 asks for -1.
        if (target < 0 || target > bufferLength) return;
        if (shift) {
            extendSelection(target);
        } else {
            // Word moves clamp to the text and so pass the test above; this one ends them when the
            // cursor already stands at the edge.
            if (left ? cursorPos <= 0 : cursorPos >= bufferLength) return;
            setCursorPosition(target);
            updateCursorLine();
            repaint(false);
        }
        scrollToCursor();
        return;
    }

    if (control && (keyCode == kKeyUp || keyCode == kKeyDown)) {
        int32_t index = 0;
        const THTMLLine* line = lineOfPosition(cursorPos, &index);
        if (!line) return;
        if (!shift) goalXValid = false;
        int32_t target;
        if (keyCode == kKeyUp) {
            const int32_t start = lineStart(line);
            // The first press goes to the start of the current line, the next to the line before.
            // With lines starting at 0, 20 and 40, the cursor at 25 goes to 20, then to 0, and
            // stays there.
            if (start < cursorPos) {
                target = start;
            } else {
                if (index == 0) return;
                // Lines link forward only, so the predecessor is searched from the head. The index
                // test above guarantees that there is one; without it the loop would run off the
                // list.
                const THTMLLine* previous = layout->lines;
                while (previous->next != line) previous = previous->next;
                target = lineStart(previous);
            }
        } else {
            target = line->next ? lineStart(line->next) : lineEnd(line);
        }
        if (shift) {
            extendSelection(target);
        } else {
            setCursorPosition(target);
            updateCursorLine();
            repaint(false);
        }
        scrollToCursor();
        return;
    }

    navigateVertically(keyCode, shift);
}

void GuiMLTextEditCtrl::navigateVertically(int32_t keyCode, bool shift) {
    int32_t index = 0;
    const THTMLLine* line = lineOfPosition(cursorPos, &index);
    if (!line) return;
    const bool up = keyCode == kKeyUp || keyCode == kKeyPageUp;
    // A plain move off the first or last line does nothing, whereas with Shift the hit test may
    // still extend the selection within that line.
    if (!shift && (up ? index == 0 : line->next == nullptr)) return;

    // Plain moves in a row reuse the x of the first, so crossing a short line does not lose the
    // column. Moves with Shift measure it anew each time.
    if (shift || !goalXValid) {
        Point2I top;
        Point2I bottom;
        ColorI colour;
        getCursorRect(top, bottom, colour);
        goalX = top.x;
        goalXValid = true;
    }

    // The target is found by hit-testing a point just outside the current line. At y 40, height 16
    // and spacing 2, Up tests 37 and Down tests 59. Page keys shift y by the visible height, and
    // without a scroll parent y stays.
    int64_t y = line->y;
    GuiControlProfile* profile = textProfile();
    if (keyCode == kKeyUp) {
        if (profile) y -= int64_t(profile->lineSpacing) + 1;
    } else if (keyCode == kKeyDown) {
        if (profile) y += int64_t(line->height) + profile->lineSpacing + 1;
    } else if (GuiScrollCtrl* scroll = scrollParent()) {
        y += up ? -int64_t(scroll->viewExtent.y) : int64_t(scroll->viewExtent.y);
    }
    const int32_t position = layout->getTextPosAt(Point2I{goalX, saturateInt32(y)});

    if (shift) {
        if (position >= 0 && position <= bufferLength) extendSelection(position);
    } else if (setCursorPosition(position)) {
        goalXValid = false;
    }
    scrollToCursor();
}
