// GuiScrollCtrl: the container's layout, scrolling, input, hit routing, coordinates and the
// drawing of its children. The bars themselves are in GuiScrollBars.cpp.
#include "gui/controls/GuiScrollCtrl.h"

#include <algorithm>
#include <cstdint>

#include "base/Profiler.h"
#include "graphics/DrawOperations.h"
#include "gui/GuiControlProfile.h"

namespace {

// Keeps one scroll position in step with the size of the control and its children, and turns
// pointer, wheel and key input into changes of it. Adding a child, resizing the control or
// resizing a child leads to computeSizes, which settles the bars, viewExtent and contentOrigin
// before calcScrollRects and calcThumbs derive the bar geometry. Input ends in scrollTo, directly
// or through scrollByRegion, and is clamped against the extents the last layout left behind.
// Drawing and the coordinate conversions both shift the children by contentOrigin minus scrollPos,
// so a change to one needs the same change in the other.
constexpr int32_t kKeyPageUp = 33;
constexpr int32_t kKeyPageDown = 34;
// The wheel scrolls a page instead of lines while either of these modifier bits is held.
constexpr uint8_t kPageWheelModifiers = 0x4 | 0x8;

// 0 .. limit, where limit may be negative (content that fits): then 0.
int32_t clampScroll(int64_t wanted, int64_t content, int64_t view) {
    // The upper limit is applied first and 0 last, so a negative limit still yields 0. With
    // content 500 and view 200, a wanted 400 becomes 300; with content 100 and view 200, a wanted
    // 50 becomes -100 and then 0.
    return saturateInt32(std::max<int64_t>(std::min(wanted, content - view), 0));
}

}  // namespace

GuiScrollCtrl::GuiScrollCtrl(const TString& name) : GuiControl(name) {
    classTable = table();
    bounds.width = 200;
    bounds.height = 200;
    // Comes after both sizes are set, because the client bounds depend on them.
    updateClientBounds();
}

GuiScrollCtrl::~GuiScrollCtrl() = default;

// --- layout ------------------------------------------------------------------------------------

Point2I GuiScrollCtrl::getMinExtent() {
    // The content scrolls: the container never grows for its children.
    return minExtent;
}

bool GuiScrollCtrl::calcChildExtents() {
    // The union starts at the origin, so content left of or above 0 adds to the size but no
    // scroll position reaches it. Positions and extents are the scripts': 64 bits.
    int64_t left = 0, top = 0, right = 0, bottom = 0;
    for (int i = 0; i < childCount(); ++i) {
        GuiControl* child = childAt(i);
        // Hidden children take no room; with none visible the extent is (0, 0).
        if (!child || !child->visible) continue;
        const RectI& b = child->bounds;
        // A child at x -20 with width 100 gives left -20 and right 80, so an extent of 100. One at
        // x 30 with the same width gives 0 and 130: the gap before it counts.
        left = std::min<int64_t>(left, b.x);
        top = std::min<int64_t>(top, b.y);
        right = std::max<int64_t>(right, int64_t(b.x) + b.width);
        bottom = std::max<int64_t>(bottom, int64_t(b.y) + b.height);
    }
    contentExtent = {saturateInt32(right - left), saturateInt32(bottom - top)};
    return true;
}

