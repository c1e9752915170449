#include "ui/main/SiteRows.h"

#include "ui/main/SiteFacts.h"
#include "ui/main/TextFold.h"
#include "vault/VaultData.h"

#include <algorithm>
#include <cstring>
#include <functional>

namespace {

std::string_view FirstLogin(const Account& site, std::string_view name)
{
    return site.logins.empty() ? std::string_view() : site.logins.front().attributes.Get(name);
}

void Wipe(std::string& text)
{
    std::fill(text.begin(), text.end(), '\0');
    text.clear();
    text.shrink_to_fit();
}

}  // namespace

void SiteRows::Reset(std::shared_ptr<const VaultData> vault)
{
    m_vault = std::move(vault);
    m_rows.clear();
    m_lastTouch.clear();
    Wipe(m_texts);
    Wipe(m_passwords);
    m_textStarts.clear();
    m_passwordStarts.clear();
    m_passwordsPrepared = false;
    if (!m_vault)
        return;
    const auto& sites = m_vault->accounts;
    m_lastTouch.reserve(sites.size());
    m_textStarts.reserve(sites.size() + 1);
    size_t bytes = 0;
    for (const Account& site : sites) {
        for (const std::string_view name : {"group", "name", "url", "extra"})
            bytes += site.attributes.Get(name).size() + 1;
        bytes += FirstLogin(site, "u").size() + 1;
    }
    m_texts.reserve(bytes + bytes / 16);
    m_textStarts.reserve(sites.size() * TextFields + 1);
    for (const Account& site : sites) {
        m_lastTouch.push_back(SiteFacts::LastTouch(site));
        for (const std::string_view name : {"group", "name", "url", "extra"}) {
            m_textStarts.push_back(static_cast<uint32_t>(m_texts.size()));
            TextFold::AppendLower(site.attributes.Get(name), m_texts);
            m_texts.push_back('\0');
        }
        m_textStarts.push_back(static_cast<uint32_t>(m_texts.size()));
        TextFold::AppendLower(FirstLogin(site, "u"), m_texts);
        m_texts.push_back('\0');
    }
    m_textStarts.push_back(static_cast<uint32_t>(m_texts.size()));
}

const Account& SiteRows::Site(size_t row) const
{
    return m_vault->accounts[m_rows[row]];
}

bool SiteRows::InGroups(const Account& site, const std::vector<std::string>& names) const
{
    for (const std::string& name : names) {
        if (name == "All")
            return true;
        std::string_view flag;
        if (name == "Favorites")
            flag = "fav";
        else if (name == "Secure Notes")
            flag = "sn";
        else if (name == "Generated Passwords")
            flag = "genpw";
        else if (name == "Always Autologin")
            flag = "autologin";
        else if (name == "Never Autofill")
            flag = "never_autofill";
        if (flag.empty() ? site.attributes.Get("group") == name : SiteFacts::Flag(site, flag))
            return true;
    }
    return false;
}

void SiteRows::ShowGroups(const std::vector<std::string>& names)
{
    m_rows.clear();
    if (!m_vault)
        return;
    const auto& sites = m_vault->accounts;
    for (size_t i = 0; i < sites.size(); ++i) {
        if (!SiteFacts::Placeholder(sites[i]) && InGroups(sites[i], names))
            m_rows.push_back(static_cast<uint32_t>(i));
    }
}

void SiteRows::PreparePasswords()
{
    if (m_passwordsPrepared)
        return;
    m_passwordsPrepared = true;
    m_passwordStarts.reserve(m_vault->accounts.size() + 1);
    for (const Account& site : m_vault->accounts) {
        m_passwordStarts.push_back(static_cast<uint32_t>(m_passwords.size()));
        if (!SiteFacts::Shared(site))
            TextFold::AppendLower(FirstLogin(site, "p"), m_passwords);
        m_passwords.push_back('\0');
    }
    m_passwordStarts.push_back(static_cast<uint32_t>(m_passwords.size()));
}

// One scan of the whole text per keystroke: each hit is mapped to its site
// by the text starts, and the scan goes on after that site's texts.
void SiteRows::AddHits(const std::string& haystack, const std::vector<uint32_t>& starts, size_t fieldsPerSite,
    const std::string& needle, std::vector<bool>& hit) const
{
    const std::boyer_moore_horspool_searcher searcher(needle.begin(), needle.end());
    auto from = haystack.begin();
    while (true) {
        const auto found = std::search(from, haystack.end(), searcher);
        if (found == haystack.end())
            return;
        const auto offset = static_cast<uint32_t>(found - haystack.begin());
        const auto field = static_cast<size_t>(std::upper_bound(starts.begin(), starts.end(), offset) - starts.begin()) - 1;
        const size_t site = field / fieldsPerSite;
        hit[site] = true;
        const size_t nextSite = (site + 1) * fieldsPerSite;
        if (nextSite >= starts.size())
            return;
        from = haystack.begin() + starts[nextSite];
    }
}

void SiteRows::Search(std::string_view needle, bool passwordsShown)
{
    m_rows.clear();
    if (!m_vault)
        return;
    const auto& sites = m_vault->accounts;
    const std::string lower = TextFold::Lower(needle);
    std::vector<bool> hit(sites.size(), lower.empty());
    if (!lower.empty()) {
        AddHits(m_texts, m_textStarts, TextFields, lower, hit);
        if (passwordsShown) {
            PreparePasswords();
            AddHits(m_passwords, m_passwordStarts, 1, lower, hit);
        }
    }
    for (size_t i = 0; i < sites.size(); ++i) {
        if (hit[i] && !SiteFacts::Placeholder(sites[i]))
            m_rows.push_back(static_cast<uint32_t>(i));
    }
}

// The texts of the prepared columns are compared as their lower-cased
// UTF-8 bytes, which order as their code points; the password, not
// prepared, is folded as it is compared.
void SiteRows::Sort(Column column, int direction)
{
    if (!m_vault)
        return;
    if (column == Modified) {
        std::stable_sort(m_rows.begin(), m_rows.end(), [&](uint32_t a, uint32_t b) {
            return direction > 0 ? m_lastTouch[a] < m_lastTouch[b] : m_lastTouch[b] < m_lastTouch[a];
        });
        return;
    }
    std::vector<std::pair<std::string_view, uint32_t>> keys;
    keys.reserve(m_rows.size());
    const int field = column == Group ? 0 : column == Name ? 1 : column == Url ? 2 : column == Username ? 4 : -1;
    for (const uint32_t site : m_rows) {
        if (field < 0) {
            keys.emplace_back(SiteFacts::Password(m_vault->accounts[site]), site);
            continue;
        }
        const size_t index = site * TextFields + static_cast<size_t>(field);
        const uint32_t from = m_textStarts[index];
        keys.emplace_back(std::string_view(m_texts.data() + from, m_textStarts[index + 1] - from - 1), site);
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
    return m_rows.capacity() * sizeof(uint32_t) + m_lastTouch.capacity() * sizeof(int32_t)
        + m_textStarts.capacity() * sizeof(uint32_t) + m_passwordStarts.capacity() * sizeof(uint32_t)
        + m_texts.capacity() + m_passwords.capacity();
}
