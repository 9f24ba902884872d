#pragma once
// Memory for many objects at once. Fresh memory costs a fault per page on
// first touch, which for tens of thousands of objects costs more than the
// work done with them; large blocks are therefore taken in huge pages where
// the system gives them and kept, within a bound, for the next collection
// once freed. Small ones come from the heap as usual.
#include <cstddef>
#include <mutex>

namespace rtl {

// Blocks from this size on are taken in huge pages of kHugePage bytes: a
// collection's worth of objects, where the rest of the huge page is little
// next to the pages it spares.
constexpr size_t kHugePage = size_t(2) << 20;
constexpr size_t kHugeFrom = size_t(256) << 10;

void *AllocateBlockMemory(size_t bytes);
void FreeBlockMemory(void *memory, size_t bytes);

// Objects of one size taken from blocks of block memory. An object given back
// is reused by the next one taken; a block whose objects are all given back
// is released, so memory goes back once a collection is emptied. Safe to use
// from several threads.
class TObjectPool {
public:
    explicit TObjectPool(size_t objectSize);
    ~TObjectPool();
    TObjectPool(const TObjectPool &) = delete;
    TObjectPool &operator=(const TObjectPool &) = delete;

    void *Take();
    // Only memory handed out by Take of this pool.
    void Give(void *object);

private:
    struct Block;
    void Link(Block *b);
    void Unlink(Block *b);
    std::mutex m_mutex;
    size_t m_stride;
    size_t m_nextBlock = 0;
    size_t m_empty = 0;       // blocks kept with no object in them
    Block *m_open = nullptr;  // blocks with room left
};

} // namespace rtl
