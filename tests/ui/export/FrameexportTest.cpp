/*
 * Drives the export window end to end. Each test opens a generated vault, opens Export from the
 * File menu, fills the fields, and sends synthesized click events. DialogScript answers every box
 * the flow shows and records it in dialogs.shown, which cases clear between rounds. Results are
 * checked in the written file's bytes and mode, in the settings store, in app().frameexport (null
 * once the window has closed), and in the window stack. The encrypted copies are reopened with the
 * command-line tool, and the CSV is compared with CsvWriter's output.
 */
#include "ui/export/Frameexport.h"

#include "app/SettingsStore.h"
#include "crypto/VaultCrypto.h"
#include "tests/cli/CliRunner.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TestFiles.h"
#include "tests/ui/FakeUser.h"
#include "tests/ui/VaultFixture.h"
#include "tests/ui/export/OpenedVault.h"
#include "tests/ui/support/AppFixture.h"
#include "tools/generator/VaultGenerator.h"
#include "ui/export/CsvWriter.h"
#include "ui/main/Frame.h"
#include "ui/open/LocalDataOpener.h"
#include "vault/VaultData.h"

#include <gtest/gtest.h>
#include <wx/bmpbuttn.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/radiobut.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

const std::string Email = "owner@example.com";
const std::string Password = "Correct Horse Battery";
const wxString SuccessCaption = wxS("Your Data Has Been Exported");
const wxString Success = wxS("Your data was successfully exported.");
// The background the tests expect on a field that shows an error.
const wxColour Yellow(wxS("#FFFF00"));

class FrameexportTest : public AppFixture {
protected:
    // Creates Documents and the config folder, and points the XDG user-dirs file at
    // $HOME/Documents, all before the app starts. mkdir must return 0, so either folder already
    // existing fails set-up.
    void SetUp() override
    {
        // The documents folder is looked up in the user's folder list, under
        // this test's private home.
        documents = home.Path() + "/Documents";
        ASSERT_EQ(mkdir(documents.c_str(), 0700), 0);
        ASSERT_EQ(mkdir(home.ConfigHome().c_str(), 0700), 0);
        WriteBytes(home.ConfigHome() + "/user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"$HOME/Documents\"\n");
        AppFixture::SetUp();
    }

    // A generated vault of a few sites, opened from an XML data file.
    void OpenSample()
    {
        const VaultGenerator generator(Email, Password, 4);
        const std::string path = home.Path() + "/sample_tsn.xml";
        WriteBytes(path, generator.DataFile(VaultForm::Xml));
        ASSERT_TRUE(OpenDataFile(app(), path, Email, Password));
    }

    Frameexport& OpenExportWindow()
    {
        ChooseMenuItem(wxS("File"), wxS("Export..."));
        EXPECT_NE(app().frameexport, nullptr);
        return *static_cast<Frameexport*>(app().frameexport);
    }

    // The handlers run synchronously through ProcessWindowEvent. For check boxes and radio
    // buttons, SetInt(1) makes the event report the control as checked, as a real click would.
    static void Click(wxWindow* control, wxEventType type = wxEVT_BUTTON)
    {
        wxCommandEvent click(type, control->GetId());
        click.SetEventObject(control);
        if (type == wxEVT_CHECKBOX || type == wxEVT_RADIOBUTTON)
            click.SetInt(1);
        control->ProcessWindowEvent(click);
    }

    // The value is set first, because a synthesized event alone does not change the radio's state.
    static void Choose(wxRadioButton* radio)
    {
        radio->SetValue(true);
        Click(radio, wxEVT_RADIOBUTTON);
    }

    // Fills the form and presses Export.
    void Export(Frameexport& window, const std::string& password, bool csv, const std::string& path)
    {
        // The type is chosen before the path is typed. Choosing a type can replace the path with
        // that type's default, as the first test shows, so typing afterwards keeps the path given.
        window.passwordField->SetValue(wxString::FromUTF8(password));
        Choose(csv ? window.csvRadio : window.encryptedRadio);
        window.locationCombo->SetValue(wxString::FromUTF8(path));
        Click(window.exportButton);
    }

    // Runs until the export window is gone (after the success box).
    bool ExportWindowCloses()
    {
        // The window has closed once the main window has cleared app().frameexport, which happens
        // after the success box in a completed export.
        return RunUntil([this] { return app().frameexport == nullptr; });
    }

