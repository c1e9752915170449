#pragma once

#include <cstddef>
#include <cstdint>

// Reads the mappings of this process from /proc/self/maps, one line at a
// time, into fixed buffers and with read() only, so a signal handler may use
// it. An overlong line is cut (only its path can be that long).
class MapsReader {
public:
    struct Mapping {
        uintptr_t start = 0;
        uintptr_t end = 0;
        uintptr_t offset = 0;  // file offset of the start
        bool readable = false;
        bool executable = false;
        const char* path = "";  // valid until the next call; empty for anonymous memory
    };

    // Reads from fd, which the caller opened and closes.
    void Start(int fd);
    bool Next(Mapping& out);

private:
    bool ReadLine();
    bool Fill();
    bool Parse(Mapping& out) const;

    int m_fd = -1;
    char m_buffer[4096];
    size_t m_position = 0;
    size_t m_filled = 0;
    char m_line[4096 + 128];
};