// Without a profile the previous layout stays untouched. Otherwise the view is the control less
// border, margin and bars, and since a bar on one axis takes room from the other, the order of the
// tests below matters.
void GuiScrollCtrl::computeSizes() {
    GuiControlProfile* profile = getProfile();
    if (!profile) return;
    const int64_t bt = profile->borderThickness;
    contentOrigin = {saturateInt32(bt + childMargin.x), saturateInt32(bt + childMargin.y)};
    int64_t viewX = int64_t(bounds.width) - 2 * int64_t(childMargin.x) - 2 * bt;
    int64_t viewY = int64_t(bounds.height) - 2 * int64_t(childMargin.y) - 2 * bt;
    // Dynamic bars start hidden in each pass and must qualify again, which is how they vanish once
    // the content shrinks.
    hasVScrollBar = vScrollBarMode == kAlwaysOn;
    hasHScrollBar = hScrollBarMode == kAlwaysOn;
    hBarEnabled = false;
    vBarEnabled = false;
    repaint(false);
    if (calcChildExtents()) {
        const int64_t t = scrollBarThickness;
        if (hasVScrollBar) viewX -= t;
        if (hasHScrollBar) viewY -= t;
        // Example with both bars dynamic, a view of 200 by 200, thickness 17 and content of 190 by
        // 210: the width fits here, the height does not, so the vertical bar cuts the width to
        // 183. That is less than 190, so the horizontal bar follows and the height also becomes
        // 183.
        if (viewX < contentExtent.x && hScrollBarMode == kDynamic) {
            hasHScrollBar = true;
            viewY -= t;
        }
        // This test already sees the height lost to a horizontal bar, so only the opposite effect
        // needs the second look inside.
        if (viewY < contentExtent.y && vScrollBarMode == kDynamic) {
            hasVScrollBar = true;
            viewX -= t;
            // The vertical bar may have made the content too wide for the view.
            if (viewX < contentExtent.x && !hasHScrollBar && hScrollBarMode == kDynamic) {
                hasHScrollBar = true;
                viewY -= t;
            }
        }
        viewExtent = {saturateInt32(viewX), saturateInt32(viewY)};
        // An axis whose content fits keeps this 0, so its old scroll position is dropped.
        Point2I next{0, 0};
        // Enabled is separate from shown: an always-on bar over fitting content is shown but
        // disabled, while an always-off bar over larger content is hidden but enabled, so keys can
        // still scroll that axis.
        if (viewExtent.x < contentExtent.x) {
            hBarEnabled = true;
            next.x = clampScroll(scrollPos.x, contentExtent.x, viewExtent.x);
        }
        if (viewExtent.y < contentExtent.y) {
            vBarEnabled = true;
            next.y = clampScroll(scrollPos.y, contentExtent.y, viewExtent.y);
        }
        if (next.x != scrollPos.x || next.y != scrollPos.y) {
            // Raised before scrollPos is replaced, because the last two arguments are the change
            // against the old position: going from 120 to 80 sends 80 and -40.
            triggerEvent("onScrolled", "iiii", next.x, next.y, saturateInt32(int64_t(next.x) - scrollPos.x),
                         saturateInt32(int64_t(next.y) - scrollPos.y));
            scrollPos = next;
        }
    } else {
        // Reached only when an override of calcChildExtents returns false. The view then gives up
        // no room to bars and the scroll position is not clamped.
        viewExtent = {saturateInt32(viewX), saturateInt32(viewY)};
    }
    // The rectangles come first because the thumbs are worked out from the tracks.
    calcScrollRects();
    calcThumbs();
}

// Measures from lastExtent, not bounds, and takes the bar off only if the last layout showed it.
// Width 200, border 1, margin 2 and a shown bar of 17 give 200 - 2 - 4 - 17 = 177.
int32_t GuiScrollCtrl::getInnerWidth() {
    GuiControlProfile* profile = getProfile();
    if (!profile) return 0;
    return saturateInt32(int64_t(lastExtent.x) - 2 * int64_t(profile->borderThickness) -
                         2 * int64_t(childMargin.x) - (hasVScrollBar ? scrollBarThickness : 0));
}

int32_t GuiScrollCtrl::getInnerHeight() {
    GuiControlProfile* profile = getProfile();
    if (!profile) return 0;
    return saturateInt32(int64_t(lastExtent.y) - 2 * int64_t(profile->borderThickness) -
                         2 * int64_t(childMargin.y) - (hasHScrollBar ? scrollBarThickness : 0));
}

// Covers both sides of each axis but not the bars; a caller sizing the control around its content
// has to allow for those separately.
Point2I GuiScrollCtrl::getFrameSize() {
    GuiControlProfile* profile = getProfile();
    if (!profile) return {0, 0};
    const int64_t bt = profile->borderThickness;
    return {saturateInt32(2 * (bt + childMargin.x)), saturateInt32(2 * (bt + childMargin.y))};
}

void GuiScrollCtrl::setOpaque(bool opaque) {
    GuiControlProfile* profile = getProfile();
    if (!profile) return;
    // Border 5 counts as opaque even when the flag is off.
    const bool isOpaque = profile->opaque || profile->border == 5;
    if (opaque == isOpaque) return;
    // The change goes to the control's own copy, so other controls using the shared profile keep
    // their look.
    setUseOwnProfile(true);
    if (!ownProfile) return;
    ownProfile->opaque = opaque;
    // A remaining border of 5 would make the next call still see the control as opaque.
    if (!opaque) ownProfile->border = 0;
}

// --- scrolling ---------------------------------------------------------------------------------

