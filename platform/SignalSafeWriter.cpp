/*
 * Formats text, decimal and hexadecimal numbers, and byte strings into a fixed buffer without
 * allocating, and sends it to a file descriptor with write() alone. Each method returns the writer
 * so calls chain, and Char flushes whenever the buffer fills, so bytes still held need a final
 * Flush.
 */
#include "platform/SignalSafeWriter.h"

#include <unistd.h>

#include <cerrno>

namespace {

const char Digits[] = "0123456789abcdef";

}  // namespace

SignalSafeWriter& SignalSafeWriter::Text(const char* text)
{
    while (*text)
        Char(*text++);
    return *this;
}

SignalSafeWriter& SignalSafeWriter::Char(char c)
{
    // Flushing before storing keeps m_used within the buffer.
    if (m_used == sizeof m_buffer)
        Flush();
    m_buffer[m_used++] = c;
    return *this;
}

SignalSafeWriter& SignalSafeWriter::Decimal(uint64_t value)
{
    // Twenty digits cover the largest uint64_t, so 24 cannot overflow; 305 fills '5','0','3' and
    // is emitted reversed.
    char digits[24];
    int count = 0;
    do {
        digits[count++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    while (count > 0)
        Char(digits[--count]);
    return *this;
}

SignalSafeWriter& SignalSafeWriter::Signed(int64_t value)
{
    if (value < 0)
        Char('-');
    // Negating in unsigned arithmetic keeps INT64_MIN from overflowing: it prints
    // 9223372036854775808.
    return Decimal(value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value));
}

SignalSafeWriter& SignalSafeWriter::Hex(uint64_t value)
{
    Text("0x");
    bool started = false;
    for (int shift = 60; shift >= 0; shift -= 4) {
        const unsigned nibble = static_cast<unsigned>(value >> shift) & 0xf;
        // Leading zero nibbles are skipped, but shift 0 always prints, so 0 gives "0x0" and 0x1a
        // gives "0x1a".
        started = started || nibble != 0 || shift == 0;
        if (started)
            Char(Digits[nibble]);
    }
    return *this;
}

SignalSafeWriter& SignalSafeWriter::HexBytes(const unsigned char* bytes, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        Char(Digits[bytes[i] >> 4]).Char(Digits[bytes[i] & 0xf]);
    return *this;
}

void SignalSafeWriter::Flush()
{
    size_t done = 0;
    while (done < m_used) {
        const ssize_t written = write(m_fd, m_buffer + done, m_used - done);
        if (written < 0 && errno == EINTR)
            continue;
        // A failed or zero-byte write ends the loop, and the unwritten rest is dropped.
        if (written <= 0)
            break;
        done += static_cast<size_t>(written);
    }
    m_used = 0;
}
