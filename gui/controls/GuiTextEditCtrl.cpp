// The text entry's editing model: construction, the text store, undo, selection, history, word
// moves and the clipboard.
#include "gui/controls/GuiTextEditCtrl.h"

#include <algorithm>

#include "base/TStringList.h"
#include "client/hooks.h"
#include "graphics/TWindow.h"
#include "scriptlib/hooks.h"

namespace {

bool isWordSeparator(char c) {
    return wordDelimiters().indexOf(c) >= 0;
}

}  // namespace

// The history list belongs to this object: made here and deleted in the destructor.
GuiTextEditCtrl::GuiTextEditCtrl(const TString& name)
    : GuiTextCtrl(name), inputType("default"), history(new TStringList()) {
    areaclickpriority = 1;
    // The base constructors have already set their own class table; the last assignment wins, so
    // this must stay in the constructor body.
    classTable = table();
}

GuiTextEditCtrl::~GuiTextEditCtrl() {
    delete history;
}

// Names the label's setText explicitly, so the override below is bypassed and the caret stays put.
// Edits go through here and place the caret themselves. The label still cuts to maxLength and
// raises "onTextChanged".
void GuiTextEditCtrl::storeText(const TString& value) {
    GuiTextCtrl::setText(value);
}

void GuiTextEditCtrl::setText(const TString& value) {
    storeText(value);
    // Measured after storing, so the caret lands at the end of the text as cut to maxLength.
    cursorPos = getTextLength();
}

Point2I GuiTextEditCtrl::getRequiredParentExtent(Point2I parentClientExtent) {
    // Unlike the label, an entry that follows its parent's width still needs its own.
    return GuiControl::getRequiredParentExtent(parentClientExtent);
}

void GuiTextEditCtrl::parentResized(Point2I oldExtent, Point2I newExtent) {
    GuiTextCtrl::parentResized(oldExtent, newExtent);
    textOffset = kTextOffsetReset;
}

void GuiTextEditCtrl::onLoseFirstResponder() {
    // Resetting the index puts it one past the newest entry, so the next historyBack brings up the
    // text just left.
    addToHistory(getText(), true);
    repaint(false);
    platformShell().dismissVirtualKeyboard();
    platformShell().setVirtualKeyboardControl(nullptr);
}

// Brings caret and selection back inside the current text before they are used as indexes. With 5
// bytes, a selection 2..9 becomes 2..5, while 7..9 becomes 7..5 and is cleared.
void GuiTextEditCtrl::fitToText() {
    const int length = getTextLength();
    cursorPos = std::clamp(cursorPos, 0, length);
    if (selStart < 0) selStart = 0;
    if (selEnd > length) selEnd = length;
    if (selStart >= selEnd) clearSelection();
}

TString GuiTextEditCtrl::actionText() {
    return getText();
}

void GuiTextEditCtrl::raiseAction() {
    // Allocated once and never freed, so the name outlives the teardown of other statics.
    static const TString& kEventName = *new TString("onAction");
    const TString event[2] = {kEventName, actionText()};
    triggerEventTexts(2, event);
}

// --- undo ------------------------------------------------------------------------------------------

TString GuiTextEditCtrl::heldForm(const TString& text) {
    // Applied to text on its way into undoText; plainForm must turn the result back into the same
    // text.
    return text;
}

TString GuiTextEditCtrl::plainForm(const TString& held) {
    return held;
}

void GuiTextEditCtrl::saveUndo() {
    undoText = heldForm(getText());
    undoSelStart = selStart;
    undoSelEnd = selEnd;
    undoCursorPos = cursorPos;
}

// Swaps the current state with the saved one, so a second call redoes what the first took back.
// There is one level only.
void GuiTextEditCtrl::undo() {
    const TString text = getText();
    const int start = selStart;
    const int end = selEnd;
    const int caret = cursorPos;
    storeText(plainForm(undoText));
    selStart = undoSelStart;
    selEnd = undoSelEnd;
    cursorPos = undoCursorPos;
    // Only now may the saved text be overwritten: storeText above has just read it.
    undoText = heldForm(text);
    undoSelStart = start;
    undoSelEnd = end;
    undoCursorPos = caret;
}

// --- selection and caret ----------------------------------------------------------------------

void GuiTextEditCtrl::setSelection(int start, int end) {
    start = std::max(start, 0);
    end = std::min(end, getTextLength());
    // A start beyond the text selects nothing and sends the caret to 0: with 5 bytes, (7, 9) gives
    // start 7 and end 5, hence 0..0.
    if (start > end) start = end = 0;
    selStart = start;
    selEnd = end;
    cursorPos = end;
}

void GuiTextEditCtrl::setCursorPos(int pos) {
    const int fitted = std::clamp(pos, 0, getTextLength());
    // Compared after clamping, so a move past either end while already there costs no repaint.
    if (fitted == cursorPos) return;
    cursorPos = fitted;
    repaint(false);
}

bool GuiTextEditCtrl::hasText() {
    return getTextLength() > 0;
}