void GuiScrollCtrl::scrollTo(int32_t x, int32_t y) {
    if (childCount() == 0) return;
    repaint(false);
    // Clamping uses the extents of the last computeSizes, so callers may pass INT32_MAX to mean
    // the end of the content.
    const Point2I next{clampScroll(x, contentExtent.x, viewExtent.x),
                       clampScroll(y, contentExtent.y, viewExtent.y)};
    // Compared after clamping: a request beyond the end raises no event when the content is
    // already there.
    if (next.x != scrollPos.x || next.y != scrollPos.y) {
        triggerEvent("onScrolled", "iiii", next.x, next.y, saturateInt32(int64_t(next.x) - scrollPos.x),
                     saturateInt32(int64_t(next.y) - scrollPos.y));
        scrollPos = next;
    }
    // Runs even if the position did not change, so a newly set constantThumbHeight is picked up
    // here too.
    calcThumbs();
}

// The sum is made in 64 bits and saturated, so a huge delta stops at the content's edge instead of
// wrapping to the other side.
void GuiScrollCtrl::scrollDelta(int32_t dx, int32_t dy) {
    scrollTo(saturateInt32(int64_t(scrollPos.x) + dx), saturateInt32(int64_t(scrollPos.y) + dy));
}

// Thumb codes and kNoRegion match no case in either switch, so callers can pass any hit result
// without checking it first.
void GuiScrollCtrl::scrollByRegion(int32_t region) {
    repaint(false);
    if (childCount() == 0) return;
    int lineY = 10, lineX = 30;
    // Only the first child is asked for its line sizes; the values above stand if that slot is
    // null.
    if (GuiControl* first = childAt(0)) first->getScrollLineSizes(lineY, lineX);
    // A page is one line short of the view, so a line of context stays visible: a view of 180 with
    // lines of 20 moves 160. If a line is as large as the view or larger, the step is 1, never 0
    // or backwards.
    const int64_t pageY = lineY < viewExtent.y ? int64_t(viewExtent.y) - lineY : 1;
    const int64_t pageX = lineX < viewExtent.x ? int64_t(viewExtent.x) - lineX : 1;
    // With lines of 10 and the default of 6 lines, one wheel step moves 60.
    const int64_t wheel = int64_t(lineY) * wheelScrollLines;
    if (vBarEnabled) {
        int64_t step = 0;
        bool vertical = true;
        switch (region) {
            case kUpArrow:
                step = -int64_t(lineY);
                break;
            case kDownArrow:
                step = lineY;
                break;
            case kPageUp:
                step = -pageY;
                break;
            case kPageDown:
                step = pageY;
                break;
            case kWheelUp:
                step = -wheel;
                break;
            case kWheelDown:
                step = wheel;
                break;
            default:
                // A horizontal code leaves scrollTo uncalled here, and the second switch handles
                // it.
                vertical = false;
                break;
        }
        if (vertical) scrollTo(scrollPos.x, saturateInt32(int64_t(scrollPos.y) + step));
    }
    // The wheel codes have no case on this axis, so the wheel moves the content vertically only.
    if (hBarEnabled) {
        int64_t step = 0;
        bool horizontal = true;
        switch (region) {
            case kLeftArrow:
                step = -int64_t(lineX);
                break;
            case kRightArrow:
                step = lineX;
                break;
            case kPageLeft:
                step = -pageX;
                break;
            case kPageRight:
                step = pageX;
                break;
            default:
                horizontal = false;
                break;
        }
        if (horizontal) scrollTo(saturateInt32(int64_t(scrollPos.x) + step), scrollPos.y);
    }
}

void GuiScrollCtrl::scrollRectVisible(RectI& rect) {
    // Cutting the rectangle to the view keeps its left and top edges in sight. At position 100
    // with a view of 50, a rectangle from 100 with size 80 would otherwise move the view by 30 and
    // hide its own start.
    rect.width = std::min(rect.width, viewExtent.x);
    rect.height = std::min(rect.height, viewExtent.y);
    // The signed move for one axis. At position 100 with a view of 50, a start of 90 gives -10, a
    // start of 140 with size 20 ends at 160 and gives 10, and a rectangle already inside gives 0.
    auto delta = [](int64_t start, int64_t size, int64_t pos, int64_t view) -> int64_t {
        if (start < pos) return start - pos;
        const int64_t beyond = (start + size) - (pos + view);
        return beyond > 0 ? beyond : 0;
    };
    const int64_t dx = delta(rect.x, rect.width, scrollPos.x, viewExtent.x);
    const int64_t dy = delta(rect.y, rect.height, scrollPos.y, viewExtent.y);
    if (dx != 0 || dy != 0) scrollTo(saturateInt32(scrollPos.x + dx), saturateInt32(scrollPos.y + dy));
}

