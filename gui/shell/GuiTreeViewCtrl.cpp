// GuiTreeViewCtrl: the root, the rows and the selection that follows them, the layout, the icon
// size, sorting and the input (drawing is GuiTreeViewDraw.cpp).
#include "gui/shell/GuiTreeViewCtrl.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "base/TStringList.h"
#include "display/TDrawingPanel.h"
#include "gui/GuiCanvas.h"
#include "gui/GuiControlProfile.h"
#include "gui/GuiEvents.h"
#include "gui/controls/GuiScrollCtrl.h"
#include "gui/shell/GuiTreeViewNode.h"
#include "vm/TVarHandle.h"

const char* const treeSortModeNames[4] = {"", "value", "name", "extension"};
const char* const treeSortOrderNames[2] = {"ascending", "descending"};

namespace {

// Measured cells are this much wider than their widest row.
constexpr int kTreeCellPadding = 8;

bool sameCell(Point2I a, Point2I b) {
    return a.x == b.x && a.y == b.y;
}

}  // namespace

GuiTreeViewCtrl::GuiTreeViewCtrl(const TString& name) : GuiArrayCtrl(name) {
    objectKind = objectNative;
    valueKind = valueObject;
    classTable = table();
    gridSize = {1, 0};
    rootNode = new GuiTreeViewNode(TString());
    // Owned by the tree alone: pinned so the collector leaves it to the tree.
    rootNode->pin();
    rootNode->tree = this;
    // rebuildRows() lists nothing under a collapsed root, so the top nodes need it expanded to
    // have rows.
    rootNode->setExpanded(true);
    // Scripts reach the root's node methods through the tree.
    addJoinedObject(rootNode);
}

GuiTreeViewCtrl::~GuiTreeViewCtrl() {
    GuiTreeViewNode* root = rootNode;
    removeJoinedObject(root);
    // Cleared before the nodes are released, so a row count asked for meanwhile is 0 and does not
    // touch nodes on their way out.
    rootNode = nullptr;
    widestNode = nullptr;
    rowNodes.clear();
    // Every node leaves its tree before any goes, so nodes scripts hold answer without it.
    releaseTreeNodes(root);
}

TKelnoVar* createGuiTreeViewCtrl(const TString& name) {
    return new GuiTreeViewCtrl(name);
}

// --- rows ----------------------------------------------------------------------------------------

int32_t GuiTreeViewCtrl::getVisibleRowCount() const {
    return rootNode ? rootNode->getVisibleCount() : 0;
}

void GuiTreeViewCtrl::updateRowCount() {
    // Goes through setGridSize(), so the cells and the tree's extent are worked out again along
    // with the count.
    setGridSize({1, getVisibleRowCount()});
}

void GuiTreeViewCtrl::refreshCellWidth() {
    // When the width follows the parent the rows do not decide it, and there is nothing to measure
    // again.
    if (!fitParentWidth) setGridSize(gridSize);
}

void GuiTreeViewCtrl::rowsChanged() {
    // The list is only marked stale. The next getNodeAtRow() rebuilds it, so a run of changes
    // costs one rebuild.
    rowsValid = false;
}

void GuiTreeViewCtrl::rebuildRows() {
    rowNodes.clear();
    // A new stamp makes the row numbers kept in the nodes out of date at once, including those of
    // nodes that are now hidden, without visiting them.
    if (++rowsStamp == 0) {
        // Wrapped: stamps this old could read as current, so every node forgets its own.
        std::vector<GuiTreeViewNode*> stack{rootNode};
        while (!stack.empty()) {
            GuiTreeViewNode* n = stack.back();
            stack.pop_back();
            n->rowStamp = 0;
            for (int i = 0; i < n->getChildCount(); ++i) stack.push_back(n->getChild(i));
        }
        // The count restarts at 1 because 0 is what the nodes were just given to mean "not in the
        // list".
        rowsStamp = 1;
    }
    // Set before the early return, so a collapsed root counts as a valid, empty list.
    rowsValid = true;
    if (!rootNode || !rootNode->expanded) return;
    rowNodes.reserve(size_t(getVisibleRowCount()));
    // Pre-order over the visible nodes; each entry is a node and the next child to visit.
    std::vector<std::pair<GuiTreeViewNode*, int>> stack;
    stack.emplace_back(rootNode, 0);
    while (!stack.empty()) {
        GuiTreeViewNode* n = stack.back().first;
        const int next = stack.back().second;
        if (next >= n->getChildCount()) {
            stack.pop_back();
            continue;
        }
        // Stored before a child is pushed, since emplace_back may move the entries and the walk
        // must resume at the next sibling.
        stack.back().second = next + 1;
        GuiTreeViewNode* child = n->getChild(next);
        // Rows are numbered in the order visited: an expanded A holding B and C, followed by D,
        // gives A 0, B 1, C 2 and D 3.
        child->cachedRow = int32_t(rowNodes.size());
        child->rowStamp = rowsStamp;
        rowNodes.push_back(child);
        if (child->expanded && child->getChildCount() > 0) stack.emplace_back(child, 0);
    }
}

