#include "richtext/RecordArena.h"

#include <algorithm>
#include <cstdlib>

RecordArena::~RecordArena() {
    while (first_) {
        Block* next = first_->next;
        std::free(first_);
        first_ = next;
    }
}

void* RecordArena::allocateInNextBlock(size_t size) {
    if (size > kBlockSize - kHeader) return nullptr;
    if (!current_ || used_ + size > current_->size - kHeader) {
        Block* next = current_ ? current_->next : first_;
        if (!next || size > next->size - kHeader) {
            // Small first blocks, each next one twice the last: a layout of a line or two (a
            // sub-page) costs a kilobyte, not a whole block.
            const size_t grown = current_ ? std::min(current_->size * 2, kBlockSize) : kFirstBlockSize;
            const size_t bytes = std::max(grown, size + kHeader);
            auto* made = static_cast<Block*>(std::malloc(bytes));
            if (!made) return nullptr;
            made->size = bytes;
            // A kept block too small for this record stays, after the new one, for later records.
            made->next = next;
            if (current_) {
                current_->next = made;
            } else {
                first_ = made;
            }
            ++count_;
            next = made;
        }
        current_ = next;
        used_ = 0;
    }
    void* room = reinterpret_cast<char*>(current_) + kHeader + used_;
    used_ += size;
    return room;
}

void RecordArena::reset() {
    current_ = nullptr;
    used_ = 0;
}
