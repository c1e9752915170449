#pragma once

#include "vault/VaultData.h"

#include <wx/string.h>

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

// An attribute as the document holds it: views into the document's text.
// escaped marks a value that still holds character references or carriage
// returns, which the reader converts before storing it.
struct RawAttribute {
    std::string_view name;
    std::string_view value;
    bool escaped = false;
};

// The attributes of one XML element in the order an AttributeMap keeps them
// (by name; of repeated names the last one, as storing them one by one in
// document order would leave), with each name interned, a kind chosen by
// the caller, and the required names that are absent. Elements of one kind
// nearly always carry the same names in the same order, so all of that is
// worked out once and reused for as long as the names repeat.
class AttributeLayout {
public:
    using Classify = int (*)(std::string_view name);

    AttributeLayout(std::vector<const char*> required, Classify classify);

    // The element's attributes in document order.
    void Read(const std::vector<RawAttribute>& attributes, NameInterner& names);

    size_t Size() const { return m_order.size(); }
    std::string_view Name(size_t i) const { return m_internedNames[i]; }
    int Kind(size_t i) const { return m_kinds[i]; }
    const RawAttribute& Attribute(size_t i) const { return (*m_read)[m_order[i]]; }

    // The named attribute of the element read last, or null.
    const RawAttribute* Find(std::string_view name) const;
    // The required names the element read last lacks, in the order given.
    const std::vector<wxString>& Missing() const { return m_missing; }

private:
    bool SameNames() const;
    void Rebuild(NameInterner& names);

    std::vector<const char*> m_required;
    Classify m_classify;
    // Whether a layout was worked out yet: a fresh one matches no element,
    // not even one without attributes, which still lacks the required names.
    bool m_built = false;
    // The names the layout was worked out for, in document order.
    std::vector<std::string> m_layoutNames;
    std::vector<size_t> m_order;
    std::vector<std::string_view> m_internedNames;
    std::vector<int> m_kinds;
    std::vector<wxString> m_missing;
    // The element read last, in document order.
    const std::vector<RawAttribute>* m_read = nullptr;
};
