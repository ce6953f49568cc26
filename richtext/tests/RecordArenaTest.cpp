// The layouts' record arena: blocks that grow from small to large, kept and reused after a reset.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <set>

#include "richtext/RecordArena.h"

namespace {

TEST(RecordArena, BlocksGrowAreKeptAndServeAgainAfterAReset) {
    RecordArena arena;
    EXPECT_EQ(arena.blockCount(), 0);
    std::set<void*> first;
    // 64-byte records: 1 + 2 + 4 + 8 + 16 KB hold about 480 of them.
    for (int i = 0; i < 400; ++i) {
        void* record = arena.allocate(64);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(record) % alignof(std::max_align_t), 0u);
        std::memset(record, i, 64);
        first.insert(record);
    }
    EXPECT_EQ(first.size(), 400u);
    EXPECT_EQ(arena.blockCount(), 5);
    arena.reset();
    for (int i = 0; i < 400; ++i) EXPECT_EQ(first.count(arena.allocate(64)), 1u);
    EXPECT_EQ(arena.blockCount(), 5);
}

TEST(RecordArena, ARecordLargerThanAKeptBlockGetsANewOneAndTheSmallOneStays) {
    RecordArena arena;
    ASSERT_NE(arena.allocate(64), nullptr);
    arena.reset();
    void* large = arena.allocate(4000);
    ASSERT_NE(large, nullptr);
    std::memset(large, 1, 4000);
    EXPECT_EQ(arena.blockCount(), 2);
    // The small block serves the records after the large one.
    ASSERT_NE(arena.allocate(64), nullptr);
    EXPECT_EQ(arena.blockCount(), 2);
    // Nothing larger than the largest block.
    EXPECT_EQ(arena.allocate(20000), nullptr);
}

}  // namespace
