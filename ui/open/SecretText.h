#pragma once

#include <wx/string.h>

// Overwrites a wide text holding a secret (a typed factor, a derived key,
// the master password), and the narrow copy it keeps of its last conversion,
// then empties it.
void WipeText(wxString& text);
