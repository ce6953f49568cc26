#include "anim/TBSPTree.h"

#include <algorithm>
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

bool covers(const TBSPTree* node, const Span& r) {
    return r.x0 <= node->x && nodeEndX(node) <= r.x1 && r.y0 <= node->y && nodeEndY(node) <= r.y1;
}

// Whether the node's closed area meets the rectangle's.
bool touches(const TBSPTree* node, const Span& r) {
    return r.x0 <= nodeEndX(node) && node->x <= r.x1 && r.y0 <= nodeEndY(node) && node->y <= r.y1;
}

int64_t spanStart(const TBSPTree* node, const Span& r) {
    return node->splitOnX ? r.x0 : r.y0;
}
int64_t spanEnd(const TBSPTree* node, const Span& r) {
    return node->splitOnX ? r.x1 : r.y1;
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
      splitOnX(splitOnX),
      x(x),
      y(y),
      width(width),
      height(height),
      parent(parent) {}

TBSPItemList::~TBSPItemList() {
    if (data_ != inline_) std::free(data_);
}

bool TBSPItemList::add(void* item) {
    if (count_ == capacity_) {
        const int32_t grown = capacity_ * 2;
        void** data = static_cast<void**>(std::malloc(static_cast<size_t>(grown) * sizeof(void*)));
        // Without memory the item is not stored: a search misses it, nothing breaks.
        if (!data) return false;
        std::memcpy(data, data_, static_cast<size_t>(count_) * sizeof(void*));
        if (data_ != inline_) std::free(data_);
        data_ = data;
        capacity_ = grown;
    }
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
    };

    // Null when the root is no square power of two of at least two blocks a side, or without
    // memory. The root's own entries lie above every block.
    static BlockIndex* make(const TBSPTree& root) {
        const int32_t side = root.width;
        if (root.parent || side != root.height || side <= 0 || (side & (side - 1)) != 0) return nullptr;
        int shift = 0;
        while ((int32_t{1} << shift) < kBlockSide || (side >> shift) > kMaxBlocksASide) ++shift;
        if ((side >> shift) < 2) return nullptr;
        auto* index = new (std::nothrow) BlockIndex(root.x, root.y, shift, side >> shift);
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

    // A change of the entries of a node counts for the blocks below it when the node is larger
    // than a block.
    void entriesChanged(const TBSPTree* node, int delta) {
        if (delta == 0 || (node->width <= side() && node->height <= side())) return;
        const int64_t column0 = (node->x - originX_) >> shift_;
        const int64_t row0 = (node->y - originY_) >> shift_;
        const int64_t column1 = (nodeEndX(node) - originX_) >> shift_;
        const int64_t row1 = (nodeEndY(node) - originY_) >> shift_;
        for (int64_t row = row0; row < row1; ++row) {
            Block* line = &blocks_[static_cast<size_t>(row) * static_cast<size_t>(columns_)];
            for (int64_t column = column0; column < column1; ++column) line[column].above += delta;
        }
    }

private:
    BlockIndex(int32_t originX, int32_t originY, int shift, int32_t columns)
        : originX_(originX), originY_(originY), shift_(shift), columns_(columns) {
        blocks_.resize(static_cast<size_t>(columns) * static_cast<size_t>(columns));
    }
    int32_t side() const { return int32_t{1} << shift_; }

    int64_t originX_;
    int64_t originY_;
    int shift_;
    int32_t columns_;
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
    while (node->parent && !(node->x <= span.x0 && span.x1 <= nodeEndX(node) && node->y <= span.y0 &&
                             span.y1 <= nodeEndY(node)))
        node = node->parent;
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

// --- insert ------------------------------------------------------------------------------------

// Each step returns how many entries it added to (or, negative, took from) the node's subtree,
// and the node adds that to itemsBelow, so the counts stay right without walking back up.

int TBSPTree::insertAt(TBSPTree* node, void* item, const Span& r, BlockIndex* index) {
    if (!node) return 0;  // no memory for it
    int added = 0;
    if (covers(node, r)) {
        added = node->items.add(item) ? 1 : 0;
        if (index) index->entriesChanged(node, added);
    } else if (touches(node, r)) {
        added = insertBelow(node, item, r, index);
    }
    node->itemsBelow += added;
    return added;
}

// The children's part of an insert at a node the rectangle does not cover.
int TBSPTree::insertBelow(TBSPTree* node, void* item, const Span& r, BlockIndex* index) {
    int added = 0;
    if (spanStart(node, r) < node->split) added += insertAt(node->lowChild(), item, r, index);
    if (spanEnd(node, r) > node->split) added += insertAt(node->highChild(), item, r, index);
    return added;
}

void TBSPTree::insert(void* item, int32_t rx, int32_t ry, int32_t rw, int32_t rh) {
    Span r;
    if (item && storedSpan(rx, ry, rw, rh, r)) insertAt(this, item, r, blockIndex());
}

// --- remove ------------------------------------------------------------------------------------

int TBSPTree::removeAt(TBSPTree* node, void* item, const Span& r, BlockIndex* index) {
    if (!node || node->itemsBelow == 0) return 0;
    int removed = 0;
    if (covers(node, r)) {
        removed = node->items.removeAll(item);
        if (index) index->entriesChanged(node, -removed);
    } else if (touches(node, r)) {
        removed = removeBelow(node, item, r, index);
    }
    node->itemsBelow -= removed;
    return removed;
}

int TBSPTree::removeBelow(TBSPTree* node, void* item, const Span& r, BlockIndex* index) {
    int removed = 0;
    if (spanStart(node, r) < node->split) removed += removeAt(node->low, item, r, index);
    if (spanEnd(node, r) > node->split) removed += removeAt(node->high, item, r, index);
    return removed;
}

void TBSPTree::remove(void* item, int32_t rx, int32_t ry, int32_t rw, int32_t rh) {
    Span r;
    if (item && storedSpan(rx, ry, rw, rh, r)) removeAt(this, item, r, index_);
}

// --- move --------------------------------------------------------------------------------------

int TBSPTree::moveAt(TBSPTree* node, void* item, const Span& o, const Span& n, BlockIndex* index) {
    if (!node) return 0;  // no memory for it
    const bool coveredOld = covers(node, o);
    const bool coveredNew = covers(node, n);
    if (coveredOld && coveredNew) return 0;
    int change = 0;
    if (coveredOld) {
        // The old rectangle stopped here, so nothing of it lies below.
        const int removed = node->items.removeAll(item);
        if (index) index->entriesChanged(node, -removed);
        change -= removed;
        if (touches(node, n)) change += insertBelow(node, item, n, index);
    } else if (coveredNew) {
        if (touches(node, o)) change -= removeBelow(node, item, o, index);
        if (node->items.add(item)) {
            if (index) index->entriesChanged(node, 1);
            ++change;
        }
    } else {
        const bool touchesOld = touches(node, o);
        const bool touchesNew = touches(node, n);
        if (!touchesOld || !touchesNew) {
            if (touchesOld) change -= removeBelow(node, item, o, index);
            if (touchesNew) change += insertBelow(node, item, n, index);
        } else {
            const int64_t c = node->split;
            const bool lowOld = spanStart(node, o) < c;
            const bool lowNew = spanStart(node, n) < c;
            if (lowOld && lowNew) {
                change += moveAt(node->lowChild(), item, o, n, index);
            } else if (lowNew) {
                change += insertAt(node->lowChild(), item, n, index);
            } else if (lowOld) {
                change -= removeAt(node->low, item, o, index);
            }
            const bool highOld = spanEnd(node, o) > c;
            const bool highNew = spanEnd(node, n) > c;
            if (highOld && highNew) {
                change += moveAt(node->highChild(), item, o, n, index);
            } else if (highNew) {
                change += insertAt(node->highChild(), item, n, index);
            } else if (highOld) {
                change -= removeAt(node->high, item, o, index);
            }
        }
    }
    node->itemsBelow += change;
    return change;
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
        // The entries above do not matter here: neither rectangle covers a node above.
        TBSPTree* start = lowestHolder(both, false);
        if (!start) start = this;
        const int change = moveAt(start, item, o, n, index);
        if (change != 0) {
            for (TBSPTree* above = start->parent; above; above = above->parent) above->itemsBelow += change;
        }
    } else if (hasOld) {
        removeAt(this, item, o, index);
    } else if (hasNew) {
        insertAt(this, item, n, index);
    }
}

// --- collect -----------------------------------------------------------------------------------

namespace {

void collectAt(const TBSPTree* node, TList* list, TBSPSeenSet& seen, const Span& r) {
    for (; node;) {
        for (int i = 0; i < node->items.count(); ++i) {
            void* item = node->items.get(i);
            if (seen.add(item)) list->add(item);
        }
        if (node->low && node->low->itemsBelow > 0 && spanStart(node, r) < node->split) {
            collectAt(node->low, list, seen, r);
        }
        node =
            node->high && node->high->itemsBelow > 0 && spanEnd(node, r) > node->split ? node->high : nullptr;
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
    collectAt(this, list, seen, r);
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
    root = nullptr;
    node = nullptr;
    index = 0;
    current = nullptr;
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
    root = tree;
    node = tree;
    if (pointQuery) {
        TBSPTree* from = nullptr;
        if (tree->pointStart(queryX0, queryY0, from)) {
            node = from;
            if (!node) return;
        }
    } else if (queryX0 >= tree->x && queryY0 >= tree->y) {
        // The walk goes no higher than where it starts, and the nodes above that hold nothing.
        root = node = tree->searchStart(queryX0, queryY0, queryX1, queryY1);
    }
    advance();
}

void* TBSPTreeIterator::next() {
    void* item = current;
    if (item) advance();
    return item;
}

void TBSPTreeIterator::advance() {
    if (pointQuery) {
        // One path from the root down, about one node per halving of the root's side. Which
        // half holds the point is as good as random from one level to the next, so the half is
        // picked with a mask rather than a jump a processor would mispredict at every level
        // (compilers turn a plain conditional back into a jump here).
        while (node) {
            const TBSPItemList& items = node->items;
            if (index < items.count()) {
                current = items.get(index++);
                return;
            }
            const int64_t at = node->splitOnX ? queryX0 : queryY0;
            const uintptr_t highMask = uintptr_t{0} - static_cast<uintptr_t>(at >= node->split);
            auto* next = reinterpret_cast<TBSPTree*>((reinterpret_cast<uintptr_t>(node->low) & ~highMask) |
                                                     (reinterpret_cast<uintptr_t>(node->high) & highMask));
            node = next && next->itemsBelow > 0 ? next : nullptr;
            index = 0;
        }
        current = nullptr;
        return;
    }
    while (node) {
        const TBSPItemList& items = node->items;
        while (index < items.count()) {
            void* item = items.get(index++);
            // One path holds an item at most once, so a point query needs no memory.
            if (pointQuery || returned.add(item)) {
                current = item;
                return;
            }
        }
        node = nextNode(node);
        index = 0;
    }
    current = nullptr;
}

TBSPTree* TBSPTreeIterator::nextNode(TBSPTree* from) const {
    const bool onX = from->splitOnX;
    const int64_t start = onX ? queryX0 : queryY0;
    const int64_t end = onX ? queryX1 : queryY1;
    if (pointQuery) {
        TBSPTree* next = start < from->split ? from->low : from->high;
        return next && next->itemsBelow > 0 ? next : nullptr;
    }
    if (from->low && from->low->itemsBelow > 0 && start < from->split) return from->low;
    if (from->high && from->high->itemsBelow > 0 && end > from->split) return from->high;
    // Climb to the nearest ancestor whose high half is still to be walked.
    for (TBSPTree* child = from; child != root && child->parent; child = child->parent) {
        TBSPTree* parent = child->parent;
        const int64_t parentEnd = parent->splitOnX ? queryX1 : queryY1;
        if (child == parent->low && parent->high && parent->high->itemsBelow > 0 &&
            parent->split < parentEnd) {
            return parent->high;
        }
    }
    return nullptr;
}
