#include "ui/app/VaultLock.h"

#include "app/SettingsStore.h"
#include "crypto/VaultCrypto.h"
#include "tests/support/TestFiles.h"
#include "tests/ui/open/OpenWindowFixture.h"
#include "tests/ui/support/DesktopProbe.h"
#include "tools/generator/VaultGenerator.h"
#include "tools/testservice/TestService.h"
#include "ui/export/Frameexport.h"
#include "ui/main/Frame.h"
#include "ui/main/SiteFacts.h"
#include "ui/main/SiteListCtrl.h"
#include "ui/open/Frameopen.h"
#include "vault/VaultData.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <wx/combobox.h>
#include <wx/filepicker.h>
#include <wx/menu.h>
#include <wx/panel.h>
#include <wx/radiobut.h>
#include <wx/srchctrl.h>
#include <wx/textctrl.h>
#include <wx/textdlg.h>
#include <wx/timer.h>
#include <wx/toolbar.h>
#include <wx/weakref.h>

#include <memory>

namespace {

using namespace std::chrono_literals;

const char* const MasterPassword = "lock test password";

// A key typed into the dialog, through the X server as the user's keyboard
// would: once the dialog is the active window (the user clicks into it
// first), false until then.
bool TypeInto(wxDialog& dialog, const char* key)
{
    auto* window = GTK_WINDOW(dialog.GetHandle());
    if (!gtk_window_is_active(window)) {
        gtk_window_present(window);
        return false;
    }
    DesktopProbe::PressKeys(key);
    return true;
}

gboolean CountKey(GtkWidget*, GdkEvent*, gpointer count)
{
    ++*static_cast<int*>(count);
    return FALSE;
}

// The service's account of a vault; its answers come after delay.
struct SlowService {
    SlowService(const VaultGenerator& served, const char* password, std::chrono::milliseconds delay)
    {
        ServiceAccount account;
        account.email = served.Email();
        account.passwordHash = DerivePasswordHash(Wide(served.Email()), Wide(password)).utf8_string();
        account.vaultXml = served.Xml();
        service = std::make_unique<TestService>(std::vector<ServiceAccount>{account});
        std::string error;
        started = service->Start(error);
        EXPECT_TRUE(started) << error;
        Misbehaviour slow;
        slow.mode = "delay";
        slow.delayMs = static_cast<long>(delay.count());
        service->Misbehave(slow);
    }
    ~SlowService() { service->Stop(); }

    std::unique_ptr<TestService> service;
    bool started = false;
};

// The pickers whose browse button shows a file chooser.
enum class Picker { Export, Open };

// What the user had on the screen and what the lock must take away.
struct Shown {
    long siteRow = -1;
    wxString copied;
};

class VaultLockTest : public OpenWindowFixture {
protected:
    void OpenVault()
    {
        if (!WindowOpen())
            frame().DeliverOpenCommand();
        FillIn(vault.Email(), MasterPassword);
        ChooseFile(path);
        PressOpen();
        ASSERT_TRUE(WaitUntilClosed());
        ASSERT_TRUE(frame().Vault());
    }

