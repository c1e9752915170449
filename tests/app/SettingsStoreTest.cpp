/*
 * Tests SettingsStore, a table from keys to ordered value lists. The table is saved to a file in
 * the XDG state folder that only the user's key can read back, and the store shows warnings
 * through MessageBoxSeam when saving or loading cannot work. The fixture routes every message box
 * into a list, so tests check caption, text and icon without a display. Covered are the table
 * operations, the text format ToText writes and FromText parses, the file round trip, damaged or
 * foreign files, failed and interrupted writes, and the key kept in a keyring or a key file.
 */
#include "app/SettingsStore.h"

#include "app/MessageBoxSeam.h"
#include "platform/XdgPaths.h"
#include "tests/support/DiagnosticsFixture.h"
#include "tests/support/KeyringPrompter.h"
#include "tests/support/KeyringSession.h"
#include "tests/support/ScopedFileSizeLimit.h"
#include "tests/support/TempHome.h"
#include "tests/support/TestFiles.h"

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

using Values = std::vector<std::string>;

Values Utf8(const std::vector<wxString>& values)
{
    Values out;
    for (const wxString& value : values)
        out.push_back(value.utf8_string());
    return out;
}

class SettingsStoreTest : public DiagnosticsFixture {
protected:
    struct Box {
        std::string caption;
        std::string text;
        MessageIcon icon;
    };

    void SetUp() override
    {
        DiagnosticsFixture::SetUp();
        // Installed before each test body so no real box is shown. The handler captures this, so
        // TearDown must remove it before the fixture goes away.
        MessageBoxSeam::SetHandler([this](const wxString& caption, const wxString& text, MessageIcon icon) {
            boxes.push_back({caption.utf8_string(), text.utf8_string(), icon});
        });
    }
    void TearDown() override
    {
        MessageBoxSeam::SetHandler(nullptr);
        DiagnosticsFixture::TearDown();
    }

    // The state folder is used directly as a prefix, so it is expected to end with a separator.
    std::string SettingsPath() const { return XdgPaths::StateFolder().utf8_string() + "tsfobbetsettings.txt"; }
    static std::string KeyPath() { return XdgPaths::ConfigFolder().utf8_string() + "protection.key"; }

    void ExpectOneBox(const std::string& text)
    {
        // ASSERT returns at once when the count differs, so boxes[0] is never read from an empty
        // list.
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].caption, "Choices Not Remembered");
        EXPECT_EQ(boxes[0].text, text);
        EXPECT_EQ(boxes[0].icon, MessageIcon::Warning);
    }

    std::vector<Box> boxes;
};

const char* const kLockedText =
    "Fobbet cannot remember your choices this time: the keyring that keeps the key to your saved settings is "
    "locked.\nUnlock the keyring when it asks, or before starting Fobbet, and your choices are remembered again.";

}  // namespace

TEST_F(SettingsStoreTest, TableOperations)
{
    SettingsStore store;
    EXPECT_FALSE(store.HasSetting(wxS("dbdatafiles"), SettingsStore::AllValues));
    EXPECT_TRUE(store.GetSettingList(wxS("dbdatafiles")).empty());
    EXPECT_EQ(wxString(), store.GetSetting(wxS("dbdatafiles")));

    // AddSetting takes the value first and the key second, and appends values in call order.
    store.AddSetting(wxS("a"), wxS("k"));
    store.AddSetting(wxS("b"), wxS("k"));
    // Duplicates are kept, as the list below shows.
    store.AddSetting(wxS("b"), wxS("k"));
    store.AddSetting(wxS("c"), wxS("k"));
    EXPECT_EQ((Values{"a", "b", "b", "c"}), Utf8(store.GetSettingList(wxS("k"))));
    EXPECT_EQ(wxS("a"), store.GetSetting(wxS("k")));
    EXPECT_TRUE(store.HasSetting(wxS("k"), wxS("b")));
    // Values and keys are compared case-sensitively.
    EXPECT_FALSE(store.HasSetting(wxS("k"), wxS("B")));
    EXPECT_FALSE(store.HasSetting(wxS("K"), SettingsStore::AllValues));

    // Both entries of a value that occurs twice in a row go.
    store.RemoveSetting(wxS("k"), wxS("b"));
    EXPECT_EQ((Values{"a", "c"}), Utf8(store.GetSettingList(wxS("k"))));
    store.RemoveSetting(wxS("k"), wxS("a"));
    store.RemoveSetting(wxS("k"), wxS("c"));
    // Removing from a key that does not exist is expected to do nothing.
    store.RemoveSetting(wxS("missing"), wxS("c"));

    // A key whose values are all gone stays, with an empty list.
    EXPECT_TRUE(store.HasSetting(wxS("k"), SettingsStore::AllValues));
    EXPECT_FALSE(store.HasSetting(wxS("k"), wxS("a")));
    EXPECT_EQ(wxString(), store.GetSetting(wxS("k")));

    // Passing AllValues as the value removes the key itself rather than any one value.
    store.RemoveSetting(wxS("k"), SettingsStore::AllValues);
    EXPECT_FALSE(store.HasSetting(wxS("k"), SettingsStore::AllValues));
}

