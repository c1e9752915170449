#pragma once

#include <wx/string.h>

// The clipboard for secrets, as other programs see it. The text is offered
// once, with every text target and the "x-kde-passwordManagerHint" target
// ("secret", so clipboard managers and histories skip it) together: on
// Wayland each separate offer would replace the one before, and other
// programs would get only the last. Nothing is handed to a clipboard
// manager, so our copy ends with our clear or with the process.
class SecretClipboard {
public:
    // Offers text; true once the clipboard is ours (asked of the X server;
    // on Wayland, the compositor has made our offer the seat's selection)
    // and offers the text and the hint. A copy other programs cannot paste
    // is a failure.
    static bool Put(const wxString& text);

    // Gives up the clipboard when it still holds text from Put, and waits
    // for the display server to have taken it; another program's copy is
    // left alone. True when it was cleared.
    static bool ClearIfHolding(const wxString& text);

    // True while the clipboard holds text from Put.
    static bool Holds(const wxString& text);
};