// --- tree and lifecycle ----------------------------------------------------------------------

bool GuiScrollCtrl::addObject(GuiControl* child) {
    // getInnerWidth and getInnerHeight read lastExtent, so it is refreshed before the base class
    // takes the child in.
    lastExtent = getExtent();
    if (!GuiControl::addObject(child)) return false;
    // Must follow the base call, since the layout walks the child list; a refused child leaves the
    // layout alone.
    computeSizes();
    return true;
}

void GuiScrollCtrl::resize(Point2I position, Point2I extent) {
    // Set before the base call, so a child that asks for the inner size during the resize gets the
    // new one. computeSizes has to come after it, because it works from bounds.
    lastExtent = extent;
    GuiControl::resize(position, extent);
    computeSizes();
}

void GuiScrollCtrl::childResized(GuiControl* child) {
    (void)child;
    // Any child can be the one that sets the extent of the union, so the whole layout is redone
    // whichever child changed.
    computeSizes();
}

bool GuiScrollCtrl::onWake() {
    if (!GuiControl::onWake()) return false;
    lastExtent = getExtent();
    // Reset on each wake before updateSkinMetrics, so sizes from an earlier skin do not linger.
    minThumbSize = 12;
    scrollBarThickness = 17;
    arrowButtonLength = 17;
    updateSkinMetrics();
    return true;
}

void GuiScrollCtrl::onPreRender() {
    GuiControl::onPreRender();
    // With a style in effect the profile's bitmap does not supply the bars, so a change of it is
    // of no interest.
    if (getStyle()) return;
    GuiControlProfile* profile = getProfile();
    // Compared in place: this runs every frame.
    if (profile && !(profile->bitmap == skinImageName)) updateSkinMetrics();
}

bool GuiScrollCtrl::onFileDownloaded(const TString& fileName) {
    bool changed = GuiControl::onFileDownloaded(fileName);
    // Only the bars' own image concerns the container; any other file refreshes nothing here.
    if (!skinImageName.isEmpty() && fileName == skinImageName) {
        updateSkinMetrics();
        repaint(false);
        changed = true;
    }
    return changed;
}

bool GuiScrollCtrl::forceClipping() {
    // Scrolled content can reach past any edge of the control, so it has to be cut whatever the
    // other settings are.
    return true;
}

// --- coordinates -------------------------------------------------------------------------------

Point2D GuiScrollCtrl::clientToGlobal(Point2D p, bool applyScale, bool scaleInsideRenderRootOnly) {
    // The content shift is applied first, then the base conversion. With an origin of 3 and a
    // scroll position of 50, content x 60 becomes 13 in the control's own space.
    const Point2D shifted{p.x + contentOrigin.x - scrollPos.x, p.y + contentOrigin.y - scrollPos.y};
    return GuiControl::clientToGlobal(shifted, applyScale, scaleInsideRenderRootOnly);
}

Point2D GuiScrollCtrl::globalToClient(Point2D p, bool applyScale) {
    const Point2D client = GuiControl::globalToClient(p, applyScale);
    // The exact reverse, with the shift undone last: 13 + 50 - 3 = 60.
    return {client.x + scrollPos.x - contentOrigin.x, client.y + scrollPos.y - contentOrigin.y};
}

// --- hit routing -------------------------------------------------------------------------------

GuiControl* GuiScrollCtrl::findHitControl(Point2I point, int layer, int tolerance) {
    if (!visible || !awake || !active) return nullptr;
    if (GuiControlProfile* profile = getProfile()) {
        // Local coordinates without the scroll shift, because the bars stay put while the content
        // moves.
        const Point2D l = globalToLocal({double(point.x), double(point.y)}, true);
        const double bt = profile->borderThickness;
        // The bars, widened towards the content by the tolerance, are the container's.
        const double right =
            double(bounds.width) - bt - (hasVScrollBar ? double(scrollBarThickness) + tolerance : 0.0);
        const double bottom =
            double(bounds.height) - bt - (hasHScrollBar ? double(scrollBarThickness) + tolerance : 0.0);
        // With width 200, border 1, a bar of 17 and a tolerance of 32, right is 150, so x 150 and
        // beyond belongs to the container. The border does too.
        if (l.x < bt || l.y < bt || l.x >= right || l.y >= bottom) return this;
    }
    // With several children no single one stands for the content, so the base search decides.
    if (childCount() == 1) {
        GuiControl* content = childAt(0);
        if (content && content->visible) {
            // The content takes presses and drags as a whole, but for descendants that take
            // input of their own.
            GuiControl* hit = content->findHitControl(point, -1, tolerance);
            GuiControlProfile* hitProfile = hit ? hit->getProfile() : nullptr;
            // A miss, or a hit whose profile is not modal, falls through to the content itself.
            if (hitProfile && hitProfile->modal) return hit;
            return content;
        }
    }
    return GuiControl::findHitControl(point, layer, tolerance);
}

