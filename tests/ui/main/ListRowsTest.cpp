/*
 * Tests the list logic behind the main window: lower-casing and case-blind comparison of text,
 * facts derived from a site's attributes or first login, the group list with its built-in groups,
 * and the site list's group filter, search and sort. VaultBuilder assembles a VaultData by hand
 * and hands it over as a shared const vault. Site rows are always Reset to a vault before
 * ShowGroups, Search or Sort is called, and group rows are built from such a SiteRows. Sorts are
 * applied one after another on the same rows, so each case's expected order can depend on the
 * order the previous sort left.
 */
#include "ui/main/GroupRows.h"
#include "ui/main/SiteFacts.h"
#include "ui/main/SiteRows.h"
#include "ui/main/TextFold.h"
#include "vault/VaultData.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using Attributes = std::vector<std::pair<std::string, std::string>>;

// A vault built by hand: each site's attributes, and optionally a first login.
class VaultBuilder {
public:
    // Every name and value is passed through the vault's Store before it is set. Each call appends
    // exactly one Account, and adds one Login only when login entries are given.
    VaultBuilder& Site(const Attributes& attributes, const Attributes& login = {})
    {
        Account site;
        for (const auto& [name, value] : attributes)
            site.attributes.Set(m_vault->Store(name), m_vault->Store(value));
        // An empty login list leaves the site with no logins, so the site facts have to come from
        // its own attributes.
        if (!login.empty()) {
            Login first;
            for (const auto& [name, value] : login)
                first.attributes.Set(m_vault->Store(name), m_vault->Store(value));
            site.logins.push_back(std::move(first));
        }
        m_vault->accounts.push_back(std::move(site));
        return *this;
    }
    // Moving the pointer out leaves m_vault empty, so Done ends the builder's use.
    std::shared_ptr<const VaultData> Done() { return std::move(m_vault); }

private:
    std::shared_ptr<VaultData> m_vault = std::make_shared<VaultData>();
};

// Group rows are built from a SiteRows reset to the vault, not from the vault directly.
std::vector<GroupRow> BuildGroups(std::shared_ptr<const VaultData> vault)
{
    SiteRows sites;
    sites.Reset(std::move(vault));
    return GroupRows::Build(sites);
}

// Reads the visible rows in their current order, through Count and Site, and keeps only each
// site's "name" attribute.
std::vector<std::string> Names(const SiteRows& rows)
{
    std::vector<std::string> names;
    for (size_t i = 0; i < rows.Count(); ++i)
        names.emplace_back(rows.Site(i).attributes.Get("name"));
    return names;
}

// A sort by column and direction, and the names it must leave in order.
struct SortCase {
    SiteRows::Column column;
    // 1 sorts ascending and -1 descending in every case below.
    int direction;
    std::vector<std::string> names;
};

// Applied in order: each sort starts from the order the one before left.
void ExpectSortOrders(SiteRows& rows, const std::vector<SortCase>& cases)
{
    // Rows are not reset between cases, so ties keep whatever order the previous sort left.
    for (const SortCase& c : cases) {
        rows.Sort(c.column, c.direction);
        EXPECT_EQ(Names(rows), c.names) << c.column << " " << c.direction;
    }
}

TEST(TextFoldTest, LowerCasesEveryScriptWhateverTheLocale)
{
    // The characters just outside A to Z ("@", "[", "`", "{") must stay unchanged, the "bad" byte
    // must pass through untouched, and an empty text stays empty.
    const std::pair<const char*, const char*> cases[] = {
        {"MAIL Box", "mail box"},
        {"ÑANDÚ", "ñandú"},
        {"ПОДПИСКИ", "подписки"},
        {"ΣΟΦΊΑ", "σοφία"},
        {"日本", "日本"},
        {"bad \xff byte", "bad \xff byte"},
        {"@AZ[`az{ ABCDEFGHIJKLMNOPQRSTUVWXYZ ÑANDÚ 0123456789",
            "@az[`az{ abcdefghijklmnopqrstuvwxyz ñandú 0123456789"},
        {"ȺȺ grows", "ⱥⱥ grows"},
        {"", ""},
    };
    for (const auto& [text, lower] : cases)
        EXPECT_EQ(TextFold::Lower(text), lower) << text;
}

