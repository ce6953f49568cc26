#include "anim/TBSPTree.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <new>

#include "base/MathUtil.h"
#include "base/TList.h"

// Termination: every step down halves one side of the node, so after at most 32 steps per axis a
// node is 0 x 0. Such a node is either covered by the rectangle (it lies inside the rectangle's
// closed area) or shares nothing with it, and the descent stops on both. Root sizes that are not
// powers of two leave strips that no child covers; the "touches" test stops the descent there.

namespace {

using Span = TBSPTree::Span;

int64_t nodeEndX(const TBSPTree* node) {
    return static_cast<int64_t>(node->x) + node->width;
}
int64_t nodeEndY(const TBSPTree* node) {
    return static_cast<int64_t>(node->y) + node->height;
}

int32_t splitOf(int32_t x, int32_t y, int32_t width, int32_t height, bool splitOnX) {
    return splitOnX ? saturateInt64ToInt32(static_cast<int64_t>(x) + width / 2)
                    : saturateInt64ToInt32(static_cast<int64_t>(y) + height / 2);
}

// Offsets rounded to a power-of-two grid (offsets are never negative here).
int64_t alignDown(int64_t offset, int64_t grid) {
    return offset & ~(grid - 1);
}
int64_t alignUp(int64_t offset, int64_t grid) {
    return (offset + grid - 1) & ~(grid - 1);
}

}  // namespace

TBSPTree::TBSPTree(TBSPTree* parent, int32_t x, int32_t y, int32_t width, int32_t height, bool splitOnX)
    : split(splitOf(x, y, width, height, splitOnX)),
      x(x),
      y(y),
      width(width),
      height(height),
      parent(parent),
      splitOnX(splitOnX) {}

TBSPItemList::~TBSPItemList() {
    if (data_ != inline_) std::free(data_);
}

bool TBSPItemList::grow(void* item) {
    const int32_t grown = capacity_ * 2;
    void** data = static_cast<void**>(std::malloc(static_cast<size_t>(grown) * sizeof(void*)));
    // Without memory the item is not stored: a search misses it, nothing breaks.
    if (!data) return false;
    std::memcpy(data, data_, static_cast<size_t>(count_) * sizeof(void*));
    if (data_ != inline_) std::free(data_);
    data_ = data;
    capacity_ = grown;
    data_[count_++] = item;
    return true;
}

int TBSPItemList::removeAll(const void* item) {
    int32_t kept = 0;
    for (int32_t i = 0; i < count_; ++i) {
        if (data_[i] != item) data_[kept++] = data_[i];
    }
    const int removed = count_ - kept;
    count_ = kept;
    return removed;
}

// Blocks of nodes, filled in the order the nodes are made and freed together.
class TBSPTree::NodePool {
public:
    NodePool() = default;
    NodePool(const NodePool&) = delete;
    NodePool& operator=(const NodePool&) = delete;
    ~NodePool() {
        for (size_t b = 0; b < blocks_.size(); ++b) {
            const int made = b + 1 == blocks_.size() ? used_ : kBlock;
            for (int i = 0; i < made; ++i) blocks_[b][i].~TBSPTree();
            std::free(blocks_[b]);
        }
    }

    // Null when memory runs out.
    TBSPTree* make(TBSPTree* parent, int32_t x, int32_t y, int32_t width, int32_t height, bool splitOnX) {
        if (blocks_.empty() || used_ == kBlock) {
            auto* block =
                static_cast<TBSPTree*>(std::aligned_alloc(alignof(TBSPTree), sizeof(TBSPTree) * kBlock));
            if (!block) return nullptr;
            blocks_.push_back(block);
            used_ = 0;
        }
        return new (&blocks_.back()[used_++]) TBSPTree(parent, x, y, width, height, splitOnX);
    }

private:
    static constexpr int kBlock = 64;
    std::vector<TBSPTree*> blocks_;
    int used_ = 0;
};

// The root's table of its blocks' nodes and of the entries above each block.
class TBSPTree::BlockIndex {
public:
    struct Block {
        TBSPTree* node = nullptr;
        // Entries in the nodes that hold this block and more.
        int32_t above = 0;
        // The block's nodes by heap number (kCellNodes slots, 1 the block's node), filled as the
        // block walk first needs each; null until then. The nodes live as long as the tree, and
        // so does the table.
        TBSPTree** cells = nullptr;
    };

    ~BlockIndex() {
        for (Block& block : blocks_) std::free(block.cells);
    }
    BlockIndex(const BlockIndex&) = delete;
    BlockIndex& operator=(const BlockIndex&) = delete;

    // Null when the root is no square power of two of at least two blocks a side, or without
    // memory. The root's own entries lie above every block.
    static BlockIndex* make(const TBSPTree& root) {
        const int32_t side = root.width;
        if (root.parent || side != root.height || side <= 0 || (side & (side - 1)) != 0) return nullptr;
        int shift = 0;
        while ((int32_t{1} << shift) < kBlockSide || (side >> shift) > kMaxBlocksASide) ++shift;
        if ((side >> shift) < 2) return nullptr;
        auto* index = new (std::nothrow) BlockIndex(root.x, root.y, shift, side >> shift, root.splitOnX);
        if (!index || index->blocks_.size() != static_cast<size_t>(index->columns_) * index->columns_) {
            delete index;
            return nullptr;
        }
        for (Block& block : index->blocks_) block.above = root.items.count();
        return index;
    }

