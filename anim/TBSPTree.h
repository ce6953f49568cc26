// TBSPTree: a two-way space partition over tile coordinates that stores an item in every node
// its rectangle covers completely, so a search tests only objects near it. A level keeps two:
// one of its objects' visible rectangles, one of their shape rectangles. Children are made on
// demand and alternate the split direction; the tree never owns its items.
//
// Game thread only.
#pragma once

#include <cstdint>

#include "base/TList.h"

class TBSPTree {
public:
    // An empty node covering (x, y, width, height), splitting on x or y.
    TBSPTree(TBSPTree* parent, int32_t x, int32_t y, int32_t width, int32_t height, bool splitOnX);
    TBSPTree(const TBSPTree&) = delete;
    TBSPTree& operator=(const TBSPTree&) = delete;
    // Deletes the item lists and both children, never the items.
    virtual ~TBSPTree();

    void insert(void* item, int32_t x, int32_t y, int32_t width, int32_t height);
    // Removes every occurrence of the item from the nodes the rectangle covers.
    void remove(void* item, int32_t x, int32_t y, int32_t width, int32_t height);
    // remove(old) then insert(new), leaving the item in place where both cover a node.
    void move(void* item, int32_t oldX, int32_t oldY, int32_t oldWidth, int32_t oldHeight, int32_t newX,
              int32_t newY, int32_t newWidth, int32_t newHeight);
    // Appends every item of every node the rectangle reaches, each at most once.
    void collect(TList* list, int32_t x, int32_t y, int32_t width, int32_t height);

    int32_t x;
    int32_t y;
    int32_t width;
    int32_t height;
    int32_t split;
    TList* items = nullptr;
    bool splitOnX;
    TBSPTree* parent;
    TBSPTree* low = nullptr;
    TBSPTree* high = nullptr;
};

// Walks the items of a query rectangle; lives on the caller's stack.
class TBSPTreeIterator {
public:
    // Positions on the first item; width and height below 1 count as 1.
    void start(TBSPTree* tree, int32_t x, int32_t y, int32_t width, int32_t height);
    bool hasMore() const { return current != nullptr; }
    // The current item; advances.
    void* next();

private:
    TBSPTree* node = nullptr;
    int index = 0;
    int32_t queryX = 0;
    int32_t queryY = 0;
    int32_t queryWidth = 1;
    int32_t queryHeight = 1;
    void* current = nullptr;
    // The items returned by an area query.
    TList returned;
};