GuiTreeViewNode* GuiTreeViewCtrl::getNodeAtRow(int32_t row) {
    if (row < 0 || row >= getVisibleRowCount()) return nullptr;
    if (!rowsValid) rebuildRows();
    // The first check uses the count kept by the nodes and this one the list itself, so a mismatch
    // gives null rather than a read past the end.
    return size_t(row) < rowNodes.size() ? rowNodes[size_t(row)] : nullptr;
}

int32_t GuiTreeViewCtrl::cachedRowOf(const GuiTreeViewNode* node) const {
    // -2 means the list is stale and the row unknown; -1 means the list is current and the node
    // has no visible row. This method does not rebuild, so callers that need a row do that first.
    if (!rowsValid) return -2;
    return node->rowStamp == rowsStamp ? node->cachedRow : -1;
}

// Moves the selection along with the rows that remain. Removing 2 rows at row 3 turns selected
// rows 2, 4 and 6 into 2 and 4: row 4 is dropped and row 6 moves up.
void GuiTreeViewCtrl::rowsRemoved(int32_t row, int32_t count) {
    if (count <= 0) return;
    const int64_t end = int64_t(row) + count;
    // Walked backwards, so that erasing an entry does not shift those still to be visited.
    for (size_t i = selection.size(); i-- > 0;) {
        const int32_t y = selection[i].y;
        if (y >= row && y < end) {
            selection.erase(selection.begin() + ptrdiff_t(i));
        } else if (y >= end) {
            selection[i].y = y - count;
        }
    }
}

// The counterpart of rowsRemoved(): inserting 2 rows at row 3 leaves row 2 selected and moves a
// selected row 3 to 5. Neither of them marks the row list stale; that is left to rowsChanged().
void GuiTreeViewCtrl::rowsInserted(int32_t row, int32_t count) {
    if (count <= 0) return;
    for (Point2I& cell : selection) {
        if (cell.y >= row) cell.y = saturateInt32(int64_t(cell.y) + count);
    }
}

// --- layout --------------------------------------------------------------------------------------

bool GuiTreeViewCtrl::followsParent() {
    return fitParentWidth && dynamic_cast<GuiScrollCtrl*>(parentControl) != nullptr;
}

int32_t GuiTreeViewCtrl::getRowWidth(const GuiTreeViewNode* node) {
    GuiControlProfile* profile = getProfile();
    if (!profile || profile->fontType.isEmpty()) return 1;
    const int64_t depth = node ? int64_t(node->level) - 1 : 0;
    // The indent uses the same depth as the hit test in onMouseDown(). With a statusWidth of 16, a
    // boxWidth of 10, level 3 and no level adjustment it is 16 * 2 + 25 = 57.
    const double indent = double(statusWidth) * double(depth + levelAdjust()) + double(boxWidth) * 2.5;
    // Clamped while still a double, because converting an out-of-range double to an integer is
    // undefined.
    int64_t width = int64_t(std::clamp(indent, double(INT32_MIN), double(INT32_MAX)));
    if (!node) return saturateInt32(width);
    const TString& name = node->getName();
    const auto* chars = reinterpret_cast<const uint8_t*>(name.text());
    int start = 0;
    for (size_t k = 0; k < columnOffsets.size(); ++k) {
        const int tab = name.indexOf('\t', start);
        const int end = tab < 0 ? name.length() : tab;
        // Column offsets are not added to the indent; the wider of the two counts. An indent of 57
        // against 30 of text at offset 40 gives 70. A negative offset leaves its column out while
        // the walk still moves past its text.
        if (columnOffsets[k] >= 0) {
            width = std::max<int64_t>(
                width, int64_t(columnOffsets[k]) + profile->getTextWidthChars(chars + start, end - start));
        }
        if (tab < 0) break;
        start = tab + 1;
    }
    return saturateInt32(width);
}

