// GuiArrayCtrl: the grid's selection, pointer and key handling, and its drawing of the cells that
// meet the clip.
#include "gui/controls/GuiArrayCtrl.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <iterator>

#include "graphics/DrawOperations.h"
#include "graphics/DrawingStacks.h"
#include "gui/GuiControlProfile.h"
#include "gui/controls/GuiScrollCtrl.h"

namespace {

// Presses and keys end in selectCell, deselectCell or extendSelectionTo, which edit `selection`,
// while pointer moves only change `mouseOverCell`. Drawing reads both and hands each visible cell
// its two flags. The order of `selection` carries meaning: the front is the anchor for ranges and
// scrolling, and the back is the end that a shifted arrow key moves. clearSelection neither
// repaints nor raises an event, so code that calls it must do what is needed afterwards. Positions
// are computed in 64 bits or in doubles and brought into 32 bits at the end.
constexpr int32_t kKeyPageUp = 33;
constexpr int32_t kKeyPageDown = 34;

// Callers of getCellAtPoint test only x < 0 for a miss, so the value for no cell must keep a
// negative x.
const Point2I kNoCell{-1, -1};

bool sameCell(Point2I a, Point2I b) {
    return a.x == b.x && a.y == b.y;
}

// Takes 64-bit values so that callers can add offsets and sizes without overflow. The push and the
// pop must stay paired, or later drawing would keep this colour.
void fillRect(const ColorF& colour, int64_t x, int64_t y, int64_t w, int64_t h) {
    pushColorEffect(colour, 1);
    Draw_Rectangle(saturateInt32(x), saturateInt32(y), saturateInt32(w), saturateInt32(h));
    popColorTransform();
}

// The first index i >= 0 whose span [origin + i * size, origin + (i + 1) * size) may reach past
// `edge`; one early at worst, so the loops' own tests decide. `size` is at least 1.
int64_t firstIndexReaching(double edge, int64_t origin, int64_t size) {
    // With edge 3010, origin 0 and size 30 the quotient is 100.3, so the result is 99. The caller
    // skips row 99, which ends at 3000, and draws from row 100. The step back by one absorbs
    // rounding in the division.
    const double index = std::floor((edge - double(origin)) / double(size)) - 1.0;
    // Written as a negation so that a NaN also gives 0.
    if (!(index > 0)) return 0;
    // Limited before the cast, since converting a double that does not fit is undefined. Grid
    // counts are 32-bit, so a loop that starts at INT32_MAX ends at once.
    if (index > double(INT32_MAX)) return INT32_MAX;
    return int64_t(index);
}

}  // namespace

GuiArrayCtrl::GuiArrayCtrl(const TString& name) : GuiControl(name) {
    classTable = table();
}

GuiArrayCtrl::~GuiArrayCtrl() = default;

// --- selection -----------------------------------------------------------------------------------

Point2I GuiArrayCtrl::getSelectedCell() const {
    return selection.empty() ? kNoCell : selection.front();
}

bool GuiArrayCtrl::isCellSelected(Point2I cell) const {
    for (const Point2I& s : selection) {
        if (sameCell(s, cell)) return true;
    }
    return false;
}

// Takes the point to local coordinates, removes the headers and divides by the cell size. With
// headers (0, 20) and cells of 80 by 30, local (170, 95) becomes (170, 75) and so cell (2, 2).
Point2I GuiArrayCtrl::getCellAtPoint(Point2I canvasPoint) {
    // A cell size of 0 or less hits nothing, and so nothing is divided by it.
    if (cellSize.x <= 0 || cellSize.y <= 0) return kNoCell;
    const Point2D local = globalToLocal({double(canvasPoint.x), double(canvasPoint.y)}, true);
    const double x = local.x - double(headerSize.x), y = local.y - double(headerSize.y);
    // Must come before the truncation, which would turn -0.5 into column 0. The negated tests
    // reject NaN as well.
    if (!(x >= 0) || !(y >= 0)) return kNoCell;
    const double column = std::trunc(x / cellSize.x), row = std::trunc(y / cellSize.y);
    // Compared as doubles, so that a far point is rejected before the casts and the values that
    // remain fit in 32 bits.
    if (column >= double(gridSize.x) || row >= double(gridSize.y)) return kNoCell;
    return {int32_t(column), int32_t(row)};
}

