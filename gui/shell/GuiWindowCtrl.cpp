// GuiWindowCtrl: state, stacking, layout, the pointer, keys and focus. The frame drawing is in
// GuiWindowFrame.cpp.
//
// Positions, extents and piece sizes come from scripts and image files: every sum of them is
// formed in 64 bits and saturated back.
#include "gui/shell/GuiWindowCtrl.h"

#include <algorithm>

#include "base/Log.h"
#include "base/Translations.h"
#include "graphics/ImageCache.h"
#include "graphics/TWindow.h"
#include "gui/EdgeDrag.h"
#include "gui/GuiCanvas.h"
#include "gui/GuiControlProfile.h"
#include "gui/TGUIStyle.h"
#include "script/hooks.h"
#include "vm/TVarHandle.h"

namespace {

// Both bits of the Control pair: the canvas sets both when either is down.
constexpr uint8_t kControlPair = 0x0C;

// The range is half-open: a rectangle at 10 with width 5 takes 10 to 14, so neighbouring
// rectangles never share a point and one without width or height takes none.
bool inside(const RectI& r, int64_t x, int64_t y) {
    return x >= r.x && x < int64_t(r.x) + r.width && y >= r.y && y < int64_t(r.y) + r.height;
}

// For a window 20 wider than its parent, high is -20: a value of 30 becomes -20 and then 0.
int64_t clampTo(int64_t value, int64_t low, int64_t high) {
    // The low bound wins when the range is empty (a window wider than its parent sits at 0).
    return std::max(low, std::min(value, high));
}

// Frames of a skin window part: a count below 1 reads as 2, as the skin reader stores it.
int64_t partFrames(const TGUIStyleInfo::FramePart& part) {
    // The result is used as a divisor, so it must never be 0.
    return part.frameCount < 1 ? 2 : part.frameCount;
}

}  // namespace

GuiWindowCtrl::GuiWindowCtrl(const TString& name) : GuiTextCtrl(name) {
    classTable = table();
    bounds.width = 100;
    bounds.height = 200;
    minExtent = {50, 50};
    canMove = true;
    canResize = true;
    dragBarHeight = 20;
    // The bounds are assigned directly here, not through resize, so the client rectangle has to be
    // refreshed once they are final.
    refreshClientBounds();
}

GuiWindowCtrl::~GuiWindowCtrl() = default;

// --- extents and the client rectangle ------------------------------------------------------------

Point2I GuiWindowCtrl::getMinExtent() {
    // The minimised strip can be smaller than the ordinary minimum. With the constructor's values
    // and no frame pieces it is 20 high against a minimum of 50.
    return minimized ? getMinimizedExtent() : GuiTextCtrl::getMinExtent();
}

Point2I GuiWindowCtrl::getMinimizedExtent() {
    int64_t height = dragBarHeight;
    GuiControlProfile* profile = getProfile();
    // The bottom piece is looked up only when the bitmap array holds a whole frame; otherwise the
    // strip is just as high as the drag bar.
    if (profile && profile->getBitmapArrayCount() >= kFramePieces) {
        height += profile->getBitmapArrayRect(kPieceBottom).height;
    }
    return {kMinimizedWidth, saturateInt32(height)};
}

// Expects the client extent the window has now. An axis that already meets the minimum adds 0.
// With a window 100 wide, a client area 90 wide and a minimum of 120, the new width is 100 + 120 -
// 90 = 130, which leaves the 10 of frame as they were.
void GuiWindowCtrl::growToClientMinimum(Point2I client) {
    // The window grows in place by what its client area lacks.
    const int64_t w = int64_t(bounds.width) + std::max(minExtent.x, client.x) - client.x;
    const int64_t h = int64_t(bounds.height) + std::max(minExtent.y, client.y) - client.y;
    resize(getPosition(), {saturateInt32(w), saturateInt32(h)});
}

// The minimum applies to the client area, not to the whole window. The window grows only if it met
// the old minimum, so one that was already smaller keeps its size. That test has to run before the
// field is overwritten, and growToClientMinimum then reads the new value.
void GuiWindowCtrl::setMinExtent(Point2I extent) {
    if (extent.x == minExtent.x && extent.y == minExtent.y) return;
    const Point2I client = getClientExtent();
    const bool metOld = client.x >= minExtent.x && client.y >= minExtent.y;
    minExtent = extent;
    if (metOld && (client.x < extent.x || client.y < extent.y)) growToClientMinimum(client);
}

