#pragma once

#include <wx/string.h>

#include <vector>

// Settings that an administrator or a developer may put in front of the
// program's built-in values, read from "Tessarin/Tessarin.conf" (key=value
// lines) below the user's configuration folder and then below each system
// configuration folder. The program never writes these files.
class ConfigOverride {
public:
    // The files looked at, user's first, then the system's in their order.
    static std::vector<wxString> Files();

    // The non-empty values of key at the top of the files, in the order of
    // Files(); files without the key, or that cannot be read, are left out.
    static std::vector<wxString> Read(const wxString& key);

    // The value of key (matched without regard to case) at the top of one
    // file, before any "[group]" line: the last "key=value" line's value
    // without surrounding blanks, otherwise exactly as written (a backslash,
    // a quote or "$HOME" is an ordinary character). Lines starting with "#"
    // or ";" are comments. False when the file is missing, not a plain file,
    // larger than 64 KiB, not UTF-8, or has no such key.
    static bool ReadValue(const wxString& path, const wxString& key, wxString& value);
};
