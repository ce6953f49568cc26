// GuiFrameSetCtrl: the grid, the children's details, spreading and placing, border drags and
// drawing.
#include "gui/shell/GuiFrameSetCtrl.h"

#include <algorithm>

#include "graphics/DrawOperations.h"
#include "graphics/DrawingStacks.h"
#include "gui/GuiControlProfile.h"
#include "script/hooks.h"

namespace {

// Where children beyond the grid wait: just outside the set, at this size.
constexpr int kParkedSide = 20;

// Negative counts become 0 and anything above 1000 becomes 1000. A count of 0 is allowed: the grid
// then has no cells and computeSizes parks the children.
int32_t clampCount(int count) {
    return std::clamp(count, 0, GuiFrameSetCtrl::kMaxCount);
}

// Takes 64-bit values because callers add and subtract script-set numbers that could leave the
// 32-bit range; the result is clipped only here. A bar with no width or height is skipped, such as
// one of height H - 2 * f once f reaches half of H.
void fillBar(int64_t x, int64_t y, int64_t w, int64_t h) {
    if (w <= 0 || h <= 0) return;
    Draw_Rectangle(saturateInt32(x), saturateInt32(y), saturateInt32(w), saturateInt32(h));
}

}  // namespace

// --- TFrameDetail and "frames" -------------------------------------------------------------------

TFrameDetail::TFrameDetail() : TKelnoVar(TString()) {
    objectKind = objectNative;
    valueKind = valueObject;
    classTable.initialise(table());
}

TFrameDetailArray::TFrameDetailArray(GuiFrameSetCtrl* set) : TDoubleArrayVar(TString("frames")), set_(set) {}

// The handle is resolved on each read, so an array that outlives its set answers null. Bounds are
// left to detailAt.
TKelnoVar* TFrameDetailArray::getArrayCellObject2(int x, int y) {
    auto* set = dynamic_cast<GuiFrameSetCtrl*>(set_.get());
    return set ? set->detailAt(x, y) : nullptr;
}

// --- the set -------------------------------------------------------------------------------------

GuiFrameSetCtrl::GuiFrameSetCtrl(const TString& name) : GuiControl(name) {
    // Made before anything can lay out, hit-test or draw the set, since those paths read
    // frameDetail without a null check.
    frameDetail = new TFrameDetail();
    // Owned by the set alone: pinned so the collector leaves it to the set.
    frameDetail->pin();
    objectKind = objectNative;
    valueKind = valueObject;
    classTable = table();
    if (variables) ownVariables()->add(new TFrameDetailArray(this));
    // The set's border members answer on the set itself.
    addJoinedObject(frameDetail);
}

// Releases the children's details, then takes the set's own detail out of the joined objects
// before releasing it, so the set never refers to a released detail through the join. The base
// destructor runs afterwards and no longer reaches the overrides here, so the null frameDetail is
// not read.
GuiFrameSetCtrl::~GuiFrameSetCtrl() {
    for (int i = frameDetails.count() - 1; i >= 0; --i) releaseDetail(getDetail(i));
    frameDetails.clear();
    removeJoinedObject(frameDetail);
    releaseDetail(frameDetail);
    frameDetail = nullptr;
}

TKelnoVar* createGuiFrameSetCtrl(const TString& name) {
    return new GuiFrameSetCtrl(name);
}

// Undoes the pin taken when the detail was made, then hands it to the machine services. Null is
// accepted, so callers can pass whatever getDetail returned.
void GuiFrameSetCtrl::releaseDetail(TFrameDetail* detail) {
    if (!detail) return;
    detail->unpin();
    machineServices().releaseVar(detail);
}

// Column and row are checked separately because the combined index would otherwise land in another
// cell: with 3 columns, (4, 0) gives 4, which is really (1, 1). A valid (1, 2) gives 1 + 2 * 3 =
// 7.
TFrameDetail* GuiFrameSetCtrl::detailAt(int column, int row) const {
    const int columns = columnCount();
    if (column < 0 || row < 0 || column >= columns || row >= rowCount()) return nullptr;
    return getDetail(column + row * columns);
}

// --- children --------------------------------------------------------------------------------------

