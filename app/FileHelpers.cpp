#include "app/FileHelpers.h"

#include "app/Diagnostics.h"
#include "platform/AtomicFile.h"
#include "platform/FileDescriptor.h"
#include "platform/LargePages.h"
#include "platform/XdgPaths.h"

#include <wx/strconv.h>
#include <wx/tokenzr.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>

namespace {

const size_t kMinimumChunk = 64 * 1024;
const wxChar* const kUniqueIdFile = wxS("ts.uid");
// Line ends separate words too: the file is often written with one.
const wxChar* const kWordSeparators = wxS(" \t\r\n");

bool FileMissing(const std::string& path)
{
    struct stat info {};
    return stat(path.c_str(), &info) != 0 && (errno == ENOENT || errno == ENOTDIR);
}

enum class ReadResult { Complete, Failed, TooLarge };
enum class Fill { EndOfFile, Full, Failed };

// Reads into buffer from used up to size, until it is full or the file ends.
Fill FillBuffer(int fd, char* buffer, size_t size, size_t& used)
{
    while (used < size) {
        const ssize_t n = read(fd, buffer + used, size - used);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return Fill::Failed;
        if (n == 0)
            return Fill::EndOfFile;
        used += static_cast<size_t>(n);
    }
    return Fill::Full;
}

// Address space for the whole of a source whose size is not known up front
// (a pipe, a device): only the pages read into take memory, and nothing is
// copied while the content grows.
class AddressSpace {
public:
    explicit AddressSpace(size_t size)
        : m_size(size),
          m_data(mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0))
    {
        // Large pages, where the system has them, make a big read fault in far
        // fewer pages.
        if (IsReserved())
            madvise(m_data, m_size, MADV_HUGEPAGE);
    }
    ~AddressSpace()
    {
        if (IsReserved())
            munmap(m_data, m_size);
    }
    AddressSpace(const AddressSpace&) = delete;
    AddressSpace& operator=(const AddressSpace&) = delete;

    bool IsReserved() const { return m_data != MAP_FAILED; }
    char* Data() const { return static_cast<char*>(m_data); }
    size_t Size() const { return m_size; }

private:
    size_t m_size;
    void* m_data;
};

ReadResult ReadUnsized(int fd, const AddressSpace& space, std::string& out)
{
    size_t used = 0;
    switch (FillBuffer(fd, space.Data(), space.Size(), used)) {
    case Fill::EndOfFile:
        ReserveLargeToFill(out, used);
        out.assign(space.Data(), used);
        return ReadResult::Complete;
    case Fill::Full:
        return ReadResult::TooLarge;
    case Fill::Failed:
        break;
    }
    return ReadResult::Failed;
}

// Reads until end of file rather than trusting the size seen at open: the
// file may grow or shrink while it is read.
ReadResult ReadGrowing(int fd, size_t initial, size_t ceiling, std::string& out)
{
    ReserveLargeToFill(out, std::min(initial, ceiling));
    out.resize(std::min(initial, ceiling));
    size_t used = 0;
    for (;;) {
        const Fill fill = FillBuffer(fd, &out[0], out.size(), used);
        if (fill == Fill::Failed)
            return ReadResult::Failed;
        if (fill == Fill::EndOfFile)
            break;
        if (used == ceiling)
            return ReadResult::TooLarge;
        out.resize(std::min(out.size() * 2, ceiling));
    }
    out.resize(used);
    return ReadResult::Complete;
}

// Stops as soon as one byte more than maxBytes is in, so that an endless
// source is given up on at the limit.
ReadResult ReadToEnd(int fd, size_t maxBytes, std::string& out)
{
    const size_t ceiling = maxBytes + 1;
    struct stat info {};
    const bool sized = fstat(fd, &info) == 0 && info.st_size > 0;
    if (sized && static_cast<uintmax_t>(info.st_size) > maxBytes)
        return ReadResult::TooLarge;
    if (!sized) {
        const AddressSpace space(ceiling);
        if (space.IsReserved())
            return ReadUnsized(fd, space, out);
    }
    return ReadGrowing(fd, sized ? static_cast<size_t>(info.st_size) + 1 : kMinimumChunk, ceiling, out);
}

struct ByteOrderMark {
    const char* bytes;
    size_t length;
    const wxMBConv* conversion;
};

// Text by its byte-order mark, UTF-8 without one; empty when the bytes do not
// decode. The longer UTF-32 marks are tried before the UTF-16 ones they begin with.
wxString DecodeText(const std::string& bytes)
{
    static const wxMBConvUTF32LE utf32le;
    static const wxMBConvUTF32BE utf32be;
    static const wxMBConvUTF16LE utf16le;
    static const wxMBConvUTF16BE utf16be;
    const ByteOrderMark marks[] = {
        {"\xEF\xBB\xBF", 3, &wxConvUTF8},
        {"\xFF\xFE\x00\x00", 4, &utf32le},
        {"\x00\x00\xFE\xFF", 4, &utf32be},
        {"\xFF\xFE", 2, &utf16le},
        {"\xFE\xFF", 2, &utf16be},
    };
    for (const ByteOrderMark& mark : marks) {
        if (bytes.size() >= mark.length && bytes.compare(0, mark.length, mark.bytes, mark.length) == 0)
            return wxString(bytes.data() + mark.length, *mark.conversion, bytes.size() - mark.length);
    }
    return wxString::FromUTF8(bytes.data(), bytes.size());
}

}  // namespace

