// Exporting the open vault from the export window, for a realistic vault of
// 10,000 sites: from pressing Export to the success box, as an encrypted copy
// and as CSV, median of several presses. The reference measured in the same
// run is the plain cost under it: the same bytes written to a file and
// flushed to disk (and, for CSV, the text made from the vault), so the ratio
// is what the window, the checks and the messages add.
//
// Runs the real application on an X display (when there is none, the
// benchmark runs itself under Xvfb) with a private home.

#include "bench/BenchSupport.h"
#include "bench/DocumentTaker.h"
#include "crypto/SecureWipe.h"
#include "crypto/VaultCrypto.h"
#include "messaging/wxEVENT.h"
#include "tools/generator/VaultGenerator.h"
#include "ui/app/App.h"
#include "ui/export/CsvWriter.h"
#include "ui/export/Frameexport.h"
#include "ui/main/Frame.h"
#include "ui/open/LocalDataOpener.h"
#include "ui/open/OpenUser.h"

#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/init.h>
#include <wx/menu.h>
#include <wx/modalhook.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>
#include <wx/timer.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr size_t Sites = 10000;
constexpr int Presses = 7;
const std::string Email = "bench@fobbet.example";
const std::string Password = "correct horse battery staple";
std::string g_home;

// Stops the clock when the success box comes up, and answers it.
class SuccessBoxClock : public wxModalDialogHook {
public:
    SuccessBoxClock() { Register(); }
    ~SuccessBoxClock() override { Unregister(); }
    Clock::time_point shown;
    bool seen = false;

protected:
    int Enter(wxDialog*) override
    {
        shown = Clock::now();
        seen = true;
        return wxID_OK;
    }
    void Exit(wxDialog*) override {}
};

// The reference: the bytes written to a new file and flushed to disk.
double PlainWriteMs(const std::string& bytes, const std::string& path)
{
    const Clock::time_point start = Clock::now();
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0 || write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()) || fsync(fd) != 0)
        std::fprintf(stderr, "reference write failed\n");
    if (fd >= 0)
        close(fd);
    return Milliseconds(start);
}

class ExportBenchApp : public App {
public:
    bool OnInit() override
    {
        if (!App::OnInit())
            return false;
        if (!OpenVault())
            return false;
        m_timer.Bind(wxEVT_TIMER, &ExportBenchApp::OnStep, this);
        m_timer.Start(20);
        return true;
    }

private:
    bool OpenVault()
    {
        const VaultGenerator generator(Email, Password, Sites);
        const std::string path = g_home + "/bench_tsn.xml";
        std::ofstream(path, std::ios::binary) << generator.DataFile(VaultForm::Xml);
        const wxString email = wxString::FromUTF8(Email);
        const wxString key = DeriveKeyHex(email, wxString::FromUTF8(Password));
        DocumentTaker user;
        LocalDataOpener(properties, user).OpenLocalData(email, key, wxString::FromUTF8(path));
        if (user.document.empty()) {
            std::fprintf(stderr, "the generated vault did not open\n");
            return false;
        }
        properties.SetString(wxS("emailtemp"), email);
        properties.SetString(wxS("keyhextemp"), key);
        wxEVENT done(Frame::EventId);
        done.SetStringParam(wxS("cmd"), wxS("opendone"));
        done.SetStringParam(wxS("action"), wxS("parsexml"));
        done.SetPointerParam(wxS("xmldata"), new std::string(std::move(user.document)));
        frame->Events(done);
        return frame->Vault() != nullptr;
    }

    // One press per tick: open the window, fill it, press Export, and wait
    // for the box before the next.
    void OnStep(wxTimerEvent&)
    {
        if (m_pressing) {
            if (!m_clock.seen || frameexport)
                return;
            (m_csv ? m_csvMs : m_encryptedMs)
                .push_back(std::chrono::duration<double, std::milli>(m_clock.shown - m_pressed).count());
            m_pressing = false;
        }
        if (m_encryptedMs.size() == Presses && m_csvMs.size() == Presses)
            return Finish();
        m_csv = m_encryptedMs.size() == Presses;
        Press();
    }

