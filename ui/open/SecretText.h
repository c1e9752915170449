#pragma once

#include <wx/string.h>

// Overwrites a wide text holding a secret (a typed factor, a derived key)
// before it is released, then empties it.
void WipeText(wxString& text);
