// GuiControl: hit tests, the default pointer and key handlers, drag and edge resize, pointer
// locks, the keyboard focus and tab stops.
#include <algorithm>

#include "client/hooks.h"
#include "gui/ClientServices.h"
#include "gui/EdgeDrag.h"
#include "gui/GuiCanvas.h"
#include "gui/GuiControl.h"
#include "gui/GuiControlProfile.h"

namespace {

// The control whose subtree is giving up the focus right now: the tab search that follows
// must not hand the focus straight back to it.
GuiControl* focusLeaving = nullptr;
// The markers of the forward and backward tab searches, shared by all controls.
bool nextMarker = false;
bool prevMarker = false;

// Null and a control without a profile both count as not taking input. The hit search and
// makeFirstResponder share this test, so turning modal off in a profile makes its controls both
// transparent to the pointer search of their parent and unable to take the focus.
bool takesInput(GuiControl* c) {
    GuiControlProfile* profile = c ? c->getProfile() : nullptr;
    return profile && profile->modal;
}

bool isTabStop(GuiControl* c) {
    GuiControlProfile* profile = c->getProfile();
    return profile && profile->tab;
}

// The whole subtree of the leaving control counts, not just the control itself, so a tab search
// cannot land on a child of a panel that is being given up.
bool isLeavingFocus(GuiControl* c) {
    return focusLeaving && (c == focusLeaving || c->isDescendantOf(focusLeaving));
}

}  // namespace

bool GuiControl::isHintControlOfRoot() {
    GuiCanvas* root = getRootCanvas();
    return root && root->isHintControl(this);
}

// --- hit tests -------------------------------------------------------------------------------

struct GuiControl::HitSearch {
    Point2I point;
    int tolerance;
    // The tolerance square, formed in 64 bits.
    RectI square;
    // The root as a canvas, or null.
    GuiCanvas* root;
};

// Returns null when this subtree cannot be hit at all, and this control itself when no child
// qualifies. Whether the point lies inside this control is not tested here: the caller has to know
// that already, as findHitChild does before it descends.
GuiControl* GuiControl::findHitControl(Point2I point, int hitLayer, int tolerance) {
    if (!visible || !awake || !active || isInAnimation()) return nullptr;
    GuiControl* top = getRoot();
    if (!top) return nullptr;
    GuiCanvas* root = dynamic_cast<GuiCanvas*>(top);
    if (root && root->isHintControl(this)) return nullptr;
    if (childCount() == 0) return this;
    // The square is built once and handed down the whole search. For a point at 100,50 and a
    // tolerance of 8 it starts at 92,42 and is 16 wide and high.
    const HitSearch search{
        point, tolerance,
        RectI{saturateInt32(int64_t(point.x) - tolerance), saturateInt32(int64_t(point.y) - tolerance),
              saturateInt32(2 * int64_t(tolerance)), saturateInt32(2 * int64_t(tolerance))},
        root};
    // Plain controls and canvases place their children by offsets alone.
    bool plain = true;
    // A single ancestor of class kind 3, or this control being one, rules the shortcut out. The
    // client point then stays at zero and goes unread, because each child converts the global
    // point itself through pointInControl.
    for (GuiControl* c = this; c && plain; c = c->parentControl) plain = c->getClassKind() != 3;
    const Point2D client = plain ? globalToClient({double(point.x), double(point.y)}, true) : Point2D{};
    return findHitChild(search, hitLayer, plain, client);
}

// The counterpart of findHitControl for a point that is already converted: it needs one
// subtraction per level where findHitControl would climb to the root again. It must refuse the
// same controls as findHitControl, or the two routes would give different hits.
GuiControl* GuiControl::findHitPlain(const HitSearch& search, Point2D local) {
    if (!visible || !awake || !active || isInAnimation()) return nullptr;
    // The root is the parent's: a plain control asks its parent for it.
    if (search.root && search.root->isHintControl(this)) return nullptr;
    if (childCount() == 0) return this;
    // The layer limit is dropped below the first level: it compares the direct children of the
    // control where the search began, and -1 means no limit.
    return findHitChild(search, -1, true, {local.x - clientBounds.x, local.y - clientBounds.y});
}

