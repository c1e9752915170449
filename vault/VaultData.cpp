/*
 * Implements the vault's memory. TextArena copies or adopts texts that must keep their address and
 * wipes them on clear, while AttributeMap keeps name and value views in one array sorted by name,
 * from the heap or from a vault's table arena. m_tables records where the array came from, and the
 * map frees only heap arrays. When VaultData moves, PointMapsAtTables repoints every table-backed
 * map of the vault, its accounts, logins and fields at the moved arena, so later growth draws from
 * it.
 */
#include "vault/VaultData.h"

#include "crypto/Codecs.h"
#include "crypto/SecureWipe.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <memory>
#include <stdexcept>

TextArena& TextArena::operator=(TextArena&& other) noexcept
{
    if (this != &other) {
        // The old texts are wiped and released before the other's are taken, so a vault moved onto
        // another leaves none of the replaced text unwiped.
        Clear();
        m_memory = std::move(other.m_memory);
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
    // No allocation for empty text; the view returned has no data pointer.
    if (text.empty())
        return std::string_view();
    char* stored = m_memory.AllocateBytes(text.size());
    std::memcpy(stored, text.data(), text.size());
    return std::string_view(stored, text.size());
}

std::string& TextArena::Adopt(std::string&& text)
{
    // Each text sits behind its own pointer, so growing m_adopted moves only pointers and views
    // into the string's bytes stay valid.
    m_adopted.push_back(std::make_unique<std::string>(std::move(text)));
    return *m_adopted.back();
}

void TextArena::Absorb(TextArena&& other)
{
    m_memory.Absorb(std::move(other.m_memory));
    m_adopted.insert(m_adopted.end(), std::make_move_iterator(other.m_adopted.begin()),
        std::make_move_iterator(other.m_adopted.end()));
    other.m_adopted.clear();
}

size_t TextArena::Capacity() const
{
    size_t bytes = m_memory.Capacity();
    for (const auto& text : m_adopted)
        bytes += text->capacity();
    return bytes;
}

void TextArena::Clear()
{
    // Wiped before release, so the memory goes back without vault text in it.
    m_memory.Wipe();
    m_memory.Release();
    for (auto& text : m_adopted)
        SecureWipe(*text);
    m_adopted.clear();
}

void AttributeMap::Entry::SetValue(std::string_view value)
{
    if (value.size() > UINT32_MAX)
        throw std::length_error("attribute value too long");
    m_value = value.data();
    m_valueLength = static_cast<uint32_t>(value.size());
}

AttributeMap::AttributeMap(const AttributeMap& other)
{
    *this = other;
}

AttributeMap& AttributeMap::operator=(const AttributeMap& other)
{
    if (this != &other) {
        clear();
        // Passes no tables, so any new room for the copy comes from the heap; only views are
        // copied, so both maps read the same texts.
        reserve(other.m_size);
        std::copy(other.m_entries, other.m_entries + other.m_size, m_entries);
        m_size = other.m_size;
    }
    return *this;
}

AttributeMap::AttributeMap(AttributeMap&& other) noexcept
    : m_entries(other.m_entries), m_size(other.m_size), m_capacity(other.m_capacity), m_tables(other.m_tables)
{
    other.m_entries = nullptr;
    other.m_size = other.m_capacity = 0;
    other.m_tables = nullptr;
}

AttributeMap& AttributeMap::operator=(AttributeMap&& other) noexcept
{
    if (this != &other) {
        FreeOwnEntries();
        std::swap(m_entries, other.m_entries);
        std::swap(m_size, other.m_size);
        std::swap(m_capacity, other.m_capacity);
        std::swap(m_tables, other.m_tables);
    }
    return *this;
}

AttributeMap::~AttributeMap()
{
    FreeOwnEntries();
}

void AttributeMap::FreeOwnEntries()
{
    // Table memory belongs to its LargePageArena, so only a heap array is deleted here.
    if (m_tables == nullptr)
        delete[] m_entries;
    m_entries = nullptr;
    m_size = m_capacity = 0;
    m_tables = nullptr;
}

VaultData::VaultData(VaultData&& other) noexcept
    : attributes(std::move(other.attributes)), accounts(std::move(other.accounts)), arena(std::move(other.arena)),
      tables(std::move(other.tables))
{
    // The tables moved along with their memory, but the maps still point at other.tables until
    // repointed here.
    PointMapsAtTables();
}

VaultData& VaultData::operator=(VaultData&& other) noexcept
{
    attributes = std::move(other.attributes);
    accounts = std::move(other.accounts);
    arena = std::move(other.arena);
    tables = std::move(other.tables);
    PointMapsAtTables();
    return *this;
}

void VaultData::PointMapsAtTables()
{
    attributes.MoveTables(tables);
    for (Account& account : accounts)
        MoveTables(account, tables);
}

void MoveTables(Account& account, LargePageArena& tables)
{
    account.attributes.MoveTables(tables);
    for (Login& login : account.logins) {
        login.attributes.MoveTables(tables);
        for (FormField& field : login.fields)
            field.attributes.MoveTables(tables);
    }
}

void AttributeMap::MoveTables(LargePageArena& tables)
{
    // Heap-owned maps keep a null m_tables and stay heap-owned.
    if (m_tables != nullptr)
        m_tables = &tables;
}

void AttributeMap::reserve(size_t count, LargePageArena* tables)
{
    if (count <= m_capacity)
        return;
    if (count > UINT32_MAX)
        throw std::length_error("too many attributes");
    Entry* entries = tables ? static_cast<Entry*>(tables->Allocate(count * sizeof(Entry))) : new Entry[count];
    // Arena memory arrives raw, so entries are constructed before being assigned; new Entry[]
    // constructs them already.
    if (tables)
        std::uninitialized_default_construct_n(entries, count);
    std::copy(m_entries, m_entries + m_size, entries);
    // FreeOwnEntries zeroes the size, so it is kept across the call.
    const uint32_t size = m_size;
    FreeOwnEntries();
    m_entries = entries;
    m_size = size;
    m_capacity = static_cast<uint32_t>(count);
    m_tables = tables;
}

void AttributeMap::Grow(size_t count)
{
    if (count > m_capacity)
        reserve(std::max<size_t>(count, m_capacity * size_t{2}), m_tables);
}

std::string_view AttributeMap::Get(std::string_view name) const
{
    const auto it = find(name);
    return it == end() ? std::string_view() : it->second;
}

AttributeMap::Entry* AttributeMap::LowerBound(std::string_view name) const
{
    return std::lower_bound(m_entries, m_entries + m_size, name,
        [](const Entry& entry, std::string_view key) { return entry.Name() < key; });
}

AttributeMap::const_iterator AttributeMap::find(std::string_view name) const
{
    const Entry* entry = LowerBound(name);
    return entry != m_entries + m_size && entry->Name() == name ? const_iterator(entry) : end();
}

AttributeMap::Entry& AttributeMap::Slot(std::string_view name)
{
    if (name.size() > UINT32_MAX)
        throw std::length_error("attribute name too long");
    size_t at = m_size;
    // A name sorting after the last entry is appended without a search. With names a, c: Slot("d")
    // gives at 2; Slot("b") finds lower bound 1, shifts c to 2 and inserts.
    if (m_size > 0 && !(m_entries[m_size - 1].Name() < name)) {
        at = static_cast<size_t>(LowerBound(name) - m_entries);
        if (at < m_size && m_entries[at].Name() == name)
            return m_entries[at];
    }
    Grow(m_size + size_t{1});
    // Grow may have moved the array, so the entry is addressed only after it.
    std::copy_backward(m_entries + at, m_entries + m_size, m_entries + m_size + 1);
    Entry& entry = m_entries[at];
    // Reset so the new slot holds the empty value rather than the copy shifted out of it.
    entry = Entry();
    entry.m_name = name.data();
    entry.m_nameLength = static_cast<uint32_t>(name.size());
    ++m_size;
    return entry;
}

void AttributeMap::Set(std::string_view name, std::string_view value)
{
    Slot(name).SetValue(value);
}

size_t AttributeMap::erase(std::string_view name)
{
    Entry* entry = LowerBound(name);
    if (entry == m_entries + m_size || entry->Name() != name)
        return 0;
    std::copy(entry + 1, m_entries + m_size, entry);
    --m_size;
    return 1;
}

bool AttributeMap::operator==(const AttributeMap& other) const
{
    // Both maps are sorted by name, so comparing names and values in order is the same as
    // comparing their contents.
    return std::equal(begin(), end(), other.begin(), other.end());
}

wxString ToWxString(std::string_view value)
{
    if (value.empty())
        return wxString();
    return FromUtf8(value.data(), value.size());
}
