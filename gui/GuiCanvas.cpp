// GuiCanvas: the canvas registry, dialog layers and the content control, pointer records, the
// per-frame step and frame painting.
#include "gui/GuiCanvas.h"

#include <cmath>

#include "base/Clock.h"
#include "graphics/DrawOperations.h"
#include "graphics/DrawingStacks.h"
#include "graphics/FrameTime.h"
#include "graphics/TWindow.h"
#include "gui/ClientServices.h"
#include "gui/GuiControlProfile.h"
#include "gui/GuiCursor.h"
#include "gui/NamedControls.h"
#include "script/hooks.h"

namespace {

GuiCanvas* mainCanvasPointer = nullptr;
GuiCanvas* lastInputCanvasPointer = nullptr;

// A whole-pixel rectangle covering r: the left and top edges truncated towards zero, the right
// and bottom edges taken up to the next integer unless within 0.0001 of one.
double snappedExtent(double start, double extent, double snappedStart) {
    // The extent is measured from the truncated start, so the fraction cut off there is added
    // back. With start 10.6, extent 5.2 and snapped start 10 the size is 5.8, which becomes 6 and
    // covers pixels 10 to 15. A size of 5.00005 counts as 5, so rounding noise does not add a
    // pixel column.
    const double size = start + extent - snappedStart;
    const double nearest = std::round(size);
    if (std::fabs(size - nearest) <= 0.0001) return nearest;
    return std::ceil(size);
}

}  // namespace

TList& canvasList() {
    static TList list;
    return list;
}

GuiCanvas* mainCanvas() {
    return mainCanvasPointer;
}

GuiCanvas* lastInputCanvas() {
    return lastInputCanvasPointer;
}

void setLastInputCanvas(GuiCanvas* canvas) {
    lastInputCanvasPointer = canvas;
}

GuiCanvas::GuiCanvas(TWindow* ownedWindow) : GuiControl(TString()) {
    canvasList().add(this);
    window = ownedWindow;
    // The main canvas is whichever one is built while there is none. If the main canvas is
    // destroyed, the other live canvases are not promoted; the next one constructed takes the
    // role.
    if (!mainCanvasPointer) mainCanvasPointer = this;
    if (!lastInputCanvasPointer) lastInputCanvasPointer = this;
    // A starting size that holds until fitToScreen or processTimer replaces it; a canvas other
    // than the main one keeps its own size in both.
    bounds = {0, 0, 640, 480};
    clientBounds = {0, 0, 640, 480};
    awake = true;
    pointers = new TList;
}

GuiCanvas::~GuiCanvas() {
    // The hint controls are pinned by the canvas as well as being its children, so they are
    // released before the children are cleared.
    dropHintControls();
    canvasList().remove(this);
    if (mainCanvasPointer == this) mainCanvasPointer = nullptr;
    if (lastInputCanvasPointer == this) lastInputCanvasPointer = nullptr;
    delete window;
    window = nullptr;
    // The children go first, while the records can still forget them; then the records.
    clearControls();
    for (int i = 0; i < pointers->count(); ++i) delete pointerAt(i);
    delete pointers;
    pointers = nullptr;
}

GuiControl* GuiCanvas::getRoot() {
    // A canvas placed inside another control defers to that control's root; standing alone, it is
    // the root itself.
    return parentControl ? parentControl->getRoot() : this;
}

GuiControl* GuiCanvas::getRenderRoot() {
    if (parentControl) {
        if (GuiControl* root = parentControl->getRenderRoot()) return root;
    }
    return this;
}

GuiCanvas* GuiCanvas::getCanvasForWindow(TWindow* w) {
    if (!w) return mainCanvasPointer;
    TList& list = canvasList();
    for (int i = 0; i < list.count(); ++i) {
        auto* canvas = static_cast<GuiCanvas*>(list.get(i));
        if (canvas && canvas->window == w) return canvas;
    }
    return nullptr;
}

// --- dialogs -----------------------------------------------------------------------------------

