#include "vault/VaultData.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <vector>

namespace {

void ExpectSame(const AttributeMap& map, const std::map<wxString, wxString>& oracle)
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
// like an ordered map given the same operations.
TEST(AttributeMapTest, BehavesLikeAnOrderedMap)
{
    const std::vector<wxString> names = {wxS("url"),  wxS("u"),     wxS("name"), wxS("group"), wxS("a"),
                                         wxS("zz"),   wxS("näme"),  wxS("Name"), wxS(""),      wxS("sn"),
                                         wxS("url2"), wxS("日本"), wxS("p")};
    std::mt19937 random(7);
    for (int round = 0; round < 50; ++round) {
        AttributeMap map;
        std::map<wxString, wxString> oracle;
        for (int step = 0; step < 40; ++step) {
            const wxString& name = names[random() % names.size()];
            const wxString value = wxString::Format(wxS("v%d"), step);
            switch (random() % 4) {
            case 0:
                map[name] = value;
                oracle[name] = value;
                break;
            case 1:
                map.insert_or_assign(name, value);
                oracle[name] = value;
                break;
            case 2: {
                wxString n = name;
                wxString v = value;
                map.Take(n, v);
                EXPECT_TRUE(n.empty() && v.empty());
                oracle[name] = value;
                break;
            }
            default:
                EXPECT_EQ(map.erase(name), oracle.erase(name));
            }
        }
        ExpectSame(map, oracle);
        EXPECT_EQ(map.Get(wxS("absent")), wxString());
        EXPECT_FALSE(map.Has(wxS("absent")));
    }
}

}  // namespace
