#pragma once

#include <wx/string.h>

#include <cstddef>
#include <string>
#include <vector>

// Reads a whole file. False (with a report) for a missing, unreadable or
// empty file.
bool ReadFileToBuffer(const wxString& path, std::string& out);

// Replaces the file at path with length bytes, created private to the user
// (0600). The old file stays in place until the new content is safely on
// disk, so a failure or a crash never leaves a truncated file. False (with a
// report) when the file could not be written.
bool WriteBufferToFile(const void* bytes, const wxString& path, size_t length);
bool WriteBufferToFile(const std::string& bytes, const wxString& path);

// The folder where the service's other programs keep "ts.uid" and the
// account data files: $XDG_DATA_HOME/Tessarin/ (created when missing, ends in
// '/'). False when it cannot be made.
bool GetDataFolder(wxString& folder);

// The installation id another program of the service may leave in "ts.uid"
// in the data folder: the file's first word (UTF-8, or as its byte-order mark
// says). Empty when there is none.
wxString GetUniqueId();

// The UTF-8 bytes of text followed by a terminating zero byte.
std::vector<char> ToUtf8Buffer(const wxString& text);
