#include "gui/controls/GuiButtonBaseCtrl.h"

#include "gui/GuiCanvas.h"
#include "gui/GuiControlProfile.h"
#include "gui/GuiEvents.h"

namespace {

bool isPressKey(const GuiEvent& event) {
    return event.keyCode == kKeyEnter || event.keyCode == kKeySpace;
}

// The press sound, played on the root canvas so that its pan follows the pointer across the
// whole canvas rather than across the button.
void playOnRoot(GuiControl* control, const TString& sound, const GuiEvent& event) {
    if (GuiCanvas* root = control->getRootCanvas()) root->playSound(sound, &event);
}

}  // namespace

GuiButtonBaseCtrl::GuiButtonBaseCtrl(const TString& name) : GuiControl(name) {
    // The canvas's hit test prefers buttons when a touch lands near several controls.
    areaclickpriority = 2;
    classTable = table();
}

GuiButtonBaseCtrl::~GuiButtonBaseCtrl() = default;

bool GuiButtonBaseCtrl::isAcceleratorKey(const GuiEvent& event) const {
    if (event.text == "&" || event.text == "_") return false;
    const int amp = text.indexOf('&');
    if (amp < 0 || amp + 1 >= text.length()) return false;
    return text.subString(amp + 1, amp + 2).equalsNoCase(event.text);
}

void GuiButtonBaseCtrl::onMouseDown(const GuiEvent& event) {
    if (!active) return;
    if (editing) {
        GuiControl::onMouseDown(event);
        return;
    }
    if (GuiControlProfile* profile = getProfile()) {
        if (profile->canKeyFocus) makeFirstResponder();
        playOnRoot(this, profile->soundButtonDown, event);
    }
    mouseLock(event.pointerId);
    pressed = true;
    repaint(false);
    // Not the base handler: a button never starts a drag. A window brings itself to the front.
    if (parentControl) parentControl->childMouseDown(event);
}

void GuiButtonBaseCtrl::onMouseEnter(const GuiEvent& event) {
    repaint(false);
    if (isMouseLocked(event.pointerId)) {
        pressed = true;
    } else if (active) {
        if (GuiControlProfile* profile = getProfile()) playOnRoot(this, profile->soundButtonOver, event);
    }
    GuiControl::onMouseEnter(event);
}

void GuiButtonBaseCtrl::onMouseLeave(const GuiEvent& event) {
    repaint(false);
    if (isMouseLocked(event.pointerId)) pressed = false;
    GuiControl::onMouseLeave(event);
}

void GuiButtonBaseCtrl::onMouseUp(const GuiEvent& event) {
    if (!active) {
        // Let go of the pointer all the same: a button made inactive while held (or while an
        // editor drags it) would otherwise keep it, and every later press would go to a control
        // that ignores it.
        mouseUnlock();
        return;
    }
    if (editing) {
        GuiControl::onMouseUp(event);
        return;
    }
    mouseUnlock();
    repaint(false);
    if (pressed) onAction();
    pressed = false;
}

bool GuiButtonBaseCtrl::onKeyDown(const GuiEvent& event) {
    if (!active) return true;
    if (isPressKey(event)) {
        if (event.modifiers != 0) return GuiControl::onKeyDown(event);
        if (GuiControlProfile* profile = getProfile()) playOnRoot(this, profile->soundButtonDown, event);
        pressed = true;
        return true;
    }
    if (event.modifiers == 0) {
        const bool back = event.keyCode == kKeyLeft || event.keyCode == kKeyUp;
        const bool forward = event.keyCode == kKeyRight || event.keyCode == kKeyDown;
        if (back || forward) {
            if (GuiCanvas* root = getRootCanvas()) {
                if (back) {
                    root->tabPrev();
                } else {
                    root->tabNext();
                }
            }
        }
    }
    return GuiControl::onKeyDown(event);
}

bool GuiButtonBaseCtrl::onKeyUp(const GuiEvent& event) {
    if (!active) return true;
    if (pressed && event.modifiers == 0 && (isPressKey(event) || isAcceleratorKey(event))) {
        pressed = false;
        onAction();
        return true;
    }
    pressed = false;
    return GuiControl::onKeyUp(event);
}

bool GuiButtonBaseCtrl::acceleratorKeyDown(const GuiEvent& event) {
    if (!awake || !visible || !parentControl) return false;
    if (event.modifiers == 0 && isAcceleratorKey(event)) {
        pressed = true;
        return true;
    }
    return GuiControl::acceleratorKeyDown(event);
}

bool GuiButtonBaseCtrl::acceleratorKeyUp(const GuiEvent& event) {
    if (!awake || !visible || !parentControl) return false;
    if (pressed && event.modifiers == 0 && isAcceleratorKey(event)) {
        pressed = false;
        onAction();
        return true;
    }
    return GuiControl::acceleratorKeyUp(event);
}

void GuiButtonBaseCtrl::onAction() {
    if (!active) return;
    if (buttonType == ToggleButton) {
        checked = !checked;
    } else if (buttonType == RadioButton) {
        checked = true;
        messageSiblings(groupNum);
    }
    repaint(false);
    GuiControl::onAction();
}

void GuiButtonBaseCtrl::onMessage(GuiControl* sender, int message) {
    GuiControl::onMessage(sender, message);
    if (message == groupNum && buttonType == RadioButton) {
        repaint(false);
        checked = sender == this;
    }
}