// With an exclusive selection, choosing the selected cell again still raises onCellSelect. When
// adding to a multiple selection, a cell already present answers true with no event, no repaint
// and no change of order.
bool GuiArrayCtrl::selectCell(Point2I cell, bool exclusive) {
    if (cell.x < 0 || cell.x >= gridSize.x || cell.y < 0 || cell.y >= gridSize.y) {
        clearSelection();
        return false;
    }
    if (exclusive || !allowMultipleSelections) {
        clearSelection();
    } else if (isCellSelected(cell)) {
        return true;
    }
    selection.push_back(cell);
    // The cell is stored before this and before the event, so handlers see the new selection. The
    // scroll goes to entry 0, which is not the new cell when one is added to others.
    scrollCellVisible(getSelectedCell());
    onCellSelect(cell);
    repaint(false);
    return true;
}

void GuiArrayCtrl::setSelectedCell(Point2I cell) {
    selectCell(cell, true);
}

// Raises no event. Removing entry 0 makes the next entry the anchor.
bool GuiArrayCtrl::deselectCell(Point2I cell) {
    for (auto it = selection.begin(); it != selection.end(); ++it) {
        if (sameCell(*it, cell)) {
            selection.erase(it);
            repaint(false);
            return true;
        }
    }
    return false;
}

void GuiArrayCtrl::clearSelection() {
    selection.clear();
}

// Replaces the whole selection. With the anchor at (1, 5), a click on (3, 2) leaves (3, 5), (3,
// 4), (3, 3), (3, 2): the anchor keeps its row but takes the clicked column. The run raises one
// onCellSelect, for the clicked cell.
void GuiArrayCtrl::extendSelectionTo(Point2I cell) {
    if (selection.empty()) {
        selectCell(cell, true);
        return;
    }
    const int32_t anchorRow = selection.front().y;
    clearSelection();
    // From the anchor's row towards the clicked one, so the anchor stays entry 0.
    const int32_t step = cell.y >= anchorRow ? 1 : -1;
    for (int64_t row = anchorRow;; row += step) {
        selection.push_back({cell.x, int32_t(row)});
        // Tested after the push, so a click on the anchor's own row still selects one cell.
        if (row == cell.y) break;
    }
    scrollCellVisible(getSelectedCell());
    onCellSelect(cell);
    repaint(false);
}

void GuiArrayCtrl::scrollCellVisible(Point2I cell) {
    // An empty selection arrives here as (-1, -1), so callers need no test of their own.
    if (cell.x < 0 || cell.y < 0) return;
    auto* container = dynamic_cast<GuiScrollCtrl*>(parentControl);
    if (!container) return;
    // Without the headers: the container's content is the grid from its own top-left.
    RectI rect{saturateInt32(int64_t(cell.x) * cellSize.x), saturateInt32(int64_t(cell.y) * cellSize.y),
               cellSize.x, cellSize.y};
    container->scrollRectVisible(rect);
}

void GuiArrayCtrl::scrollSelectionVisible() {
    scrollCellVisible(getSelectedCell());
}

void GuiArrayCtrl::setAllowMultipleSelections(bool value) {
    allowMultipleSelections = value;
    // The size test also keeps an empty selection empty, as resize(1) would add a cell to it.
    if (!value && selection.size() > 1) selection.resize(1);
}

// Includes the headers, unlike the rectangle that scrollCellVisible passes to its container.
RectI GuiArrayCtrl::cellRect(Point2I cell) const {
    return {saturateInt32(int64_t(headerSize.x) + int64_t(cell.x) * cellSize.x),
            saturateInt32(int64_t(headerSize.y) + int64_t(cell.y) * cellSize.y), cellSize.x, cellSize.y};
}

// --- the added virtual operations ----------------------------------------------------------------

void GuiArrayCtrl::onCellSelect(Point2I cell) {
    triggerEvent("onSelect", "ii", cell.x, cell.y);
}

void GuiArrayCtrl::onCellDoubleClick(Point2I) {}

void GuiArrayCtrl::setGridSize(Point2I size) {
    gridSize = size;
    // Counts and sizes come from scripts: their products may pass the 32-bit range.
    const Point2I extent{saturateInt32(int64_t(headerSize.x) + int64_t(size.x) * cellSize.x),
                         saturateInt32(int64_t(headerSize.y) + int64_t(size.y) * cellSize.y)};
    // 5 columns and 30 rows of 80 by 30 without headers give 400 by 900.
    resize(getPosition(), extent);
}

void GuiArrayCtrl::onMouseOverCell() {}

