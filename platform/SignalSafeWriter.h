#pragma once

#include <cstddef>
#include <cstdint>

// Buffered writes of text and numbers to a descriptor that neither allocate
// nor call anything but write(), so a signal handler may use them.
class SignalSafeWriter {
public:
    explicit SignalSafeWriter(int fd) : m_fd(fd) {}
    ~SignalSafeWriter() { Flush(); }
    SignalSafeWriter(const SignalSafeWriter&) = delete;
    SignalSafeWriter& operator=(const SignalSafeWriter&) = delete;

    SignalSafeWriter& Text(const char* text);
    SignalSafeWriter& Char(char c);
    SignalSafeWriter& Decimal(uint64_t value);
    SignalSafeWriter& Signed(int64_t value);
    // "0x" and lower-case digits without leading zeros.
    SignalSafeWriter& Hex(uint64_t value);
    // Two lower-case digits per byte.
    SignalSafeWriter& HexBytes(const unsigned char* bytes, size_t count);
    void Flush();

private:
    int m_fd;
    char m_buffer[1024];
    size_t m_used = 0;
};