    std::string InDocuments(const std::string& name) const { return documents + "/" + name; }

    std::string documents;
    // A member, so it is set when the fixture is built, before SetUp. $HOME in user-dirs.dirs then
    // expands to this test's home, and the previous value comes back when the fixture goes.
    ScopedEnv homeVariable{"HOME", home.Path().c_str()};
};

// The combo's list entries, in list order. The value shown in the field is not included.
std::vector<wxString> Entries(const wxComboBox* combo)
{
    std::vector<wxString> entries;
    for (unsigned int i = 0; i < combo->GetCount(); ++i)
        entries.push_back(combo->GetString(i));
    return entries;
}

TEST_F(FrameexportTest, OpensWithTheDefaultFilesInTheDocumentsFolder)
{
    OpenSample();
    Frameexport& window = OpenExportWindow();
    EXPECT_EQ(window.GetTitle(), wxS("Export Your Data"));
    EXPECT_TRUE(window.encryptedRadio->GetValue());
    EXPECT_FALSE(window.csvRadio->GetValue());
    EXPECT_TRUE(window.passwordField->IsEmpty());
    EXPECT_FALSE(window.rememberPasswordBox->GetValue());
    EXPECT_TRUE(window.rememberLocationBox->GetValue());
    EXPECT_FALSE(window.passwordErrorText->IsShown());
    EXPECT_FALSE(window.locationErrorText->IsShown());
    const wxString xml = wxString::FromUTF8(InDocuments("tessarin_backup_tsn.xml"));
    const wxString csv = wxString::FromUTF8(InDocuments("tessarin_backup_tsn.csv"));
    // The list holds the CSV default before the XML default, and the encrypted type is selected,
    // so the field shows the XML one.
    EXPECT_EQ(Entries(window.locationCombo), (std::vector<wxString>{csv, xml}));
    EXPECT_EQ(window.locationCombo->GetValue(), xml);
    // The export window is expected on top of the app's window stack.
    EXPECT_EQ(app().WindowStack().back(), &window);

    // Each type offers its own default file while the path does not fit it.
    Choose(window.csvRadio);
    EXPECT_EQ(window.locationCombo->GetValue(), csv);
    Choose(window.encryptedRadio);
    EXPECT_EQ(window.locationCombo->GetValue(), xml);
    // This path already ends in .xml, so choosing the encrypted type again keeps it instead of
    // offering the default.
    window.locationCombo->SetValue(wxS("/elsewhere/mine.xml"));
    Choose(window.encryptedRadio);
    EXPECT_EQ(window.locationCombo->GetValue(), wxS("/elsewhere/mine.xml"));

    // Cancel answers "ok": the main window closes it, nothing is saved.
    Click(window.cancelButton);
    EXPECT_TRUE(ExportWindowCloses());
    EXPECT_TRUE(dialogs.shown.empty());
    // A cancel saves no remembered files to settings.
    EXPECT_FALSE(app().settings->HasSetting(wxS("dbexportfiles"), wxS("_tsall_")));
}

