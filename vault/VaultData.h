#pragma once

#include <wx/string.h>

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The bytes every name and value of a vault points into: large blocks that
// are only ever appended to, so a view handed out stays valid for the arena's
// life. Every block is wiped when the arena is cleared or destroyed, one wipe
// for the whole vault instead of one per text.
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
    // Bytes held, spare room included.
    size_t Capacity() const;
    void Clear();

private:
    struct Block {
        std::unique_ptr<char[]> data;
        size_t size = 0;
        size_t used = 0;
    };
    std::vector<Block> m_blocks;
    std::vector<std::unique_ptr<std::string>> m_adopted;
};

// Attribute name to value, ordered by name (byte order of the UTF-8 text,
// which is code point order). Reading an absent name yields the empty text.
// Names and values are UTF-8 views: into the vault's arena, or static text.
// The entries live in one sorted array, one allocation per element rather
// than one per attribute; adding an entry may move the others.
class AttributeMap {
public:
    using value_type = std::pair<std::string_view, std::string_view>;
    using const_iterator = std::vector<value_type>::const_iterator;

    std::string_view Get(std::string_view name) const;
    bool Has(std::string_view name) const { return find(name) != end(); }

    const_iterator begin() const { return m_entries.begin(); }
    const_iterator end() const { return m_entries.end(); }
    size_t size() const { return m_entries.size(); }
    bool empty() const { return m_entries.empty(); }
    void clear() { m_entries.clear(); }
    void reserve(size_t count) { m_entries.reserve(count); }
    const_iterator find(std::string_view name) const;

    // Stores value under name, replacing an earlier value. Both views must
    // outlive the map. Cheapest when name sorts after every name present.
    void Set(std::string_view name, std::string_view value);
    size_t erase(std::string_view name);

    // For a reader filling the map itself: the entry under name, which
    // stays in place until the map changes again.
    std::string_view& Slot(std::string_view name);

    bool operator==(const AttributeMap& other) const { return m_entries == other.m_entries; }
    bool operator!=(const AttributeMap& other) const { return !(*this == other); }

private:
    std::vector<value_type>::iterator LowerBound(std::string_view name);

    std::vector<value_type> m_entries;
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
    VaultData(VaultData&&) noexcept = default;
    VaultData& operator=(VaultData&& other) noexcept = default;

    // A copy of text in this vault's arena, for building a vault by hand.
    std::string_view Store(std::string_view text) { return arena.Store(text); }

    AttributeMap attributes;
    std::vector<Account> accounts;
    TextArena arena;
};

// A value as wide text, for where it meets a window: UTF-8 decoded, the
// empty text for bytes that are not UTF-8.
wxString ToWxString(std::string_view value);