bool GuiFrameSetCtrl::addObject(GuiControl* child) {
    // The detail is appended only after the base has accepted the child. A refused child gets
    // none, which keeps child k and detail k paired.
    const bool added = GuiControl::addObject(child);
    if (added) {
        auto* detail = new TFrameDetail();
        detail->pin();
        // The detail starts from the child's own minimum instead of the default 20 x 20. It is a
        // copy: a later change to one does not reach the other, and getMinExtent takes the larger
        // of the two.
        detail->minExtent = child->minExtent;
        frameDetails.add(detail);
        computeSizes(false);
    }
    return added;
}

void GuiFrameSetCtrl::removeObject(GuiControl* child) {
    // Looked up before the base removes the child, because its index is what finds the matching
    // detail. For a control that is not a child no detail is touched and the call just goes on to
    // the base.
    const int index = controls->indexOf(child);
    if (index >= 0 && index < frameDetails.count()) {
        TFrameDetail* detail = getDetail(index);
        // Taken out of the list first, so the list never holds a released detail. Later details
        // move down one place, as their children do.
        frameDetails.removeAt(index);
        releaseDetail(detail);
    }
    GuiControl::removeObject(child);
}

void GuiFrameSetCtrl::onAdd() {
    GuiControl::onAdd();
    // Places the children with the offsets as they stand, even with autoBalance on; that switch is
    // read in resize.
    computeSizes(false);
}

void GuiFrameSetCtrl::resize(Point2I position, Point2I extent) {
    // The base goes first because computeSizes works from bounds, which must already hold the new
    // extent.
    GuiControl::resize(position, extent);
    computeSizes(autoBalance);
}

// Adds up the widest minimum of each column and the tallest of each row, then takes the larger of
// that and the base's minimum. Columns whose widest frames need 50 and 30 ask for a width of 80.
// Cells without a child add nothing, and children beyond the grid are not counted.
Point2I GuiFrameSetCtrl::getMinExtent() {
    Point2I result = GuiControl::getMinExtent();
    const int columns = columnCount();
    const int rows = rowCount();
    // A frame needs the larger of its child's own minimum and its detail's.
    auto frameMinimum = [&](int index) {
        Point2I m{0, 0};
        // A sleeping child is not asked; its frame then counts with the detail's minimum alone.
        if (GuiControl* child = childAt(index); child && child->awake) m = child->getMinExtent();
        if (TFrameDetail* detail = getDetail(index)) {
            m.x = std::max(m.x, detail->minExtent.x);
            m.y = std::max(m.y, detail->minExtent.y);
        }
        return m;
    };
    // Summed in 64 bits, since up to 1000 minimums of 32 bits can exceed a 32-bit total;
    // saturateInt32 clips the result at the end.
    int64_t width = 0;
    for (int c = 0; c < columns; ++c) {
        int32_t widest = 0;
        for (int r = 0; r < rows; ++r) {
            const int index = c + r * columns;
            if (index < childCount()) widest = std::max(widest, frameMinimum(index).x);
        }
        width += widest;
    }
    int64_t height = 0;
    for (int r = 0; r < rows; ++r) {
        int32_t tallest = 0;
        for (int c = 0; c < columns; ++c) {
            const int index = c + r * columns;
            if (index < childCount()) tallest = std::max(tallest, frameMinimum(index).y);
        }
        height += tallest;
    }
    result.x = std::max(result.x, saturateInt32(width));
    result.y = std::max(result.y, saturateInt32(height));
    return result;
}

// --- the grid ----------------------------------------------------------------------------------------

void GuiFrameSetCtrl::setColumnCount(int count) {
    columnOffsets.resize(size_t(clampCount(count)), 0);
    // Balancing spreads both axes, so offsets set by hand are lost on the rows as well as the
    // columns. Set both counts first and the offsets afterwards. While either count is 0 nothing
    // is spread.
    computeSizes(true);
}

void GuiFrameSetCtrl::setRowCount(int count) {
    rowOffsets.resize(size_t(clampCount(count)), 0);
    computeSizes(true);
}

int32_t GuiFrameSetCtrl::getColumnOffset(int index) const {
    return index >= 0 && index < columnCount() ? columnOffsets[size_t(index)] : 0;
}

int32_t GuiFrameSetCtrl::getRowOffset(int index) const {
    return index >= 0 && index < rowCount() ? rowOffsets[size_t(index)] : 0;
}

