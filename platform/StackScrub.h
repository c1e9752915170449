#pragma once

#include <cstddef>

// Overwrites the calling thread's stack below the caller's frame: the
// frames of functions that have returned (a key derivation, a decryption, a
// toolkit call drawing a password) stay in that memory until a deeper call
// happens to overwrite them.
class StackScrub {
public:
    // bytes must fit in the thread's stack beside what is in use.
    static void Below(size_t bytes);
    // What the GUI thread scrubs: its stack is the process's main stack.
    static constexpr size_t MainThreadBytes = 512 * 1024;
};
