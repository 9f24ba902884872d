#include "platform/db/RowMemory.h"

#include "platform/rtl/BlockMemory.h"

namespace db {
namespace {

using rtl::kHugeFrom;
using rtl::kHugePage;
constexpr size_t kFirstBlock = size_t(16) << 10;

} // namespace

void *AllocateRowMemory(size_t bytes) { return rtl::AllocateBlockMemory(bytes); }

void FreeRowMemory(void *memory, size_t bytes) { rtl::FreeBlockMemory(memory, bytes); }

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
