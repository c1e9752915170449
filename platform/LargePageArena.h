#pragma once

#include <cstddef>
#include <vector>

// Memory handed out in order from large mappings backed by the system's
// large pages (see LargePages.h), and given back all at once when the arena
// goes away. For the many small pieces of one big structure (a parsed
// document's nodes, a vault's attribute tables) it spares both the
// allocator's per-piece work and most of the page faults.
class LargePageArena {
public:
    LargePageArena() = default;
    ~LargePageArena();
    LargePageArena(const LargePageArena&) = delete;
    LargePageArena& operator=(const LargePageArena&) = delete;
    LargePageArena(LargePageArena&& other) noexcept;
    LargePageArena& operator=(LargePageArena&& other) noexcept;

    // size bytes aligned for any type; throws std::bad_alloc when the system
    // has no memory left.
    void* Allocate(size_t size);
    // size bytes without alignment, for text.
    char* AllocateBytes(size_t size);
    // Takes over other's memory, pieces handed out included, which stay
    // where they are; other is left empty.
    void Absorb(LargePageArena&& other);
    bool Contains(const void* pointer) const;
    // Bytes mapped, spare room included.
    size_t Capacity() const;
    // Overwrites with zeros every byte handed out so far (nothing else, so
    // untouched pages stay untouched).
    void Wipe();
    void Release();

private:
    struct Chunk {
        char* data;
        size_t size;
        // How far it was used, set when the next chunk is added.
        size_t used;
    };
    void AddChunk(size_t atLeast);
    size_t Used(size_t chunk) const;

    std::vector<Chunk> m_chunks;
    // Free room at the end of the last chunk.
    char* m_next = nullptr;
    size_t m_left = 0;
};
