// GuiTabCtrl: the tabs, the selection, scrolling, layout, hit tests, icons and input.
#include "gui/shell/GuiTabCtrl.h"

#include <algorithm>
#include <cmath>

#include "display/TDrawingPanel.h"
#include "graphics/ImageCache.h"
#include "gui/GuiCanvas.h"
#include "gui/GuiControlProfile.h"
#include "gui/TGUIStyle.h"
#include "gui/controls/IconPanel.h"
#include "script/TKelnoListArrayVar.h"
#include "script/hooks.h"

namespace {

// Runs a strip of tabs held in rows: scripts insert, remove and select them, and hear of it
// through events such as onSelect and onDeselect. Mouse, keyboard and script selection all end in
// selectRow, which raises those events and scrolls the chosen tab into view. layoutTabs turns the
// strip's width into scrolling, tabAreaWidth, the arrow widths and maxvisibletabs. Hit tests,
// paging and icon repainting read these stored values, so they are only as fresh as the last
// layout. Every tab entry is pinned on insertion and must leave through releaseTab.
constexpr int32_t kKeyPageUp = 33;
constexpr int32_t kKeyPageDown = 34;

}  // namespace

// --- GuiTabCtrlEntry -----------------------------------------------------------------------------

GuiTabCtrlEntry::GuiTabCtrlEntry() : TKelnoVar(TString()) {
    objectKind = objectNative;
    valueKind = valueObject;
    classTable.initialise(table());
}

TDrawingPanel* GuiTabCtrlEntry::getIcon() const {
    return iconPanelOf(iconPanel);
}

// A newly made panel counts its changes afresh, so the mark kept from an earlier panel is dropped
// and onPreRender treats the icon as not yet drawn.
void GuiTabCtrlEntry::setIconSize(int width, int height) {
    if (sizeIconPanel(this, iconPanel, width, height) == IconPanelChange::made) iconChangeSeen = kIconUnseen;
}

// --- the strip -----------------------------------------------------------------------------------

GuiTabCtrl::GuiTabCtrl(const TString& name) : GuiControl(name) {
    objectKind = objectNative;
    valueKind = valueObject;
    classTable = table();
    // Scripts read the tabs as the list itself; only the strip's operations change it.
    if (variables) ownVariables()->add(new TKelnoListArrayVar("rows", &rows));
    // Tabs are small targets: the canvas prefers the strip among controls within a touch's reach.
    areaclickpriority = 2;
}

// The tabs go without selection events, unlike in clearTabs, which ends in selectRow.
GuiTabCtrl::~GuiTabCtrl() {
    // The "rows" variable goes later with the variables and lets go of the list untouched.
    for (int i = rows.count() - 1; i >= 0; --i) releaseTab(getTab(i));
    rows.clear();
}

TKelnoVar* createGuiTabCtrl(const TString& name) {
    return new GuiTabCtrl(name);
}

// Undoes the pin taken in insertTab and hands the entry back to the script machine. The caller
// must not use the entry afterwards, and has to take its pointer out of rows itself.
void GuiTabCtrl::releaseTab(GuiTabCtrlEntry* entry) {
    if (!entry) return;
    entry->unpin();
    machineServices().releaseVar(entry);
}

GuiTabCtrlEntry* GuiTabCtrl::insertTab(int32_t id, const TString& text, int index) {
    auto* entry = new GuiTabCtrlEntry();
    // Held by the strip alone: pinned so the collector leaves it to the strip.
    entry->pin();
    entry->text = text;
    entry->id = id;
    // A new tab has no icon to take away.
    if (iconWidth > 0 && iconHeight > 0) entry->setIconSize(iconWidth, iconHeight);
    // An index equal to the count still inserts, at the end; a negative or larger one appends. In
    // neither case does the new tab become selected.
    if (index >= 0 && index <= rows.count()) {
        rows.insert(index, entry);
        // The selected tab moved right by one; the selection goes with it, without events.
        if (selectedRow >= 0 && index <= selectedRow) ++selectedRow;
    } else {
        rows.add(entry);
    }
    repaint(false);
    return entry;
}