    // The block of a tile inside the root.
    Block& at(int64_t tileX, int64_t tileY) {
        const auto column = static_cast<size_t>((tileX - originX_) >> shift_);
        const auto row = static_cast<size_t>((tileY - originY_) >> shift_);
        return blocks_[row * static_cast<size_t>(columns_) + column];
    }
    const Block& at(int64_t tileX, int64_t tileY) const {
        return const_cast<BlockIndex*>(this)->at(tileX, tileY);
    }

    bool isBlock(const TBSPTree* node) const { return node->width == side() && node->height == side(); }

    bool firstOnX() const { return firstOnX_; }
    // Depth (levels below the root) of the blocks' nodes.
    int blockDepth() const { return 2 * (rootBits_ - shift_); }

    int shift() const { return shift_; }
    int64_t originX() const { return originX_; }
    int64_t originY() const { return originY_; }
    // The block at (column, row) of the table, both inside it.
    Block& block(int64_t column, int64_t row) {
        return blocks_[static_cast<size_t>(row) * static_cast<size_t>(columns_) +
                       static_cast<size_t>(column)];
    }

    // How many levels above the block's node of the span's first tile the lowest node that holds
    // the whole span (inside the root, not empty) lies; 0 when the block's node holds it. The
    // nodes of a square power-of-two root are aligned: a node 2^k tiles wide holds the span's
    // columns when its first and last column agree above bit k, so the answer is arithmetic on
    // the highest differing bits, with no node read on the way up.
    int levelsAbove(const Span& span) const {
        const int columnBits =
            std::bit_width(static_cast<uint64_t>((span.x0 - originX_) ^ (span.x1 - 1 - originX_)));
        const int rowBits =
            std::bit_width(static_cast<uint64_t>((span.y0 - originY_) ^ (span.y1 - 1 - originY_)));
        const int widest = std::max(columnBits, rowBits);
        if (widest <= shift_) return 0;
        // Two levels (one split on each axis) per doubling of the side; one fewer when the
        // split that comes first on the way down leaves the narrower axis wide enough.
        const bool firstAxisNarrower = firstOnX_ ? columnBits < rowBits : rowBits < columnBits;
        return 2 * (widest - shift_) - (firstAxisNarrower ? 1 : 0);
    }

    // A change of the entries of a node (its area given) counts for the blocks below it when the
    // node is larger than a block.
    template <typename NodeArea>
    void entriesChanged(const NodeArea& node, int delta) {
        if (delta == 0 || (node.width <= side() && node.height <= side())) return;
        const int64_t column0 = (node.x - originX_) >> shift_;
        const int64_t row0 = (node.y - originY_) >> shift_;
        const int64_t column1 = (int64_t{node.x} + node.width - originX_) >> shift_;
        const int64_t row1 = (int64_t{node.y} + node.height - originY_) >> shift_;
        for (int64_t row = row0; row < row1; ++row) {
            Block* line = &blocks_[static_cast<size_t>(row) * static_cast<size_t>(columns_)];
            for (int64_t column = column0; column < column1; ++column) line[column].above += delta;
        }
    }

private:
    BlockIndex(int32_t originX, int32_t originY, int shift, int32_t columns, bool firstOnX)
        : originX_(originX),
          originY_(originY),
          shift_(shift),
          columns_(columns),
          firstOnX_(firstOnX),
          rootBits_(shift + std::countr_zero(static_cast<uint32_t>(columns))) {
        blocks_.resize(static_cast<size_t>(columns) * static_cast<size_t>(columns));
    }
    int32_t side() const { return int32_t{1} << shift_; }

    int64_t originX_;
    int64_t originY_;
    int shift_;
    int32_t columns_;
    // Whether the root splits on x.
    bool firstOnX_;
    // The root's side is 2^rootBits_.
    int rootBits_;
    std::vector<Block> blocks_;
};

TBSPTree::~TBSPTree() {
    delete pool_;
    delete index_;
}

TBSPTree::BlockIndex* TBSPTree::blockIndex() {
    // Made before the first child, so that every block's node is entered as it is made.
    if (!index_ && !parent && !pool_) index_ = BlockIndex::make(*this);
    return index_;
}

TBSPTree* TBSPTree::makeChild(int32_t cx, int32_t cy, int32_t cw, int32_t ch) {
    TBSPTree* root = this;
    while (root->parent) root = root->parent;
    if (!root->pool_) root->pool_ = new NodePool();
    TBSPTree* child = root->pool_->make(this, cx, cy, cw, ch, !splitOnX);
    if (child && root->index_ && root->index_->isBlock(child)) root->index_->at(cx, cy).node = child;
    return child;
}

TBSPTree* TBSPTree::lowestHolder(const Span& span, bool nothingAbove) const {
    if (!index_ || span.x0 < x || span.y0 < y || span.x1 > nodeEndX(this) || span.y1 > nodeEndY(this) ||
        span.x0 >= span.x1 || span.y0 >= span.y1)
        return nullptr;
    const BlockIndex::Block& block = index_->at(span.x0, span.y0);
    if ((nothingAbove && block.above != 0) || !block.node) return nullptr;
    TBSPTree* node = block.node;
    for (int up = index_->levelsAbove(span); up > 0 && node->parent; --up) node = node->parent;
    return node;
}

TBSPTree* TBSPTree::searchStart(int64_t x0, int64_t y0, int64_t x1, int64_t y1) {
    TBSPTree* start = lowestHolder(Span{x0, y0, x1, y1}, true);
    return start ? start : this;
}

