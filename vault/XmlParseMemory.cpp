#include "vault/XmlParseMemory.h"

#include <pugixml.hpp>

#include <cstdlib>
#include <new>

namespace {

thread_local LargePageArena* t_arena = nullptr;

void* Allocate(size_t size)
{
    if (t_arena == nullptr)
        return std::malloc(size);
    try {
        return t_arena->Allocate(size);
    } catch (const std::bad_alloc&) {
        return nullptr;  // the parser reports running out of memory
    }
}

// Pieces of the arena go back with the arena itself.
void Deallocate(void* pointer)
{
    if (t_arena == nullptr || !t_arena->Contains(pointer))
        std::free(pointer);
}

// Installed while the program starts, before any thread can be parsing.
[[maybe_unused]] const bool g_installed = (pugi::set_memory_management_functions(Allocate, Deallocate), true);

}  // namespace

XmlParseMemory::XmlParseMemory() : m_outer(t_arena)
{
    t_arena = &m_arena;
}

XmlParseMemory::~XmlParseMemory()
{
    t_arena = m_outer;
}
