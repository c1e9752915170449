#include "ui/main/SiteRows.h"

#include "ui/main/SiteFacts.h"
#include "ui/main/TextFold.h"
#include "vault/VaultData.h"

#include <algorithm>
#include <cstring>
#include <string.h>
#include <unordered_map>

namespace {

std::string_view FirstLogin(const Account& site, std::string_view name)
{
    return site.logins.empty() ? std::string_view() : site.logins.front().attributes.Get(name);
}

// Wipes the text but keeps its room: the next vault's texts are written
// into memory already in use rather than into fresh pages.
void Wipe(std::string& text)
{
    std::fill(text.begin(), text.end(), '\0');
    text.clear();
}

// A site in the sort by name: the name's first twelve bytes as two numbers
// that order as the bytes do, which decide most comparisons without reaching
// the texts.
struct NameKey {
    NameKey(std::string_view name, uint32_t site) : site(site)
    {
        for (size_t i = 0; i < 12; ++i) {
            const uint32_t byte = i < name.size() ? static_cast<unsigned char>(name[i]) : 0u;
            if (i < 8)
                high = high << 8 | byte;
            else
                low = low << 8 | byte;
        }
    }
    bool SamePrefix(const NameKey& other) const { return high == other.high && low == other.low; }
    bool PrefixBefore(const NameKey& other) const { return high != other.high ? high < other.high : low < other.low; }

    uint64_t high = 0;
    uint32_t low = 0;
    uint32_t site;
};

}  // namespace

void SiteRows::Reset(std::shared_ptr<const VaultData> vault)
{
    m_vault = std::move(vault);
    m_rows.clear();
    ++m_generation;
    m_lastTouch.clear();
    m_bits.clear();
    m_groupOf.clear();
    m_groupNames.clear();
    m_nameRank.clear();
    Wipe(m_texts);
    Wipe(m_passwords);
    m_textStarts.clear();
    m_passwordStarts.clear();
    m_passwordsPrepared = false;
    if (!m_vault)
        return;
    Prepare();
    RankNames();
}

// Two passes over the sites: the first gathers the facts and sizes the
// search text, so the second writes it without growing it. The second looks
// up its five texts by name rather than going through every attribute again.
void SiteRows::Prepare()
{
    const auto& sites = m_vault->accounts;
    m_lastTouch.resize(sites.size());
    m_bits.resize(sites.size());
    m_groupOf.resize(sites.size());
    std::unordered_map<std::string_view, uint32_t> groups;
    size_t bytes = 0;
    for (size_t i = 0; i < sites.size(); ++i) {
        const SiteFacts::Summary summary = SiteFacts::Summarize(sites[i]);
        m_lastTouch[i] = summary.lastTouch;
        m_bits[i] = summary.bits;
        if (i > 0 && summary.group == m_groupNames[m_groupOf[i - 1]]) {
            m_groupOf[i] = m_groupOf[i - 1];
        } else {
            const auto [entry, added] = groups.try_emplace(summary.group, static_cast<uint32_t>(m_groupNames.size()));
            if (added)
                m_groupNames.push_back(summary.group);
            m_groupOf[i] = entry->second;
        }
        bytes += summary.group.size() + summary.name.size() + summary.url.size() + summary.notes.size() +
            FirstLogin(sites[i], "u").size() + TextFields;
    }
    m_texts.reserve(bytes + bytes / 16);
    m_textStarts.reserve(sites.size() * TextFields + 1);
    for (const Account& site : sites) {
        const AttributeMap& attributes = site.attributes;
        for (const std::string_view text : {attributes.Get("group"), attributes.Get("name"), attributes.Get("url"),
                 attributes.Get("extra"), FirstLogin(site, "u")}) {
            m_textStarts.push_back(static_cast<uint32_t>(m_texts.size()));
            TextFold::AppendLower(text, m_texts);
            m_texts.push_back('\0');
        }
    }
    m_textStarts.push_back(static_cast<uint32_t>(m_texts.size()));
}

std::string_view SiteRows::Text(size_t site, size_t field) const
{
    const size_t index = site * TextFields + field;
    const uint32_t from = m_textStarts[index];
    return std::string_view(m_texts.data() + from, m_textStarts[index + 1] - from - 1);
}

