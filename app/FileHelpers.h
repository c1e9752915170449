#pragma once

#include <wx/string.h>

#include <string>

// Reads a whole file. False (with a report) for a missing, unreadable or
// empty file.
bool ReadFileToBuffer(const wxString& path, std::string& out);

// The folder where the service's other programs keep "ts.uid" and the
// account data files: $XDG_DATA_HOME/Tessarin/ (created when missing, ends in
// '/'). False when it cannot be made.
bool GetDataFolder(wxString& folder);