namespace {

// Within the neighbours or not at all.
bool setOffset(std::vector<int32_t>& offsets, int index, int32_t value) {
    const int count = int(offsets.size());
    if (index < 0 || index >= count) return false;
    // A value equal to a neighbour is accepted: in {0, 100, 200} index 1 takes 0 to 200 and
    // refuses 201. The first and last offsets have a neighbour on one side only, so their other
    // side is not checked here.
    if (index >= 1 && value < offsets[size_t(index) - 1]) return false;
    if (index + 1 < count && value > offsets[size_t(index) + 1]) return false;
    offsets[size_t(index)] = value;
    return true;
}

// Even spreading: a step of (extent - bw x (count - 1)) / count in single precision, offsets
// truncated. With no room for the borders themselves the step is 0, not negative: the offsets
// then only step by the border and never run backwards past 0.
void spread(std::vector<int32_t>& offsets, int32_t extent, int32_t bw) {
    // The list must not be empty: count - 1 is unsigned and would wrap. computeSizes calls this
    // only when both axes have entries.
    const size_t count = offsets.size();
    const float room = float(extent) - float(bw) * float(count - 1);
    const float step = room > 0 ? room / float(count) : 0.0f;
    // Each offset is computed from its index instead of from the one before, so truncation does
    // not add up along the row. Extent 400, border 4 and 3 columns give a room of 392, a step of
    // 130.67 and the offsets 0, 134 and 269. With extent 5 the step is 0 and the offsets are 0, 4
    // and 8.
    for (size_t i = 0; i < count; ++i) offsets[i] = truncateToInt32(double(float(i) * (step + float(bw))));
}

}  // namespace

void GuiFrameSetCtrl::setColumnOffset(int index, int32_t value) {
    // A refused value changes nothing and skips the layout. An accepted one can still be pushed
    // back by cascadeOverflow when the grid is full.
    if (setOffset(columnOffsets, index, value)) computeSizes(false);
}

void GuiFrameSetCtrl::setRowOffset(int index, int32_t value) {
    if (setOffset(rowOffsets, index, value)) computeSizes(false);
}

// Works in two passes: from the last offset back, making room for the minimums, then forward,
// stopping pushes that went too far. With extent 200, offsets {0, 100, 180} and minimums of 60 and
// 50 for the last two columns, the third offset moves by 30 to 150 and the second by 10 to 90.
void GuiFrameSetCtrl::cascadeOverflow(std::vector<int32_t>& offsets, int axis, int32_t extent) {
    const int columns = columnCount();
    const int count = int(offsets.size());
    const int64_t bw = frameDetail->borderWidth;
    // Kept to tell the offsets the push moved; grows once to the largest grid, then reused.
    cascadeBefore_.assign(offsets.begin(), offsets.end());
    // The edge the frame under examination runs to: the set's edge, then the offset just moved.
    // The first offset stays where it is.
    int64_t edge = extent;
    for (int i = count - 1; i >= 1; --i) {
        // The first frame of the column (first row) or of the row (first column).
        TFrameDetail* detail = getDetail(axis == 0 ? i : i * columns);
        const int64_t minimum = detail ? (axis == 0 ? detail->minExtent.x : detail->minExtent.y) : 0;
        // How far the minimum exceeds the distance from this offset to the edge; zero or less
        // means there is enough room. An offset already beyond a shrunken edge makes the distance
        // negative, so it is pulled back inside as well.
        const int64_t overflow = minimum - (edge - offsets[size_t(i)]);
        if (overflow > 0) offsets[size_t(i)] = saturateInt32(int64_t(offsets[size_t(i)]) - overflow);
        edge = offsets[size_t(i)];
    }
    // Where there is not room for every minimum, a pushed offset stops at the one before it plus
    // the border: offsets stay in order, no frame gets a negative extent from the push and none is
    // pushed out of the set's left or top edge.
    for (int i = 1; i < count; ++i) {
        const int32_t before = cascadeBefore_[size_t(i)];
        // Offsets the first pass left alone are not corrected, so a layout that already fits stays
        // exactly as it was.
        if (offsets[size_t(i)] >= before) continue;
        const int64_t floor = int64_t(offsets[size_t(i) - 1]) + bw;
        // With extent 30, border 4, offsets {0, 100} and a minimum of 40, the first pass gives -10
        // and this raises it to 4. The cap at the old value keeps the correction from moving an
        // offset to the right of where it began.
        offsets[size_t(i)] =
            saturateInt32(std::min<int64_t>(before, std::max<int64_t>(offsets[size_t(i)], floor)));
    }
}

