// TBSPTree: a two-way space partition over tile coordinates that stores an item in every node
// its rectangle covers completely, so a search tests only objects near it. A level keeps two:
// one of its objects' visible rectangles, one of their shape rectangles. Children are made on
// demand and alternate the split direction; the tree never owns its items.
//
// Layout: a node covers (x, y, width, height) and splits at `split` (x + width / 2 on x, else
// y + height / 2). `low` is the half below the split, `high` the half from it on; both halves
// take the rounded-down half size, so with a power-of-two root the children tile their parent
// exactly and sizes reach 0 deep down.
//
// Life: nodes and item lists are made the first time an item needs them and are freed only with
// the tree, so an object that moves about allocates nothing once the nodes along its paths exist.
// The nodes below the root are made in blocks that the root owns: packed together, a search's
// walk from the root stays in fewer cache lines than with nodes spread over the heap.
// Every node counts the entries in and below it (itemsBelow), kept right by the descents
// themselves; searches and removals skip parts of the tree that hold nothing.
// A node's item list is its own small list rather than a TList: a TList frees its array when its
// last item goes, which would make every move that empties a node allocate again.
//
// Blocks: a square power-of-two root of at least two blocks a side also keeps a table of the
// nodes of its blocks (kBlockSide tiles a side, wider on big roots so that the table stays
// small) and, per block, how many entries the nodes above it hold. Where none do, which is the
// rule once objects are smaller than a block, a search or a move starts at the block's node
// rather than walking down from the root: nothing above it could add to the answer, and the
// walk below it is the same walk in the same order. A block's node is entered in the table when
// it is made; nodes live as long as the tree, so the table never points at a freed node.
//
// Rectangles: callers pass width and height of at least 1 inside the root. Anything else is
// made safe rather than trusted: sums are 64-bit, a rectangle is first cut to the root (one that
// shares no tile with it stores nothing), and a negative size stores nothing. A rectangle needs
// nodes along all its edges, about one per tile of its perimeter, so one with a perimeter above
// kMaxPerimeter tiles (far larger than any image) has its corners widened outwards to a
// power-of-two grid first; with the power-of-two roots that levels make, that bounds its nodes
// (a strip of 2^30 x 1 tiles would otherwise need a node per tile). insert, remove and move all
// prepare rectangles the same way, so an item comes out of the nodes it went into. Null items are
// ignored: the iterator's end is a null item.
//
// Game thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class TList;

// The items of one node in the order they came. Most nodes hold none or one or two, so two sit
// in the node itself and a search reads them without another cache miss; more go to an array
// that is kept, never shrunk, while the node lives (moving objects empty and refill nodes all
// the time).
class TBSPItemList {
public:
    TBSPItemList() = default;
    TBSPItemList(const TBSPItemList&) = delete;
    TBSPItemList& operator=(const TBSPItemList&) = delete;
    ~TBSPItemList();

    int count() const { return count_; }
    bool isEmpty() const { return count_ == 0; }
    // The item at 0..count-1; null out of range.
    void* get(int index) const { return index >= 0 && index < count_ ? data_[index] : nullptr; }
    // False (not stored) when memory runs out.
    bool add(void* item) {
        if (count_ == capacity_) return grow(item);
        data_[count_++] = item;
        return true;
    }
    // Removes every slot holding this item, keeping the order of the rest; returns how many.
    int removeAll(const void* item);

private:
    // add's slow path: a larger array, then the item.
    bool grow(void* item);
    static constexpr int kInline = 2;
    void** data_ = inline_;
    int32_t count_ = 0;
    int32_t capacity_ = kInline;
    void* inline_[kInline] = {};
};

class alignas(64) TBSPTree {
public:
    // Perimeter (tiles) up to which a stored rectangle keeps its exact corners.
    static constexpr int64_t kMaxPerimeter = 1024;

    // An empty node covering (x, y, width, height), splitting on x or y.
    TBSPTree(TBSPTree* parent, int32_t x, int32_t y, int32_t width, int32_t height, bool splitOnX);
    TBSPTree(const TBSPTree&) = delete;
    TBSPTree& operator=(const TBSPTree&) = delete;
    // On the root: deletes every node below it, never the items. Nodes below the root belong to
    // the root and are never deleted on their own.
    virtual ~TBSPTree();

    // Stores the item in every node the rectangle covers. Called on the root.
    void insert(void* item, int32_t x, int32_t y, int32_t width, int32_t height);
    // Removes every occurrence of the item from the nodes the rectangle covers.
    void remove(void* item, int32_t x, int32_t y, int32_t width, int32_t height);
    // remove(old) then insert(new), leaving the item in place where both cover a node, and
    // touching only the nodes where the two differ.
    void move(void* item, int32_t oldX, int32_t oldY, int32_t oldWidth, int32_t oldHeight, int32_t newX,
              int32_t newY, int32_t newWidth, int32_t newHeight);
    // Appends every item of every node the rectangle reaches, each at most once (items the list
    // already holds are not added again). Nothing for a null list.
    void collect(TList* list, int32_t x, int32_t y, int32_t width, int32_t height);

