/*
 * Drives the open window end to end: local data files of several forms, second-factor dialogs
 * answered by scripted answers, failing opens, a locked keyring, and logins against a TestService
 * started for each service test. The OpenFlowWindowTest helpers fill in the fields, choose a file
 * and press Open. They then check either that the main window got the vault, key and email, or
 * that the open window stayed up with its fields and handed nothing over. ServiceWindowTest starts
 * the service with one account per VaultGenerator member plus two broken ones and points the
 * URLPrefix2 property at it. Answers are queued with SetNextAnswer in the order the dialogs are
 * expected, and dialogs.shown records the dialogs for the checks.
 */
#include "tests/ui/open/OpenWindowFixture.h"

#include "app/SettingsStore.h"
#include "crypto/VaultCrypto.h"
#include "tests/support/KeyringSession.h"
#include "tests/support/TestFiles.h"
#include "tools/generator/VaultGenerator.h"
#include "tools/testservice/TestService.h"
#include "ui/main/Frame.h"
#include "ui/main/SiteListCtrl.h"
#include "ui/open/Dialoggrid.h"
#include "ui/open/Dialogozmira.h"
#include "ui/open/Dialogyubikey.h"
#include "ui/open/Frameopen.h"
#include "ui/open/RefusedAnswerText.h"
#include "ui/progress/Frameprogress.h"
#include "vault/VaultData.h"

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/hyperlink.h>
#include <wx/radiobut.h>
#include <wx/stattext.h>
#include <wx/statusbr.h>
#include <wx/textctrl.h>
#include <wx/textdlg.h>

#include <memory>

namespace {

// 64 characters; one failing case appends a "0" to make it too long, and a 64-character run of 'e'
// is a wrong but well-formed one.
const std::string OzmiraOfflinePassword = std::string(32, 'a') + std::string(32, '7');
const std::string YubiKeyId = "ccccccbtkvde";
// The 12-character id followed by 32 more characters.
const std::string YubiKeyOtp = YubiKeyId + "lhbhitgtcviuhdcfnbtujlhjbvkfjgdl";
// Shares the first 12 characters with YubiKeyOtp, so only the tail differs.
const std::string OtherYubiKeyOtp = YubiKeyId + "ffffffffffffffffffffffffffffffff";
// Given to every service account as its OTP secret and used as the envelope secret of the
// online-protected file.
const std::string OtpSecretKey = std::string(64, 'c');
const wxString DecryptionFailed = wxS("Decryption Failed");

// Fills the factor into whichever second-factor dialog is asked, then OK.
DialogScript::Answer Factor(const std::string& text)
{
    // The dialog's type picks the field to fill. A dialog of any other type records a test failure
    // but is still answered OK, so the open goes on and the later checks report it too.
    return [text](wxDialog& dialog) {
        if (auto* ozmira = dynamic_cast<Dialogozmira*>(&dialog))
            ozmira->otpText->ChangeValue(Wide(text));
        else if (auto* yubikey = dynamic_cast<Dialogyubikey*>(&dialog))
            yubikey->otpText->ChangeValue(Wide(text));
        else
            ADD_FAILURE() << "not a one-time password dialog: " << dialog.GetTitle().utf8_string();
        return wxID_OK;
    };
}

// Fills the grid dialog's four cells in order and presses OK; any other dialog is cancelled after
// a failure is recorded.
DialogScript::Answer Grid(const std::array<const char*, 4>& values)
{
    return [values](wxDialog& dialog) {
        auto* grid = dynamic_cast<Dialoggrid*>(&dialog);
        if (!grid) {
            ADD_FAILURE() << "not the grid dialog";
            return wxID_CANCEL;
        }
        // values[i] goes into cells[i]; Grid({"7","3","9","1"}) is what makes the request field
        // "7,3,9,1," that the second-factor test looks for at its end.
        for (size_t i = 0; i < values.size(); ++i)
            grid->cells[i]->ChangeValue(values[i]);
        return wxID_OK;
    };
}

class OpenFlowWindowTest : public OpenWindowFixture {
protected:
    // The main window holds the vault and the key and email were handed over.
    void ExpectOpened(const VaultGenerator& vault)
    {
        // The open window must be gone before the main window's state is read; the ASSERT ends
        // this helper early when the open has not finished.
        ASSERT_FALSE(WindowOpen());
        ASSERT_TRUE(frame().Vault());
        EXPECT_EQ(frame().Vault()->accounts.size(), vault.Sites().size());
        EXPECT_EQ(Property("keyhex"), vault.KeyHex());
        EXPECT_EQ(Property("email"), vault.Email());
        // The temporary key must be emptied once the real one has been handed over.
        EXPECT_EQ(Property("keyhextemp"), "");
        EXPECT_EQ(frame().GetStatusBar()->GetStatusText(0), Wide(vault.Email()));
        EXPECT_FALSE(app().frameprogress);
        // The keyboard is in the site list, where the copy commands act.
        EXPECT_TRUE(RunUntil([this] {
            const wxWindow* focus = wxWindow::FindFocus();
            // Focus may sit on a child of the list rather than on the list itself; const_cast is
            // needed only because IsDescendant takes a non-const pointer.
            return focus && (focus == frame().siteList || frame().siteList->IsDescendant(const_cast<wxWindow*>(focus)));
        }));
    }

