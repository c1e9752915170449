/*
 * Holds the generator to the open path. Each data file it makes, in text and in binary form, is
 * decrypted with the vault key, accepted as a document and parsed. The result is then compared
 * site by site with the plaintext sites it was built from. A second test checks that equal inputs
 * give byte-identical files, and that a changed password changes the text file.
 */
#include "tests/vault/VaultTestSupport.h"

#include "tools/generator/VaultGenerator.h"
#include "vault/DataFile.h"
#include "vault/VaultParser.h"

#include <gtest/gtest.h>

namespace {

// Opens each generated data file form the way the open flow does and checks
// every site against the plaintext it was made from.
TEST(OpenGeneratedTest, DataFilesOpenToTheSitesTheyWereMadeFrom)
{
    const std::string email = "gen@example.org";
    const VaultGenerator generator(email, "Pässword 1", 120);
    for (VaultForm form : {VaultForm::Xml, VaultForm::Binary}) {
        const bool xml = form == VaultForm::Xml;
        SCOPED_TRACE(xml ? "xml" : "binary");
        const std::string document = DecryptDataFileContent(generator.DataFile(form), email, generator.KeyHex());
        ASSERT_TRUE(IsAcceptableDocument(document));

        Properties properties;
        properties.SetString(wxS("keyhextemp"), W(generator.KeyHex()));
        VaultData vault;
        ASSERT_TRUE(ParseXml(document, vault, properties));
        EXPECT_EQ(Attr(vault.attributes, "accts_version"), W(generator.AccountsVersion()));
        ASSERT_EQ(vault.accounts.size(), generator.Sites().size());

        for (size_t i = 0; i < vault.accounts.size(); ++i) {
            SCOPED_TRACE(i);
            const GeneratedSite& site = generator.Sites()[i];
            const Account& account = vault.accounts[i];
            const AttributeMap& a = account.attributes;
            EXPECT_EQ(Attr(a, "name"), W(site.name));
            // The forms differ. Text data shows an empty group as "(none)" and drops the url of
            // sites whose sn is "1". Binary data keeps both exactly as made.
            EXPECT_EQ(Attr(a, "group"), W(xml && site.group.empty() ? "(none)" : site.group));
            EXPECT_EQ(Attr(a, "url"), W(xml && site.sn == "1" ? "" : site.url));
            EXPECT_EQ(Attr(a, "extra"), W(site.extra));
            EXPECT_EQ(Attr(a, "fav"), W(site.fav));
            EXPECT_EQ(Attr(a, "sn"), W(site.sn));
            EXPECT_EQ(Attr(a, "sharedfromaid"), W(site.sharedfromaid));

            // XML gives every site a login; binary data only sites with fields.
            const bool hasLogin = xml ? site.HasLogin() : !site.fields.empty();
            ASSERT_EQ(account.logins.size(), hasLogin ? 1u : 0u);
            // Binary data also keeps the username and password on the account itself, whether or
            // not there is a login.
            if (!xml) {
                EXPECT_EQ(Attr(a, "username"), W(site.username));
                EXPECT_EQ(Attr(a, "password"), W(site.password));
            }
            if (!hasLogin)
                continue;
            const Login& login = account.logins[0];
            EXPECT_EQ(Attr(login.attributes, "u"), W(site.username));
            EXPECT_EQ(Attr(login.attributes, "p"), W(site.password));
            ASSERT_EQ(login.fields.size(), site.fields.size());
            for (size_t f = 0; f < site.fields.size(); ++f) {
                EXPECT_EQ(Attr(login.fields[f].attributes, "name"), W(site.fields[f].name));
                EXPECT_EQ(Attr(login.fields[f].attributes, "value"), W(site.fields[f].value));
            }
        }
    }
}

TEST(OpenGeneratedTest, GenerationIsDeterministic)
{
    const VaultGenerator a("x@y.z", "pw", 30);
    const VaultGenerator b("x@y.z", "pw", 30);
    const VaultGenerator c("x@y.z", "pw2", 30);
    EXPECT_EQ(a.DataFile(VaultForm::Xml), b.DataFile(VaultForm::Xml));
    EXPECT_EQ(a.DataFile(VaultForm::Binary), b.DataFile(VaultForm::Binary));
    // Only the password differs from a, and the text file changes with it.
    EXPECT_NE(a.DataFile(VaultForm::Xml), c.DataFile(VaultForm::Xml));
}

}  // namespace
