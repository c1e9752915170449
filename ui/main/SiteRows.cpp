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
    for (const Account& site : sites) {
        m_lastTouch.push_back(SiteFacts::LastTouch(site));
        m_textStarts.push_back(static_cast<uint32_t>(m_texts.size()));
        for (const std::string_view name : {"group", "name", "url", "extra"}) {
            TextFold::AppendLower(site.attributes.Get(name), m_texts);
            m_texts.push_back('\0');
        }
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
void SiteRows::AddHits(const std::string& haystack, const std::vector<uint32_t>& starts, const std::string& needle,
    std::vector<bool>& hit) const
{
    const std::boyer_moore_horspool_searcher searcher(needle.begin(), needle.end());
    auto from = haystack.begin();
    while (true) {
        const auto found = std::search(from, haystack.end(), searcher);
        if (found == haystack.end())
            return;
        const auto offset = static_cast<uint32_t>(found - haystack.begin());
        const auto next = std::upper_bound(starts.begin(), starts.end(), offset);
        hit[static_cast<size_t>(next - starts.begin()) - 1] = true;
        if (next == starts.end())
            return;
        from = haystack.begin() + *next;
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
        AddHits(m_texts, m_textStarts, lower, hit);
        if (passwordsShown) {
            PreparePasswords();
            AddHits(m_passwords, m_passwordStarts, lower, hit);
        }
    }
    for (size_t i = 0; i < sites.size(); ++i) {
        if (hit[i] && !SiteFacts::Placeholder(sites[i]))
            m_rows.push_back(static_cast<uint32_t>(i));
    }
}

void SiteRows::Sort(Column column, int direction)
{
    if (!m_vault)
        return;
    const auto& sites = m_vault->accounts;
    auto text = [&](uint32_t i) -> std::string_view {
        const Account& site = sites[i];
        switch (column) {
        case Group: return site.attributes.Get("group");
        case Name: return site.attributes.Get("name");
        case Username: return SiteFacts::Username(site);
        case Password: return SiteFacts::Password(site);
        case Url: return site.attributes.Get("url");
        default: return {};
        }
    };
    if (column == Modified) {
        std::stable_sort(m_rows.begin(), m_rows.end(), [&](uint32_t a, uint32_t b) {
            return direction > 0 ? m_lastTouch[a] < m_lastTouch[b] : m_lastTouch[b] < m_lastTouch[a];
        });
        return;
    }
    std::stable_sort(m_rows.begin(), m_rows.end(),
        [&](uint32_t a, uint32_t b) { return TextFold::Compare(text(a), text(b)) * direction < 0; });
}

size_t SiteRows::MemoryUsed() const
{
    return m_rows.capacity() * sizeof(uint32_t) + m_lastTouch.capacity() * sizeof(int32_t)
        + m_textStarts.capacity() * sizeof(uint32_t) + m_passwordStarts.capacity() * sizeof(uint32_t)
        + m_texts.capacity() + m_passwords.capacity();
}
