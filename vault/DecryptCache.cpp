#include "vault/DecryptCache.h"

#include "crypto/SecureWipe.h"
#include "vault/WideText.h"

DecryptCache::~DecryptCache()
{
    Clear();
}

const wxString* DecryptCache::Find(const std::string& keyhex, const char* ciphertext, size_t length)
{
    if (keyhex != m_keyhex) {
        Clear();
        m_keyhex = keyhex;
    }
    m_probe.assign(ciphertext, length);
    const auto it = m_plaintexts.find(m_probe);
    return it == m_plaintexts.end() ? nullptr : &it->second;
}

const wxString& DecryptCache::Insert(const char* ciphertext, size_t length, wxString plaintext)
{
    auto result = m_plaintexts.emplace(std::string(ciphertext, length), std::move(plaintext));
    return result.first->second;
}

void DecryptCache::Clear()
{
    for (auto& entry : m_plaintexts)
        WipeWideString(entry.second);
    m_plaintexts.clear();
    SecureWipe(m_keyhex);
    m_keyhex.clear();
}