    // A site with notes and a password chosen, the passwords shown, one
    // copied, a search typed.
    Shown ShowSecrets()
    {
        Shown shown;
        SiteListCtrl& sites = *frame().siteList;
        for (size_t row = 0; row < sites.rows.Count() && shown.siteRow < 0; ++row) {
            const Account& site = sites.rows.Site(row);
            if (!site.attributes.Get("extra").empty() && !SiteFacts::Password(site).empty() &&
                !SiteFacts::Protected(site) && !SiteFacts::Shared(site))
                shown.siteRow = static_cast<long>(row);
        }
        EXPECT_GE(shown.siteRow, 0);
        sites.SetItemState(shown.siteRow, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
        wxListEvent selected(wxEVT_LIST_ITEM_SELECTED, sites.GetId());
        selected.SetEventObject(&sites);
        selected.m_itemIndex = shown.siteRow;
        sites.GetEventHandler()->ProcessEvent(selected);
        EXPECT_FALSE(frame().notesText->GetValue().empty());

        dialogs.SetNextAnswer([](wxDialog& dialog) {
            static_cast<wxPasswordEntryDialog&>(dialog).SetValue(MasterPassword);
            return wxID_OK;
        });
        ChooseMenuItem(wxS("View"), wxS("Reveal Passwords"));
        EXPECT_TRUE(frame().PasswordsShown());
        dialogs.SetNextAnswer(wxID_OK);
        ChooseMenuItem(wxS("Edit"), wxS("Copy Password"));
        shown.copied = app().lastCopiedText;
        EXPECT_FALSE(shown.copied.empty());
        frame().searchCtrl->ChangeValue(wxS("a"));
        return shown;
    }

    bool Locked() { return !app().vaultLock->Locking() && !frame().Vault() && WindowOpen(); }

    // The export window, or the open window over the shown vault with its
    // data file chosen.
    wxFilePickerCtrl* ShowPicker(Picker picker)
    {
        if (picker == Picker::Export) {
            ChooseMenuItem(wxS("File"), wxS("Export..."));
            auto* window = dynamic_cast<Frameexport*>(app().frameexport);
            return window ? window->filePicker : nullptr;
        }
        frame().DeliverOpenCommand();
        Click(window().fileRadio);
        return window().filePicker;
    }

    // Returns once the file chooser has closed. wxGTK's file dialog asks the
    // modal hooks twice, for itself and as a dialog: a test answers both.
    static void PressBrowse(wxFilePickerCtrl& picker)
    {
        wxWindow* browse = picker.GetPickerCtrl();
        wxCommandEvent click(wxEVT_BUTTON, browse->GetId());
        click.SetEventObject(browse);
        browse->ProcessWindowEvent(click);
    }

    const VaultGenerator vault{"locked@example.com", MasterPassword, 40, VaultStyle::Realistic};
    std::string path;

    void SetUp() override
    {
        OpenWindowFixture::SetUp();
        path = HomeFile("vault.xml");
        WriteBytes(path, vault.DataFile(VaultForm::Xml));
    }
};

TEST_F(VaultLockTest, LockWipesTheVaultAndAsksForThePasswordAgain)
{
    OpenVault();
    const Shown shown = ShowSecrets();
    ChooseMenuItem(wxS("File"), wxS("Export..."));
    ASSERT_TRUE(app().frameexport);
    ASSERT_EQ(ClipboardText(), shown.copied);

    ChooseMenuItem(wxS("File"), wxS("Lock"));

    ASSERT_TRUE(RunUntil([this] { return Locked(); }));
    Frame& f = frame();
    EXPECT_EQ(f.siteList->GetItemCount(), 0);
    EXPECT_EQ(f.groupList->GetItemCount(), 0);
    EXPECT_EQ(f.detailList->GetItemCount(), 0);
    EXPECT_EQ(f.notesText->GetValue(), wxString());
    EXPECT_EQ(f.searchCtrl->GetValue(), wxString());
    EXPECT_FALSE(f.repromptBar->IsShown());
    EXPECT_FALSE(f.PasswordsShown());
    EXPECT_FALSE(f.menuItemLock->IsEnabled());
    EXPECT_FALSE(f.menuItemExport->IsEnabled());
    EXPECT_FALSE(f.toolbar->GetToolEnabled(FBframe::ID_TOOL_LOCK));
    EXPECT_FALSE(app().frameexport);
    EXPECT_NE(ClipboardText(), shown.copied);
    EXPECT_EQ(app().lastCopiedText, wxString());
    for (const char* key : {"keyhex", "keyhextemp", "emailtemp", "keyhextemptessarin", "passwordhashtemp",
             "encrypteddatatype", "encryptedonlinedata", "passwordprotectednotes", "locked"})
        EXPECT_FALSE(app().properties.HasString(Wide(key))) << key;
    EXPECT_EQ(app().properties.GetBytes(wxS("encrypteddata")), std::string());

    // The open window asks for the same vault's password.
    Frameopen& open = window();
    EXPECT_EQ(open.emailCombo->GetValue(), Wide(vault.Email()));
    EXPECT_TRUE(open.fileRadio->GetValue());
    EXPECT_EQ(open.dataFileCombo->GetValue(), Wide(path));
    EXPECT_EQ(open.passwordText->GetValue(), wxString());
    EXPECT_TRUE(RunUntil([&] { return wxWindow::FindFocus() == open.passwordText; }));

    // Unlocking is opening again.
    open.passwordText->SetValue(Wide(MasterPassword));
    PressOpen();
    ASSERT_TRUE(WaitUntilClosed());
    ASSERT_TRUE(frame().Vault());
    EXPECT_TRUE(f.menuItemLock->IsEnabled());
    EXPECT_FALSE(f.PasswordsShown());
    EXPECT_EQ(Property("keyhex"), vault.KeyHex());
}

TEST_F(VaultLockTest, ExitWipesTheVaultBeforeTheProcessEnds)
{
    OpenVault();
    const Shown shown = ShowSecrets();

    ChooseMenuItem(wxS("File"), wxS("Exit"));

    ASSERT_EQ(app().terminations, std::vector<int>{0});
    EXPECT_FALSE(frame().Vault());
    EXPECT_EQ(frame().siteList->GetItemCount(), 0);
    EXPECT_EQ(frame().notesText->GetValue(), wxString());
    EXPECT_FALSE(app().properties.HasString(wxS("keyhex")));
    EXPECT_EQ(app().properties.GetBytes(wxS("encrypteddata")), std::string());
    EXPECT_EQ(app().lastCopiedText, wxString());
    EXPECT_NE(ClipboardText(), shown.copied);
}

// A box or dialog on the screen when the lock comes (from the idle time or
// the screen saver, whose timers run inside the dialog's own loop) is closed
// first, as if cancelled; then the lock completes.
TEST_F(VaultLockTest, LockClosesTheBoxOrDialogOnTheScreen)
{
    const struct {
        const char* menu;
        const char* item;
    } cases[] = {
        {"Help", "About"},
        {"View", "Reveal Passwords"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.item);
        OpenVault();
        wxTimer lockLater;
        lockLater.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { app().vaultLock->Lock(); });
        dialogs.SetNextAnswer([&lockLater](wxDialog&) {
            lockLater.StartOnce(200);
            return wxID_NONE;
        });
        ChooseMenuItem(Wide(c.menu), Wide(c.item));
        EXPECT_TRUE(RunUntil([this] { return Locked(); }));
        EXPECT_FALSE(frame().PasswordsShown());
    }
}

// A lock by command or after the idle time while a picker's file chooser is
// up: the chooser closes first, as if cancelled, and only then the window it
// belongs to. Escape, which the user would press in a chooser left behind,
// finds none.
TEST_F(VaultLockTest, LockClosesAFileChooserBeforeItsWindow)
{
    const struct {
        const char* name;
        Picker picker;
        bool idle;
    } cases[] = {
        {"export, Lock", Picker::Export, false},
        {"export, idle", Picker::Export, true},
        {"open, Lock", Picker::Open, false},
        {"open, idle", Picker::Open, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OpenVault();
        wxFilePickerCtrl* picker = ShowPicker(c.picker);
        ASSERT_TRUE(picker);
        wxWeakRef<wxDialog> chooser;
        wxTimer lockLater;
        lockLater.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { ChooseMenuItem(wxS("File"), wxS("Lock")); });
        wxTimer escapeLater;
        escapeLater.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
            if (chooser && chooser->IsModal() && !TypeInto(*chooser, "Escape"))
                escapeLater.StartOnce(100);
        });
        dialogs.SetNextAnswer([&](wxDialog& dialog) {
            chooser = &dialog;
            if (c.idle)
                app().vaultLock->SetIdleLimit(300ms);
            else
                lockLater.StartOnce(300);
            escapeLater.StartOnce(2000);
            return wxID_NONE;
        });
        dialogs.SetNextAnswer(wxID_NONE);
        PressBrowse(*picker);
        EXPECT_TRUE(RunUntil([this] { return Locked(); }));
        EXPECT_FALSE(chooser);
        EXPECT_FALSE(app().frameexport);
        app().vaultLock->SetIdleLimit(0ms);
    }
}

