#pragma once

#include <wx/string.h>

// What reports say about the user's browsers. The version texts are never
// filled in and go out empty.
struct BrowserInfo {
    BrowserInfo();

    wxString ieVersion;
    wxString ffVersion;
    // Whether a Chrome or Chromium executable is on the PATH.
    bool chromeInstalled = false;
};

extern const wxString BrowserFailedCaption;  // "Could Not Automatically Open Your Browser"

// Opens url in the user's default browser. When that cannot be started, a
// warning is reported and a message box asks the user to open the URL by
// hand. Always true: the user has been given the URL either way.
bool OpenUrlInBrowser(const wxString& url);
