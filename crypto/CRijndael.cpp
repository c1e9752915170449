/*
 * Implements AES encryption and decryption over 16-byte blocks with lookup tables that the
 * compiler builds once as constant data. SetKey must come first: it checks the key, expands it
 * into an encryption schedule and a reversed decryption schedule, and also prepares a schedule for
 * the processor's AES instructions when they are available. Encrypt always works in ECB mode.
 * Decrypt works in ECB mode, or in CBC mode, where it reads and updates m_chain so that one CBC
 * stream can be split across several calls. Every public entry raises encryptionerror through
 * Raise when SetKey has not yet succeeded.
 */
#include "crypto/CRijndael.h"

#include "crypto/SecureWipe.h"
#include "crypto/encryptionerror.h"
#include "platform/Debugger.h"

#include <cstring>

namespace {

// The lookup tables are built by the compiler, so they are constant data in
// the binary: no start-up work and no initialisation race between threads.
struct RijndaelTables {
    uint8_t sbox[256];
    uint8_t inverseSbox[256];
    uint32_t forward[4][256];  // SubBytes + MixColumns, rotated per state row
    uint32_t inverse[4][256];  // InvSubBytes + InvMixColumns, rotated per state row
    uint32_t keyInverse[4][256];  // InvMixColumns alone, for the decryption round keys
    // Each entry is the previous one doubled in the field, kept in the top byte; key expansion
    // reads entry i / keyWords - 1.
    uint32_t roundConstants[30];
};

// Multiplies by 2 in AES's field: shift left, and reduce with 0x1b when the top bit falls out, so
// 0x80 becomes 0x1b.
constexpr uint8_t Times2(uint8_t x)
{
    return static_cast<uint8_t>((x << 1) ^ ((x & 0x80) ? 0x1b : 0x00));
}

// Shift-and-add multiplication over the eight bits of b; for example Multiply(s, 3) is s ^
// Times2(s).
constexpr uint8_t Multiply(uint8_t a, uint8_t b)
{
    uint8_t product = 0;
    for (int bit = 0; bit < 8; ++bit) {
        if (b & 1)
            product ^= a;
        a = Times2(a);
        b >>= 1;
    }
    return product;
}

constexpr uint8_t RotateByteLeft(uint8_t x, int n)
{
    return static_cast<uint8_t>((x << n) | (x >> (8 - n)));
}

// The n == 0 case is needed because shifting a 32-bit value by 32 is undefined.
constexpr uint32_t RotateRight(uint32_t x, int n)
{
    return n == 0 ? x : (x >> n) | (x << (32 - n));
}

// b0 becomes the most significant byte, which matches Byte(w, 0).
constexpr uint32_t Word(uint8_t b0, uint8_t b1, uint8_t b2, uint8_t b3)
{
    return (uint32_t{b0} << 24) | (uint32_t{b1} << 16) | (uint32_t{b2} << 8) | uint32_t{b3};
}

constexpr RijndaelTables MakeTables()
{
    RijndaelTables t{};

    // Field inverses through powers of the generator 3; cheap enough for
    // every compiler's constant-evaluation budget.
    uint8_t power[255] = {};
    uint8_t logarithm[256] = {};
    // p ^ Times2(p) multiplies by 3, so power[i] holds 3 to the i, and logarithm maps each nonzero
    // value back to its exponent.
    uint8_t p = 1;
    for (int i = 0; i < 255; ++i) {
        power[i] = p;
        logarithm[p] = static_cast<uint8_t>(i);
        p = static_cast<uint8_t>(p ^ Times2(p));
    }
    for (int x = 0; x < 256; ++x) {
        // The inverse is 3 to the (255 - log x); the % 255 keeps x = 1 (log 0) inside power,
        // giving 1. Zero has no inverse and maps to 0.
        const uint8_t inv = x == 0 ? 0 : power[(255 - logarithm[x]) % 255];
        // The affine step of the S-box, applied to the inverse.
        const uint8_t s = static_cast<uint8_t>(inv ^ RotateByteLeft(inv, 1) ^ RotateByteLeft(inv, 2) ^
            RotateByteLeft(inv, 3) ^ RotateByteLeft(inv, 4) ^ 0x63);
        t.sbox[x] = s;
        // The S-box is a permutation, so this reverse assignment fills every entry of the inverse.
        t.inverseSbox[s] = static_cast<uint8_t>(x);
    }

    for (int x = 0; x < 256; ++x) {
        const uint8_t s = t.sbox[x];
        // Column {2s, s, s, 3s}; storing the three rotations means the rounds never rotate at run
        // time.
        const uint32_t forward = Word(Multiply(s, 2), s, s, Multiply(s, 3));
        const uint8_t si = t.inverseSbox[x];
        const uint32_t inverse = Word(Multiply(si, 14), Multiply(si, 9), Multiply(si, 13), Multiply(si, 11));
        const uint8_t k = static_cast<uint8_t>(x);
        // Indexed by the raw byte without any S-box, so it can apply InvMixColumns to round-key
        // words.
        const uint32_t keyInverse = Word(Multiply(k, 14), Multiply(k, 9), Multiply(k, 13), Multiply(k, 11));
        for (int row = 0; row < 4; ++row) {
            // Row 0 is unrotated, and row r is rotated right by 8r bits, to match the state byte
            // that table reads.
            t.forward[row][x] = RotateRight(forward, 8 * row);
            t.inverse[row][x] = RotateRight(inverse, 8 * row);
            t.keyInverse[row][x] = RotateRight(keyInverse, 8 * row);
        }
    }

    uint8_t rc = 1;
    for (int i = 0; i < 30; ++i) {
        t.roundConstants[i] = uint32_t{rc} << 24;
        rc = Times2(rc);
    }
    return t;
}

alignas(64) constexpr RijndaelTables kTables = MakeTables();

constexpr const uint32_t* Te0 = kTables.forward[0];
constexpr const uint32_t* Te1 = kTables.forward[1];
constexpr const uint32_t* Te2 = kTables.forward[2];
constexpr const uint32_t* Te3 = kTables.forward[3];
constexpr const uint32_t* Td0 = kTables.inverse[0];
constexpr const uint32_t* Td1 = kTables.inverse[1];
constexpr const uint32_t* Td2 = kTables.inverse[2];
constexpr const uint32_t* Td3 = kTables.inverse[3];
constexpr const uint8_t* Sbox = kTables.sbox;
constexpr const uint8_t* InvSbox = kTables.inverseSbox;

// These spot checks against known AES values make compilation fail if the table generation
// changes.
static_assert(kTables.sbox[0x00] == 0x63 && kTables.sbox[0x53] == 0xed, "S-box");
static_assert(kTables.inverseSbox[0x63] == 0x00, "inverse S-box");
static_assert(kTables.forward[0][0x00] == 0xc66363a5u, "forward table");
static_assert(kTables.inverse[0][0x00] == 0x51f4a750u, "inverse table");
static_assert(kTables.roundConstants[9] == 0x36000000u, "round constants");

// Reads through memcpy, so p needs no alignment, and byte-swaps the value; Store undoes both
// steps.
inline uint32_t Load(const unsigned char* p)
{
    uint32_t w;
    std::memcpy(&w, p, 4);
    return __builtin_bswap32(w);
}

inline void Store(unsigned char* p, uint32_t w)
{
    w = __builtin_bswap32(w);
    std::memcpy(p, &w, 4);
}

inline uint32_t Byte(uint32_t w, int index)
{
    return (w >> (24 - 8 * index)) & 0xff;
}

inline uint32_t SubWord(uint32_t w)
{
    return Word(Sbox[Byte(w, 0)], Sbox[Byte(w, 1)], Sbox[Byte(w, 2)], Sbox[Byte(w, 3)]);
}

// XOR of the four rotated keyInverse entries applies InvMixColumns to one column.
inline uint32_t InvMixColumn(uint32_t w)
{
    return kTables.keyInverse[0][Byte(w, 0)] ^ kTables.keyInverse[1][Byte(w, 1)] ^ kTables.keyInverse[2][Byte(w, 2)] ^
        kTables.keyInverse[3][Byte(w, 3)];
}

using RoundKeys = const uint32_t (*)[8];

// One block as four big-endian words.
struct Block {
    uint32_t w0, w1, w2, w3;
};

inline Block LoadBlock(const unsigned char* p)
{
    return {Load(p), Load(p + 4), Load(p + 8), Load(p + 12)};
}

inline void StoreBlock(unsigned char* p, const Block& b)
{
    Store(p, b.w0);
    Store(p + 4, b.w1);
    Store(p + 8, b.w2);
    Store(p + 12, b.w3);
}

// The block functions are forced inline and their round loops unrolled, so
// the state stays in registers and every round key has a fixed offset; the
// round count is a template argument for the same reason.
template <int Rounds> __attribute__((always_inline)) inline Block EncryptWords(RoundKeys rk, Block s)
{
    // The initial AddRoundKey with row 0; rk must hold Rounds + 1 rows.
    s.w0 ^= rk[0][0];
    s.w1 ^= rk[0][1];
    s.w2 ^= rk[0][2];
    s.w3 ^= rk[0][3];
#pragma GCC unroll 14
    // Each round does SubBytes, MixColumns and AddRoundKey through table lookups. Taking byte k
    // from word (j + k) mod 4 performs ShiftRows: t0 takes the top byte of w0, the next byte of
    // w1, and so on.
    for (int r = 1; r < Rounds; ++r) {
        const uint32_t t0 =
            Te0[s.w0 >> 24] ^ Te1[(s.w1 >> 16) & 0xff] ^ Te2[(s.w2 >> 8) & 0xff] ^ Te3[s.w3 & 0xff] ^ rk[r][0];
        const uint32_t t1 =
            Te0[s.w1 >> 24] ^ Te1[(s.w2 >> 16) & 0xff] ^ Te2[(s.w3 >> 8) & 0xff] ^ Te3[s.w0 & 0xff] ^ rk[r][1];
        const uint32_t t2 =
            Te0[s.w2 >> 24] ^ Te1[(s.w3 >> 16) & 0xff] ^ Te2[(s.w0 >> 8) & 0xff] ^ Te3[s.w1 & 0xff] ^ rk[r][2];
        const uint32_t t3 =
            Te0[s.w3 >> 24] ^ Te1[(s.w0 >> 16) & 0xff] ^ Te2[(s.w1 >> 8) & 0xff] ^ Te3[s.w2 & 0xff] ^ rk[r][3];
        s = {t0, t1, t2, t3};
    }
    // The final round has no MixColumns, so it uses the plain S-box and row Rounds of the key.
    const uint32_t* last = rk[Rounds];
    return {
        Word(Sbox[s.w0 >> 24], Sbox[(s.w1 >> 16) & 0xff], Sbox[(s.w2 >> 8) & 0xff], Sbox[s.w3 & 0xff]) ^ last[0],
        Word(Sbox[s.w1 >> 24], Sbox[(s.w2 >> 16) & 0xff], Sbox[(s.w3 >> 8) & 0xff], Sbox[s.w0 & 0xff]) ^ last[1],
        Word(Sbox[s.w2 >> 24], Sbox[(s.w3 >> 16) & 0xff], Sbox[(s.w0 >> 8) & 0xff], Sbox[s.w1 & 0xff]) ^ last[2],
        Word(Sbox[s.w3 >> 24], Sbox[(s.w0 >> 16) & 0xff], Sbox[(s.w1 >> 8) & 0xff], Sbox[s.w2 & 0xff]) ^ last[3],
    };
}

// Mirrors EncryptWords with the inverse tables. Bytes come from word (j - k) mod 4, which performs
// InvShiftRows. The schedule must be m_decryptKeys, reversed and InvMixColumn-ed by SetKey.
template <int Rounds> __attribute__((always_inline)) inline Block DecryptWords(RoundKeys rk, Block s)
{
    s.w0 ^= rk[0][0];
    s.w1 ^= rk[0][1];
    s.w2 ^= rk[0][2];
    s.w3 ^= rk[0][3];
#pragma GCC unroll 14
    for (int r = 1; r < Rounds; ++r) {
        const uint32_t t0 =
            Td0[s.w0 >> 24] ^ Td1[(s.w3 >> 16) & 0xff] ^ Td2[(s.w2 >> 8) & 0xff] ^ Td3[s.w1 & 0xff] ^ rk[r][0];
        const uint32_t t1 =
            Td0[s.w1 >> 24] ^ Td1[(s.w0 >> 16) & 0xff] ^ Td2[(s.w3 >> 8) & 0xff] ^ Td3[s.w2 & 0xff] ^ rk[r][1];
        const uint32_t t2 =
            Td0[s.w2 >> 24] ^ Td1[(s.w1 >> 16) & 0xff] ^ Td2[(s.w0 >> 8) & 0xff] ^ Td3[s.w3 & 0xff] ^ rk[r][2];
        const uint32_t t3 =
            Td0[s.w3 >> 24] ^ Td1[(s.w2 >> 16) & 0xff] ^ Td2[(s.w1 >> 8) & 0xff] ^ Td3[s.w0 & 0xff] ^ rk[r][3];
        s = {t0, t1, t2, t3};
    }
    const uint32_t* last = rk[Rounds];
    return {
        Word(InvSbox[s.w0 >> 24], InvSbox[(s.w3 >> 16) & 0xff], InvSbox[(s.w2 >> 8) & 0xff], InvSbox[s.w1 & 0xff]) ^
            last[0],
        Word(InvSbox[s.w1 >> 24], InvSbox[(s.w0 >> 16) & 0xff], InvSbox[(s.w3 >> 8) & 0xff], InvSbox[s.w2 & 0xff]) ^
            last[1],
        Word(InvSbox[s.w2 >> 24], InvSbox[(s.w1 >> 16) & 0xff], InvSbox[(s.w0 >> 8) & 0xff], InvSbox[s.w3 & 0xff]) ^
            last[2],
        Word(InvSbox[s.w3 >> 24], InvSbox[(s.w2 >> 16) & 0xff], InvSbox[(s.w1 >> 8) & 0xff], InvSbox[s.w0 & 0xff]) ^
            last[3],
    };
}

// Each block is loaded before its output is stored, so in and out may be the same buffer.
template <int Rounds> void EncryptEcb(RoundKeys rk, const unsigned char* in, unsigned char* out, size_t blocks)
{
    for (; blocks > 0; --blocks, in += 16, out += 16)
        StoreBlock(out, EncryptWords<Rounds>(rk, LoadBlock(in)));
}

template <int Rounds> void DecryptEcb(RoundKeys rk, const unsigned char* in, unsigned char* out, size_t blocks)
{
    for (; blocks > 0; --blocks, in += 16, out += 16)
        StoreBlock(out, DecryptWords<Rounds>(rk, LoadBlock(in)));
}

// The ciphertext is read into registers before out is written, so in and
// out may be the same buffer.
template <int Rounds>
void DecryptCbc(RoundKeys rk, const unsigned char* in, unsigned char* out, size_t blocks, unsigned char* chain)
{
    // c is the previous ciphertext block; for the first block it is the stored chain.
    Block c = LoadBlock(chain);
    for (; blocks > 0; --blocks, in += 16, out += 16) {
        const Block cipherText = LoadBlock(in);
        const Block p = DecryptWords<Rounds>(rk, cipherText);
        StoreBlock(out, {p.w0 ^ c.w0, p.w1 ^ c.w1, p.w2 ^ c.w2, p.w3 ^ c.w3});
        c = cipherText;
    }
    // The last ciphertext becomes the chain, so a later call continues the same CBC stream.
    StoreBlock(chain, c);
}

// Breaks into an attached debugger before throwing; callers rely on it never returning.
[[noreturn]] __attribute__((noinline, cold)) void Raise(const char* message)
{
    if (IsDebuggerAttached())
        BreakIntoDebugger();
    throw encryptionerror(message);
}

}  // namespace