    void ExpectStillOpen(const std::string& email)
    {
        // Nothing is handed over: no vault, no progress window, and the window is enabled again
        // after being disabled while a request ran.
        ASSERT_TRUE(WindowOpen());
        EXPECT_EQ(window().emailCombo->GetValue(), Wide(email));
        EXPECT_FALSE(frame().Vault());
        EXPECT_FALSE(app().frameprogress);
        EXPECT_TRUE(window().IsEnabled());
    }

    void OpenFile(const VaultGenerator& vault, const std::string& password, const std::string& path)
    {
        // The order is fill, choose the file, then press Open, so the press acts on the filled
        // fields and the chosen path.
        FillIn(vault.Email(), password);
        ChooseFile(path);
        PressOpen();
    }

    // Opens vault from a data file of its own and checks it is shown.
    void OpenVault(const VaultGenerator& vault, const std::string& password)
    {
        // The file is named after the vault's email, so vaults opened in one test keep separate
        // files.
        const std::string path = HomeFile(vault.Email() + ".xml");
        WriteBytes(path, vault.DataFile(VaultForm::Xml));
        // After an earlier open the window is closed; DeliverOpenCommand shows it again.
        if (!WindowOpen())
            frame().DeliverOpenCommand();
        OpenFile(vault, password, path);
        ASSERT_TRUE(WaitUntilClosed());
        ExpectOpened(vault);
    }

    // Runs the reprompt with typed; a refusal's box is expected when typed
    // is not expected to be right.
    bool Reprompt(const std::string& typed, bool right)
    {
        // The prompt comes before any refusal box, so its answer is queued first; a wrong password
        // then needs a second OK for that box.
        dialogs.SetNextAnswer([typed](wxDialog& dialog) {
            static_cast<wxPasswordEntryDialog&>(dialog).SetValue(Wide(typed));
            return wxID_OK;
        });
        if (!right)
            dialogs.SetNextAnswer(wxID_OK);
        return frame().RepromptMasterPassword();
    }

