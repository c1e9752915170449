#include "ui/app/App.h"
#include "ui/open/Frameopen.h"

#include "platform/CoreDumps.h"
#include "platform/FreedMemoryFill.h"

#include <wx/init.h>

#include <cstdio>

int main(int argc, char** argv)
{
    FreedMemoryFill::Arrange(argv);
    // Before any secret is in memory: a core dump would hold the whole vault.
    if (!DisableCoreDumps()) {
        std::fputs("fobbet: could not switch core dumps off\n", stderr);
        return 1;
    }
    auto* app = new App;
    Frameopen::Install(*app);
    wxApp::SetInstance(app);
    return wxEntry(argc, argv);
}
