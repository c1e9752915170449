#pragma once

#include <cstddef>
#include <string>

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
    // The number of bytes written before the first error (length when all were).
    static size_t Write(int fd, const void* data, size_t length);

    // The whole content of a plain file of at most maxSize bytes. Opened
    // without blocking, so a FIFO in its place cannot hang the caller; false
    // for anything but a plain file, or a larger one.
    static bool ReadRegularFile(const std::string& path, size_t maxSize, std::string& out);

private:
    int m_fd;
};