// Turning the flag on takes the frame off the client area, which can push it below the minimum, so
// the extent is measured on both sides of the refresh. Turning it off never resizes the window.
void GuiWindowCtrl::setClientRelative(bool value) {
    if (value == clientrelative) return;
    const Point2I before = getClientExtent();
    clientrelative = value;
    refreshClientBounds();
    const Point2I after = getClientExtent();
    const bool metBefore = before.x >= minExtent.x && before.y >= minExtent.y;
    if (value && metBefore && (after.x < minExtent.x || after.y < minExtent.y)) growToClientMinimum(after);
}

// Without clientrelative the client area is the whole window, title strip included, at the
// window's own origin.
void GuiWindowCtrl::updateClientBounds() {
    clientBounds = clientrelative ? computeClientRect() : RectI{0, 0, bounds.width, bounds.height};
}

// The frame's thickness comes from the first source that applies: the skin's images, the profile's
// inset, or the sizes of the profile's edge pieces. Nothing stops the extent at 0, so a window
// smaller than its frame gets a negative client extent, which no point can hit.
RectI GuiWindowCtrl::computeClientRect() {
    int64_t x = 0, y = 0, w = bounds.width, h = bounds.height;
    if (TGUIStyle* skin = getStyle()) {
        // Top, Left, Bottom, Right: each takes one frame's thickness off its side.
        for (int i = 0; i < 4; ++i) {
            const TGUIStyleInfo::FramePart& part = skin->info.frameParts[i];
            if (part.image.isEmpty()) continue;
            const Point2I size = getImageSize(part.image);
            // Frames lie one below the other in the top and bottom images and side by side in the
            // left and right ones. A top image 48 high with 2 frames therefore takes 24 off the
            // height and moves the origin down by 24.
            const int64_t n = partFrames(part);
            switch (i) {
                case 0:
                    y += size.y / n;
                    h -= size.y / n;
                    break;
                case 1:
                    x += size.x / n;
                    w -= size.x / n;
                    break;
                case 2:
                    h -= size.y / n;
                    break;
                default:
                    w -= size.x / n;
                    break;
            }
        }
    } else if (GuiControlProfile* profile = getProfile()) {
        const RectI& inset = profile->backgroundinset;
        // One negative side rejects the whole inset and the edge pieces are measured instead. An
        // inset of 4, 20, 4, 6 on a 100 by 200 window gives a client area at 4, 20 of 92 by 174.
        if (inset.x >= 0 && inset.y >= 0 && inset.width >= 0 && inset.height >= 0) {
            // left, top, right, bottom
            x += inset.x;
            y += inset.y;
            w -= int64_t(inset.x) + inset.width;
            h -= int64_t(inset.y) + inset.height;
        } else {
            const RectI left = profile->getBitmapArrayRect(kPieceLeftEdge);
            const RectI right = profile->getBitmapArrayRect(kPieceRightEdge);
            const RectI title = profile->getBitmapArrayRect(kPieceActiveTitle + 2);
            const RectI bottom = profile->getBitmapArrayRect(kPieceBottom);
            x += left.width;
            y += title.height;
            w -= int64_t(left.width) + right.width;
            h -= int64_t(title.height) + bottom.height;
        }
    }
    return {saturateInt32(x), saturateInt32(y), saturateInt32(w), saturateInt32(h)};
}