void GuiFrameSetCtrl::computeSizes(bool balance) {
    const int columns = columnCount();
    const int rows = rowCount();
    const int32_t bw = frameDetail->borderWidth;
    const int32_t W = bounds.width;
    const int32_t H = bounds.height;
    // Both counts must be above 0, as spread cannot take an empty list.
    if (balance && columns > 0 && rows > 0) {
        spread(columnOffsets, W, bw);
        spread(rowOffsets, H, bw);
    } else if (!balance && columns > 0 && rows > 0 && frameDetails.count() == columns * rows) {
        // Minimums are enforced only when the number of details equals the number of cells; a
        // partly filled or overfull grid keeps its offsets. A single column has no border to push,
        // so it is left out.
        if (columns > 1) cascadeOverflow(columnOffsets, 0, W);
        if (rows > 1) cascadeOverflow(rowOffsets, 1, H);
    }
    for (int k = 0; k < childCount(); ++k) {
        GuiControl* child = childAt(k);
        if (!child) continue;
        // The test on columns avoids a division by zero; with no columns the child is parked just
        // below.
        const int column = columns > 0 ? k % columns : 0;
        const int row = columns > 0 ? k / columns : 0;
        // Catches an empty grid and children past its last cell: in a 2 x 2 grid child 4 falls in
        // row 2 and is parked.
        if (columns == 0 || rows == 0 || row >= rows) {
            child->resize({W, H}, {kParkedSide, kParkedSide});
            continue;
        }
        const int64_t x = columnOffsets[size_t(column)];
        const int64_t y = rowOffsets[size_t(row)];
        // A frame ends where the border strip before the next offset begins; the last one runs to
        // the set's edge. Offsets {0, 134, 269} with border 4 and W 400 give widths of 130, 131
        // and 131.
        const int64_t right = column + 1 < columns ? int64_t(columnOffsets[size_t(column) + 1]) - bw : W;
        const int64_t bottom = row + 1 < rows ? int64_t(rowOffsets[size_t(row) + 1]) - bw : H;
        child->resize({saturateInt32(x), saturateInt32(y)},
                      {saturateInt32(right - x), saturateInt32(bottom - y)});
    }
}

// --- dragging ----------------------------------------------------------------------------------------

Point2I GuiFrameSetCtrl::localPoint(Point2I global) {
    const Point2D local = globalToLocal({double(global.x), double(global.y)}, true);
    return {truncateToInt32(local.x), truncateToInt32(local.y)};
}

void GuiFrameSetCtrl::findHitBorder(Point2I local) {
    const int64_t bw = frameDetail->borderWidth;
    // Cleared first so that a column or row from an earlier drag cannot survive a press that
    // misses.
    dragColumn = -1;
    dragRow = -1;
    if (local.y >= 0 && local.y < bounds.height) {
        // Starts at 1 because the first column has no border before it. A border width of 0 makes
        // the strip empty, so nothing can be grabbed.
        for (int c = 1; c < columnCount(); ++c) {
            const int64_t offset = columnOffsets[size_t(c)];
            if (local.x >= offset - bw && local.x < offset) {
                dragColumn = c;
                // The grab is negative, from -bw to -1. For offset 134 and border 4, a press at
                // 131 stores -3; the drag subtracts it again, so the border does not jump to the
                // pointer.
                dragGrab.x = saturateInt32(local.x - offset);
                break;
            }
        }
    }
    if (local.x >= 0 && local.x < bounds.width) {
        for (int r = 1; r < rowCount(); ++r) {
            const int64_t offset = rowOffsets[size_t(r)];
            if (local.y >= offset - bw && local.y < offset) {
                dragRow = r;
                dragGrab.y = saturateInt32(local.y - offset);
                break;
            }
        }
    }
    dragMode =
        dragColumn >= 0 ? (dragRow >= 0 ? kDragBoth : kDragColumn) : (dragRow >= 0 ? kDragRow : kDragNone);
}