TEST_F(FrameexportTest, FieldErrorsShowTogetherAndBlockTheExport)
{
    OpenSample();
    Frameexport& window = OpenExportWindow();
    const std::string target = InDocuments("blocked.xml");
    const std::string empty = "Please enter your Tessarin master password";
    const std::string wrong = "The password entered is not your Tessarin master password.";
    const std::string noFolder = "Please specify a valid output data file";
    // Each case names the error expected under each field. An empty string means that field shows
    // no error.
    const struct {
        const char* label;
        std::string password;
        std::string path;
        std::string passwordError;
        std::string locationError;
    } cases[] = {
        {"empty password", "", target, empty, ""},
        {"wrong password", "Correct Horse Staple", target, wrong, ""},
        {"letter case differs", "correct horse battery", target, wrong, ""},
        {"missing folder", Password, documents + "/missing/copy.xml", "", noFolder},
        {"both", "", documents + "/missing/copy.xml", empty, noFolder},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        Export(window, c.password, false, c.path);
        EXPECT_EQ(window.passwordErrorText->IsShown(), !c.passwordError.empty());
        EXPECT_EQ(window.locationErrorText->IsShown(), !c.locationError.empty());
        if (!c.passwordError.empty()) {
            EXPECT_EQ(window.passwordErrorText->GetLabel(), wxString::FromUTF8(c.passwordError));
            EXPECT_TRUE(window.passwordErrorIcon->IsShown());
            EXPECT_EQ(window.passwordField->GetBackgroundColour(), Yellow);
        }
        if (!c.locationError.empty()) {
            EXPECT_EQ(window.locationErrorText->GetLabel(), wxString::FromUTF8(c.locationError));
            EXPECT_EQ(window.locationCombo->GetBackgroundColour(), Yellow);
        }
        // ModeOf gives -1 for a path that does not exist, so no file was written in any case.
        EXPECT_EQ(ModeOf(target), static_cast<mode_t>(-1));
        // No progress window either: a field error stops the export before any writing starts.
        EXPECT_EQ(app().frameprogress, nullptr);
        ASSERT_EQ(app().frameexport, &window);
    }
    EXPECT_TRUE(dialogs.shown.empty());

    // Typing clears an error, the field keeps its text.
    window.passwordField->SetValue(wxS("typed"));
    EXPECT_FALSE(window.passwordErrorText->IsShown());
    // Editing a field hides its error and restores the white background. The other field's state
    // is checked separately.
    EXPECT_EQ(window.passwordField->GetBackgroundColour(), *wxWHITE);
    window.locationCombo->SetValue(wxString::FromUTF8(target));
    EXPECT_FALSE(window.locationErrorText->IsShown());
    EXPECT_EQ(window.locationCombo->GetBackgroundColour(), *wxWHITE);
    EXPECT_EQ(window.passwordField->GetValue(), wxS("typed"));
}

TEST_F(FrameexportTest, ExtensionRulesDecideTheFileWritten)
{
    OpenSample();
    // How typed names map to written files in these cases: "copy.XML" and "copy.Csv" are kept;
    // "copy.xMl" gets .xml appended; a bare "copy" gets the chosen type's extension.
    const struct {
        bool csv;
        const char* typed;
        const char* written;
    } cases[] = {
        {false, "copy.XML", "copy.XML"},
        {false, "copy.xMl", "copy.xMl.xml"},
        {false, "copy", "copy.xml"},
        {true, "copy", "copy.csv"},
        {true, "copy.Csv", "copy.Csv"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        // A fresh window each round, because a successful export closes it.
        Frameexport& window = OpenExportWindow();
        dialogs.SetNextAnswer(wxID_OK);
        Export(window, Password, c.csv, InDocuments(c.typed));
        ASSERT_TRUE(ExportWindowCloses());
        ASSERT_EQ(dialogs.shown.size(), 1u);
        EXPECT_EQ(dialogs.shown.back().caption, SuccessCaption);
        dialogs.shown.clear();
        const std::string written = InDocuments(c.written);
        // Export files are written with mode 0600.
        EXPECT_EQ(ModeOf(written), 0600u);
        // rfind with position 0 tests for a prefix. With an empty prefix for XML it is always 0,
        // so only a CSV header is checked.
        EXPECT_EQ(ReadBytes(written).rfind(c.csv ? "url,username," : "", 0), 0u);
        // When an extension is added, the name as typed must not also be created.
        if (std::string(c.typed) != c.written) {
            EXPECT_EQ(ModeOf(InDocuments(c.typed)), static_cast<mode_t>(-1));
        }
        // Removed so that no later round finds an existing file and gets a replace question that
        // would change the box count.
        std::remove(written.c_str());
    }
}

TEST_F(FrameexportTest, AnExistingFileIsReplacedOnlyWhenTheUserAgrees)
{
    OpenSample();
    const std::string path = InDocuments("exists.xml");
    WriteBytes(path, "old");
    Frameexport& window = OpenExportWindow();
    dialogs.SetNextAnswer(wxID_CANCEL);
    Export(window, Password, false, path);
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].caption, wxS("Replace Existing File?"));
    EXPECT_EQ(
        dialogs.shown[0].text, wxS("The file exists.xml already exists.\nAre you sure you would like to replace it?"));
    EXPECT_EQ(dialogs.shown[0].icon, MessageIcon::Warning);
    EXPECT_TRUE(dialogs.shown[0].style & wxCANCEL);
    // Lets pending events run, so that any late write or window close would show up before the
    // checks.
    RunFor(std::chrono::milliseconds(50));
    EXPECT_EQ(app().frameexport, &window);
    EXPECT_EQ(ReadBytes(path), "old");

    // Two answers: OK to the replace question, then OK to the success box.
    dialogs.SetNextAnswer(wxID_OK);
    dialogs.SetNextAnswer(wxID_OK);
    Click(window.exportButton);
    ASSERT_TRUE(ExportWindowCloses());
    // Three boxes in all: the cancelled replace question, the accepted one, and the success box.
    ASSERT_EQ(dialogs.shown.size(), 3u);
    EXPECT_EQ(dialogs.shown[2].caption, SuccessCaption);
    EXPECT_EQ(dialogs.shown[2].icon, MessageIcon::Information);
    // The encrypted copy is the byte-for-byte encrypted data held in the app's properties.
    EXPECT_EQ(ReadBytes(path), app().properties.GetBytes(wxS("encrypteddata")));
}