// With a skin or an incomplete set of frame pieces nothing is written: the button rectangles and
// dragBarHeight keep the values they had.
void GuiWindowCtrl::layoutTitleButtons() {
    if (getStyle()) return;
    GuiControlProfile* profile = getProfile();
    if (!profile || profile->getBitmapArrayCount() < kFramePieces) return;
    const RectI button = profile->getBitmapArrayRect(kPieceClose);
    const int64_t w0 = button.width;
    const int64_t h0 = button.height;
    const int64_t h14 = profile->getBitmapArrayRect(kPieceActiveTitle + 2).height;
    const int64_t w12 = profile->getBitmapArrayRect(kPieceActiveTitle).width;
    const int64_t w13 = profile->getBitmapArrayRect(kPieceActiveTitle + 1).width;
    const int64_t tx = profile->textOffset.x;
    const int64_t ty = profile->textOffset.y;
    // Centres the button in what the title piece leaves below the text offset. A title 24 high, an
    // offset of 2 and a button 16 high give 2 + (24 - 2 - 16) / 2 = 5.
    const int32_t y = saturateInt32(ty + (h14 - ty - h0) / 2);

    // Left-justified titles keep the buttons on the right, the others on the left.
    const bool onLeft = profile->justify == 1 || profile->justify == 2;
    // Buttons are placed from the outer end inwards, 2 pixels apart. On the right, a window 200
    // wide with a button width of 16, an offset of 4 and an end piece of 6 starts at 174, and the
    // next button goes to 156.
    int64_t x = onLeft ? tx + w12 : int64_t(bounds.width) - w0 - tx - w13;
    const int64_t step = onLeft ? w0 + 2 : -(w0 + 2);
    const auto place = [&](RectI& rect, bool shown) {
        rect = {saturateInt32(x), y, saturateInt32(w0), saturateInt32(h0)};
        // A button that is off keeps a rectangle but leaves its place to the next.
        if (shown) x += step;
    };
    place(closeButtonRect, canClose);
    // Close is always outermost. Since the right-hand row is laid out from right to left, the
    // other two swap their order there, and minimise comes before maximise from left to right on
    // both sides.
    if (onLeft) {
        place(minimizeButtonRect, canMinimize);
        place(maximizeButtonRect, canMaximize);
    } else {
        place(maximizeButtonRect, canMaximize);
        place(minimizeButtonRect, canMinimize);
    }
    // The drag bar follows the button: 16 high gives 20. The minimised height, the resize zones
    // and the title hit tests all read this value, so a new profile bitmap changes them too.
    dragBarHeight = saturateInt32(h0 + 4);
}

// Buttons on the right are placed from the window's width, so they are laid out again after the
// base has applied the new extent.
void GuiWindowCtrl::resize(Point2I position, Point2I extent) {
    GuiTextCtrl::resize(position, extent);
    layoutTitleButtons();
}

// An x below 0 in deferredChildExtent means that nothing is deferred. Only the first extent seen
// while minimised is kept, since later ones belong to the strip.
void GuiWindowCtrl::resizeChildren(Point2I oldExtent, Point2I newExtent) {
    if (minimized) {
        // The children keep their layout for the extent they had; it is applied on restore.
        if (deferredChildExtent.x < 0) deferredChildExtent = oldExtent;
        return;
    }
    // A window of 300 by 200 that is minimised and then maximised to 800 by 600 resizes its
    // children once, from 300 by 200 to 800 by 600, and never through the strip's size. This
    // relies on minimized being cleared before the restoring resize. The field is reset before the
    // base call, so a nested resize finds nothing deferred.
    if (deferredChildExtent.x >= 0) {
        const Point2I from = deferredChildExtent;
        deferredChildExtent = {-1, -1};
        GuiTextCtrl::resizeChildren(from, newExtent);
        return;
    }
    GuiTextCtrl::resizeChildren(oldExtent, newExtent);
}

// A maximised window follows its parent's whole extent and skips the base's handling;
// restoreBounds stays untouched for the way back.
void GuiWindowCtrl::parentResized(Point2I oldExtent, Point2I newExtent) {
    if (maximized) {
        resize({0, 0}, newExtent);
        return;
    }
    GuiTextCtrl::parentResized(oldExtent, newExtent);
}

// --- activation and stacking -----------------------------------------------------------------------

void GuiWindowCtrl::activate() {
    GuiControl* parent = parentControl;
    if (!isexternal && parent && parent->childCount() > 0 &&
        parent->childAt(parent->childCount() - 1) != this) {
        // The window on top has to be fetched before bringToFront, because afterwards the last
        // child is this one. It is null when the top child is not a window.
        auto* previous = dynamic_cast<GuiWindowCtrl*>(parent->childAt(parent->childCount() - 1));
        bringToFront();
        repaint(false);
        if (previous) previous->repaint(false);
    }
    // Focus goes back to the control that held it in this window, or to the window itself when
    // there is none.
    if (firstresponder) {
        setFirstResponder(firstresponder);
    } else {
        setFocused(true);
    }
}

