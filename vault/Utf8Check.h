#pragma once

#include <cstddef>

// True when the bytes are well-formed UTF-8: no overlong forms, no
// surrogates, nothing above U+10FFFF. The model keeps only such text, as the
// wide conversion it replaces turned anything else into the empty text.
bool IsUtf8(const char* bytes, size_t length);