// Children are walked from last to first, so where siblings overlap the later one wins. With no
// tolerance the first child under the point that yields an input-taking control ends the search;
// with a tolerance the candidates compete by distance and areaclickpriority.
GuiControl* GuiControl::findHitChild(const HitSearch& search, int hitLayer, bool plain, Point2D client) {
    GuiControl* best = nullptr;
    int bestDistance = 10000;
    const Point2I point = search.point;
    const int tolerance = search.tolerance;
    for (int i = childCount() - 1; i >= 0; --i) {
        GuiControl* child = childAt(i);
        if (!child || !child->visible || (search.root && search.root->isHintControl(child))) continue;
        if (hitLayer >= 0 && child->layer > hitLayer) continue;
        // Only a child of class kind 1 may be placed by plain subtraction; the others go through
        // their own conversion even when all the ancestors are plain.
        const bool direct = plain && child->getClassKind() == 1;
        Point2D local{};
        bool inside;
        if (direct) {
            local = {client.x - child->bounds.x, client.y - child->bounds.y};
            inside = local.x >= 0 && local.x < child->bounds.width && local.y >= 0 &&
                     local.y < child->bounds.height;
        } else {
            inside = child->pointInControl(point);
        }
        // A child that is not under the point stays in the running only if the tolerance square
        // reaches into it.
        if (!inside && !(tolerance > 0 && child->overlapsRect(search.square))) continue;
        GuiControl* c =
            direct ? child->findHitPlain(search, local) : child->findHitControl(point, -1, tolerance);
        // A result that takes no input is skipped before the break below is reached, so such a
        // child does not cover its siblings and the search goes on beneath it.
        if (!c || !takesInput(c)) continue;
        if (inside && (tolerance <= 0 || c->areaclickpriority == 2)) return c;
        // Priority 2 outranks priority 0 whatever the distance. A best of priority 0 at distance 3
        // gives way to a priority 2 candidate at distance 7, and a priority 0 candidate at
        // distance 1 cannot win the place back. In the other pairings the strictly smaller
        // distance decides, so on a tie the later sibling keeps its place.
        if (!best || c->areaclickpriority != 0 || best->areaclickpriority != 2) {
            const int d = c->distanceToPoint(point);
            if (!best || d < bestDistance || (c->areaclickpriority == 2 && best->areaclickpriority == 0)) {
                best = c;
                bestDistance = d;
            }
        }
        // A child under the point that takes input covers the children below it there: the
        // pointer's reach must not find a button through a window lying over it.
        if (inside) break;
    }
    return best ? best : this;
}

// --- pointer defaults ---------------------------------------------------------------------------