// Children are searched from the top down, and the first window that is both visible and active
// decides. Other controls stacked above it don't count. Without a parent, or when no sibling
// qualifies, the answer is true.
bool GuiWindowCtrl::isActiveWindow() {
    if (!parentControl) return true;
    for (int i = parentControl->childCount() - 1; i >= 0; --i) {
        auto* window = dynamic_cast<GuiWindowCtrl*>(parentControl->childAt(i));
        if (window && window->visible && window->active) return window == this;
    }
    return true;
}

void GuiWindowCtrl::showTop() {
    GuiTextCtrl::showTop();
    if (minimized) toggleMinimize();
    activate();
}

void GuiWindowCtrl::removeFromParent() {
    GuiControl* parent = parentControl;
    TVarHandle below;
    // The window directly beneath takes over only when this one was on top, and it has to be found
    // before the removal changes the child list.
    if (!isexternal && parent && parent->childCount() > 1 &&
        parent->childAt(parent->childCount() - 1) == this) {
        below.set(dynamic_cast<GuiWindowCtrl*>(parent->childAt(parent->childCount() - 2)));
    }
    GuiTextCtrl::removeFromParent();
    // Held weakly: the events of the removal may have let it go.
    if (auto* window = static_cast<GuiWindowCtrl*>(below.get())) {
        // A handler may also have moved that window elsewhere, in which case it is not activated.
        if (window->parentControl == parent) window->activate();
    }
}

// --- states ----------------------------------------------------------------------------------------

void GuiWindowCtrl::restoreInto(Point2I parentExtent) {
    // The size is restored as saved and only the position is fitted: a window 300 wide saved at x
    // 700 returns at 500 in a parent 800 wide. One larger than the parent goes to 0.
    const RectI& r = restoreBounds;
    const int64_t x = clampTo(r.x, 0, int64_t(parentExtent.x) - r.width);
    const int64_t y = clampTo(r.y, 0, int64_t(parentExtent.y) - r.height);
    resize({saturateInt32(x), saturateInt32(y)}, {r.width, r.height});
}

// Undoes the hint toggleMinimize sets, which is a copy of the title. A hint that differs from the
// title stays.
void GuiWindowCtrl::leaveMinimized() {
    minimized = false;
    if (!hint.isEmpty() && hint == getText()) hint = TString();
}

void GuiWindowCtrl::toggleMaximize() {
    if (!parentControl) return;
    const Point2I parentExtent = parentControl->getClientExtent();
    if (maximized) {
        // Both flags must be settled before the resize, because resizeChildren and getMinExtent
        // read minimized while it runs.
        maximized = false;
        restoreInto(parentExtent);
    } else {
        if (minimized) {
            // The bounds saved when it was minimised stay the ones to return to.
            leaveMinimized();
        } else {
            restoreBounds = bounds;
        }
        maximized = true;
        resize({0, 0}, parentExtent);
    }
    reportStateBits();
}

void GuiWindowCtrl::toggleMinimize() {
    GuiControl* parent = parentControl;
    if (!parent) return;
    const Point2I parentExtent = parent->getClientExtent();
    if (minimized) {
        leaveMinimized();
        restoreInto(parentExtent);
        reportStateBits();
        return;
    }
    // Only minimising is refused for lack of room; restoring always works. With a drag bar of 20
    // the parent needs a height of at least 23.
    if (parentExtent.x < 100 || int64_t(parentExtent.y) < int64_t(dragBarHeight) + 3) return;
    // A maximised window's bounds are its parent's extent, so the bounds saved when it was
    // maximised are kept as the ones to return to.
    if (maximized) {
        maximized = false;
    } else {
        restoreBounds = bounds;
    }

    // The lowest slot no visible minimised window among the first ones holds; 0 when all are taken.
    bool taken[kMinimizedSlots] = {};
    const int scanned = std::min(parent->childCount(), kMinimizedSlots);
    for (int i = 0; i < scanned; ++i) {
        auto* window = dynamic_cast<GuiWindowCtrl*>(parent->childAt(i));
        if (!window || window == this || !window->minimized || !window->visible) continue;
        // The range check keeps a slot number outside the table from writing past the array.
        if (window->minimizedSlot >= 0 && window->minimizedSlot < kMinimizedSlots)
            taken[window->minimizedSlot] = true;
    }
    int slot = 0;
    while (slot < kMinimizedSlots && taken[slot]) ++slot;
    if (slot == kMinimizedSlots) slot = 0;

    const Point2I extent = getMinimizedExtent();
    // Slots fill a row from the left, and rows stack upwards from the parent's bottom edge. With
    // strips of 120 by 24 in a parent of 500 by 400, 4 fit in a row; slot 5 is column 1 of row 1,
    // at x 120 and y 400 - 48 = 352. The lower bound of 1 prevents a division by 0 in a parent
    // narrower than one strip.
    const int64_t perRow = std::max<int64_t>(1, parentExtent.x / extent.x);
    const int64_t column = slot % perRow;
    const int64_t row = slot / perRow;
    const int64_t x = int64_t(extent.x) * column;
    const int64_t y = int64_t(parentExtent.y) - (row * extent.y + extent.y);
    // Set before the resize so that resizeChildren stores the children's extent instead of
    // squeezing them into the strip.
    minimized = true;
    resize({saturateInt32(x), saturateInt32(y)}, extent);
    minimizedSlot = slot;
    clearFirstResponder();
    // An empty hint takes the title while the window is minimised; a hint already set is left
    // alone.
    if (hint.isEmpty() && !getText().isEmpty()) hint = getText();
    reportStateBits();
}