// One sort of every site by name per vault.
void SiteRows::RankNames()
{
    const size_t count = m_bits.size();
    std::vector<NameKey> keys;
    keys.reserve(count);
    for (size_t site = 0; site < count; ++site)
        keys.emplace_back(Text(site, NameField), static_cast<uint32_t>(site));
    std::sort(keys.begin(), keys.end(), [this](const NameKey& a, const NameKey& b) {
        if (!a.SamePrefix(b))
            return a.PrefixBefore(b);
        const int order = Text(a.site, NameField).compare(Text(b.site, NameField));
        return order != 0 ? order < 0 : a.site < b.site;
    });
    m_nameRank.resize(count);
    uint32_t rank = 0;
    for (size_t i = 0; i < count; ++i) {
        const NameKey& key = keys[i];
        if (i > 0 && (!key.SamePrefix(keys[i - 1]) || Text(key.site, NameField) != Text(keys[i - 1].site, NameField)))
            rank = static_cast<uint32_t>(i);
        m_nameRank[key.site] = rank;
    }
}

const Account& SiteRows::Site(size_t row) const
{
    return m_vault->accounts[m_rows[row]];
}

void SiteRows::ShowGroups(const std::vector<std::string>& names)
{
    m_rows.clear();
    ++m_generation;
    if (!m_vault)
        return;
    bool all = false;
    uint8_t bits = 0;
    std::vector<bool> chosen(m_groupNames.size());
    for (const std::string& name : names) {
        if (name == "All")
            all = true;
        else if (name == "Favorites")
            bits |= SiteFacts::Favorite;
        else if (name == "Secure Notes")
            bits |= SiteFacts::SecureNote;
        else if (name == "Generated Passwords")
            bits |= SiteFacts::GeneratedPassword;
        else if (name == "Always Autologin")
            bits |= SiteFacts::AutoLogin;
        else if (name == "Never Autofill")
            bits |= SiteFacts::NeverAutofill;
        else if (const auto found = std::find(m_groupNames.begin(), m_groupNames.end(), name);
                 found != m_groupNames.end())
            chosen[static_cast<size_t>(found - m_groupNames.begin())] = true;
    }
    for (size_t site = 0; site < m_bits.size(); ++site) {
        if (!(m_bits[site] & SiteFacts::IsPlaceholder) && (all || (m_bits[site] & bits) || chosen[m_groupOf[site]]))
            m_rows.push_back(static_cast<uint32_t>(site));
    }
}

void SiteRows::PreparePasswords()
{
    if (m_passwordsPrepared)
        return;
    m_passwordsPrepared = true;
    const auto& sites = m_vault->accounts;
    m_passwordStarts.reserve(sites.size() + 1);
    for (size_t site = 0; site < sites.size(); ++site) {
        m_passwordStarts.push_back(static_cast<uint32_t>(m_passwords.size()));
        if (!(m_bits[site] & SiteFacts::IsShared))
            TextFold::AppendLower(FirstLogin(sites[site], "p"), m_passwords);
        m_passwords.push_back('\0');
    }
    m_passwordStarts.push_back(static_cast<uint32_t>(m_passwords.size()));
}

// One scan of the whole text per keystroke: each hit is mapped to its site
// by the text starts, and the scan goes on after that site's texts. The
// field of a hit is nearly always among the next few, so they are looked at
// before the binary search.
void SiteRows::AddHits(const std::string& haystack, const std::vector<uint32_t>& starts, size_t fieldsPerSite,
    const std::string& needle, std::vector<bool>& hit)
{
    constexpr size_t NearFields = 8;
    const char* const text = haystack.data();
    size_t fromField = 0;
    size_t from = 0;
    while (from < haystack.size()) {
        const void* found = memmem(text + from, haystack.size() - from, needle.data(), needle.size());
        if (!found)
            return;
        const auto offset = static_cast<uint32_t>(static_cast<const char*>(found) - text);
        size_t field = fromField;
        const size_t near = std::min(starts.size(), fromField + NearFields);
        while (field + 1 < near && starts[field + 1] <= offset)
            ++field;
        if (field + 1 == near && near < starts.size() && starts[near] <= offset)
            field =
                static_cast<size_t>(std::upper_bound(starts.begin() + near, starts.end(), offset) - starts.begin()) - 1;
        const size_t site = field / fieldsPerSite;
        hit[site] = true;
        fromField = (site + 1) * fieldsPerSite;
        if (fromField >= starts.size())
            return;
        from = starts[fromField];
    }
}

