#include "vault/AttributeLayout.h"

#include "vault/WideText.h"

#include <algorithm>
#include <cstring>

namespace {

// UTF-8 byte order is code point order, which is also the order of the wide
// names in an AttributeMap.
bool NameLess(const char* a, const char* b)
{
    return std::strcmp(a, b) < 0;
}

}  // namespace

AttributeLayout::AttributeLayout(std::vector<const char*> required, Classify classify)
    : m_required(std::move(required)), m_classify(classify)
{
}

void AttributeLayout::Read(const pugi::xml_node& element)
{
    m_names.clear();
    m_values.clear();
    for (const pugi::xml_attribute& attribute : element.attributes()) {
        m_names.push_back(attribute.name());
        m_values.push_back(attribute.value());
    }
    if (!SameNames())
        Rebuild();
}

const char* AttributeLayout::Find(const char* name) const
{
    const auto it = std::lower_bound(m_order.begin(), m_order.end(), name, [this](size_t index, const char* n) {
        return NameLess(m_layoutNames[index].c_str(), n);
    });
    if (it == m_order.end() || m_layoutNames[*it] != name)
        return nullptr;
    return m_values[*it];
}

bool AttributeLayout::SameNames() const
{
    if (m_names.size() != m_layoutNames.size())
        return false;
    for (size_t i = 0; i < m_names.size(); ++i) {
        if (m_layoutNames[i] != m_names[i])
            return false;
    }
    return true;
}

void AttributeLayout::Rebuild()
{
    m_layoutNames.assign(m_names.begin(), m_names.end());

    std::vector<size_t> order(m_names.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [this](size_t a, size_t b) { return NameLess(m_names[a], m_names[b]); });
    m_order.clear();
    for (size_t index : order) {
        if (!m_order.empty() && m_layoutNames[m_order.back()] == m_names[index])
            m_order.back() = index;  // a repeated name: the later value wins
        else
            m_order.push_back(index);
    }

    m_wideNames.clear();
    m_kinds.clear();
    for (size_t index : m_order) {
        const std::string& name = m_layoutNames[index];
        m_wideNames.push_back(WideFromUtf8(name.data(), name.size()));
        m_kinds.push_back(m_classify(name.c_str()));
    }

    m_missing.clear();
    for (const char* name : m_required) {
        if (std::find(m_layoutNames.begin(), m_layoutNames.end(), name) == m_layoutNames.end())
            m_missing.push_back(WideFromUtf8(name, std::strlen(name)));
    }
}
