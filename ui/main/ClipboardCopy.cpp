/*
 * Copies text to the clipboard through SecretClipboard, retrying after failures. On success the
 * application gets the text and a steady-clock time, and its clearing timer, if any, restarts as a
 * one-shot. When every attempt fails, a warning appears over the main frame.
 */
#include "ui/main/ClipboardCopy.h"

#include "ui/app/App.h"
#include "ui/common/DialogSeam.h"
#include "ui/main/Frame.h"
#include "ui/main/SecretClipboard.h"

#include <wx/utils.h>

#include <chrono>

namespace {

constexpr int ClipboardLifeMilliseconds = 120000;

}  // namespace

// No flush: it would hand the secret to a clipboard manager, whose copy
// outlives our clear and the program.
bool ClipboardCopy::PutAndReadBack(const wxString& text)
{
    return SecretClipboard::Put(text);
}

bool ClipboardCopy::CopyToClipboard(const wxString& text, int attempts)
{
    // With attempts 3, there are at most three tries and two one-second sleeps; attempts of 1 or
    // less gives a single try.
    if (PutAndReadBack(text)) {
        App& app = TheApp();
        app.lastCopyTime = std::chrono::steady_clock::now();
        app.lastCopiedText = text;
        // StartOnce restarts a running timer, so each new copy gets the full 120000 ms. Without a
        // timer, no clearing is scheduled.
        if (app.clipboardTimer)
            app.clipboardTimer->StartOnce(ClipboardLifeMilliseconds);
        return true;
    }
    if (attempts > 1) {
        wxSleep(1);
        return CopyToClipboard(text, attempts - 1);
    }
    DialogSeam::ShowMessage(_("Data Was Not Copied to the Clipboard"),
        _("Sorry, we were unable to copy the data to the clipboard"), MessageIcon::Warning, wxOK, TheApp().frame);
    return false;
}