// Fills the strip to the right of the corner where the two headers meet, in the profile's border
// colour. Without a profile, or with border 0, nothing is drawn.
void GuiArrayCtrl::drawColumnHeaders(Point2I offset, Point2I parentOffset, Point2I headerExtent) {
    GuiControlProfile* profile = getProfile();
    if (!profile || profile->border == 0) return;
    const ColorI& c = profile->borderColor;
    fillRect(ColorF{c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f},
             int64_t(offset.x) + headerExtent.x, parentOffset.y, int64_t(bounds.width) - headerExtent.x,
             headerExtent.y);
}

void GuiArrayCtrl::drawRowHeader(Point2I offset, Point2I parentOffset, Point2I headerExtent, Point2I cell) {
    const ColorF colour = (cell.x & 1) ? ColorF{1, 0, 0, 1} : ColorF{0, 1, 0, 1};
    fillRect(colour, parentOffset.x, offset.y, headerExtent.x, cellSize.y);
}

void GuiArrayCtrl::drawCell(Point2I offset, Point2I cell, bool selected, bool mouseOver) {
    ColorF colour;
    if (selected) {
        colour = {1, 0, 0, 1};
    } else if (mouseOver) {
        colour = {0, 0, 1, 1};
    } else {
        // Non-negative remainders: drawn cells never have negative coordinates, but a subclass
        // may call with any.
        const auto bit = [](int64_t v) { return float(((v % 2) + 2) % 2); };
        // Cell (1, 2) gives red 1, green 0 and blue 1, so neighbouring cells differ in colour. The
        // sum is widened first, as two large coordinates could overflow 32 bits.
        colour = {bit(cell.x), bit(cell.y), bit(int64_t(cell.x) + cell.y), 1};
    }
    fillRect(colour, offset.x, offset.y, cellSize.x, cellSize.y);
}

// --- drawing -------------------------------------------------------------------------------------

void GuiArrayCtrl::onRender(Point2I offset) {
    if (!parentControl) return;
    // Kept as a copy because the Draw_ClipInside calls below change the clip. Each piece is cut
    // from this one, not from the clip of the piece before it.
    const RectD clip = Draw_GetClip();
    const double clipRight = clip.x + clip.width, clipBottom = clip.y + clip.height;

    int64_t originX = offset.x, originY = offset.y;
    if (headerSize.y >= 1) {
        if (Draw_ClipInside(clip, double(int64_t(offset.x) + headerSize.x), offset.y,
                            double(int64_t(bounds.width) - headerSize.x), headerSize.y)) {
            drawColumnHeaders(offset, offset, headerSize);
        }
        // Moves the cells down even when the header itself lies outside the clip.
        originY += headerSize.y;
    }
    if (headerSize.x > 0) originX += headerSize.x;

    const int64_t cw = cellSize.x, ch = cellSize.y;
    // Rows of no height meet no clip, nor do columns of no width; otherwise the loops start at
    // the first row and column that can meet it, whatever the grid's size.
    if (ch >= 1) {
        // Columns of no width still leave the row headers to be drawn, so the row loop runs
        // without them.
        const bool columns = cw >= 1;
        const int64_t firstColumn = columns ? firstIndexReaching(clip.x, originX, cw) : 0;
        for (int64_t r = firstIndexReaching(clip.y, originY, ch); r < gridSize.y; ++r) {
            const int64_t t = originY + r * ch;
            if (double(t + ch) < clip.y) continue;
            if (double(t) >= clipBottom) break;
            const int32_t top = saturateInt32(t);
            if (headerSize.x > 0 && Draw_ClipInside(clip, offset.x, double(t), headerSize.x, double(ch))) {
                // The first point carries only the row's top and the second the header's left
                // edge, which is how drawRowHeader reads them.
                drawRowHeader({0, top}, {offset.x, top}, headerSize, {0, int32_t(r)});
            }
            if (!columns) continue;
            for (int64_t c = firstColumn; c < gridSize.x; ++c) {
                const int64_t l = originX + c * cw;
                if (double(l + cw) < clip.x) continue;
                if (double(l) >= clipRight) break;
                if (!Draw_ClipInside(clip, double(l), double(t), double(cw), double(ch))) continue;
                const Point2I cell{int32_t(c), int32_t(r)};
                drawCell({saturateInt32(l), top}, cell, isCellSelected(cell), sameCell(cell, mouseOverCell));
            }
        }
    }
    // Later siblings are drawn under the clip this control was given, not its last cell's.
    Draw_Clip(clip.x, clip.y, clip.width, clip.height);
}

// --- pointer -------------------------------------------------------------------------------------