TEST(TextFoldTest, ComparesLetterCaseAsideShorterPrefixFirst)
{
    struct Case {
        const char* a;
        const char* b;
        int sign;
    };
    // "Bank" before "bank2" shows that a shorter prefix sorts first, and "Ñandú" after "nandu"
    // shows that accents are not stripped.
    const Case cases[] = {
        {"bank", "BANK", 0},
        {"Bank", "bank2", -1},
        {"Ñandú", "nandu", 1},
        {"подписки", "ПОДПИСКИ", 0},
        {"apple", "Banana", -1},
        {"", "a", -1},
        {"z", "", 1},
    };
    for (const Case& c : cases) {
        const int result = TextFold::Compare(c.a, c.b);
        // (result > 0) - (result < 0) maps any int to -1, 0 or 1, so only the sign of Compare is
        // checked.
        EXPECT_EQ((result > 0) - (result < 0), c.sign) << c.a << " / " << c.b;
    }
}

TEST(SiteFactsTest, DerivedValues)
{
    auto vault = VaultBuilder()
                     .Site({{"username", "attr-user"}, {"password", "attr-pw"}, {"last_touch", "1700000000x"},
                         {"sharedfromaid", "0"}, {"pwprotect", "0"}, {"fav", "1"}})
                     .Site({{"username", "attr-user"}, {"last_touch", "never"}, {"sharedfromaid", "77"},
                               {"pwprotect", ""}, {"fav", "true"}},
                         {{"u", "login-user"}, {"p", "login-pw"}})
                     .Done();
    const Account& plain = vault->accounts[0];
    const Account& shared = vault->accounts[1];
    // The plain site has no login, so its username and password come from its "username" and
    // "password" attributes. The shared site has a first login, whose "u" and "p" win over the
    // same attributes.
    EXPECT_EQ(SiteFacts::Username(plain), "attr-user");
    EXPECT_EQ(SiteFacts::Password(plain), "attr-pw");
    EXPECT_EQ(SiteFacts::Username(shared), "login-user");
    EXPECT_EQ(SiteFacts::Password(shared), "login-pw");
    // sharedfromaid "0" is expected to count as not shared and "77" as shared.
    EXPECT_FALSE(SiteFacts::Shared(plain));
    EXPECT_TRUE(SiteFacts::Shared(shared));
    EXPECT_FALSE(SiteFacts::Protected(plain));
    EXPECT_TRUE(SiteFacts::Protected(shared));
    // "1" sets the flag but "true" does not.
    EXPECT_TRUE(SiteFacts::Flag(plain, "fav"));
    EXPECT_FALSE(SiteFacts::Flag(shared, "fav"));
    // "1700000000x" is expected to read as 1700000000 despite the trailing letter, and "never"
    // gives 0.
    EXPECT_EQ(SiteFacts::LastTouch(plain), 1700000000);
    EXPECT_EQ(SiteFacts::LastTouch(shared), 0);
}

TEST(GroupRowsTest, VaultGroupsThenBuiltInsWithCounts)
{
    auto vault = VaultBuilder()
                     .Site({{"group", "Work"}, {"fav", "1"}})
                     .Site({{"group", "Favorites"}, {"sn", "1"}, {"genpw", "1"}})
                     .Site({{"group", "Work"}, {"never_autofill", "1"}, {"fav", "1"}})
                     .Done();
    const std::vector<GroupRow> rows = BuildGroups(vault);
    std::vector<std::pair<std::string, int>> seen;
    for (const GroupRow& row : rows)
        seen.emplace_back(row.name, row.count);
    // Vault groups come first (Favorites, then Work), then the built-ins. Search Results and All
    // count all 3 sites, the built-in Favorites counts the 2 sites with fav "1", and each of the
    // other built-ins counts its one flagged site. The vault group named "Favorites" is a row of
    // its own, separate from the built-in one.
    EXPECT_EQ(seen,
        (std::vector<std::pair<std::string, int>>{{"Favorites", 1}, {"Work", 2}, {"Search Results", 3},
            {"Never Autofill", 1}, {"Generated Passwords", 1}, {"Secure Notes", 1}, {"Favorites", 2}, {"All", 3}}));
    // Only the two vault groups are counted, not the built-ins.
    EXPECT_EQ(GroupRows::DistinctGroups(rows), 2);
}

