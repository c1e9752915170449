/*
 * Builds the group list's rows from SiteRows: one row per vault group with its site count, then
 * six built-in rows counted from each site's fact bits. Compare orders the rows for SortItems,
 * with built-ins first in a fixed order and then the vault groups by name or by count.
 */
#include "ui/main/GroupRows.h"

#include "ui/main/SiteFacts.h"
#include "ui/main/SiteRows.h"
#include "ui/main/TextFold.h"

#include <algorithm>
#include <string_view>

std::vector<GroupRow> GroupRows::Build(const SiteRows& sites)
{
    const std::vector<std::string_view>& names = sites.GroupNames();
    std::vector<int32_t> counts(names.size());
    int32_t favorites = 0, secureNotes = 0, generated = 0, neverAutofill = 0;
    for (size_t site = 0; site < sites.SiteCount(); ++site) {
        const uint8_t bits = sites.Bits(site);
        favorites += (bits & SiteFacts::Favorite) != 0;
        secureNotes += (bits & SiteFacts::SecureNote) != 0;
        generated += (bits & SiteFacts::GeneratedPassword) != 0;
        neverAutofill += (bits & SiteFacts::NeverAutofill) != 0;
        // GroupOf gives the site's index into names, so each site adds to exactly one group's
        // count.
        ++counts[sites.GroupOf(site)];
    }
    std::vector<uint32_t> order(names.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = static_cast<uint32_t>(i);
    // Groups are added in byte order of their names, which fixes each row's order value.
    std::sort(order.begin(), order.end(), [&names](uint32_t a, uint32_t b) { return names[a] < names[b]; });
    std::vector<GroupRow> rows;
    rows.reserve(names.size() + 6);
    auto add = [&rows](std::string_view name, int32_t count, bool builtIn, const char* image) {
        // order is the row's position, so the six built-ins get names.size() through names.size()
        // + 5.
        rows.push_back({std::string(name), count, builtIn, static_cast<int32_t>(rows.size()), image});
    };
    for (const uint32_t group : order)
        add(names[group], counts[group], false, "def");
    const auto all = static_cast<int32_t>(sites.SiteCount());
    // Search Results and All both carry the count of every site.
    add("Search Results", all, true, "ser");
    add("Never Autofill", neverAutofill, true, "nev");
    add("Generated Passwords", generated, true, "gen");
    add("Secure Notes", secureNotes, true, "sec");
    add("Favorites", favorites, true, "fav");
    add("All", all, true, "all");
    return rows;
}

int GroupRows::DistinctGroups(const std::vector<GroupRow>& rows)
{
    int count = 0;
    for (const GroupRow& row : rows)
        count += !row.builtIn;
    return count;
}

int GroupRows::Compare(const GroupRow& a, const GroupRow& b, Column column, int direction)
{
    if (a.builtIn && b.builtIn)
        return a.order == b.order ? 0 : a.order > b.order ? -1 : 1;
    if (a.builtIn != b.builtIn)
        return a.builtIn ? -1 : 1;
    if (column == Name)
        return TextFold::Compare(a.name, b.name) * direction;
    // Counts compare as numbers and direction -1 reverses the result: 5 against 2 gives 1, then
    // -1.
    return (a.count < b.count ? -1 : a.count > b.count ? 1 : 0) * direction;
}
