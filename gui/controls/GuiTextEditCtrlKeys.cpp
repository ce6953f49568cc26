// The text entry's key handling: caret moves, Shift selections, Ctrl word moves and deletions,
// the clipboard shortcuts, undo, history browsing, Enter and tab completion, and typed text with
// the length limit, the digits-only profile setting and the denied sound.
//
// Exactly one modifier group applies, tested in the order Shift, Ctrl, Alt, the fourth modifier
// (the Super keys here), none; the keys a group does not list go on to the common tail and to
// typed text. Every handler starts from the selection and the caret cut to the current length.
#include "gui/controls/GuiTextEditCtrl.h"

#include <algorithm>

#include "gui/GuiCanvas.h"
#include "gui/GuiEvents.h"

namespace {

// The letters of the Ctrl shortcuts (the other keys: gui/GuiEvents.h).
constexpr int32_t kKeyA = 'A';
constexpr int32_t kKeyC = 'C';
constexpr int32_t kKeyV = 'V';
constexpr int32_t kKeyX = 'X';
constexpr int32_t kKeyZ = 'Z';

// Backspace without modifiers (and with Shift): the selection, else the character left of the
// caret.
void backspace(GuiTextEditCtrl& e) {
    e.saveUndo();
    if (e.hasSelection()) {
        e.deleteSelection();
        e.textModified = true;
    } else if (e.cursorPos > 0) {
        const TString text = e.getText();
        e.storeText(text.subString(0, e.cursorPos - 1) + text.subString(e.cursorPos));
        --e.cursorPos;
        e.textModified = true;
    }
}

void raiseTabComplete(GuiTextEditCtrl& e, bool shift) {
    e.triggerEvent("onTabComplete", "b", shift ? 1 : 0);
}

// Shift down, with or without others. False: the key goes on to the common tail.
bool shiftKey(GuiTextEditCtrl& e, const GuiEvent& event, bool ctrl) {
    const int length = e.getTextLength();
    switch (event.keyCode) {
        case kKeyBackspace:
            backspace(e);
            return true;
        case kKeyTab:
            if (!e.tabComplete) return false;
            raiseTabComplete(e, true);
            return true;
        case kKeyEnd:
            if (!e.hasSelection()) {
                e.selStart = e.cursorPos;
            } else if (e.cursorPos == e.selStart) {
                e.selStart = e.selEnd;
            }
            e.selEnd = e.cursorPos = length;
            if (e.selStart >= e.selEnd) e.clearSelection();
            return true;
        case kKeyHome:
            if (!e.hasSelection()) {
                e.selEnd = e.cursorPos;
            } else if (e.selEnd == e.cursorPos) {
                e.selEnd = e.selStart;
            }
            e.selStart = e.cursorPos = 0;
            if (e.selStart >= e.selEnd) e.clearSelection();
            return true;
        case kKeyLeft: {
            if (e.cursorPos <= 0 || length == 0) return true;
            const int old = e.cursorPos;
            const bool had = e.hasSelection();
            e.cursorPos = ctrl ? e.wordLeft() : old - 1;
            if (old == e.selEnd) {
                // The caret was the selection's end: it shrinks, or flips over its start.
                e.selEnd = e.cursorPos;
                if (e.selEnd == e.selStart) {
                    e.clearSelection();
                } else if (e.selEnd < e.selStart) {
                    e.selEnd = e.selStart;
                    e.selStart = e.cursorPos;
                }
            } else {
                e.selStart = e.cursorPos;
                if (!had) e.selEnd = old;
            }
            return true;
        }
        case kKeyRight: {
            if (e.cursorPos >= length) return true;
            const int old = e.cursorPos;
            const bool had = e.hasSelection();
            const bool atStart = had && old == e.selStart;
            e.cursorPos = ctrl ? e.wordRight() : old + 1;
            if (atStart) {
                // The caret was the selection's start: it shrinks, or flips over its end.
                e.selStart = e.cursorPos;
                if (e.selStart == e.selEnd) {
                    e.clearSelection();
                } else if (e.selEnd < e.selStart) {
                    e.selStart = e.selEnd;
                    e.selEnd = e.cursorPos;
                }
            } else {
                e.selEnd = e.cursorPos;
                if (!had) e.selStart = old;
            }
            return true;
        }
        case kKeyInsert:
            e.paste();
            return true;
        case kKeyDelete:
            e.copySelection(true);
            return true;
        default:
            return false;
    }
}

// Ctrl down without Shift. False: the key goes on to the common tail.
bool ctrlKey(GuiTextEditCtrl& e, const GuiEvent& event) {
    switch (event.keyCode) {
        case kKeyBackspace: {
            e.saveUndo();
            // A selection only moves the caret to its start; its text stays.
            if (e.hasSelection()) {
                e.cursorPos = e.selStart;
                e.clearSelection();
            }
            if (e.cursorPos > 0) {
                const int old = e.cursorPos;
                const int p = e.wordLeft();
                e.cursorPos = p;
                if (p < old) {
                    const TString text = e.getText();
                    e.storeText(text.subString(0, p) + text.subString(old));
                    e.textModified = true;
                }
            }
            return true;
        }
        case kKeyLeft:
            e.clearSelection();
            e.cursorPos = e.wordLeft();
            return true;
        case kKeyRight:
            e.clearSelection();
            e.cursorPos = e.wordRight();
            return true;
        case kKeyInsert:
        case kKeyC:
            e.copySelection(false);
            return true;
        case kKeyDelete:
            e.saveUndo();
            e.storeText(TString());
            e.cursorPos = 0;
            e.clearSelection();
            return true;
        case kKeyA:
            e.selStart = 0;
            e.selEnd = e.cursorPos = e.getTextLength();
            return true;
        case kKeyV:
            e.paste();
            return true;
        case kKeyX:
            e.copySelection(true);
            return true;
        case kKeyZ:
            // During a pointer drag the key is typed instead.
            if (e.selecting) return false;
            e.undo();
            return true;
        default:
            return false;
    }
}

// The fourth modifier: the clipboard. False: the key goes on to the common tail.
bool fourthKey(GuiTextEditCtrl& e, const GuiEvent& event) {
    switch (event.keyCode) {
        case kKeyV:
            e.paste();
            return true;
        case kKeyC:
            e.copySelection(false);
            return true;
        case kKeyX:
            e.copySelection(true);
            return true;
        default:
            return false;
    }
}

// Enter: the text is committed as when the focus goes, "onAction" carries it (a password entry's
// carries none), and with the profile's returnTab the focus moves on.
void enter(GuiTextEditCtrl& e) {
    e.onLoseFirstResponder();
    e.textModified = false;
    e.raiseAction();
    GuiControlProfile* profile = e.getProfile();
    if (profile && profile->returnTab) {
        if (GuiCanvas* root = e.getRootCanvas()) root->tabNext();
    }
}

// No modifier. False: the key goes on to the common tail.
bool plainKey(GuiTextEditCtrl& e, const GuiEvent& event) {
    switch (event.keyCode) {
        case kKeyBackspace:
            backspace(e);
            return true;
        case kKeyEnter:
            enter(e);
            return true;
        case kKeyEnd:
            e.clearSelection();
            e.cursorPos = e.getTextLength();
            return true;
        case kKeyHome:
            e.clearSelection();
            e.cursorPos = 0;
            return true;
        case kKeyLeft:
            e.clearSelection();
            if (e.cursorPos > 0) --e.cursorPos;
            return true;
        case kKeyRight:
            e.clearSelection();
            if (e.cursorPos < e.getTextLength()) ++e.cursorPos;
            return true;
        case kKeyUp:
            e.historyBack();
            return true;
        case kKeyDown:
            e.historyForward();
            return true;
        case kKeyInsert:
            e.insertMode = !e.insertMode;
            return true;
        case kKeyDelete:
            e.saveUndo();
            if (e.hasSelection()) {
                e.deleteSelection();
                e.textModified = true;
            } else if (e.cursorPos < e.getTextLength()) {
                const TString text = e.getText();
                e.storeText(text.subString(0, e.cursorPos) + text.subString(e.cursorPos + 1));
                e.textModified = true;
            }
            return true;
        default:
            // Escape among them: the common tail hands it to the base.
            return false;
    }
}

// Typed text: the event's text, refused by the digits-only setting or the length limit with
// the denied sound.
bool typeText(GuiTextEditCtrl& e, const GuiEvent& event) {
    TString typed = event.text;
    if (typed.isEmpty() || static_cast<uint8_t>(typed.charAt(0)) < 32) {
        const bool functionKey = event.keyCode >= kKeyF1 && event.keyCode <= kKeyF24;
        if (event.keyCode == kKeyTab || functionKey) return e.GuiControl::onKeyDown(event);
        return true;
    }

    GuiControlProfile* profile = e.getProfile();
    if (profile && profile->numbersOnly) {
        bool refused = false;
        if (typed == "-") {
            // A sign only in front, and only one.
            refused = e.cursorPos != 0 || (e.insertMode && e.getText().charAt(0) == '-');
        } else if (typed.length() == 1) {
            refused = typed.charAt(0) < '0' || typed.charAt(0) > '9';
        }
        if (refused) {
            e.playDeniedSound(event);
            return true;
        }
    }

    e.saveUndo();
    if (e.hasSelection()) e.deleteSelection();

    // Several characters in one event go in whole, as far as the length limit lets them; a cut
    // is refused with the sound as a single character that does not fit is. Overwriting
    // replaces as many characters as are typed.
    const TString text = e.getText();
    const int length = text.length();
    const int caret = e.cursorPos;
    const int limit = std::max(e.maxLength, 0);
    const int room = e.insertMode ? limit - length : limit - caret;
    if (room <= 0) {
        e.playDeniedSound(event);
    } else {
        if (typed.length() > room) {
            typed = typed.subString(0, room);
            e.playDeniedSound(event);
        }
        const int resume = e.insertMode ? caret : std::min(caret + typed.length(), length);
        e.storeText(text.subString(0, caret) + typed + text.subString(resume));
        e.cursorPos = caret + typed.length();
    }
    e.textModified = true;
    return true;
}

// The keys no group took.
bool commonTail(GuiTextEditCtrl& e, const GuiEvent& event) {
    switch (event.keyCode) {
        case kKeyTab:
            if (!e.tabComplete) break;
            // Shift+Tab raised it with true already.
            raiseTabComplete(e, false);
            return true;
        case kKeyEscape:
        case kKeyUp:
        case kKeyDown:
            return e.GuiControl::onKeyDown(event);
        default:
            break;
    }
    return typeText(e, event);
}

}  // namespace

bool GuiTextEditCtrl::onKeyDown(const GuiEvent& event) {
    const uint8_t modifiers = event.modifiers;
    const bool ctrl = (modifiers & kModControl) != 0;
    // Ctrl+Tab belongs to whatever switches between windows above us, also with tab completion.
    if (editing || !active || (ctrl && event.keyCode == kKeyTab)) return GuiControl::onKeyDown(event);

    repaint(false);
    // A script's setText may have left the selection or the caret beyond the text.
    fitToText();

    bool handled = false;
    if ((modifiers & kModShift) != 0) {
        handled = shiftKey(*this, event, ctrl);
    } else if (ctrl) {
        handled = ctrlKey(*this, event);
    } else if ((modifiers & kModAlt) != 0) {
        if (event.keyCode == kKeyBackspace) {
            if (!selecting) undo();
            handled = true;
        }
    } else if ((modifiers & kModSuper) != 0) {
        handled = fourthKey(*this, event);
    } else {
        handled = plainKey(*this, event);
    }
    return handled || commonTail(*this, event);
}

void GuiTextEditCtrl::playDeniedSound(const GuiEvent& event) {
    if (GuiCanvas* root = getRootCanvas()) root->playSound(deniedSound, &event);
}
