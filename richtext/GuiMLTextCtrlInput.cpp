// GuiMLTextCtrl's touches (cursor, selection, links, tag presses, drag scrolling, image hints),
// its copy keys and copying to the clipboard.
#include <cmath>
#include <cstring>

#include "base/hooks.h"
#include "graphics/TWindow.h"
#include "gui/GuiCanvas.h"
#include "gui/controls/GuiScrollCtrl.h"
#include "richtext/GuiMLTextCtrl.h"
#include "richtext/MarkupFilter.h"
#include "richtext/THTMLLayout.h"

namespace {

// A release this close to its press is a tap: it drops the selection.
constexpr double kTapDistance = 3.0;

// The upper bound is length itself, not length - 1, because a cursor may stand behind the last
// byte. With length 10, -1 gives 0 and 14 gives 10.
int32_t clampedPosition(int position, int32_t length) {
    return position < 0 ? 0 : (position > length ? length : position);
}

// Only web pages are handed to the platform's opener; anything else a markup author writes
// (files, scripts, other schemes) is left to the "onURL" catchers.
bool isWebTarget(const TString& target) {
    return target.startsWithNoCase("http://") || target.startsWithNoCase("https://");
}

}  // namespace

Point2I GuiMLTextCtrl::layoutPoint(const GuiEvent& event) {
    const Point2D local = globalToLocal({double(event.point.x), double(event.point.y)}, true);
    return {truncateToInt32(local.x), truncateToInt32(local.y)};
}

// Both lookups run and the box comes second, so its link replaces the item's. The search can
// reflow a changed layout, which drops pressedLink, so callers must read pressedLink again
// afterwards.
THTMLLink* GuiMLTextCtrl::linkAt(Point2I point) {
    THTMLLink* link = nullptr;
    if (THTMLItem* item = layout->findItemAt(point); item && item->link) link = item->link;
    if (THTMLBox* box = layout->findBoxAt(point); box && box->link) link = box->link;
    return link;
}

void GuiMLTextCtrl::onMouseDown(const GuiEvent& event) {
    if (!active) return;
    if (editing) {
        GuiControl::onMouseDown(event);
        makeFirstResponder();
        return;
    }
    // Cleared before the hit test, so a press beside a link, or in an editable control, leaves
    // null here and the following drag selects text.
    layout->pressedLink = nullptr;
    const Point2I point = layoutPoint(event);
    if (!editable) {
        THTMLLink* link = linkAt(point);
        layout->pressedLink = link;
        if (link) link->highlighted = true;
        if (THTMLBox* box = layout->findBoxAt(point); box && !box->id.isEmpty()) {
            // The id is copied because a script that catches the event may change the text, and
            // the box may not outlive that.
            const TString id = box->id;
            triggerEvent("onSelectTag", "s", id.text());
        }
    }
    makeFirstResponder();
    // From here on only this pointer's drags and its release are acted on; the handlers below test
    // the lock.
    mouseLock(event.pointerId);
    hasSelection = false;
    selAnchor = clampedPosition(layout->getTextPosAt(point), bufferLength);
    // Kept in canvas coordinates, as onMouseUp measures the finger's travel, which scrolling of
    // the text must not change.
    pressPoint = event.point;
    goalXValid = false;
    repaint(false);
    if (GuiControl* parent = getParent()) parent->childMouseDown(event);
}

void GuiMLTextCtrl::onMouseDragged(const GuiEvent& event) {
    if (!active) return;
    if (editing) {
        GuiControl::onMouseDragged(event);
        return;
    }
    // A second finger, or a drag whose press went elsewhere, does not hold the lock and must not
    // move the selection.
    if (!isMouseLocked(event.pointerId)) return;
    if (layout->pressedLink) {
        // The search first: it reflows a layout changed since the press, which drops the link.
        THTMLLink* under = linkAt(layoutPoint(event));
        // Sliding off the link clears the highlight and sliding back restores it. onMouseUp
        // follows the link only while it is highlighted.
        if (THTMLLink* pressed = layout->pressedLink) pressed->highlighted = under == pressed;
        repaint(false);
        return;
    }
    // A drag beyond the scroll control's edge scrolls one step per event. The first matching side
    // wins, horizontal before vertical: in a 200 by 100 view the point (210, 120) scrolls right,
    // not down. Inside the view region stays -1.
    if (GuiScrollCtrl* scroll = scrollParent()) {
        const Point2D at = scroll->globalToLocal({double(event.point.x), double(event.point.y)}, true);
        int32_t region = -1;
        if (at.x >= scroll->bounds.width) {
            region = GuiScrollCtrl::kRightArrow;
        } else if (at.x < 0) {
            region = GuiScrollCtrl::kLeftArrow;
        } else if (at.y >= scroll->bounds.height) {
            region = GuiScrollCtrl::kDownArrow;
        } else if (at.y < 0) {
            region = GuiScrollCtrl::kUpArrow;
        }
        if (region >= 0) scroll->scrollByRegion(region);
    }
    // After the scroll: the text now under the finger.
    selAnchor = clampedPosition(selAnchor, bufferLength);  // a text set since the press may be shorter
    const int32_t position = clampedPosition(layout->getTextPosAt(layoutPoint(event)), bufferLength);
    // Being back on the anchor counts as no selection, so a drag leaves selStart below selEnd
    // whenever hasSelection is set.
    if (position == selAnchor) {
        hasSelection = false;
    } else {
        hasSelection = true;
        // The range is stored in ascending order and the cursor stays at the finger's end: anchor
        // 12 and position 5 select 5 to 12 with the cursor at 5.
        selStart = position < selAnchor ? position : selAnchor;
        selEnd = position < selAnchor ? selAnchor : position;
    }
    cursorPos = position;
    cursorMoved = true;
    repaint(false);
}

