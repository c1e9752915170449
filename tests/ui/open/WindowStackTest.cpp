// The window stack as a window manager shows it (openbox: the GUI tests run
// under tests/support/run-under-wm.sh): which window is on top and which has
// the focus at start, after a click on the main window, around boxes and
// dialogs, read from the X server as a pager would.

#include "tests/ui/open/OpenWindowFixture.h"

#include "crypto/VaultCrypto.h"
#include "tests/support/TestFiles.h"
#include "tests/ui/support/DesktopProbe.h"
#include "tools/generator/VaultGenerator.h"
#include "tools/testservice/TestService.h"
#include "ui/export/Frameexport.h"
#include "ui/main/Frame.h"
#include "ui/open/Frameopen.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/dialog.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/weakref.h>

#include <functional>
#include <memory>

namespace {

// A point of the maximised main window that no secondary window covers.
constexpr int MainWindowX = 40;
constexpr int MainWindowY = 500;

class WindowStackTest : public OpenWindowFixture {
protected:
    void SetUp() override
    {
        OpenWindowFixture::SetUp();
        ASSERT_TRUE(DesktopProbe::HasWindowManager()) << "run under tests/support/run-under-wm.sh";
        ASSERT_TRUE(RunUntil([this] { return DesktopProbe::WindowId(app().frame) != 0; }));
        main = DesktopProbe::WindowId(app().frame);
    }

    static unsigned long Id(wxWindow* window) { return DesktopProbe::WindowId(window); }

    // Until the window is mapped, on top of every other window and active.
    bool OnTopAndActive(unsigned long id)
    {
        return RunUntil([id] { return id && DesktopProbe::Top() == id && DesktopProbe::Active() == id; });
    }
    bool OnTopAndActive(wxWindow* window)
    {
        return RunUntil([window] {
            const unsigned long id = Id(window);
            return id && DesktopProbe::Top() == id && DesktopProbe::Active() == id;
        });
    }

    // Until the focus is on field (the window being active).
    bool FocusOn(wxWindow* field)
    {
        return RunUntil([field] { return wxWindow::FindFocus() == field; });
    }

    void ClickOnMainWindow()
    {
        DesktopProbe::ClickAt(MainWindowX, MainWindowY);
        EXPECT_TRUE(RunUntil([this] { return DesktopProbe::Active() == main; })) << DesktopProbe::Describe();
    }

    // Lets the dialog really show; once it is on top, check runs with its X
    // window, then it is closed as the user would (keys, or its close box
    // when there are none). A dialog that does not close so is ended, and
    // the test fails. The dialog runs its own loop: this is driven by a timer
    // in that loop, without a loop of its own.
    DialogScript::Answer ShowForReal(std::function<void(unsigned long)> check, std::string keys = std::string())
    {
        return [this, check, keys](wxDialog& dialog) {
            m_watch = std::make_unique<ShownDialog>(dialog, check, keys);
            return wxID_NONE;
        };
    }

    class ShownDialog : public wxTimer {
    public:
        ShownDialog(wxDialog& dialog, std::function<void(unsigned long)> check, std::string keys)
            : m_dialog(&dialog), m_check(std::move(check)), m_keys(std::move(keys)),
              m_deadline(std::chrono::steady_clock::now() + std::chrono::seconds(5))
        {
            Start(20);
        }

        void Notify() override
        {
            const bool late = std::chrono::steady_clock::now() > m_deadline;
            if (!Visible()) {
                if (m_closing)
                    Stop();
                else if (late)
                    Fail("the dialog was not shown");
                return;
            }
            const unsigned long id = DesktopProbe::WidgetWindowId(m_dialog->GetHandle());
            if (!m_closing) {
                if (!late && (id == 0 || DesktopProbe::Top() != id || DesktopProbe::Active() != id))
                    return;
                m_check(id);
                m_closing = true;
                m_deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
                if (m_keys.empty())
                    DesktopProbe::CloseWithCloseBox(id);
                else
                    DesktopProbe::PressKeys(m_keys);
                return;
            }
            if (late)
                Fail("the dialog did not close");
        }

    private:
        // wx does not count a native message box as shown: GTK is asked.
        bool Visible() const
        {
            return m_dialog && m_dialog->GetHandle() && gtk_widget_get_visible(m_dialog->GetHandle());
        }

        void Fail(const char* what)
        {
            Stop();
            ADD_FAILURE() << what << ": " << DesktopProbe::Describe();
            if (!m_dialog)
                return;
            if (GTK_IS_DIALOG(m_dialog->GetHandle()))
                gtk_dialog_response(GTK_DIALOG(m_dialog->GetHandle()), GTK_RESPONSE_CANCEL);
            else
                m_dialog->EndModal(wxID_CANCEL);
        }

        // Gone once the dialog is destroyed after its modal run.
        wxWeakRef<wxDialog> m_dialog;
        std::function<void(unsigned long)> m_check;
        std::string m_keys;
        std::chrono::steady_clock::time_point m_deadline;
        bool m_closing = false;
    };

