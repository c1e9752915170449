#pragma once

#include "vault/VaultData.h"

#include <wx/string.h>

#include <pugixml.hpp>

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

// Attribute names for a vault's maps: the known names as static text, any
// other name copied into the vault's arena once, however often it occurs.
// A name that is not UTF-8 becomes the empty name.
class NameInterner {
public:
    explicit NameInterner(TextArena& arena);
    std::string_view Intern(std::string_view name);

private:
    TextArena& m_arena;
    std::unordered_set<std::string_view> m_names;
};

// The attributes of one XML element in the order an AttributeMap keeps them
// (by name; of repeated names the last one, as storing them one by one in
// document order would leave), with each name interned, a kind chosen by
// the caller, and the required names that are absent. Elements of one kind
// nearly always carry the same names in the same order, so all of that is
// worked out once and reused for as long as the names repeat.
class AttributeLayout {
public:
    using Classify = int (*)(const char* name);

    AttributeLayout(std::vector<const char*> required, Classify classify);

    void Read(const pugi::xml_node& element, NameInterner& names);

    size_t Size() const { return m_order.size(); }
    std::string_view Name(size_t i) const { return m_internedNames[i]; }
    int Kind(size_t i) const { return m_kinds[i]; }
    const char* Value(size_t i) const { return m_values[m_order[i]]; }

    // The value of the named attribute of the element read last, or null.
    const char* Find(const char* name) const;
    // The required names the element read last lacks, in the order given.
    const std::vector<wxString>& Missing() const { return m_missing; }

private:
    bool SameNames() const;
    void Rebuild(NameInterner& names);

    std::vector<const char*> m_required;
    Classify m_classify;
    // The names the layout was worked out for, in document order.
    std::vector<std::string> m_layoutNames;
    std::vector<size_t> m_order;
    std::vector<std::string_view> m_internedNames;
    std::vector<int> m_kinds;
    std::vector<wxString> m_missing;
    // The element read last, in document order.
    std::vector<const char*> m_names;
    std::vector<const char*> m_values;
};
