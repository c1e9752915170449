#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>

// Plaintexts of the encrypted values already met during one parse, keyed by
// the ciphertext as stored, so a value repeated across accounts (a group
// name, a username used on many sites) is decrypted once. The cache belongs
// to a single parse and to a single key: asking with another key empties it
// first, so a plaintext can never be served for a key that did not produce
// it. The plaintexts are views into the vault's arena, which wipes them.
class DecryptCache {
public:
    DecryptCache() = default;
    DecryptCache(const DecryptCache&) = delete;
    DecryptCache& operator=(const DecryptCache&) = delete;
    ~DecryptCache();

    // The cached plaintext of ciphertext under keyhex, or null.
    const std::string_view* Find(const std::string& keyhex, const char* ciphertext, size_t length);
    std::string_view Insert(const char* ciphertext, size_t length, std::string_view plaintext);

    // Number of distinct ciphertexts decrypted (each was a miss once).
    size_t Size() const { return m_plaintexts.size(); }
    void Clear();

private:
    std::string m_keyhex;
    std::string m_probe;
    std::unordered_map<std::string, std::string_view> m_plaintexts;
};
