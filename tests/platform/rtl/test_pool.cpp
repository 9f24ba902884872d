#include "platform/rtl/BlockMemory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

using rtl::TObjectPool;

namespace {

// Each object filled with a byte of its own: an object handed out twice, or
// overlapping another, shows as a wrong byte.
constexpr size_t kSize = 3000;

void Fill(void *p, size_t i) { std::memset(p, int(i % 251), kSize); }

bool Intact(const void *p, size_t i)
{
    const auto *b = static_cast<const unsigned char *>(p);
    for (size_t k = 0; k < kSize; ++k)
        if (b[k] != (i % 251)) return false;
    return true;
}

} // namespace

TEST(ObjectPool, ObjectsStayApartThroughBlocksAndReuse)
{
    TObjectPool pool(kSize);
    // Enough objects to pass through the small blocks into huge-page ones.
    std::vector<void *> objects(5000);
    for (size_t i = 0; i < objects.size(); ++i) {
        objects[i] = pool.Take();
        ASSERT_EQ(reinterpret_cast<uintptr_t>(objects[i]) % alignof(std::max_align_t), 0u);
        Fill(objects[i], i);
    }
    // Every other one given back and taken again, then a run of the rest.
    for (size_t i = 0; i < objects.size(); i += 2)
        pool.Give(objects[i]);
    for (size_t i = 0; i < objects.size(); i += 2) {
        objects[i] = pool.Take();
        Fill(objects[i], i);
    }
    for (size_t i = 1; i < objects.size(); i += 2)
        pool.Give(objects[i]);
    for (size_t i = 1; i < objects.size(); i += 2) {
        objects[i] = pool.Take();
        Fill(objects[i], i);
    }
    for (size_t i = 0; i < objects.size(); ++i)
        EXPECT_TRUE(Intact(objects[i], i)) << i;
    pool.Give(nullptr);
    // All given back: blocks are released, and the pool serves afresh.
    for (void *p : objects)
        pool.Give(p);
    void *again = pool.Take();
    Fill(again, 7);
    EXPECT_TRUE(Intact(again, 7));
    pool.Give(again);
}

TEST(ObjectPool, OneObjectTakenAndGivenBackOverAndOver)
{
    TObjectPool pool(kSize);
    void *first = pool.Take();
    pool.Give(first);
    for (int i = 0; i < 1000; ++i) {
        void *p = pool.Take();
        EXPECT_EQ(p, first);  // the kept empty block serves it
        pool.Give(p);
    }
}

TEST(BlockMemory, LargeCollectionFreedIsTakenBackWhole)
{
    // A collection larger than any fixed bound on kept memory, in blocks of
    // a size no other test takes, each marked in its first byte: once given
    // back, the next collection as large gets the marked blocks again, where
    // fresh memory would come zeroed.
    constexpr size_t kBlock = size_t(6) << 20;
    constexpr size_t kBlocks = 24;  // 144 MiB, one page of each touched
    std::vector<void *> blocks;
    for (size_t i = 0; i < kBlocks; ++i) {
        blocks.push_back(rtl::AllocateBlockMemory(kBlock));
        *static_cast<unsigned char *>(blocks.back()) = 1;
    }
    for (void *p : blocks)
        rtl::FreeBlockMemory(p, kBlock);
    blocks.clear();
    for (size_t i = 0; i < kBlocks; ++i)
        blocks.push_back(rtl::AllocateBlockMemory(kBlock));
    size_t marked = 0;
    for (void *p : blocks)
        marked += *static_cast<unsigned char *>(p) == 1;
    EXPECT_EQ(marked, kBlocks);
    for (void *p : blocks)
        rtl::FreeBlockMemory(p, kBlock);
}
