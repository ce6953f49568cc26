// GuiCanvas: input dispatch, hover and pointer locks, Tab and the report of focus changes.
#include <cmath>

#include "base/Clock.h"
#include "client/settings/GameKeys.h"
#include "gui/ClientServices.h"
#include "gui/GuiCanvas.h"
#include "gui/GuiControlProfile.h"
#include "script/TScriptUniverse.h"

// Turns input events into calls on controls and events for scripts, and finds the script universe
// that hears the global ones: the first in the list, or null when there is none. The first
// responder may take an event before it is split into key and pointer handling. Pointer handling
// updates the pointer's record of position, buttons and clicks, then delivers to the control that
// locked the pointer or else to the one under it. Hover changes send enter and leave events and
// start the hint request that updateHint later serves. Focus changes are reported once the new
// first responder is set.
TScriptUniverse* defaultUniverse() {
    TList& universes = TScriptUniverse::universes();
    return universes.count() > 0 ? static_cast<TScriptUniverse*>(universes.get(0)) : nullptr;
}

namespace {

// old + delta truncated, within 0..limit-1 (0 for an empty canvas).
float movedCoordinate(float old, double delta, int limit) {
    // Both the old position and the sum lose their fraction, so small motions do not add up: 10
    // moved by 0.6 stays 10 however often it is repeated, while 10 moved by 1.6 becomes 11.
    const double moved = std::trunc(double(truncateToInt32(old)) + delta);
    double clamped = moved;
    if (std::isnan(clamped)) clamped = 0;
    if (clamped > double(limit) - 1) clamped = double(limit) - 1;
    // Must come after the upper bound: with a limit of 0 the line above gives -1, which is raised
    // to 0 here.
    if (clamped < 0) clamped = 0;
    return float(clamped);
}

}  // namespace

bool GuiCanvas::processInputEvent(const InputEvent* event) {
    if (!event) return false;
    // Noted before the first responder is asked, so this canvas counts as the last one used even
    // when the responder takes the event.
    if (event->deviceType == kDevicePointer) setLastInputCanvas(this);
    // An event taken here goes no further: the pointer record does not move, no click is counted
    // and no hover changes.
    if (firstresponder && firstresponder->onInputEvent(*event)) return true;
    if (event->deviceType == kDeviceKeyboard) return processKeyEvent(*event);
    if (event->deviceType == kDevicePointer) return processPointerEvent(*event);
    return false;
}