    // After an open that showed no vault was cancelled: the open vault keeps
    // its key and email, and only its own master password is accepted.
    void ExpectStillShown(const VaultGenerator& vault, const std::string& password, const std::string& other)
    {
        ASSERT_FALSE(WindowOpen());
        EXPECT_EQ(Property("keyhex"), vault.KeyHex());
        EXPECT_EQ(Property("email"), vault.Email());
        EXPECT_EQ(frame().GetStatusBar()->GetStatusText(0), Wide(vault.Email()));
        EXPECT_EQ(frame().Vault()->accounts.size(), vault.Sites().size());
        // An encrypted export writes the vault on screen.
        EXPECT_EQ(app().properties.GetBytes(wxS("encrypteddata")), vault.DataFile(VaultForm::Xml));
        EXPECT_EQ(Property("encrypteddatatype"), "");
        // None of the temporary properties of the cancelled open may remain.
        for (const char* temporary : {"keyhextemp", "emailtemp", "keyhextemptessarin", "passwordhashtemp"})
            EXPECT_FALSE(app().properties.HasString(Wide(temporary))) << temporary;
        // Only the shown vault's password passes; the password typed for the failed open is
        // refused.
        EXPECT_TRUE(Reprompt(password, true));
        EXPECT_FALSE(Reprompt(other, false));
    }

    void Cancel()
    {
        Click(window().cancelButton);
        ASSERT_TRUE(WaitUntilClosed());
    }
};

TEST_F(OpenFlowWindowTest, LocalFilesOfEveryKindOpenIntoTheMainWindow)
{
    const VaultGenerator vault("files@example.com", "file password", 6);
    std::string sxml;
    // Builds the ".sxml" form from the XML bytes; the test stops if it cannot.
    ASSERT_TRUE(VaultGenerator::ProtectedDataFile(vault.DataFile(VaultForm::Xml), sxml));
    const struct {
        const char* name;
        std::string content;
        DialogScript::Answer answer;
        const char* kind;
    } cases[] = {
        {"vault.xml", vault.DataFile(VaultForm::Xml), nullptr, ""},
        {"files_tsn.act.xml", vault.DataFile(VaultForm::Binary), nullptr, ""},
        {"vault.sxml", sxml, nullptr, ""},
        {"ozmira.xml", vault.EnvelopeDataFile(VaultForm::Xml, "ozmiraoffline", OzmiraOfflinePassword),
            Factor(OzmiraOfflinePassword), "ozmiraoffline"},
        // Any one-time password of the same key opens it.
        {"yubikey.xml", vault.EnvelopeDataFile(VaultForm::Xml, "yubikeyoffline", YubiKeyOtp), Factor(OtherYubiKeyOtp),
            "yubikeyoffline"},
    };
    // All five forms open with the same email and password; only the two envelope forms show a
    // factor dialog.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (!WindowOpen())
            frame().DeliverOpenCommand();
        // Clearing the lists first makes ExpectOpened see the vault of this case rather than the
        // one left by the case before.
        frame().PopulateLists(nullptr);
        const std::string path = HomeFile(c.name);
        WriteBytes(path, c.content);
        if (c.answer)
            dialogs.SetNextAnswer(c.answer);
        OpenFile(vault, "file password", path);
        ASSERT_TRUE(WaitUntilClosed());
        ExpectOpened(vault);
        // The envelope kind is recorded; the plain XML, binary and ".sxml" forms leave it empty.
        EXPECT_EQ(Property("encrypteddatatype"), c.kind);
    }
    // The offline dialogs were made for a data file: no lost-device link.
    ASSERT_EQ(dialogs.shown.size(), 2u);
    EXPECT_EQ(dialogs.shown[0].caption, wxS("Ozmira Multifactor Authentication"));
    // Captions come in case order: the Ozmira envelope first, then the YubiKey one.
    EXPECT_EQ(dialogs.shown[1].caption, wxS("YubiKey Multifactor Authentication"));
}