// An open of another file that shows no vault (here a wrong password) and
// is then cancelled leaves the copy alone: the export writes the vault on
// screen, not the file that failed.
TEST_F(FrameexportTest, AnEncryptedExportWritesTheVaultOnScreen)
{
    OpenSample();
    const VaultGenerator other("other@example.com", "other password", 2);
    const std::string otherPath = home.Path() + "/other_tsn.xml";
    WriteBytes(otherPath, other.DataFile(VaultForm::Xml));
    FakeUser user;
    // Opens the other file directly with a key derived from the wrong password. FakeUser collects
    // the single failure message instead of showing a box.
    LocalDataOpener(app().properties, user)
        .OpenLocalData(wxS("other@example.com"), DeriveKeyHex(wxS("other@example.com"), wxS("not it")),
            wxString::FromUTF8(otherPath));
    ASSERT_EQ(user.messages.size(), 1u);
    // The open is then abandoned, as a user cancelling would do.
    app().CloseOpenWindow();

    const std::string path = InDocuments("backup.xml");
    Frameexport& window = OpenExportWindow();
    dialogs.SetNextAnswer(wxID_OK);
    Export(window, Password, false, path);
    ASSERT_TRUE(ExportWindowCloses());
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].caption, SuccessCaption);
    // The copy equals the sample file first opened, not the file that failed afterwards.
    EXPECT_EQ(ReadBytes(path), ReadBytes(home.Path() + "/sample_tsn.xml"));
}