int32_t GuiTreeViewCtrl::widestRowWidth(GuiControlProfile* profile) {
    if (widestValid && widestFont.matches(profile)) return widestWidth;
    widestWidth = 1;
    widestNode = nullptr;
    const int32_t rows = getVisibleRowCount();
    for (int32_t r = 0; r < rows; ++r) {
        // The first call rebuilds a stale row list; the later ones just index into it.
        GuiTreeViewNode* node = getNodeAtRow(r);
        const int32_t width = getRowWidth(node);
        if (width > widestWidth || !widestNode) {
            widestWidth = std::max<int32_t>(width, 1);
            widestNode = node;
        }
    }
    widestValid = true;
    widestFont.set(profile);
    return widestWidth;
}

void GuiTreeViewCtrl::nodeMeasureChanged(GuiTreeViewNode* node, bool gone) {
    if (!widestValid) return;
    if (gone) {
        // Removing a node takes its whole subtree along, so the widest node is affected if the
        // removed node is itself or one of its ancestors. The parent links between them must
        // therefore still be in place when this is called.
        for (GuiTreeViewNode* n = widestNode; n; n = n->parent) {
            if (n == node) {
                forgetWidestRow();
                return;
            }
        }
        return;
    }
    GuiControlProfile* profile = getProfile();
    // Cells that follow the parent are not measured; were they measured later, all rows would be.
    if (fitParentWidth || !profile || !widestFont.matches(profile)) {
        forgetWidestRow();
        return;
    }
    const int32_t width = getRowWidth(node);
    // A wider row can take over at once. A widest row that shrinks gives no hint of the runner-up,
    // so the result is dropped and measured again when next needed.
    if (width > widestWidth) {
        widestWidth = width;
        widestNode = node;
    } else if (node == widestNode && width < widestWidth) {
        forgetWidestRow();
    }
}

void GuiTreeViewCtrl::setGridSize(Point2I size) {
    // Kept even when there is no profile or font yet; onWake() hands it back in to finish the
    // layout.
    gridSize = size;
    GuiControlProfile* profile = getProfile();
    if (!profile || profile->fontType.isEmpty()) return;
    if (fitParentWidth) {
        if (auto* container = dynamic_cast<GuiScrollCtrl*>(parentControl)) {
            cellSize.x = saturateInt32(int64_t(container->getInnerWidth()) - bounds.x);
        }
    } else {
        cellSize.x = saturateInt32(int64_t(widestRowWidth(profile)) + kTreeCellPadding);
    }
    // Rows are as high as the taller of icon and text, plus the line spacing, so a change of icon
    // size can alter the height of the whole tree.
    cellSize.y = saturateInt32(int64_t(std::max(iconHeight, textHeight.of(profile))) + profile->lineSpacing);
    resize(getPosition(), {saturateInt32(int64_t(headerSize.x) + int64_t(cellSize.x) * gridSize.x),
                           saturateInt32(int64_t(headerSize.y) + int64_t(cellSize.y) * gridSize.y)});
}

void GuiTreeViewCtrl::resize(Point2I position, Point2I extent) {
    // The base class moves the tree first, so the cell width below is worked out from the new
    // bounds.x.
    GuiArrayCtrl::resize(position, extent);
    if (followsParent()) {
        cellSize.x =
            saturateInt32(int64_t(static_cast<GuiScrollCtrl*>(parentControl)->getInnerWidth()) - bounds.x);
    }
}

void GuiTreeViewCtrl::parentResized(Point2I oldExtent, Point2I newExtent) {
    GuiArrayCtrl::parentResized(oldExtent, newExtent);
    if (!followsParent()) return;
    const int32_t width =
        saturateInt32(int64_t(static_cast<GuiScrollCtrl*>(parentControl)->getInnerWidth()) - bounds.x);
    // Stops here when the inner width is the same, which spares a needless second resize.
    if (width == cellSize.x) return;
    cellSize.x = width;
    GuiArrayCtrl::resize(getPosition(),
                         {saturateInt32(int64_t(headerSize.x) + int64_t(width) * gridSize.x), bounds.height});
}

bool GuiTreeViewCtrl::onWake() {
    if (!GuiArrayCtrl::onWake()) return false;
    // The profile is known now, so the cells can be measured.
    setGridSize(gridSize);
    return true;
}

GuiControlProfile* GuiTreeViewCtrl::profileOfNode(GuiTreeViewNode* node) {
    GuiControlProfile* own = node ? node->getNodeProfile() : nullptr;
    return own ? own : getProfile();
}

// --- settings ------------------------------------------------------------------------------------

void GuiTreeViewCtrl::setColumnsText(const TString& text) {
    TStringList pieces;
    pieces.tokenize(text, TString(" ,"));
    columnOffsets.clear();
    for (int i = 0; i < pieces.count(); ++i) columnOffsets.push_back(pieces.at(i).toInt());
    // The offsets take part in getRowWidth(), so a width measured with the old ones no longer
    // holds.
    forgetWidestRow();
}