    // What every walk reads at every node comes first, so that with nodes aligned to cache lines
    // one line holds it (after the vtable pointer): the split, the counts, both children and the
    // items with their two inline slots. The walks carry a node's area and split direction down
    // from its parent (children halve it and alternate), so the second line, with the area as
    // fields, is read only where a walk starts.
    int32_t split;
    // Entries in this node and every node below it: a search skips a part of the tree that
    // holds nothing, which after objects have walked about is most of it.
    int32_t itemsBelow = 0;
    TBSPTree* low = nullptr;
    TBSPTree* high = nullptr;
    // The items stored here, in the order they came.
    TBSPItemList items;
    int32_t x;
    int32_t y;
    int32_t width;
    int32_t height;
    TBSPTree* parent;
    bool splitOnX;

    // A rectangle with 64-bit ends (x0 <= x < x1 and y0 <= y < y1).
    struct Span {
        int64_t x0;
        int64_t y0;
        int64_t x1;
        int64_t y1;
    };

    // Side (tiles) of the blocks of an indexed root, at least.
    static constexpr int32_t kBlockSide = 8;
    // Blocks a side of an indexed root, at most (bigger roots take wider blocks).
    static constexpr int32_t kMaxBlocksASide = 128;

    // The node to start a search of the rectangle (x0 <= x < x1, y0 <= y < y1, inside the root)
    // at: the lowest node that holds the whole rectangle and has no entries above it; this root
    // when the blocks cannot tell. Call on the root.
    TBSPTree* searchStart(int64_t x0, int64_t y0, int64_t x1, int64_t y1);
    // For a point inside this root: true when the blocks answer for it, with `start` the node to
    // walk down from (null: the point holds nothing). Call on the root.
    bool pointStart(int64_t px, int64_t py, TBSPTree*& start) const;

private:
    class NodePool;
    class BlockIndex;
    // The descents of insert, remove and move (in the source file).
    struct Walk;
    // The root's store of the nodes below it; made with the first child.
    NodePool* pool_ = nullptr;
    // The root's block table, made with the first insert or move of a root that can have one.
    BlockIndex* index_ = nullptr;

    BlockIndex* blockIndex();
    // The lowest node from the block's node of the span's first tile up that holds the span (and,
    // when asked, has no entries above it), or null when the blocks cannot tell.
    TBSPTree* lowestHolder(const Span& span, bool nothingAbove) const;

    // The rectangle as it is stored: cut to this node's area and, when huge, widened; false
    // when it shares no tile with the area or has a negative size.
    bool storedSpan(int32_t rx, int32_t ry, int32_t rw, int32_t rh, Span& span) const;
    TBSPTree* makeChild(int32_t childX, int32_t childY, int32_t childWidth, int32_t childHeight);
    // The child, made when missing (the usual case on a walk's paths is that it exists).
    TBSPTree* lowChild() { return low ? low : makeLowChild(); }
    TBSPTree* highChild() { return high ? high : makeHighChild(); }
    TBSPTree* makeLowChild();
    TBSPTree* makeHighChild();
};

// Remembers the items an area query has returned. A handful are kept in a plain array; past
// that they go into an open-addressed table, whose memory is kept for the next query.
class TBSPSeenSet {
public:
    TBSPSeenSet() = default;
    TBSPSeenSet(const TBSPSeenSet&) = delete;
    TBSPSeenSet& operator=(const TBSPSeenSet&) = delete;

    // Forgets every item, keeping the memory.
    void reset();
    // True when the item was not there yet (it is then added). The item must not be null.
    bool add(void* item);

private:
    static constexpr int kInline = 16;
    void rehash(std::size_t slotCount);
    bool addHashed(void* item);

    void* inline_[kInline] = {};
    int count_ = 0;
    // Open-addressed slots (null = free) once count_ passes kInline.
    std::vector<void*> table_;
    bool hashed_ = false;
};

// Walks the items of a query rectangle; lives on the caller's stack. A point query (1 x 1)
// follows one path and needs no duplicate check; an area query walks every node the rectangle
// reaches, depth first (a node's items, then its low half, then its high half), and skips items
// it has returned already.
class TBSPTreeIterator {
public:
    TBSPTreeIterator() = default;
    TBSPTreeIterator(const TBSPTreeIterator&) = delete;
    TBSPTreeIterator& operator=(const TBSPTreeIterator&) = delete;

    // Positions on the first item; width and height below 1 count as 1. A rectangle that shares
    // no tile with the root's area, or a null tree, yields nothing. The iterator may be started
    // again; its duplicate memory is kept.
    void start(TBSPTree* tree, int32_t x, int32_t y, int32_t width, int32_t height);
    bool hasMore() const { return current != nullptr; }
    // The current item (null when there is none); advances.
    void* next();

    // Nodes a path can hold below its first: each step halves one side of a node (rounded
    // down), so after 31 steps on each axis a node is 0 x 0 and has no children.
    static constexpr int kMaxDepth = 64;

private:
    void advance();
    void advancePoint();
    // The next node of an area query's walk after `node`'s items; null at the end.
    TBSPTree* nextNode();

    TBSPTree* node = nullptr;
    // Whether `node` splits on x: the walk carries it rather than reading it from each node.
    bool onX = true;
    bool pointQuery = true;
    int index = 0;
    int64_t queryX0 = 0;
    int64_t queryY0 = 0;
    int64_t queryX1 = 0;
    int64_t queryY1 = 0;
    void* current = nullptr;
    // An area query's nodes whose low half is being walked and whose high half may come next,
    // innermost last. The tree's nodes live as long as the tree, as does an iterator's walk.
    struct Pending {
        TBSPTree* node;
        bool onX;
    };
    Pending pending[kMaxDepth];
    int pendingCount = 0;
    // The items returned by an area query.
    TBSPSeenSet returned;
};
