#pragma once

#include <string>

// Memory the process frees keeps nothing of what it held: the C allocator
// overwrites every block as it is freed (M_PERTURB), which covers what the
// toolkit, GTK and Pango copy out of our texts and free again, where no wipe
// of ours reaches. Two caches would keep freed blocks as they are and must
// be off: the C allocator's per-thread cache of small blocks and GLib's slice
// allocator. The fill also writes every block as it is handed out, which
// touches a large buffer's pages before anyone could ask for them to be large
// pages (LargePages.h); so the allocator is told to ask for that itself
// (glibc.malloc.hugetlb=1), or each megabyte of a data file would cost 256
// page faults. These settings are read only from the environment the process
// starts with.
class FreedMemoryFill {
public:
    // Call first thing in main. When the caches are still on, starts the
    // program again (execv of itself, same arguments) with the environment
    // that turns them off; that process removes those variables again, so
    // the programs it starts (the browser) do not inherit them. When the new
    // start fails, the program goes on with the fill alone.
    static void Arrange(char** argv);

    // The byte freed blocks are filled with.
    static constexpr int FillByte = 0x5a;
    // The environment that turns the caches off.
    static const char* const TunablesValue;  // "glibc.malloc.tcache_count=0:glibc.malloc.hugetlb=1"
    static const char* const SliceValue;  // "always-malloc"

    // Whether GLIBC_TUNABLES with this value (null when unset) gives every
    // tunable of TunablesValue its value there, as the C library reads the
    // list: "name=value" items separated by ":", the last one of a name
    // winning.
    static bool TunablesArranged(const char* tunables);
    // The value with TunablesValue after the user's settings, where it wins.
    static std::string TunablesArrangedFrom(const char* tunables);
    // Whether G_SLICE with this value (null when unset) turns SliceValue on,
    // as GLib reads it: options separated by any of ":;, \t", matched
    // without regard to case or to "_" against "-", where "all" turns on
    // every option except those named.
    static bool SliceArranged(const char* slice);
    // The value with SliceValue on and the user's other options kept.
    static std::string SliceArrangedFrom(const char* slice);
};