void GuiControl::onMouseDown(const GuiEvent& event) {
    // Moves and resizes are measured in the parent's client area, so a control without a parent
    // has nothing to be dragged in.
    if (!parentControl) return;
    // The bounds and the pointer position at the press are the fixed reference for the whole drag.
    // The point is kept in the parent's client coordinates because the control's own coordinates
    // shift while it moves.
    dragStartBounds = bounds;
    const Point2D global{double(event.point.x), double(event.point.y)};
    const Point2D l = globalToLocal(global, true);
    const Point2D start = parentControl->globalToClient(global, true);
    dragStartPoint = {truncateToInt32(start.x), truncateToInt32(start.y)};
    // A press on the drag bar can move the control but not resize it, so the edge tests below
    // apply only underneath the bar. The top edge can therefore be caught only where resizeEdgeY
    // reaches further down than dragBarHeight.
    if (l.y < dragBarHeight) {
        dragging = canMove;
        resizeModeX = resizeModeY = 0;
    } else {
        resizeModeX = 0;
        resizeModeY = 0;
        if (canResize && resizeWidth) {
            // Mode 2 is the right edge and mode 1 the left. With a width of 200 and an edge of 5,
            // x = 196 gives 2, x = 4 gives 1 and x = 195 gives neither. The right edge is asked
            // first and so wins in a control too narrow to keep the two apart.
            if (l.x > double(bounds.width) - resizeEdgeX) {
                resizeModeX = 2;
            } else if (l.x < resizeEdgeX) {
                resizeModeX = 1;
            }
        }
        if (canResize && resizeHeight) {
            if (l.y > double(bounds.height) - resizeEdgeY) {
                resizeModeY = 2;
            } else if (l.y < resizeEdgeY) {
                resizeModeY = 1;
            }
        }
        // Without a drag bar the whole area inside the edges serves as the handle.
        if (dragBarHeight <= 0 && canMove && resizeModeX == 0 && resizeModeY == 0) dragging = true;
    }
    if (dragging) triggerEvent("onStartDrag", "");
    // The handlers called below may move this control to another parent. The parent is remembered
    // so that childMouseDown is reported only if it is still the same one.
    GuiControl* parentAtStart = parentControl;
    if (!dragging && resizeModeX == 0 && resizeModeY == 0) {
        // A press that starts neither a move nor a resize belongs to the child under the point.
        // This control takes the focus for itself only when the search finds no other control and
        // it is being edited.
        GuiControl* c = findHitControl(event.point, -1, 0);
        if (c && c != this) {
            c->onMouseDown(event);
        } else if (editing) {
            makeFirstResponder();
        }
    } else {
        mouseLock(event.pointerId);
        if (editing) makeFirstResponder();
    }
    if (parentAtStart && parentAtStart == parentControl) parentControl->childMouseDown(event);
}

// The new bounds come from the bounds at the press plus the total pointer offset, not from the
// previous event. Truncation therefore does not add up, and a move stopped at the parent's border
// picks up again exactly when the pointer comes back.
void GuiControl::onMouseDragged(const GuiEvent& event) {
    if (!parentControl) return;
    const Point2D p = parentControl->globalToClient({double(event.point.x), double(event.point.y)}, true);
    const int64_t dx = int64_t(truncateToInt32(p.x)) - dragStartPoint.x;
    const int64_t dy = int64_t(truncateToInt32(p.y)) - dragStartPoint.y;
    const int64_t pw = parentControl->clientBounds.width;
    const int64_t ph = parentControl->clientBounds.height;
    const RectI& s = dragStartBounds;
    const Point2I m = getMinExtent();
    int64_t x = bounds.x;
    int64_t y = bounds.y;
    int64_t w = bounds.width;
    int64_t h = bounds.height;
    if (dragging) {
        x = s.x + dx;
        y = s.y + dy;
        if (clipMove) {
            // In a parent 300 wide a control 100 wide stays between 0 and 200. If the control is
            // wider than the parent the upper limit turns negative, and the outer max then pins it
            // to 0.
            x = std::max<int64_t>(0, std::min<int64_t>(s.x + dx, pw - w));
            y = std::max<int64_t>(0, std::min<int64_t>(s.y + dy, ph - h));
        }
    } else {
        if (resizeModeX == 0 && resizeModeY == 0) return;
        // With clipMove the edges stay inside the parent as a move does.
        const EdgeSpan sx = dragEdge(resizeModeX, {s.x, s.width}, dx, m.x, pw, clipMove, {x, w});
        const EdgeSpan sy = dragEdge(resizeModeY, {s.y, s.height}, dy, m.y, ph, clipMove, {y, h});
        x = sx.pos;
        w = sx.size;
        y = sy.pos;
        h = sy.size;
    }
    // The rectangle is taken from the old size, so this has to come before resize changes the
    // bounds.
    invalidateRect({0, 0, double(bounds.width), double(bounds.height)}, true);
    resize({saturateInt32(x), saturateInt32(y)}, {saturateInt32(w), saturateInt32(h)});
}

