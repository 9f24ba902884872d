#pragma once
// Memory for the rows of a dataset. Fresh memory costs a fault per page on
// first touch, which for a large result costs more than reading it from the
// database; large blocks are therefore taken in huge pages where the system
// gives them and kept, within a bound, for the next result once freed. Small
// ones come from the heap as usual.
#include <cstddef>
#include <vector>

namespace db {

void *AllocateRowMemory(size_t bytes);
void FreeRowMemory(void *memory, size_t bytes);

template <class T>
struct RowAllocator {
    using value_type = T;
    RowAllocator() = default;
    template <class U>
    RowAllocator(const RowAllocator<U> &) {}
    T *allocate(size_t n) { return static_cast<T *>(AllocateRowMemory(n * sizeof(T))); }
    void deallocate(T *p, size_t n) { FreeRowMemory(p, n * sizeof(T)); }
    template <class U>
    bool operator==(const RowAllocator<U> &) const { return true; }
};

template <class T>
using RowVector = std::vector<T, RowAllocator<T>>;

// Bytes handed out in order and given back all at once.
class RowArena {
public:
    RowArena() = default;
    ~RowArena() { Clear(); }
    RowArena(const RowArena &) = delete;
    RowArena &operator=(const RowArena &) = delete;

    void *Take(size_t bytes, size_t alignment = alignof(std::max_align_t))
    {
        const size_t pad = (alignment - reinterpret_cast<size_t>(m_next) % alignment) % alignment;
        if (!m_next || bytes + pad > m_free)
            return TakeNewBlock(bytes);
        char *out = m_next + pad;
        m_next = out + bytes;
        m_free -= bytes + pad;
        return out;
    }
    void Clear();

private:
    void *TakeNewBlock(size_t bytes);
    struct Block {
        void *memory;
        size_t size;
    };
    std::vector<Block> m_blocks;
    char *m_next = nullptr;
    size_t m_free = 0;
    size_t m_blockSize = 0;
};

} // namespace db