    void Press()
    {
        wxCommandEvent menu(wxEVT_MENU, frame->menuItemExport->GetId());
        frame->ProcessWindowEvent(menu);
        auto* window = static_cast<Frameexport*>(frameexport);
        window->passwordField->SetValue(wxString::FromUTF8(Password));
        (m_csv ? window->csvRadio : window->encryptedRadio)->SetValue(true);
        // A new file each time: the replace question would wait for an answer.
        const std::string path =
            g_home + "/export" + std::to_string(m_encryptedMs.size() + m_csvMs.size()) + (m_csv ? ".csv" : ".xml");
        window->locationCombo->SetValue(wxString::FromUTF8(path));
        m_clock.seen = false;
        m_pressing = true;
        wxCommandEvent click(wxEVT_BUTTON, window->exportButton->GetId());
        click.SetEventObject(window->exportButton);
        m_pressed = Clock::now();
        window->exportButton->ProcessWindowEvent(click);
    }

    void Finish()
    {
        m_timer.Stop();
        const std::string copy = properties.GetBytes(wxS("encrypteddata"));
        std::vector<double> writeEncrypted, makeCsv, writeCsv;
        for (int run = 0; run < Presses; ++run) {
            writeEncrypted.push_back(PlainWriteMs(copy, g_home + "/reference.xml"));
            const Clock::time_point start = Clock::now();
            std::string csv = CsvWriter::Write(*frame->Vault());
            makeCsv.push_back(Milliseconds(start));
            writeCsv.push_back(PlainWriteMs(csv, g_home + "/reference.csv"));
            SecureWipe(csv);
        }
        const double encrypted = Median(m_encryptedMs);
        const double csv = Median(m_csvMs);
        const double encryptedReference = Median(writeEncrypted);
        const double csvReference = Median(makeCsv) + Median(writeCsv);
        std::printf("Export of a %zu-site vault from pressing Export to the success box, median of %d presses\n", Sites,
            Presses);
        std::printf("%-24s %12s %18s %8s\n", "", "window ms", "plain write ms", "ratio");
        std::printf("%-24s %12.1f %18.1f %8.2f   (%.1f MiB)\n", "encrypted copy", encrypted, encryptedReference,
            encrypted / encryptedReference, copy.size() / 1048576.0);
        std::printf("%-24s %12.1f %18.1f %8.2f   (CSV text made in %.1f ms)\n", "CSV", csv, csvReference,
            csv / csvReference, Median(makeCsv));
        std::printf("target: under 150 ms each; %s\n", encrypted < 150 && csv < 150 ? "met" : "NOT met");
        std::fflush(stdout);
        _exit(0);
    }

    wxTimer m_timer;
    SuccessBoxClock m_clock;
    Clock::time_point m_pressed;
    bool m_pressing = false;
    bool m_csv = false;
    std::vector<double> m_encryptedMs;
    std::vector<double> m_csvMs;
};

}  // namespace

int main(int, char** argv)
{
    if (!EnsureDisplay(argv[0]))
        return 1;
    char home[] = "/tmp/fobbet-export-bench-XXXXXX";
    if (!mkdtemp(home))
        return 1;
    g_home = home;
    for (const char* variable : {"XDG_STATE_HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "HOME"})
        setenv(variable, (g_home + "/" + variable).c_str(), 1);
    for (const char* variable : {"XDG_STATE_HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "HOME"})
        mkdir((g_home + "/" + variable).c_str(), 0700);
    std::atexit([] { RemovePrivateHome(g_home); });
    wxApp::SetInstance(new ExportBenchApp);
    int wxArgc = 1;
    char* wxArgv[] = {argv[0], nullptr};
    return wxEntry(wxArgc, wxArgv);
}