bool TBSPTree::pointStart(int64_t px, int64_t py, TBSPTree*& start) const {
    if (!index_) return false;
    const BlockIndex::Block& block = index_->at(px, py);
    if (block.above != 0) return false;
    // Nothing above the block: the point's entries are those on the block's path, and a block
    // with no node holds none.
    start = block.node && block.node->itemsBelow > 0 ? block.node : nullptr;
    return true;
}

TBSPTree* TBSPTree::makeLowChild() {
    low = splitOnX ? makeChild(x, y, width / 2, height) : makeChild(x, y, width, height / 2);
    return low;
}

TBSPTree* TBSPTree::makeHighChild() {
    high = splitOnX ? makeChild(split, y, width / 2, height) : makeChild(x, split, width, height / 2);
    return high;
}

bool TBSPTree::storedSpan(int32_t rx, int32_t ry, int32_t rw, int32_t rh, Span& span) const {
    if (rw < 0 || rh < 0) return false;
    const int64_t areaX1 = nodeEndX(this);
    const int64_t areaY1 = nodeEndY(this);
    span.x0 = std::max<int64_t>(rx, x);
    span.y0 = std::max<int64_t>(ry, y);
    span.x1 = std::min(static_cast<int64_t>(rx) + rw, areaX1);
    span.y1 = std::min(static_cast<int64_t>(ry) + rh, areaY1);
    if (span.x0 >= span.x1 || span.y0 >= span.y1) return false;
    // A rectangle needs nodes all along its edges, down to the size its corners are aligned
    // to. A huge one is widened to a coarser grid so that its edges need a bounded number.
    const int64_t perimeter = 2 * ((span.x1 - span.x0) + (span.y1 - span.y0));
    if (perimeter <= kMaxPerimeter) return true;
    int64_t grid = 1;
    while (perimeter > kMaxPerimeter * grid) grid *= 2;
    if (grid > 1) {
        span.x0 = std::max<int64_t>(x, x + alignDown(span.x0 - x, grid));
        span.y0 = std::max<int64_t>(y, y + alignDown(span.y0 - y, grid));
        span.x1 = std::min(areaX1, x + alignUp(span.x1 - x, grid));
        span.y1 = std::min(areaY1, y + alignUp(span.y1 - y, grid));
    }
    return true;
}

// --- the descents ------------------------------------------------------------------------------

// Each step returns how many entries it added to (or, negative, took from) the node's subtree,
// and the node adds that to itemsBelow, so the counts stay right without walking back up.
//
// A descent carries the node's area down with it: a child's area is its parent's halved (as
// makeChild makes it), and the direction alternates, so each step is compiled for its axis and
// the node's own area fields are never read. The area and the rectangles' ends are compared in
// 64 bits.

namespace {

struct Area {
    int32_t x;
    int32_t y;
    int32_t width;
    int32_t height;
};

Area areaOf(const TBSPTree* node) {
    return {node->x, node->y, node->width, node->height};
}

bool covers(const Area& a, const Span& r) {
    return r.x0 <= a.x && int64_t{a.x} + a.width <= r.x1 && r.y0 <= a.y && int64_t{a.y} + a.height <= r.y1;
}

// Whether the area, closed, meets the rectangle's closed area.
bool touches(const Area& a, const Span& r) {
    return r.x0 <= int64_t{a.x} + a.width && a.x <= r.x1 && r.y0 <= int64_t{a.y} + a.height && a.y <= r.y1;
}

template <bool OnX>
int64_t startOn(const Span& r) {
    return OnX ? r.x0 : r.y0;
}
template <bool OnX>
int64_t endOn(const Span& r) {
    return OnX ? r.x1 : r.y1;
}

template <bool OnX>
Area lowHalf(const Area& a) {
    return OnX ? Area{a.x, a.y, a.width / 2, a.height} : Area{a.x, a.y, a.width, a.height / 2};
}
template <bool OnX>
Area highHalf(const Area& a, int32_t split) {
    return OnX ? Area{split, a.y, a.width / 2, a.height} : Area{a.x, split, a.width, a.height / 2};
}

}  // namespace

struct TBSPTree::Walk {
    template <bool OnX>
    static int insertAt(TBSPTree* node, const Area& a, void* item, const Span& r, BlockIndex* index);
    template <bool OnX>
    static int insertBelow(TBSPTree* node, const Area& a, void* item, const Span& r, BlockIndex* index);
    template <bool OnX>
    static int removeAt(TBSPTree* node, const Area& a, void* item, const Span& r, BlockIndex* index);
    template <bool OnX>
    static int removeBelow(TBSPTree* node, const Area& a, void* item, const Span& r, BlockIndex* index);
    template <bool OnX>
    static int moveAt(TBSPTree* node, const Area& a, void* item, const Span& o, const Span& n,
                      BlockIndex* index);

    // A descent from any node, on the node's own axis.
    static int insertFrom(TBSPTree* node, void* item, const Span& r, BlockIndex* index) {
        return node->splitOnX ? insertAt<true>(node, areaOf(node), item, r, index)
                              : insertAt<false>(node, areaOf(node), item, r, index);
    }
    static int removeFrom(TBSPTree* node, void* item, const Span& r, BlockIndex* index) {
        return node->splitOnX ? removeAt<true>(node, areaOf(node), item, r, index)
                              : removeAt<false>(node, areaOf(node), item, r, index);
    }
    static int moveFrom(TBSPTree* node, void* item, const Span& o, const Span& n, BlockIndex* index) {
        return node->splitOnX ? moveAt<true>(node, areaOf(node), item, o, n, index)
                              : moveAt<false>(node, areaOf(node), item, o, n, index);
    }

