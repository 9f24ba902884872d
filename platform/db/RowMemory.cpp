#include "platform/db/RowMemory.h"

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <new>
#include <vector>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace db {
namespace {

constexpr size_t kHugePage = size_t(2) << 20;
// From this size on a block is a result's worth of rows, where the rest of
// the huge page is little next to the pages it spares.
constexpr size_t kHugeFrom = size_t(256) << 10;
constexpr size_t kFirstBlock = size_t(16) << 10;

// From this size on blocks are mapped by themselves and kept when freed, so
// that a result's first rows do not fault in fresh heap pages either.
constexpr size_t kKeptFrom = size_t(64) << 10;

// Huge blocks in whole huge pages, the others in steps of kKeptFrom, so that
// kept blocks fit the next requests.
size_t mappedSize(size_t bytes)
{
    const size_t step = bytes >= kHugeFrom ? kHugePage : kKeptFrom;
    return (bytes + step - 1) & ~(step - 1);
}

#if defined(__linux__)
// Large blocks given back are kept, up to a bound, for the next large result:
// a block the kernel hands out afresh is zeroed page by page first, which
// costs about as much as reading rows into it (a reopened grid, a detail
// following its master).
class FreeBlocks {
public:
    void *Take(size_t size)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (size_t i = 0; i < m_blocks.size(); ++i)
            if (m_blocks[i].second == size) {
                void *block = m_blocks[i].first;
                m_blocks[i] = m_blocks.back();
                m_blocks.pop_back();
                m_kept -= size;
                return block;
            }
        return nullptr;
    }
    bool Keep(void *block, size_t size)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_kept + size > kBound)
            return false;
        m_blocks.emplace_back(block, size);
        m_kept += size;
        return true;
    }

private:
    static constexpr size_t kBound = size_t(64) << 20;
    std::mutex m_mutex;
    std::vector<std::pair<void *, size_t>> m_blocks;
    size_t m_kept = 0;
};

FreeBlocks &freeBlocks()
{
    static FreeBlocks *blocks = new FreeBlocks;  // outlives the datasets of static objects
    return *blocks;
}
#endif

} // namespace

void *AllocateRowMemory(size_t bytes)
{
#if defined(__linux__)
    if (bytes >= kKeptFrom) {
        const size_t size = mappedSize(bytes);
        if (void *kept = freeBlocks().Take(size))
            return kept;
        if (bytes < kHugeFrom) {
            void *mapped = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            if (mapped == MAP_FAILED)
                throw std::bad_alloc();
            return mapped;
        }
        // Aligned to the huge page, so that the kernel can map it whole.
        void *mapped = mmap(nullptr, size + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (mapped == MAP_FAILED)
            throw std::bad_alloc();
        const auto start = reinterpret_cast<uintptr_t>(mapped);
        const uintptr_t aligned = (start + kHugePage - 1) & ~uintptr_t(kHugePage - 1);
        if (aligned > start)
            munmap(mapped, aligned - start);
        if (const size_t tail = kHugePage - (aligned - start))
            munmap(reinterpret_cast<void *>(aligned + size), tail);
        madvise(reinterpret_cast<void *>(aligned), size, MADV_HUGEPAGE);
        return reinterpret_cast<void *>(aligned);
    }
#endif
    return ::operator new(bytes);
}

void FreeRowMemory(void *memory, size_t bytes)
{
    if (!memory)
        return;
#if defined(__linux__)
    if (bytes >= kKeptFrom) {
        const size_t size = mappedSize(bytes);
        if (!freeBlocks().Keep(memory, size))
            munmap(memory, size);
        return;
    }
#endif
    ::operator delete(memory);
}

void *RowArena::TakeNewBlock(size_t bytes)
{
    // Blocks grow with the rows, and with what is asked of them, up to the
    // huge page; a value larger than a quarter of that gets one of its own.
    size_t next = m_blockSize == 0 ? kFirstBlock : m_blockSize * 2;
    while (next < bytes * 4 && next < kHugePage)
        next *= 2;
    if (next >= kHugeFrom)
        next = kHugePage;
    if (bytes > next / 4) {
        void *own = AllocateRowMemory(bytes);
        m_blocks.push_back({own, bytes});
        return own;
    }
    m_blockSize = next;
    void *block = AllocateRowMemory(m_blockSize);
    m_blocks.push_back({block, m_blockSize});
    m_next = static_cast<char *>(block) + bytes;
    m_free = m_blockSize - bytes;
    return block;
}

void RowArena::Clear()
{
    for (const Block &b : m_blocks)
        FreeRowMemory(b.memory, b.size);
    m_blocks.clear();
    m_next = nullptr;
    m_free = 0;
    m_blockSize = 0;
}

} // namespace db