bool GuiCanvas::processPointerEvent(const InputEvent& ev) {
    // Only motion is diverted while the cursor is off; the wheel and the buttons go on below and
    // act at the recorded position.
    if (!cursorOn && ev.objectCode != kPointerWheel && ev.objectCode != kPointerButton) {
        // Look mode: motion turns into yaw and pitch for the scripts.
        int yaw = 0;
        int pitch = 0;
        bool look = true;
        if (ev.objectCode == kPointerMotionX) {
            yaw = truncateToInt32(ev.first);
        } else if (ev.objectCode == kPointerMotionY) {
            pitch = truncateToInt32(ev.first);
        } else if (ev.objectCode == kPointerMotionXY) {
            yaw = truncateToInt32(ev.first);
            pitch = truncateToInt32(ev.second);
        } else {
            look = false;
        }
        if (look) {
            if (TScriptUniverse* universe = defaultUniverse())
                universe->triggerEvent("onMouseYawPitch", "ii", yaw, pitch);
        }
        // Reported as not handled even after the script event, and the recorded position stays
        // where it was.
        return false;
    }
    GuiCanvasPointer* rec = getPointer(ev.pointerId);
    if (!rec) return false;
    GuiEvent event;
    event.modifiers = ev.modifiers;
    event.pointerId = ev.pointerId;
    switch (ev.objectCode) {
        case kPointerWheel:
            event.point = {truncateToInt32(rec->x), truncateToInt32(rec->y)};
            // Only the sign counts: -3 is one call of the down handler, and 0 goes to the up
            // handler.
            if (ev.first < 0) {
                processMouseWheelDown(event);
            } else {
                processMouseWheelUp(event);
            }
            return true;
        case kPointerButton: {
            event.point = {truncateToInt32(rec->x), truncateToInt32(rec->y)};
            const bool left = ev.keyCode == kButtonLeft;
            if (!left && ev.keyCode != kButtonRight) return false;
            // Whatever is not a make counts as a release, a repeat included.
            if (ev.action != kActionMake) {
                if (left) {
                    processMouseUp(event);
                } else {
                    processRightMouseUp(event);
                }
                return true;
            }
            const uint32_t now = getTickCount();
            // A press of the other button starts again at 1, however soon it follows.
            if (left != rec->lastClickLeft) {
                rec->lastClickLeft = left;
                rec->clickCount = 1;
            } else if (now - rec->lastClickTime <= (left ? 500u : 50u)) {
                ++rec->clickCount;
            } else {
                rec->clickCount = 1;
            }
            rec->lastClickTime = now;
            event.clickCount = rec->clickCount;
            if (left) {
                processMouseDown(event);
            } else {
                processRightMouseDown(event);
            }
            return true;
        }
        case kPointerMotionX:
        case kPointerMotionY:
        case kPointerMotionXY: {
            const int oldX = truncateToInt32(rec->x);
            const int oldY = truncateToInt32(rec->y);
            // A motion along one axis carries its delta in first, whichever axis it is; only the
            // XY form uses second, for y.
            if (ev.objectCode != kPointerMotionY) rec->x = movedCoordinate(rec->x, ev.first, bounds.width);
            if (ev.objectCode == kPointerMotionY) rec->y = movedCoordinate(rec->y, ev.first, bounds.height);
            if (ev.objectCode == kPointerMotionXY) rec->y = movedCoordinate(rec->y, ev.second, bounds.height);
            const Point2I now{truncateToInt32(rec->x), truncateToInt32(rec->y)};
            // Motion that ends on the same whole pixel, such as pushing against an edge, is used
            // up without any delivery, so it does not restart a pending hint either.
            if (now.x == oldX && now.y == oldY) return true;
            event.point = now;
            // With both buttons down the left one decides, and the motion is a left drag.
            if (rec->leftDown) {
                processMouseDragged(event);
            } else if (rec->rightDown) {
                processRightMouseDragged(event);
            } else {
                processMouseMove(event);
            }
            return true;
        }
        default:
            return true;
    }
}

bool GuiCanvas::processKeyEvent(const InputEvent& ev) {
    GuiEvent event;
    event.text = ev.text;
    event.modifiers = ev.modifiers;
    event.keyCode = ev.keyCode;
    event.charCode = ev.trailing;
    event.repeat = ev.action == kActionRepeat;
    uint8_t m = ev.modifiers;
    // Where a modifier mask covers several bits, any one of them fills in the others, so the key
    // value does not depend on which was set: with a mask of 3, modifiers of 1 become 3. Only
    // keyValue uses the result; the event keeps the raw modifiers.
    if (m & kModShift) m |= kModShift;
    if (m & kModControl) m |= kModControl;
    if (m & kModAlt) m |= kModAlt;
    const int keyValue = getModifiedKeyCode(ev.keyCode, m);
    switch (ev.action) {
        case kActionMake: {
            if (GuiControl* owner = firstresponder) {
                owner->triggerEvent("onKeyDown", "isi", keyValue, event.text.text(), event.charCode);
                // The script event may have moved the focus, so the owner gets its own handler
                // only if it is still the first responder. If it is not, the key goes on to Tab
                // and the accelerators below.
                if (owner == firstresponder && owner->onKeyDown(event)) return true;
            }
            // Tab moves the focus only when the first responder did not take the key and the
            // cursor is on. Shift selects the previous control even together with other modifiers;
            // going forward needs no modifier at all, so Tab with Control falls through to the
            // accelerators.
            if (cursorOn && ev.keyCode == kKeyTab && childCount() > 0) {
                if (ev.modifiers & kModShift) {
                    tabPrev();
                    return true;
                }
                if (ev.modifiers == 0) {
                    tabNext();
                    return true;
                }
            }
            // From the last child to the first, that is from the front layer to the back, and the
            // first child that answers ends the search.
            for (int i = childCount() - 1; i >= 0; --i) {
                GuiControl* child = childAt(i);
                if (child && child->acceleratorKeyDown(event)) return true;
            }
            return false;
        }
        case kActionBreak: {
            if (GuiControl* owner = firstresponder) {
                owner->triggerEvent("onKeyUp", "isi", keyValue, event.text.text(), event.charCode);
                if (owner == firstresponder && owner->onKeyUp(event)) return true;
            }
            for (int i = childCount() - 1; i >= 0; --i) {
                GuiControl* child = childAt(i);
                if (child && child->acceleratorKeyUp(event)) return true;
            }
            return false;
        }
        // Repeats reach the first responder alone: held keys neither move the focus nor fire
        // accelerators. They count as handled even when nobody has the focus.
        case kActionRepeat: {
            GuiControl* owner = firstresponder;
            if (!owner) return true;
            owner->triggerEvent("onKeyDown", "isi", keyValue, event.text.text(), event.charCode);
            if (owner == firstresponder) owner->onKeyRepeat(event);
            return true;
        }
        default:
            return false;
    }
}

