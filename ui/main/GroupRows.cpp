#include "ui/main/GroupRows.h"

#include "ui/main/SiteFacts.h"
#include "ui/main/TextFold.h"
#include "vault/VaultData.h"

#include <map>
#include <string_view>

std::vector<GroupRow> GroupRows::Build(const VaultData& vault)
{
    std::map<std::string_view, int32_t> groups;
    int32_t favorites = 0, secureNotes = 0, generated = 0, neverAutofill = 0;
    for (const Account& site : vault.accounts) {
        favorites += SiteFacts::Flag(site, "fav");
        secureNotes += SiteFacts::Flag(site, "sn");
        generated += SiteFacts::Flag(site, "genpw");
        neverAutofill += SiteFacts::Flag(site, "never_autofill");
        ++groups[site.attributes.Get("group")];
    }
    std::vector<GroupRow> rows;
    auto add = [&rows](std::string_view name, int32_t count, bool builtIn, const char* image) {
        rows.push_back({std::string(name), count, builtIn, static_cast<int32_t>(rows.size()), image});
    };
    for (const auto& [name, count] : groups)
        add(name, count, false, "def");
    const auto sites = static_cast<int32_t>(vault.accounts.size());
    add("Search Results", sites, true, "ser");
    add("Never Autofill", neverAutofill, true, "nev");
    add("Generated Passwords", generated, true, "gen");
    add("Secure Notes", secureNotes, true, "sec");
    add("Favorites", favorites, true, "fav");
    add("All", sites, true, "all");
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
    return (a.count < b.count ? -1 : a.count > b.count ? 1 : 0) * direction;
}
