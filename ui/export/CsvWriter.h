#pragma once

#include <wx/string.h>

#include <functional>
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
    // The same text handed to sink in pieces of about 64 KB (a piece ends
    // with a whole line; a piece is wiped after sink saw it), so no buffer
    // as large as the export is needed. Stops as soon as sink returns false,
    // and returns false then.
    static bool WriteInPieces(const VaultData& vault, const std::function<bool(const std::string&)>& sink);

    // Appends one value; a value with ",", CR, LF or '"' is put between
    // double quotes with its inner quotes doubled.
    static void AppendQuoted(std::string& csv, std::string_view utf8);
};
