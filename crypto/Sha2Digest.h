#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

enum SHA_TYPE { SHA_TYPE_1 = 1, SHA_TYPE_224 = 2, SHA_TYPE_256 = 3, SHA_TYPE_384 = 4, SHA_TYPE_512 = 5 };

// SHA-256 (FIPS 180-2) with lowercase hex output. Init selects SHA-256;
// Update and Final on an object without a supported type raise
// std::runtime_error("Invalid SHA_TYPE type!"). Final is done once; later
// calls of Update or Final leave the result as it is until the next Init.
class Sha2Digest {
public:
    Sha2Digest();
    ~Sha2Digest();
    void Init();
    void Update(const void* data, size_t length);
    void Final();

    const std::string& HexDigest() const { return m_hex; }
    const unsigned char* Digest() const { return m_digest; }

private:
    void CheckType() const;

    int m_type = 0;
    std::string m_hex;
    bool m_finished = false;
    unsigned char m_digest[64];
    uint32_t m_state[8];
    uint64_t m_bitCount = 0;
    unsigned char m_block[64];
};
