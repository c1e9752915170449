#include "vault/DecryptCache.h"

#include "crypto/SecureWipe.h"

DecryptCache::~DecryptCache()
{
    Clear();
}

const std::string_view* DecryptCache::Find(const std::string& keyhex, const char* ciphertext, size_t length)
{
    if (keyhex != m_keyhex) {
        Clear();
        m_keyhex = keyhex;
    }
    const auto it = m_plaintexts.find(std::string_view(ciphertext, length));
    return it == m_plaintexts.end() ? nullptr : &it->second;
}

std::string_view DecryptCache::Insert(const char* ciphertext, size_t length, std::string_view plaintext)
{
    return m_plaintexts.emplace(std::string_view(ciphertext, length), plaintext).first->second;
}

void DecryptCache::Clear()
{
    m_plaintexts.clear();
    SecureWipe(m_keyhex);
    m_keyhex.clear();
}
