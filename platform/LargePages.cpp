#include "platform/LargePages.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

namespace {

// Below two large pages at least one of them could not lie wholly inside
// the buffer, and the advice would gain nothing.
const size_t kWorthwhile = 4 * 1024 * 1024;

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
}

void ReserveLarge(std::string& text, size_t capacity)
{
    if (capacity <= text.capacity())
        return;
    text.reserve(capacity);
    AdviseLargePages(&text[0], text.capacity());
}
