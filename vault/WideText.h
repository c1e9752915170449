#pragma once

#include <wx/string.h>

#include <cstddef>

// UTF-8 bytes to wide text, as FromUtf8 does (invalid UTF-8 gives the empty
// text), with a direct path for short ASCII text, which nearly all names and
// reported texts are: the general conversion costs an extra buffer each time.
wxString WideFromUtf8(const char* bytes, size_t length);

// Overwrites the characters of a wide string in place, then empties it.
void WipeWideString(wxString& text);