void GuiArrayCtrl::processCellClick(const GuiEvent& event) {
    // Taken before the hit test, so a press on the headers or past the last cell also moves the
    // focus here, and leaves the selection as it is.
    makeFirstResponder();
    const Point2I cell = getCellAtPoint(event.point);
    if (cell.x < 0) return;
    if (event.modifiers & kModShift) {
        extendSelectionTo(cell);
    } else if (event.modifiers & kModControl) {
        if (isCellSelected(cell)) {
            deselectCell(cell);
        } else {
            selectCell(cell, false);
        }
    } else {
        // Read before selectCell replaces the selection. Two quick presses on different cells have
        // an even click count too, and this comparison keeps them from counting as a double click.
        const Point2I previous = getSelectedCell();
        selectCell(cell, true);
        if (event.clickCount % 2 == 0 && sameCell(getSelectedCell(), previous)) {
            onCellDoubleClick(getSelectedCell());
        }
    }
}

void GuiArrayCtrl::onMouseDown(const GuiEvent& event) {
    if (!active || !awake || !visible) return;
    GuiControl::onMouseDown(event);
    if (!editing) processCellClick(event);
    if (parentControl) parentControl->childMouseDown(event);
}

void GuiArrayCtrl::onMouseUp(const GuiEvent& event) {
    if (!active || !awake || !visible) return;
    GuiControl::onMouseUp(event);
    if (!editing && selectOnMouseUp) processCellClick(event);
}

void GuiArrayCtrl::onRightMouseDown(const GuiEvent& event) {
    if (!active || !awake || !visible) return;
    const Point2I cell = getCellAtPoint(event.point);
    if (cell.x < 0) return;
    // The selection stays as it is. The handler gets the cell and then the canvas point.
    triggerEvent("onOpenMenu", "iiii", cell.x, cell.y, event.point.x, event.point.y);
}

void GuiArrayCtrl::updateMouseOverCell(Point2I local) {
    const int64_t x = int64_t(local.x) - headerSize.x, y = int64_t(local.y) - headerSize.y;
    // The sign is tested before the division, since -5 / 80 is 0 and would count as column 0.
    const int64_t column = (x >= 0 && cellSize.x >= 1) ? x / cellSize.x : -1;
    const int64_t row = (y >= 0 && cellSize.y >= 1) ? y / cellSize.y : -1;
    if (column == mouseOverCell.x && row == mouseOverCell.y) return;
    auto invalidate = [this](Point2I cell) {
        const RectI r = cellRect(cell);
        invalidateRect(RectD{double(r.x), double(r.y), double(r.width), double(r.height)}, false);
    };
    // The old cell is marked before `mouseOverCell` is overwritten, so that its highlight is drawn
    // away.
    if (mouseOverCell.x >= 0 && mouseOverCell.y >= 0) invalidate(mouseOverCell);
    if (column >= 0 && column < gridSize.x && row >= 0 && row < gridSize.y) {
        mouseOverCell = {int32_t(column), int32_t(row)};
        invalidate(mouseOverCell);
    } else {
        mouseOverCell = kNoCell;
    }
    // Also reached when the pointer moves outside the cells and `mouseOverCell` was none already,
    // so an override must accept calls without a change.
    onMouseOverCell();
}

void GuiArrayCtrl::onMouseMove(const GuiEvent& event) {
    // The base handler runs only while editing, but the cell under the pointer is tracked in both
    // cases.
    if (editing) GuiControl::onMouseMove(event);
    const Point2D local = globalToLocal({double(event.point.x), double(event.point.y)}, true);
    updateMouseOverCell({truncateToInt32(local.x), truncateToInt32(local.y)});
}

void GuiArrayCtrl::onMouseDragged(const GuiEvent& event) {
    if (editing) GuiControl::onMouseDragged(event);
    const Point2D local = globalToLocal({double(event.point.x), double(event.point.y)}, true);
    updateMouseOverCell({truncateToInt32(local.x), truncateToInt32(local.y)});
}

void GuiArrayCtrl::onMouseEnter(const GuiEvent& event) {
    const Point2I cell = getCellAtPoint(event.point);
    if (cell.x >= 0) {
        // No earlier cell is marked for redrawing here, as onMouseLeave has reset it to none.
        mouseOverCell = cell;
        const RectI r = cellRect(cell);
        invalidateRect(RectD{double(r.x), double(r.y), double(r.width), double(r.height)}, false);
        onMouseOverCell();
    }
    GuiControl::onMouseEnter(event);
}

