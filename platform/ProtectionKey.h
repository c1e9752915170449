/*
 * Holds a fixed 32-byte key that cannot be copied by accident. CopyFrom copies the bytes on
 * request, Equals compares all of them through CRYPTO_memcmp without stopping at the first
 * difference, and the destructor wipes them.
 */
#pragma once

#include <openssl/crypto.h>

#include <cstddef>

// The 32 bytes of a data protection key, wiped when the object goes away.
class ProtectionKey {
public:
    static const size_t Size = 32;

    ProtectionKey() = default;
    ~ProtectionKey() { Wipe(); }
    ProtectionKey(const ProtectionKey&) = delete;
    ProtectionKey& operator=(const ProtectionKey&) = delete;

    unsigned char* Data() { return m_bytes; }
    const unsigned char* Data() const { return m_bytes; }
    void CopyFrom(const ProtectionKey& other)
    {
        for (size_t i = 0; i < Size; ++i)
            m_bytes[i] = other.m_bytes[i];
    }
    bool Equals(const ProtectionKey& other) const { return CRYPTO_memcmp(m_bytes, other.m_bytes, Size) == 0; }
    // OPENSSL_cleanse is used so the zeroing cannot be dropped as a dead store.
    void Wipe() { OPENSSL_cleanse(m_bytes, Size); }

private:
    unsigned char m_bytes[Size] = {};
};