void GuiCanvas::pushDialog(GuiControl* dialog, int dialogLayer) {
    if (!dialog) return;
    dialog->setVisible(true);
    dialog->layer = dialogLayer;
    // Taking the dialog off its old parent first means that pushing one already on this canvas
    // adds it again at the end, which raises it above the others of its layer.
    dialog->removeFromParent();
    if (!addObject(dialog)) return;
    resizeModalChildren();
    // Keeps the children in ascending layer order. The dialog was just added at the end, so it is
    // moved in front of the first child with a higher layer. Pushing layer 5 onto layers 0, 5, 10
    // finds the 10 at index 2 and gives 0, 5, 5, 10, with the new dialog above its equal. Reaching
    // the dialog itself means that nothing has to move.
    for (int i = 0; i < childCount(); ++i) {
        GuiControl* child = childAt(i);
        if (child == dialog) break;
        if (child && child->layer > dialog->layer) {
            controls->remove(dialog);
            controls->insert(i, dialog);
            break;
        }
    }
    dialog->onDialogPush();
    // Keyboard focus moves into the new dialog, and the hover is worked out again below because
    // the dialog may now cover the control under the pointer.
    setFirstResponder(dialog->findFirstTabControl());
    fitToScreen();
    refreshHover();
}

void GuiCanvas::popDialog(GuiControl* dialog) {
    // The last remaining child is not popped, so the content control stays when no dialog is above
    // it. A null dialog means the topmost child, and a control that is not a direct child of this
    // canvas is ignored.
    if (childCount() <= 1) return;
    if (!dialog) dialog = childAt(childCount() - 1);
    if (!dialog || controls->indexOf(dialog) < 0) return;
    // Kept alive until its events ran: the canvas's list was its holder.
    dialog->pin();
    dialog->onDialogPop();
    // Read before the removal, because the onSleep event is meant for a dialog that was awake
    // while it was still on the canvas.
    const bool wasAwake = dialog->awake;
    removeObject(dialog);
    if (wasAwake) dialog->triggerEvent("onSleep", "");
    dialog->unpin();
    fitToScreen();
    refreshHover();
    if (quitOnDialogPop) {
        // Cleared before the call so that one request to quit is acted on once, even if quitting
        // leads back here.
        quitOnDialogPop = false;
        guiClientServices().quitProgram();
    }
}

void GuiCanvas::popDialogLayer(int dialogLayer) {
    if (GuiControl* dialog = findDialog(dialogLayer)) popDialog(dialog);
}

GuiControl* GuiCanvas::findDialog(int dialogLayer) {
    // Searches from the top down, so the most recently raised dialog of a layer is found first.
    // Layer 0 can also match the content control.
    for (int i = childCount() - 1; i >= 0; --i) {
        GuiControl* child = childAt(i);
        if (child && child->layer == dialogLayer) return child;
    }
    return nullptr;
}

GuiControl* GuiCanvas::getContentControl() {
    return childCount() > 0 ? childAt(0) : nullptr;
}

void GuiCanvas::setContentControl(GuiControl* content) {
    int start = 0;
    if (content) {
        addObject(content);
        // The new content has to be child 0, beneath the dialogs. If it could not be added, its
        // index is -1, start stays 0 and the removal below begins with the first child.
        const int index = controls->indexOf(content);
        if (index > 0) {
            controls->removeAt(index);
            controls->insert(0, content);
        }
        if (controls->indexOf(content) == 0) start = 1;
    }
    // Removes the old content: the run of layer 0 children from start up to the first child of
    // another layer, so dialogs on other layers survive. The index does not advance because each
    // removal shifts the next child into its place. With null content the run begins at child 0.
    while (GuiControl* child = childAt(start)) {
        if (child->layer != 0) break;
        const bool wasAwake = child->awake;
        child->pin();
        removeObject(child);
        if (wasAwake) child->triggerEvent("onSleep", "");
        child->unpin();
    }
    if (content) setFirstResponder(content->findFirstTabControl());
    fitToScreen();
    refreshHover();
}

