// The pool the JAM messages are carved from: distinct slots, reuse of freed ones, and the
// blocks given back when their objects are gone.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <set>
#include <vector>

#include "bases/BaseFiles.h"

using base_files::SlabPool;

TEST(SlabPool, SlotsAreDistinctAlignedAndKeepTheirBytesAcrossBlocks) {
    constexpr size_t kSize = 464;
    SlabPool pool(kSize);
    // More than two blocks' worth.
    const size_t n = 3 * SlabPool::kBlockSize / kSize;
    std::vector<uint8_t*> slots;
    for (size_t i = 0; i < n; ++i) {
        auto* p = static_cast<uint8_t*>(pool.Allocate());
        ASSERT_EQ(reinterpret_cast<uintptr_t>(p) % alignof(std::max_align_t), 0u);
        std::memset(p, int(i & 0xFF), kSize);
        slots.push_back(p);
    }
    std::vector<uint8_t*> sorted = slots;
    std::sort(sorted.begin(), sorted.end());
    for (size_t i = 1; i < sorted.size(); ++i)
        ASSERT_GE(sorted[i] - sorted[i - 1], ptrdiff_t(kSize)) << "slots overlap";
    for (size_t i = 0; i < n; ++i)
        ASSERT_TRUE(std::all_of(slots[i], slots[i] + kSize,
                                [&](uint8_t b) { return b == uint8_t(i & 0xFF); }))
            << "slot " << i << " was written through another";
    EXPECT_GE(pool.MappedBytes(), 3 * SlabPool::kBlockSize);
    for (uint8_t* p : slots)
        pool.Free(p);
    // One empty block is kept for the next allocation, the others are given back.
    EXPECT_EQ(pool.MappedBytes(), SlabPool::kBlockSize);
}

TEST(SlabPool, FreedSlotsAreReusedBeforeTheBlocksGrow) {
    SlabPool pool(100);
    std::vector<void*> slots;
    for (int i = 0; i < 1000; ++i)
        slots.push_back(pool.Allocate());
    const size_t mapped = pool.MappedBytes();
    std::set<void*> freed;
    for (size_t i = 0; i < slots.size(); i += 2) {
        freed.insert(slots[i]);
        pool.Free(slots[i]);
    }
    for (size_t i = 0; i < slots.size(); i += 2) {
        slots[i] = pool.Allocate();
        EXPECT_EQ(freed.count(slots[i]), 1u);
    }
    EXPECT_EQ(pool.MappedBytes(), mapped);
    pool.Free(nullptr); // nothing
    for (void* p : slots)
        pool.Free(p);
}
