#pragma once

#include <string>

// The protocol's text rules: names (header names, schemes, host names)
// compare without regard to case, and header values lose their padding.
class HttpText {
public:
    // text with every letter lower-cased.
    static std::string Lower(std::string text);
    // text without the blanks, tabs and line ends around it.
    static std::string Trim(const std::string& text);
};
