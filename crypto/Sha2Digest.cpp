/*
 * Computes SHA-256 incrementally. Init loads the starting state and must come before Update or
 * Final, because CheckType rejects any call while m_type is not SHA_TYPE_256. Update sends whole
 * 64-byte blocks straight to Compress and keeps a partial block in m_block; m_bitCount records the
 * total length, and its byte count modulo 64 is the size of that partial block. Final pads the
 * message, appends the length and fills m_digest and m_hex. After Final, further Update and Final
 * calls do nothing until the next Init, and the destructor wipes everything.
 */
#include "crypto/Sha2Digest.h"

#include "crypto/SecureWipe.h"

#include <cstring>
#include <stdexcept>

namespace {

// One constant per round, added at index i in the compression loop.
constexpr uint32_t kRoundConstants[64] = {
    0x428a2f98,
    0x71374491,
    0xb5c0fbcf,
    0xe9b5dba5,
    0x3956c25b,
    0x59f111f1,
    0x923f82a4,
    0xab1c5ed5,
    0xd807aa98,
    0x12835b01,
    0x243185be,
    0x550c7dc3,
    0x72be5d74,
    0x80deb1fe,
    0x9bdc06a7,
    0xc19bf174,
    0xe49b69c1,
    0xefbe4786,
    0x0fc19dc6,
    0x240ca1cc,
    0x2de92c6f,
    0x4a7484aa,
    0x5cb0a9dc,
    0x76f988da,
    0x983e5152,
    0xa831c66d,
    0xb00327c8,
    0xbf597fc7,
    0xc6e00bf3,
    0xd5a79147,
    0x06ca6351,
    0x14292967,
    0x27b70a85,
    0x2e1b2138,
    0x4d2c6dfc,
    0x53380d13,
    0x650a7354,
    0x766a0abb,
    0x81c2c92e,
    0x92722c85,
    0xa2bfe8a1,
    0xa81a664b,
    0xc24b8b70,
    0xc76c51a3,
    0xd192e819,
    0xd6990624,
    0xf40e3585,
    0x106aa070,
    0x19a4c116,
    0x1e376c08,
    0x2748774c,
    0x34b0bcb5,
    0x391c0cb3,
    0x4ed8aa4a,
    0x5b9cca4f,
    0x682e6ff3,
    0x748f82ee,
    0x78a5636f,
    0x84c87814,
    0x8cc70208,
    0x90befffa,
    0xa4506ceb,
    0xbef9a3f7,
    0xc67178f2,
};

// Init copies these words into m_state.
constexpr uint32_t kInitialState[8] = {
    0x6a09e667,
    0xbb67ae85,
    0x3c6ef372,
    0xa54ff53a,
    0x510e527f,
    0x9b05688c,
    0x1f83d9ab,
    0x5be0cd19,
};

// Every call site uses n between 2 and 25, so the undefined shift by 32 never occurs.
inline uint32_t Rotr(uint32_t x, int n)
{
    return (x >> n) | (x << (32 - n));
}

inline uint32_t LoadBigEndian(const unsigned char* p)
{
    uint32_t w;
    std::memcpy(&w, p, 4);
    return __builtin_bswap32(w);
}

// Compresses consecutive 64-byte blocks into the chaining words.
void Compress(uint32_t state[8], const unsigned char* data, size_t blocks)
{
    // The message schedule: 16 words read from the block and 48 derived from them.
    uint32_t w[64];
    for (; blocks > 0; --blocks, data += 64) {
        for (int i = 0; i < 16; ++i)
            w[i] = LoadBigEndian(data + 4 * i);
#pragma GCC unroll 48
        for (int i = 16; i < 64; ++i) {
            const uint32_t s0 = Rotr(w[i - 15], 7) ^ Rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
            const uint32_t s1 = Rotr(w[i - 2], 17) ^ Rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
            w[i] = w[i - 16] + s0 + w[i - 7] + s1;
        }
        uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
        uint32_t e = state[4], f = state[5], g = state[6], h = state[7];
        // Unrolled, the eight working variables rotate by renaming instead of moves.
#pragma GCC unroll 64
        for (int i = 0; i < 64; ++i) {
            const uint32_t t1 =
                h + (Rotr(e, 6) ^ Rotr(e, 11) ^ Rotr(e, 25)) + ((e & f) ^ (~e & g)) + kRoundConstants[i] + w[i];
            const uint32_t t2 = (Rotr(a, 2) ^ Rotr(a, 13) ^ Rotr(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
            h = g;
            g = f;
            f = e;
            e = d + t1;
            d = c;
            c = b;
            b = a;
            a = t1 + t2;
        }
        state[0] += a;
        state[1] += b;
        state[2] += c;
        state[3] += d;
        state[4] += e;
        state[5] += f;
        state[6] += g;
        state[7] += h;
    }
    // Wiped because the schedule is derived from the hashed data.
    SecureWipe(w, sizeof(w));
}

}  // namespace

Sha2Digest::Sha2Digest()
{
    std::memset(m_digest, 0, sizeof(m_digest));
    std::memset(m_state, 0, sizeof(m_state));
    std::memset(m_block, 0, sizeof(m_block));
}

// The digest of a password is key material: nothing of it outlives the object.
Sha2Digest::~Sha2Digest()
{
    SecureWipe(m_hex);
    SecureWipe(m_digest, sizeof(m_digest));
    SecureWipe(m_state, sizeof(m_state));
    SecureWipe(m_block, sizeof(m_block));
}

void Sha2Digest::Init()
{
    m_type = SHA_TYPE_256;
    std::memcpy(m_state, kInitialState, sizeof(m_state));
    m_bitCount = 0;
    m_finished = false;
    m_hex.clear();
    std::memset(m_digest, 0, sizeof(m_digest));
}

void Sha2Digest::CheckType() const
{
    if (m_type != SHA_TYPE_256)
        throw std::runtime_error("Invalid SHA_TYPE type!");
}

void Sha2Digest::Update(const void* data, size_t length)
{
    CheckType();
    if (m_finished || length == 0)
        return;
    const unsigned char* in = static_cast<const unsigned char*>(data);
    // Bytes already waiting in m_block; after 70 bytes, m_bitCount is 560 and pending is 6.
    size_t pending = static_cast<size_t>((m_bitCount >> 3) & 63);
    // The count is updated first, so the next call computes pending from the new total.
    m_bitCount += static_cast<uint64_t>(length) << 3;

    if (pending > 0) {
        const size_t take = length < 64 - pending ? length : 64 - pending;
        std::memcpy(m_block + pending, in, take);
        in += take;
        length -= take;
        pending += take;
        // The block is still not full, so all input has been buffered.
        if (pending < 64)
            return;
        Compress(m_state, m_block, 1);
    }
    const size_t blocks = length / 64;
    Compress(m_state, in, blocks);
    in += blocks * 64;
    length -= blocks * 64;
    // The fewer than 64 bytes left start a fresh partial block, which matches the new m_bitCount
    // modulo 64.
    std::memcpy(m_block, in, length);
}

void Sha2Digest::Final()
{
    CheckType();
    if (m_finished)
        return;
    const uint64_t bits = m_bitCount;
    size_t pending = static_cast<size_t>((bits >> 3) & 63);
    // Padding always starts with one 0x80 byte, so there is room for at least one byte.
    m_block[pending++] = 0x80;
    // When more than 56 bytes are used, the 8-byte length no longer fits, so an extra block is
    // needed: 56 pending bytes become 57 and take two blocks, while 55 become 56 and fit.
    if (pending > 56) {
        std::memset(m_block + pending, 0, 64 - pending);
        Compress(m_state, m_block, 1);
        pending = 0;
    }
    std::memset(m_block + pending, 0, 56 - pending);
    // The bit length goes into the last 8 bytes, high byte first.
    for (int i = 0; i < 8; ++i)
        m_block[56 + i] = static_cast<unsigned char>(bits >> (56 - 8 * i));
    Compress(m_state, m_block, 1);

    static const char digits[] = "0123456789abcdef";
    m_hex.assign(64, '0');
    for (int i = 0; i < 32; ++i) {
        // Each state word yields four digest bytes, most significant first.
        const unsigned char byte = static_cast<unsigned char>(m_state[i / 4] >> (24 - 8 * (i % 4)));
        m_digest[i] = byte;
        m_hex[2 * i] = digits[byte >> 4];
        m_hex[2 * i + 1] = digits[byte & 15];
    }
    SecureWipe(m_block, sizeof(m_block));
    // Marks the hash done, so later Update and Final calls return at once.
    m_finished = true;
}
