#include "platform/StackScrub.h"

#include <alloca.h>
#include <string.h>

// Not inlined, so the area lies below the caller's frame.
__attribute__((noinline)) void StackScrub::Below(size_t bytes)
{
    void* area = alloca(bytes);
    explicit_bzero(area, bytes);
}