CRijndael::CRijndael()
{
    std::memset(m_encryptKeys, 0, sizeof(m_encryptKeys));
    std::memset(m_decryptKeys, 0, sizeof(m_decryptKeys));
    std::memset(m_initialChain, 0, sizeof(m_initialChain));
    std::memset(m_chain, 0, sizeof(m_chain));
    std::memset(m_instructionEncryptKeys, 0, sizeof(m_instructionEncryptKeys));
    std::memset(m_instructionDecryptKeys, 0, sizeof(m_instructionDecryptKeys));
}

CRijndael::~CRijndael()
{
    Clear();
}

// m_rounds and m_keyLength are left as they are; the cleared flag alone blocks further use.
void CRijndael::Clear()
{
    SecureWipe(m_encryptKeys, sizeof(m_encryptKeys));
    SecureWipe(m_decryptKeys, sizeof(m_decryptKeys));
    SecureWipe(m_initialChain, sizeof(m_initialChain));
    SecureWipe(m_chain, sizeof(m_chain));
    SecureWipe(m_instructionEncryptKeys, sizeof(m_instructionEncryptKeys));
    SecureWipe(m_instructionDecryptKeys, sizeof(m_instructionDecryptKeys));
    m_useInstructions = false;
    m_keyInitialised = false;
}

