/*
 * Shared helpers for the crypto tests: hex conversion of byte vectors and seeded random data.
 * OpenSSL EVP calls give reference results, and a reader pulls the texts out of collected error
 * reports.
 */
#pragma once

#include "app/Diagnostics.h"

#include <openssl/evp.h>

#include <random>
#include <string>
#include <vector>

using Bytes = std::vector<unsigned char>;

// Reads two digits at a time and drops an odd trailing digit; std::stoi throws when a pair starts
// with no hex digit.
inline Bytes FromHex(const std::string& hex)
{
    Bytes out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(static_cast<unsigned char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return out;
}

// Lowercase, high nibble first, two digits per byte.
inline std::string ToHex(const unsigned char* data, size_t n)
{
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (size_t i = 0; i < n; ++i) {
        hex += digits[data[i] >> 4];
        hex += digits[data[i] & 15];
    }
    return hex;
}

inline std::string ToHex(const Bytes& data)
{
    return ToHex(data.data(), data.size());
}

// Keeps the low eight bits of each generator output, so a fixed seed always gives the same data
// and failures repeat.
inline Bytes RandomBytes(std::mt19937& rng, size_t n)
{
    Bytes out(n);
    for (auto& b : out)
        b = static_cast<unsigned char>(rng());
    return out;
}

// One call of OpenSSL's EVP interface: the reference for our cipher.
inline Bytes EvpCrypt(
    const EVP_CIPHER* cipher, bool encrypt, const Bytes& key, const unsigned char* iv, const Bytes& in, bool padding)
{
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    // 32 spare bytes leave room for what the final call may add when padding is on; the vector is
    // cut to the bytes actually written.
    Bytes out(in.size() + 32);
    int length = 0;
    int total = 0;
    EVP_CipherInit_ex(ctx, cipher, nullptr, key.data(), iv, encrypt ? 1 : 0);
    EVP_CIPHER_CTX_set_padding(ctx, padding ? 1 : 0);
    EVP_CipherUpdate(ctx, out.data(), &length, in.data(), static_cast<int>(in.size()));
    total = length;
    EVP_CipherFinal_ex(ctx, out.data() + total, &length);
    total += length;
    EVP_CIPHER_CTX_free(ctx);
    out.resize(static_cast<size_t>(total));
    return out;
}

inline const EVP_CIPHER* EvpEcb(size_t keyLength)
{
    // Any length other than 16 or 24 picks the 256-bit cipher.
    return keyLength == 16 ? EVP_aes_128_ecb() : keyLength == 24 ? EVP_aes_192_ecb() : EVP_aes_256_ecb();
}

inline const EVP_CIPHER* EvpCbc(size_t keyLength)
{
    return keyLength == 16 ? EVP_aes_128_cbc() : keyLength == 24 ? EVP_aes_192_cbc() : EVP_aes_256_cbc();
}

// The texts of the error reports collected since the last ClearCollected.
inline std::vector<std::string> CollectedErrors()
{
    const std::string marker = "_TSMSG_error_TSMSG_";
    std::vector<std::string> texts;
    for (const wxString& entry : Diagnostics::Instance().CollectedMessages()) {
        const std::string utf8 = entry.utf8_string();
        const size_t at = utf8.find(marker);
        if (at == std::string::npos)
            continue;
        const size_t start = at + marker.size();
        // Keeps the text after the marker and drops the last seven characters of the entry;
        // entries without the marker are skipped.
        texts.push_back(utf8.substr(start, utf8.size() - start - 7));
    }
    return texts;
}