    // On a root indexed by 8 x 8-tile blocks, rectangles that lie in a few blocks and cover none
    // whole take the block walk: their entries all lie below the blocks' nodes, and which nodes
    // those are comes from a table (kCellMasks) rather than a descent. Null rectangles stand for
    // none (an insert or a removal). False, with nothing changed, when the rectangles do not
    // suit it; the descent then does the work.
    static bool cellWalk(TBSPTree* root, BlockIndex& index, void* item, const Span* o, const Span* n);
    // The item out of, or into, every node of one block that the mask names; returns the change
    // of entries (the block's node and the nodes below it count it already).
    static int cellRemove(TBSPTree** cells, uint64_t lowBits, uint64_t highBits, void* item);
    static int cellAdd(TBSPTree** cells, uint64_t lowBits, uint64_t highBits, void* item);
    // The node of heap number `heap` in a block's table, found (or, when asked, made) from its
    // parent's when the table does not have it yet; null when missing.
    static TBSPTree* cellNode(TBSPTree** cells, int heap, bool make);
    // The block's table, made when missing, with the block's node (made too when asked); null
    // when the block has no node or without memory.
    static TBSPTree** cellsOf(TBSPTree* root, BlockIndex& index, int64_t column, int64_t row, bool make);
    // The block's node, made with the nodes above it when missing (null without memory).
    static TBSPTree* makeBlockNode(TBSPTree* root, BlockIndex& index, int64_t column, int64_t row);
    // The nodes above `start` count what changed below it.
    static void countAbove(TBSPTree* start, int change) {
        if (change == 0) return;
        for (TBSPTree* above = start->parent; above; above = above->parent) above->itemsBelow += change;
    }

    // The node's own list gains or loses entries.
    static int addHere(TBSPTree* node, const Area& a, void* item, BlockIndex* index) {
        if (!node->items.add(item)) return 0;
        if (index) index->entriesChanged(a, 1);
        return 1;
    }
    static int removeHere(TBSPTree* node, const Area& a, void* item, BlockIndex* index) {
        const int removed = node->items.removeAll(item);
        if (index) index->entriesChanged(a, -removed);
        return removed;
    }
};

template <bool OnX>
int TBSPTree::Walk::insertAt(TBSPTree* node, const Area& a, void* item, const Span& r, BlockIndex* index) {
    if (!node) return 0;  // no memory for it
    int added = 0;
    if (covers(a, r)) {
        added = addHere(node, a, item, index);
    } else if (touches(a, r)) {
        added = insertBelow<OnX>(node, a, item, r, index);
    }
    node->itemsBelow += added;
    return added;
}

// The children's part of an insert at a node the rectangle does not cover.
template <bool OnX>
int TBSPTree::Walk::insertBelow(TBSPTree* node, const Area& a, void* item, const Span& r, BlockIndex* index) {
    const int32_t c = node->split;
    int added = 0;
    if (startOn<OnX>(r) < c) added += insertAt<!OnX>(node->lowChild(), lowHalf<OnX>(a), item, r, index);
    if (endOn<OnX>(r) > c) added += insertAt<!OnX>(node->highChild(), highHalf<OnX>(a, c), item, r, index);
    return added;
}

template <bool OnX>
int TBSPTree::Walk::removeAt(TBSPTree* node, const Area& a, void* item, const Span& r, BlockIndex* index) {
    if (!node || node->itemsBelow == 0) return 0;
    int removed = 0;
    if (covers(a, r)) {
        removed = removeHere(node, a, item, index);
    } else if (touches(a, r)) {
        removed = removeBelow<OnX>(node, a, item, r, index);
    }
    node->itemsBelow -= removed;
    return removed;
}

template <bool OnX>
int TBSPTree::Walk::removeBelow(TBSPTree* node, const Area& a, void* item, const Span& r, BlockIndex* index) {
    const int32_t c = node->split;
    int removed = 0;
    if (startOn<OnX>(r) < c) removed += removeAt<!OnX>(node->low, lowHalf<OnX>(a), item, r, index);
    if (endOn<OnX>(r) > c) removed += removeAt<!OnX>(node->high, highHalf<OnX>(a, c), item, r, index);
    return removed;
}

template <bool OnX>
int TBSPTree::Walk::moveAt(TBSPTree* node, const Area& a, void* item, const Span& o, const Span& n,
                           BlockIndex* index) {
    if (!node) return 0;  // no memory for it
    const bool coveredOld = covers(a, o);
    const bool coveredNew = covers(a, n);
    if (coveredOld && coveredNew) return 0;
    int change = 0;
    if (coveredOld) {
        // The old rectangle stopped here, so nothing of it lies below.
        change -= removeHere(node, a, item, index);
        if (touches(a, n)) change += insertBelow<OnX>(node, a, item, n, index);
    } else if (coveredNew) {
        if (touches(a, o)) change -= removeBelow<OnX>(node, a, item, o, index);
        change += addHere(node, a, item, index);
    } else {
        const bool touchesOld = touches(a, o);
        const bool touchesNew = touches(a, n);
        if (!touchesOld || !touchesNew) {
            if (touchesOld) change -= removeBelow<OnX>(node, a, item, o, index);
            if (touchesNew) change += insertBelow<OnX>(node, a, item, n, index);
        } else {
            const int32_t c = node->split;
            const bool lowOld = startOn<OnX>(o) < c;
            const bool lowNew = startOn<OnX>(n) < c;
            if (lowOld && lowNew) {
                change += moveAt<!OnX>(node->lowChild(), lowHalf<OnX>(a), item, o, n, index);
            } else if (lowNew) {
                change += insertAt<!OnX>(node->lowChild(), lowHalf<OnX>(a), item, n, index);
            } else if (lowOld) {
                change -= removeAt<!OnX>(node->low, lowHalf<OnX>(a), item, o, index);
            }
            const bool highOld = endOn<OnX>(o) > c;
            const bool highNew = endOn<OnX>(n) > c;
            if (highOld && highNew) {
                change += moveAt<!OnX>(node->highChild(), highHalf<OnX>(a, c), item, o, n, index);
            } else if (highNew) {
                change += insertAt<!OnX>(node->highChild(), highHalf<OnX>(a, c), item, n, index);
            } else if (highOld) {
                change -= removeAt<!OnX>(node->high, highHalf<OnX>(a, c), item, o, index);
            }
        }
    }
    node->itemsBelow += change;
    return change;
}

