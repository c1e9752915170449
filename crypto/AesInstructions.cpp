/*
 * Runs AES blocks on the processor's AES instructions instead of lookup tables. PrepareKeys must
 * run first: it turns the schedule's big-endian words into the byte round keys the instructions
 * load, and it derives the decryption keys. The ECB and CBC functions then work on whole 16-byte
 * blocks. rounds may be at most 14, since the key arrays hold 15 rows.
 */
#include "crypto/AesInstructions.h"

#include <immintrin.h>

namespace {

// Enables these instruction sets for the marked functions alone, so the rest of the program builds
// for processors without them.
#define AES_TARGET __attribute__((target("aes,sse2")))

AES_TARGET inline __m128i Key(const AesInstructions::RoundKeys& keys, int round)
{
    // Unaligned load: a RoundKeys row has no 16-byte alignment guarantee.
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(keys[round]));
}

AES_TARGET inline __m128i DecryptOne(const AesInstructions::RoundKeys& keys, int rounds, __m128i x)
{
    // For 10 rounds this uses keys 0 to 10: a whitening xor, nine aesdec and one aesdeclast.
    x = _mm_xor_si128(x, Key(keys, 0));
    for (int r = 1; r < rounds; ++r)
        x = _mm_aesdec_si128(x, Key(keys, r));
    return _mm_aesdeclast_si128(x, Key(keys, rounds));
}

}  // namespace

bool AesInstructions::Available()
{
    static const bool available = __builtin_cpu_supports("aes") && __builtin_cpu_supports("sse2");
    return available;
}

AES_TARGET void AesInstructions::PrepareKeys(
    const uint32_t schedule[15][8], int rounds, RoundKeys& encrypt, RoundKeys& decrypt)
{
    for (int r = 0; r <= rounds; ++r) {
        for (int c = 0; c < 4; ++c) {
            const uint32_t w = schedule[r][c];
            // Word 0x00112233 becomes bytes 00 11 22 33. Only the first four words of each row are
            // read.
            encrypt[r][4 * c] = static_cast<unsigned char>(w >> 24);
            encrypt[r][4 * c + 1] = static_cast<unsigned char>(w >> 16);
            encrypt[r][4 * c + 2] = static_cast<unsigned char>(w >> 8);
            encrypt[r][4 * c + 3] = static_cast<unsigned char>(w);
        }
    }
    // The equivalent inverse cipher: the rounds in reverse, the inner ones
    // through InvMixColumns.
    _mm_storeu_si128(reinterpret_cast<__m128i*>(decrypt[0]), Key(encrypt, rounds));
    // For 10 rounds: decrypt[0] is encrypt[10], decrypt[1..9] is InvMixColumns of encrypt[9..1],
    // and decrypt[10] is encrypt[0].
    for (int r = 1; r < rounds; ++r)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(decrypt[r]), _mm_aesimc_si128(Key(encrypt, rounds - r)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(decrypt[rounds]), Key(encrypt, 0));
}

AES_TARGET void AesInstructions::EncryptEcb(
    const RoundKeys& keys, int rounds, const unsigned char* in, unsigned char* out, size_t blocks)
{
    for (; blocks > 0; --blocks, in += 16, out += 16) {
        __m128i x = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in)), Key(keys, 0));
        for (int r = 1; r < rounds; ++r)
            x = _mm_aesenc_si128(x, Key(keys, r));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_aesenclast_si128(x, Key(keys, rounds)));
    }
}

AES_TARGET void AesInstructions::DecryptEcb(
    const RoundKeys& keys, int rounds, const unsigned char* in, unsigned char* out, size_t blocks)
{
    // Four blocks at a time keep the instruction's pipeline full.
    for (; blocks >= 4; blocks -= 4, in += 64, out += 64) {
        __m128i x0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
        __m128i x1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 16));
        __m128i x2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 32));
        __m128i x3 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 48));
        const __m128i k0 = Key(keys, 0);
        x0 = _mm_xor_si128(x0, k0);
        x1 = _mm_xor_si128(x1, k0);
        x2 = _mm_xor_si128(x2, k0);
        x3 = _mm_xor_si128(x3, k0);
        for (int r = 1; r < rounds; ++r) {
            const __m128i k = Key(keys, r);
            x0 = _mm_aesdec_si128(x0, k);
            x1 = _mm_aesdec_si128(x1, k);
            x2 = _mm_aesdec_si128(x2, k);
            x3 = _mm_aesdec_si128(x3, k);
        }
        const __m128i last = Key(keys, rounds);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_aesdeclast_si128(x0, last));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16), _mm_aesdeclast_si128(x1, last));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 32), _mm_aesdeclast_si128(x2, last));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 48), _mm_aesdeclast_si128(x3, last));
    }
    for (; blocks > 0; --blocks, in += 16, out += 16) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), DecryptOne(keys, rounds, x));
    }
}

AES_TARGET void AesInstructions::DecryptCbc(
    const RoundKeys& keys, int rounds, const unsigned char* in, unsigned char* out, size_t blocks, unsigned char* chain)
{
    // chain holds the IV or the last ciphertext block of an earlier call. On return it holds this
    // call's last ciphertext block, so a buffer can be decrypted in pieces.
    __m128i previous = _mm_loadu_si128(reinterpret_cast<const __m128i*>(chain));
    for (; blocks > 0; --blocks, in += 16, out += 16) {
        // Loaded before out is written, so in and out may be the same buffer.
        const __m128i cipherText = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
        const __m128i plain = _mm_xor_si128(DecryptOne(keys, rounds, cipherText), previous);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), plain);
        previous = cipherText;
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(chain), previous);
}