void GuiArrayCtrl::onMouseLeave(const GuiEvent& event) {
    if (mouseOverCell.x >= 0 && mouseOverCell.y >= 0) {
        const RectI r = cellRect(mouseOverCell);
        invalidateRect(RectD{double(r.x), double(r.y), double(r.width), double(r.height)}, false);
    }
    mouseOverCell = kNoCell;
    onMouseOverCell();
    GuiControl::onMouseLeave(event);
}

// --- keys ----------------------------------------------------------------------------------------

bool GuiArrayCtrl::onKeyDown(const GuiEvent& event) {
    if (!visible || !active || !awake) return true;

    int64_t page = 1;
    if (parentControl && cellSize.y > 0) {
        // One row less than fits in the parent, so a page jump keeps a row of context: a height of
        // 300 with rows of 30 gives 9. A parent lower than two rows still gives 1.
        page = std::max<int64_t>(1, parentControl->getExtent().y / cellSize.y - 1);
    }

    const Point2I first = getSelectedCell();
    const bool hasFirst = !selection.empty() && first.y >= 0;
    int64_t dx = 0, dy = 0;
    switch (event.keyCode) {
        case kKeyPageUp:
            dy = -page;
            break;
        case kKeyPageDown:
            dy = page;
            break;
        case kKeyEnd:
            // The distance from entry 0 to the last row: from row 4 of 30 it is 25.
            dy = hasFirst ? int64_t(gridSize.y) - 1 - first.y : 0;
            break;
        case kKeyHome:
            dy = hasFirst ? -int64_t(first.y) : 0;
            break;
        case kKeyLeft:
            dx = -1;
            break;
        case kKeyUp:
            dy = -1;
            break;
        case kKeyRight:
            dx = 1;
            break;
        case kKeyDown:
            dy = 1;
            break;
        default:
            return GuiControl::onKeyDown(event);
    }
    // With no cells, the clamps below would have an upper bound under their lower one, which
    // std::clamp does not allow.
    if (gridSize.x <= 0 || gridSize.y <= 0) return true;
    if (selection.empty()) {
        // Whichever navigation key comes first, an empty selection starts at the top-left cell.
        selectCell({0, 0}, true);
        return true;
    }

    const bool shift = (event.modifiers & kModShift) != 0;
    const bool extend = shift && allowMultipleSelections;
    // Decided by distance and not by key, so a page of one row or End from the last row but one
    // counts as a single step.
    const bool single = std::llabs(dx) <= 1 && std::llabs(dy) <= 1;
    const Point2I anchor = selection.front();
    Point2I current = first;
    bool shrink = false;
    if (extend && single) {
        // A shifted single step moves the far end, not the anchor. With rows 2, 3 and 4 selected
        // from anchor 2, down adds row 5, while up is a step back towards the anchor and drops row
        // 4.
        current = selection.back();
        if (dx != 0) {
            shrink = (dx > 0 && current.x < anchor.x) || (dx < 0 && current.x > anchor.x);
        } else {
            shrink = (dy > 0 && current.y < anchor.y) || (dy < 0 && current.y > anchor.y);
        }
        if (shrink) deselectCell(current);
    }
    // A jump past the edge stops at it: 9 rows down from row 28 of 30 gives row 29.
    const Point2I target{int32_t(std::clamp<int64_t>(current.x + dx, 0, gridSize.x - 1)),
                         int32_t(std::clamp<int64_t>(current.y + dy, 0, gridSize.y - 1))};
    if (extend && !single) {
        const int32_t left = std::min(anchor.x, target.x), right = std::max(anchor.x, target.x);
        const int32_t top = std::min(anchor.y, target.y), bottom = std::max(anchor.y, target.y);
        // Selects the block between anchor and target: from row 4, a page of 9 covers rows 4 to
        // 13. selectCell passes over cells already held, so the anchor stays entry 0, and each
        // added cell raises its own event.
        for (int64_t c = left; c <= right; ++c) {
            for (int64_t r = top; r <= bottom; ++r) selectCell({int32_t(c), int32_t(r)}, false);
        }
    } else {
        // With shift held but multiple selection off, selectCell still clears the old cell itself.
        selectCell(target, !shift);
    }
    if (shrink) {
        // The moving end is the last entry again.
        for (auto it = selection.rbegin(); it != selection.rend(); ++it) {
            if (!sameCell(*it, target)) continue;
            if (it != selection.rbegin()) {
                // The base of a reverse iterator points one element past it, so the next one's
                // base is the element itself. The erase invalidates the iterators, hence the break
                // below.
                selection.erase(std::next(it).base());
                selection.push_back(target);
            }
            break;
        }
    }
    return true;
}