namespace {

// The nodes of an 8 x 8-tile block, numbered as a heap: the block's node is 1, the halves of node
// i are 2i (low) and 2i + 1 (high), and 64 to 127 are single tiles. A set of them is a mask of
// 128 bits. A block's node splits along the root's first axis (it is a square, at an even depth).
constexpr int kCellBits = 3;
constexpr int kCell = 1 << kCellBits;
// Heap numbers 1 to 127 (slot 0 unused).
constexpr int kCellNodes = 2 * kCell * kCell;
// Rectangles in at most this many blocks take the block walk.
constexpr int64_t kMaxCellBlocks = 4;

struct CellMask {
    uint64_t lowBits = 0;
    uint64_t highBits = 0;
};

// Where [from, to) (0 <= from < to <= kCell) stands among the spans of a block's side.
constexpr int cellSpan(int from, int to) {
    return from * kCell - from * (from - 1) / 2 + (to - from - 1);
}
constexpr int kCellSpans = kCell * (kCell + 1) / 2;

// The nodes the descent stores a rectangle (first-axis span [f0, f1), second [s0, s1)) at, from
// node `heap` covering [nf0, nf1) x [ns0, ns1): the same tests as the descent's.
constexpr void markCell(CellMask& mask, int heap, int f0, int f1, int s0, int s1, int nf0, int nf1, int ns0,
                        int ns1, bool onFirst) {
    if (f0 <= nf0 && nf1 <= f1 && s0 <= ns0 && ns1 <= s1) {
        if (heap < 64) {
            mask.lowBits |= uint64_t{1} << heap;
        } else {
            mask.highBits |= uint64_t{1} << (heap - 64);
        }
        return;
    }
    if (f1 <= nf0 || nf1 <= f0 || s1 <= ns0 || ns1 <= s0) return;
    if (onFirst) {
        const int mid = (nf0 + nf1) / 2;
        markCell(mask, 2 * heap, f0, f1, s0, s1, nf0, mid, ns0, ns1, false);
        markCell(mask, 2 * heap + 1, f0, f1, s0, s1, mid, nf1, ns0, ns1, false);
    } else {
        const int mid = (ns0 + ns1) / 2;
        markCell(mask, 2 * heap, f0, f1, s0, s1, nf0, nf1, ns0, mid, true);
        markCell(mask, 2 * heap + 1, f0, f1, s0, s1, nf0, nf1, mid, ns1, true);
    }
}

struct CellMasks {
    // By the spans along the first axis and the second.
    CellMask of[kCellSpans][kCellSpans];
};

constexpr CellMasks makeCellMasks() {
    CellMasks masks{};
    for (int f0 = 0; f0 < kCell; ++f0) {
        for (int f1 = f0 + 1; f1 <= kCell; ++f1) {
            for (int s0 = 0; s0 < kCell; ++s0) {
                for (int s1 = s0 + 1; s1 <= kCell; ++s1) {
                    markCell(masks.of[cellSpan(f0, f1)][cellSpan(s0, s1)], 1, f0, f1, s0, s1, 0, kCell, 0,
                             kCell, true);
                }
            }
        }
    }
    return masks;
}

// cellSpan(from, to) by table.
struct CellSpans {
    uint8_t at[kCell + 1][kCell + 1];
};
constexpr CellSpans makeCellSpans() {
    CellSpans spans{};
    for (int from = 0; from < kCell; ++from) {
        for (int to = from + 1; to <= kCell; ++to)
            spans.at[from][to] = static_cast<uint8_t>(cellSpan(from, to));
    }
    return spans;
}
constexpr CellSpans kCellSpans_ = makeCellSpans();
constexpr auto& kCellSpanAt = kCellSpans_.at;

// Worked out by the compiler: 20 KB, read by every move.
constexpr CellMasks kCellMasks = makeCellMasks();
static_assert(kCellMasks.of[cellSpan(0, kCell)][cellSpan(0, kCell)].lowBits == uint64_t{1} << 1,
              "a whole block is its node");
static_assert(kCellMasks.of[cellSpan(0, 1)][cellSpan(0, 1)].highBits == 1, "the first tile is node 64");

// The nodes of the block at (blockX, blockY) (tiles, its first corner) that the rectangle's part
// in it is stored at; none when it has no part there.
CellMask cellMaskOf(const Span& r, int64_t blockX, int64_t blockY, bool firstOnX) {
    const int64_t x0 = std::max<int64_t>(r.x0 - blockX, 0);
    const int64_t x1 = std::min<int64_t>(r.x1 - blockX, kCell);
    const int64_t y0 = std::max<int64_t>(r.y0 - blockY, 0);
    const int64_t y1 = std::min<int64_t>(r.y1 - blockY, kCell);
    if (x0 >= x1 || y0 >= y1) return {};
    const int columns = kCellSpanAt[x0][x1];
    const int rows = kCellSpanAt[y0][y1];
    return firstOnX ? kCellMasks.of[columns][rows] : kCellMasks.of[rows][columns];
}

// A heap number's bit in its mask word.
int heapAt(int word, uint64_t bits) {
    return word * 64 + std::countr_zero(bits);
}

}  // namespace