// --- deliveries --------------------------------------------------------------------------------------

template <typename Deliver>
void GuiCanvas::deliverToTarget(const GuiEvent& event, bool lockedMotion, Deliver deliver) {
    GuiCanvasPointer* rec = getPointer(event.pointerId);
    if (!rec) return;
    // A lock sends the event to its holder wherever the pointer is. Without one the hover is
    // refreshed first, so the target matches the event's position and has had its enter event
    // before the event itself.
    GuiControl* target = rec->lockedControl;
    if (target) {
        if (lockedMotion) updateLockedHover(event);
        // Read again because the enter and leave events just sent may have ended or moved the
        // lock; if it is gone, nothing is delivered.
        target = rec->lockedControl;
    } else {
        updateHover(event);
        target = rec->overControl;
    }
    if (!target) return;
    // Held across the script event and the handler, which may take it out of the tree.
    target->pin();
    deliver(target);
    target->unpin();
}

void GuiCanvas::processMouseDown(const GuiEvent& event) {
    // A press also ends a pending request: after a tap the hint would name what the press changed.
    removeHint();
    hintRequestTime = 0;
    // Set before delivery and whether or not a target is found, so the motion that follows is
    // dispatched as a drag.
    if (GuiCanvasPointer* rec = getPointer(event.pointerId)) rec->leftDown = true;
    deliverToTarget(event, false, [&](GuiControl* c) {
        c->triggerMouseEvent("onMouseDown", event);
        c->onMouseDown(event);
    });
}

void GuiCanvas::processMouseUp(const GuiEvent& event) {
    // Cleared before the handlers run, so motion they cause, for instance through movePointerTo,
    // is no longer a left drag.
    if (GuiCanvasPointer* rec = getPointer(event.pointerId)) rec->leftDown = false;
    deliverToTarget(event, false, [&](GuiControl* c) {
        c->triggerMouseEvent("onMouseUp", event);
        c->onMouseUp(event);
    });
}

void GuiCanvas::processRightMouseDown(const GuiEvent& event) {
    removeHint();
    hintRequestTime = 0;
    if (GuiCanvasPointer* rec = getPointer(event.pointerId)) rec->rightDown = true;
    deliverToTarget(event, false, [&](GuiControl* c) {
        c->triggerMouseEvent("onRightMouseDown", event);
        c->onRightMouseDown(event);
    });
}

void GuiCanvas::processRightMouseUp(const GuiEvent& event) {
    if (GuiCanvasPointer* rec = getPointer(event.pointerId)) rec->rightDown = false;
    deliverToTarget(event, false, [&](GuiControl* c) {
        c->triggerMouseEvent("onRightMouseUp", event);
        c->onRightMouseUp(event);
    });
}

