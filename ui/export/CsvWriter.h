#pragma once

#include <wx/string.h>

#include <string>
#include <string_view>

struct VaultData;

// The plain-text export: one line per account under a fixed header, in the
// order the accounts were loaded.
class CsvWriter {
public:
    static const char* const Header;  // "url,username,password,extra,name,grouping,fav"

    // UTF-8, records separated by "\n", no line break after the last one.
    // The result holds passwords in the clear: the caller wipes it.
    static std::string Write(const VaultData& vault);

    // Appends one value; a value with ",", CR, LF or '"' is put between
    // double quotes with its inner quotes doubled.
    static void AppendQuoted(std::string& csv, std::string_view utf8);
};