TString GuiTreeViewCtrl::getColumnsText() const {
    TString out;
    for (size_t i = 0; i < columnOffsets.size(); ++i) {
        // The commas are among the separators setColumnsText() splits on, so the text can be read
        // back: offsets 0 and 80 give "0,80".
        if (i > 0) out += ",";
        out += TString(int(columnOffsets[i]));
    }
    return out;
}

void GuiTreeViewCtrl::setFirstLineVisible(bool value) {
    if (value == firstLineVisible) return;
    firstLineVisible = value;
    // Dropped before the refresh, or widestRowWidth() would hand back the old width.
    forgetWidestRow();
    refreshCellWidth();
}

void GuiTreeViewCtrl::setStatusWidth(int32_t value) {
    statusWidth = value;
    forgetWidestRow();
}

void GuiTreeViewCtrl::setBoxWidth(int32_t value) {
    boxWidth = value;
    forgetWidestRow();
}

void GuiTreeViewCtrl::setIconSize(int width, int height) {
    // Taken as unsigned: negative sides read as more than 64.
    const auto side = [](int value) { return int32_t(std::min<uint32_t>(uint32_t(value), kMaxIconSize)); };
    int32_t w = side(width), h = side(height);
    // One side of 0 turns icons off altogether, so 0 by 16 becomes 0 by 0.
    if (w == 0 || h == 0) w = h = 0;
    // Compared after limiting, so two different requests that end at the same size raise no event.
    if (w == iconWidth && h == iconHeight) return;
    iconWidth = w;
    iconHeight = h;
    // The nodes get the new size before the event, so its handler finds them already updated.
    rootNode->applyIconSize(w, h);
    triggerEvent("onIconResized", "ii", w, h);
}

void GuiTreeViewCtrl::sortNodes() {
    if (sortMode == 0) return;
    // The selection follows its nodes to their new rows.
    std::vector<GuiTreeViewNode*> selected;
    // The selection holds row numbers, which mean other nodes after the sort, so the nodes are
    // looked up beforehand. Selected rows without a node are dropped.
    selected.reserve(selection.size());
    for (const Point2I& cell : selection) {
        if (GuiTreeViewNode* node = getNodeAtRow(cell.y)) selected.push_back(node);
    }
    treeSortSettings = {sortMode, sortOrder, groupSortOrder};
    rootNode->sortChildren();
    rowsChanged();
    // With nothing to carry over, the rebuild can wait for the next lookup.
    if (selected.empty()) {
        selection.clear();
        return;
    }
    // Needed at once, because cachedRowOf() answers -2 while the list is stale. The new cells are
    // written straight into the selection, so no "onSelect" is raised for nodes that merely moved.
    rebuildRows();
    selection.clear();
    for (GuiTreeViewNode* node : selected) selection.push_back({0, cachedRowOf(node)});
}

GuiTreeViewNode* GuiTreeViewCtrl::getSelectedNode() {
    return selection.empty() ? nullptr : getNodeAtRow(selection.front().y);
}

GuiTreeViewNode* GuiTreeViewCtrl::getNodeAt(Point2I canvasPoint) {
    const Point2I cell = getCellAtPoint(canvasPoint);
    return cell.x < 0 ? nullptr : getNodeAtRow(cell.y);
}

// --- events and input ----------------------------------------------------------------------------

void GuiTreeViewCtrl::raiseNodeEvent(const char* eventName, GuiTreeViewNode* node) {
    if (!node) return;
    // Both names are held in locals, so the character pointers passed to the event stay valid
    // during the call.
    const TString slashed = node->getFullName('/');
    const TString dotted = node->getFullName('.');
    triggerEvent(eventName, "oss", static_cast<TKelnoVar*>(node), slashed.text(), dotted.text());
}

void GuiTreeViewCtrl::onCellSelect(Point2I cell) {
    raiseNodeEvent("onSelect", getNodeAtRow(cell.y));
}

void GuiTreeViewCtrl::onCellDoubleClick(Point2I cell) {
    raiseNodeEvent("onDblClick", getNodeAtRow(cell.y));
}

void GuiTreeViewCtrl::onMouseOverCell() {
    GuiTreeViewNode* node = getNodeAtRow(mouseOverCell.y);
    if (!node) return;
    if (!node->hint.isEmpty()) {
        if (auto* canvas = dynamic_cast<GuiCanvas*>(getRoot())) {
            // The node's hint replaces the tree's own from now on.
            showHint = false;
            canvas->setHint(node->hint, hinttime);
        }
    }
    raiseNodeEvent("onMouseOverCell", node);
}