void SiteRows::Search(std::string_view needle, bool passwordsShown)
{
    m_rows.clear();
    ++m_generation;
    if (!m_vault)
        return;
    const std::string lower = TextFold::Lower(needle);
    std::vector<bool> hit(m_bits.size(), lower.empty());
    if (!lower.empty()) {
        AddHits(m_texts, m_textStarts, TextFields, lower, hit);
        if (passwordsShown) {
            PreparePasswords();
            AddHits(m_passwords, m_passwordStarts, 1, lower, hit);
        }
    }
    for (size_t site = 0; site < m_bits.size(); ++site) {
        if (hit[site] && !(m_bits[site] & SiteFacts::IsPlaceholder))
            m_rows.push_back(static_cast<uint32_t>(site));
    }
}

// Each row's key is its site's name rank above its place in the list, so
// sorting the numbers is a stable sort by name.
void SiteRows::SortByName(int direction)
{
    std::vector<uint64_t> keys(m_rows.size());
    for (size_t i = 0; i < m_rows.size(); ++i) {
        const uint32_t rank = m_nameRank[m_rows[i]];
        keys[i] = static_cast<uint64_t>(direction > 0 ? rank : UINT32_MAX - rank) << 32 | i;
    }
    std::sort(keys.begin(), keys.end());
    for (uint64_t& key : keys)
        key = m_rows[static_cast<uint32_t>(key)];
    std::copy(keys.begin(), keys.end(), m_rows.begin());
}

// The texts of the prepared columns are compared as their lower-cased
// UTF-8 bytes, which order as their code points. The password and the
// username as shown (a site without logins shows its own "username", which
// search does not look in) are folded as they are compared.
void SiteRows::Sort(Column column, int direction)
{
    if (!m_vault)
        return;
    if (column == Name) {
        SortByName(direction);
        return;
    }
    if (column == Modified) {
        std::stable_sort(m_rows.begin(), m_rows.end(), [&](uint32_t a, uint32_t b) {
            return direction > 0 ? m_lastTouch[a] < m_lastTouch[b] : m_lastTouch[b] < m_lastTouch[a];
        });
        return;
    }
    std::vector<std::pair<std::string_view, uint32_t>> keys;
    keys.reserve(m_rows.size());
    const int field = column == Group ? 0 : column == Url ? 2 : -1;
    for (const uint32_t site : m_rows) {
        const Account& account = m_vault->accounts[site];
        if (column == Username)
            keys.emplace_back(SiteFacts::Username(account), site);
        else if (field < 0)
            keys.emplace_back(SiteFacts::Password(account), site);
        else
            keys.emplace_back(Text(site, static_cast<size_t>(field)), site);
    }
    if (field < 0) {
        std::stable_sort(keys.begin(), keys.end(),
            [&](const auto& a, const auto& b) { return TextFold::Compare(a.first, b.first) * direction < 0; });
    } else if (direction > 0) {
        std::stable_sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    } else {
        std::stable_sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) { return b.first < a.first; });
    }
    for (size_t i = 0; i < keys.size(); ++i)
        m_rows[i] = keys[i].second;
}

size_t SiteRows::MemoryUsed() const
{
    return m_rows.capacity() * sizeof(uint32_t) + m_lastTouch.capacity() * sizeof(int32_t) +
        m_bits.capacity() * sizeof(uint8_t) + m_groupOf.capacity() * sizeof(uint32_t) +
        m_groupNames.capacity() * sizeof(std::string_view) + m_nameRank.capacity() * sizeof(uint32_t) +
        m_textStarts.capacity() * sizeof(uint32_t) + m_passwordStarts.capacity() * sizeof(uint32_t) +
        m_texts.capacity() + m_passwords.capacity();
}
