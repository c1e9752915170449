#include "app/FileHelpers.h"

#include "app/Diagnostics.h"
#include "platform/FileDescriptor.h"
#include "platform/XdgPaths.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace {

const size_t kMinimumChunk = 64 * 1024;

bool FileMissing(const std::string& path)
{
    struct stat info {};
    return stat(path.c_str(), &info) != 0 && (errno == ENOENT || errno == ENOTDIR);
}

// Reads until end of file rather than trusting the size seen at open: the
// file may grow or shrink while it is read.
bool ReadToEnd(int fd, std::string& out)
{
    struct stat info {};
    size_t capacity = kMinimumChunk;
    if (fstat(fd, &info) == 0 && info.st_size > 0)
        capacity = static_cast<size_t>(info.st_size) + 1;
    out.resize(capacity);
    size_t used = 0;
    for (;;) {
        if (used == out.size())
            out.resize(out.size() * 2);
        const ssize_t n = read(fd, &out[used], out.size() - used);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            out.clear();
            return false;
        }
        if (n == 0)
            break;
        used += static_cast<size_t>(n);
    }
    out.resize(used);
    return true;
}

}  // namespace

bool ReadFileToBuffer(const wxString& path, std::string& out)
{
    out.clear();
    const std::string bytesPath = path.utf8_string();
    if (FileMissing(bytesPath)) {
        ReportError(false, wxString::Format(wxS("ReadFileToBuffer() : file does not exist file=%s"), path));
        return false;
    }
    FileDescriptor file(open(bytesPath.c_str(), O_RDONLY | O_CLOEXEC));
    if (file.Get() < 0) {
        ReportError(false, wxString::Format(wxS("ReadFileToBuffer() : Could not open file=%s"), path));
        return false;
    }
    if (!ReadToEnd(file.Get(), out)) {
        ReportError(false, wxString::Format(wxS("ReadFileToBuffer() : Could not read file=%s"), path));
        return false;
    }
    if (out.empty()) {
        ReportError(false, wxString::Format(wxS("ReadFileToBuffer() : Zero file length for file=%s"), path));
        return false;
    }
    return true;
}

bool GetDataFolder(wxString& folder)
{
    folder.clear();
    const wxString dataHome = XdgPaths::DataHome();
    if (dataHome.empty())
        return false;
    const wxString candidate = dataHome + wxS("/Tessarin");
    if (!XdgPaths::EnsurePrivateFolder(candidate))
        return false;
    folder = candidate + wxS("/");
    return true;
}
