// A realistic vault of 100,000 sites opened from a local data file through
// the open window: from Open pressed to the main window's lists filled, and
// the program's resident memory with the vault open above the idle program,
// against the data file's size. A process of its own, so the memory figures
// are this program's alone. Runs itself under Xvfb without a display.

#include "bench/AppInPrivateHome.h"
#include "bench/BenchSupport.h"
#include "bench/ControlClick.h"
#include "bench/DocumentTaker.h"
#include "bench/OpenWindowInput.h"
#include "crypto/VaultCrypto.h"
#include "platform/FreedMemoryFill.h"
#include "tools/generator/VaultGenerator.h"
#include "ui/app/App.h"
#include "ui/main/Frame.h"
#include "ui/open/Frameopen.h"
#include "ui/open/LocalDataOpener.h"

#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr size_t Sites = 100000;
constexpr int Runs = 3;
constexpr double OpenTargetMs = 1000;
constexpr double MemoryTargetRatio = 3;
const char* const Email = "bench@example.com";
const char* const Password = "bench password";

// The resident set of this process, from /proc.
double ResidentMegabytes()
{
    long pages = 0;
    long resident = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(statm);
    }
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / 1e6;
}

class BenchApp : public App {
public:
    BenchApp(std::string path, double fileMegabytes) : m_path(std::move(path)), m_fileMegabytes(fileMegabytes) {}

    bool OnInit() override
    {
        Frameopen::Install(*this);
        if (!App::OnInit())
            return false;
        Bind(wxEVT_IDLE, &BenchApp::OnIdle, this);
        // The idle program: main and open windows up, no vault.
        CallAfter([this] {
            m_idleMegabytes = ResidentMegabytes();
            Next();
        });
        return true;
    }

private:
    void Next()
    {
        if (m_opens.size() == Runs) {
            // After the memory figures: the headless open of the same file
            // (read, decrypt, hand over the document), what the windows,
            // the parse and the lists come on top of.
            m_reference = MedianOf(Runs, [this] {
                DocumentTaker user;
                LocalDataOpener opener(properties, user);
                opener.OpenLocalData(wxString::FromUTF8(Email),
                    DeriveKeyHex(wxString::FromUTF8(Email), wxString::FromUTF8(Password)),
                    wxString::FromUTF8(m_path.c_str()));
            });
            Report();
            std::fflush(stdout);
            _exit(0);
        }
        if (!frameopen)
            frame->DeliverOpenCommand();
        auto* window = static_cast<Frameopen*>(frameopen);
        FillForDataFile(*window, Email, Password, m_path);
        m_waiting = true;
        m_before = frame->Vault().get();
        m_start = Clock::now();
        Click(window->openButton, wxEVT_BUTTON);
    }

    void OnIdle(wxIdleEvent& event)
    {
        if (!m_waiting)
            return;
        if (frame->Vault().get() == m_before || !frame->Vault()) {
            event.RequestMore();
            return;
        }
        m_waiting = false;
        m_opens.push_back(Milliseconds(m_start));
        if (m_opens.size() == 1)
            m_openMegabytes = ResidentMegabytes();
        CallAfter([this] { Next(); });
    }

    void Report() const
    {
        const double open = Median(m_opens);
        const double added = m_openMegabytes - m_idleMegabytes;
        std::printf("%zu realistic sites, data file %.1f MB, opened through the open window (median of %d)\n", Sites,
            m_fileMegabytes, Runs);
        std::printf("  Open pressed -> lists filled   %8.1f ms    target under %.0f ms      %.2fx target\n", open,
            OpenTargetMs, open / OpenTargetMs);
        std::printf("  each open, in turn            ");
        for (const double each : m_opens)
            std::printf(" %8.1f ms", each);
        std::printf("    (a later one reuses memory an earlier vault freed)\n");
        std::printf("  of which the headless open     %8.1f ms    (read, decrypt, hand over; the parse and the lists "
                    "are the rest)\n",
            m_reference);
        std::printf("  resident memory, idle          %8.1f MB\n", m_idleMegabytes);
        std::printf("  resident memory, vault open    %8.1f MB    (+%.1f MB, %.2fx the data file)\n", m_openMegabytes,
            added, added / m_fileMegabytes);
        std::printf("  added over the data file       %8.2fx       target under %.0fx          %.2fx target\n",
            added / m_fileMegabytes, MemoryTargetRatio, added / m_fileMegabytes / MemoryTargetRatio);
    }

    std::string m_path;
    double m_fileMegabytes;
    double m_idleMegabytes = 0;
    double m_openMegabytes = 0;
    double m_reference = 0;
    std::vector<double> m_opens;
    bool m_waiting = false;
    const VaultData* m_before = nullptr;
    Clock::time_point m_start;
};

}  // namespace

int main(int, char** argv)
{
    // As the program runs: freed memory is filled.
    FreedMemoryFill::Arrange(argv);
    if (!EnsureDisplay(argv[0]))
        return 1;
    const std::string root = MakePrivateHome("/tmp/fobbet-lists-open-bench-XXXXXX");
    if (root.empty())
        return 1;
    const std::string path = root + "/vault.xml";
    double fileMegabytes = 0;
    {
        // Made before the program starts, so the generator's memory is not
        // counted as the program's.
        const VaultGenerator vault(Email, Password, Sites, VaultStyle::Realistic);
        const std::string file = vault.DataFile(VaultForm::Xml);
        std::ofstream(path, std::ios::binary) << file;
        fileMegabytes = static_cast<double>(file.size()) / 1e6;
    }
    return RunAppInPrivateHome(new BenchApp(path, fileMegabytes), argv[0], root);
}