TEST(GroupRowsTest, BuiltInsStayOnTopInTheirOrderInBothDirections)
{
    auto vault = VaultBuilder()
                     .Site({{"group", "beta"}})
                     .Site({{"group", "Alpha"}})
                     .Site({{"group", "Alpha"}})
                     .Site({{"group", "gamma"}})
                     .Done();
    const std::vector<std::string> builtIns = {
        "All", "Favorites", "Secure Notes", "Generated Passwords", "Never Autofill", "Search Results"};
    struct Case {
        GroupRows::Column column;
        int direction;
        std::vector<std::string> vaultGroups;
    };
    // In the Total case Alpha has 2 sites, while beta and gamma tie at 1 each and keep beta first.
    const Case cases[] = {
        {GroupRows::Name, 1, {"Alpha", "beta", "gamma"}},
        {GroupRows::Name, -1, {"gamma", "beta", "Alpha"}},
        {GroupRows::Total, -1, {"Alpha", "beta", "gamma"}},
    };
    for (const Case& c : cases) {
        std::vector<GroupRow> rows = BuildGroups(vault);
        // stable_sort keeps the Build order for rows that Compare reports as equal.
        std::stable_sort(rows.begin(), rows.end(),
            [&](const GroupRow& a, const GroupRow& b) { return GroupRows::Compare(a, b, c.column, c.direction) < 0; });
        std::vector<std::string> names;
        for (const GroupRow& row : rows)
            names.push_back(row.name);
        std::vector<std::string> expected = builtIns;
        expected.insert(expected.end(), c.vaultGroups.begin(), c.vaultGroups.end());
        // The six built-ins lead in the same fixed order even when sorting descending, and only
        // the vault groups move.
        EXPECT_EQ(names, expected) << c.column << " " << c.direction;
    }
}

TEST(SiteRowsTest, GroupsListEachSiteOnceSkippingPlaceholders)
{
    SiteRows rows;
    rows.Reset(VaultBuilder()
                   .Site({{"name", "a"}, {"group", "Work"}, {"fav", "1"}})
                   .Site({{"name", "b"}, {"group", "Always Autologin"}})
                   .Site({{"name", "c"}, {"group", "Home"}, {"autologin", "1"}})
                   .Site({{"name", "folder"}, {"group", "Work"}, {"url", "http://group"}})
                   .Site({{"name", "e"}, {"group", "Favorites"}})
                   .Done());
    struct Case {
        std::vector<std::string> groups;
        std::vector<std::string> names;
    };
    const Case cases[] = {
        {{"All"}, {"a", "b", "c", "e"}},
        {{"Work", "Favorites"}, {"a"}},
        {{"Always Autologin"}, {"c"}},
        {{"Home", "Work", "All"}, {"a", "b", "c", "e"}},
        {{"work"}, {}},
    };
    for (const Case& c : cases) {
        rows.ShowGroups(c.groups);
        EXPECT_EQ(Names(rows), c.names) << c.groups.front();
    }
}

TEST(SiteRowsTest, SearchByFieldAndLetterCase)
{
    SiteRows rows;
    rows.Reset(VaultBuilder()
                   .Site({{"name", "Ñandú Mail"}, {"group", "Birds"}}, {{"u", "x"}, {"p", "Hunter2"}})
                   .Site({{"name", "Forum"}, {"group", "ПОДПИСКИ"}, {"url", "https://forum.example"}})
                   .Site({{"name", "Notes"}, {"extra", "line one\nMAILBOX two"}})
                   .Site({{"name", "Attr only"}, {"username", "hidden-user"}, {"password", "hunter2"}})
                   .Site({{"name", "Shared"}, {"sharedfromaid", "5"}}, {{"u", "mailer"}, {"p", "hunter2"}})
                   .Done());
    struct Case {
        const char* needle;
        bool passwordsShown;
        std::vector<std::string> names;
    };
    // "MAIL" finds Notes through its extra text and Shared through its login username.
    // Attribute-only usernames and passwords are never searched. Passwords match only when shown,
    // and not on the shared site, so "hunter" with passwords shown finds just Ñandú Mail. A needle
    // with a newline matches across lines of the extra text. An empty needle lists every site,
    // while blanks are not trimmed and find nothing.
    const Case cases[] = {
        {"MAIL", false, {"Ñandú Mail", "Notes", "Shared"}},
        {"ñANDÚ", false, {"Ñandú Mail"}},
        {"подписки", false, {"Forum"}},
        {"forum.EXAMPLE", false, {"Forum"}},
        {"hidden-user", false, {}},
        {"hunter", false, {}},
        {"hunter", true, {"Ñandú Mail"}},
        {"one\nmail", false, {"Notes"}},
        {"", false, {"Ñandú Mail", "Forum", "Notes", "Attr only", "Shared"}},
        {"  ", false, {}},
    };
    for (const Case& c : cases) {
        rows.Search(c.needle, c.passwordsShown);
        EXPECT_EQ(Names(rows), c.names) << c.needle;
    }
}

