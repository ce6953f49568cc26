#include "anim/TBSPTree.h"

// Placeholder until the tree lands: keeps nothing.

TBSPTree::TBSPTree(TBSPTree* parent, int32_t x, int32_t y, int32_t width, int32_t height, bool splitOnX)
    : x(x), y(y), width(width), height(height), split(splitOnX ? x + width / 2 : y + height / 2),
      splitOnX(splitOnX), parent(parent) {}

TBSPTree::~TBSPTree() {
    delete items;
    delete low;
    delete high;
}

void TBSPTree::insert(void*, int32_t, int32_t, int32_t, int32_t) {}
void TBSPTree::remove(void*, int32_t, int32_t, int32_t, int32_t) {}
void TBSPTree::move(void*, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) {}
void TBSPTree::collect(TList*, int32_t, int32_t, int32_t, int32_t) {}

void TBSPTreeIterator::start(TBSPTree*, int32_t, int32_t, int32_t, int32_t) {
    current = nullptr;
}

void* TBSPTreeIterator::next() {
    return nullptr;
}
