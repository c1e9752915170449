#pragma once

#include <wx/string.h>

#include <pugixml.hpp>

#include <cstddef>
#include <string>
#include <vector>

// The attributes of one XML element in the order an AttributeMap keeps them
// (by name; of repeated names the last one, as storing them one by one in
// document order would leave), with each name as wide text, a kind chosen by
// the caller, and the required names that are absent. Elements of one kind
// nearly always carry the same names in the same order, so all of that is
// worked out once and reused for as long as the names repeat.
class AttributeLayout {
public:
    using Classify = int (*)(const char* name);

    AttributeLayout(std::vector<const char*> required, Classify classify);

    void Read(const pugi::xml_node& element);

    size_t Size() const { return m_order.size(); }
    const wxString& WideName(size_t i) const { return m_wideNames[i]; }
    int Kind(size_t i) const { return m_kinds[i]; }
    const char* Value(size_t i) const { return m_values[m_order[i]]; }

    // The value of the named attribute of the element read last, or null.
    const char* Find(const char* name) const;
    // The required names the element read last lacks, in the order given.
    const std::vector<wxString>& Missing() const { return m_missing; }

private:
    bool SameNames() const;
    void Rebuild();

    std::vector<const char*> m_required;
    Classify m_classify;
    // The names the layout was worked out for, in document order.
    std::vector<std::string> m_layoutNames;
    std::vector<size_t> m_order;
    std::vector<wxString> m_wideNames;
    std::vector<int> m_kinds;
    std::vector<wxString> m_missing;
    // The element read last, in document order.
    std::vector<const char*> m_names;
    std::vector<const char*> m_values;
};