// Typing on looks only among the last search's hits: each search of a run
// of keystrokes finds what a search of the same text from scratch finds.
TEST(SiteRowsTest, ASearchTypedOnFindsWhatASearchFromScratchFinds)
{
    const auto vault = VaultBuilder()
                           .Site({{"name", "Mail"}, {"group", "Post"}}, {{"u", "ma"}, {"p", "pw-mail"}})
                           .Site({{"name", "Ma"}, {"url", "il.example"}})
                           .Site({{"name", "Email box"}, {"extra", "max"}})
                           .Site({{"name", "Shared"}, {"sharedfromaid", "5"}}, {{"u", "x"}, {"p", "pw-mail"}})
                           .Site({{"name", "Other"}}, {{"u", "y"}, {"p", "pw-other"}})
                           .Done();
    SiteRows typed;
    typed.Reset(vault);
    // The run includes needles that do not extend the one before ("ail" after "mail", "pw-" after
    // "pw-m") and switches of passwordsShown. For these, narrowing the previous hits could miss
    // sites that a fresh search finds.
    const std::pair<const char*, bool> keystrokes[] = {{"m", false}, {"ma", false}, {"mai", false}, {"mail", false},
        {"ail", false}, {"email", false}, {"x", false}, {"ax", false}, {"p", false}, {"pw", true}, {"pw-", true},
        {"pw-m", false}, {"pw-", true}, {"pw-o", true}, {"", false}, {"o", false}};
    for (const auto& [needle, passwordsShown] : keystrokes) {
        // A new SiteRows for each keystroke gives the from-scratch result to compare against.
        SiteRows fresh;
        fresh.Reset(vault);
        fresh.Search(needle, passwordsShown);
        typed.Search(needle, passwordsShown);
        EXPECT_EQ(Names(typed), Names(fresh)) << needle << (passwordsShown ? " with passwords" : "");
    }
}

TEST(SiteRowsTest, SortsByEachColumnInBothDirections)
{
    SiteRows rows;
    rows.Reset(VaultBuilder()
                   .Site({{"name", "beta"}, {"url", "https://z"}, {"last_touch", "200"}}, {{"u", "Zed"}, {"p", "1"}})
                   .Site({{"name", "Alpha"}, {"url", "https://a"}, {"last_touch", "0"}}, {{"u", "amy"}, {"p", "3"}})
                   .Site({{"name", "Ñu"}, {"url", "https://m"}, {"last_touch", "junk"}}, {{"u", "Ned"}, {"p", "2"}})
                   .Done());
    rows.ShowGroups({"All"});
    // Modified reads "junk" as 0, so ascending gives Alpha (0), Ñu (0), beta (200). Descending
    // puts beta first and then keeps Alpha before Ñu, the order the previous sort left for the
    // tie.
    ExpectSortOrders(rows,
        {
            {SiteRows::Name, 1, {"Alpha", "beta", "Ñu"}},
            {SiteRows::Name, -1, {"Ñu", "beta", "Alpha"}},
            {SiteRows::Username, 1, {"Alpha", "Ñu", "beta"}},
            {SiteRows::Password, -1, {"Alpha", "Ñu", "beta"}},
            {SiteRows::Url, 1, {"Alpha", "Ñu", "beta"}},
            {SiteRows::Modified, 1, {"Alpha", "Ñu", "beta"}},
            {SiteRows::Modified, -1, {"beta", "Alpha", "Ñu"}},
        });
}

// A site without logins shows its own "username"; the column sorts on what
// it shows.
TEST(SiteRowsTest, UsernameSortsOnTheUsernameAsShown)
{
    SiteRows rows;
    rows.Reset(VaultBuilder()
                   .Site({{"name", "without login"}, {"username", "Zoe"}})
                   .Site({{"name", "amy's"}}, {{"u", "amy"}})
                   .Site({{"name", "ned's"}, {"username", "aaron"}}, {{"u", "Ned"}})
                   .Done());
    rows.ShowGroups({"All"});
    // ned's has the attribute "aaron" but sorts as its login's "Ned", so ascending gives amy, Ned,
    // Zoe.
    ExpectSortOrders(rows,
        {
            {SiteRows::Username, 1, {"amy's", "ned's", "without login"}},
            {SiteRows::Username, -1, {"without login", "ned's", "amy's"}},
        });
}

