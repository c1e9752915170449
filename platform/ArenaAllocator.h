#pragma once

#include "platform/LargePageArena.h"

#include <cstddef>
#include <new>
#include <type_traits>

// A standard allocator over a LargePageArena, for the scratch containers of
// one big job: what they free goes back only with the arena. Without an
// arena it allocates from the heap like the default allocator.
template <typename T> class ArenaAllocator {
public:
    using value_type = T;
    // A container moved or swapped takes its arena along.
    using propagate_on_container_move_assignment = std::true_type;
    using propagate_on_container_swap = std::true_type;

    explicit ArenaAllocator(LargePageArena* arena = nullptr) noexcept : m_arena(arena) {}
    template <typename U> ArenaAllocator(const ArenaAllocator<U>& other) noexcept : m_arena(other.Arena()) {}

    T* allocate(size_t count)
    {
        if (m_arena != nullptr)
            return static_cast<T*>(m_arena->Allocate(count * sizeof(T)));
        return static_cast<T*>(::operator new(count * sizeof(T)));
    }
    void deallocate(T* pointer, size_t) noexcept
    {
        if (m_arena == nullptr)
            ::operator delete(pointer);
    }

    LargePageArena* Arena() const noexcept { return m_arena; }
    template <typename U> bool operator==(const ArenaAllocator<U>& other) const noexcept
    {
        return m_arena == other.Arena();
    }
    template <typename U> bool operator!=(const ArenaAllocator<U>& other) const noexcept
    {
        return m_arena != other.Arena();
    }

private:
    LargePageArena* m_arena;
};
