#pragma once

#include "platform/ArenaAllocator.h"
#include "platform/LargePageArena.h"

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

// Plaintexts of the encrypted values already met during one parse, keyed by
// the ciphertext as stored, so a value repeated across accounts (a group
// name, a username used on many sites) is decrypted once. The cache belongs
// to a single parse and to a single key: asking with another key empties it
// first, so a plaintext can never be served for a key that did not produce
// it. The plaintexts are views into the vault's arena, which wipes them; the
// ciphertexts are views into the data being parsed, which must outlive the
// cache.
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
    using Entry = std::pair<const std::string_view, std::string_view>;

    std::string m_keyhex;
    // Tens of thousands of small entries, dropped together.
    LargePageArena m_memory;
    std::unordered_map<std::string_view, std::string_view, std::hash<std::string_view>, std::equal_to<std::string_view>,
        ArenaAllocator<Entry>>
        m_plaintexts{
            0, std::hash<std::string_view>(), std::equal_to<std::string_view>(), ArenaAllocator<Entry>(&m_memory)};
};
