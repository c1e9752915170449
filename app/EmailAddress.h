#pragma once

#include <wx/string.h>

// The shape check of the sign-in and feedback forms: no control characters,
// blanks or characters that cannot stand unquoted in an address, one "@"
// that is not first, and a "." after it that is neither next to it nor last.
bool IsValidEmail(const wxString& text);