void GuiWindowCtrl::reportStateBits() {
    if (!isexternal) return;
    GuiCanvas* root = getRootCanvas();
    if (root && root->window) root->window->setFlags(int(stateBits()));
}

// Without a canvas the flag is simply stored, and onAdd applies it later. Under a canvas a request
// for true always ends with the flag false, whether or not a platform window was given.
void GuiWindowCtrl::setIsExternal(bool value) {
    isexternal = value;
    if (!value || !getRootCanvas()) return;
    // Under a canvas the window would move into a platform window of its own; none is given here.
    if (TWindow* host = createSystemWindow(bounds.width, bounds.height)) {
        logMessage("GuiWindowCtrl: windows are not moved into platform windows; the one given is closed", 0.5,
                   0, 0, "gui");
        delete host;
    }
    isexternal = false;
}

void GuiWindowCtrl::onAdd() {
    GuiTextCtrl::onAdd();
    if (isexternal) setIsExternal(true);
}

// A maximised window with close and maximise buttons but no minimise button gives 1 + 4 + 16 = 21.
uint32_t GuiWindowCtrl::stateBits() const {
    return (maximized ? 1u : 0u) | (minimized ? 2u : 0u) | (canClose ? 4u : 0u) | (canMinimize ? 8u : 0u) |
           (canMaximize ? 16u : 0u);
}

// --- hiding, closing and the title ------------------------------------------------------------------

void GuiWindowCtrl::setVisible(bool value) {
    // With destroyOnHide set, hiding means releasing. releaseAfterInput hides through the base's
    // setVisible, because a call to this one would come straight back to it.
    if (value || !destroyOnHide) {
        GuiTextCtrl::setVisible(value);
        return;
    }
    releaseAfterInput();
}

void GuiWindowCtrl::releaseAfterInput() {
    // Called from the window's own handlers (the close button's release) and from scripts that
    // still hold it: it is hidden and taken off its parent now, and deleted by the next script
    // tick, after the input event and the script call have let go of it.
    GuiTextCtrl::setVisible(false);
    // Checked after the hiding, so a window already destroyed is not taken off its parent or
    // queued for release again.
    if (destroyed) return;
    removeFromParent();
    addToActiveList();
    if (!inActiveList) {
        logMessage("GuiWindowCtrl: no script world to release the window later; it stays hidden", 0.5, 0, 0,
                   "gui");
        return;
    }
    machineServices().releaseVar(this);
}

// The new text is compared before it is cut to maxLength, and a negative maxLength counts as 0,
// which leaves the title empty.
void GuiWindowCtrl::setText(const TString& value) {
    if (value == getText()) return;
    const int limit = maxLength < 0 ? 0 : maxLength;
    text = value.length() > limit ? value.subString(0, limit) : value;

    static const TString& kEventName = *new TString("onTextChanged");
    const TString event[2] = {kEventName, getText()};
    triggerEventTexts(2, event);

    // Only the title strip changes; the window keeps its size whatever the text.
    invalidateRect({0, 0, double(bounds.width), double(dragBarHeight)}, false);
    // Read from the member after the event, so a title that an "onTextChanged" handler has set in
    // the meantime is the one passed on.
    if (isexternal) {
        GuiCanvas* root = getRootCanvas();
        if (root && root->window) root->window->setTitle(text);
    }
}

