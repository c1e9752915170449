#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct Account;
struct VaultData;

// The rows of the site list: indices into the sites of one vault, with what
// grouping, sorting and search need prepared once per vault. No site is
// copied; a row costs four bytes, a site about 40 more (its facts, group,
// place in name order, last touch and where its texts start in the prepared
// search text).
class SiteRows {
public:
    // The site list's columns, in order.
    enum Column { Group, Name, Username, Password, Url, Modified, ColumnCount };

    // Takes vault as the one the rows refer to and prepares its search text.
    // The rows are empty until a group or a search is shown.
    void Reset(std::shared_ptr<const VaultData> vault);
    const std::shared_ptr<const VaultData>& Vault() const { return m_vault; }

    // Lists every site that belongs to one of the groups, in stored order,
    // each once. "All", "Favorites", "Secure Notes", "Generated Passwords",
    // "Always Autologin" and "Never Autofill" select by flag; any other name
    // by the site's "group".
    void ShowGroups(const std::vector<std::string>& names);

    // Lists the sites in whose group, name, url, notes or first login's
    // username the needle occurs, letter case aside; with passwordsShown also
    // the first login's password of a site that is not shared. An empty
    // needle lists every site. A needle that holds the last one looks only
    // among the last one's hits.
    void Search(std::string_view needle, bool passwordsShown);
    // The next search looks through every site again.
    void ForgetLastSearch();

    // Stable sort by column; direction +1 ascending, -1 descending.
    void Sort(Column column, int direction);

    size_t Count() const { return m_rows.size(); }
    const Account& Site(size_t row) const;
    // The row's site as its index in the vault.
    uint32_t SiteIndex(size_t row) const { return m_rows[row]; }
    // Moves on each time the rows are replaced (another vault, group or
    // search), not when they are only sorted.
    uint64_t Generation() const { return m_generation; }
    int32_t LastTouch(size_t row) const { return m_lastTouch[m_rows[row]]; }

    // Of every site of the vault, listed or not (site is its index in the
    // vault): its SiteFacts bits, and its "group" as an index into
    // GroupNames(), which holds each distinct "group" once.
    size_t SiteCount() const { return m_bits.size(); }
    uint8_t Bits(size_t site) const { return m_bits[site]; }
    uint32_t GroupOf(size_t site) const { return m_groupOf[site]; }
    const std::vector<std::string_view>& GroupNames() const { return m_groupNames; }

    // Bytes held beyond the vault: all, and the prepared search texts alone.
    size_t MemoryUsed() const;
    size_t SearchTextBytes() const { return m_texts.capacity() + m_passwords.capacity(); }

private:
    void Prepare();
    // Each site's facts and group.
    void PrepareFacts();
    // Room in texts for the lower-cased texts of the sites [from, to).
    void ReserveTexts(size_t from, size_t to, std::string& texts) const;
    // The lower-cased texts search and sorting look at, of the sites
    // [from, to), appended to texts with where each starts (counted from
    // the start of texts) appended to starts, and the end of the last.
    void FoldTexts(size_t from, size_t to, std::string& texts, std::vector<uint32_t>& starts) const;
    // Takes the texts of the sites from m_textStarts' last site on (folded
    // into texts of their own), after those already there.
    void AppendTexts(const std::string& texts, const std::vector<uint32_t>& starts);
    void RankNames(bool parallel);
    // Each site's place in the column's order (shared by equal texts), made
    // the first time the column is sorted.
    const std::vector<uint32_t>& RankOf(Column column);
    // Stable sort of the rows by rank.
    void SortByRank(const std::vector<uint32_t>& rank, int direction);
    void TakeNameOrder(int direction);
    size_t RankBytes() const;
    void PreparePasswords();
    std::string_view Text(size_t site, size_t field) const;
    // Marks every site whose text in haystack (split at starts) holds needle.
    // Marks every site among candidates whose texts hold needle.
    void AddHitsAmong(const std::vector<uint32_t>& candidates, const std::string& needle, bool passwords,
        std::vector<bool>& hit) const;
    static void AddHits(const std::string& haystack, const std::vector<uint32_t>& starts, size_t fieldsPerSite,
        const std::string& needle, std::vector<bool>& hit);

    // The prepared texts of a site: group, name, url, notes, and the first
    // login's username (what search looks in).
    static constexpr size_t TextFields = 5;
    static constexpr size_t NameField = 1;
    // Below this many sites a second thread for the preparation costs more
    // than it saves.
    static constexpr size_t ParallelMinimumSites = 4096;
    static std::array<std::string_view, TextFields> TextsOf(const Account& site);

    std::shared_ptr<const VaultData> m_vault;
    std::vector<uint32_t> m_rows;
    uint64_t m_generation = 0;
    std::vector<int32_t> m_lastTouch;
    std::vector<uint8_t> m_bits;
    std::vector<uint32_t> m_groupOf;
    std::vector<std::string_view> m_groupNames;
    // Each site's place among the sites ordered by name, letter case aside;
    // sites with the same name share it. Every refill sorts by name, which
    // this turns into a sort of integers.
    std::vector<uint32_t> m_nameRank;
    // The sites by name, equal names in vault order.
    std::vector<uint32_t> m_nameOrder;
    // The rows are in vault order (just listed, not yet sorted).
    bool m_inVaultOrder = false;
    // The same for the other text columns, made when first sorted by; a
    // sort of the rows is then a sort of integers.
    std::array<std::vector<uint32_t>, ColumnCount> m_ranks;
    // The lower-cased group, name, url, notes and username of every site,
    // each text ended by a NUL byte, which no needle holds; field k of site i
    // starts at m_textStarts[i * TextFields + k]. The sort compares them too.
    // The passwords the same way, prepared the first time a search includes
    // them.
    std::string m_texts;
    std::vector<uint32_t> m_textStarts;
    std::string m_passwords;
    std::vector<uint32_t> m_passwordStarts;
    bool m_passwordsPrepared = false;
    // The last search: its needle (lower-cased), whether it looked in the
    // passwords, and the sites it found in vault order.
    std::string m_lastNeedle;
    bool m_lastWithPasswords = false;
    std::vector<uint32_t> m_lastHits;
    bool m_lastSearchKept = false;
};