void GuiTabCtrl::removeTab(int index) {
    if (index < 0 || index >= rows.count()) return;
    GuiTabCtrlEntry* entry = getTab(index);
    rows.removeAt(index);
    releaseTab(entry);
    repaint(false);
    if (index == selectedRow) {
        // The removed tab is gone: nothing is deselected, its successor (or predecessor) selected.
        selectedRow = -1;
        // With selectedRow still at the old index, selectRow would take the successor for the tab
        // already selected and return without onSelect. Removing tab 2 of three selects tab 1;
        // removing the only tab passes -1 and leaves nothing selected.
        selectRow(index < rows.count() ? index : index - 1);
    } else if (index < selectedRow) {
        // The same tab stays selected under its new index, so no event is raised.
        --selectedRow;
    }
}

void GuiTabCtrl::clearTabs() {
    for (int i = 0; i < rows.count(); ++i) releaseTab(getTab(i));
    rows.clear();
    repaint(false);
    // The old index is no longer valid: nothing is deselected.
    selectRow(-1);
}

// Ids need not be unique: the lowest index wins, and -1 means no match.
int GuiTabCtrl::findTabById(int32_t id) const {
    for (int i = 0; i < rows.count(); ++i) {
        if (getTab(i)->id == id) return i;
    }
    return -1;
}

int GuiTabCtrl::findTabByText(const TString& text) const {
    for (int i = 0; i < rows.count(); ++i) {
        if (getTab(i)->text == text) return i;
    }
    return -1;
}

// --- selection and scrolling ---------------------------------------------------------------------

void GuiTabCtrl::selectRow(int index) {
    if (index < 0 || index >= rows.count()) {
        // onDeselect is raised while selectedRow still holds the old index, so a handler that
        // reads it sees the tab being left.
        if (GuiTabCtrlEntry* old = getTab(selectedRow)) {
            triggerEvent("onDeselect", "isi", old->id, old->text.text(), selectedRow);
        }
        selectedRow = -1;
        repaint(false);
        return;
    }
    // Selecting the selected tab again is silent: no events and no scrolling.
    if (index == selectedRow) return;
    if (GuiTabCtrlEntry* old = getTab(selectedRow)) {
        triggerEvent("onDeselect", "isi", old->id, old->text.text(), selectedRow);
        // The handler may have taken tabs away.
        if (index >= rows.count()) {
            selectedRow = -1;
            repaint(false);
            return;
        }
    }
    // Stored before onSelect is raised, so its handler already finds the new selection and scroll
    // position in place.
    selectedRow = index;
    scrollToTab(index);
    GuiTabCtrlEntry* entry = getTab(index);
    triggerEvent("onSelect", "isi", entry->id, entry->text.text(), index);
    repaint(false);
}

void GuiTabCtrl::scrollToTab(int index) {
    if (index < 0 || index >= rows.count()) return;
    if (index < firstVisibleRow) {
        firstVisibleRow = index;
        repaint(false);
    } else if (int64_t(index) >= int64_t(firstVisibleRow) + maxvisibletabs) {
        // Scrolls just far enough to make the tab the last visible one. With 4 visible tabs
        // starting at 0, tab 6 gives 6 - 4 + 1 = 3, showing tabs 3 to 6.
        firstVisibleRow = saturateInt32(int64_t(index) - maxvisibletabs + 1);
        repaint(false);
    }
}

// The target is clamped to the existing tabs: from tab 1, a page of 4 backwards gives -3 and so
// selects tab 0. In an empty strip the target becomes 0, which selectRow treats as out of range.
void GuiTabCtrl::moveSelection(int64_t delta) {
    int64_t target = std::min<int64_t>(int64_t(selectedRow) + delta, int64_t(rows.count()) - 1);
    target = std::max<int64_t>(target, 0);
    selectRow(int(target));
}

// --- layout and hit tests ------------------------------------------------------------------------