TEST_F(OpenFlowWindowTest, FailuresLeaveTheWindowOpenWithItsFields)
{
    const VaultGenerator vault("fails@example.com", "file password", 3);
    const std::string plain = HomeFile("plain.xml");
    WriteBytes(plain, vault.DataFile(VaultForm::Xml));
    const std::string ozmira = HomeFile("ozmira.xml");
    WriteBytes(ozmira, vault.EnvelopeDataFile(VaultForm::Xml, "ozmiraoffline", OzmiraOfflinePassword));
    const struct {
        const char* label;
        std::string path;
        std::string password;
        DialogScript::Answer factor;
        wxString caption;  // empty: no box at all
    } cases[] = {
        {"wrong password", plain, "wrong password", nullptr, DecryptionFailed},
        {"wrong offline password", ozmira, "file password", Factor(std::string(64, 'e')), wxString()},
        {"offline password too long", ozmira, "file password", Factor(OzmiraOfflinePassword + "0"),
            wxS("Invalid Ozmira Offline Password")},
        {"one-time password in the offline dialog", ozmira, "file password", Factor("123456"), DecryptionFailed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Cleared for each case, so the counts below are for this case alone.
        dialogs.shown.clear();
        // The factor dialog comes before any box, so its answer is queued first.
        if (c.factor)
            dialogs.SetNextAnswer(c.factor);
        if (!c.caption.empty())
            dialogs.SetNextAnswer(wxID_OK);
        OpenFile(vault, c.password, c.path);
        // Lets any box or late close happen before the window is checked.
        RunFor(std::chrono::milliseconds(100));
        ExpectStillOpen(vault.Email());
        // Expected dialogs are the factor dialog plus the box: "wrong password" gives 0 + 1,
        // "wrong offline password" 1 + 0, and "offline password too long" 1 + 1.
        const size_t boxes = c.caption.empty() ? 0 : 1;
        ASSERT_EQ(dialogs.shown.size(), (c.factor ? 1 : 0) + boxes);
        if (boxes) {
            // The box comes after the factor dialog, so it is the last one shown.
            EXPECT_EQ(dialogs.shown.back().caption, c.caption);
        }
    }
}

// A second open that fails and is cancelled hands over nothing: the vault
// on screen keeps its key, so the reveal, copy and export checks still ask
// for its own master password and refuse the one typed for the failed open.
TEST_F(OpenFlowWindowTest, AFailedSecondOpenLeavesTheOpenVaultItsKey)
{
    // Three sites against two, so the account count in ExpectStillShown tells the two vaults
    // apart.
    const VaultGenerator shown("shown@example.com", "shown password", 3);
    const VaultGenerator other("other@example.com", "other password", 2);
    OpenVault(shown, "shown password");
    // Encrypted with the other vault's key over nothing but an XML declaration: the right password
    // decrypts it, but no vault comes out.
    const std::string unparsable = Encrypt(other.KeyHex(), "<?xml version=\"1.0\"?>");
    const struct {
        const char* label;
        std::string content;
        const char* password;
        wxString caption;  // empty: no box
    } cases[] = {
        {"empty file", "", "other password", wxS("Failed to open file")},
        {"random bytes after the binary mark", "TSB64" + std::string(200, '\x9c'), "other password", DecryptionFailed},
        {"wrong password", other.DataFile(VaultForm::Xml), "not the password", DecryptionFailed},
        {"decrypts but does not parse", unparsable, "other password", wxString()},
    };
    // Each case writes over the same file and brings the open window back first.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        dialogs.shown.clear();
        frame().DeliverOpenCommand();
        const std::string path = HomeFile("other.xml");
        WriteBytes(path, c.content);
        if (!c.caption.empty())
            dialogs.SetNextAnswer(wxID_OK);
        OpenFile(other, c.password, path);
        RunFor(std::chrono::milliseconds(100));
        ASSERT_TRUE(WindowOpen());
        ASSERT_EQ(dialogs.shown.size(), c.caption.empty() ? 0u : 1u);
        if (!c.caption.empty()) {
            EXPECT_EQ(dialogs.shown[0].caption, c.caption);
        }
        Cancel();
        // The password of the case is the one that must be refused; for the wrong-password case
        // that is "not the password".
        ExpectStillShown(shown, "shown password", c.password);
    }
}

