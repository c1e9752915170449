// The lock of a realistic 10,000-site vault, as the program runs it (freed
// memory filled): from the Lock command to the open window shown and drawn,
// with a site's notes and the passwords on the screen beforehand. The
// reference is File, Open with no vault shown, to the same point: the ratio
// shows what wiping the vault adds. Runs itself under Xvfb without a display,
// and on a private session bus without one: with no bus GTK forks to start
// one, after which the first write to every page of the process faults, and
// the first lock would pay that (about 100 ms for a vault of this size),
// which no desktop session does.

#include "bench/AppInPrivateHome.h"
#include "bench/BenchSupport.h"
#include "bench/ControlClick.h"
#include "bench/OpenWindowInput.h"
#include "platform/FreedMemoryFill.h"
#include "tools/generator/VaultGenerator.h"
#include "ui/app/App.h"
#include "ui/app/VaultLock.h"
#include "ui/main/Frame.h"
#include "ui/main/SiteListCtrl.h"
#include "ui/open/Frameopen.h"
#include "vault/VaultData.h"

#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/init.h>
#include <wx/menu.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>
#include <wx/toolbar.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <unistd.h>
#include <vector>

namespace {

constexpr size_t Sites = 10000;
constexpr int Runs = 7;
const char* const Email = "bench@example.com";
const char* const Password = "bench password";

class BenchApp : public App {
public:
    explicit BenchApp(std::string path) : m_path(std::move(path)) {}

    bool OnInit() override
    {
        Frameopen::Install(*this);
        if (!App::OnInit())
            return false;
        Bind(wxEVT_IDLE, &BenchApp::OnIdle, this);
        CallAfter([this] { Next(); });
        return true;
    }
    int OnExit() override
    {
        Report();
        return App::OnExit();
    }

private:
    enum class Step { Opening, Locking, Reopening };

    void Report() const
    {
        if (m_locks.size() < Runs || m_opens.size() < Runs) {
            std::fprintf(stderr, "the runs did not finish\n");
            return;
        }
        std::printf("Locking a realistic %zu-site vault, freed memory filled, median of %d\n", Sites, Runs);
        std::printf("%-46s %8.1f ms\n", "File, Open with no vault -> open window (ref)", Median(m_opens));
        std::printf("%-46s %8.1f ms  (%.2fx ref; target under 100 ms)\n", "Lock -> open window shown and drawn",
            Median(m_locks), Median(m_locks) / Median(m_opens));
        std::printf("%-46s %8.1f ms\n", "  of which the Lock command itself", Median(m_commands));
        std::printf("%-46s %8.1f ms\n", "the first lock of the process", m_locks.front());
        std::fflush(stdout);
    }

    // Open the vault (untimed), show its secrets, time the lock; then close
    // the open window and time File, Open on the empty main window.
    void Next()
    {
        if (m_locks.size() >= Runs && m_opens.size() >= Runs) {
            // The toolkit's own clean-up cannot take down an open window.
            if (frameopen)
                CloseChildWindow(frameopen);
            frameopen = nullptr;
            ExitMainLoop();
            return;
        }
        if (!frameopen)
            frame->DeliverOpenCommand();
        auto* window = static_cast<Frameopen*>(frameopen);
        FillForDataFile(*window, Email, Password, m_path);
        m_step = Step::Opening;
        Click(window->openButton, wxEVT_BUTTON);
    }

    void ShowSecrets()
    {
        SiteListCtrl& sites = *frame->siteList;
        for (size_t row = 0; row < sites.rows.Count(); ++row) {
            if (sites.rows.Site(row).attributes.Get("extra").size() > 200) {
                sites.SetItemState(static_cast<long>(row), wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
                wxListEvent selected(wxEVT_LIST_ITEM_SELECTED, sites.GetId());
                selected.SetEventObject(&sites);
                selected.m_itemIndex = static_cast<long>(row);
                sites.GetEventHandler()->ProcessEvent(selected);
                break;
            }
        }
        frame->toolbar->ToggleTool(Frame::ID_TOOL_SHOW_PASSWORDS, true);
        sites.Refresh();
        sites.Update();
    }

    void OnIdle(wxIdleEvent& event)
    {
        switch (m_step) {
        case Step::Opening:
            if (!frame->Vault() || frameopen) {
                event.RequestMore();
                return;
            }
            ShowSecrets();
            m_step = Step::Locking;
            CallAfter([this] {
                m_start = Clock::now();
                frame->ProcessCommand(frame->menuItemLock->GetId());
                m_commands.push_back(Milliseconds(m_start));
            });
            return;
        case Step::Locking:
            if (!frameopen || vaultLock->Locking()) {
                event.RequestMore();
                return;
            }
            frameopen->Update();
            m_locks.push_back(Milliseconds(m_start));
            CloseChildWindow(frameopen);
            frameopen = nullptr;
            m_step = Step::Reopening;
            CallAfter([this] {
                m_start = Clock::now();
                frame->DeliverOpenCommand();
            });
            return;
        case Step::Reopening:
            if (!frameopen) {
                event.RequestMore();
                return;
            }
            frameopen->Update();
            m_opens.push_back(Milliseconds(m_start));
            m_step = Step::Opening;
            CallAfter([this] { Next(); });
            return;
        }
    }

    std::string m_path;
    Step m_step = Step::Opening;
    Clock::time_point m_start;
    std::vector<double> m_locks, m_opens, m_commands;
};

}  // namespace

int main(int, char** argv)
{
    FreedMemoryFill::Arrange(argv);
    if (!EnsureDisplay(argv[0]))
        return 1;
    if (!std::getenv("DBUS_SESSION_BUS_ADDRESS")) {
        execlp("dbus-run-session", "dbus-run-session", "--", argv[0], static_cast<char*>(nullptr));
        std::perror("dbus-run-session");
        return 1;
    }
    const std::string root = MakePrivateHome("/tmp/fobbet-lock-bench-XXXXXX");
    if (root.empty())
        return 1;

    const VaultGenerator vault(Email, Password, Sites, VaultStyle::Realistic);
    const std::string path = root + "/vault.xml";
    std::ofstream(path, std::ios::binary) << vault.DataFile(VaultForm::Xml);

    return RunAppInPrivateHome(new BenchApp(path), argv[0], root);
}