// onStopDrag is raised while dragging is still set and the lock is still held; both are given up
// only afterwards. Locks are released even if no drag was under way.
void GuiControl::onMouseUp(const GuiEvent& event) {
    if (dragging) {
        triggerEvent("onStopDrag", "iiiii", int(event.modifiers), event.point.x, event.point.y,
                     int(event.clickCount), event.pointerId);
    }
    mouseUnlock();
    dragging = false;
    resizeModeX = resizeModeY = 0;
}

// Begins a move from code instead of from a press on the control, so canMove and the drag bar are
// not consulted. Button state is checked first because it is the release, through onMouseUp, that
// ends the drag.
void GuiControl::startDrag() {
    GuiCanvas* root = getRootCanvas();
    if (!root || !root->isMouseDown(0)) return;
    dragStartBounds = bounds;
    const Point2I p = root->getPointerPosition(0);
    const Point2D start = parentControl ? parentControl->globalToClient({double(p.x), double(p.y)}, true)
                                        : Point2D{double(p.x), double(p.y)};
    dragStartPoint = {truncateToInt32(start.x), truncateToInt32(start.y)};
    dragging = true;
    root->mouseLock(0, this);
    triggerEvent("onStartDrag", "");
}

void GuiControl::onMouseEnter(const GuiEvent&) {
    if (mouseOver) return;
    mouseOver = true;
    GuiControlProfile* profile = getProfile();
    // Redrawing on hover is asked for only with border 5 and a style. The early return above keeps
    // a repeated enter from marking the control dirty again.
    if (profile && profile->border == 5 && getStyle()) dirty = true;
}

void GuiControl::onMouseLeave(const GuiEvent&) {
    if (!mouseOver) return;
    mouseOver = false;
    GuiControlProfile* profile = getProfile();
    if (profile && profile->border == 5 && getStyle()) dirty = true;
}

void GuiControl::onMouseMove(const GuiEvent&) {}

void GuiControl::childMouseDown(const GuiEvent& event) {
    // The news climbs to the root, so a container can react to a press anywhere inside it. One
    // press may reach an ancestor several times, as each onMouseDown on the way down reports to
    // its own parent.
    if (parentControl) parentControl->childMouseDown(event);
}

bool GuiControl::onMouseWheelUp(const GuiEvent& event) {
    // True means the wheel event is used up: a hidden or sleeping control swallows it instead of
    // passing it on. Otherwise it climbs, and a root that does nothing with it answers false.
    if (!visible || !awake) return true;
    return parentControl ? parentControl->onMouseWheelUp(event) : false;
}

bool GuiControl::onMouseWheelDown(const GuiEvent& event) {
    if (!visible || !awake) return true;
    return parentControl ? parentControl->onMouseWheelDown(event) : false;
}

void GuiControl::onRightMouseDown(const GuiEvent&) {}
void GuiControl::onRightMouseUp(const GuiEvent&) {}
void GuiControl::onRightMouseDragged(const GuiEvent&) {}

bool GuiControl::onInputEvent(const InputEvent&) {
    return false;
}

void GuiControl::triggerMouseEvent(const char* eventName, const GuiEvent& event) {
    triggerEvent(eventName, "iiiii", int(event.modifiers), event.point.x, event.point.y,
                 int(event.clickCount), event.pointerId);
}

// --- keys ------------------------------------------------------------------------------------------

bool GuiControl::onKeyDown(const GuiEvent& event) {
    // Keys climb from the focused control towards the root, so the function key test below runs
    // only in a control without a parent.
    if (parentControl) return parentControl->onKeyDown(event);
    // The function keys that nothing in the tree took go to the game.
    if (event.keyCode >= 112 && event.keyCode <= 135 && guiClientServices().gameExists())
        return guiClientServices().gameKeyDown(event);
    return false;
}

bool GuiControl::onKeyUp(const GuiEvent& event) {
    return parentControl ? parentControl->onKeyUp(event) : false;
}

bool GuiControl::onKeyRepeat(const GuiEvent& event) {
    return onKeyDown(event);
}