// The key of an ".sxml" file behind a keyring that stays locked (no prompt
// can be shown here): a box says so, another that the choices are not
// remembered, and the file opens once it is unlocked.
TEST_F(OpenFlowWindowTest, ProtectedFileBehindALockedKeyringSaysSoInABox)
{
    // The keyring lives under the test's home; the test stops if it did not start.
    KeyringSession keyring(HomeFile("keyring"));
    ASSERT_TRUE(keyring.Started());
    const VaultGenerator vault("locked@example.com", "file password", 2);
    std::string sxml;
    ASSERT_TRUE(VaultGenerator::ProtectedDataFile(vault.DataFile(VaultForm::Xml), sxml));
    const std::string path = HomeFile("locked.sxml");
    WriteBytes(path, sxml);
    // Locked only after the file is written, so only the open meets the locked keyring.
    ASSERT_TRUE(keyring.Lock());

    // Two boxes are expected, each answered OK: first the one about choices not remembered, then
    // the one about the locked keyring.
    dialogs.SetNextAnswer(wxID_OK);
    dialogs.SetNextAnswer(wxID_OK);
    OpenFile(vault, "file password", path);
    RunFor(std::chrono::milliseconds(100));
    ExpectStillOpen(vault.Email());
    ASSERT_EQ(dialogs.shown.size(), 2u);
    EXPECT_EQ(dialogs.shown[0].caption, wxS("Choices Not Remembered"));
    EXPECT_EQ(dialogs.shown[1].caption, wxS("Keyring Locked"));
    EXPECT_EQ(dialogs.shown[1].text,
        wxS("The key that protects Fobbet's settings and .sxml files is kept in your keyring, which is locked or "
            "refused access.\nUnlock the keyring and try again."));
    EXPECT_EQ(dialogs.shown[1].icon, MessageIcon::Error);

    // After the unlock the same open succeeds with no answer queued, so no dialog is expected.
    ASSERT_TRUE(keyring.Unlock());
    OpenFile(vault, "file password", path);
    ASSERT_TRUE(WaitUntilClosed());
    ExpectOpened(vault);
}

// Adds a TestService holding one account per vault member plus two broken accounts, and points the
// program at it.
class ServiceWindowTest : public OpenFlowWindowTest {
protected:
    void SetUp() override
    {
        OpenFlowWindowTest::SetUp();
        // Credentials are accepted for this account, but its vault is only an XML declaration.
        ServiceAccount unparsable = OtherAccount("unparsable@example.com");
        unparsable.vaultXml = "<?xml version=\"1.0\"?>";
        ServiceAccount noRule = OtherAccount("norule@example.com");
        // Enables the YubiKey factor with the yubikeyofflineok value "maybe"; the test that uses
        // this account expects a Multifactor Authentication Error box.
        noRule.dataAttributes = {{"yubikeyenabled", "1"}, {"yubikeyofflineok", "maybe"}};
        service = std::make_unique<TestService>(std::vector<ServiceAccount>{
            Account(plain), Account(restricted), Account(grid), Account(yubikey), Account(ozmira), unparsable, noRule});
        std::string error;
        ASSERT_TRUE(service->Start(error)) << error;
        // BaseUrl is read only after Start succeeded; the open window sends its requests to this
        // prefix.
        app().properties.SetString(wxS("URLPrefix2"), Wide(service->BaseUrl()));
    }
    void TearDown() override
    {
        service->Stop();
        OpenFlowWindowTest::TearDown();
    }

    // Vaults are matched by the address of the member, so only the members themselves get their
    // factor or restriction. All accounts share the "service password" hash and OtpSecretKey.
    ServiceAccount Account(const VaultGenerator& vault)
    {
        ServiceAccount account;
        account.email = vault.Email();
        account.passwordHash = DerivePasswordHash(Wide(vault.Email()), wxS("service password")).utf8_string();
        account.vaultXml = vault.Xml();
        account.otpSecretKey = OtpSecretKey;
        if (&vault == &restricted)
            account.ipRestricted = true;
        if (&vault == &grid) {
            account.factor = "grid";
            // The grid dialog's first and fourth labels come from this challenge, as the
            // second-factor test checks with "A1D4".
            account.gridChallenge = "A1 B2 C3 D4";
            account.gridResponse = "7,3,9,1,";
        }
        if (&vault == &yubikey) {
            account.factor = "yubikey";
            account.yubikeyIds = {YubiKeyId};
        }
        if (&vault == &ozmira) {
            account.factor = "ozmira";
            account.ozmiraOtps = {"123456"};
        }
        return account;
    }