void GuiTextEditCtrl::deleteSelection() {
    fitToText();
    if (!hasSelection()) return;
    const TString text = getText();
    // Copied first because storeText raises "onTextChanged", and a script handler may run before
    // the caret is placed.
    const int start = selStart;
    storeText(text.subString(0, start) + text.subString(selEnd));
    cursorPos = start;
    clearSelection();
}

// --- input type -----------------------------------------------------------------------------------

bool GuiTextEditCtrl::isPassword() const {
    return inputType == "password";
}

void GuiTextEditCtrl::setPassword(bool value) {
    // Turning the password off leaves any other input type alone. Turning it on and off again ends
    // at "default", not at the earlier type.
    if (value == isPassword()) return;
    inputType = value ? "password" : "default";
    repaint(false);
}

void GuiTextEditCtrl::setInputType(const TString& value) {
    if (value == inputType) return;
    inputType = value;
    repaint(false);
}

// --- history ----------------------------------------------------------------------------------------

void GuiTextEditCtrl::setHistorySize(int size) {
    if (size == historySize) return;
    historySize = size;
    const int keep = std::max(size, 0);
    while (history->count() > keep) history->remove(history->count() - 1);
    historyIndex = std::min(historyIndex, history->count());
}

void GuiTextEditCtrl::addToHistory(const TString& value, bool resetIndex) {
    if (historySize < 0) return;
    const int count = history->count();
    // Only the newest entry is compared, so a, b, a are all kept but a, a is stored once.
    if (!value.isEmpty() && (count == 0 || value != history->at(count - 1))) {
        if (count >= historySize) {
            history->remove(0);
            // Every entry moved down by one; the index follows to stay on the same entry.
            if (historyIndex > 0) --historyIndex;
        }
        history->add(value);
    }
    if (resetIndex) historyIndex = history->count();
}

void GuiTextEditCtrl::historyBack() {
    if (historySize <= 0) return;
    if (textModified) {
        // The index is not reset: with a, b and index 2, typing c makes c entry 2, and the step
        // back below shows b.
        addToHistory(getText(), false);
        textModified = false;
    }
    // At the oldest entry the index stays 0, and text and selection are left as they are.
    if (--historyIndex < 0) {
        historyIndex = 0;
        return;
    }
    if (historyIndex < history->count()) setText(history->at(historyIndex));
    clearSelection();
}

void GuiTextEditCtrl::historyForward() {
    if (historySize <= 0) return;
    if (textModified) {
        addToHistory(getText(), false);
        textModified = false;
    }
    ++historyIndex;
    if (historyIndex < history->count()) {
        setText(history->at(historyIndex));
    } else {
        // Past the newest entry the index rests at the count and the entry is emptied.
        historyIndex = history->count();
        setText(TString());
    }
    clearSelection();
}

// --- word moves ------------------------------------------------------------------------------------

int GuiTextEditCtrl::wordLeft() {
    const TString text = getText();
    int i = std::clamp(cursorPos, 0, text.length());
    bool inWord = false;
    for (; i > 0; --i) {
        if (isWordSeparator(text.charAt(i - 1))) {
            if (inWord) return i;
        } else {
            inWord = true;
        }
    }
    return 0;
}

// Finishes the current word and the separators after it: "one two" from 0 gives 4, and from 4
// gives the length, 7.
int GuiTextEditCtrl::wordRight() {
    const TString text = getText();
    const int length = text.length();
    bool pastWord = false;
    for (int i = std::clamp(cursorPos, 0, length); i < length; ++i) {
        if (isWordSeparator(text.charAt(i))) {
            pastWord = true;
        } else if (pastWord) {
            return i;
        }
    }
    return length;
}

// --- clipboard -------------------------------------------------------------------------------------

void GuiTextEditCtrl::copySelection(bool cut) {
    // A password is never put on the clipboard, and its selection is left as it was.
    if (isPassword()) return;
    fitToText();
    if (!hasSelection()) return;
    // A plain copy saves the undo state too, since the selection is cleared below in both cases.
    saveUndo();
    const TString text = getText();
    if (TWindow* window = mainWindow()) window->setClipboard(text.subString(selStart, selEnd));
    if (cut) {
        storeText(text.subString(0, selStart) + text.subString(selEnd));
        cursorPos = selStart;
    }
    clearSelection();
}

void GuiTextEditCtrl::paste() {
    TWindow* window = mainWindow();
    if (!window) return;
    const TString clip = window->getClipboard();
    TString pasted = richText().sanitizeText(clip.text(), clip.length(), true, false);
    // Checked before saveUndo, so an empty clipboard changes neither the undo state nor the
    // selection.
    if (pasted.isEmpty()) return;
    saveUndo();
    deleteSelection();
    fitToText();
    // Measured after the selection is gone: 250 bytes with 10 selected leave room for 15 of 255.
    // Trimming the pasted text here keeps storeText from cutting the text behind the caret
    // instead.
    const int room = std::max(maxLength - getTextLength(), 0);
    if (pasted.length() > room) pasted = pasted.subString(0, room);
    if (pasted.isEmpty()) return;
    const TString text = getText();
    storeText(text.subString(0, cursorPos) + pasted + text.subString(cursorPos));
    cursorPos += pasted.length();
}