bool GuiControl::acceleratorKeyDown(const GuiEvent& event) {
    // Accelerators travel down the tree, unlike plain keys, and stop at the first control that
    // answers true. A control without a parent answers false before asking its children, so this
    // default does not start a walk from a root.
    if (!awake || !visible || !parentControl) return false;
    for (int i = childCount() - 1; i >= 0; --i) {
        GuiControl* child = childAt(i);
        if (child && child->acceleratorKeyDown(event)) return true;
    }
    return false;
}

bool GuiControl::acceleratorKeyUp(const GuiEvent& event) {
    if (!awake || !visible || !parentControl) return false;
    for (int i = childCount() - 1; i >= 0; --i) {
        GuiControl* child = childAt(i);
        if (child && child->acceleratorKeyUp(event)) return true;
    }
    return false;
}

// --- pointer locks -----------------------------------------------------------------------------

bool GuiControl::isMouseLocked(int pointerId) {
    GuiCanvas* root = getRootCanvas();
    GuiCanvasPointer* record = root ? root->getPointer(pointerId) : nullptr;
    return record && record->lockedControl == this;
}

void GuiControl::mouseLock(int pointerId) {
    if (GuiCanvas* root = getRootCanvas()) root->mouseLock(pointerId, this);
}

void GuiControl::mouseUnlock() {
    GuiCanvas* root = getRootCanvas();
    if (!root) return;
    // One control can hold the locks of several pointers at once, so all the records are looked
    // through. Locks held by other controls are left alone.
    for (int i = 0; i < root->pointerCount(); ++i) {
        GuiCanvasPointer* record = root->pointerAt(i);
        if (record && record->lockedControl == this) root->mouseUnlock(record->pointerId, this);
    }
}

void GuiControl::playSound(const TString& soundName, const GuiEvent* event) {
    if (soundName.isEmpty()) return;
    if (event && bounds.width > 0) {
        // With a width of 200, x = 0 gives -0.8, x = 100 gives 0 and x = 150 gives 0.4. The width
        // test above also keeps this from dividing by zero.
        float pan = (2.0f * float(event->point.x) / float(bounds.width) - 1.0f) * 0.8f;
        // A press far outside the control (its x is a canvas x) must not ask for more than
        // full left or right.
        pan = std::clamp(pan, -1.0f, 1.0f);
        platformShell().playSoundWithPan(soundName, pan);
    } else {
        platformShell().playSound(soundName);
    }
}

// --- focus -------------------------------------------------------------------------------------------

void GuiControl::setFocused(bool value) {
    if (value) {
        makeFirstResponder();
    } else {
        clearFirstResponder();
    }
}

void GuiControl::makeFirstResponder() {
    // The request is dropped silently if the control cannot take the focus now, so a caller that
    // depends on it has to ask isFirstResponder afterwards.
    if (!takesInput(this) || !awake || !visible || isHintControlOfRoot()) return;
    if (parentControl) parentControl->setFirstResponder(this);
    dirty = true;
}

void GuiControl::setFirstResponder(GuiControl* control) {
    // Each control up to the root stores the focused control, and the root's record is the one
    // that counts as the focus. A hidden or sleeping ancestor clears its own record and stops the
    // climb, so the focus cannot settle inside it.
    if (!awake || !visible) {
        firstresponder = nullptr;
        return;
    }
    // Null leaves this control's own record as it was and is only passed upwards.
    if (!control) {
        if (parentControl) parentControl->setFirstResponder(nullptr);
        return;
    }
    if (!control->awake || !control->visible) return;
    firstresponder = control;
    if (parentControl) parentControl->setFirstResponder(control);
}

