#pragma once

#include <cstddef>
#include <cstdint>

// Which loaded ELF module holds each of a set of code addresses, with the
// module's build id and load bias read from its headers in memory. Uses only
// open, read and close on fixed static storage, so the crash handler may call
// it; one caller at a time.
class ProcessModules {
public:
    struct Module {
        uintptr_t base = 0;  // start of the mapping at file offset 0
        uintptr_t headerEnd = 0;  // end of that mapping when it is readable
        uintptr_t bias = 0;  // load address minus link-time address
        bool elf = false;
        char path[1024];
        unsigned char buildId[64];
        size_t buildIdSize = 0;

        // The link-time address of address within the module, as addr2line
        // takes it; relative to the base when the headers were unreadable.
        uintptr_t Offset(uintptr_t address) const { return address - (elf ? bias : base); }
    };

    static constexpr int MaxModules = 64;

    // Forgets earlier results, then sets moduleOf[i] to the index of the
    // module that holds addresses[i], or -1.
    static void Locate(void* const* addresses, int count, int* moduleOf);
    static int Count();
    static const Module& At(int index);
};