    // An account whose master password is "other password".
    ServiceAccount OtherAccount(const std::string& email)
    {
        // Keeps plain's vault and factor settings, with a new email and the hash of "other
        // password".
        ServiceAccount account = Account(plain);
        account.email = email;
        account.passwordHash = DerivePasswordHash(Wide(email), wxS("other password")).utf8_string();
        return account;
    }

    void Login(const VaultGenerator& vault, const std::string& password = "service password",
        const std::string& email = std::string())
    {
        // An empty email means the vault's own; the refusal cases pass their own email, so only
        // plain's password default matters there.
        FillIn(email.empty() ? vault.Email() : email, password);
        PressOpen();
    }

    // Until no request of the window runs and no progress is shown.
    bool WaitForAnswers()
    {
        // Also true once the window has closed; waits at most 30 s.
        return RunUntil([this] { return !WindowOpen() || (window().RequestsInFlight() == 0 && !app().frameprogress); },
            std::chrono::seconds(30));
    }

    std::unique_ptr<TestService> service;
    // Site counts 5, 1, 2, 3 and 4 differ, so ExpectOpened's count shows which vault arrived.
    const VaultGenerator plain{"plain@example.com", "service password", 5};
    const VaultGenerator restricted{"restricted@example.com", "service password", 1};
    const VaultGenerator grid{"grid@example.com", "service password", 2};
    const VaultGenerator yubikey{"yubikey@example.com", "service password", 3};
    const VaultGenerator ozmira{"ozmira@example.com", "service password", 4};
};

TEST_F(ServiceWindowTest, AnAccountWithoutSecondFactorOpensUnderTheProgressWindow)
{
    Misbehaviour slow;
    slow.mode = "delay";
    slow.delayMs = 400;
    // The 400 ms delay keeps the request running long enough for the progress window to be
    // checked.
    service->Misbehave(slow);
    Login(plain);

    // While the request runs the progress window sits over the open window.
    ASSERT_TRUE(app().frameprogress);
    EXPECT_EQ(app().WindowStack().back(), app().frameprogress);
    EXPECT_FALSE(window().IsEnabled());

    ASSERT_TRUE(WaitUntilClosed());
    ExpectOpened(plain);
    // The email is remembered with the suffix only after the service accepted it, together with
    // the data location.
    EXPECT_EQ(app().settings->GetSettingList(Frameopen::EmailPassKey),
        std::vector<wxString>{wxS("plain@example.com_TSEMAILPASS_")});
    EXPECT_EQ(app().settings->GetSetting(Frameopen::DataLocationKey), wxS("tessarin"));
}

