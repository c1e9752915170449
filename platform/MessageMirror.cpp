/*
 * Keeps a growing copy of message bytes in a file that lives only in memory. Open creates it once,
 * Append writes at the current offset and Clear empties it. ReadAll reads any such descriptor from
 * offset zero with pread, which leaves the descriptor's own offset where it was.
 */
#include "platform/MessageMirror.h"

#include "platform/FileDescriptor.h"

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

MessageMirror::~MessageMirror()
{
    if (m_fd >= 0)
        close(m_fd);
}

bool MessageMirror::Open()
{
    if (m_fd >= 0)
        return true;
    m_fd = memfd_create("fobbet-messages", MFD_CLOEXEC);
    return m_fd >= 0;
}

void MessageMirror::Append(const std::string& bytes)
{
    if (m_fd >= 0)
        FileDescriptor::WriteAll(m_fd, bytes.data(), bytes.size());
}

void MessageMirror::Clear()
{
    if (m_fd < 0)
        return;
    // Without the seek, the next Append would write at the old offset and leave a hole of zeros
    // before it.
    if (ftruncate(m_fd, 0) == 0)
        lseek(m_fd, 0, SEEK_SET);
}

std::string MessageMirror::ReadAll(int fd)
{
    struct stat info {};
    if (fstat(fd, &info) != 0 || info.st_size <= 0)
        return std::string();
    std::string bytes(static_cast<size_t>(info.st_size), '\0');
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t got = pread(fd, &bytes[done], bytes.size() - done, static_cast<off_t>(done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        done += static_cast<size_t>(got);
    }
    bytes.resize(done);
    return bytes;
}