// --- the pointer ----------------------------------------------------------------------------------

Point2I GuiWindowCtrl::localPoint(Point2I global) {
    const Point2D l = globalToLocal({double(global.x), double(global.y)}, true);
    return {truncateToInt32(l.x), truncateToInt32(l.y)};
}

GuiControl* GuiWindowCtrl::findHitControl(Point2I point, int layer, int tolerance) {
    if (!visible || !awake || !active) return nullptr;
    // A minimised window's children cannot be hit.
    if (minimized) return this;
    const Point2I l = localPoint(point);
    // The drag bar is tested separately because the client area covers the title strip when
    // clientrelative is off.
    if (l.y >= dragBarHeight && inside(clientBounds, l.x, l.y)) {
        return GuiTextCtrl::findHitControl(point, layer, tolerance);
    }
    // On the frame only what lies exactly under the point.
    GuiControl* found = GuiTextCtrl::findHitControl(point, layer, 0);
    // A frame point without a child belongs to the window itself, which is how presses on the
    // title and the edges reach it.
    return found ? found : this;
}

// Mode 1 is the left or top edge, 2 the right or bottom, 0 none. Only hits are written, so the
// caller must clear both modes first. The far edge is tested first and wins where the zones of a
// small window overlap.
void GuiWindowCtrl::chooseResizeEdges(Point2I l) {
    const int64_t x = l.x;
    const int64_t y = l.y;
    const int64_t half = dragBarHeight / 2;
    if (!clientrelative) {
        if (resizeWidth) {
            // With a width of 200 and a drag bar of 20, x from 191 up takes the right edge and x
            // below 10 the left.
            if (x > int64_t(bounds.width) - half) {
                resizeModeX = 2;
            } else if (x < half) {
                resizeModeX = 1;
            }
        }
        if (resizeHeight) {
            // The top zone is only 4 deep so that the rest of the title strip can move the window.
            // Once a side edge is chosen it is as deep as the drag bar, which makes the corner
            // easy to catch: with a bar of 20, a press at 3, 15 resizes left and top, while one at
            // 100, 15 moves. The width therefore has to be decided before the height.
            const int64_t topLimit = resizeModeX != 0 ? dragBarHeight : 4;
            if (y > int64_t(bounds.height) - half) {
                resizeModeY = 2;
            } else if (y < topLimit) {
                resizeModeY = 1;
            }
        }
        return;
    }
    // The frame around the client area is the edge zone.
    const RectI& c = clientBounds;
    if (resizeWidth) {
        if (x >= int64_t(c.x) + c.width) {
            resizeModeX = 2;
        } else if (x < c.x) {
            resizeModeX = 1;
        }
    }
    if (resizeHeight) {
        // The same corner rule, with the client area's top in place of the drag bar's height.
        const int64_t topLimit = resizeModeX != 0 ? c.y : 4;
        if (y >= int64_t(c.y) + c.height) {
            resizeModeY = 2;
        } else if (y < topLimit) {
            resizeModeY = 1;
        }
    }
}