void GuiTreeViewCtrl::onMouseDown(const GuiEvent& event) {
    if (!active || !awake || !visible) return;
    GuiControl::onMouseDown(event);
    // While editing, a press goes no further: the selection stays and the parent is not told.
    if (editing) return;
    makeFirstResponder();
    const Point2I cell = getCellAtPoint(event.point);
    GuiTreeViewNode* node = (cell.x < 0 || rootNode->getChildCount() == 0) ? nullptr : getNodeAtRow(cell.y);
    if (node) {
        const double x = globalToLocal({double(event.point.x), double(event.point.y)}, true).x;
        // The left edge of the expand box, in the tree's own coordinates.
        const double h = double(statusWidth) * double(int64_t(node->level) - 1 + levelAdjust());
        // With a statusWidth of 16 and h at 16, x from 16 to 32 toggles a node that has children,
        // without selecting it, and x from 34 on selects. Presses left of the box, in the small
        // gap after it, or on the box of a childless node do neither.
        if (h <= x && x <= h + statusWidth && node->getChildCount() > 0) {
            node->setExpanded(!node->expanded);
        } else if (x >= h + statusWidth + 2) {
            // Held weakly: the "onSelect" handler may remove it.
            TVarHandle held(node);
            // Read before selecting, so the second press of a double click counts only if its cell
            // was already selected.
            const Point2I previous = getSelectedCell();
            setSelectedCell(cell);
            // An even count stands for a completed double click, so a fourth quick press acts like
            // the second.
            if (event.clickCount % 2 == 0 && sameCell(getSelectedCell(), previous)) {
                onCellDoubleClick(cell);
                auto* still = static_cast<GuiTreeViewNode*>(held.get());
                // The "onSelect" and "onDblClick" handlers have run by now: the node may be gone,
                // sit in another tree or have lost its children.
                if (still && still->tree == this && still->getChildCount() > 0 && expandOnDoubleclick) {
                    still->setExpanded(!still->expanded);
                }
            }
        }
    }
    // The parent hears of the press even when it hit no node.
    if (parentControl) parentControl->childMouseDown(event);
}

void GuiTreeViewCtrl::onRightMouseDown(const GuiEvent& event) {
    if (!awake || !visible) return;
    const Point2I cell = getCellAtPoint(event.point);
    if (!active) {
        // An inactive tree still reports the cell under the pointer, without a node.
        if (cell.x >= 0) triggerEvent("onOpenMenu", "iiii", cell.x, cell.y, event.point.x, event.point.y);
        return;
    }
    if (cell.x < 0 || rootNode->getChildCount() == 0) return;
    setSelectedCell(cell);
    // Looked up after "onSelect", whose handler may have changed the nodes.
    raiseNodeEvent("onOpenMenu", getNodeAtRow(cell.y));
}

bool GuiTreeViewCtrl::onKeyDown(const GuiEvent& event) {
    if (!visible || !active || !awake) return true;
    switch (event.keyCode) {
        case kKeyLeft:
        case kKeyRight:
            // Left collapses and Right expands the first selected node; the selection itself does
            // not move.
            if (GuiTreeViewNode* node = getSelectedNode()) node->setExpanded(event.keyCode == kKeyRight);
            return true;
        case kKeyEnter:
            // Raises "onDblClick" for the first selected cell. Unlike a mouse double click it does
            // not expand or collapse the node.
            if (!selection.empty()) onCellDoubleClick(selection.front());
            return true;
        default:
            return GuiArrayCtrl::onKeyDown(event);
    }
}

bool GuiTreeViewCtrl::onFileDownloaded(const TString& fileName) {
    const bool changed = GuiArrayCtrl::onFileDownloaded(fileName);
    if (iconWidth <= 0 || iconHeight <= 0) return changed;
    bool redrew = false;
    // Walks the nodes rather than the rows, so icons under collapsed nodes are updated too and are
    // right once shown.
    std::vector<GuiTreeViewNode*> stack{rootNode};
    while (!stack.empty()) {
        GuiTreeViewNode* n = stack.back();
        stack.pop_back();
        if (TDrawingPanel* icon = n->getIcon(); icon && icon->onFileDownloaded(fileName)) redrew = true;
        for (int i = 0; i < n->getChildCount(); ++i) stack.push_back(n->getChild(i));
    }
    // Without a changed node icon the base class's answer stands, and no repaint is asked for
    // here.
    if (!redrew) return changed;
    repaint(false);
    return true;
}