// Keys typed into a file chooser, which is no window of the toolkit's, keep
// the idle lock away as keys in any other window do.
TEST_F(VaultLockTest, TypingInAFileChooserIsNotIdleTime)
{
    OpenVault();
    wxFilePickerCtrl* picker = ShowPicker(Picker::Export);
    ASSERT_TRUE(picker);
    constexpr int Keys = 25;
    wxWeakRef<wxDialog> chooser;
    int typed = 0;
    int reached = 0;
    wxTimer typing;
    // The idle time counts from the first key.
    typing.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        if (!chooser || !chooser->IsModal() || typed == Keys) {
            typing.Stop();
            return;
        }
        if (!TypeInto(*chooser, "Down"))
            return;
        if (typed++ == 0)
            app().vaultLock->SetIdleLimit(1s);
    });
    dialogs.SetNextAnswer([&](wxDialog& dialog) {
        chooser = &dialog;
        g_signal_connect(
            static_cast<GtkWidget*>(dialog.GetHandle()), "key-press-event", G_CALLBACK(CountKey), &reached);
        typing.Start(100);
        return wxID_NONE;
    });
    // A chooser the lock left up would hold the test for ever.
    wxTimer giveUp;
    giveUp.Bind(wxEVT_TIMER, [&chooser](wxTimerEvent&) {
        if (chooser && chooser->IsModal())
            chooser->EndModal(wxID_CANCEL);
    });
    giveUp.StartOnce(10000);
    dialogs.SetNextAnswer(wxID_NONE);
    PressBrowse(*picker);

    EXPECT_EQ(typed, Keys) << "locked while keys were typed into the chooser";
    EXPECT_GT(reached, 0) << "no key reached the chooser";
    EXPECT_TRUE(RunUntil([this] { return Locked(); }));
}