void GuiCanvas::resizeModalChildren() {
    for (int i = 0; i < childCount(); ++i) {
        GuiControl* child = childAt(i);
        if (!child) continue;
        GuiControlProfile* profile = child->getProfile();
        if (!profile || !profile->modal || !child->visible || !child->awake) continue;
        const RectI& b = child->bounds;
        if (b.x == bounds.x && b.y == bounds.y && b.width == bounds.width && b.height == bounds.height)
            continue;
        const Point2I m = child->getMinExtent();
        // A child may be unable to shrink to the canvas. With a canvas 640 wide and a minimum
        // width of 800, a child already 800 wide counts as fitted. Without this test it would be
        // resized, and the whole canvas repainted, on every frame, since processTimer calls this
        // method each time.
        const bool keepsWidth = b.width == m.x && m.x > bounds.width;
        const bool keepsHeight = b.height == m.y && m.y > bounds.height;
        if (b.x != bounds.x || b.y != bounds.y || (b.width != bounds.width && !keepsWidth) ||
            (b.height != bounds.height && !keepsHeight)) {
            child->resize(getPosition(), getExtent());
            fitToScreen();
        }
    }
}

void GuiCanvas::fitToScreen() {
    int w = bounds.width;
    int h = bounds.height;
    // The main canvas follows the screen size, while the others keep their current size and are
    // only moved to the origin. A zero width or height leaves the bounds as they were and requests
    // no repaint; otherwise the whole canvas is marked dirty.
    if (this == mainCanvasPointer) {
        w = guiClientServices().screenWidth();
        h = guiClientServices().screenHeight();
    }
    if (w == 0 || h == 0) return;
    bounds = {0, 0, w, h};
    clientBounds = {0, 0, w, h};
    addUpdateRect({0, 0, double(w), double(h)});
}

void GuiCanvas::closeFirstWindowControl(bool flag) {
    // The window class comes from the shell above; its script class name and setVisible are all
    // this needs of it.
    for (int i = 0; i < childCount(); ++i) {
        GuiControl* child = childAt(i);
        if (child && isOfScriptClass(child, "GuiWindowCtrl")) {
            child->setVisible(flag);
            // Returns at once, since hiding the window may release it and change the list being
            // walked.
            return;
        }
    }
}

void GuiCanvas::setCursorVisible(bool on) {
    if (cursorOn == on) return;
    cursorOn = on;
    // Off: no pointer is over anything any more (nothing is told), and no hint stays.
    if (!on) {
        removeHint();
        for (int i = 0; i < pointerCount(); ++i) pointerAt(i)->overControl = nullptr;
    }
    if (window) window->setCursorVisible(on);
}

// --- pointer records -----------------------------------------------------------------------------

GuiCanvasPointer* GuiCanvas::findPointer(int id) const {
    for (int i = 0; i < pointerCount(); ++i) {
        GuiCanvasPointer* record = pointerAt(i);
        if (record->pointerId == id) return record;
    }
    return nullptr;
}

GuiCanvasPointer* GuiCanvas::getPointer(int id) {
    if (GuiCanvasPointer* found = findPointer(id)) return found;
    // Records are made on first use and kept until the canvas is destroyed. With 8 in use an
    // unknown id gets null, so callers must check; the queries below then answer false or the
    // point (0, 0).
    if (pointerCount() >= kMaxPointers) return nullptr;
    auto* record = new GuiCanvasPointer;
    record->pointerId = id;
    pointers->add(record);
    return record;
}

bool GuiCanvas::isMouseDown(int id) {
    GuiCanvasPointer* record = getPointer(id);
    return record && record->leftDown;
}

bool GuiCanvas::isRightMouseDown(int id) {
    GuiCanvasPointer* record = getPointer(id);
    return record && record->rightDown;
}

Point2I GuiCanvas::getPointerPosition(int id) {
    GuiCanvasPointer* record = getPointer(id);
    if (!record) return {};
    return {truncateToInt32(record->x), truncateToInt32(record->y)};
}