void GuiTabCtrl::layoutTabs() {
    // Both arrows keep zero width when there are no pictures for them. A skin without a scrollbar
    // image does not fall back to the profile's bitmaps.
    leftArrowWidth = rightArrowWidth = 0;
    if (TGUIStyle* skin = getStyle()) {
        const TString& image = skin->info.scrollbarImage;
        if (!image.isEmpty()) leftArrowWidth = rightArrowWidth = getImageSize(image).x / kScrollbarFrames;
    } else if (GuiControlProfile* profile = getProfile()) {
        if (profile->getBitmapArrayCount() >= kPieceCount) {
            leftArrowWidth = profile->getBitmapArrayRect(kLeftArrowPiece).width;
            rightArrowWidth = profile->getBitmapArrayRect(kRightArrowPiece).width;
        }
    }
    tabAreaWidth = bounds.width;
    // The tabs need their slots plus one overlap at each end. With tabwidth 80, overlapwidth 4 and
    // 5 tabs that is 408, so a strip 400 wide scrolls; two arrows of 16 leave an area of 368, and
    // (368 - 8) / 80 gives 4 whole tabs. An exact fit does not scroll.
    if (int64_t(bounds.width) < int64_t(tabwidth) * rows.count() + 2 * int64_t(overlapwidth)) {
        scrolling = true;
        tabAreaWidth = saturateInt32(int64_t(bounds.width) - leftArrowWidth - rightArrowWidth);
    } else {
        scrolling = false;
        firstVisibleRow = 0;
    }
    // Guards the division; with a tabwidth of zero or less the previous maxvisibletabs stays.
    if (tabwidth > 0) {
        maxvisibletabs = saturateInt32(
            std::max<int64_t>(0, (int64_t(tabAreaWidth) - 2 * int64_t(overlapwidth)) / tabwidth));
    }
}

Point2I GuiTabCtrl::localPoint(Point2I global) {
    const Point2D local = globalToLocal({double(global.x), double(global.y)}, true);
    return {truncateToInt32(local.x), truncateToInt32(local.y)};
}

int GuiTabCtrl::tabAtPoint(Point2I global) {
    if (tabwidth <= 0) return -1;
    const Point2D p = globalToLocal({double(global.x), double(global.y)}, true);
    const int64_t tw = tabwidth, ow = overlapwidth, area = tabAreaWidth;
    // The selected tab is tested first because it is drawn over its right neighbour's slot. With
    // tabwidth 80, overlapwidth 4 and tab 1 selected, sx is 84 and the hit range runs to 168, so x
    // = 166 is tab 1 although the plain slot sum would give tab 2.
    if (selectedRow >= firstVisibleRow) {
        // From the boundary with the left neighbour's slot to the selected tab's drawn right edge.
        const int64_t sx = tw * (int64_t(selectedRow) - firstVisibleRow) + ow;
        if (sx + tw + ow <= area && p.x >= double(sx) && p.x < double(sx + tw + ow)) return selectedRow;
    }
    // Leaves out the strip's left margin and the band above the lowered unselected tabs. The
    // negated form also turns away a NaN coordinate.
    if (!(p.x >= double(ow) && p.y >= double(leveling))) return -1;
    // Far points give huge slots; within int64 they still fail the checks below.
    const double slot = std::trunc((p.x - double(ow)) / double(tw));
    if (!(slot < double(rows.count()))) return -1;
    const int64_t index = int64_t(firstVisibleRow) + int64_t(slot);
    // A tab counts only if it fits whole in the tab area, the same limit as in onPreRender. With
    // an area of 300, tabwidth 80 and overlapwidth 4, the third slot needs 248 and is hit; the
    // fourth needs 328 and is not.
    if (index < rows.count() && tw + (index - firstVisibleRow) * tw + 2 * ow <= area) return int(index);
    return -1;
}

// Returns 0 for the left arrow, 1 for the right and 2 for neither. Both sit side by side at the
// strip's right end: at width 400 with arrows of 16, the left covers 368 to 383 and the right 384
// to 399. An arrow with no more tabs on its side is not hit.
int GuiTabCtrl::arrowAtPoint(Point2I local) {
    if (!active || !scrolling) return 2;
    const int64_t w = bounds.width, x = local.x, y = local.y;
    if (y < 0 || y >= bounds.height) return 2;
    if (firstVisibleRow > 0 && w - leftArrowWidth - rightArrowWidth <= x && x < w - rightArrowWidth) return 0;
    if (int64_t(firstVisibleRow) + maxvisibletabs < rows.count() && w - rightArrowWidth <= x && x < w)
        return 1;
    return 2;
}