void CRijndael::SetKey(const unsigned char* key, const unsigned char* chain, int keyLength)
{
    // Both checks run before any member changes, so a rejected call leaves an earlier key fully
    // usable.
    if (key == nullptr)
        Raise("Empty key");
    if (keyLength != 16 && keyLength != 24 && keyLength != 32)
        Raise("Incorrect key length");

    m_keyLength = keyLength;
    m_blockSize = 16;
    // 16-, 24- and 32-byte keys take 10, 12 and 14 rounds.
    m_rounds = keyLength == 16 ? 10 : keyLength == 24 ? 12 : 14;
    StoreChain(chain);

    for (int r = 0; r <= m_rounds; ++r) {
        for (int c = 0; c < 4; ++c) {
            m_encryptKeys[r][c] = 0;
            m_decryptKeys[r][c] = 0;
        }
    }

    // AES-128 gives keyWords 4 and totalWords 44; at i = 4 it applies RotWord, SubWord and
    // roundConstants[0]. The largest case, 4 × 15 = 60, fills w exactly.
    const int keyWords = keyLength / 4;
    const int totalWords = 4 * (m_rounds + 1);
    uint32_t w[60] = {};
    for (int i = 0; i < keyWords; ++i)
        w[i] = Load(key + 4 * i);
    for (int i = keyWords; i < totalWords; ++i) {
        uint32_t temp = w[i - 1];
        // RotateRight by 24 rotates the word left by one byte.
        if (i % keyWords == 0)
            temp = SubWord(RotateRight(temp, 24)) ^ kTables.roundConstants[i / keyWords - 1];
        else if (keyWords > 6 && i % keyWords == 4)
            temp = SubWord(temp);
        w[i] = w[i - keyWords] ^ temp;
    }
    // Groups the words four to a row; the decryption rows are reversed, so decryption starts with
    // the last encryption round key.
    for (int i = 0; i < totalWords; ++i) {
        const int row = i / 4;
        m_encryptKeys[row][i % 4] = w[i];
        m_decryptKeys[m_rounds - row][i % 4] = w[i];
    }
    SecureWipe(w, sizeof(w));

    // The inner rows get InvMixColumns; rows 0 and m_rounds stay plain because DecryptWords
    // applies them outside the table rounds.
    for (int r = 1; r < m_rounds; ++r) {
        for (int c = 0; c < 4; ++c)
            m_decryptKeys[r][c] = InvMixColumn(m_decryptKeys[r][c]);
    }
    m_useInstructions = AesInstructions::Available();
    if (m_useInstructions)
        AesInstructions::PrepareKeys(m_encryptKeys, m_rounds, m_instructionEncryptKeys, m_instructionDecryptKeys);
    // Set last, so only a fully built schedule is marked usable.
    m_keyInitialised = true;
}