// --- pointer and keys ----------------------------------------------------------------------------

namespace {

// Gives the space the bar rectangles are in: relative to the control and without the scroll shift.
Point2I localPoint(GuiControl* control, const GuiEvent& event) {
    const Point2D l = control->globalToLocal({double(event.point.x), double(event.point.y)}, true);
    return {truncateToInt32(l.x), truncateToInt32(l.y)};
}

// Both ends are inclusive, hence the -1: x 183, width 17 and grow 17 accept 166 to 216.
bool insideGrown(Point2I p, const RectI& r, int64_t grow) {
    return p.x >= int64_t(r.x) - grow && p.x <= int64_t(r.x) + r.width + grow - 1 &&
           p.y >= int64_t(r.y) - grow && p.y <= int64_t(r.y) + r.height + grow - 1;
}

}  // namespace

void GuiScrollCtrl::onMouseDown(const GuiEvent& event) {
    if (editing) {
        GuiControl::onMouseDown(event);
        return;
    }
    // Locked until onMouseUp, so a thumb drag goes on when the pointer leaves the control.
    mouseLock(event.pointerId);
    makeFirstResponder();
    repaint(false);
    const Point2I p = localPoint(this, event);
    pressedRegion = findHitRegion(p, kHitTolerance);
    pointerOnPressedRegion = true;
    // One step per press: there is no repeat while the pointer stays down.
    scrollByRegion(pressedRegion);
    // A press on a thumb takes no step; it records the position to return to and where on the
    // thumb the pointer sits.
    if (pressedRegion == kVertThumb) {
        dragStartScroll = scrollPos;
        // Pressed at y 60 on a thumb at 45, the offset is 15; a drag to 80 then puts the thumb's
        // top at 65 and it does not jump to the pointer.
        thumbGrabOffset = saturateInt32(int64_t(p.y) - vThumbPos);
    } else if (pressedRegion == kHorzThumb) {
        dragStartScroll = scrollPos;
        thumbGrabOffset = saturateInt32(int64_t(p.x) - hThumbPos);
    }
    if (parentControl) parentControl->childMouseDown(event);
}

void GuiScrollCtrl::onMouseDragged(const GuiEvent& event) {
    if (editing) {
        GuiControl::onMouseDragged(event);
        return;
    }
    const Point2I p = localPoint(this, event);
    repaint(false);
    // The pointer may stray one bar thickness from the track on each side before the drag is
    // undone.
    const int64_t grow = scrollBarThickness;
    if (pressedRegion == kVertThumb) {
        if (!insideGrown(p, vTrackRect, grow)) {
            // Too far from the track: the content goes back to where the thumb was grabbed.
            scrollTo(dragStartScroll.x, dragStartScroll.y);
            return;
        }
        const int64_t top = int64_t(p.y) - thumbGrabOffset;
        const int64_t room = int64_t(vTrackRect.height) - vThumbSize;
        // A thumb that fills (or overflows) its track has nowhere to go.
        if (top == vThumbPos || room <= 0) return;
        // Maps the thumb's travel onto the scroll range. With a track at 17, height 166, thumb 66,
        // content 500 and view 200, room is 100, and a top of 67 gives 50 * 300 / 100 = 150.
        // Positions past the track's ends are clamped by scrollTo.
        const int64_t y = (top - vTrackRect.y) * (int64_t(contentExtent.y) - viewExtent.y) / room;
        scrollTo(dragStartScroll.x, saturateInt32(y));
    } else if (pressedRegion == kHorzThumb) {
        if (!insideGrown(p, hTrackRect, grow)) {
            scrollTo(dragStartScroll.x, dragStartScroll.y);
            return;
        }
        const int64_t left = int64_t(p.x) - thumbGrabOffset;
        const int64_t room = int64_t(hTrackRect.width) - hThumbSize;
        if (left == hThumbPos || room <= 0) return;
        const int64_t x = (left - hTrackRect.x) * (int64_t(contentExtent.x) - viewExtent.x) / room;
        scrollTo(saturateInt32(x), dragStartScroll.y);
    } else {
        // Arrows and page areas do not scroll on a drag; this only tracks whether the pointer is
        // still on the region first pressed.
        pointerOnPressedRegion = findHitRegion(p, kHitTolerance) == pressedRegion;
    }
}