void GuiWindowCtrl::onMouseDown(const GuiEvent& event) {
    if (!parentControl) return;
    repaint(false);
    // The start is recorded before activation or a toggle can change the bounds, and the point is
    // in the parent's coordinates, which do not shift as the window moves.
    dragStartBounds = bounds;
    const Point2D start = parentControl->globalToClient({double(event.point.x), double(event.point.y)}, true);
    dragStartPoint = {truncateToInt32(start.x), truncateToInt32(start.y)};
    activate();
    // onMouseUp leaves these flags set, so a new press has to clear them.
    closePressed = minimizePressed = maximizePressed = false;
    dragging = false;
    resizeModeX = resizeModeY = 0;

    const Point2I l = localPoint(event.point);
    if (!isexternal) {
        // The can-flags are tested along with the rectangles because a button that is off may
        // share its rectangle with the next one shown.
        if (canClose && inside(closeButtonRect, l.x, l.y)) {
            closePressed = true;
        } else if (canMaximize && inside(maximizeButtonRect, l.x, l.y)) {
            maximizePressed = true;
        } else if (canMinimize && inside(minimizeButtonRect, l.x, l.y)) {
            minimizePressed = true;
        } else if (l.y < dragBarHeight && event.clickCount >= 2 && event.clickCount % 2 == 0 && canMaximize) {
            // The second press of a double click; a triple click's third does not toggle back.
            toggleMaximize();
        } else if (!minimized) {
            if (canResize) chooseResizeEdges(l);
            // Edges take precedence over moving. With canMove off, a press on the title grabs
            // nothing and is offered to the children below.
            if (resizeModeX == 0 && resizeModeY == 0 && l.y < dragBarHeight) dragging = canMove;
        }
    }

    // Activation, a toggle or a child's handler may detach or move the window, so the parent is
    // told of the press only if it is still the same one.
    GuiControl* parentAtStart = parentControl;
    if (dragging || resizeModeX != 0 || resizeModeY != 0 || closePressed || minimizePressed ||
        maximizePressed) {
        mouseLock(event.pointerId);
    } else {
        // Nothing of the frame was grabbed, so the press goes to the control under the pointer.
        // The window itself is excluded, since it would call this method again.
        GuiControl* hit = findHitControl(event.point, -1, 0);
        if (hit && hit != this) hit->onMouseDown(event);
    }
    if (parentAtStart && parentAtStart == parentControl) parentControl->childMouseDown(event);
}

void GuiWindowCtrl::childMouseDown(const GuiEvent& event) {
    // A window nested in this one reports its press here through its own onMouseDown, so the outer
    // window comes forward as well.
    activate();
    GuiTextCtrl::childMouseDown(event);
}

void GuiWindowCtrl::onMouseDragged(const GuiEvent& event) {
    if (!parentControl || !getRoot()) return;
    if (closePressed || minimizePressed || maximizePressed) {
        // The button shows whether the pointer is still on it; nothing moves.
        repaint(false);
        return;
    }
    if (!dragging && resizeModeX == 0 && resizeModeY == 0) return;
    const Point2D p = parentControl->globalToClient({double(event.point.x), double(event.point.y)}, true);
    // Movement is measured from the press, not from the last event, so what a clamp cuts off does
    // not add up. A window at 50 pressed at 60 stands at 80 when the pointer is at 90.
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
        // Without clipMove the window may be dragged outside its parent.
        if (clipMove) {
            x = clampTo(x, 0, pw - w);
            y = clampTo(y, 0, ph - h);
        }
    } else {
        // Edges stay inside the parent whatever clipMove says.
        const EdgeSpan sx = dragEdge(resizeModeX, {s.x, s.width}, dx, m.x, pw, true, {x, w});
        const EdgeSpan sy = dragEdge(resizeModeY, {s.y, s.height}, dy, m.y, ph, true, {y, h});
        x = sx.pos;
        w = sx.size;
        y = sy.pos;
        h = sy.size;
    }
    repaint(true);
    resize({saturateInt32(x), saturateInt32(y)}, {saturateInt32(w), saturateInt32(h)});
}

void GuiWindowCtrl::onMouseUp(const GuiEvent& event) {
    // The pointer is let go before any action, because closing can take the window off its parent.
    // Nothing below touches the window after such an action.
    mouseUnlock();
    dragging = false;
    resizeModeX = resizeModeY = 0;
    if (!parentControl) return;
    // The pressed flags stay until the next press.
    if (closePressed) {
        const Point2I l = localPoint(event.point);
        // Sliding off the close button before letting go cancels the close.
        if (!inside(closeButtonRect, l.x, l.y)) return;
        // With closeQuery on, the window only raises the event and stays open; closing is left to
        // the script.
        if (closeQuery) {
            triggerEvent("onCloseQuery", "");
        } else {
            setVisible(false);
        }
    } else if (maximizePressed) {
        toggleMaximize();
    } else if (minimizePressed) {
        toggleMinimize();
    }
}