TEST_F(SettingsStoreTest, RoundTripThroughTheProtectedFile)
{
    const wxString nonAscii = wxString::FromUTF8("d\xC3\xA9j\xC3\xA0 \xE2\x82\xAC \xF0\x9F\x94\x91");
    // The explicit length of 12 keeps the embedded NUL and the text after it.
    const wxString withNul(wxS("before\0after"), 12);
    SettingsStore store;
    // Values with line feeds, empty values, an empty key and a key that is not ASCII check that
    // the file format keeps them all apart.
    store.AddSetting(wxS("first line\nsecond line\n"), wxS("dbsearchhistory"));
    store.AddSetting(wxS(""), wxS("dbsearchhistory"));
    store.AddSetting(nonAscii, wxS("dbsearchhistory"));
    store.AddSetting(withNul, wxS("dbsearchhistory"));
    store.AddSetting(wxS("me@example.com_TSEMAILPASS_s3cr3t-password"), wxS("dbemailpass"));
    store.AddSetting(wxS("value of the empty key"), wxS(""));
    store.AddSetting(wxS("x"), nonAscii);
    store.AddSetting(wxS("gone"), wxS("dbrememberpass"));
    // The key stays with an empty list, and the loaded store must still show it.
    store.RemoveSetting(wxS("dbrememberpass"), wxS("gone"));
    ASSERT_TRUE(store.SaveSettings());

    SettingsStore loaded;
    // LoadSettings replaces the table, so this entry must not survive it.
    loaded.AddSetting(wxS("stale"), wxS("stale"));
    loaded.LoadSettings();
    EXPECT_EQ((Values{"first line\nsecond line\n", "", nonAscii.utf8_string(), withNul.utf8_string()}),
        Utf8(loaded.GetSettingList(wxS("dbsearchhistory"))));
    EXPECT_EQ(wxS("me@example.com_TSEMAILPASS_s3cr3t-password"), loaded.GetSetting(wxS("dbemailpass")));
    EXPECT_EQ(wxS("value of the empty key"), loaded.GetSetting(wxS("")));
    EXPECT_EQ(wxS("x"), loaded.GetSetting(nonAscii));
    EXPECT_TRUE(loaded.HasSetting(wxS("dbrememberpass"), SettingsStore::AllValues));
    EXPECT_TRUE(loaded.GetSettingList(wxS("dbrememberpass")).empty());
    EXPECT_FALSE(loaded.HasSetting(wxS("stale"), SettingsStore::AllValues));

    // Nothing readable lands on disk, and only the owner may read it at all.
    EXPECT_EQ(SettingsPath(), loaded.Path().utf8_string());
    const std::string onDisk = ReadBytes(SettingsPath());
    // Neither a stored value nor the text format's separator appears in the file, so the text is
    // not stored as it is.
    EXPECT_EQ(std::string::npos, onDisk.find("s3cr3t"));
    EXPECT_EQ(std::string::npos, onDisk.find("_TSSEP_"));
    struct stat info {};
    ASSERT_EQ(0, stat(SettingsPath().c_str(), &info));
    EXPECT_EQ(0600u, info.st_mode & 07777);
    EXPECT_TRUE(Collected().empty());
}

