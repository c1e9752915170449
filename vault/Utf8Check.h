#pragma once

#include <cstddef>

// True when the bytes are UTF-8 as the wide conversion of the windows reads
// it: lead bytes C2-DF, E0-EF and F0-F4, each followed by its continuation
// bytes. The model keeps only such text, so that every value it holds
// converts for display, as the wide model it replaces turned anything else
// into the empty text.
bool IsUtf8(const char* bytes, size_t length);