TEST_F(VaultLockTest, IdleLockWaitsForInputToStopAndForRunningWork)
{
    OpenVault();
    app().vaultLock->SetIdleLimit(300ms);
    const auto end = std::chrono::steady_clock::now() + 900ms;
    while (std::chrono::steady_clock::now() < end) {
        wxMouseEvent motion(wxEVT_MOTION);
        motion.SetEventObject(frame().siteList);
        frame().siteList->GetEventHandler()->ProcessEvent(motion);
        RunFor(50ms);
    }
    EXPECT_TRUE(frame().Vault()) << "locked while in use";

    app().ShowProgressWindow(this);
    RunFor(900ms);
    EXPECT_TRUE(frame().Vault()) << "locked while an export or fetch runs";
    app().CloseProgressWindow(this);
    EXPECT_TRUE(RunUntil([this] { return Locked(); }, 3s));
}

TEST_F(VaultLockTest, IdleTimeIsChosenInTheViewMenuAndRemembered)
{
    const auto checked = [this](const char* label) {
        return frame().GetMenuBar()->FindItem(MenuItemId(wxS("View"), Wide(label)))->IsChecked();
    };
    EXPECT_EQ(app().vaultLock->IdleMinutes(), 15);
    EXPECT_TRUE(checked("15 Minutes"));

    const struct {
        const char* label;
        int minutes;
    } choices[] = {{"5 Minutes", 5}, {"1 Hour", 60}, {"Never", 0}, {"15 Minutes", 15}};
    for (const auto& choice : choices) {
        SCOPED_TRACE(choice.label);
        ChooseMenuItem(wxS("View"), Wide(choice.label));
        EXPECT_EQ(app().settings->GetSetting(VaultLock::IdleMinutesKey), wxString::Format("%d", choice.minutes));
        RestartProgram();
        EXPECT_EQ(app().vaultLock->IdleMinutes(), choice.minutes);
        EXPECT_TRUE(checked(choice.label));
    }
}

// A fetch of another vault is running when the lock comes: it is cancelled,
// and its answer, when the service gives it, opens nothing.
TEST_F(VaultLockTest, LockCancelsARunningFetch)
{
    const VaultGenerator served{"served@example.com", "service password", 5};
    const SlowService slow(served, "service password", 1500ms);
    ASSERT_TRUE(slow.started);
    app().properties.SetString(wxS("URLPrefix2"), Wide(slow.service->BaseUrl()));
    OpenVault();

    frame().DeliverOpenCommand();
    Click(window().serviceRadio);
    FillIn(served.Email(), "service password");
    PressOpen();
    ASSERT_TRUE(app().frameprogress);
    ChooseMenuItem(wxS("File"), wxS("Lock"));

    ASSERT_TRUE(RunUntil([this] { return Locked(); }));
    EXPECT_FALSE(app().frameprogress);
    EXPECT_EQ(window().RequestsInFlight(), 0);
    RunFor(2500ms);
    EXPECT_FALSE(frame().Vault());
    EXPECT_FALSE(app().properties.HasString(wxS("keyhextemp")));
}

// The session locks (the screen saver's signal, or sleep) while the first
// open still waits for the service: that open is cancelled, its answer opens
// nothing, and the open window asks again for the password of the email and
// location it was given.
TEST_F(VaultLockTest, LockDuringTheFirstOpenCancelsIt)
{
    const VaultGenerator served{"first@example.com", "service password", 5};
    const SlowService slow(served, "service password", 1500ms);
    ASSERT_TRUE(slow.started);
    app().properties.SetString(wxS("URLPrefix2"), Wide(slow.service->BaseUrl()));
    Click(window().serviceRadio);
    FillIn(served.Email(), "service password");
    PressOpen();
    ASSERT_TRUE(app().frameprogress);

    app().vaultLock->Lock();

    ASSERT_TRUE(RunUntil([this] { return Locked() && !app().frameprogress; }));
    RunFor(2500ms);
    EXPECT_FALSE(frame().Vault());
    for (const char* key : {"keyhex", "keyhextemp", "emailtemp", "keyhextemptessarin", "passwordhashtemp", "locked"})
        EXPECT_FALSE(app().properties.HasString(Wide(key))) << key;
    Frameopen& open = window();
    EXPECT_EQ(open.RequestsInFlight(), 0);
    EXPECT_EQ(open.emailCombo->GetValue(), Wide(served.Email()));
    EXPECT_TRUE(open.serviceRadio->GetValue());
    EXPECT_EQ(open.passwordText->GetValue(), wxString());
    EXPECT_TRUE(RunUntil([&] { return wxWindow::FindFocus() == open.passwordText; }));
}

}  // namespace