void GuiMLTextCtrl::onMouseUp(const GuiEvent& event) {
    if (!active) return;
    if (editing) {
        GuiControl::onMouseUp(event);
        return;
    }
    if (!isMouseLocked(event.pointerId)) {
        layout->pressedLink = nullptr;
        return;
    }
    mouseUnlock();
    const Point2I point = layoutPoint(event);
    if (layout->pressedLink) {
        // As on a drag: a text changed under the finger has dropped the link, and nothing follows.
        THTMLLink* under = linkAt(point);
        THTMLLink* pressed = layout->pressedLink;
        layout->pressedLink = nullptr;
        TString target;
        bool follow = false;
        // A link is followed only when the release lands on the link that was pressed and it is
        // still highlighted and attached to a layout.
        if (pressed && under == pressed && pressed->highlighted && pressed->layout) {
            pressed->highlighted = false;
            const THTMLLayout* owner = pressed->layout;
            // The address is stored as a range into the text of the link's own layout. A range
            // outside that text leaves href empty, and the event is still raised.
            const int64_t start = pressed->hrefStart, length = pressed->hrefLength;
            TString href;
            if (owner->text && start >= 0 && length > 0 && start + length <= owner->textLength) {
                href = TString(owner->text + start, int(length));
            }
            target = owner->resolveImageURL(href, false);
            follow = true;
        }
        repaint(false);
        // The link's records are not touched after this: a catcher may change the text.
        if (!follow) return;
        // Scripts get the event whether htmlLinks is set or not. Built-in handling comes second
        // and works on the local target: a leading '#' scrolls within this text, a web address is
        // opened outside.
        triggerEvent("onURL", "s", target.text());
        if (htmlLinks) {
            if (target.length() > 0 && target.text()[0] == '#') {
                scrollToTag(target);
            } else if (isWebTarget(target)) {
                hostProgram().openURL(target, false);
            }
        }
        return;
    }
    // Straight-line distance in canvas units: a move of (2, 2) is about 2.83 and still a tap,
    // while (3, 0) is not below 3.0 and keeps the selection.
    const double dx = double(event.point.x) - pressPoint.x, dy = double(event.point.y) - pressPoint.y;
    if (std::sqrt(dx * dx + dy * dy) < kTapDistance) hasSelection = false;
    cursorPos = clampedPosition(layout->getTextPosAt(point), bufferLength);
    cursorMoved = true;
    goalXValid = false;
    repaint(false);
}

void GuiMLTextCtrl::onRightMouseDown(const GuiEvent& event) {
    if (!active || editing) return;
    // A right press also cancels a link press in progress, so the later release of the first
    // button no longer follows it.
    layout->pressedLink = nullptr;
    if (editable) return;
    if (THTMLBox* box = layout->findBoxAt(layoutPoint(event)); box && !box->id.isEmpty()) {
        const TString id = box->id;
        triggerEvent("onRightSelectTag", "s", id.text());
    }
}

void GuiMLTextCtrl::onMouseMove(const GuiEvent& event) {
    if (editing) {
        GuiControl::onMouseMove(event);
        return;
    }
    THTMLBox* box = layout->findBoxAt(layoutPoint(event));
    if (!box || box->alt.isEmpty()) return;
    if (GuiCanvas* canvas = getRootCanvas()) {
        showHint = false;
        canvas->setHint(box->alt, hinttime);
    }
}

// --- keys and the clipboard -----------------------------------------------------------------------

bool GuiMLTextCtrl::onKeyDown(const GuiEvent& event) {
    return viewKeyDown(event);
}

bool GuiMLTextCtrl::viewKeyDown(const GuiEvent& event) {
    const bool control = (event.modifiers & 0x0C) != 0;
    const bool copyKey = (control && (event.keyCode == 45 || event.keyCode == 67)) ||
                         (!control && event.keyCode == 67 && (event.modifiers & 0xC0) != 0);
    if (!copyKey) return GuiControl::onKeyDown(event);
    if (hasSelection) {
        // The key counts as handled even without a selection, so a copy key does not reach the
        // parent.
        copySelection(selStart, selEnd);
        repaint(false);
    }
    return true;
}

void GuiMLTextCtrl::copySelection(int32_t start, int32_t end) {
    // The unsigned casts fold the negative cases into the range test: -1 becomes 4294967295 and
    // fails it. What passes has 0 <= start < end <= bufferLength, so count is positive.
    const auto s = uint32_t(start), e = uint32_t(end), length = uint32_t(bufferLength);
    if (!(s < length && s < e && e <= length)) return;
    TWindow* window = mainWindow();
    if (!window) return;
    const char* from = getBuffer() + start;
    const int count = end - start;
    if (editable || layout->syntaxHighlighting) {
        window->setClipboard(TString(from, count));
    } else {
        window->setClipboard(richtext::filterText(from, count, false, true));
    }
}