TEST_F(ServiceWindowTest, RefusalsShowBesideTheFieldsOrInABox)
{
    const struct {
        const char* label;
        std::string email;
        std::string password;
        OpenField field;
        const char* text;  // beside the field; null: the "Restricted Access" box
    } cases[] = {
        {"unknown email", "nobody@example.com", "service password", OpenField::Email,
            "This email is invalid.\nPlease enter a different email."},
        {"wrong password", plain.Email(), "not it", OpenField::Password,
            "This password is incorrect.\nPlease enter a correct password\nand double check your email."},
        {"restricted address", restricted.Email(), "service password", OpenField::Email, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        dialogs.shown.clear();
        // Only the restricted case shows a box, so only it needs an OK queued.
        if (!c.text)
            dialogs.SetNextAnswer(wxID_OK);
        Login(plain, c.password, c.email);
        ASSERT_TRUE(WaitForAnswers());
        ExpectStillOpen(c.email);
        if (c.text) {
            EXPECT_TRUE(dialogs.shown.empty());
            EXPECT_EQ(window().FieldError(c.field).Text(), Wide(c.text));
            EXPECT_TRUE(window().FieldError(c.field).IsShown());
            // Once the progress window is gone the focus is on the refused field.
            wxWindow* field = window().FieldError(c.field).Field();
            // The focus moves to the refused field only once the progress window has gone, so it
            // is waited for.
            EXPECT_TRUE(RunUntil([field] { return wxWindow::FindFocus() == field; }));
            // Cleared so that the next case starts with no error shown.
            window().ClearFieldError(c.field);
        } else {
            ASSERT_EQ(dialogs.shown.size(), 1u);
            EXPECT_EQ(dialogs.shown[0].caption, wxS("Restricted Access"));
            EXPECT_EQ(dialogs.shown[0].text,
                wxS("We could not log you in to your account, because your IP address has changed."));
        }
        // Nothing is remembered before the service accepts the credentials.
        EXPECT_TRUE(app().settings->GetSettingList(Frameopen::EmailPassKey).empty());
    }
}

TEST_F(ServiceWindowTest, SecondFactorDemandsAskAgainAfterAWrongAnswer)
{
    const struct {
        const VaultGenerator* vault;
        DialogScript::Answer wrong;
        DialogScript::Answer right;
        const char* caption;
    } cases[] = {
        {&grid, Grid({"1", "1", "1", "1"}), Grid({"7", "3", "9", "1"}), "Grid Multifactor Authentication"},
        {&yubikey, Factor("dddddddddddd" + YubiKeyOtp.substr(12)), Factor(YubiKeyOtp),
            "YubiKey Multifactor Authentication"},
        {&ozmira, Factor("654321"), Factor("123456"), "Ozmira Multifactor Authentication"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.caption);
        if (!WindowOpen())
            frame().DeliverOpenCommand();
        dialogs.shown.clear();
        wxString challenge;
        wxString accountName;
        std::vector<bool> refusalShown;
        // Records whether the refused-answer text is present and shown in each dialog, in the
        // order the dialogs come.
        const auto refusal = [&refusalShown](wxDialog& dialog) {
            wxWindow* text = dialog.FindWindowByLabel(wxGetTranslation(RefusedAnswerText::Text));
            refusalShown.push_back(text && text->IsShown());
        };
        // The first answer is wrong and also notes the challenge and account name; the second
        // answer is right.
        dialogs.SetNextAnswer([&](wxDialog& dialog) {
            refusal(dialog);
            if (auto* gridDialog = dynamic_cast<Dialoggrid*>(&dialog)) {
                // With challenge "A1 B2 C3 D4" the first and fourth labels give "A1" + "D4" =
                // "A1D4".
                challenge = gridDialog->labels[0]->GetLabel() + gridDialog->labels[3]->GetLabel();
                accountName = gridDialog->accountName;
            } else if (auto* yubikeyDialog = dynamic_cast<Dialogyubikey*>(&dialog)) {
                accountName = yubikeyDialog->accountName;
            } else if (auto* ozmiraDialog = dynamic_cast<Dialogozmira*>(&dialog)) {
                accountName = ozmiraDialog->accountName;
            }
            return c.wrong(dialog);
        });
        dialogs.SetNextAnswer([&](wxDialog& dialog) {
            refusal(dialog);
            return c.right(dialog);
        });
        Login(*c.vault);
        ASSERT_TRUE(WaitUntilClosed());
        ExpectOpened(*c.vault);
        ASSERT_EQ(dialogs.shown.size(), 2u);
        EXPECT_EQ(dialogs.shown[0].caption, Wide(c.caption));
        EXPECT_EQ(dialogs.shown[1].caption, Wide(c.caption));
        EXPECT_EQ(accountName, Wide(c.vault->Email())) << "the lost-device link names the account";
        // The dialog that comes back says the first answer was not accepted.
        EXPECT_EQ(refusalShown, (std::vector<bool>{false, true}));
        if (c.vault == &grid) {
            EXPECT_EQ(challenge, wxS("A1D4"));
        }
    }
    // The second request carried the grid's answer with its trailing comma.
    bool gridAnswered = false;
    // Any recorded request may carry the grid answer; the comma-joined cells keep their trailing
    // comma.
    for (const RecordedRequest& request : service->Requests())
        gridAnswered = gridAnswered || request.Field("gridresponse") == "7,3,9,1,";
    EXPECT_TRUE(gridAnswered);
}

TEST_F(ServiceWindowTest, AnOnlineProtectedFileIsCompletedThroughTheService)
{
    const std::string path = HomeFile("online.xml");
    // The envelope is keyed by the secret the service holds, so the service has to take part in
    // the open.
    WriteBytes(path, yubikey.EnvelopeDataFile(VaultForm::Xml, "yubikeyonline", OtpSecretKey));
    dialogs.SetNextAnswer(Factor(YubiKeyOtp));
    FillIn(yubikey.Email(), "service password");
    ChooseFile(path);
    PressOpen();
    ASSERT_TRUE(WaitUntilClosed());
    ExpectOpened(yubikey);
    // The online envelope must not be left behind once the vault has opened.
    EXPECT_EQ(Property("encryptedonlinedata"), "");
    EXPECT_EQ(service->Requests().back().Field("cmd"), "fobbetverifyyubikeyotp");
}

// The service accepts the credentials, but the vault it sends does not
// parse, or its encrypted copy cannot be built: cancelling then hands over
// nothing.
TEST_F(ServiceWindowTest, AnAcceptedLoginWithoutAShownVaultLeavesTheOpenVaultItsKey)
{
    // Opens yubikey's data locally with its password, so this vault and its key are the ones on
    // screen.
    OpenVault(yubikey, "service password");
    const struct {
        const char* email;
        wxString caption;  // empty: no box
    } cases[] = {
        {"unparsable@example.com", wxString()},
        {"norule@example.com", wxS("Multifactor Authentication Error")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.email);
        dialogs.shown.clear();
        frame().DeliverOpenCommand();
        // The previous open used a file, so the service source is chosen again.
        Click(window().serviceRadio);
        if (!c.caption.empty())
            dialogs.SetNextAnswer(wxID_OK);
        // Logs in with the case's email and "other password", the password both broken accounts
        // were given.
        Login(plain, "other password", c.email);
        ASSERT_TRUE(WaitForAnswers());
        RunFor(std::chrono::milliseconds(100));
        ASSERT_TRUE(WindowOpen());
        ASSERT_EQ(dialogs.shown.size(), c.caption.empty() ? 0u : 1u);
        if (!c.caption.empty()) {
            EXPECT_EQ(dialogs.shown[0].caption, c.caption);
        }
        Cancel();
        ExpectStillShown(yubikey, "service password", "other password");
    }
}

TEST_F(ServiceWindowTest, AnUnreachableServiceIsAConnectivityFailure)
{
    // Stopped before the login, so the request cannot connect.
    service->Stop();
    dialogs.SetNextAnswer(wxID_OK);
    Login(plain);
    ASSERT_TRUE(WaitForAnswers());
    ExpectStillOpen(plain.Email());
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].caption, wxS("Internet Connectivity Failure"));
    // Only the start is compared, because the text goes on with the error details.
    EXPECT_TRUE(dialogs.shown[0].text.StartsWith(
        wxS("We could not connect to the Internet.\nPlease check your Internet settings and try again.\n"
            "Error: frameopen(")))
        << dialogs.shown[0].text.utf8_string();
    EXPECT_EQ(dialogs.shown[0].icon, MessageIcon::Error);
}

}  // namespace