TBSPTree* TBSPTree::Walk::cellNode(TBSPTree** cells, int heap, bool make) {
    if (cells[heap] || heap == 1) return cells[heap];
    TBSPTree* parent = cellNode(cells, heap >> 1, make);
    if (!parent) return nullptr;
    TBSPTree* child =
        heap & 1 ? (make ? parent->highChild() : parent->high) : (make ? parent->lowChild() : parent->low);
    cells[heap] = child;
    return child;
}

int TBSPTree::Walk::cellRemove(TBSPTree** cells, uint64_t lowBits, uint64_t highBits, void* item) {
    int change = 0;
    for (int word = 0; word < 2; ++word) {
        for (uint64_t bits = word == 0 ? lowBits : highBits; bits != 0; bits &= bits - 1) {
            const int heap = heapAt(word, bits);
            TBSPTree* node = cells[heap] ? cells[heap] : cellNode(cells, heap, false);
            if (!node) continue;
            const int removed = node->items.removeAll(item);
            if (removed == 0) continue;
            // A node in the table has its way up there too.
            for (int at = heap; at != 0; at >>= 1) cells[at]->itemsBelow -= removed;
            change -= removed;
        }
    }
    return change;
}

int TBSPTree::Walk::cellAdd(TBSPTree** cells, uint64_t lowBits, uint64_t highBits, void* item) {
    int change = 0;
    for (int word = 0; word < 2; ++word) {
        for (uint64_t bits = word == 0 ? lowBits : highBits; bits != 0; bits &= bits - 1) {
            const int heap = heapAt(word, bits);
            TBSPTree* node = cells[heap] ? cells[heap] : cellNode(cells, heap, true);
            if (!node || !node->items.add(item)) continue;  // no memory for it
            for (int at = heap; at != 0; at >>= 1) ++cells[at]->itemsBelow;
            ++change;
        }
    }
    return change;
}

TBSPTree** TBSPTree::Walk::cellsOf(TBSPTree* root, BlockIndex& index, int64_t column, int64_t row,
                                   bool make) {
    BlockIndex::Block& block = index.block(column, row);
    if (block.cells) return block.cells;
    if (!block.node && make) makeBlockNode(root, index, column, row);
    if (!block.node) return nullptr;
    block.cells = static_cast<TBSPTree**>(std::calloc(kCellNodes, sizeof(TBSPTree*)));
    if (block.cells) block.cells[1] = block.node;
    return block.cells;
}

TBSPTree* TBSPTree::Walk::makeBlockNode(TBSPTree* root, BlockIndex& index, int64_t column, int64_t row) {
    const int64_t tileX = index.originX() + (column << kCellBits);
    const int64_t tileY = index.originY() + (row << kCellBits);
    TBSPTree* node = root;
    bool onX = root->splitOnX;
    for (int depth = 0; depth < index.blockDepth() && node; ++depth, onX = !onX) {
        node = (onX ? tileX : tileY) >= node->split ? node->highChild() : node->lowChild();
    }
    return node;
}

bool TBSPTree::Walk::cellWalk(TBSPTree* root, BlockIndex& index, void* item, const Span* o, const Span* n) {
    if (index.shift() != kCellBits) return false;
    const int64_t originX = index.originX();
    const int64_t originY = index.originY();
    int64_t column0 = INT64_MAX, column1 = -1, row0 = INT64_MAX, row1 = -1;
    for (const Span* r : {o, n}) {
        if (!r) continue;
        const int64_t x0 = r->x0 - originX, x1 = r->x1 - originX, y0 = r->y0 - originY, y1 = r->y1 - originY;
        // A rectangle that holds a whole block has entries at the blocks' nodes or above.
        const int64_t firstWholeColumn = (x0 + kCell - 1) & ~int64_t{kCell - 1};
        const int64_t firstWholeRow = (y0 + kCell - 1) & ~int64_t{kCell - 1};
        if (firstWholeColumn + kCell <= x1 && firstWholeRow + kCell <= y1) return false;
        column0 = std::min(column0, x0 >> kCellBits);
        column1 = std::max(column1, (x1 - 1) >> kCellBits);
        row0 = std::min(row0, y0 >> kCellBits);
        row1 = std::max(row1, (y1 - 1) >> kCellBits);
    }
    if (column1 < column0 || (column1 - column0 + 1) * (row1 - row0 + 1) > kMaxCellBlocks) return false;
    const bool firstOnX = index.firstOnX();
    for (int64_t row = row0; row <= row1; ++row) {
        for (int64_t column = column0; column <= column1; ++column) {
            const int64_t blockX = originX + (column << kCellBits);
            const int64_t blockY = originY + (row << kCellBits);
            const CellMask had = o ? cellMaskOf(*o, blockX, blockY, firstOnX) : CellMask{};
            const CellMask gets = n ? cellMaskOf(*n, blockX, blockY, firstOnX) : CellMask{};
            // Nodes in both keep the item where it is in their lists.
            const uint64_t goneLow = had.lowBits & ~gets.lowBits;
            const uint64_t goneHigh = had.highBits & ~gets.highBits;
            const uint64_t newLow = gets.lowBits & ~had.lowBits;
            const uint64_t newHigh = gets.highBits & ~had.highBits;
            if ((goneLow | goneHigh | newLow | newHigh) == 0) continue;
            TBSPTree** cells = cellsOf(root, index, column, row, (newLow | newHigh) != 0);
            if (!cells) {
                // Nothing of the block's was ever stored, or no memory for its table: the descent
                // from the block's node (when it has one) does this block's part.
                const Span* parts[2] = {o, n};
                if (TBSPTree* block = index.block(column, row).node) {
                    const Span area{blockX, blockY, blockX + kCell, blockY + kCell};
                    int change = 0;
                    for (int k = 0; k < 2; ++k) {
                        if (!parts[k]) continue;
                        const Span part{std::max(parts[k]->x0, area.x0), std::max(parts[k]->y0, area.y0),
                                        std::min(parts[k]->x1, area.x1), std::min(parts[k]->y1, area.y1)};
                        if (part.x0 >= part.x1 || part.y0 >= part.y1) continue;
                        change += k == 0 ? -removeFrom(block, item, part, nullptr)
                                         : insertFrom(block, item, part, nullptr);
                    }
                    countAbove(block, change);
                }
                continue;
            }
            int change = 0;
            if ((goneLow | goneHigh) != 0) change += cellRemove(cells, goneLow, goneHigh, item);
            if ((newLow | newHigh) != 0) change += cellAdd(cells, newLow, newHigh, item);
            countAbove(cells[1], change);
        }
    }
    return true;
}

