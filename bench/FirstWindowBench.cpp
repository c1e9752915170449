// How soon the user sees the window they start in, on a desktop: from the
// kernel's start of a fresh process to the map of Fobbet's open window
// (shown once the maximised main window is on the screen, so the window
// manager keeps it on top), beside a bare toolkit program's one frame started
// the same way. Each child runs under Xvfb with a window manager (openbox);
// without a display the benchmark runs itself so. Every child gets a fresh
// private home, as on a first run.

#include "bench/BenchSupport.h"
#include "platform/FreedMemoryFill.h"
#include "ui/app/App.h"
#include "ui/main/Frame.h"
#include "ui/open/Frameopen.h"

#include <gtk/gtk.h>
#include <wx/frame.h>
#include <wx/init.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int Runs = 9;

gboolean PrintAndEnd(GtkWidget*, GdkEvent*, gpointer key)
{
    std::printf("%s=%.2f\n", static_cast<const char*>(key), MillisecondsSinceProcessStart());
    std::fflush(stdout);
    _exit(0);
    return FALSE;
}

gboolean PrintMainMap(GtkWidget*, GdkEvent*, gpointer)
{
    std::printf("main_map_ms=%.2f\n", MillisecondsSinceProcessStart());
    return FALSE;
}

void OnFirstMap(wxWindow* window, GCallback callback, const char* key)
{
    g_signal_connect(window->GetHandle(), "map-event", callback, const_cast<char*>(key));
}

class FobbetProbeApp : public App {
public:
    FobbetProbeApp() { Frameopen::Install(*this); }

    bool OnInit() override
    {
        if (!App::OnInit() || !frameopen)
            return false;
        OnFirstMap(frame, G_CALLBACK(PrintMainMap), nullptr);
        OnFirstMap(frameopen, G_CALLBACK(PrintAndEnd), "window_map_ms");
        return true;
    }
};

class BareProbeApp : public wxApp {
public:
    bool OnInit() override
    {
        auto* window = new wxFrame(nullptr, wxID_ANY, wxS("bare"));
        window->SetSize(window->FromDIP(wxSize(548, 453)));
        OnFirstMap(window, G_CALLBACK(PrintAndEnd), "window_map_ms");
        window->Show();
        return true;
    }
};

// commandLine: this child's own; Fobbet starts itself a second time, as the
// program does, to fill freed memory.
int RunProbe(const char* kind, char** commandLine)
{
    if (std::strcmp(kind, "fobbet") == 0) {
        FreedMemoryFill::Arrange(commandLine);
        wxApp::SetInstance(new FobbetProbeApp);
    } else {
        wxApp::SetInstance(new BareProbeApp);
    }
    int argc = 1;
    char* argv[] = {commandLine[0], nullptr};
    return wxEntry(argc, argv);
}

bool Measure(const char* program, const char* kind, double& window, double& mainWindow)
{
    std::vector<double> windows, mains;
    for (int run = 0; run < Runs; ++run) {
        const std::string home = MakePrivateHome("/tmp/fobbet-firstwindow-XXXXXX");
        if (home.empty())
            return false;
        ChildFigures figures;
        const bool ok = RunChild(program, "--child", kind, figures);
        RemovePrivateHome(home);
        if (!ok || figures.Get("window_map_ms") < 0)
            return false;
        windows.push_back(figures.Get("window_map_ms"));
        mains.push_back(figures.Get("main_map_ms"));
    }
    window = Median(windows);
    mainWindow = Median(mains);
    return true;
}

// Without a display: again under Xvfb, inside it openbox (the GUI tests'
// script), as on a user's desktop.
bool EnsureDesktop(char* program)
{
    if (std::getenv("DISPLAY"))
        return true;
    const std::string script = std::string(FOBBET_SOURCE_ROOT) + "/tests/support/run-under-wm.sh";
    execlp("xvfb-run", "xvfb-run", "-a", "-s", "-screen 0 1280x1024x24 -nolisten tcp", script.c_str(), program,
        static_cast<char*>(nullptr));
    std::perror("xvfb-run");
    return false;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--child") == 0)
        return RunProbe(argv[2], argv);
    if (!EnsureDesktop(argv[0]))
        return 1;

    double bare = -1, fobbet = -1, fobbetMain = -1, unused = -1;
    if (!Measure(argv[0], "bare", bare, unused) || !Measure(argv[0], "fobbet", fobbet, fobbetMain)) {
        std::fprintf(stderr, "a run failed\n");
        return 1;
    }
    std::printf(
        "Exec to the first window mapped, under Xvfb and a window manager, median of %d fresh processes\n", Runs);
    std::printf("%-34s %10.1f ms\n", "bare toolkit frame (ref)", bare);
    std::printf("%-34s %10.1f ms  (its main window: %.1f ms)\n", "fobbet open window", fobbet, fobbetMain);
    std::printf("fobbet / reference: %.2fx\n", fobbet / bare);
    return 0;
}