// A copy opens again to the same vault: it is exactly the encrypted text
// that was opened, whatever form the file had (an .sxml file's copy is its
// unprotected text), and the success box names what reopening it needs.
TEST_F(FrameexportTest, EncryptedCopyOfEveryFormReopensToTheSameVault)
{
    // Values passed through to the generator and the open flow as the second factor for each
    // envelope kind.
    const std::string offlinePassword(64, 'a');
    const std::string otpKey = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";
    const std::string otp = "cccccbhkevjrdtnblkvbedtglhbgkcnrgcvurnjirhlu";
    const wxString yubikey = wxS("Your exported data has been protected with your YubiKey.\nTo access your exported "
                                 "data you will require your YubiKey.\n");
    const wxString ozmira = wxS("Your exported data has been protected with Tessarin Ozmira.\nTo access your "
                                "exported data you will require your Ozmira device.\n");
    const wxString offline = wxS("When accessing your exported data you do not have to be connected to the Internet.");
    const wxString online = wxS("When accessing your exported data you must be connected to the Internet.");
    const struct {
        const char* label;
        VaultForm form;
        const char* envelope;
        // Both comments keep the file's existing wording, including its tool name.
        std::string key;  // the envelope's, as fobbet-gen takes it
        std::string typed;  // what the user types for the second factor
        bool sxml;
        wxString text;
    } cases[] = {
        {"xml", VaultForm::Xml, "", "", "", false, Success},
        {"binary account file", VaultForm::Binary, "", "", "", false, Success},
        {"sxml", VaultForm::Xml, "", "", "", true, Success},
        {"ozmira offline", VaultForm::Xml, "ozmiraoffline", offlinePassword, offlinePassword, false,
            Success + wxS("\n\n") + ozmira + offline},
        {"yubikey offline", VaultForm::Binary, "yubikeyoffline", otp, otp, false,
            Success + wxS("\n\n") + yubikey + offline},
        {"ozmira online", VaultForm::Xml, "ozmiraonline", otpKey, "123456", false,
            Success + wxS("\n\n") + ozmira + online},
        {"yubikey online", VaultForm::Xml, "yubikeyonline", otpKey, otp, false,
            Success + wxS("\n\n") + yubikey + online},
    };
    const CliRunner cli(home.Path());
    int index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const VaultGenerator generator(Email, Password, 6);
        // An empty envelope string means a plain data file. Otherwise the vault is wrapped in the
        // named envelope with the case's key.
        const std::string layer2 =
            *c.envelope ? generator.EnvelopeDataFile(c.form, c.envelope, c.key) : generator.DataFile(c.form);
        std::string content = layer2;
        if (c.sxml) {
            // For .sxml the file on disk is a protected wrapping of layer2, but the copy is
            // expected to hold layer2 itself.
            ASSERT_TRUE(VaultGenerator::ProtectedDataFile(layer2, content));
        }
        // Each round gets its own source and copy names through index, so rounds cannot see one
        // another's files.
        const std::string source = home.Path() + "/source" + std::to_string(index) + (c.sxml ? ".sxml" : ".xml");
        WriteBytes(source, content);
        ASSERT_TRUE(OpenDataFile(app(), source, Email, Password, c.typed, c.key));

        Frameexport& window = OpenExportWindow();
        dialogs.SetNextAnswer(wxID_OK);
        const std::string copy = InDocuments("copy" + std::to_string(index++) + ".xml");
        Export(window, Password, false, copy);
        ASSERT_TRUE(ExportWindowCloses());
        ASSERT_EQ(dialogs.shown.size(), 1u);
        EXPECT_EQ(dialogs.shown[0].caption, SuccessCaption);
        EXPECT_EQ(dialogs.shown[0].text, c.text);
        dialogs.shown.clear();
        EXPECT_EQ(app().frameprogress, nullptr);
        // The window stack is empty: both the export and progress windows are gone after success.
        EXPECT_TRUE(app().WindowStack().empty());
        // Compared with layer2 rather than content, so an .sxml source exports its unprotected
        // text.
        ASSERT_EQ(ReadBytes(copy), layer2);
        EXPECT_EQ(ModeOf(copy), 0600u);

        // The online kinds need the service to open; the bytes above are
        // those the open flow took from the file.
        if (std::string(c.envelope).find("online") != std::string::npos)
            continue;
        // The command-line tool reopens the copy, reading the password and the second factor from
        // stdin. Its CSV must match CsvWriter's output for the vault on screen.
        const CliRunner::Run reopened = cli.Cli({"export", "--email", Email, copy}, Password + "\n" + c.typed + "\n");
        ASSERT_EQ(reopened.exitCode, 0) << reopened.err;
        EXPECT_EQ(reopened.out, CsvWriter::Write(*frame().Vault()));
    }
}