TEST_F(SettingsStoreTest, FileText)
{
    // Each key is written as its name, then _TSSEP_ before every value, then _TSNL_ and a line
    // feed. A key with no values is just its name and that ending.
    SettingsStore::Table table;
    table[wxS("a")] = {wxS("x"), wxS("y")};
    table[wxS("b")] = {};
    EXPECT_EQ("a_TSSEP_x_TSSEP_y_TSNL_\nb_TSNL_\n", SettingsStore::ToText(table));

    struct Case {
        std::string text;
        std::map<std::string, Values> expected;
    };
    // A record ends only at _TSNL_ followed by a line feed. Line feeds inside a value are
    // therefore kept, and a repeated key appends its values. A trailing unfinished record is
    // dropped while earlier ones stay, but text that is not valid UTF-8 anywhere empties the whole
    // table.
    const Case cases[] = {
        {"", {}},
        {"a_TSSEP_1_TSNL_\nb_TSSEP_2_TSNL_\na_TSSEP_3_TSSEP_4_TSNL_\n", {{"a", {"1", "3", "4"}}, {"b", {"2"}}}},
        {"only a key_TSNL_\n", {{"only a key", {}}}},
        {"_TSNL_\n", {{"", {}}}},
        {"k_TSSEP__TSSEP_v_TSNL_\n", {{"k", {"", "v"}}}},
        {"k_TSSEP_two\nlines_TSNL_\n", {{"k", {"two\nlines"}}}},
        {"k_TSSEP_v_TSNL_ no line feed", {}},
        {"k_TSSEP_v_TSNL_\ntruncated_TSSEP_val", {{"k", {"v"}}}},
        {"k_TSSEP_\xC3\xA9_TSNL_\n", {{"k", {"\xC3\xA9"}}}},
        {"k_TSSEP_\xE9_TSNL_\n", {}},
        {"k_TSSEP_ok_TSNL_\nj_TSSEP_\xFF_TSNL_\n", {}},
    };
    for (const Case& c : cases) {
        SettingsStore::Table read;
        // This entry must vanish in every case, which shows that FromText clears the table before
        // parsing.
        read[wxS("previous")] = {wxS("value")};
        SettingsStore::FromText(c.text, read);
        std::map<std::string, Values> got;
        for (const auto& entry : read)
            got[entry.first.utf8_string()] = Utf8(entry.second);
        EXPECT_EQ(c.expected, got) << c.text;
    }
}

// Whatever is in place of the file, loading ends with an empty store and the
// next save replaces the file.
TEST_F(SettingsStoreTest, UnusableFilesGiveAnEmptyStore)
{
    SettingsStore original;
    original.AddSetting(wxS("value"), wxS("key"));
    ASSERT_TRUE(original.SaveSettings());
    // The bytes of a genuine file, from which the truncated and altered cases are made.
    const std::string blob = ReadBytes(SettingsPath());

    struct Case {
        const char* name;
        std::string content;
        bool reported;
    };
    // Only an empty file is reported. A truncated, altered or plain text file is dropped silently.
    const Case cases[] = {
        {"empty", "", true},
        {"truncated", blob.substr(0, blob.size() / 2), false},
        {"one byte changed", blob.substr(0, blob.size() - 1) + static_cast<char>(blob.back() ^ 1), false},
        {"plain text", "key_TSSEP_value_TSNL_\n", false},
    };
    for (const Case& c : cases) {
        Diagnostics::Instance().ClearCollected();
        WriteBytes(SettingsPath(), c.content);
        SettingsStore store;
        store.LoadSettings();
        EXPECT_FALSE(store.HasSetting(wxS("key"), SettingsStore::AllValues)) << c.name;
        EXPECT_EQ(c.reported, !Collected().empty()) << c.name;
    }

    // After all those loads, a save still writes a file that loads again.
    SettingsStore store;
    store.AddSetting(wxS("new"), wxS("key"));
    ASSERT_TRUE(store.SaveSettings());
    SettingsStore reloaded;
    reloaded.LoadSettings();
    EXPECT_EQ(wxS("new"), reloaded.GetSetting(wxS("key")));
}

// The file is only readable with the user key it was written under: another
// user, or the same user after losing the key, gets an empty store.
TEST_F(SettingsStoreTest, FileIsUnreadableUnderAnotherKey)
{
    SettingsStore store;
    store.AddSetting(wxS("me@example.com_TSEMAILPASS_secret"), wxS("dbemailpass"));
    ASSERT_TRUE(store.SaveSettings());
    const std::string blob = ReadBytes(SettingsPath());

    for (bool otherHasKey : {false, true}) {
        // A new temporary home stands for another user, with its own folders and key.
        TempHome otherUser;
        SettingsStore other;
        // In the second case the other user saves first, so it has a key of its own, and that key
        // still does not open the copied file.
        if (otherHasKey) {
            other.AddSetting(wxS("x"), wxS("x"));
            ASSERT_TRUE(other.SaveSettings());
        }
        // The first user's file is copied over the other user's path before loading.
        WriteBytes(other.Path().utf8_string(), blob);
        other.LoadSettings();
        EXPECT_FALSE(other.HasSetting(wxS("dbemailpass"), SettingsStore::AllValues)) << otherHasKey;
        EXPECT_FALSE(other.HasSetting(wxS("x"), SettingsStore::AllValues)) << otherHasKey;
    }
    EXPECT_TRUE(Collected().empty());
}

