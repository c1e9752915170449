/*
 * Case-folds and trims protocol text byte by byte.
 */
#include "net/HttpText.h"

#include <algorithm>
#include <cctype>

std::string HttpText::Lower(std::string text)
{
    // Cast to unsigned char because std::tolower is undefined for negative values other than EOF.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

std::string HttpText::Trim(const std::string& text)
{
    size_t begin = text.find_first_not_of(" \t\r\n");
    if (begin == std::string::npos)
        return std::string();
    size_t end = text.find_last_not_of(" \t\r\n");
    return text.substr(begin, end - begin + 1);
}
