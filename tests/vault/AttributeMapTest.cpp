#include "vault/VaultData.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

void ExpectSame(const AttributeMap& map, const std::map<std::string, std::string>& oracle)
{
    ASSERT_EQ(map.size(), oracle.size());
    auto expected = oracle.begin();
    for (const auto& entry : map) {
        EXPECT_EQ(entry.first, expected->first);
        EXPECT_EQ(entry.second, expected->second);
        ++expected;
    }
    for (const auto& entry : oracle) {
        EXPECT_TRUE(map.Has(entry.first));
        EXPECT_EQ(map.Get(entry.first), entry.second);
    }
}

// Every way of storing keeps the entries sorted, unique and findable, exactly
// like an ordered map given the same operations; the order is that of the
// characters, multi-byte ones included.
TEST(AttributeMapTest, BehavesLikeAnOrderedMap)
{
    const std::vector<std::string> names = {"url", "u", "name", "group", "a", "zz", "n\xc3\xa4me", "Name", "", "sn",
        "url2", "\xe6\x97\xa5\xe6\x9c\xac", "p"};
    std::mt19937 random(7);
    for (int round = 0; round < 50; ++round) {
        VaultData vault;
        AttributeMap& map = vault.attributes;
        // Half the maps start with a little room in the vault's tables and
        // outgrow it.
        if (round % 2 == 1)
            map.reserve(2, &vault.tables);
        std::map<std::string, std::string> oracle;
        for (int step = 0; step < 40; ++step) {
            const std::string& name = names[random() % names.size()];
            const std::string value = "v" + std::to_string(step);
            switch (random() % 3) {
            case 0:
                map.Set(name, vault.Store(value));
                oracle[name] = value;
                break;
            case 1:
                map.Slot(name).SetValue(vault.Store(value));
                oracle[name] = value;
                break;
            default:
                EXPECT_EQ(map.erase(name), oracle.erase(name));
            }
        }
        ExpectSame(map, oracle);
        EXPECT_EQ(map.Get("absent"), "");
        EXPECT_FALSE(map.Has("absent"));

        // A copy stands on its own; a move takes the entries along.
        AttributeMap copy = map;
        copy.Set("zzz", "only in the copy");
        ExpectSame(map, oracle);
        EXPECT_NE(copy, map);
        copy.erase("zzz");
        EXPECT_EQ(copy, map);
        AttributeMap moved = std::move(copy);
        ExpectSame(moved, oracle);
        EXPECT_TRUE(copy.empty());
        copy = map;
        ExpectSame(copy, oracle);
    }
}

// A moved vault keeps every text in place: the views stay valid.
TEST(AttributeMapTest, MovedVaultKeepsItsTexts)
{
    VaultData vault;
    Account account;
    account.attributes.Set("name", vault.Store("Caf\xc3\xa9 M\xc3\xbcller"));
    account.attributes.Set("extra", vault.Store(std::string(100000, 'x')));
    vault.accounts.push_back(std::move(account));

    const VaultData moved(std::move(vault));
    EXPECT_EQ(moved.accounts.at(0).attributes.Get("name"), "Caf\xc3\xa9 M\xc3\xbcller");
    EXPECT_EQ(moved.accounts.at(0).attributes.Get("extra"), std::string(100000, 'x'));
    EXPECT_EQ(ToWxString(moved.accounts.at(0).attributes.Get("name")), wxString::FromUTF8("Caf\xc3\xa9 M\xc3\xbcller"));
}

// A moved vault's maps grow in the tables that moved with them: the vault
// left behind (here still alive, and empty) gets nothing.
TEST(AttributeMapTest, MovedVaultGrowsInTheTablesItTookAlong)
{
    VaultData vault;
    Account account;
    account.attributes.reserve(1, &vault.tables);
    account.attributes.Set("name", "Bank");
    vault.accounts.push_back(std::move(account));
    vault.attributes.reserve(1, &vault.tables);
    vault.attributes.Set("accts_version", "7");

    VaultData moved(std::move(vault));
    VaultData assigned;
    assigned = std::move(moved);
    // Beyond the room reserved: the maps take more from their tables.
    for (const char* name : {"url", "username", "zz"})
        assigned.accounts.at(0).attributes.Set(name, "x");
    assigned.attributes.Set("updated", "1");
    EXPECT_EQ(vault.tables.Capacity(), 0u);
    EXPECT_EQ(moved.tables.Capacity(), 0u);
    EXPECT_EQ(assigned.accounts.at(0).attributes.Get("name"), "Bank");
    EXPECT_EQ(assigned.accounts.at(0).attributes.size(), 4u);
    EXPECT_EQ(assigned.attributes.Get("accts_version"), "7");
    EXPECT_GT(assigned.tables.Capacity(), 0u);
}

}  // namespace
