#include "ui/main/SiteRows.h"

#include "crypto/SecureWipe.h"
#include "platform/LargePages.h"
#include "platform/SideBySide.h"
#include "ui/main/SiteFacts.h"
#include "ui/main/TextFold.h"
#include "ui/main/TextSearch.h"
#include "vault/VaultData.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <deque>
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
    m_nameOrder.clear();
    for (std::vector<uint32_t>& rank : m_ranks)
        rank.clear();
    Wipe(m_texts);
    Wipe(m_passwords);
    m_textStarts.clear();
    m_passwordStarts.clear();
    m_passwordsPrepared = false;
    ForgetLastSearch();
    if (!m_vault)
        return;
    Prepare();
}

// The facts come from one pass over the sites, the search texts from
// another, the order by name from those texts. With many sites a second
// thread folds the texts of the first two thirds of the sites while this
// one gathers the facts (which take about as long as folding a third) and
// folds the rest; then each sorts the names of one half.
void SiteRows::Prepare()
{
    const size_t count = m_vault->accounts.size();
    m_textStarts.reserve(count * TextFields + 1);
    if (count < ParallelMinimumSites) {
        PrepareFacts();
        ReserveTexts(0, count, m_texts);
        FoldTexts(0, count, m_texts, m_textStarts);
        RankNames(false);
        return;
    }
    const size_t split = count / 3 * 2;
    std::string secondTexts;
    std::vector<uint32_t> secondStarts;
    RunSideBySide(
        [&] {
            PrepareFacts();
            ReserveTexts(split, count, secondTexts);
            FoldTexts(split, count, secondTexts, secondStarts);
        },
        [&] {
            ReserveTexts(0, count, m_texts);
            FoldTexts(0, split, m_texts, m_textStarts);
        });
    AppendTexts(secondTexts, secondStarts);
    Wipe(secondTexts);
    RankNames(true);
}

void SiteRows::PrepareFacts()
{
    const auto& sites = m_vault->accounts;
    m_lastTouch.resize(sites.size());
    m_bits.resize(sites.size());
    m_groupOf.resize(sites.size());
    std::unordered_map<std::string_view, uint32_t> groups;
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
    }
}

std::array<std::string_view, SiteRows::TextFields> SiteRows::TextsOf(const Account& site)
{
    const AttributeMap& attributes = site.attributes;
    return {attributes.Get("group"), attributes.Get("name"), attributes.Get("url"), attributes.Get("extra"),
        FirstLogin(site, "u")};
}

// Room for the texts of the sites [from, to) after what text holds, sized
// first so that the texts are written without growing it.
void SiteRows::ReserveTexts(size_t from, size_t to, std::string& texts) const
{
    const auto& sites = m_vault->accounts;
    size_t bytes = 0;
    for (size_t site = from; site < to; ++site) {
        for (const std::string_view text : TextsOf(sites[site]))
            bytes += text.size() + 1;
    }
    // Tens of megabytes for a large vault, first touched right here: in
    // large pages that is a few faults instead of thousands.
    ReserveLarge(texts, texts.size() + bytes + bytes / 16);
}

void SiteRows::FoldTexts(size_t from, size_t to, std::string& texts, std::vector<uint32_t>& starts) const
{
    const auto& sites = m_vault->accounts;
    for (size_t site = from; site < to; ++site) {
        for (const std::string_view text : TextsOf(sites[site])) {
            starts.push_back(static_cast<uint32_t>(texts.size()));
            TextFold::AppendLower(text, texts);
            texts.push_back('\0');
        }
    }
    starts.push_back(static_cast<uint32_t>(texts.size()));
}

void SiteRows::AppendTexts(const std::string& texts, const std::vector<uint32_t>& starts)
{
    // The end of the texts already here is where the new ones start.
    const uint32_t offset = m_textStarts.back();
    m_textStarts.pop_back();
    for (const uint32_t start : starts)
        m_textStarts.push_back(offset + start);
    m_texts.append(texts);
}

std::string_view SiteRows::Text(size_t site, size_t field) const
{
    const size_t index = site * TextFields + field;
    const uint32_t from = m_textStarts[index];
    return std::string_view(m_texts.data() + from, m_textStarts[index + 1] - from - 1);
}

