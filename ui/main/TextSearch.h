#pragma once

#include <cstddef>
#include <string_view>

// Finding a text in a long one. Search looks through every site's texts at
// each keystroke; the C library's search for a needle of two bytes or more
// goes through the text far more slowly than a look at sixteen places at
// once for the needle's first and last bytes.
class TextSearch {
public:
    // The first place in text where needle starts; nullptr when none does.
    // An empty needle is found at the start.
    static const char* Find(const char* text, size_t length, std::string_view needle);
};