void GuiControl::clearFirstResponder() {
    GuiControl* savedLeaving = focusLeaving;
    // Only the outermost call names the leaving control. The calls for the children keep that
    // name, so the whole subtree stays barred from the tab search until the saved value is put
    // back at the end.
    if (!focusLeaving) focusLeaving = this;
    GuiControl* root = getRoot();
    bool lostFocus = false;
    for (GuiControl* a = parentControl; a; a = a->parentControl) {
        if (a->firstresponder != this) continue;
        // The record has to be cleared before tabNext runs, because the search may store a new
        // control in the same place.
        a->firstresponder = nullptr;
        if (a == root) {
            if (auto* canvas = dynamic_cast<GuiCanvas*>(a)) {
                canvas->tabNext();
                lostFocus = true;
            }
        }
    }
    // The canvas's record is already gone, so neither tabNext nor setFirstResponder can tell this
    // control it lost the focus: an entry hidden, deactivated or removed while focused must still
    // commit its text and close the keyboard.
    if (lostFocus) onLoseFirstResponder();
    for (int i = 0; i < childCount(); ++i) {
        if (GuiControl* child = childAt(i)) child->clearFirstResponder();
    }
    focusLeaving = savedLeaving;
}

bool GuiControl::isFirstResponder() {
    GuiControl* root = getRoot();
    // Records in the ancestors below the root do not count, as they may name a control that has
    // since lost the focus.
    return root && root->firstresponder == this;
}

void GuiControl::onBecomeFirstResponder() {}

void GuiControl::onLoseFirstResponder() {
    dirty = true;
}

GuiControl* GuiControl::findFirstTabControl() {
    if (!awake || !visible || !parentControl || isLeavingFocus(this)) return nullptr;
    // Children are asked before the control itself, so a container that is a tab stop is chosen
    // only if nothing inside it is. While the recursion unwinds, each level records the control
    // found.
    for (int i = 0; i < childCount(); ++i) {
        GuiControl* child = childAt(i);
        if (!child) continue;
        if (GuiControl* c = child->findFirstTabControl()) {
            setFirstResponder(c);
            return c;
        }
    }
    return isTabStop(this) ? this : nullptr;
}

GuiControl* GuiControl::findLastTabControl() {
    if (!awake || !visible || !parentControl || isLeavingFocus(this)) return nullptr;
    for (int i = childCount() - 1; i >= 0; --i) {
        GuiControl* child = childAt(i);
        if (!child) continue;
        if (GuiControl* c = child->findLastTabControl()) {
            setFirstResponder(c);
            return c;
        }
    }
    return isTabStop(this) ? this : nullptr;
}

GuiControl* GuiControl::findNextTabControl(GuiControl* from, bool start) {
    if (!awake || !visible || !parentControl || isLeavingFocus(this)) return nullptr;
    // Only the outermost call passes start as true. A reset in the recursive calls would lose the
    // marker that an earlier sibling had set.
    if (start) nextMarker = false;
    // The walk visits a control before its children and returns the first active tab stop after
    // from. For siblings A, B and C with from = B, A is passed because the marker is still off, B
    // sets it and C is returned. Tab stops inside from come before its later siblings.
    if (this == from) {
        nextMarker = true;
    } else if (nextMarker && isTabStop(this) && active) {
        return this;
    }
    GuiControl* found = nullptr;
    for (int i = 0; i < childCount() && !found; ++i) {
        if (GuiControl* child = childAt(i)) found = child->findNextTabControl(from, false);
    }
    setFirstResponder(found);
    return found;
}

GuiControl* GuiControl::findPrevTabControl(GuiControl* from, bool start) {
    if (!awake || !visible || !parentControl || isLeavingFocus(this)) return nullptr;
    if (start) prevMarker = false;
    // The marker works as in the forward search, but the children are walked from last to first. A
    // control is still tested before its children, so an active container that is a tab stop is
    // returned ahead of the ones inside it.
    if (this == from) {
        prevMarker = true;
    } else if (prevMarker && isTabStop(this) && active) {
        return this;
    }
    GuiControl* found = nullptr;
    for (int i = childCount() - 1; i >= 0 && !found; --i) {
        if (GuiControl* child = childAt(i)) found = child->findPrevTabControl(from, false);
    }
    setFirstResponder(found);
    return found;
}