// A disk that fills up during the save leaves the previous file whole, and
// the user is told that the choices were not remembered.
TEST_F(SettingsStoreTest, FailedSaveKeepsTheOldFile)
{
    SettingsStore store;
    store.AddSetting(wxS("old"), wxS("key"));
    ASSERT_TRUE(store.SaveSettings());
    const std::string before = ReadBytes(SettingsPath());

    // A 256 KiB value makes the file larger than the 64 KiB limit set below.
    store.AddSetting(wxString(wxS('v'), 256 * 1024), wxS("big"));
    bool saved = true;
    {
        // The limit only holds inside this block, so later saves in the test are not affected.
        ScopedFileSizeLimit limit(64 * 1024);
        saved = store.SaveSettings();
    }
    EXPECT_FALSE(saved);
    const std::vector<std::string> reports = Collected();
    ASSERT_EQ(1u, reports.size());
    EXPECT_EQ(
        0u, reports[0].rfind("_TSMSG_error_TSMSG_WriteBufferToFile() : Method1 failed to write file bytespassed=", 0))
        << reports[0];
    // 65536 is the 64 * 1024 limit, the point at which the write stopped.
    EXPECT_NE(std::string::npos, reports[0].find(" byteswritten=65536 path=" + SettingsPath() + "_TSMSG_"))
        << reports[0];
    // The file on disk keeps the bytes of the earlier save.
    EXPECT_EQ(before, ReadBytes(SettingsPath()));
    ExpectOneBox("Fobbet cannot remember your choices this time: the settings file " + SettingsPath() +
        " could not be written.");
    SettingsStore reloaded;
    reloaded.LoadSettings();
    EXPECT_EQ(wxS("old"), reloaded.GetSetting(wxS("key")));
}

// A save killed half-way through its write (here by the file-size limit)
// leaves the previous file whole.
TEST_F(SettingsStoreTest, InterruptedSaveLeavesThePreviousFile)
{
    SettingsStore store;
    store.AddSetting(wxS("old"), wxS("key"));
    ASSERT_TRUE(store.SaveSettings());
    const std::string before = ReadBytes(SettingsPath());

    store.AddSetting(wxString(wxS('v'), 256 * 1024), wxS("big"));
    // The threadsafe style re-runs the test binary for the child, so the limit set inside
    // EXPECT_EXIT affects only that child.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Writing past RLIMIT_FSIZE raises SIGXFSZ, whose default action ends the process. std::_Exit
    // only runs, and fails the expectation, if the save returned.
    EXPECT_EXIT(
        {
            rlimit limit{};
            getrlimit(RLIMIT_FSIZE, &limit);
            limit.rlim_cur = 64 * 1024;
            setrlimit(RLIMIT_FSIZE, &limit);
            store.SaveSettings();
            std::_Exit(0);
        },
        testing::KilledBySignal(SIGXFSZ), "");

    EXPECT_EQ(before, ReadBytes(SettingsPath()));
    SettingsStore reloaded;
    reloaded.LoadSettings();
    EXPECT_EQ(wxS("old"), reloaded.GetSetting(wxS("key")));
    EXPECT_FALSE(reloaded.HasSetting(wxS("big"), SettingsStore::AllValues));
    // The parent has no such limit, so saving now succeeds.
    EXPECT_TRUE(store.SaveSettings());
}

// A desktop whose keyring has no default keyring, or one the user does not
// make when asked: the choices are kept with the key in the key file, and
// the next start finds them.
TEST_F(SettingsStoreTest, ChoicesAreRememberedWhenTheKeyringKeepsNoKey)
{
    // The two cases differ only in whether a prompter is present that dismisses the request to
    // make a keyring.
    for (const bool prompter : {false, true}) {
        SCOPED_TRACE(prompter ? "making a keyring dismissed" : "no prompter to make one");
        TempHome caseHome;
        // Each case gets its own home and a keyring service that has no default keyring.
        KeyringSession keyring(caseHome.Path() + "/keyring", KeyringSession::Kind::WithoutKeyring);
        ASSERT_TRUE(keyring.Started());
        std::unique_ptr<KeyringPrompter> dismissing;
        if (prompter)
            dismissing.reset(new KeyringPrompter(keyring.Address()));

        SettingsStore store;
        store.AddSetting(wxS("1"), wxS("dbrememberemail"));
        store.AddSetting(wxS("me@example.com_TSEMAILPASS_"), wxS("dbemailpass"));
        // Saving still succeeds, and the next start's values and the empty box list show that no
        // warning was needed.
        EXPECT_TRUE(store.SaveSettings());

        SettingsStore nextStart;
        nextStart.LoadSettings();
        EXPECT_EQ(nextStart.GetSetting(wxS("dbrememberemail")), wxS("1"));
        EXPECT_EQ(nextStart.GetSetting(wxS("dbemailpass")), wxS("me@example.com_TSEMAILPASS_"));
        EXPECT_TRUE(boxes.empty());
    }
}