void TBSPTree::insert(void* item, int32_t rx, int32_t ry, int32_t rw, int32_t rh) {
    Span r;
    if (!item || !storedSpan(rx, ry, rw, rh, r)) return;
    BlockIndex* index = blockIndex();
    if (index && Walk::cellWalk(this, *index, item, nullptr, &r)) return;
    Walk::insertFrom(this, item, r, index);
}

void TBSPTree::remove(void* item, int32_t rx, int32_t ry, int32_t rw, int32_t rh) {
    Span r;
    if (!item || !storedSpan(rx, ry, rw, rh, r)) return;
    if (index_ && Walk::cellWalk(this, *index_, item, &r, nullptr)) return;
    Walk::removeFrom(this, item, r, index_);
}

void TBSPTree::move(void* item, int32_t oldX, int32_t oldY, int32_t oldWidth, int32_t oldHeight, int32_t newX,
                    int32_t newY, int32_t newWidth, int32_t newHeight) {
    if (!item) return;
    Span o, n;
    const bool hasOld = storedSpan(oldX, oldY, oldWidth, oldHeight, o);
    const bool hasNew = storedSpan(newX, newY, newWidth, newHeight, n);
    BlockIndex* index = blockIndex();
    if (hasOld && hasNew) {
        // An object whose tiles stay the same (most frames of a walk) costs no descent.
        if (o.x0 == n.x0 && o.y0 == n.y0 && o.x1 == n.x1 && o.y1 == n.y1) return;
        // Above the lowest node that holds both rectangles the descent only passes through (no
        // node there is covered by either), so it starts there and the nodes above take the
        // change of their counts.
        const Span both{std::min(o.x0, n.x0), std::min(o.y0, n.y0), std::max(o.x1, n.x1),
                        std::max(o.y1, n.y1)};
        if (index && Walk::cellWalk(this, *index, item, &o, &n)) return;
        // The entries above do not matter here: neither rectangle covers a node above.
        TBSPTree* start = lowestHolder(both, false);
        if (!start) start = this;
        Walk::countAbove(start, Walk::moveFrom(start, item, o, n, index));
    } else if (hasOld) {
        if (!index || !Walk::cellWalk(this, *index, item, &o, nullptr))
            Walk::removeFrom(this, item, o, index);
    } else if (hasNew) {
        if (!index || !Walk::cellWalk(this, *index, item, nullptr, &n))
            Walk::insertFrom(this, item, n, index);
    }
}

// --- collect -----------------------------------------------------------------------------------

namespace {

void collectAt(const TBSPTree* node, bool onX, TList* list, TBSPSeenSet& seen, const Span& r) {
    for (; node; onX = !onX) {
        for (int i = 0; i < node->items.count(); ++i) {
            void* item = node->items.get(i);
            if (seen.add(item)) list->add(item);
        }
        const int64_t start = onX ? r.x0 : r.y0;
        const int64_t end = onX ? r.x1 : r.y1;
        if (node->low && node->low->itemsBelow > 0 && start < node->split) {
            collectAt(node->low, !onX, list, seen, r);
        }
        node = node->high && node->high->itemsBelow > 0 && end > node->split ? node->high : nullptr;
    }
}

// Whether the rectangle shares a tile with the node's area.
bool sharesTile(const TBSPTree* node, const Span& r) {
    return r.x0 < r.x1 && r.y0 < r.y1 && r.x1 > node->x && r.x0 < nodeEndX(node) && r.y1 > node->y &&
           r.y0 < nodeEndY(node);
}

}  // namespace

void TBSPTree::collect(TList* list, int32_t rx, int32_t ry, int32_t rw, int32_t rh) {
    if (!list) return;
    const Span r{rx, ry, static_cast<int64_t>(rx) + rw, static_cast<int64_t>(ry) + rh};
    if (!sharesTile(this, r)) return;
    // The world view collects once a frame on the game thread: one set, kept warm.
    static TBSPSeenSet seen;
    seen.reset();
    for (int i = 0; i < list->count(); ++i) {
        if (void* held = list->get(i)) seen.add(held);
    }
    collectAt(this, splitOnX, list, seen, r);
}

