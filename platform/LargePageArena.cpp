/*
 * Bump allocator over anonymous mmap chunks that are advised for large pages. Allocate hands out
 * aligned pieces from the last chunk. When a request does not fit, AddChunk maps a bigger chunk
 * and the old chunk's tail stays unused. Only the last chunk's use is tracked through m_next and
 * m_left, while earlier chunks keep theirs in used. Absorb takes over another arena's chunks, Wipe
 * zeros every used byte and Release unmaps everything; pieces are never freed one at a time.
 */
#include "platform/LargePageArena.h"

#include "platform/LargePages.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <utility>

namespace {

const size_t kLargePage = 2 * 1024 * 1024;
// Chunks double up to this size, so a small vault maps little and a large
// one few times.
const size_t kFirstChunk = 2 * kLargePage;
const size_t kLargestChunk = 64 * kLargePage;
const size_t kAlignment = alignof(std::max_align_t);

size_t RoundUp(size_t value, size_t multiple)
{
    return (value + multiple - 1) / multiple * multiple;
}

}  // namespace

LargePageArena::~LargePageArena()
{
    Release();
}

LargePageArena::LargePageArena(LargePageArena&& other) noexcept
    : m_chunks(std::move(other.m_chunks)), m_next(other.m_next), m_left(other.m_left)
{
    // The source is left empty so its destructor unmaps nothing.
    other.m_chunks.clear();
    other.m_next = nullptr;
    other.m_left = 0;
}

LargePageArena& LargePageArena::operator=(LargePageArena&& other) noexcept
{
    if (this != &other) {
        Release();
        std::swap(m_chunks, other.m_chunks);
        std::swap(m_next, other.m_next);
        std::swap(m_left, other.m_left);
    }
    return *this;
}

void* LargePageArena::Allocate(size_t size)
{
    // The free room always starts aligned: pieces of text are rounded up
    // before anything else is handed out after them.
    const size_t misalignment = reinterpret_cast<uintptr_t>(m_next) % kAlignment;
    if (misalignment != 0) {
        const size_t skip = std::min(kAlignment - misalignment, m_left);
        m_next += skip;
        m_left -= skip;
    }
    // A zero-byte request still gets a piece of its own; where the alignment is 16, a 20-byte
    // request takes 32.
    return AllocateBytes(RoundUp(std::max<size_t>(size, 1), kAlignment));
}

char* LargePageArena::AllocateBytes(size_t size)
{
    if (size > m_left)
        AddChunk(size);
    char* piece = m_next;
    m_next += size;
    m_left -= size;
    return piece;
}

void LargePageArena::AddChunk(size_t atLeast)
{
    // Chunks grow from 4 MiB to 8, 16 and so on up to 128 MiB. A larger request gets a chunk of
    // its own size rounded up to 2 MiB, so a 5 MiB first request maps 6 MiB.
    const size_t grown = m_chunks.empty() ? kFirstChunk : std::min(m_chunks.back().size * 2, kLargestChunk);
    const size_t size = RoundUp(std::max(grown, atLeast), kLargePage);
    // Reserving first means push_back cannot throw after mmap succeeded and leave the mapping
    // unrecorded.
    m_chunks.reserve(m_chunks.size() + 1);
    void* data = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (data == MAP_FAILED)
        throw std::bad_alloc();
    AdviseLargePages(data, size);
    // The outgoing last chunk's use is fixed now, since m_left is about to describe the new one.
    if (!m_chunks.empty())
        m_chunks.back().used = m_chunks.back().size - m_left;
    m_chunks.push_back({static_cast<char*>(data), size, 0});
    m_next = static_cast<char*>(data);
    m_left = size;
}

void LargePageArena::Absorb(LargePageArena&& other)
{
    if (this == &other || other.m_chunks.empty())
        return;
    if (m_chunks.empty()) {
        *this = std::move(other);
        return;
    }
    // other's chunks go in before this one's last, whose free room stays in use.
    other.m_chunks.back().used = other.m_chunks.back().size - other.m_left;
    // This arena's own chunk stays last, so m_next and m_left still describe it.
    m_chunks.insert(m_chunks.end() - 1, other.m_chunks.begin(), other.m_chunks.end());
    other.m_chunks.clear();
    other.m_next = nullptr;
    other.m_left = 0;
}

bool LargePageArena::Contains(const void* pointer) const
{
    const char* p = static_cast<const char*>(pointer);
    return std::any_of(m_chunks.begin(), m_chunks.end(),
        [p](const Chunk& chunk) { return p >= chunk.data && p < chunk.data + chunk.size; });
}

size_t LargePageArena::Capacity() const
{
    size_t bytes = 0;
    for (const Chunk& chunk : m_chunks)
        bytes += chunk.size;
    return bytes;
}

size_t LargePageArena::Used(size_t chunk) const
{
    return chunk + 1 < m_chunks.size() ? m_chunks[chunk].used : m_chunks[chunk].size - m_left;
}

void LargePageArena::Wipe()
{
    // Unused tails hold nothing handed out, so only each chunk's used bytes are zeroed.
    for (size_t i = 0; i < m_chunks.size(); ++i)
        explicit_bzero(m_chunks[i].data, Used(i));
}

void LargePageArena::Release()
{
    for (const Chunk& chunk : m_chunks)
        munmap(chunk.data, chunk.size);
    m_chunks.clear();
    m_next = nullptr;
    m_left = 0;
}