// The keyring holds the key and stays locked (its prompt dismissed): one box
// per run says why the choices are not kept, and the file whose key is
// locked away is not replaced.
TEST_F(SettingsStoreTest, LockedKeyringIsSaidOnceAndTheFileIsKept)
{
    // This keyring service has a default keyring and runs under the fixture's home, so the first
    // save keeps its key there.
    KeyringSession keyring(home.Path() + "/keyring");
    ASSERT_TRUE(keyring.Started());
    {
        SettingsStore first;
        first.AddSetting(wxS("kept"), wxS("key"));
        ASSERT_TRUE(first.SaveSettings());
    }
    const std::string before = ReadBytes(SettingsPath());
    // Locking after that save leaves the file readable only with a key the keyring now withholds.
    ASSERT_TRUE(keyring.Lock());
    KeyringPrompter prompter(keyring.Address());
    ASSERT_TRUE(prompter.Started());

    {
        // A separate path, so the check below can show that a failed save creates no file.
        SettingsStore neverSaved(wxString::FromUTF8(home.Path() + "/other-settings.txt"));
        neverSaved.AddSetting(wxS("value"), wxS("key"));
        EXPECT_FALSE(neverSaved.SaveSettings());
        EXPECT_FALSE(neverSaved.SaveSettings());
        // Two failed saves give a single box.
        ExpectOneBox(kLockedText);
        EXPECT_NE(access((home.Path() + "/other-settings.txt").c_str(), F_OK), 0);
    }

    boxes.clear();
    SettingsStore store;
    store.LoadSettings();
    // A new store shows the box again on load, and its later failed save adds none.
    ExpectOneBox(kLockedText);
    EXPECT_FALSE(store.HasSetting(wxS("key"), SettingsStore::AllValues));
    store.AddSetting(wxS("new"), wxS("other"));
    EXPECT_FALSE(store.SaveSettings());
    EXPECT_EQ(boxes.size(), 1u);
    // The file from the first save is left byte for byte.
    EXPECT_EQ(ReadBytes(SettingsPath()), before);
    // The prompter counts only one unlock prompt across all these attempts.
    EXPECT_EQ(prompter.Prompts().size(), 1u);

    // Unlocking is enough for a fresh store to read the file written before the lock.
    ASSERT_TRUE(keyring.Unlock());
    SettingsStore unlocked;
    unlocked.LoadSettings();
    EXPECT_EQ(unlocked.GetSetting(wxS("key")), wxS("kept"));
}

// A key file that cannot serve is said in the box as what it is; never
// silently, and the file is left for the user to mend.
TEST_F(SettingsStoreTest, UnusableKeyFileIsSaid)
{
    struct Case {
        const char* what;
        std::string key;
        mode_t mode;
        std::string text;
    };
    // The wrong-size key is one byte short of the 32 bytes of the other case. The other case has
    // the right size but a mode that others can read.
    const Case cases[] = {
        {"wrong size", std::string(31, 'k'), 0600,
            "Fobbet cannot remember your choices this time: the key that protects your saved settings is damaged.\n"
            "It was left as it is: restore the keyring item \"Fobbet data protection key\" or the key file from a "
            "backup."},
        {"readable by others", std::string(32, 'k'), 0644,
            "Fobbet cannot remember your choices this time: the key that protects your saved settings is kept in " +
                KeyPath() + ", which is not a plain file of yours with mode 0600, so it is not used."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        boxes.clear();
        WriteBytes(KeyPath(), c.key);
        // The mode is set after writing so each case gets exactly the mode it tests.
        ASSERT_EQ(chmod(KeyPath().c_str(), c.mode), 0);
        SettingsStore store;
        store.AddSetting(wxS("value"), wxS("key"));
        // Each unusable key file makes the save fail, with one box naming the problem.
        EXPECT_FALSE(store.SaveSettings());
        ExpectOneBox(c.text);
        // The key file is neither rewritten nor repaired: its bytes and mode stay as written.
        EXPECT_EQ(ReadBytes(KeyPath()), c.key);
        EXPECT_EQ(ModeOf(KeyPath()), c.mode);
    }
}
