/*
 * Writes a file through a temporary sibling that is flushed and renamed over the target. A regular
 * target, or a missing one, takes that path. Other files, and every WriteInPlace call, write
 * straight into the opened path through WriteOpened. Write first resolves a symbolic link, so the
 * link is kept and its target is replaced. It then takes the folder and the temporary name from
 * the resolved path. Both report the byte count and the errno of the failing call through their
 * out parameters.
 */
#include "platform/AtomicFile.h"

#include "platform/FileDescriptor.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

// Room for the ".XXXXXX" suffix and the leading "." within a file name.
const size_t kMaxTemporaryStem = 240;

// Lets unique_ptr release the buffer that realpath allocates with malloc.
struct FreeDeleter {
    void operator()(char* p) const { std::free(p); }
};

// The file a symbolic link finally points at; a dangling link is replaced
// itself.
std::string ResolveLinks(const std::string& path)
{
    struct stat info {};
    // A path that is not a link, or that cannot be examined, is used as given.
    if (lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode))
        return path;
    std::unique_ptr<char, FreeDeleter> real(realpath(path.c_str(), nullptr));
    // realpath fails on a dangling link, and then the link path itself is returned, so the rename
    // replaces the link.
    return real ? std::string(real.get()) : path;
}

void SyncFolder(const std::string& folder)
{
    // Flushing the folder makes the rename itself durable. A failure to open or sync it is not
    // reported, since the new file is already in place.
    FileDescriptor directory(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (directory.IsOpen())
        fsync(directory.Get());
}

// Opened with openFlags added to writing; a file created is 0600. A FIFO
// without a reader fails at once instead of blocking.
AtomicFile::Result WriteOpened(
    const std::string& path, int openFlags, const void* data, size_t length, size_t& written, int& error)
{
    FileDescriptor file(open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | openFlags, 0600));
    if (!file.IsOpen()) {
        error = errno;
        return AtomicFile::Result::OpenFailed;
    }
    const int flags = fcntl(file.Get(), F_GETFL);
    // Once the file is open, blocking mode is restored, so the write waits for a slow reader
    // instead of stopping short.
    if (flags >= 0)
        fcntl(file.Get(), F_SETFL, flags & ~O_NONBLOCK);
    // errno is cleared so that a short write which sets no errno is not blamed on an earlier call.
    errno = 0;
    written = FileDescriptor::Write(file.Get(), data, length);
    if (written == length)
        return AtomicFile::Result::Written;
    error = errno;
    return AtomicFile::Result::WriteFailed;
}

}  // namespace

AtomicFile::Result AtomicFile::Write(const wxString& path, const void* data, size_t length, size_t& written, int& error)
{
    written = 0;
    error = 0;
    const std::string target = ResolveLinks(path.utf8_string());
    const size_t slash = target.rfind('/');
    const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    if (name.empty()) {
        error = EISDIR;
        return Result::OpenFailed;
    }
    struct stat info {};
    // A FIFO, device or socket is written where it is. A target that does not exist falls through
    // and is created by the rename.
    if (stat(target.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
        if (!S_ISDIR(info.st_mode))
            return WriteOpened(target, 0, data, length, written, error);
        error = EISDIR;
        return Result::OpenFailed;
    }

    // A target directly under the root, such as "/x", gives slash 0, and the folder becomes "/"
    // rather than an empty string.
    const std::string folder = slash == std::string::npos ? std::string(".") : target.substr(0, slash == 0 ? 1 : slash);
    // For example, "/home/u/notes.txt" gives "/home/u/.notes.txt.XXXXXX". Cutting the name at 240
    // bytes keeps the temporary name at most 248 bytes.
    const std::string pattern = folder + "/." + name.substr(0, kMaxTemporaryStem) + ".XXXXXX";
    // mkostemp rewrites the X's in place, so it needs a writable, NUL-terminated buffer.
    std::vector<char> temporary(pattern.begin(), pattern.end());
    temporary.push_back('\0');
    FileDescriptor file(mkostemp(temporary.data(), O_CLOEXEC));
    if (!file.IsOpen()) {
        error = errno;
        return Result::OpenFailed;
    }
    // mkostemp makes the file 0600 already; say so rather than rely on it.
    fchmod(file.Get(), 0600);
    errno = 0;
    written = FileDescriptor::Write(file.Get(), data, length);
    const bool flushed = written == length && fsync(file.Get()) == 0;
    if (!flushed) {
        error = errno;
        // The temporary file is removed, so a failure leaves only the untouched target.
        unlink(temporary.data());
        return Result::WriteFailed;
    }
    // A rename within one folder replaces the target in one step, so readers see either the old
    // file or the new one.
    if (rename(temporary.data(), target.c_str()) != 0) {
        error = errno;
        unlink(temporary.data());
        return Result::ReplaceFailed;
    }
    SyncFolder(folder);
    return Result::Written;
}

AtomicFile::Result AtomicFile::WriteInPlace(
    const wxString& path, const void* data, size_t length, size_t& written, int& error)
{
    written = 0;
    error = 0;
    return WriteOpened(path.utf8_string(), O_CREAT | O_TRUNC, data, length, written, error);
}
