#pragma once

#include <cstdint>
#include <string>
#include <vector>

class SiteRows;

// One row of the group list.
struct GroupRow {
    std::string name;  // UTF-8
    int32_t count = 0;
    bool builtIn = false;
    // The row's index when it was inserted: the built-in groups keep this
    // order in either sort direction.
    int32_t order = 0;
    // The image name ("def" for the vault's groups).
    std::string image;
};

// The rows of the group list for one vault, and their order.
class GroupRows {
public:
    // The group list's columns, in order.
    enum Column { Name, Total };

    // The vault's groups in name order (exact byte comparison), then the
    // built-in groups: Search Results, Never Autofill, Generated Passwords,
    // Secure Notes, Favorites, All. order is each row's index. The counts
    // take in every site of the vault, placeholders too.
    static std::vector<GroupRow> Build(const SiteRows& sites);
    // The number of distinct group names among the vault's sites.
    static int DistinctGroups(const std::vector<GroupRow>& rows);
    // Built-in groups first, in reverse insertion order whatever the
    // direction; the others by column, times direction (+1 or -1).
    static int Compare(const GroupRow& a, const GroupRow& b, Column column, int direction);
};
