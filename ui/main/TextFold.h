#pragma once

#include <string>
#include <string_view>

// Case folding of UTF-8 text for search and sorting. Each code point is
// mapped to its Unicode lower case, whatever the process's locale, so
// "ÑANDÚ" meets "ñandú" and "ПОДПИСКИ" meets "подписки". Bytes that are not
// UTF-8 are kept as they are.
class TextFold {
public:
    // text with every code point lower-cased.
    static std::string Lower(std::string_view text);
    // Appends the lower-cased text to out.
    static void AppendLower(std::string_view text, std::string& out);
    // Compares code point by code point after lower-casing each; a text that
    // is a prefix of the other sorts first. Negative, 0 or positive.
    static int Compare(std::string_view a, std::string_view b);
};
