#pragma once

#include "bench/BenchSupport.h"

#include <wx/app.h>
#include <wx/init.h>

#include <cstdlib>
#include <string>

// Runs app as the benchmark's program (its name alone on the command line)
// and removes the private home (MakePrivateHome) once it has ended; app's
// exit status.
inline int RunAppInPrivateHome(wxAppConsole* app, char* program, const std::string& home)
{
    wxApp::SetInstance(app);
    int argc = 1;
    char* argv[] = {program, nullptr};
    const int status = wxEntry(argc, argv);
    RemovePrivateHome(home);
    return status;
}