void GuiScrollCtrl::onMouseUp(const GuiEvent& event) {
    if (editing) {
        GuiControl::onMouseUp(event);
        return;
    }
    mouseUnlock();
    repaint(false);
    // Clearing the region ends the thumb drag, as onMouseDragged chooses its branch by it.
    pressedRegion = kNoRegion;
    pointerOnPressedRegion = false;
}

namespace {

bool wheel(GuiScrollCtrl* c, const GuiEvent& event, int32_t lines, int32_t page) {
    if (!c->awake || !c->visible) return false;
    c->scrollByRegion((event.modifiers & kPageWheelModifiers) != 0 ? page : lines);
    // Hover states follow the content that moved under the pointer.
    for (int i = 0; i < c->childCount(); ++i) {
        if (GuiControl* child = c->childAt(i)) child->onMouseMove(event);
    }
    // Handled even if the content fits or is already at its end.
    return true;
}

}  // namespace

bool GuiScrollCtrl::onMouseWheelUp(const GuiEvent& event) {
    if (editing) return GuiControl::onMouseWheelUp(event);
    return wheel(this, event, kWheelUp, kPageUp);
}

bool GuiScrollCtrl::onMouseWheelDown(const GuiEvent& event) {
    if (editing) return GuiControl::onMouseWheelDown(event);
    return wheel(this, event, kWheelDown, kPageDown);
}

bool GuiScrollCtrl::onKeyDown(const GuiEvent& event) {
    // With the setting off, no key scrolls the container and all go to the base class.
    if (!willFirstRespond) return GuiControl::onKeyDown(event);
    switch (event.keyCode) {
        case kKeyPageUp:
            scrollByRegion(kPageUp);
            return true;
        case kKeyPageDown:
            scrollByRegion(kPageDown);
            return true;
        case kKeyEnd:
            // The vertical position is clamped to the content's end; the horizontal one goes back
            // to 0.
            scrollTo(0, INT32_MAX);
            return true;
        case kKeyHome:
            scrollTo(0, 0);
            return true;
        case kKeyLeft:
            // Arrow keys act like one press on a bar's arrow: they move nothing on an axis that is
            // not enabled, yet the key still counts as handled.
            scrollByRegion(kLeftArrow);
            return true;
        case kKeyUp:
            scrollByRegion(kUpArrow);
            return true;
        case kKeyRight:
            scrollByRegion(kRightArrow);
            return true;
        case kKeyDown:
            scrollByRegion(kDownArrow);
            return true;
        default:
            return GuiControl::onKeyDown(event);
    }
}

// --- drawing -------------------------------------------------------------------------------------

void GuiScrollCtrl::onRender(Point2I offset) {
    PROFILE_SECTION("Draw_ScrollCtrl");
    const RectI screen{offset.x, offset.y, bounds.width, bounds.height};
    if (getStyle()) {
        renderWithStyle(screen);
    } else {
        renderWithProfile(offset);
    }
    // Read before the clip is narrowed to the content area, so it can be put back after the
    // children.
    const RectD found = Draw_GetClip();
    if (!Draw_ClipInside(found, double(offset.x) + contentOrigin.x, double(offset.y) + contentOrigin.y,
                         viewExtent.x, viewExtent.y))
        return;
    renderChildControls(offset);
    // Siblings drawn after the container must not be cut to its content area.
    Draw_Clip(found.x, found.y, found.width, found.height);
}

void GuiScrollCtrl::renderChildControls(Point2I offset) {
    // The children in content space, shifted by the scroll position, within the content area.
    const int64_t viewX = int64_t(offset.x) + clientBounds.x + contentOrigin.x;
    const int64_t viewY = int64_t(offset.y) + clientBounds.y + contentOrigin.y;
    // The scroll position moves the children but not the clip. With the view's corner at 103 and a
    // scroll position of 50, the children start at 53 and are cut at 103.
    renderChildrenAt(viewX - scrollPos.x, viewY - scrollPos.y,
                     {double(viewX), double(viewY), double(viewExtent.x), double(viewExtent.y)});
}