// --- the duplicate memory of area queries --------------------------------------------------------

namespace {

size_t pointerHash(const void* item) {
    uint64_t h = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(item)) * 0x9E3779B97F4A7C15ull;
    return static_cast<size_t>(h ^ (h >> 29));
}

}  // namespace

void TBSPSeenSet::reset() {
    if (hashed_) {
        std::fill(table_.begin(), table_.end(), nullptr);
        hashed_ = false;
    }
    count_ = 0;
}

bool TBSPSeenSet::add(void* item) {
    if (!hashed_) {
        for (int i = 0; i < count_; ++i) {
            if (inline_[i] == item) return false;
        }
        if (count_ < kInline) {
            inline_[count_++] = item;
            return true;
        }
        hashed_ = true;
        if (table_.size() < 4 * kInline) table_.assign(4 * kInline, nullptr);
        count_ = 0;
        for (void* held : inline_) addHashed(held);
    }
    return addHashed(item);
}

bool TBSPSeenSet::addHashed(void* item) {
    if (static_cast<size_t>(count_ + 1) * 2 > table_.size()) rehash(table_.size() * 2);
    const size_t mask = table_.size() - 1;
    for (size_t i = pointerHash(item) & mask;; i = (i + 1) & mask) {
        if (table_[i] == item) return false;
        if (!table_[i]) {
            table_[i] = item;
            ++count_;
            return true;
        }
    }
}

void TBSPSeenSet::rehash(size_t slotCount) {
    std::vector<void*> old(slotCount, nullptr);
    old.swap(table_);
    const size_t mask = table_.size() - 1;
    for (void* held : old) {
        if (!held) continue;
        size_t i = pointerHash(held) & mask;
        while (table_[i]) i = (i + 1) & mask;
        table_[i] = held;
    }
}

// --- the iterator --------------------------------------------------------------------------------

void TBSPTreeIterator::start(TBSPTree* tree, int32_t x, int32_t y, int32_t width, int32_t height) {
    node = nullptr;
    index = 0;
    current = nullptr;
    pendingCount = 0;
    returned.reset();
    if (!tree) return;
    if (width < 1) width = 1;
    if (height < 1) height = 1;
    queryX0 = x;
    queryY0 = y;
    queryX1 = static_cast<int64_t>(x) + width;
    queryY1 = static_cast<int64_t>(y) + height;
    const Span r{queryX0, queryY0, queryX1, queryY1};
    if (!sharesTile(tree, r)) return;
    pointQuery = width == 1 && height == 1;
    node = tree;
    if (pointQuery) {
        TBSPTree* from = nullptr;
        if (tree->pointStart(queryX0, queryY0, from)) {
            node = from;
            if (!node) return;
        }
    } else if (queryX0 >= tree->x && queryY0 >= tree->y) {
        // The walk goes no higher than where it starts, and the nodes above that hold nothing.
        node = tree->searchStart(queryX0, queryY0, queryX1, queryY1);
    }
    onX = node->splitOnX;
    advance();
}

void* TBSPTreeIterator::next() {
    void* item = current;
    if (item) advance();
    return item;
}

void TBSPTreeIterator::advance() {
    if (pointQuery) {
        advancePoint();
        return;
    }
    while (node) {
        const TBSPItemList& items = node->items;
        while (index < items.count()) {
            void* item = items.get(index++);
            if (returned.add(item)) {
                current = item;
                return;
            }
        }
        node = nextNode();
        index = 0;
    }
    current = nullptr;
}

void TBSPTreeIterator::advancePoint() {
    // One path from the root down, about one node per halving of the root's side; one path holds
    // an item at most once, so a point query needs no memory. Which half holds the point is as
    // good as random from one level to the next, so the half is picked with a mask rather than a
    // jump a processor would mispredict at every level (compilers turn a plain conditional back
    // into a jump here).
    while (node) {
        const TBSPItemList& items = node->items;
        if (index < items.count()) {
            current = items.get(index++);
            return;
        }
        const int64_t at = onX ? queryX0 : queryY0;
        const uintptr_t highMask = uintptr_t{0} - static_cast<uintptr_t>(at >= node->split);
        auto* next = reinterpret_cast<TBSPTree*>((reinterpret_cast<uintptr_t>(node->low) & ~highMask) |
                                                 (reinterpret_cast<uintptr_t>(node->high) & highMask));
        node = next && next->itemsBelow > 0 ? next : nullptr;
        onX = !onX;
        index = 0;
    }
    current = nullptr;
}

TBSPTree* TBSPTreeIterator::nextNode() {
    // Depth first: the low half when the rectangle starts below the split, then the high half
    // when it ends past it; parts that hold nothing are skipped.
    const int64_t start = onX ? queryX0 : queryY0;
    TBSPTree* low = node->low;
    if (low && low->itemsBelow > 0 && start < node->split) {
        // Never full: a path has at most kMaxDepth nodes below its first.
        if (pendingCount < kMaxDepth) pending[pendingCount++] = Pending{node, onX};
        onX = !onX;
        return low;
    }
    TBSPTree* from = node;
    bool fromOnX = onX;
    for (;;) {
        TBSPTree* high = from->high;
        const int64_t end = fromOnX ? queryX1 : queryY1;
        if (high && high->itemsBelow > 0 && end > from->split) {
            onX = !fromOnX;
            return high;
        }
        if (pendingCount == 0) return nullptr;
        --pendingCount;
        from = pending[pendingCount].node;
        fromOnX = pending[pendingCount].onX;
    }
}
