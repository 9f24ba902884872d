#include "platform/rtl/BlockMemory.h"

#include <algorithm>
#include <cstdint>
#include <new>
#include <vector>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace rtl {
namespace {

// From this size on blocks are mapped by themselves and kept when freed, so
// that a collection's first objects do not fault in fresh heap pages either.
constexpr size_t kKeptFrom = size_t(64) << 10;

// Huge blocks in whole huge pages, the others in steps of kKeptFrom, so that
// kept blocks fit the next requests.
size_t mappedSize(size_t bytes)
{
    const size_t step = bytes >= kHugeFrom ? kHugePage : kKeptFrom;
    return (bytes + step - 1) & ~(step - 1);
}

#if defined(__linux__)
// Large blocks given back are kept for the next large collection: a block
// the kernel hands out afresh is zeroed page by page first, which costs
// about as much as filling it (a reopened grid, a detail following its
// master, a return read again), and far more on a busy machine. They are
// kept up to the most this process has had in use at once (at least
// kBound): the next collection as large as the last then touches no fresh
// memory, and what is kept, taken back by collections of the same sizes,
// does not make the process larger than it already was. Beyond that, the
// blocks kept longest make room for the last one given back.
class FreeBlocks {
public:
    void *Take(size_t size)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_inUse += size;
        m_peak = std::max(m_peak, m_inUse);
        // The one given back last: the likeliest still in the caches.
        for (size_t i = m_blocks.size(); i-- > 0;)
            if (m_blocks[i].second == size) {
                void *block = m_blocks[i].first;
                m_blocks.erase(m_blocks.begin() + std::ptrdiff_t(i));
                m_kept -= size;
                return block;
            }
        return nullptr;
    }
    bool Keep(void *block, size_t size)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_inUse -= size;
        const size_t bound = std::max(kBound, m_peak);
        if (size > bound)
            return false;
        while (m_kept + size > bound) {
            munmap(m_blocks.front().first, m_blocks.front().second);
            m_kept -= m_blocks.front().second;
            m_blocks.erase(m_blocks.begin());
        }
        m_blocks.emplace_back(block, size);
        m_kept += size;
        return true;
    }

private:
    static constexpr size_t kBound = size_t(64) << 20;
    std::mutex m_mutex;
    std::vector<std::pair<void *, size_t>> m_blocks;  // the longest kept first
    size_t m_kept = 0;
    size_t m_inUse = 0;  // mapped blocks handed out and not given back
    size_t m_peak = 0;
};

FreeBlocks &freeBlocks()
{
    static FreeBlocks *blocks = new FreeBlocks;  // outlives the collections of static objects
    return *blocks;
}
#endif

} // namespace

void *AllocateBlockMemory(size_t bytes)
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

void FreeBlockMemory(void *memory, size_t bytes)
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

// ------------------------------------------------------------------ TObjectPool

// Each object is preceded by its block, so that giving it back finds the
// block without a search; the block heads the memory it manages.
struct TObjectPool::Block {
    Block *prev = nullptr;
    Block *next = nullptr;
    bool open = false;
    bool wasEmpty = false;
    size_t size = 0;
    size_t used = 0;
    void *free = nullptr;  // objects given back, each holding the next
    char *fresh = nullptr; // never handed out yet, up to end
    char *end = nullptr;
};

namespace {

constexpr size_t kAlign = alignof(std::max_align_t);
constexpr size_t kOwner = (sizeof(void *) + kAlign - 1) & ~(kAlign - 1);
constexpr size_t kHead = 64;
static_assert(kHead % kAlign == 0);
// A handful of objects takes a small block from the heap; blocks double with
// the collection up to the huge page.
constexpr size_t kFirstBlock = size_t(64) << 10;

} // namespace

TObjectPool::TObjectPool(size_t objectSize)
    : m_stride((kOwner + std::max(objectSize, sizeof(void *)) + kAlign - 1) & ~(kAlign - 1))
{
    static_assert(sizeof(Block) <= kHead);
}

TObjectPool::~TObjectPool()
{
    // Blocks still holding objects stay theirs: such a pool is meant to
    // outlive its objects.
    for (Block *b = m_open; b;) {
        Block *next = b->next;
        if (b->used == 0)
            FreeBlockMemory(b, b->size);
        b = next;
    }
}

void *TObjectPool::Take()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_open) {
        size_t size = std::min(std::max(kFirstBlock, m_nextBlock), kHugePage);
        while (size < kHead + 4 * m_stride)
            size *= 2;
        m_nextBlock = size * 2;
        void *memory = AllocateBlockMemory(size);
        auto *b = new (memory) Block;
        b->size = size;
        b->fresh = static_cast<char *>(memory) + kHead;
        b->end = static_cast<char *>(memory) + size;
        Link(b);
    }
    Block *b = m_open;
    char *slot;
    if (b->free) {
        slot = static_cast<char *>(b->free);
        b->free = *reinterpret_cast<void **>(slot + kOwner);
    } else {
        slot = b->fresh;
        b->fresh += m_stride;
    }
    if (b->used++ == 0 && b->wasEmpty) {
        b->wasEmpty = false;
        --m_empty;
    }
    if (!b->free && size_t(b->end - b->fresh) < m_stride)
        Unlink(b);
    *reinterpret_cast<Block **>(slot) = b;
    return slot + kOwner;
}

void TObjectPool::Give(void *object)
{
    if (!object)
        return;
    char *slot = static_cast<char *>(object) - kOwner;
    Block *b = *reinterpret_cast<Block **>(slot);
    std::lock_guard<std::mutex> lock(m_mutex);
    *reinterpret_cast<void **>(slot + kOwner) = b->free;
    b->free = slot;
    if (!b->open)
        Link(b);
    if (--b->used > 0)
        return;
    // One empty block is kept, so that a single object taken and given back
    // over and over does not map and release a block each time.
    if (m_empty == 0) {
        b->wasEmpty = true;
        ++m_empty;
        return;
    }
    Unlink(b);
    FreeBlockMemory(b, b->size);
}

void TObjectPool::Link(Block *b)
{
    b->prev = nullptr;
    b->next = m_open;
    if (m_open)
        m_open->prev = b;
    m_open = b;
    b->open = true;
}

void TObjectPool::Unlink(Block *b)
{
    if (b->prev)
        b->prev->next = b->next;
    else
        m_open = b->next;
    if (b->next)
        b->next->prev = b->prev;
    b->prev = b->next = nullptr;
    b->open = false;
}

} // namespace rtl
