#pragma once

#include <wx/string.h>

// Puts text on the clipboard, marked for clipboard managers as a secret
// ("x-kde-passwordManagerHint" = "secret") so their histories skip it
// (SecretClipboard).
class ClipboardCopy {
public:
    // Puts text on the clipboard and reads it back; a failure is tried again
    // after a second while attempts remain, and the last one tells the user.
    // On success the application remembers the text and the time and starts
    // its clearing timer (two minutes, one shot).
    static bool CopyToClipboard(const wxString& text, int attempts);

private:
    static bool PutAndReadBack(const wxString& text);
};
