#pragma once

#include <wx/string.h>

#include <cstddef>
#include <utility>
#include <vector>

// Attribute name to value, ordered by name. Reading an absent name yields
// the empty text. The entries live in one sorted array rather than one
// allocation each: an element has a few dozen attributes at most, while a
// vault holds hundreds of thousands of them. As with any array, adding an
// entry may move the others: a reference into the map does not survive an
// insertion.
class AttributeMap {
public:
    using value_type = std::pair<wxString, wxString>;
    using iterator = std::vector<value_type>::iterator;
    using const_iterator = std::vector<value_type>::const_iterator;

    const wxString& Get(const wxString& name) const;
    bool Has(const wxString& name) const { return find(name) != end(); }

    iterator begin() { return m_entries.begin(); }
    iterator end() { return m_entries.end(); }
    const_iterator begin() const { return m_entries.begin(); }
    const_iterator end() const { return m_entries.end(); }
    size_t size() const { return m_entries.size(); }
    bool empty() const { return m_entries.empty(); }
    void clear() { m_entries.clear(); }
    void reserve(size_t count) { m_entries.reserve(count); }

    iterator find(const wxString& name);
    const_iterator find(const wxString& name) const;
    size_t count(const wxString& name) const { return Has(name) ? 1 : 0; }

    // The value under name, inserted empty when absent.
    wxString& operator[](const wxString& name);
    // Stores value under name, replacing an earlier value.
    void insert_or_assign(const wxString& name, const wxString& value);
    // Takes over the texts of name and value (leaving them empty): wxString
    // has no move, and a reader storing names in order should not copy each
    // one. Cheapest when name sorts after every name present.
    void Take(wxString& name, wxString& value);
    size_t erase(const wxString& name);

    bool operator==(const AttributeMap& other) const { return m_entries == other.m_entries; }
    bool operator!=(const AttributeMap& other) const { return !(*this == other); }

private:
    iterator LowerBound(const wxString& name);
    const_iterator LowerBound(const wxString& name) const;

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

// The decrypted vault in memory.
struct VaultData {
    AttributeMap attributes;
    std::vector<Account> accounts;
};