// The selected tab takes the full height and widens by overlapwidth on both sides; the others
// start leveling lower. With tabwidth 80 and overlapwidth 4, tab 1 spans 84 to 164 unselected and
// 80 to 168 selected.
RectI GuiTabCtrl::tabRect(Point2I offset, int index) const {
    const int64_t k = int64_t(index) - firstVisibleRow;
    if (index == selectedRow) {
        return {saturateInt32(offset.x + k * tabwidth), offset.y,
                saturateInt32(int64_t(tabwidth) + 2 * int64_t(overlapwidth)), bounds.height};
    }
    return {saturateInt32(int64_t(offset.x) + overlapwidth + k * tabwidth),
            saturateInt32(int64_t(offset.y) + leveling), tabwidth,
            saturateInt32(int64_t(bounds.height) - leveling)};
}

// --- icons ---------------------------------------------------------------------------------------

void GuiTabCtrl::setIconSize(int width, int height) {
    width = std::clamp(width, 0, kMaxIconSize);
    height = std::clamp(height, 0, kMaxIconSize);
    // Icons need both sides, so a zero in either turns them off as a pair.
    if (width == 0 || height == 0) width = height = 0;
    if (width == iconWidth && height == iconHeight) return;
    iconWidth = width;
    iconHeight = height;
    // Resizes the tabs already present; insertTab applies the stored size to later ones. The event
    // follows once all are done.
    for (int i = 0; i < rows.count(); ++i) getTab(i)->setIconSize(width, height);
    triggerEvent("onIconResized", "ii", width, height);
}

void GuiTabCtrl::onPreRender() {
    // Tabs have icons only while the strip has an icon size: without one nothing is visited.
    if (iconWidth <= 0 || iconHeight <= 0 || tabwidth <= 0) return;
    int64_t x = overlapwidth;
    for (int64_t index = firstVisibleRow; x + tabwidth + overlapwidth <= tabAreaWidth && index < rows.count();
         ++index, x += tabwidth) {
        GuiTabCtrlEntry* entry = getTab(int(index));
        const TDrawingPanel* icon = entry->getIcon();
        // Repaints a slot only when its icon was drawn into since the last look. Tabs scrolled out
        // of view are not visited, so their changes are noticed once they come into view.
        if (!icon || icon->getChangeCount() == entry->iconChangeSeen) continue;
        entry->iconChangeSeen = icon->getChangeCount();
        // The unselected slot, also for the selected tab.
        invalidateRect(RectD{double(x), 0, double(tabwidth), double(bounds.height)}, false);
    }
}

bool GuiTabCtrl::onFileDownloaded(const TString& fileName) {
    bool changed = GuiControl::onFileDownloaded(fileName);
    if (iconWidth > 0 && iconHeight > 0) {
        for (int i = 0; i < rows.count(); ++i) {
            TDrawingPanel* icon = getTab(i)->getIcon();
            // Asked of every icon even after one has changed, since several may be waiting for the
            // same file.
            if (icon && icon->onFileDownloaded(fileName)) changed = true;
        }
    }
    if (changed) repaint(false);
    return changed;
}

// --- input ---------------------------------------------------------------------------------------

void GuiTabCtrl::updateMouseOver(int index) {
    // Moving within one tab does nothing, so onMouseOverCell comes once for each tab entered.
    if (index == mouseOverRow) return;
    mouseOverRow = index;
    if (GuiTabCtrlEntry* entry = getTab(index)) {
        if (!entry->hint.isEmpty()) {
            if (auto* root = dynamic_cast<GuiCanvas*>(getRoot())) {
                // The tab's hint replaces the strip's own from now on.
                showHint = false;
                root->setHint(entry->hint, hinttime);
            }
        }
        triggerEvent("onMouseOverCell", "isi", entry->id, entry->text.text(), index);
    }
    repaint(false);
}

