#include "ui/open/SecretText.h"

// A wxString keeps its last conversion to narrow text (utf8_str(), mb_str())
// in a buffer of its own for as long as it lives. Converting as many zero
// characters as that text had bytes reuses the buffer at the same size,
// which overwrites it in place.
void WipeText(wxString& text)
{
    const size_t narrowLength = text.utf8_str().length();
    for (wxString::iterator it = text.begin(); it != text.end(); ++it)
        *it = wxS('\0');
    if (narrowLength > text.length())
        text.append(narrowLength - text.length(), wxS('\0'));
    text.utf8_str();
    text.clear();
}
