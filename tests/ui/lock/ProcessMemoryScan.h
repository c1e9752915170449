#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

// Looks for byte strings in the memory of another process: every mapping
// that is readable and writable in /proc/PID/maps, read through
// /proc/PID/mem. Reading the memory of a process that is not dumpable takes
// root (CAP_SYS_PTRACE).
class ProcessMemoryScan {
public:
    struct Needle {
        std::string label;
        std::string bytes;  // at least 8
    };
    struct Hit {
        size_t needle;
        uint64_t address;
        std::string mapping;  // the maps line of the region
    };

    // The text as UTF-8, UTF-16LE and UTF-32LE (wxString on Linux), each
    // labelled "<label> (UTF-8)" and so on.
    static std::vector<Needle> InEveryEncoding(const std::string& label, const std::string& utf8);

    // Every place where a needle occurs. False, with a reason, when the
    // memory could not be read at all.
    static bool Find(pid_t pid, const std::vector<Needle>& needles, std::vector<Hit>& hits, std::string& error);

    // The bytes around address, printable ones as they are and the others as
    // dots, to tell what holds a hit.
    static std::string Around(pid_t pid, uint64_t address, size_t before, size_t after);
};