void CRijndael::ResetChain(const unsigned char* chain)
{
    if (!m_keyInitialised)
        Raise("Object not Initialized");
    StoreChain(chain);
}

// A missing chain block reads as zeros rather than crashing.
void CRijndael::StoreChain(const unsigned char* chain)
{
    // Copies just one 16-byte block into the 32-byte fields.
    if (chain != nullptr)
        std::memcpy(m_initialChain, chain, 16);
    else
        std::memset(m_initialChain, 0, 16);
    std::memcpy(m_chain, m_initialChain, 16);
}

void CRijndael::EncryptBlock(const unsigned char* in, unsigned char* out)
{
    if (!m_keyInitialised)
        Raise("Object not Initialized");
    Encrypt(in, out, 16);
}

// Forces ECB, so a single-block decryption never reads or moves m_chain.
void CRijndael::DecryptBlock(const unsigned char* in, unsigned char* out)
{
    if (!m_keyInitialised)
        Raise("Object not Initialized");
    Decrypt(in, out, 16, ECB);
}

// Always ECB, whatever chain is stored; m_chain is neither used nor changed.
void CRijndael::Encrypt(const unsigned char* in, unsigned char* out, size_t n)
{
    if (!m_keyInitialised)
        Raise("Object not Initialized");
    // n = 0 or n = 20 raises; n = 48 encrypts three blocks.
    if (n == 0 || n % static_cast<size_t>(m_blockSize) != 0)
        Raise("Data not multiple of Block Size");
    const size_t blocks = n / 16;
    if (m_useInstructions) {
        AesInstructions::EncryptEcb(m_instructionEncryptKeys, m_rounds, in, out, blocks);
        return;
    }
    // SetKey allows only 10, 12 or 14 rounds, so default stands for 14.
    switch (m_rounds) {
    case 10:
        EncryptEcb<10>(m_encryptKeys, in, out, blocks);
        break;
    case 12:
        EncryptEcb<12>(m_encryptKeys, in, out, blocks);
        break;
    default:
        EncryptEcb<14>(m_encryptKeys, in, out, blocks);
        break;
    }
}

