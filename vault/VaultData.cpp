#include "vault/VaultData.h"

#include "crypto/Codecs.h"
#include "crypto/SecureWipe.h"

#include <algorithm>
#include <cstring>

namespace {

// Small texts share blocks of this size; a larger text gets a block of its own.
const size_t BLOCK_SIZE = 64 * 1024;

bool KeyLess(const AttributeMap::value_type& entry, std::string_view name)
{
    return entry.first < name;
}

}  // namespace

TextArena& TextArena::operator=(TextArena&& other) noexcept
{
    if (this != &other) {
        Clear();
        m_blocks = std::move(other.m_blocks);
        m_adopted = std::move(other.m_adopted);
    }
    return *this;
}

TextArena::~TextArena()
{
    Clear();
}

std::string_view TextArena::Store(std::string_view text)
{
    if (text.empty())
        return std::string_view();
    if (m_blocks.empty() || m_blocks.back().size - m_blocks.back().used < text.size()) {
        if (text.size() > BLOCK_SIZE / 4) {
            // A large text in a block of its own, kept before the current
            // block so that block's spare room stays in use.
            Block block;
            block.data.reset(new char[text.size()]);
            block.size = block.used = text.size();
            std::memcpy(block.data.get(), text.data(), text.size());
            const char* stored = block.data.get();
            m_blocks.insert(m_blocks.empty() ? m_blocks.end() : m_blocks.end() - 1, std::move(block));
            return std::string_view(stored, text.size());
        }
        Block block;
        block.data.reset(new char[BLOCK_SIZE]);
        block.size = BLOCK_SIZE;
        m_blocks.push_back(std::move(block));
    }
    Block& block = m_blocks.back();
    char* stored = block.data.get() + block.used;
    std::memcpy(stored, text.data(), text.size());
    block.used += text.size();
    return std::string_view(stored, text.size());
}

std::string& TextArena::Adopt(std::string&& text)
{
    m_adopted.push_back(std::make_unique<std::string>(std::move(text)));
    return *m_adopted.back();
}

size_t TextArena::Capacity() const
{
    size_t bytes = 0;
    for (const Block& block : m_blocks)
        bytes += block.size;
    for (const auto& text : m_adopted)
        bytes += text->capacity();
    return bytes;
}

void TextArena::Clear()
{
    for (Block& block : m_blocks)
        SecureWipe(block.data.get(), block.size);
    m_blocks.clear();
    for (auto& text : m_adopted)
        SecureWipe(*text);
    m_adopted.clear();
}

std::string_view AttributeMap::Get(std::string_view name) const
{
    const auto it = find(name);
    return it == end() ? std::string_view() : it->second;
}

std::vector<AttributeMap::value_type>::iterator AttributeMap::LowerBound(std::string_view name)
{
    return std::lower_bound(m_entries.begin(), m_entries.end(), name, KeyLess);
}

AttributeMap::const_iterator AttributeMap::find(std::string_view name) const
{
    const auto it = std::lower_bound(m_entries.begin(), m_entries.end(), name, KeyLess);
    return it != end() && it->first == name ? it : end();
}

std::string_view& AttributeMap::Slot(std::string_view name)
{
    if (m_entries.empty() || m_entries.back().first < name) {
        m_entries.emplace_back(name, std::string_view());
        return m_entries.back().second;
    }
    auto it = LowerBound(name);
    if (it == m_entries.end() || it->first != name)
        it = m_entries.emplace(it, name, std::string_view());
    return it->second;
}

void AttributeMap::Set(std::string_view name, std::string_view value)
{
    Slot(name) = value;
}

size_t AttributeMap::erase(std::string_view name)
{
    const auto it = LowerBound(name);
    if (it == m_entries.end() || it->first != name)
        return 0;
    m_entries.erase(it);
    return 1;
}

wxString ToWxString(std::string_view value)
{
    if (value.empty())
        return wxString();
    return FromUtf8(value.data(), value.size());
}
