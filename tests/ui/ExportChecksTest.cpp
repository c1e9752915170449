/*
 * Tests the checks behind the export dialog. They cover whether a typed password derives the open
 * key, comparing two texts over their whole length, adding the file extension for each export
 * type, whether an output path names a file in an existing folder, and the wording of the replace
 * question.
 */
#include "ui/export/ExportChecks.h"

#include "crypto/VaultCrypto.h"
#include "tests/support/TempHome.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

const wxString Email = wxS("owner@example.com");
const wxString Password = wxS("Correct Horse");

TEST(ExportChecksTest, PasswordMustDeriveTheOpenKeyExactly)
{
    const wxString key = DeriveKeyHex(Email, Password);
    const struct {
        const char* password;
        const char* error;
    } cases[] = {
        {"Correct Horse", ""},
        {"", "Please enter your Tessarin master password"},
        {"correct horse", "The password entered is not your Tessarin master password."},
        {"CORRECT HORSE", "The password entered is not your Tessarin master password."},
        {"Correct Horse ", "The password entered is not your Tessarin master password."},
    };
    // Only the exact password passes. Any change in case, or a trailing space, gives the mismatch
    // text, and an empty password gets its own prompt.
    for (const auto& c : cases)
        EXPECT_EQ(ExportChecks::PasswordError(wxString::FromUTF8(c.password), Email, key), wxString(c.error))
            << c.password;
    // Without an open key nothing matches.
    EXPECT_FALSE(ExportChecks::PasswordError(Password, Email, wxString()).empty());
}

TEST(ExportChecksTest, ConstantTimeEqualComparesWholeTexts)
{
    // Texts compare equal only when they have the same length and the same characters. A length
    // difference in either direction is unequal, even when one text is a prefix of the other.
    EXPECT_TRUE(ExportChecks::ConstantTimeEqual(wxS("abc"), wxS("abc")));
    EXPECT_TRUE(ExportChecks::ConstantTimeEqual(wxString(), wxString()));
    EXPECT_FALSE(ExportChecks::ConstantTimeEqual(wxS("abc"), wxS("abd")));
    EXPECT_FALSE(ExportChecks::ConstantTimeEqual(wxS("abc"), wxS("abcd")));
    EXPECT_FALSE(ExportChecks::ConstantTimeEqual(wxS("abcd"), wxS("abc")));
}

TEST(ExportChecksTest, ExtensionIsAppendedUnlessOneOfThreeSpellingsEndsThePath)
{
    using Type = ExportChecks::Type;
    const struct {
        const char* path;
        Type type;
        const char* result;
    } cases[] = {
        {"/d/backup.xml", Type::Encrypted, "/d/backup.xml"},
        {"/d/backup.XML", Type::Encrypted, "/d/backup.XML"},
        {"/d/backup.Xml", Type::Encrypted, "/d/backup.Xml"},
        {"/d/backup.xMl", Type::Encrypted, "/d/backup.xMl.xml"},
        {"/d/backup", Type::Encrypted, "/d/backup.xml"},
        {"/d/backup.csv", Type::Encrypted, "/d/backup.csv.xml"},
        {"/d/backup.sxml", Type::Encrypted, "/d/backup.sxml.xml"},
        {"/d/backup.csv", Type::Csv, "/d/backup.csv"},
        {"/d/backup.CSV", Type::Csv, "/d/backup.CSV"},
        {"/d/backup.Csv", Type::Csv, "/d/backup.Csv"},
        {"/d/backup.cSV", Type::Csv, "/d/backup.cSV.csv"},
        {"/d/backup", Type::Csv, "/d/backup.csv"},
        {"/d/backup.xml", Type::Csv, "/d/backup.xml.csv"},
    };
    // An existing extension is kept only when spelled all lower case, all upper case, or with just
    // its first letter upper case, as in .Xml. Any other spelling, or the other type's extension,
    // gets the lower-case extension appended.
    for (const auto& c : cases)
        EXPECT_EQ(ExportChecks::WithExtension(wxString::FromUTF8(c.path), c.type), wxString::FromUTF8(c.result))
            << c.path;
}

TEST(ExportChecksTest, LocationNeedsAnExistingFolderAndAFileName)
{
    TempHome home;
    const std::string folder = home.Path() + "/out";
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    WriteBytes(home.Path() + "/plainfile", "x");
    const struct {
        std::string path;
        bool valid;
    } cases[] = {
        {folder + "/backup.xml", true},
        {folder + "/no extension", true},
        {"/rootfile.xml", true},
        {folder + "/missing/backup.xml", false},
        {home.Path() + "/plainfile/backup.xml", false},
        {folder + "/", false},
        {"backup.xml", false},
        {"", false},
    };
    // A path passes when it is absolute, its parent exists as a folder and it ends in a name. The
    // root folder counts as a parent. A trailing slash, a relative name or an empty path gets the
    // one generic error.
    for (const auto& c : cases) {
        const wxString error = ExportChecks::LocationError(wxString::FromUTF8(c.path));
        EXPECT_EQ(error, c.valid ? wxString() : wxString(wxS("Please specify a valid output data file"))) << c.path;
    }
}

TEST(ExportChecksTest, ReplaceQuestionNamesTheFileWithoutItsFolder)
{
    // Only the last path component is named in the question.
    EXPECT_EQ(ExportChecks::ReplaceQuestion(wxS("/home/me/Documents/tessarin_backup_tsn.xml")),
        wxS("The file tessarin_backup_tsn.xml already exists.\nAre you sure you would like to replace it?"));
}

}  // namespace
