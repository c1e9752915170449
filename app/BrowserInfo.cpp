/*
 * Gathers the browser facts that reports carry and opens URLs with a fallback. The constructor
 * looks on the PATH for known Chrome and Chromium executable names. OpenUrlInBrowser tries the
 * platform launcher first, then reports a warning and shows an error box that carries the URL.
 */
#include "app/BrowserInfo.h"

#include "app/Diagnostics.h"
#include "app/MessageBoxSeam.h"
#include "platform/BrowserLauncher.h"

#include <wx/translation.h>

const wxString BrowserFailedCaption = wxS("Could Not Automatically Open Your Browser");

namespace {

const wxChar* const kChromeExecutables[] = {
    wxS("google-chrome"),
    wxS("google-chrome-stable"),
    wxS("chromium"),
    wxS("chromium-browser"),
};

const wxString BrowserFailedText = wxS("We could not automatically open your browser and navigate to a URL.\n"
                                       "Please open your browser and visit the following URL:\n\n%s");

}  // namespace

BrowserInfo::BrowserInfo()
{
    // Names are tried in order and the first one found ends the search; when none is found,
    // chromeInstalled keeps its default of false.
    for (const wxChar* name : kChromeExecutables) {
        if (BrowserLauncher::IsOnPath(name)) {
            chromeInstalled = true;
            return;
        }
    }
}

bool OpenUrlInBrowser(const wxString& url)
{
    if (BrowserLauncher::Open(url))
        return true;
    ReportWarning(
        wxString::Format(wxS("wxLaunchDefaultBrowser failed - asking the user to open manually url=%s"), url));
    MessageBoxSeam::Show(wxGetTranslation(BrowserFailedCaption),
        wxString::Format(wxGetTranslation(BrowserFailedText), url), MessageIcon::Error);
    return true;
}