TEST(SiteRowsTest, NameSortIsStableAndComparesWholeNames)
{
    SiteRows rows;
    rows.Reset(VaultBuilder()
                   .Site({{"name", "Account number 2"}, {"url", "https://b"}})
                   .Site({{"name", "BANK"}, {"url", "https://c"}})
                   .Site({{"name", "Account number 10"}, {"url", "https://a"}})
                   .Site({{"name", "bank"}, {"url", "https://a"}})
                   .Done());
    rows.ShowGroups({"All"});
    // Names compare character by character, so "10" sorts before "2". BANK and bank are equal:
    // they keep vault order at first, and after the Url sort puts bank first, the next Name sort
    // keeps bank before BANK.
    ExpectSortOrders(rows,
        {
            {SiteRows::Name, 1, {"Account number 10", "Account number 2", "BANK", "bank"}},
            {SiteRows::Name, -1, {"BANK", "bank", "Account number 2", "Account number 10"}},
            {SiteRows::Url, 1, {"bank", "Account number 10", "Account number 2", "BANK"}},
            {SiteRows::Name, 1, {"Account number 10", "Account number 2", "bank", "BANK"}},
        });
}

// Enough sites that the facts, the search text and the order by name are
// prepared on two threads, each taking half the sites: each site keeps its
// own texts, group and flags, texts that change length when lower-cased
// move the later ones, and equal names on both sides of the middle keep vault order.
TEST(SiteRowsTest, ALargeVaultIsPreparedSiteBySite)
{
    const size_t count = 6000;
    const size_t middle = count / 2;
    // Each dotted capital I becomes one byte lower-cased instead of two.
    const std::string shrinking = "\xC4\xB0\xC4\xB0\xC4\xB0";
    VaultBuilder builder;
    for (size_t i = 0; i < count; ++i) {
        // Numbers count down, so "Site 0" is the last site in the vault but must sort first by
        // name.
        const std::string number = std::to_string(count - 1 - i);
        // The twins sit at 7, 2999, 3000 and 5998, on both sides of the middle and near the ends.
        const bool twin = i == 7 || i == middle - 1 || i == middle || i == count - 2;
        std::string name = twin ? "Twin" : "Site " + number;
        // Every hundredth site, 60 in all, gets the suffix, and the search for it at the end must
        // find all 60.
        if (i % 100 == 1)
            name += shrinking;
        // Sites where i % 3 == 0 give 2000 in "Third", and even sites give 3000 favourites. "aid"
        // records the vault index so the twins' order can be checked.
        builder.Site({{"name", name}, {"group", i % 3 == 0 ? "Third" : "Rest"}, {"fav", i % 2 == 0 ? "1" : "0"},
                         {"aid", std::to_string(i)}},
            {{"u", "User" + number}});
    }
    SiteRows rows;
    rows.Reset(builder.Done());
    rows.ShowGroups({"Third"});
    EXPECT_EQ(rows.Count(), count / 3);
    rows.ShowGroups({"Favorites"});
    EXPECT_EQ(rows.Count(), count / 2);
    // The chosen sites are both ends and one on each side of the middle. Each user number appears
    // in one login only, so SiteIndex must map the single hit back to that vault position.
    for (const size_t site : {size_t(0), middle - 2, middle + 1, count - 1}) {
        const std::string number = std::to_string(count - 1 - site);
        rows.Search("USER" + number, false);
        ASSERT_EQ(rows.Count(), 1u) << site;
        EXPECT_EQ(rows.SiteIndex(0), site);
    }
    rows.Search("SITE 1234", false);
    EXPECT_EQ(Names(rows), std::vector<std::string>{"Site 1234"});
    // Matching all 60 suffixed names checks that the search text lined up for each site whose
    // lowered text got shorter.
    rows.Search(shrinking, false);
    EXPECT_EQ(rows.Count(), count / 100);

    rows.ShowGroups({"All"});
    rows.Sort(SiteRows::Name, 1);
    ASSERT_EQ(rows.Count(), count);
    EXPECT_EQ(rows.Site(0).attributes.Get("name"), "Site 0");
    std::vector<std::string> twins;
    for (size_t row = 0; row < count; ++row) {
        if (rows.Site(row).attributes.Get("name") == "Twin")
            twins.emplace_back(rows.Site(row).attributes.Get("aid"));
    }
    const std::vector<std::string> vaultOrder{
        "7", std::to_string(middle - 1), std::to_string(middle), std::to_string(count - 2)};
    EXPECT_EQ(twins, vaultOrder);
    // "Twin" sorts after every "Site" name, so the last row is the last twin in vault order.
    EXPECT_EQ(rows.Site(count - 1).attributes.Get("name"), "Twin");
}

}  // namespace