// One sort of every site by name per vault; in parallel, each half is
// sorted on its own thread and the two are merged.
void SiteRows::RankNames(bool parallel)
{
    const size_t count = m_vault->accounts.size();
    std::vector<NameKey> keys;
    keys.reserve(count);
    for (size_t site = 0; site < count; ++site)
        keys.emplace_back(Text(site, NameField), static_cast<uint32_t>(site));
    auto before = [this](const NameKey& a, const NameKey& b) {
        if (!a.SamePrefix(b))
            return a.PrefixBefore(b);
        const int order = Text(a.site, NameField).compare(Text(b.site, NameField));
        return order != 0 ? order < 0 : a.site < b.site;
    };
    if (parallel) {
        const auto middle = keys.begin() + static_cast<std::ptrdiff_t>(count / 2);
        RunSideBySide([&] { std::sort(middle, keys.end(), before); }, [&] { std::sort(keys.begin(), middle, before); });
        std::inplace_merge(keys.begin(), middle, keys.end(), before);
    } else {
        std::sort(keys.begin(), keys.end(), before);
    }
    m_nameRank.resize(count);
    m_nameOrder.resize(count);
    uint32_t rank = 0;
    for (size_t i = 0; i < count; ++i) {
        const NameKey& key = keys[i];
        if (i > 0 && (!key.SamePrefix(keys[i - 1]) || Text(key.site, NameField) != Text(keys[i - 1].site, NameField)))
            rank = static_cast<uint32_t>(i);
        m_nameRank[key.site] = rank;
        m_nameOrder[i] = key.site;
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
    m_inVaultOrder = true;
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
        const char* found = TextSearch::Find(text + from, haystack.size() - from, needle);
        if (!found)
            return;
        const auto offset = static_cast<uint32_t>(found - text);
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

void SiteRows::AddHitsAmong(
    const std::vector<uint32_t>& candidates, const std::string& needle, bool passwords, std::vector<bool>& hit) const
{
    // A site's texts lie together, each ended by a NUL byte that no needle
    // holds, so one look covers all of them.
    auto holds = [&needle](const std::string& haystack, uint32_t from, uint32_t to) {
        return TextSearch::Find(haystack.data() + from, to - from, needle) != nullptr;
    };
    for (const uint32_t site : candidates) {
        hit[site] = holds(m_texts, m_textStarts[site * TextFields], m_textStarts[(site + 1) * TextFields]) ||
            (passwords && holds(m_passwords, m_passwordStarts[site], m_passwordStarts[site + 1]));
    }
}

void SiteRows::Search(std::string_view needle, bool passwordsShown)
{
    m_rows.clear();
    ++m_generation;
    m_inVaultOrder = true;
    if (!m_vault)
        return;
    const std::string lower = TextFold::Lower(needle);
    std::vector<bool> hit(m_bits.size(), lower.empty());
    if (!lower.empty()) {
        if (passwordsShown)
            PreparePasswords();
        const bool narrowing =
            m_lastSearchKept && passwordsShown == m_lastWithPasswords && lower.find(m_lastNeedle) != std::string::npos;
        if (narrowing) {
            AddHitsAmong(m_lastHits, lower, passwordsShown, hit);
        } else {
            AddHits(m_texts, m_textStarts, TextFields, lower, hit);
            if (passwordsShown)
                AddHits(m_passwords, m_passwordStarts, 1, lower, hit);
        }
    }
    for (size_t site = 0; site < m_bits.size(); ++site) {
        if (hit[site] && !(m_bits[site] & SiteFacts::IsPlaceholder))
            m_rows.push_back(static_cast<uint32_t>(site));
    }
    // An empty needle finds every site: nothing to narrow from.
    m_lastSearchKept = !lower.empty();
    m_lastNeedle = lower;
    m_lastWithPasswords = passwordsShown;
    if (m_lastSearchKept)
        m_lastHits = m_rows;
    else
        m_lastHits.clear();
}

void SiteRows::ForgetLastSearch()
{
    m_lastSearchKept = false;
    SecureWipe(m_lastNeedle);
    m_lastNeedle.clear();
    m_lastHits.clear();
}

// Each row's key is its site's rank above its place in the list, so sorting
// the numbers is a stable sort by the column.
void SiteRows::SortByRank(const std::vector<uint32_t>& rank, int direction)
{
    std::vector<uint64_t> keys(m_rows.size());
    for (size_t i = 0; i < m_rows.size(); ++i) {
        const uint32_t place = rank[m_rows[i]];
        keys[i] = static_cast<uint64_t>(direction > 0 ? place : UINT32_MAX - place) << 32 | i;
    }
    std::sort(keys.begin(), keys.end());
    for (uint64_t& key : keys)
        key = m_rows[static_cast<uint32_t>(key)];
    std::copy(keys.begin(), keys.end(), m_rows.begin());
}

// The texts of the prepared columns are compared as their lower-cased
// UTF-8 bytes, which order as their code points. The username as shown is
// the prepared first login's username, or for a site without logins its own
// "username" (which search does not look in), folded here; the password is
// folded as it is compared.
const std::vector<uint32_t>& SiteRows::RankOf(Column column)
{
    std::vector<uint32_t>& rank = m_ranks[column];
    const size_t count = m_bits.size();
    if (rank.size() == count)
        return rank;
    std::deque<std::string> folded;
    std::vector<std::pair<std::string_view, uint32_t>> keys;
    keys.reserve(count);
    for (size_t site = 0; site < count; ++site) {
        const Account& account = m_vault->accounts[site];
        std::string_view key;
        if (column == Group)
            key = Text(site, 0);
        else if (column == Url)
            key = Text(site, 2);
        else if (column == Password)
            key = SiteFacts::Password(account);
        else if (!account.logins.empty())
            key = Text(site, 4);
        else
            key = folded.emplace_back(TextFold::Lower(SiteFacts::Username(account)));  // stays put: a deque
        keys.emplace_back(key, static_cast<uint32_t>(site));
    }
    if (column == Password) {
        std::stable_sort(keys.begin(), keys.end(),
            [](const auto& a, const auto& b) { return TextFold::Compare(a.first, b.first) < 0; });
    } else {
        std::stable_sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    }
    rank.resize(count);
    uint32_t place = 0;
    for (size_t i = 0; i < count; ++i) {
        const bool same = i > 0 &&
            (column == Password ? TextFold::Compare(keys[i].first, keys[i - 1].first) == 0
                                : keys[i].first == keys[i - 1].first);
        if (!same)
            place = static_cast<uint32_t>(i);
        rank[keys[i].second] = place;
    }
    return rank;
}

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
    if (column == Name && m_inVaultOrder)
        TakeNameOrder(direction);
    else
        SortByRank(column == Name ? m_nameRank : RankOf(column), direction);
    m_inVaultOrder = false;
}

// Rows in vault order sorted by name are the listed sites in the order of
// all sites by name, where equal names keep vault order in either
// direction: one pass over the sites, no sort.
void SiteRows::TakeNameOrder(int direction)
{
    std::vector<bool> listed(m_bits.size());
    for (const uint32_t site : m_rows)
        listed[site] = true;
    m_rows.clear();
    if (direction > 0) {
        for (const uint32_t site : m_nameOrder) {
            if (listed[site])
                m_rows.push_back(site);
        }
        return;
    }
    for (size_t end = m_nameOrder.size(); end > 0;) {
        size_t begin = end - 1;
        while (begin > 0 && m_nameRank[m_nameOrder[begin - 1]] == m_nameRank[m_nameOrder[end - 1]])
            --begin;
        for (size_t i = begin; i < end; ++i) {
            if (listed[m_nameOrder[i]])
                m_rows.push_back(m_nameOrder[i]);
        }
        end = begin;
    }
}

size_t SiteRows::RankBytes() const
{
    size_t bytes = 0;
    for (const std::vector<uint32_t>& rank : m_ranks)
        bytes += rank.capacity() * sizeof(uint32_t);
    return bytes;
}

size_t SiteRows::MemoryUsed() const
{
    return m_rows.capacity() * sizeof(uint32_t) + m_lastTouch.capacity() * sizeof(int32_t) +
        m_bits.capacity() * sizeof(uint8_t) + m_groupOf.capacity() * sizeof(uint32_t) +
        m_groupNames.capacity() * sizeof(std::string_view) + m_nameRank.capacity() * sizeof(uint32_t) + RankBytes() +
        m_textStarts.capacity() * sizeof(uint32_t) + m_passwordStarts.capacity() * sizeof(uint32_t) +
        m_texts.capacity() + m_passwords.capacity();
}
