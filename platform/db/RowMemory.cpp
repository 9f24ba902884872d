#include "platform/db/RowMemory.h"

#include <algorithm>
#include <cstdint>
#include <new>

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

size_t hugeSize(size_t bytes) { return (bytes + kHugePage - 1) & ~(kHugePage - 1); }

} // namespace

void *AllocateRowMemory(size_t bytes)
{
#if defined(__linux__)
    if (bytes >= kHugeFrom) {
        // Aligned to the huge page, so that the kernel can map it whole.
        const size_t size = hugeSize(bytes);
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
    if (bytes >= kHugeFrom) {
        munmap(memory, hugeSize(bytes));
        return;
    }
#endif
    ::operator delete(memory);
}

void *RowArena::Take(size_t bytes, size_t alignment)
{
    const auto at = reinterpret_cast<uintptr_t>(m_next);
    const size_t pad = (alignment - at % alignment) % alignment;
    if (m_next && bytes + pad <= m_free) {
        char *out = m_next + pad;
        m_next = out + bytes;
        m_free -= bytes + pad;
        return out;
    }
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
