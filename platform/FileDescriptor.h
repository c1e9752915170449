#pragma once

#include <cstddef>

// An owned POSIX file descriptor, closed when the object goes away, and the
// whole-buffer reads and writes that retry after interrupted or partial calls.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd = -1) : m_fd(fd) {}
    ~FileDescriptor();
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    int Get() const { return m_fd; }
    bool IsOpen() const { return m_fd >= 0; }

    static bool WriteAll(int fd, const void* data, size_t length);
    static bool ReadExactly(int fd, void* out, size_t length);

private:
    int m_fd;
};
