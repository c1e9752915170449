#pragma once

#include "crypto/AesInstructions.h"

#include <cstddef>
#include <cstdint>

// Rijndael with a 16-byte block (AES) for 16-, 24- and 32-byte keys, in the
// table-driven formulation. Every failure raises encryptionerror.
class CRijndael {
public:
    enum { ECB = 0, CBC = 1 };

    CRijndael();
    virtual ~CRijndael();

    void SetKey(const unsigned char* key, const unsigned char* chain, int keyLength);
    void EncryptBlock(const unsigned char* in, unsigned char* out);
    void DecryptBlock(const unsigned char* in, unsigned char* out);
    void Encrypt(const unsigned char* in, unsigned char* out, size_t n);
    void Decrypt(const unsigned char* in, unsigned char* out, size_t n, int mode = ECB);
    void Xor(const unsigned char* chain, unsigned char* buffer);

    // Puts a new chain block into both chain fields while keeping the
    // expanded key, so one key set-up can serve many CBC values.
    void ResetChain(const unsigned char* chain);

    // Wipes the key schedule and chain; the object needs SetKey again.
    void Clear();

private:
    void StoreChain(const unsigned char* chain);

    bool m_keyInitialised = false;
    uint32_t m_encryptKeys[15][8];
    uint32_t m_decryptKeys[15][8];
    int m_keyLength = 0;
    int m_blockSize = 16;
    int m_rounds = 0;
    unsigned char m_initialChain[32];
    unsigned char m_chain[32];
    // The same schedule for the processor's AES instructions, when it has them.
    bool m_useInstructions = false;
    AesInstructions::RoundKeys m_instructionEncryptKeys;
    AesInstructions::RoundKeys m_instructionDecryptKeys;
};