void GuiWindowCtrl::onMouseMove(const GuiEvent& event) {
    // A null root only suppresses the button hints; the base still receives the movement.
    GuiCanvas* root = editing || minimized || isexternal ? nullptr : getRootCanvas();
    if (root) {
        static const TString& kClose = *new TString("Close");
        static const TString& kMaximize = *new TString("Maximize");
        static const TString& kMinimize = *new TString("Minimize");
        const Point2I l = localPoint(event.point);
        const TString* tip = nullptr;
        if (canClose && inside(closeButtonRect, l.x, l.y)) {
            tip = &kClose;
        } else if (canMaximize && inside(maximizeButtonRect, l.x, l.y)) {
            tip = &kMaximize;
        } else if (canMinimize && inside(minimizeButtonRect, l.x, l.y)) {
            tip = &kMinimize;
        }
        if (tip) root->setHint(translateText(*tip), hinttime);
    }
    GuiTextCtrl::onMouseMove(event);
}

// --- keys and focus -----------------------------------------------------------------------------

bool GuiWindowCtrl::onKeyDown(const GuiEvent& event) {
    // A window that cannot take keys answers true, the same answer a handled key gets below.
    if (!visible || !active || !awake) return true;
    if (event.keyCode == kKeyTab && (event.modifiers & kControlPair) && parentControl) {
        // The activated window moves to the end, so repeated presses cycle through all.
        for (int i = 0; i < parentControl->childCount(); ++i) {
            // The search starts at the bottom of the stack. With A, B, C and C on top, the first
            // press raises A, giving B, C, A, and the next raises B. When there is no other
            // visible window the key goes on to the base.
            auto* window = dynamic_cast<GuiWindowCtrl*>(parentControl->childAt(i));
            if (window && window != this && window->visible) {
                window->activate();
                return true;
            }
        }
    }
    return GuiTextCtrl::onKeyDown(event);
}

bool GuiWindowCtrl::acceleratorKeyDown(const GuiEvent& event) {
    // Only the active window of a parent answers accelerators, so siblings that use the same key
    // do not both react.
    if (!awake || !visible || !parentControl || minimized || !isActiveWindow()) return false;
    return GuiTextCtrl::acceleratorKeyDown(event);
}

bool GuiWindowCtrl::acceleratorKeyUp(const GuiEvent& event) {
    if (!awake || !visible || !parentControl || minimized || !isActiveWindow()) return false;
    return GuiTextCtrl::acceleratorKeyUp(event);
}

GuiControl* GuiWindowCtrl::findFirstTabControl() {
    // A minimised window offers nothing to tab into, since its children are not shown.
    return minimized ? nullptr : GuiTextCtrl::findFirstTabControl();
}

void GuiWindowCtrl::restartTabSearch(bool forward) {
    // The searches' marker is shared with every control: a base search from nothing over this
    // window clears it and finds nothing, since nothing is passed.
    if (forward) {
        GuiTextCtrl::findNextTabControl(nullptr, true);
    } else {
        GuiTextCtrl::findPrevTabControl(nullptr, true);
    }
}

GuiControl* GuiWindowCtrl::findNextTabControl(GuiControl* from, bool start) {
    if (!awake || !visible || minimized || !parentControl) return nullptr;
    // Only the outermost call starts afresh; the calls to the children pass false so that the
    // marker survives from one child to the next.
    if (start) restartTabSearch(true);
    // Tab navigation stays inside the window that holds the focus.
    if (from != this && !isAncestorOf(from)) return nullptr;
    // The first control the children yield takes the focus. When none follows, the search wraps
    // round to the window's first tab control, and the result is null if it has none.
    for (int i = 0; i < childCount(); ++i) {
        GuiControl* child = childAt(i);
        GuiControl* found = child ? child->findNextTabControl(from, false) : nullptr;
        if (found) {
            setFirstResponder(found);
            return found;
        }
    }
    GuiControl* first = findFirstTabControl();
    if (first) setFirstResponder(first);
    return first;
}

GuiControl* GuiWindowCtrl::findPrevTabControl(GuiControl* from, bool start) {
    if (!awake || !visible || minimized) return nullptr;
    if (start) restartTabSearch(false);
    if (from != this && !isAncestorOf(from)) return nullptr;
    // The mirror of findNextTabControl: children are asked from last to first, and the search
    // wraps round to the last tab control.
    for (int i = childCount() - 1; i >= 0; --i) {
        GuiControl* child = childAt(i);
        GuiControl* found = child ? child->findPrevTabControl(from, false) : nullptr;
        if (found) {
            setFirstResponder(found);
            return found;
        }
    }
    GuiControl* last = findLastTabControl();
    if (last) setFirstResponder(last);
    return last;
}