// The CSV comes from the main window's copy of the vault, every account in
// loaded order, whatever the lists show.
TEST_F(FrameexportTest, CsvExportWritesEveryAccountOfTheOpenVault)
{
    VaultFixture::Site bank = VaultFixture::BankSite();
    // The comma in the name and the quote in the password test CSV quoting. The expected row shows
    // quotes doubled and both fields wrapped in quotes.
    bank.name = "Bank, Main";
    bank.password = "pa\"ss";
    VaultFixture::Site note;
    note.name = "Door code";
    note.sn = "1";
    note.url = "http://sn";
    note.extra = "line one\nline two";
    // A note without a login. It is expected with empty url, username and password even though sn
    // and url are set.
    note.hasLogin = false;
    VaultFixture::Site mail;
    mail.name = "Mail";
    mail.group = "Web";
    mail.url = "https://mail.example";
    mail.user = "me";
    mail.password = "plain";
    mail.fav = "1";

    const std::string key = DeriveKeyHex(wxString::FromUTF8(Email), wxString::FromUTF8(Password)).utf8_string();
    const struct {
        const char* label;
        std::string file;
        std::string csv;
    } cases[] = {
        {"xml", Encrypt(key, VaultFixture::Xml(key, {bank, note, mail})),
            "url,username,password,extra,name,grouping,fav\n"
            "https://bank.example,owner,\"pa\"\"ss\",,\"Bank, Main\",Money,0\n"
            ",,,\"line one\nline two\",Door code,(none),0\n"
            "https://mail.example,me,plain,,Mail,Web,1"},
        // Binary accounts carry no logins: username and password stay empty.
        {"binary account file", VaultFixture::Binary(key, Email, {mail}),
            "url,username,password,extra,name,grouping,fav\nhttps://mail.example,,,,Mail,Web,1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string source = home.Path() + "/source.xml";
        WriteBytes(source, c.file);
        ASSERT_TRUE(OpenDataFile(app(), source, Email, Password));
        Frameexport& window = OpenExportWindow();
        dialogs.SetNextAnswer(wxID_OK);
        // "vault" has no extension, so a CSV export writes vault.csv.
        Export(window, Password, true, InDocuments("vault"));
        ASSERT_TRUE(ExportWindowCloses());
        ASSERT_EQ(dialogs.shown.size(), 1u);
        EXPECT_EQ(dialogs.shown[0].text, Success);
        dialogs.shown.clear();
        EXPECT_EQ(ReadBytes(InDocuments("vault.csv")), c.csv);
        EXPECT_EQ(ModeOf(InDocuments("vault.csv")), 0600u);
        std::remove(InDocuments("vault.csv").c_str());
    }
}

// The progress window of an export is the export's: an open that ends
// meanwhile leaves it up, and the export's end takes it down.
TEST_F(FrameexportTest, TheProgressBelongsToTheExport)
{
    OpenSample();
    Frameexport& window = OpenExportWindow();
    dialogs.SetNextAnswer(wxID_OK);
    Export(window, Password, true, InDocuments("vault"));
    ASSERT_NE(app().frameprogress, nullptr);

    // A synthesized open-done event for an XML parse, with data that is not markup, ends an
    // unrelated open while the export is still running.
    wxEVENT done(Frame::EventId);
    done.SetStringParam(wxS("cmd"), wxS("opendone"));
    done.SetStringParam(wxS("action"), wxS("parsexml"));
    done.SetPointerParam(wxS("xmldata"), new std::string("no markup at all"));
    frame().Events(done);
    // Ending that open must leave the export's progress window up.
    EXPECT_NE(app().frameprogress, nullptr);

    ASSERT_TRUE(ExportWindowCloses());
    EXPECT_EQ(app().frameprogress, nullptr);
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].text, Success);
}

// A file that cannot be written is named in a box with the system's reason;
// the export window stays open with its fields, and no success box follows.
TEST_F(FrameexportTest, AFailedWriteTellsWhyAndLeavesTheWindowOpen)
{
    OpenSample();
    // A folder where the file would go; a name for a full disk; a folder
    // where nothing can be created.
    const std::string full = InDocuments("full");
    // Writes through links to /dev/full fail with ENOSPC. Because the link exists, the replace
    // question comes first.
    ASSERT_EQ(symlink("/dev/full", (full + ".xml").c_str()), 0);
    ASSERT_EQ(symlink("/dev/full", (full + ".csv").c_str()), 0);
    const struct {
        const char* label;
        std::string path;
        int error;
        bool exists;  // the replace question comes first
    } cases[] = {
        {"folder in the way", InDocuments("taken"), EISDIR, true},
        {"full disk", full, ENOSPC, true},
        {"nothing can be created", "/proc/fobbet-export", ENOENT, false},
    };
    for (const auto& c : cases) {
        for (const bool csv : {false, true}) {
            SCOPED_TRACE(std::string(c.label) + (csv ? " csv" : " encrypted"));
            const std::string path = c.path + (csv ? ".csv" : ".xml");
            // A directory under the target name makes the write fail with EISDIR. It is made per
            // type because the extension differs.
            if (c.error == EISDIR) {
                ASSERT_EQ(mkdir(path.c_str(), 0700), 0);
            }
            Frameexport& window = OpenExportWindow();
            if (c.exists)
                dialogs.SetNextAnswer(wxID_OK);
            // The answer to the error box records whether the progress window was still up when
            // the box appeared. The test expects it gone.
            bool progressUnderTheBox = true;
            dialogs.SetNextAnswer([&](wxDialog&) {
                progressUnderTheBox = app().frameprogress != nullptr;
                return wxID_OK;
            });
            Export(window, Password, csv, path);
            // The main window writes the CSV when it gets the export window's answer.
            EXPECT_TRUE(RunUntil([this] { return app().frameprogress == nullptr; }));
            EXPECT_FALSE(progressUnderTheBox);
            ASSERT_EQ(app().frameexport, &window);
            EXPECT_EQ(app().WindowStack().back(), &window);
            EXPECT_TRUE(window.IsEnabled());
            EXPECT_EQ(window.passwordField->GetValue(), wxString::FromUTF8(Password));
            EXPECT_EQ(window.locationCombo->GetValue(), wxString::FromUTF8(path));
            // Two boxes when the replace question came first, otherwise only the error box.
            ASSERT_EQ(dialogs.shown.size(), c.exists ? 2u : 1u);
            const DialogScript::Shown& box = dialogs.shown.back();
            EXPECT_EQ(box.caption, wxS("Your Data Was Not Exported"));
            // The box gives the full path, a blank line, and strerror's text for the expected
            // errno.
            EXPECT_EQ(box.text,
                wxS("Your data could not be written to the file\n") + wxString::FromUTF8(path) + wxS("\n\n") +
                    wxString::FromUTF8(strerror(c.error)));
            EXPECT_EQ(box.icon, MessageIcon::Error);
            dialogs.shown.clear();
            EXPECT_FALSE(Collected().empty());
            // Cancel closes the window so the next round opens a fresh one.
            Click(window.cancelButton);
            ASSERT_TRUE(ExportWindowCloses());
        }
    }
}

