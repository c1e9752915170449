#include "vault/VaultData.h"

#include <algorithm>

namespace {

bool KeyLess(const AttributeMap::value_type& entry, const wxString& name)
{
    return entry.first < name;
}

}  // namespace

const wxString& AttributeMap::Get(const wxString& name) const
{
    static const wxString empty;
    const auto it = find(name);
    return it == end() ? empty : it->second;
}

AttributeMap::iterator AttributeMap::LowerBound(const wxString& name)
{
    return std::lower_bound(m_entries.begin(), m_entries.end(), name, KeyLess);
}

AttributeMap::const_iterator AttributeMap::LowerBound(const wxString& name) const
{
    return std::lower_bound(m_entries.begin(), m_entries.end(), name, KeyLess);
}

AttributeMap::iterator AttributeMap::find(const wxString& name)
{
    const auto it = LowerBound(name);
    return it != end() && it->first == name ? it : end();
}

AttributeMap::const_iterator AttributeMap::find(const wxString& name) const
{
    const auto it = LowerBound(name);
    return it != end() && it->first == name ? it : end();
}

wxString& AttributeMap::operator[](const wxString& name)
{
    auto it = LowerBound(name);
    if (it == end() || it->first != name)
        it = m_entries.emplace(it, name, wxString());
    return it->second;
}

void AttributeMap::insert_or_assign(const wxString& name, const wxString& value)
{
    const auto it = LowerBound(name);
    if (it != end() && it->first == name)
        it->second = value;
    else
        m_entries.emplace(it, name, value);
}

void AttributeMap::Take(wxString& name, wxString& value)
{
    if (!m_entries.empty() && !(m_entries.back().first < name)) {
        insert_or_assign(name, value);
        name.clear();
        value.clear();
        return;
    }
    m_entries.emplace_back();
    m_entries.back().first.swap(name);
    m_entries.back().second.swap(value);
}

size_t AttributeMap::erase(const wxString& name)
{
    const auto it = find(name);
    if (it == end())
        return 0;
    m_entries.erase(it);
    return 1;
}
