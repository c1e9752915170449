#include "ui/app/App.h"
#include "ui/app/CommandLine.h"
#include "ui/open/Frameopen.h"

#include "messaging/CrashReporter.h"
#include "platform/CoreDumps.h"
#include "platform/FreedMemoryFill.h"

#include <wx/init.h>

#include <cstdio>

namespace {

wxAppConsole* MakeApp()
{
    auto* app = new App;
    Frameopen::Install(*app);
    return app;
}

}  // namespace

int main(int argc, char** argv)
{
    FreedMemoryFill::Arrange(argv);
    // Before any secret is in memory: a core dump would hold the whole vault.
    if (!DisableCoreDumps()) {
        std::fputs("fobbet: could not switch core dumps off\n", stderr);
        return 1;
    }
    // Help and usage errors need no display. The crash handler's hand-over
    // is no command line of the user's.
    if (!CrashReporter::IsInvocation(argc, argv)) {
        const int answered = CommandLine::Answer(argc, argv);
        if (answered != CommandLine::Start)
            return answered;
    }
    // The application object is made inside wxEntry, after its start-up log:
    // one that exists before would take the toolkit's failure to start
    // (no display) to a message box, which GTK cannot make without one.
    wxApp::SetInitializerFunction(MakeApp);
    return wxEntry(argc, argv);
}
