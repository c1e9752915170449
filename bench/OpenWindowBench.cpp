// Opening a realistic 10,000-site vault through the real windows: from
// pressing Open on a local data file to the main window holding the vault,
// and from the service's answer arriving at the open window to the same
// point, over the local test service. The reference is the headless open
// flow on the same file (read, decrypt, hand over), so the ratio shows what
// the windows and the parse add. Runs itself under Xvfb without a display.

#include "app/Properties.h"
#include "bench/AppInPrivateHome.h"
#include "bench/BenchSupport.h"
#include "bench/ControlClick.h"
#include "bench/DocumentTaker.h"
#include "crypto/VaultCrypto.h"
#include "messaging/wxEVENT.h"
#include "tools/generator/VaultGenerator.h"
#include "tools/testservice/TestService.h"
#include "ui/app/App.h"
#include "ui/main/Frame.h"
#include "ui/open/Frameopen.h"
#include "ui/open/LocalDataOpener.h"
#include "ui/open/OpenUser.h"

#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/init.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>
#include <wx/timer.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <unistd.h>
#include <vector>

namespace {

constexpr size_t Sites = 10000;
constexpr int Runs = 5;
const char* const Email = "bench@example.com";
const char* const Password = "bench password";

// The application object is itself the first filter of every event.
class BenchApp : public App {
public:
    BenchApp(std::string path, std::string serviceUrl) : m_path(std::move(path)), m_serviceUrl(std::move(serviceUrl)) {}

    bool OnInit() override
    {
        Frameopen::Install(*this);
        if (!App::OnInit())
            return false;
        properties.SetString(wxS("URLPrefix2"), wxString::FromUTF8(m_serviceUrl.c_str()));
        Bind(wxEVT_IDLE, &BenchApp::OnIdle, this);
        CallAfter([this] { Next(); });
        return true;
    }
    int OnExit() override
    {
        Report();
        return App::OnExit();
    }

    double reference = 0;

    // The moment the service's answer reaches the open window.
    int FilterEvent(wxEvent& event) override
    {
        if (event.GetEventType() == wxEVT_MESSAGE && event.GetId() == Frameopen::EventId && !m_answered) {
            m_answered = true;
            m_start = Clock::now();
        }
        return Event_Skip;
    }

private:
    void Report() const
    {
        if (local.size() < Runs || service.size() < Runs) {
            std::fprintf(stderr, "the runs did not finish\n");
            return;
        }
        std::printf(
            "Opening a %zu-site vault through the open window to the main window's vault, median of %d\n", Sites, Runs);
        std::printf("%-44s %10.1f ms\n", "headless open flow, same file (ref)", reference);
        std::printf("%-44s %10.1f ms  (%.2fx ref; target under 250 ms)\n", "local file: Open pressed -> lists filled",
            Median(local), Median(local) / reference);
        std::printf("%-44s %10.1f ms  (%.2fx ref; target under 400 ms)\n", "service: answer arrived -> lists filled",
            Median(service), Median(service) / reference);
        std::fflush(stdout);
    }

    std::vector<double> local, service;

    void Next()
    {
        const size_t run = local.size() + service.size();
        if (run >= 2 * Runs) {
            ExitMainLoop();
            return;
        }
        if (!frameopen)
            frame->DeliverOpenCommand();
        frame->PopulateLists(nullptr);
        auto* window = static_cast<Frameopen*>(frameopen);
        window->emailCombo->SetValue(wxString::FromUTF8(Email));
        window->passwordText->SetValue(wxString::FromUTF8(Password));
        m_local = run % 2 == 0;
        if (m_local) {
            window->fileRadio->SetValue(true);
            Click(window->fileRadio, wxEVT_RADIOBUTTON);
            window->dataFileCombo->SetValue(wxString::FromUTF8(m_path.c_str()));
        } else {
            window->serviceRadio->SetValue(true);
            Click(window->serviceRadio, wxEVT_RADIOBUTTON);
        }
        m_waiting = true;
        m_answered = !m_local ? false : true;
        m_start = Clock::now();
        Click(window->openButton, wxEVT_BUTTON);
    }

    void OnIdle(wxIdleEvent& event)
    {
        if (!m_waiting)
            return;
        if (!frame->Vault()) {
            event.RequestMore();
            return;
        }
        m_waiting = false;
        (m_local ? local : service).push_back(Milliseconds(m_start));
        CallAfter([this] { Next(); });
    }

    std::string m_path;
    std::string m_serviceUrl;
    bool m_local = true;
    bool m_waiting = false;
    bool m_answered = true;
    Clock::time_point m_start;
};

}  // namespace

int main(int, char** argv)
{
    if (!EnsureDisplay(argv[0]))
        return 1;
    const std::string root = MakePrivateHome("/tmp/fobbet-openwindow-bench-XXXXXX");
    if (root.empty())
        return 1;

    const VaultGenerator vault(Email, Password, Sites);
    const std::string path = root + "/vault.xml";
    std::ofstream(path, std::ios::binary) << vault.DataFile(VaultForm::Xml);

    ServiceAccount account;
    account.email = Email;
    account.passwordHash = DerivePasswordHash(wxString::FromUTF8(Email), wxString::FromUTF8(Password)).utf8_string();
    account.vaultXml = vault.Xml();
    TestService testService({account});
    std::string error;
    if (!testService.Start(error)) {
        std::fprintf(stderr, "test service: %s\n", error.c_str());
        return 1;
    }

    // The headless flow alone, on the same file, in the same process.
    std::vector<double> reference;
    {
        wxInitializer initializer;
        Properties properties;
        const wxString key = DeriveKeyHex(wxString::FromUTF8(Email), wxString::FromUTF8(Password));
        for (int run = 0; run < Runs; ++run) {
            DocumentTaker user;
            LocalDataOpener opener(properties, user);
            const Clock::time_point start = Clock::now();
            opener.OpenLocalData(wxString::FromUTF8(Email), key, wxString::FromUTF8(path.c_str()));
            reference.push_back(Milliseconds(start));
            if (user.document.empty()) {
                std::fprintf(stderr, "the reference open failed\n");
                return 1;
            }
        }
    }

    auto* app = new BenchApp(path, testService.BaseUrl());
    app->reference = Median(reference);
    const int status = RunAppInPrivateHome(app, argv[0], root);
    testService.Stop();
    return status;
}
