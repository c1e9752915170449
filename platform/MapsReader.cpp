/*
 * Parses lines in the format of /proc/self/maps from a descriptor, one at a time. Next calls
 * ReadLine, which pulls bytes through Fill into m_buffer and copies them into m_line; Parse then
 * splits that line into a Mapping whose path points into m_line. Start must come first, since it
 * resets the buffer positions.
 */
#include "platform/MapsReader.h"

#include <unistd.h>

#include <cerrno>

namespace {

// Accepts lowercase hex digits only and leaves p on the first other character; e.g. "7f3a-" gives
// 0x7f3a with p on the dash. Returns false when there was no digit at all.
bool ParseHex(const char*& p, uintptr_t& out)
{
    out = 0;
    const char* begin = p;
    for (;; ++p) {
        const char c = *p;
        unsigned digit;
        if (c >= '0' && c <= '9')
            digit = static_cast<unsigned>(c - '0');
        else if (c >= 'a' && c <= 'f')
            digit = static_cast<unsigned>(c - 'a' + 10);
        else
            break;
        out = out * 16 + digit;
    }
    return p != begin;
}

void SkipField(const char*& p)
{
    while (*p && *p != ' ')
        ++p;
    while (*p == ' ')
        ++p;
}

}  // namespace

void MapsReader::Start(int fd)
{
    m_fd = fd;
    m_position = 0;
    m_filled = 0;
}

bool MapsReader::Next(Mapping& out)
{
    while (ReadLine()) {
        if (Parse(out))
            return true;
    }
    return false;
}

bool MapsReader::ReadLine()
{
    size_t length = 0;
    bool any = false;
    // A line ends at a newline or at the end of input. Bytes beyond sizeof m_line - 1 are dropped,
    // so the terminator always fits. The result is false only when not a single byte was read.
    for (;;) {
        if (m_position == m_filled && !Fill())
            break;
        const char c = m_buffer[m_position++];
        any = true;
        if (c == '\n')
            break;
        if (length + 1 < sizeof m_line)
            m_line[length++] = c;
    }
    m_line[length] = '\0';
    return any;
}

bool MapsReader::Fill()
{
    for (;;) {
        const ssize_t got = read(m_fd, m_buffer, sizeof m_buffer);
        if (got < 0 && errno == EINTR)
            continue;
        // End of file and any error other than EINTR both end the reading.
        if (got <= 0)
            return false;
        m_position = 0;
        m_filled = static_cast<size_t>(got);
        return true;
    }
}

// "start-end perms offset dev inode   path"
bool MapsReader::Parse(Mapping& out) const
{
    const char* p = m_line;
    if (!ParseHex(p, out.start) || *p++ != '-' || !ParseHex(p, out.end) || *p++ != ' ')
        return false;
    out.readable = p[0] == 'r';
    // Both earlier characters are checked first, so a short line is never read past its
    // terminating zero.
    out.executable = p[0] != '\0' && p[1] != '\0' && p[2] == 'x';
    SkipField(p);
    if (!ParseHex(p, out.offset))
        return false;
    // These skip the offset's end, dev and inode; whatever is left is the path, and it may be
    // empty.
    SkipField(p);
    SkipField(p);
    SkipField(p);
    out.path = p;
    return true;
}