// Called on each drag step before the limits are worked out. A border runs the whole length of the
// set, so one frame with borderMovable off beside it holds it for the entire column or row. The
// loop ends as soon as the drag does.
void GuiFrameSetCtrl::checkBorderMovable() {
    const int columns = columnCount();
    if (columns <= 0) return;
    for (int k = 0; k < childCount() && dragMode != kDragNone; ++k) {
        TFrameDetail* detail = getDetail(k);
        if (!detail || detail->borderMovable != kBorderAlwaysOff) continue;
        const int column = k % columns;
        const int row = k / columns;
        // dragColumn is the column after the border, so the frames touching it lie in that column
        // and the one before.
        const bool byColumn = dragColumn >= 0 && (column == dragColumn - 1 || column == dragColumn);
        const bool byRow = dragRow >= 0 && (row == dragRow - 1 || row == dragRow);
        if (!byColumn && !byRow) continue;
        // With a crossing at column 1 and row 1, the frame at column 2, row 0 touches only the row
        // border, so the column drag goes on alone. The frame at (0, 0) touches both and ends the
        // drag. Later frames are tested against whatever border is left.
        if (dragMode == kDragBoth && !(byColumn && byRow)) {
            // At a crossing a frame holds only the border it touches.
            if (byColumn) {
                dragColumn = -1;
                dragMode = kDragRow;
            } else {
                dragRow = -1;
                dragMode = kDragColumn;
            }
            continue;
        }
        endDrag();
    }
}

// Needs a grabbed border on the given axis, as it reads the lines on both sides of it. With width
// 400, offsets {0, 134, 269}, border 4 and minimums of 20, column border 1 may go from 4 + 20 = 24
// to 265 - 20 = 245.
void GuiFrameSetCtrl::computeBorderLimits(int axis, int32_t& low, int32_t& high) {
    const std::vector<int32_t>& offsets = axis == 0 ? columnOffsets : rowOffsets;
    const int index = axis == 0 ? dragColumn : dragRow;
    const int count = int(offsets.size());
    const int columns = columnCount();
    const int rows = rowCount();
    const int64_t bw = frameDetail->borderWidth;
    const int64_t lowBase = index < 2 ? bw : int64_t(offsets[size_t(index) - 1]) + bw;
    const int64_t highBase = index + 1 < count ? int64_t(offsets[size_t(index) + 1]) - bw
                                               : int64_t(axis == 0 ? bounds.width : bounds.height);
    int64_t lowLimit = lowBase;
    int64_t highLimit = highBase;
    // The frames before the border keep their minimum from the low side, those after it from the
    // high side.
    const int across = axis == 0 ? rows : columns;
    for (int other = 0; other < across; ++other) {
        for (int side = 0; side < 2; ++side) {
            // Side 0 is the line before the border and side 1 the line after it. The strictest
            // minimum along the whole border wins; cells without a child set no limit.
            const int line = index - 1 + side;
            const int k = axis == 0 ? line + other * columns : other + line * columns;
            TFrameDetail* detail = k < childCount() ? getDetail(k) : nullptr;
            if (!detail) continue;
            const int64_t minimum = axis == 0 ? detail->minExtent.x : detail->minExtent.y;
            if (side == 0) {
                lowLimit = std::max(lowLimit, lowBase + minimum);
            } else {
                highLimit = std::min(highLimit, highBase - minimum);
            }
        }
    }
    low = saturateInt32(lowLimit);
    high = saturateInt32(highLimit);
}

// Shared by the mouse release and by checkBorderMovable; gives back the mouse lock taken in
// onMouseDown. dragGrab may keep its old value, since the next hit writes it again.
void GuiFrameSetCtrl::endDrag() {
    dragMode = kDragNone;
    dragColumn = -1;
    dragRow = -1;
    mouseUnlock();
    repaint(false);
}

void GuiFrameSetCtrl::onMouseDown(const GuiEvent& event) {
    // These are the set's own switches. Those of the single frames are not looked at until the
    // first drag step, so a press on a border that a frame holds still takes the mouse.
    if (frameDetail->borderEnable == kBorderAlwaysOff || frameDetail->borderMovable == kBorderAlwaysOff)
        return;
    findHitBorder(localPoint(event.point));
    if (dragMode == kDragNone) return;
    mouseLock(event.pointerId);
    makeFirstResponder();
    repaint(false);
}