TEST_F(FrameexportTest, ChoicesAreRememberedAsTheBoxesSay)
{
    OpenSample();
    Frameexport& first = OpenExportWindow();
    dialogs.SetNextAnswer(wxID_OK);
    // Checking the box asks for confirmation; answering OK leaves it checked.
    first.rememberPasswordBox->SetValue(true);
    Click(first.rememberPasswordBox, wxEVT_CHECKBOX);
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].caption, wxS("Are You Sure?"));
    EXPECT_EQ(dialogs.shown[0].text,
        wxS("Are you sure you would like to have your password remembered?\nDoing so "
            "will significantly reduce the security of your data."));
    EXPECT_TRUE(first.rememberPasswordBox->GetValue());
    dialogs.SetNextAnswer(wxID_OK);
    Export(first, Password, true, InDocuments("mine.csv"));
    ASSERT_TRUE(ExportWindowCloses());
    dialogs.shown.clear();

    Frameexport& second = OpenExportWindow();
    EXPECT_EQ(second.passwordField->GetValue(), wxString::FromUTF8(Password));
    EXPECT_TRUE(second.csvRadio->GetValue());
    EXPECT_TRUE(second.rememberPasswordBox->GetValue());
    EXPECT_EQ(second.locationCombo->GetValue(), wxString::FromUTF8(InDocuments("mine.csv")));
    // The remembered file joins the location list, which makes three entries.
    EXPECT_EQ(Entries(second.locationCombo).size(), 3u);

    // Answering Cancel leaves the box unchecked; unchecking asks nothing.
    second.rememberPasswordBox->SetValue(false);
    Click(second.rememberPasswordBox, wxEVT_CHECKBOX);
    // Cancel to the confirmation must undo the check.
    dialogs.SetNextAnswer(wxID_CANCEL);
    second.rememberPasswordBox->SetValue(true);
    Click(second.rememberPasswordBox, wxEVT_CHECKBOX);
    EXPECT_FALSE(second.rememberPasswordBox->GetValue());
    dialogs.shown.clear();

    // Removing the selected entry, once confirmed, saves the list without it.
    dialogs.SetNextAnswer(wxID_YES);
    Click(second.removeButton);
    EXPECT_TRUE(second.locationCombo->GetValue().empty());
    EXPECT_EQ(Entries(second.locationCombo).size(), 2u);
    EXPECT_FALSE(app().settings->HasSetting(wxS("dbexportfiles"), wxString::FromUTF8(InDocuments("mine.csv"))));

    // Without the location remembered, the next window starts empty.
    second.rememberLocationBox->SetValue(false);
    dialogs.SetNextAnswer(wxID_OK);
    Export(second, Password, false, InDocuments("other.xml"));
    ASSERT_TRUE(ExportWindowCloses());
    Frameexport& third = OpenExportWindow();
    EXPECT_FALSE(third.rememberLocationBox->GetValue());
    EXPECT_FALSE(third.rememberPasswordBox->GetValue());
    EXPECT_TRUE(third.passwordField->IsEmpty());
    EXPECT_EQ(third.locationCombo->GetCount(), 0u);
    EXPECT_TRUE(third.locationCombo->GetValue().empty());
    EXPECT_TRUE(third.encryptedRadio->GetValue());
}

}  // namespace