    std::unique_ptr<ShownDialog> m_watch;
    unsigned long main = 0;
};

TEST_F(WindowStackTest, TheOpenWindowIsOnTopAndActiveAtStartAndAfterCtrlO)
{
    wxWindow* open = app().frameopen;
    ASSERT_TRUE(OnTopAndActive(open)) << DesktopProbe::Describe();
    EXPECT_EQ(DesktopProbe::TransientFor(Id(open)), main);
    EXPECT_TRUE(FocusOn(window().emailCombo));

    // A click on the main window makes it active; the open window floats on it.
    ClickOnMainWindow();
    EXPECT_TRUE(DesktopProbe::IsAbove(Id(open), main)) << DesktopProbe::Describe();

    DesktopProbe::PressKeys("ctrl+o");
    EXPECT_TRUE(OnTopAndActive(open)) << DesktopProbe::Describe();
    EXPECT_EQ(app().frameopen, open);
    EXPECT_TRUE(FocusOn(window().emailCombo));

    // Escape is Cancel; the main window is active again.
    DesktopProbe::PressKeys("Escape");
    EXPECT_TRUE(RunUntil([this] { return app().frameopen == nullptr && DesktopProbe::Active() == main; }))
        << DesktopProbe::Describe();
}

TEST_F(WindowStackTest, AFailedOpensBoxIsOnTopThenTheOpenWindowHasTheFocus)
{
    Frameopen& open = window();
    ASSERT_TRUE(OnTopAndActive(&open)) << DesktopProbe::Describe();
    const VaultGenerator vault("stack@example.com", "right password", 3);
    const std::string path = HomeFile("vault.xml");
    WriteBytes(path, vault.DataFile(VaultForm::Xml));

    dialogs.SetNextAnswer(ShowForReal(
        [&](unsigned long box) {
            EXPECT_EQ(DesktopProbe::Active(), box) << DesktopProbe::Describe();
            EXPECT_EQ(DesktopProbe::TransientFor(box), Id(&open));
            EXPECT_TRUE(DesktopProbe::IsAbove(Id(&open), main)) << DesktopProbe::Describe();
        },
        "Return"));
    FillIn(vault.Email(), "wrong password");
    ChooseFile(path);
    PressOpen();

    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].caption, wxS("Decryption Failed"));
    EXPECT_TRUE(OnTopAndActive(&open)) << DesktopProbe::Describe();
    EXPECT_TRUE(FocusOn(open.passwordText));
}

TEST_F(WindowStackTest, CtrlETwiceAroundAClickOnTheMainWindow)
{
    Click(window().cancelButton);
    ASSERT_TRUE(WaitUntilClosed());
    frame().EnableDataCommands(true);
    ASSERT_TRUE(RunUntil([this] { return DesktopProbe::Active() == main; })) << DesktopProbe::Describe();

    DesktopProbe::PressKeys("ctrl+e");
    ASSERT_TRUE(RunUntil([this] { return app().frameexport != nullptr; }));
    auto* exportWindow = static_cast<Frameexport*>(app().frameexport);
    EXPECT_TRUE(OnTopAndActive(exportWindow)) << DesktopProbe::Describe();
    EXPECT_EQ(DesktopProbe::TransientFor(Id(exportWindow)), main);
    EXPECT_TRUE(FocusOn(exportWindow->passwordField));

    ClickOnMainWindow();
    EXPECT_TRUE(DesktopProbe::IsAbove(Id(exportWindow), main)) << DesktopProbe::Describe();

    DesktopProbe::PressKeys("ctrl+e");
    EXPECT_TRUE(OnTopAndActive(exportWindow)) << DesktopProbe::Describe();
    EXPECT_EQ(app().frameexport, exportWindow);
    EXPECT_TRUE(FocusOn(exportWindow->passwordField));

    // Escape is Cancel.
    DesktopProbe::PressKeys("Escape");
    EXPECT_TRUE(RunUntil([this] { return app().frameexport == nullptr; }));
}

TEST_F(WindowStackTest, TheGridDialogIsOnTopAndItsCloseBoxGivesTheOpenWindowBack)
{
    const VaultGenerator vault("grid@example.com", "service password", 2);
    ServiceAccount account;
    account.email = vault.Email();
    account.passwordHash = DerivePasswordHash(Wide(vault.Email()), wxS("service password")).utf8_string();
    account.vaultXml = vault.Xml();
    account.factor = "grid";
    account.gridChallenge = "A1 B2 C3 D4";
    account.gridResponse = "7,3,9,1,";
    TestService service({account});
    std::string error;
    ASSERT_TRUE(service.Start(error)) << error;
    app().properties.SetString(wxS("URLPrefix2"), Wide(service.BaseUrl()));

    Frameopen& open = window();
    ASSERT_TRUE(OnTopAndActive(&open)) << DesktopProbe::Describe();
    dialogs.SetNextAnswer(ShowForReal([&](unsigned long grid) {
        EXPECT_EQ(DesktopProbe::Active(), grid) << DesktopProbe::Describe();
        EXPECT_EQ(DesktopProbe::TransientFor(grid), Id(&open));
        EXPECT_TRUE(DesktopProbe::IsAbove(Id(&open), main)) << DesktopProbe::Describe();
    }));
    FillIn(vault.Email(), "service password");
    PressOpen();
    ASSERT_TRUE(RunUntil([this] { return !dialogs.shown.empty() && !app().frameprogress; }, std::chrono::seconds(30)));
    EXPECT_EQ(dialogs.shown[0].caption, wxS("Grid Multifactor Authentication"));
    EXPECT_TRUE(OnTopAndActive(&open)) << DesktopProbe::Describe();
    EXPECT_TRUE(FocusOn(open.passwordText));

    // Escape does what the close box does.
    dialogs.SetNextAnswer(ShowForReal([](unsigned long) {}, "Escape"));
    PressOpen();
    ASSERT_TRUE(RunUntil([&] { return dialogs.shown.size() == 2 && !app().frameprogress; }, std::chrono::seconds(30)));
    EXPECT_TRUE(OnTopAndActive(&open)) << DesktopProbe::Describe();
    EXPECT_TRUE(FocusOn(open.passwordText));
    service.Stop();
}

}  // namespace