void GuiCanvas::processMouseMove(const GuiEvent& event) {
    // A pending hint waits until the pointer rests.
    if (hintRequestTime > 0) hintRequestTime = getAbsoluteTime();
    deliverToTarget(event, true, [&](GuiControl* c) {
        c->triggerMouseEvent("onMouseMove", event);
        c->onMouseMove(event);
    });
}

void GuiCanvas::processMouseDragged(const GuiEvent& event) {
    // Restarts the waiting time as a plain move does: with a delay of 0.5, a request made at 1.0
    // and a drag at 1.4 bring the hint at 1.9 instead of 1.5.
    if (hintRequestTime > 0) hintRequestTime = getAbsoluteTime();
    deliverToTarget(event, true, [&](GuiControl* c) {
        c->triggerMouseEvent("onMouseDragged", event);
        c->onMouseDragged(event);
    });
}

void GuiCanvas::processRightMouseDragged(const GuiEvent& event) {
    // Unlike a left drag this passes false: a control holding the lock gets the drag, but no enter
    // or leave events are worked out for it.
    deliverToTarget(event, false, [&](GuiControl* c) {
        c->triggerMouseEvent("onRightMouseDragged", event);
        c->onRightMouseDragged(event);
    });
}

void GuiCanvas::processMouseWheelUp(const GuiEvent& event) {
    deliverToTarget(event, false, [&](GuiControl* c) {
        c->triggerMouseEvent("onMouseWheelUp", event);
        c->onMouseWheelUp(event);
    });
}

void GuiCanvas::processMouseWheelDown(const GuiEvent& event) {
    deliverToTarget(event, false, [&](GuiControl* c) {
        c->triggerMouseEvent("onMouseWheelDown", event);
        c->onMouseWheelDown(event);
    });
}

// --- hover -------------------------------------------------------------------------------------------

void GuiCanvas::updateHover(const GuiEvent& event) {
    GuiCanvasPointer* rec = getPointer(event.pointerId);
    if (!rec) return;
    // With no children left the record is only cleared; no leave event is sent.
    if (childCount() == 0) {
        rec->overControl = nullptr;
        return;
    }
    GuiControl* result = nullptr;
    for (int i = childCount() - 1; i >= 0 && !result; --i) {
        GuiControl* child = childAt(i);
        // A control answers itself wherever the point lies when none of its children is hit, so
        // a dialog that does not cover the point must not take it from the layers below.
        if (!child || !child->pointInControl(event.point)) continue;
        GuiControl* h = child->findHitControl(event.point, -1, 32);
        GuiControlProfile* profile = h ? h->getProfile() : nullptr;
        // An inactive control still takes the pointer when its profile is modal, which shields the
        // layers below it. If it is neither active nor modal, the search goes on in the next layer
        // down.
        if (h && profile && (h->active || profile->modal)) result = h;
    }
    if (result == rec->overControl) return;
    // The old control hears the leave while the record still names it; the record names the new
    // one before its enter event runs.
    if (rec->overControl) mouseLeaveControl(rec->overControl, event);
    rec->overControl = result;
    if (result) mouseEnterControl(result, event);
}

void GuiCanvas::updateLockedHover(const GuiEvent& event) {
    GuiCanvasPointer* rec = getPointer(event.pointerId);
    if (!rec) return;
    GuiControl* h = findHitControl(event.point, -1, 32);
    // Where nothing is hit the last control stays recorded, and no leave event is sent.
    if (!h || h == rec->overControl) return;
    // Only the holder of the lock hears about crossings. If A holds it and the pointer goes from A
    // to B to C and back to A, A gets a leave at B, nothing happens at C, and A gets an enter on
    // return.
    if (rec->overControl == rec->lockedControl) {
        mouseLeaveControl(rec->lockedControl, event);
    } else if (h == rec->lockedControl) {
        mouseEnterControl(h, event);
    }
    rec->overControl = h;
}