void GuiTabCtrl::onMouseDown(const GuiEvent& event) {
    if (!active || !awake || !visible) return;
    if (editing) {
        GuiControl::onMouseDown(event);
        return;
    }
    mouseLock(event.pointerId);
    makeFirstResponder();
    pressedPart = 2;
    pressed = true;
    // Tabs take the press before the arrows do, and they select on press, not on release.
    const int hit = tabAtPoint(event.point);
    if (hit >= 0) {
        selectRow(hit);
    } else {
        pressedPart = arrowAtPoint(localPoint(event.point));
        if (pressedPart == 0 || pressedPart == 1) {
            // Once per press: holding an arrow does not repeat.
            int64_t first = int64_t(firstVisibleRow) + (pressedPart == 0 ? -1 : 1);
            // Stops where the last page is full: 10 tabs with 4 visible give a first tab of at
            // most 6. The next line catches the negative result when there are fewer tabs than
            // places.
            first = std::min<int64_t>(first, int64_t(rows.count()) - maxvisibletabs);
            firstVisibleRow = int32_t(std::max<int64_t>(first, 0));
            repaint(false);
        }
    }
    if (parentControl) parentControl->childMouseDown(event);
}

void GuiTabCtrl::onMouseUp(const GuiEvent& event) {
    if (editing) {
        GuiControl::onMouseUp(event);
        return;
    }
    // Selecting and scrolling were done on the press, so the release only gives up the pointer and
    // the pressed look.
    mouseUnlock();
    repaint(false);
    pressedPart = 2;
    pressed = false;
}

void GuiTabCtrl::onMouseDragged(const GuiEvent& event) {
    if (editing) {
        GuiControl::onMouseDragged(event);
        return;
    }
    if (pressedPart != 2) {
        // The arrow looks held only while the pointer stays on it.
        pressed = arrowAtPoint(localPoint(event.point)) == pressedPart;
        repaint(false);
    }
    updateMouseOver(tabAtPoint(event.point));
}

void GuiTabCtrl::onMouseMove(const GuiEvent& event) {
    if (editing) {
        GuiControl::onMouseMove(event);
        return;
    }
    updateMouseOver(tabAtPoint(event.point));
}

void GuiTabCtrl::onMouseEnter(const GuiEvent& event) {
    // Done before the base class runs, so a tab with its own hint has already switched showHint
    // off by then.
    updateMouseOver(tabAtPoint(event.point));
    GuiControl::onMouseEnter(event);
}

void GuiTabCtrl::onMouseLeave(const GuiEvent& event) {
    if (mouseOverRow >= 0) {
        // No event is raised, but forgetting the tab lets onMouseOverCell come again when the
        // pointer returns to it.
        mouseOverRow = -1;
        repaint(false);
    }
    GuiControl::onMouseLeave(event);
}

void GuiTabCtrl::onRightMouseDown(const GuiEvent& event) {
    if (!active || !awake || !visible) return;
    const int hit = tabAtPoint(event.point);
    // A right press leaves the selection alone; the handler gets the tab's index and the point as
    // the event gave it, not made local to the strip.
    if (hit >= 0) triggerEvent("onOpenMenu", "iii", hit, event.point.x, event.point.y);
}

bool GuiTabCtrl::onKeyDown(const GuiEvent& event) {
    if (!visible || !active || !awake) return true;
    switch (event.keyCode) {
        case kKeyPageUp:
            // A page is as many tabs as the last layout could show whole.
            moveSelection(-int64_t(maxvisibletabs));
            return true;
        case kKeyPageDown:
            moveSelection(maxvisibletabs);
            return true;
        case kKeyEnd:
            // In an empty strip this passes -1, which selectRow takes as selecting nothing.
            selectRow(rows.count() - 1);
            return true;
        case kKeyHome:
            selectRow(0);
            return true;
        case kKeyLeft:
        case kKeyUp:
            moveSelection(-1);
            return true;
        case kKeyRight:
        case kKeyDown:
            moveSelection(1);
            return true;
        default:
            return GuiControl::onKeyDown(event);
    }
}
