#include "ui/open/SecretText.h"

void WipeText(wxString& text)
{
    for (wxString::iterator it = text.begin(); it != text.end(); ++it)
        *it = wxS('\0');
    text.clear();
}