void GuiCanvas::setPointerPosition(int id, Point2I p) {
    if (GuiCanvasPointer* record = getPointer(id)) {
        record->x = float(p.x);
        record->y = float(p.y);
    }
}

void GuiCanvas::forgetControl(GuiControl* control) {
    // The list is null once the destructor has deleted the records, so a late call has nothing to
    // clear.
    if (!pointers) return;
    for (int i = 0; i < pointerCount(); ++i) {
        GuiCanvasPointer* record = pointerAt(i);
        if (record->overControl == control) record->overControl = nullptr;
        if (record->lockedControl == control) record->lockedControl = nullptr;
    }
}

GuiEvent GuiCanvas::pointerEventAt(GuiCanvasPointer* record) const {
    GuiEvent event;
    event.pointerId = record->pointerId;
    event.point = {truncateToInt32(record->x), truncateToInt32(record->y)};
    return event;
}

void GuiCanvas::mouseLock(int id, GuiControl* control) {
    GuiCanvasPointer* record = getPointer(id);
    // The first lock wins: another control cannot take over a pointer until the holder unlocks it.
    // The control that was hovered is told that the pointer left, unless it is the one taking the
    // lock.
    if (!record || record->lockedControl) return;
    record->lockedControl = control;
    if (record->overControl && record->overControl != control) {
        mouseLeaveControl(record->overControl, pointerEventAt(record));
    }
}

void GuiCanvas::mouseUnlock(int id, GuiControl* control) {
    GuiCanvasPointer* record = getPointer(id);
    // The lock can be released by its holder alone; a call for another control changes nothing.
    if (!record || record->lockedControl != control) return;
    const GuiEvent event = pointerEventAt(record);
    GuiControl* h = findHitControl(event.point, -1, 0);
    if (h && h != control) {
        record->overControl = h;
        mouseEnterControl(h, event);
    }
    // Released last, so the record still names the old holder while mouseEnterControl runs for the
    // control now under the pointer.
    record->lockedControl = nullptr;
}

// --- frame -------------------------------------------------------------------------------------------

void GuiCanvas::processTimer() {
    if (this == mainCanvasPointer) {
        const int w = guiClientServices().screenWidth();
        const int h = guiClientServices().screenHeight();
        // With no screen size the whole step is skipped for the main canvas, the game's frame
        // included.
        if (w == 0 || h == 0) return;
        bounds = {0, 0, w, h};
        clientBounds = {0, 0, w, h};
    }
    resizeModalChildren();
    updateHint();
    // While the application is inactive the cursor is forced back on, so a cursor switched off by
    // the game does not stay hidden from the user.
    if (!guiClientServices().isApplicationActive() && !cursorOn) {
        cursorOn = true;
        if (window) window->setCursorVisible(true);
    }
    if (this == mainCanvasPointer) {
        if (guiClientServices().gameExists()) {
            guiClientServices().gameTimer();
        } else {
            // The game's frame sets the frame clock; without a game (the login screen) it would
            // stand still, and with it every transition and blink.
            frameTime = getAbsoluteTime();
        }
    }
    // The game's frame may have replaced the main canvas: asked again.
    if (this == mainCanvasPointer) {
        frameUpdate(true);
    } else {
        // Another canvas draws into its own window, and the target is reset afterwards so that
        // later drawing does not land there.
        setCurrentDrawingWindow(window);
        frameUpdate(true);
        setCurrentDrawingWindow(nullptr);
    }
}

