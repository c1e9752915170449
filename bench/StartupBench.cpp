// Start-up time of the program to its main window's first idle event, and the
// resident memory of the idle program, each run in a fresh process on an X
// display (when there is none, the benchmark runs itself under Xvfb).
//
// Each child is timed from the kernel's start of the process, so loading the
// shared libraries counts, and again from main(). The reference measured in
// the same run is a bare toolkit program showing one empty frame of the
// main window's size: the ratio is what Fobbet adds to the toolkit's own
// start-up. Every child gets a fresh private home, as on a first run.

#include "bench/BenchSupport.h"
#include "ui/app/App.h"
#include "ui/main/Frame.h"

#include <wx/init.h>
#include <wx/timer.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int Runs = 10;
Clock::time_point g_mainEntered;

long ResidentKilobytes()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::atol(line.c_str() + 6);
    return -1;
}

// Prints the start-up figures at the window's first idle event, and the
// resident memory once the program has been idle for a second; then ends.
class IdleProbe : public wxEvtHandler {
public:
    explicit IdleProbe(wxWindow* window) : m_window(window)
    {
        m_window->Bind(wxEVT_IDLE, &IdleProbe::OnFirstIdle, this);
        m_timer.Bind(wxEVT_TIMER, &IdleProbe::OnSettled, this);
    }

private:
    void OnFirstIdle(wxIdleEvent& event)
    {
        event.Skip();
        m_window->Unbind(wxEVT_IDLE, &IdleProbe::OnFirstIdle, this);
        std::printf(
            "startup_ms=%.2f\nmain_to_idle_ms=%.2f\n", MillisecondsSinceProcessStart(), Milliseconds(g_mainEntered));
        m_timer.StartOnce(1000);
    }
    void OnSettled(wxTimerEvent&)
    {
        std::printf("rss_kb=%ld\n", ResidentKilobytes());
        std::fflush(stdout);
        _exit(0);
    }

    wxWindow* m_window;
    wxTimer m_timer;
};

class FobbetProbeApp : public App {
public:
    bool OnInit() override
    {
        if (!App::OnInit())
            return false;
        m_probe = std::make_unique<IdleProbe>(frame);
        return true;
    }

private:
    std::unique_ptr<IdleProbe> m_probe;
};

class BareProbeApp : public wxApp {
public:
    bool OnInit() override
    {
        auto* window = new wxFrame(nullptr, wxID_ANY, wxS("bare"));
        window->SetSize(window->FromDIP(wxSize(985, 600)));
        window->Show();
        m_probe = std::make_unique<IdleProbe>(window);
        return true;
    }

private:
    std::unique_ptr<IdleProbe> m_probe;
};

int RunProbe(const char* kind, char* program)
{
    if (std::strcmp(kind, "fobbet") == 0)
        wxApp::SetInstance(new FobbetProbeApp);
    else
        wxApp::SetInstance(new BareProbeApp);
    int argc = 1;
    char* argv[] = {program, nullptr};
    return wxEntry(argc, argv);
}

struct Figures {
    double startup = -1;
    double mainToIdle = -1;
    double rssKb = -1;
};

bool Measure(const char* program, const char* kind, Figures& out)
{
    std::vector<double> startup, mainToIdle, rss;
    for (int run = 0; run < Runs; ++run) {
        const std::string home = MakePrivateHome("/tmp/fobbet-startup-XXXXXX");
        if (home.empty())
            return false;
        ChildFigures figures;
        const bool ok = RunChild(program, "--child", kind, figures);
        RemovePrivateHome(home);
        if (!ok || figures.Get("startup_ms") < 0)
            return false;
        startup.push_back(figures.Get("startup_ms"));
        mainToIdle.push_back(figures.Get("main_to_idle_ms"));
        rss.push_back(figures.Get("rss_kb"));
    }
    out = Figures{Median(startup), Median(mainToIdle), Median(rss)};
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    g_mainEntered = Clock::now();
    if (argc == 3 && std::strcmp(argv[1], "--child") == 0)
        return RunProbe(argv[2], argv[0]);

    if (!EnsureDisplay(argv[0]))
        return 1;

    Figures bare, fobbet;
    if (!Measure(argv[0], "bare", bare) || !Measure(argv[0], "fobbet", fobbet)) {
        std::fprintf(stderr, "a start-up run failed\n");
        return 1;
    }
    std::printf("Start-up to the main window's first idle event, median of %d fresh processes\n", Runs);
    std::printf("%-28s %12s %14s %12s\n", "", "from exec ms", "from main ms", "idle RSS MiB");
    std::printf(
        "%-28s %12.1f %14.1f %12.1f\n", "bare toolkit frame (ref)", bare.startup, bare.mainToIdle, bare.rssKb / 1024);
    std::printf("%-28s %12.1f %14.1f %12.1f\n", "fobbet", fobbet.startup, fobbet.mainToIdle, fobbet.rssKb / 1024);
    std::printf("fobbet / reference: start-up %.2fx, memory %.2fx; target: under 250 ms from exec\n",
        fobbet.startup / bare.startup, fobbet.rssKb / bare.rssKb);
    return 0;
}
