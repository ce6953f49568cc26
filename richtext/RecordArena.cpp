#include "richtext/RecordArena.h"

#include <cstdlib>

RecordArena::~RecordArena() {
    while (first_) {
        Block* next = first_->next;
        std::free(first_);
        first_ = next;
    }
}

void* RecordArena::allocate(size_t size) {
    constexpr size_t align = alignof(std::max_align_t);
    size = (size + align - 1) & ~(align - 1);
    if (size > kBlockSize - kHeader) return nullptr;
    if (!current_ || used_ + size > kBlockSize - kHeader) {
        Block* next = current_ ? current_->next : first_;
        if (!next) {
            next = static_cast<Block*>(std::malloc(kBlockSize));
            if (!next) return nullptr;
            next->next = nullptr;
            if (current_) {
                current_->next = next;
            } else {
                first_ = next;
            }
            ++count_;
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
