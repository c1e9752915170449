#pragma once

#include <wx/string.h>

#include <cstddef>

// UTF-8 bytes to wide text, as FromUtf8 does (invalid UTF-8 gives the empty
// text), with a direct path for short ASCII text: the parser converts
// hundreds of thousands of attribute names and values, nearly all of them
// ASCII, and the general conversion costs an extra buffer each time.
wxString WideFromUtf8(const char* bytes, size_t length);

// The same for a decrypted secret: the scratch copy is wiped.
wxString SecretFromUtf8(const char* bytes, size_t length);

// Overwrites the characters of a wide string in place, then empties it.
void WipeWideString(wxString& text);
