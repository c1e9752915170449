#pragma once

#include "platform/LargePageArena.h"

#include <wx/string.h>

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The bytes every name and value of a vault points into: memory that is
// only ever appended to, so a view handed out stays valid for the arena's
// life. It is wiped when the arena is cleared or destroyed, one wipe for the
// whole vault instead of one per text.
class TextArena {
public:
    TextArena() = default;
    TextArena(const TextArena&) = delete;
    TextArena& operator=(const TextArena&) = delete;
    TextArena(TextArena&& other) noexcept = default;
    TextArena& operator=(TextArena&& other) noexcept;
    ~TextArena();

    // A copy of text that lives as long as the arena.
    std::string_view Store(std::string_view text);
    // Takes over a whole text (wiped with the rest); views into it stay valid.
    std::string& Adopt(std::string&& text);
    // Takes over everything other holds; views into it stay valid.
    void Absorb(TextArena&& other);
    // Bytes held, spare room included.
    size_t Capacity() const;
    void Clear();

private:
    LargePageArena m_memory;
    std::vector<std::unique_ptr<std::string>> m_adopted;
};

// Attribute name to value, ordered by name (byte order of the UTF-8 text,
// which is code point order). Reading an absent name yields the empty text.
// Names and values are UTF-8 views: into the vault's arena, or static text.
// The entries live in one sorted array: from the vault's table memory when
// a reader gives it (one piece of a large block per element), else from
// the heap. Adding an entry beyond the room reserved may move the others.
class AttributeMap {
public:
    using value_type = std::pair<std::string_view, std::string_view>;

    // One name and its value, packed: lengths of 32 bits are ample for a
    // document that may not exceed a gigabyte.
    class Entry {
    public:
        std::string_view Name() const { return std::string_view(m_name, m_nameLength); }
        std::string_view Value() const { return std::string_view(m_value, m_valueLength); }
        void SetValue(std::string_view value);

    private:
        friend class AttributeMap;
        const char* m_name = nullptr;
        const char* m_value = nullptr;
        uint32_t m_nameLength = 0;
        uint32_t m_valueLength = 0;
    };

    // Walks the entries in order, giving each as a (name, value) pair.
    class const_iterator {
    public:
        using iterator_category = std::input_iterator_tag;
        using value_type = AttributeMap::value_type;
        using difference_type = std::ptrdiff_t;
        using reference = value_type;
        struct pointer {
            value_type entry;
            const value_type* operator->() const { return &entry; }
        };

        explicit const_iterator(const Entry* entry = nullptr) : m_entry(entry) {}
        value_type operator*() const { return {m_entry->Name(), m_entry->Value()}; }
        pointer operator->() const { return {**this}; }
        const_iterator& operator++()
        {
            ++m_entry;
            return *this;
        }
        const_iterator operator++(int) { return const_iterator(m_entry++); }
        bool operator==(const const_iterator& other) const { return m_entry == other.m_entry; }
        bool operator!=(const const_iterator& other) const { return m_entry != other.m_entry; }

    private:
        const Entry* m_entry;
    };

    AttributeMap() = default;
    AttributeMap(const AttributeMap& other);
    AttributeMap& operator=(const AttributeMap& other);
    AttributeMap(AttributeMap&& other) noexcept;
    AttributeMap& operator=(AttributeMap&& other) noexcept;
    ~AttributeMap();

    std::string_view Get(std::string_view name) const;
    bool Has(std::string_view name) const { return find(name) != end(); }

    const_iterator begin() const { return const_iterator(m_entries); }
    const_iterator end() const { return const_iterator(m_entries + m_size); }
    size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    void clear() { m_size = 0; }
    const_iterator find(std::string_view name) const;

    // The tables the entries came from were taken over by tables
    // (LargePageArena::Absorb): room for more comes from there now.
    void MoveTables(LargePageArena& tables);
    // Room for count entries, taken from tables when given (which must then
    // outlive the map, as a vault's own tables do) and otherwise from the heap.
    void reserve(size_t count, LargePageArena* tables = nullptr);

    // Stores value under name, replacing an earlier value. Both views must
    // outlive the map. Cheapest when name sorts after every name present.
    void Set(std::string_view name, std::string_view value);
    size_t erase(std::string_view name);

    // For a reader filling the map itself: the entry under name, added with
    // the empty value when absent. It stays in place until the map changes
    // again, and for good when the room was reserved beforehand.
    Entry& Slot(std::string_view name);

    bool operator==(const AttributeMap& other) const;
    bool operator!=(const AttributeMap& other) const { return !(*this == other); }

private:
    Entry* LowerBound(std::string_view name) const;
    void Grow(size_t count);
    void FreeOwnEntries();

    Entry* m_entries = nullptr;
    uint32_t m_size = 0;
    uint32_t m_capacity = 0;
    // Where the entries came from; none means the map owns them on the heap.
    LargePageArena* m_tables = nullptr;
};

struct FormField {
    AttributeMap attributes;
};

struct Login {
    AttributeMap attributes;
    std::vector<FormField> fields;
};

struct Account {
    AttributeMap attributes;
    std::vector<Login> logins;
};

// The decrypted vault in memory. It owns the arena its texts live in, so it
// moves but does not copy; share it (std::shared_ptr<const VaultData>) to
// keep it in several places. The arena is wiped when the vault is destroyed
// or another vault is moved into it.
struct VaultData {
    VaultData() = default;
    VaultData(const VaultData&) = delete;
    VaultData& operator=(const VaultData&) = delete;
    // The maps whose entries came from the vault's tables follow them to
    // their new place, where they grow from then on.
    VaultData(VaultData&& other) noexcept;
    VaultData& operator=(VaultData&& other) noexcept;

    // A copy of text in this vault's arena, for building a vault by hand.
    std::string_view Store(std::string_view text) { return arena.Store(text); }

    AttributeMap attributes;
    std::vector<Account> accounts;
    TextArena arena;
    // The attribute tables of the elements a reader made.
    LargePageArena tables;

private:
    void PointMapsAtTables();
};

// The entries of the site's maps that came from other tables now belong to
// tables (which took those over).
void MoveTables(Account& account, LargePageArena& tables);

// A value as wide text, for where it meets a window: UTF-8 decoded, the
// empty text for bytes that are not UTF-8.
wxString ToWxString(std::string_view value);
