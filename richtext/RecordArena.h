// RecordArena: memory for a layout's many small records (lines and text items), handed out from
// blocks that stay with the arena (the first of 1 KB, each next one twice the last up to 16 KB, so
// a small layout costs little). reset() makes every record's memory free at once and keeps the
// blocks, so a layout that reflows the same text again allocates nothing.
//
// Records are made with placement new; the arena never runs destructors, so their owner destroys
// the records that hold resources before reset(). Game thread only.
#pragma once

#include <cstddef>
#include <new>
#include <utility>

class RecordArena {
public:
    RecordArena() = default;
    ~RecordArena();
    RecordArena(const RecordArena&) = delete;
    RecordArena& operator=(const RecordArena&) = delete;

    // Room for `size` bytes aligned for any record; null when memory ran out. Inline: a reflow
    // asks once per item, and the current block nearly always has room.
    void* allocate(size_t size) {
        constexpr size_t align = alignof(std::max_align_t);
        size = (size + align - 1) & ~(align - 1);
        if (current_ && size <= current_->size - kHeader - used_) {
            void* room = reinterpret_cast<char*>(current_) + kHeader + used_;
            used_ += size;
            return room;
        }
        return allocateInNextBlock(size);
    }
    template <typename T>
    T* make() {
        void* room = allocate(sizeof(T));
        return room ? new (room) T() : nullptr;
    }
    // Every record's memory free again; the blocks stay.
    void reset();
    // Blocks held (for the benchmark's and tests' view of reuse).
    int blockCount() const { return count_; }

private:
    // allocate's way when the current block is full (or there is none yet): the next kept block,
    // or a new one.
    void* allocateInNextBlock(size_t size);
    // Blocks grow from the first size to the largest by doubling.
    static constexpr size_t kFirstBlockSize = 1024;
    static constexpr size_t kBlockSize = 16384;
    struct Block {
        Block* next;
        size_t size;
    };
    static constexpr size_t kHeader =
        (sizeof(Block) + alignof(std::max_align_t) - 1) & ~(alignof(std::max_align_t) - 1);

    Block* first_ = nullptr;
    Block* current_ = nullptr;
    size_t used_ = 0;
    int count_ = 0;
};
