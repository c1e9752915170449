/*
 * Tests how ExportChoices loads from and saves to a SettingsStore kept in a file under the test's
 * temporary home. A Documents folder made there serves as the default location. The home and the
 * collected error reports come from DiagnosticsFixture.
 */
#include "ui/export/ExportChoices.h"

#include "app/SettingsStore.h"
#include "tests/support/DiagnosticsFixture.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

class ExportChoicesTest : public DiagnosticsFixture {
protected:
    void SetUp() override
    {
        DiagnosticsFixture::SetUp();
        documents = wxString::FromUTF8(home.Path() + "/Documents");
        ASSERT_EQ(mkdir(documents.utf8_str(), 0700), 0);
    }

    wxString InDocuments(const char* name) const { return documents + wxS("/") + name; }

    wxString documents;
    // Members are built after the base class, so home already exists when this initialiser reads
    // its path.
    SettingsStore store{wxString::FromUTF8(home.Path() + "/settings.txt")};
};

TEST_F(ExportChoicesTest, AnEmptyStoreOffersBothDefaultFilesInTheDocumentsFolder)
{
    const ExportChoices choices = ExportChoices::Load(store, documents);
    EXPECT_FALSE(choices.rememberPassword);
    EXPECT_TRUE(choices.rememberLocation);
    EXPECT_EQ(choices.type, wxS("enc"));
    EXPECT_TRUE(choices.password.empty());
    EXPECT_EQ(choices.files,
        (std::vector<wxString>{InDocuments("tessarin_backup_tsn.xml"), InDocuments("tessarin_backup_tsn.csv")}));
    EXPECT_EQ(choices.selected, InDocuments("tessarin_backup_tsn.xml"));

    // The stored type alone decides which default file is selected: csv selects the .csv one.
    store.AddSetting(wxS("csv"), wxS("dbexporttype"));
    EXPECT_EQ(ExportChoices::Load(store, documents).selected, InDocuments("tessarin_backup_tsn.csv"));
}

TEST_F(ExportChoicesTest, AnUnknownTypeIsReportedAndSelectsNoDefault)
{
    store.AddSetting(wxS("zip"), wxS("dbexporttype"));
    const ExportChoices choices = ExportChoices::Load(store, documents);
    EXPECT_EQ(choices.files.size(), 2u);
    // An unknown type keeps both default files but selects neither. It also leaves exactly one
    // error report, naming the setting and its value.
    EXPECT_TRUE(choices.selected.empty());
    EXPECT_EQ(Collected(), std::vector<std::string>{"_TSMSG_error_TSMSG_Invalid export type dbexporttype=zip_TSMSG_"});
}

TEST_F(ExportChoicesTest, SavedChoicesComeBackAfterAReload)
{
    ExportChoices saved;
    saved.rememberPassword = true;
    saved.password = wxS("pass word");
    saved.type = wxS("csv");
    saved.files = {InDocuments("b.csv"), InDocuments("a.xml")};
    saved.selected = InDocuments("a.xml");
    ASSERT_TRUE(saved.Save(store));

    // A second store on the same file, loaded from disk, shows that Save wrote the values out and
    // did not only keep them in memory.
    SettingsStore reread(store.Path());
    reread.LoadSettings();
    const ExportChoices loaded = ExportChoices::Load(reread, documents);
    EXPECT_TRUE(loaded.rememberPassword);
    EXPECT_TRUE(loaded.rememberLocation);
    EXPECT_EQ(loaded.password, wxS("pass word"));
    EXPECT_EQ(loaded.type, wxS("csv"));
    EXPECT_EQ(loaded.files, saved.files);
    EXPECT_EQ(loaded.selected, saved.selected);
}

// What is not to be remembered is removed from the store, not just left out.
TEST_F(ExportChoicesTest, UncheckedBoxesForgetWhatTheyCovered)
{
    ExportChoices choices;
    choices.rememberPassword = true;
    choices.password = wxS("secret");
    choices.files = {InDocuments("a.xml")};
    choices.selected = InDocuments("a.xml");
    ASSERT_TRUE(choices.Save(store));

    // Saving again with both boxes cleared must remove the password, type, file list and selection
    // keys for every value. The two remember flags themselves stay, stored as 0.
    choices.rememberPassword = false;
    choices.rememberLocation = false;
    ASSERT_TRUE(choices.Save(store));
    for (const char* key : {"dbexportpass", "dbexporttype", "dbexportfiles", "dbexportfilessel"})
        EXPECT_FALSE(store.HasSetting(wxString::FromUTF8(key), SettingsStore::AllValues)) << key;
    EXPECT_EQ(store.GetSetting(wxS("dbrememberexportpass")), wxS("0"));
    EXPECT_EQ(store.GetSetting(wxS("dbrememberexport")), wxS("0"));

    const ExportChoices loaded = ExportChoices::Load(store, documents);
    // Loading afterwards gives the cleared location box and no files at all, not even the
    // defaults.
    EXPECT_FALSE(loaded.rememberLocation);
    EXPECT_TRUE(loaded.files.empty());
    EXPECT_TRUE(loaded.password.empty());
}

TEST_F(ExportChoicesTest, OnlyFilesInExistingFoldersAreWritable)
{
    ExportChoices choices;
    choices.files = {InDocuments("a.xml"), documents + wxS("/gone/b.xml"), wxS("relative.xml"), InDocuments("c.csv")};
    // The file in a missing folder and the relative name are dropped. The others keep their order.
    EXPECT_EQ(choices.WritableFiles(), (std::vector<wxString>{InDocuments("a.xml"), InDocuments("c.csv")}));
}

}  // namespace
