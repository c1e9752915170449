/*
 * Interns attribute names and indexes a record's attributes by name. NameInterner stores each
 * unknown name once in the arena. AttributeLayout::Read keeps a pointer to the attributes and
 * rebuilds its sorted index only when the sequence of names differs from the last read. The
 * attribute vector must therefore outlive every Find that follows its Read.
 */
#include "vault/AttributeLayout.h"

#include "vault/Utf8Check.h"
#include "vault/WideText.h"

#include <algorithm>
#include <cstring>

namespace {

// UTF-8 byte order is code point order, which is also the order of the wide
// names in an AttributeMap.
bool NameLess(std::string_view a, std::string_view b)
{
    // A plain byte comparison of std::string_view.
    return a < b;
}

// Every name the reader knows: these never take room in a vault's arena.
const char* const KNOWN_NAMES[] = {
    "accts_version",
    "aid",
    "autologin",
    "basic_auth",
    "captcha_id",
    "checked",
    "custom_js",
    "extra",
    "fav",
    "favico",
    "fiid",
    "genpw",
    "group",
    "http",
    "id",
    "individualshare",
    "isbookmark",
    "last_modified",
    "last_touch",
    "launch_count",
    "m",
    "name",
    "never_autofill",
    "note_type",
    "o",
    "p",
    "password",
    "pwch",
    "pwprotect",
    "sharedfromaid",
    "sn",
    "submit_id",
    "type",
    "u",
    "url",
    "urid",
    "username",
    "value",
};

}  // namespace

NameInterner::NameInterner(TextArena& arena) : m_arena(arena)
{
    // The known names are string literals held as views and are never copied into the arena.
    for (const char* name : KNOWN_NAMES)
        m_names.insert(name);
}

std::string_view NameInterner::Intern(std::string_view name)
{
    // Invalid UTF-8 returns an empty view and stores nothing.
    if (!IsUtf8(name.data(), name.size()))
        return std::string_view();
    const auto found = m_names.find(name);
    if (found != m_names.end())
        return *found;
    // Stored views point into the arena, so the set is valid only as long as the arena is.
    const std::string_view stored = m_arena.Store(name);
    m_names.insert(stored);
    return stored;
}

AttributeLayout::AttributeLayout(std::vector<const char*> required, Classify classify)
    : m_required(std::move(required)), m_classify(classify)
{
}

void AttributeLayout::Read(const std::vector<RawAttribute>& attributes, NameInterner& names)
{
    // Only a pointer is kept. Find reads the values through it later.
    m_read = &attributes;
    if (!SameNames())
        Rebuild(names);
}

const RawAttribute* AttributeLayout::Find(std::string_view name) const
{
    // A binary search over m_order, which is sorted by name and holds each name once.
    const auto it = std::lower_bound(m_order.begin(), m_order.end(), name,
        [this](size_t index, std::string_view n) { return NameLess(m_layoutNames[index], n); });
    if (it == m_order.end() || m_layoutNames[*it] != name)
        return nullptr;
    return &(*m_read)[*it];
}

bool AttributeLayout::SameNames() const
{
    const std::vector<RawAttribute>& read = *m_read;
    // The first read, or a change in count, forces a rebuild. The same names in the same order
    // reuse the index even when the values differ.
    if (!m_built || read.size() != m_layoutNames.size())
        return false;
    for (size_t i = 0; i < read.size(); ++i) {
        if (m_layoutNames[i] != read[i].name)
            return false;
    }
    return true;
}

void AttributeLayout::Rebuild(NameInterner& names)
{
    const std::vector<RawAttribute>& read = *m_read;
    m_built = true;
    m_layoutNames.clear();
    for (const RawAttribute& attribute : read)
        m_layoutNames.emplace_back(attribute.name);

    std::vector<size_t> order(read.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    // The stable sort keeps equal names in input order. Example: names b, a, b at indexes 0, 1, 2
    // sort to 1, 0, 2 and collapse to 1, 2, so Find("b") returns index 2.
    std::stable_sort(
        order.begin(), order.end(), [&read](size_t a, size_t b) { return NameLess(read[a].name, read[b].name); });
    m_order.clear();
    for (size_t index : order) {
        if (!m_order.empty() && m_layoutNames[m_order.back()] == read[index].name)
            m_order.back() = index;  // a repeated name: the later value wins
        else
            m_order.push_back(index);
    }

    m_internedNames.clear();
    m_kinds.clear();
    for (size_t index : m_order) {
        const std::string& name = m_layoutNames[index];
        // m_internedNames and m_kinds run parallel to m_order.
        m_internedNames.push_back(names.Intern(name));
        m_kinds.push_back(m_classify(name));
    }

    m_missing.clear();
    for (const char* name : m_required) {
        // A required name that appears nowhere is recorded in wide form.
        if (std::find(m_layoutNames.begin(), m_layoutNames.end(), name) == m_layoutNames.end())
            m_missing.push_back(WideFromUtf8(name, std::strlen(name)));
    }
}
