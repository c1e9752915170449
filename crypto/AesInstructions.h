#pragma once

#include <cstddef>
#include <cstdint>

// AES block operations on the processor's AES instructions. The round keys
// come from the table cipher's key schedule (big-endian words, one row per
// round); the results are the same bytes, several times faster.
class AesInstructions {
public:
    using RoundKeys = unsigned char[15][16];

    // True when this processor has the instructions.
    static bool Available();

    // Builds both key sets from the encryption schedule of rounds + 1 rows.
    static void PrepareKeys(const uint32_t schedule[15][8], int rounds, RoundKeys& encrypt, RoundKeys& decrypt);

    static void EncryptEcb(
        const RoundKeys& keys, int rounds, const unsigned char* in, unsigned char* out, size_t blocks);
    // in and out may be the same buffer.
    static void DecryptEcb(
        const RoundKeys& keys, int rounds, const unsigned char* in, unsigned char* out, size_t blocks);
    static void DecryptCbc(const RoundKeys& keys, int rounds, const unsigned char* in, unsigned char* out,
        size_t blocks, unsigned char* chain);
};
