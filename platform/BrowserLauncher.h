#pragma once

#include <wx/string.h>

// Hands URLs to the desktop and looks for programs on the PATH.
class BrowserLauncher {
public:
    // Starts the desktop's default handler ("xdg-open", looked up on the
    // PATH) with url as its one argument, with no shell in between, and does
    // not wait for it; the finished process is reaped in the background.
    // False when it could not be started.
    static bool Open(const wxString& url);

    // Whether a folder of the PATH holds an executable file called name.
    // Empty PATH entries (the working folder) are not searched.
    static bool IsOnPath(const wxString& name);
};
