#include "platform/LargePages.h"

#include "platform/SideBySide.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

// Known to the kernel since 6.1, to the C library's headers only later.
#ifndef MADV_COLLAPSE
#define MADV_COLLAPSE 25
#endif
// Known since 5.14.
#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23
#endif

namespace {

// Below two large pages at least one of them could not lie wholly inside
// the buffer, and the advice would gain nothing.
const size_t kWorthwhile = 4 * 1024 * 1024;
const size_t kLargePage = 2 * 1024 * 1024;
// From this size on a reservation is made resident at once, on two threads.
const size_t kPrefaultWorthwhile = 16 * 1024 * 1024;
// What the allocator adds to a request of its own mapping (its header and
// the string's terminating zero), with room to spare.
const size_t kAllocatorOverhead = 64;

}  // namespace

void AdviseLargePages(void* data, size_t size)
{
    if (data == nullptr || size < kWorthwhile)
        return;
    const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    const uintptr_t begin = reinterpret_cast<uintptr_t>(data) & ~(page - 1);
    const uintptr_t end = (reinterpret_cast<uintptr_t>(data) + size + page - 1) & ~(page - 1);
    // Advice only: where it is refused the memory works as before.
    madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
    // The allocator has already written its header into the first page, which
    // therefore came as a small page and would keep the rest of its large
    // page small too; that one is turned into a large page now.
    const uintptr_t firstLarge = begin & ~(kLargePage - 1);
    if (firstLarge + kLargePage <= end)
        madvise(reinterpret_cast<void*>(firstLarge), kLargePage, MADV_COLLAPSE);
}

namespace {

// Faults in [data, data + size) ahead of its use: the first touch of fresh
// memory costs a fault and a page of zeros, and on a virtual machine often a
// fault of the host as well (measured here: about 1.7 ms a megabyte for
// memory the system had not used lately, against 0.08 for memory it had).
// Split over this thread and one more, that cost is paid in half the time.
// Advice only: where the system does not know it, the first touch pays.
void Prefault(void* data, size_t size)
{
    const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    const uintptr_t begin = reinterpret_cast<uintptr_t>(data) & ~(page - 1);
    const uintptr_t end = (reinterpret_cast<uintptr_t>(data) + size + page - 1) & ~(page - 1);
    const uintptr_t middle = (begin + (end - begin) / 2 + kLargePage - 1) & ~(kLargePage - 1);
    if (middle >= end) {
        madvise(reinterpret_cast<void*>(begin), end - begin, MADV_POPULATE_WRITE);
        return;
    }
    RunSideBySide([begin, middle] { madvise(reinterpret_cast<void*>(begin), middle - begin, MADV_POPULATE_WRITE); },
        [middle, end] { madvise(reinterpret_cast<void*>(middle), end - middle, MADV_POPULATE_WRITE); });
}

}  // namespace

void ReserveLarge(std::string& text, size_t capacity)
{
    if (capacity <= text.capacity())
        return;
    if (capacity >= kWorthwhile) {
        // When the allocator gives a request this large a mapping of its
        // own, a mapping a whole number of large pages long starts on a
        // large page boundary, so every page of it can be a large one. (Once
        // large buffers have been freed it serves them from its heap
        // instead, often from memory already in use, which is cheaper still.)
        capacity = (capacity + kAllocatorOverhead + kLargePage - 1) / kLargePage * kLargePage - kAllocatorOverhead;
    }
    text.reserve(capacity);
    AdviseLargePages(&text[0], text.capacity());
}

void ReserveLargeToFill(std::string& text, size_t capacity)
{
    const bool fresh = capacity > text.capacity();
    ReserveLarge(text, capacity);
    if (fresh && capacity >= kPrefaultWorthwhile)
        Prefault(&text[0], text.capacity());
}

void ReturnLargeBuffersWhenFreed()
{
    mallopt(M_MMAP_THRESHOLD, static_cast<int>(kWorthwhile));
}