// mode CBC uses and updates m_chain; any other value decrypts as ECB.
void CRijndael::Decrypt(const unsigned char* in, unsigned char* out, size_t n, int mode)
{
    if (!m_keyInitialised)
        Raise("Object not Initialized");
    if (n == 0 || n % static_cast<size_t>(m_blockSize) != 0)
        Raise("Data not multiple of Block Size");
    const size_t blocks = n / 16;
    if (m_useInstructions && mode == CBC) {
        AesInstructions::DecryptCbc(m_instructionDecryptKeys, m_rounds, in, out, blocks, m_chain);
        return;
    }
    if (m_useInstructions) {
        AesInstructions::DecryptEcb(m_instructionDecryptKeys, m_rounds, in, out, blocks);
        return;
    }
    if (mode == CBC) {
        switch (m_rounds) {
        case 10:
            DecryptCbc<10>(m_decryptKeys, in, out, blocks, m_chain);
            break;
        case 12:
            DecryptCbc<12>(m_decryptKeys, in, out, blocks, m_chain);
            break;
        default:
            DecryptCbc<14>(m_decryptKeys, in, out, blocks, m_chain);
            break;
        }
        return;
    }
    switch (m_rounds) {
    case 10:
        DecryptEcb<10>(m_decryptKeys, in, out, blocks);
        break;
    case 12:
        DecryptEcb<12>(m_decryptKeys, in, out, blocks);
        break;
    default:
        DecryptEcb<14>(m_decryptKeys, in, out, blocks);
        break;
    }
}

// XORs the given chain into the first 16 bytes of buffer; m_chain is not used, only the key check.
void CRijndael::Xor(const unsigned char* chain, unsigned char* buffer)
{
    if (!m_keyInitialised)
        Raise("Object not Initialized");
    for (int i = 0; i < m_blockSize; ++i)
        buffer[i] ^= chain[i];
}