void GuiFrameSetCtrl::onMouseDragged(const GuiEvent& event) {
    if (dragMode == kDragNone) return;
    checkBorderMovable();
    // Tested again because checkBorderMovable may just have ended the drag.
    if (dragMode == kDragNone) return;
    const Point2I local = localPoint(event.point);
    for (int axis = 0; axis < 2; ++axis) {
        const int index = axis == 0 ? dragColumn : dragRow;
        if (index < 0) continue;
        int32_t low = 0, high = 0;
        // The range is worked out afresh at each step, so changes to minimums or border width made
        // during the drag count at once.
        computeBorderLimits(axis, low, high);
        const int64_t wanted = axis == 0 ? int64_t(local.x) - dragGrab.x : int64_t(local.y) - dragGrab.y;
        // The high limit wins where the two cross.
        const int32_t value = saturateInt32(std::min<int64_t>(std::max<int64_t>(wanted, low), high));
        (axis == 0 ? columnOffsets : rowOffsets)[size_t(index)] = value;
    }
    computeSizes(false);
}

void GuiFrameSetCtrl::onMouseUp(const GuiEvent& event) {
    (void)event;
    // Without a drag there is no lock of the set's to give back, so the release is ignored.
    if (dragMode != kDragNone) endDrag();
}

// The pointer's hover state is not tracked: the base's move handler does nothing for the set.
void GuiFrameSetCtrl::onMouseEnter(const GuiEvent& event) {
    onMouseMove(event);
}

void GuiFrameSetCtrl::onMouseLeave(const GuiEvent& event) {
    onMouseMove(event);
}

// --- drawing -----------------------------------------------------------------------------------------

void GuiFrameSetCtrl::drawBorders(Point2I offset) {
    if (frameDetail->borderEnable == kBorderAlwaysOff) return;
    const int64_t bw = frameDetail->borderWidth;
    const int64_t f = fudgeFactor;
    const int64_t W = bounds.width;
    const int64_t H = bounds.height;
    pushColorEffect(toColorF(frameDetail->borderColor), 1);
    for (int c = 1; c < columnCount(); ++c) {
        fillBar(int64_t(offset.x) + columnOffsets[size_t(c)] - bw, int64_t(offset.y) + f, bw, H - 2 * f);
    }
    for (int r = 1; r < rowCount(); ++r) {
        fillBar(int64_t(offset.x) + f, int64_t(offset.y) + rowOffsets[size_t(r)] - bw, W - 2 * f, bw);
    }
    popColorTransform();
}

// Paints from back to front: fill, borders, outline, children. The children come last so that they
// cover the set's own drawing. Without a profile there are no colours to use and just the children
// are drawn.
void GuiFrameSetCtrl::onRender(Point2I offset) {
    GuiControlProfile* profile = getProfile();
    if (!profile) {
        renderChildControls(offset);
        return;
    }
    const int x = offset.x;
    const int y = offset.y;
    const int w = bounds.width;
    const int h = bounds.height;
    if (profile->opaque && w > 0 && h > 0) {
        pushColorEffect(toColorF(profile->fillColor), 1);
        Draw_Rectangle(x, y, w, h);
        popColorTransform();
    }
    drawBorders(offset);
    if (profile->border != 0) {
        pushColorEffect(toColorF(profile->borderColor), 1);
        // The last pixel column and row: x 10 and width 100 give r = 109.
        const float l = float(x), t = float(y), r = float(int64_t(x) + w - 1), b = float(int64_t(y) + h - 1);
        // The four lines share out the corners. Left stops one short of the bottom, top starts one
        // in, right starts one down, and bottom takes both lower corners, so no corner belongs to
        // two lines.
        Draw_Line(l, t, l, float(int64_t(y) + h - 2), 1);
        Draw_Line(l + 1, t, r, t, 1);
        Draw_Line(l, b, r, b, 1);
        Draw_Line(r, t + 1, r, float(int64_t(y) + h - 2), 1);
        popColorTransform();
    }
    renderChildControls(offset);
}
