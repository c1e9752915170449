/*
 * Owns a descriptor and closes it on destruction, and gives loops that retry reads and writes
 * after EINTR or a short transfer. ReadRegularFile combines them to load a whole small file.
 */
#include "platform/FileDescriptor.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

FileDescriptor::~FileDescriptor()
{
    if (m_fd >= 0)
        close(m_fd);
}

bool FileDescriptor::WriteAll(int fd, const void* data, size_t length)
{
    return Write(fd, data, length) == length;
}

size_t FileDescriptor::Write(int fd, const void* data, size_t length)
{
    const char* bytes = static_cast<const char*>(data);
    size_t done = 0;
    while (done < length) {
        const ssize_t n = write(fd, bytes + done, length - done);
        if (n < 0 && errno == EINTR)
            continue;
        // A zero-byte write or any other error ends the loop; the caller sees how many bytes went
        // out.
        if (n <= 0)
            break;
        done += static_cast<size_t>(n);
    }
    return done;
}

bool FileDescriptor::ReadExactly(int fd, void* out, size_t length)
{
    char* bytes = static_cast<char*>(out);
    size_t done = 0;
    while (done < length) {
        const ssize_t n = read(fd, bytes + done, length - done);
        if (n < 0 && errno == EINTR)
            continue;
        // End of file before length bytes counts as failure.
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

bool FileDescriptor::ReadRegularFile(const std::string& path, size_t maxSize, std::string& out)
{
    out.clear();
    FileDescriptor file(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!file.IsOpen())
        return false;
    struct stat info {};
    // fstat on the open descriptor checks the very file that is then read, not whatever the path
    // names later; an empty file reads as empty and succeeds.
    if (fstat(file.Get(), &info) != 0 || !S_ISREG(info.st_mode) ||
        static_cast<unsigned long long>(info.st_size) > maxSize)
        return false;
    out.resize(static_cast<size_t>(info.st_size));
    if (!ReadExactly(file.Get(), &out[0], out.size())) {
        out.clear();
        return false;
    }
    return true;
}
