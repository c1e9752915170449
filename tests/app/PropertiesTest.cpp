/*
 * Checks the Properties store. String and long values are kept apart per key, and a present empty
 * string counts as a value. Missing values give defaults and report an error only when NO_DEFAULT
 * is passed. Wipe removes a key's string and byte values while advancing Version.
 */
#include "app/Properties.h"

#include "tests/support/DiagnosticsFixture.h"

namespace {

class PropertiesTest : public DiagnosticsFixture {
protected:
    Properties properties;
};

}  // namespace

TEST_F(PropertiesTest, PresentValuesAreReturnedEvenWhenEmpty)
{
    properties.SetString(wxS("emailtemp"), wxString());
    properties.SetString(wxS("email"), wxS("first"));
    properties.SetString(wxS("email"), wxString::FromUTF8("sécond"));
    properties.SetLong(wxS("trackingruns"), -7);

    EXPECT_TRUE(properties.HasString(wxS("emailtemp")));
    EXPECT_EQ(wxString(), properties.GetString(wxS("emailtemp"), NO_DEFAULT));
    EXPECT_EQ(wxString::FromUTF8("sécond"), properties.GetString(wxS("email"), wxS("default")));
    EXPECT_TRUE(properties.HasLong(wxS("trackingruns")));
    EXPECT_EQ(-7, properties.GetLong(wxS("trackingruns")));
    // A key set as a string is not seen as a long, and the next line checks the reverse.
    EXPECT_FALSE(properties.HasLong(wxS("email")));
    EXPECT_FALSE(properties.HasString(wxS("trackingruns")));
    EXPECT_TRUE(Collected().empty());
}

TEST_F(PropertiesTest, MissingValuesGiveDefaultsAndReportOnlyWhenAskedTo)
{
    EXPECT_EQ(wxS("unknown"), properties.GetString(wxS("server_username"), wxS("unknown")));
    EXPECT_TRUE(Collected().empty());

    EXPECT_EQ(wxString(), properties.GetString(wxS("keyhex"), NO_DEFAULT));
    // GetLong of a missing key reports through the string lookup, so its message names GetString.
    EXPECT_EQ(0, properties.GetLong(wxS("trackingruns")));
    const std::vector<std::string> expected = {
        "_TSMSG_error_TSMSG_Missing property GetString(keyhex)_TSMSG_",
        "_TSMSG_error_TSMSG_Missing property GetString(trackingruns)_TSMSG_",
    };
    EXPECT_EQ(expected, Collected());
    EXPECT_EQ(wxS("_NO_DEFAULT_"), NO_DEFAULT);
}

TEST_F(PropertiesTest, WipeRemovesStringAndByteValuesOfTheKeyOnly)
{
    properties.SetString(wxS("keyhex"), wxS("00112233"));
    properties.SetBytes(wxS("encrypteddata"), std::string(100, 'x'));
    properties.SetString(wxS("email"), wxS("owner@example.com"));
    const uint64_t before = properties.Version();

    properties.Wipe(wxS("keyhex"));
    properties.Wipe(wxS("encrypteddata"));
    // Wiping an absent key is expected to be harmless.
    properties.Wipe(wxS("absent"));

    EXPECT_FALSE(properties.HasString(wxS("keyhex")));
    // Missing bytes read back as an empty string.
    EXPECT_EQ(std::string(), properties.GetBytes(wxS("encrypteddata")));
    EXPECT_EQ(wxS("owner@example.com"), properties.GetString(wxS("email"), NO_DEFAULT));
    // Only growth of the version is checked, not its size.
    EXPECT_GT(properties.Version(), before);
}