void GuiCanvas::renderFrame() {
    GuiCanvasPointer* p = getPointer(0);
    if (!p) return;
    const bool hidden = guiClientServices().isCursorHidden();
    const Point2I pos{truncateToInt32(p->x), truncateToInt32(p->y)};
    GuiCursor* current = getCursor();
    // Must come before the three assignments below, which overwrite the last frame's cursor and
    // position, and before the update rectangles are taken, so that both cursor areas are
    // repainted in this same frame.
    addCursorRects(p->drawnPosition, pos, hidden, current);
    cursorDrawn = !hidden;
    lastCursorLink.set(current);
    p->drawnPosition = pos;

    TRegion rects;
    // A native window is repainted in full each frame; any other window repaints just its dirty
    // rectangles, and nothing is drawn when there are none.
    if (window && window->isNative()) {
        rects.addRect({double(bounds.x), double(bounds.y), double(bounds.width), double(bounds.height)});
    } else {
        rects = takeUpdateRects();
    }
    if (!rects.isEmpty()) {
        const bool secondary = this != mainCanvasPointer;
        if (secondary) setCurrentDrawingWindow(window);
        for (int i = 0; i < childCount(); ++i) {
            GuiControl* child = childAt(i);
            if (!child || !child->visible || !child->awake) continue;
            // Each child is drawn once per dirty rectangle, clipped to it, and children go in list
            // order so that higher layers cover lower ones.
            for (int r = 0; r < rects.getCount(); ++r) {
                const RectD rect = rects.getRect(r);
                const double x0 = std::trunc(rect.x);
                const double y0 = std::trunc(rect.y);
                const double w = snappedExtent(rect.x, rect.width, x0);
                const double h = snappedExtent(rect.y, rect.height, y0);
                Draw_Clip(x0, y0, w, h);
                child->renderWithEffects(child->getPosition());
            }
        }
        // Widens the clip to the whole canvas again, or the cursor would be cut off at the last
        // dirty rectangle.
        Draw_Clip(bounds.x, bounds.y, bounds.width, bounds.height);
        if (cursorOn && !hidden) {
            if (current) {
                // The hot spot, not the image's corner, sits on the pointer: at x 100 with a hot
                // spot of 4 the image starts at 96. The 64-bit difference is saturated so that an
                // extreme hot spot cannot wrap around.
                current->render({saturateInt32(int64_t(pos.x) - current->hotSpot.x),
                                 saturateInt32(int64_t(pos.y) - current->hotSpot.y)});
            } else {
                pushColorEffect(ColorF{1, 0, 0, 1}, 1);
                Draw_Rectangle(pos.x, pos.y, 2, 2);
                popColorTransform();
            }
        }
        if (secondary) setCurrentDrawingWindow(nullptr);
    }
    // The native path does not take the region's rectangles, so clearing it here keeps them from
    // piling up.
    updateRegion.clear();
}

// --- cursor ------------------------------------------------------------------------------------------

namespace {

// The area a cursor image covers at a pointer position, two pixels wider on every side. Sums in
// 64 bits: a script may give any hot spot, and an image any size.
RectD cursorArea(const GuiCursor* c, Point2I at) {
    // At x 100 with a hot spot of 4 and an image 16 wide, the area starts at 94 and is 20 wide,
    // which leaves two pixels on both sides of the image at 96 to 112.
    return {double(int64_t(at.x) - c->hotSpot.x - 2), double(int64_t(at.y) - c->hotSpot.y - 2),
            double(int64_t(c->extent.x) + 4), double(int64_t(c->extent.y) + 4)};
}

}  // namespace

void GuiCanvas::addCursorRects(Point2I drawnAt, Point2I at, bool hidden, GuiCursor* current) {
    // The old image's place and the new one's, so that a moving cursor leaves no trail.
    if (cursorDrawn) {
        if (GuiCursor* last = getLastCursor()) addUpdateRect(cursorArea(last, drawnAt));
    }
    if (!hidden && current) addUpdateRect(cursorArea(current, at));
}

GuiCursor* GuiCanvas::getLastCursor() const {
    // The link holds a general object reference, so the cast gives null both for an empty link and
    // for an object that is not a cursor.
    return dynamic_cast<GuiCursor*>(lastCursorLink.get());
}

GuiCursor* GuiCanvas::getCursor() const {
    return dynamic_cast<GuiCursor*>(cursorLink.get());
}

void GuiCanvas::setCursor(GuiCursor* newCursor) {
    cursorLink.set(newCursor);
}