namespace {

// Opens path to read it; -1, reported, when it is missing or cannot be opened.
int OpenToRead(const wxString& path)
{
    const std::string bytesPath = path.utf8_string();
    if (FileMissing(bytesPath)) {
        ReportError(false, wxString::Format(wxS("ReadFileToBuffer() : file does not exist file=%s"), path));
        return -1;
    }
    const int fd = open(bytesPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        ReportError(false, wxString::Format(wxS("ReadFileToBuffer() : Could not open file=%s"), path));
    return fd;
}

// True for a whole, non-empty read; otherwise reports why not.
bool ReportRead(const wxString& path, ReadResult result, size_t bytes, size_t maxBytes)
{
    if (result == ReadResult::TooLarge) {
        ReportError(
            false, wxString::Format(wxS("ReadFileToBuffer() : file too large file=%s limit=%zu"), path, maxBytes));
        return false;
    }
    if (result == ReadResult::Failed) {
        ReportError(false, wxString::Format(wxS("ReadFileToBuffer() : Could not read file=%s"), path));
        return false;
    }
    if (bytes == 0) {
        ReportError(false, wxString::Format(wxS("ReadFileToBuffer() : Zero file length for file=%s"), path));
        return false;
    }
    return true;
}

}  // namespace

bool ReadFileToBuffer(const wxString& path, std::string& out, size_t maxBytes)
{
    out.clear();
    FileDescriptor file(OpenToRead(path));
    if (!file.IsOpen())
        return false;
    const ReadResult result = ReadToEnd(file.Get(), maxBytes, out);
    if (result != ReadResult::Complete)
        std::string().swap(out);  // may be a gigabyte: released at once
    return ReportRead(path, result, out.size(), maxBytes);
}

bool ReadFileInPieces(const wxString& path, size_t pieceSize, const PieceTaker& take, size_t maxBytes)
{
    FileDescriptor file(OpenToRead(path));
    if (!file.IsOpen())
        return false;
    struct stat info {};
    const size_t size = fstat(file.Get(), &info) == 0 && info.st_size > 0 ? static_cast<size_t>(info.st_size) : 0;
    if (size > maxBytes)
        return ReportRead(path, ReadResult::TooLarge, size, maxBytes);
    std::string piece(pieceSize, '\0');
    size_t total = 0;
    for (;;) {
        size_t used = 0;
        const Fill fill = FillBuffer(file.Get(), &piece[0], pieceSize, used);
        total += used;
        if (fill == Fill::Failed)
            return ReportRead(path, ReadResult::Failed, total, maxBytes);
        if (total > maxBytes)
            return ReportRead(path, ReadResult::TooLarge, total, maxBytes);
        if (used > 0)
            take(piece.data(), used, size);
        if (fill == Fill::EndOfFile)
            return ReportRead(path, ReadResult::Complete, total, maxBytes);
    }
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

// The first way replaces the file atomically through a new file beside it.
// Where nothing can be created beside it (a folder the user may not write to,
// holding a file the user may write), the second way writes the file in place.
bool WriteBufferToFile(const void* bytes, const wxString& path, size_t length, int& error)
{
    size_t written = 0;
    // A write that stops short without saying why ran out of room.
    const auto failed = [&error] {
        if (error == 0)
            error = ENOSPC;
        return false;
    };
    switch (AtomicFile::Write(path, bytes, length, written, error)) {
    case AtomicFile::Result::Written:
        return true;
    case AtomicFile::Result::OpenFailed:
        ReportError(false, wxString::Format(wxS("WriteBufferToFile() : Method1 failed to open file path=%s"), path));
        break;
    case AtomicFile::Result::WriteFailed:
        ReportError(false,
            wxString::Format(
                wxS("WriteBufferToFile() : Method1 failed to write file bytespassed=%zu byteswritten=%zu path=%s"),
                length, written, path));
        return failed();
    case AtomicFile::Result::ReplaceFailed:
        ReportError(false, wxString::Format(wxS("WriteBufferToFile() : Method1 failed to replace file path=%s"), path));
        return failed();
    }

    switch (AtomicFile::WriteInPlace(path, bytes, length, written, error)) {
    case AtomicFile::Result::Written:
        return true;
    case AtomicFile::Result::WriteFailed:
        ReportError(false,
            wxString::Format(
                wxS("WriteBufferToFile() : Method2 failed to write file bytespassed=%zu byteswritten=%zu path=%s"),
                length, written, path));
        return failed();
    default:
        ReportError(false, wxString::Format(wxS("WriteBufferToFile() : Method2 failed to open file path=%s"), path));
        return failed();
    }
}

bool WriteBufferToFile(const void* bytes, const wxString& path, size_t length)
{
    int error = 0;
    return WriteBufferToFile(bytes, path, length, error);
}

bool WriteBufferToFile(const std::string& bytes, const wxString& path)
{
    return WriteBufferToFile(bytes.data(), path, bytes.size());
}

wxString GetUniqueId()
{
    wxString folder;
    if (!GetDataFolder(folder))
        return wxString();
    const wxString path = folder + kUniqueIdFile;
    struct stat info {};
    if (stat(path.utf8_string().c_str(), &info) != 0)
        return wxString();
    std::string bytes;
    if (!ReadFileToBuffer(path, bytes))
        return wxString();
    wxStringTokenizer words(DecodeText(bytes), kWordSeparators);
    return words.GetNextToken();
}

std::vector<char> ToUtf8Buffer(const wxString& text)
{
    const std::string utf8 = text.utf8_string();
    std::vector<char> buffer(utf8.begin(), utf8.end());
    buffer.push_back('\0');
    return buffer;
}