// Works out the hover again at the resting place of pointer 0, for when the controls under it
// changed without any motion.
void GuiCanvas::refreshHover() {
    if (pointerCount() == 0) return;
    GuiCanvasPointer* rec = nullptr;
    for (int i = 0; i < pointerCount() && !rec; ++i) {
        if (pointerAt(i)->pointerId == 0) rec = pointerAt(i);
    }
    if (!rec) return;
    updateHover(pointerEventAt(rec));
}

void GuiCanvas::mouseEnterControl(GuiControl* control, const GuiEvent& event) {
    if (!control) return;
    control->triggerMouseEvent("onMouseEnter", event);
    control->onMouseEnter(event);
    if (!control->showHint) return;
    hint = control->hint;
    // An empty hint asks nothing: a pending request then shows nothing either.
    if (hint.isEmpty()) {
        hintRequestTime = 0;
        return;
    }
    // A hint already on screen changes its text at once and keeps its place; otherwise the
    // control's hinttime starts to run now.
    if (hintContainer) {
        showHint(hint, hintPosition);
    } else {
        hintRequestTime = getAbsoluteTime();
        hintDelay = control->hinttime;
    }
}

void GuiCanvas::mouseLeaveControl(GuiControl* control, const GuiEvent& event) {
    if (!control) return;
    control->triggerMouseEvent("onMouseLeave", event);
    control->onMouseLeave(event);
    removeHint();
}

// Sends the move as motion relative to the record, so it is clamped and delivered like real input:
// from 100,50 to 130,40 the deltas are 30 and -10. The first responder may take it, and with the
// cursor off it becomes a look event instead of moving the pointer.
void GuiCanvas::movePointerTo(Point2I p, uint8_t modifiers) {
    GuiCanvasPointer* rec = nullptr;
    for (int i = 0; i < pointerCount() && !rec; ++i) {
        if (pointerAt(i)->pointerId == 0) rec = pointerAt(i);
    }
    if (!rec) return;
    InputEvent ev;
    ev.deviceType = kDevicePointer;
    ev.objectCode = kPointerMotionXY;
    ev.first = float(double(p.x) - rec->x);
    ev.second = float(double(p.y) - rec->y);
    ev.modifiers = modifiers;
    processInputEvent(&ev);
}

// --- focus ---------------------------------------------------------------------------------------------

void GuiCanvas::tabNext() {
    GuiControl* cur = firstresponder;
    GuiControl* n = nullptr;
    // The front layer is asked first, for the control after the current one and then for its first
    // one. A layer behind is reached only if those in front have no control to offer.
    for (int i = childCount() - 1; i >= 0 && !n; --i) {
        GuiControl* child = childAt(i);
        if (!child) continue;
        n = child->findNextTabControl(cur, true);
        if (!n) n = child->findFirstTabControl();
    }
    if (n && n != cur) {
        n->makeFirstResponder();
        if (cur) cur->onLoseFirstResponder();
    }
}

// Mirrors tabNext within a layer, falling back to its last control; the layers themselves are
// still tried from front to back.
void GuiCanvas::tabPrev() {
    GuiControl* cur = firstresponder;
    GuiControl* n = nullptr;
    for (int i = childCount() - 1; i >= 0 && !n; --i) {
        GuiControl* child = childAt(i);
        if (!child) continue;
        n = child->findPrevTabControl(cur, true);
        if (!n) n = child->findLastTabControl();
    }
    if (n && n != cur) {
        n->makeFirstResponder();
        if (cur) cur->onLoseFirstResponder();
    }
}

void GuiCanvas::setFirstResponder(GuiControl* control) {
    GuiControl* old = firstresponder;
    GuiControl::setFirstResponder(control);
    // Compared after the base class has run, so a request that leaves the focus where it was sends
    // no events.
    if (firstresponder == old) return;
    if (TScriptUniverse* universe = defaultUniverse()) {
        universe->triggerEvent("onFirstResponderChanges", "o", static_cast<TKelnoVar*>(firstresponder));
    }
    if (old) old->onLoseFirstResponder();
    // The member is read again because the script event and the lose handler may have changed it
    // in the meantime.
    if (firstresponder) firstresponder->onBecomeFirstResponder();
}
