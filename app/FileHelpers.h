#pragma once

#include <wx/string.h>

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

// The largest file ReadFileToBuffer takes by default: 1 GiB, twenty times the
// data file of 50,000 sites.
constexpr size_t MaxReadFileBytes = size_t(1) << 30;

// Reads a whole file; a pipe or device is read to its end. False (with a
// report) for a missing, unreadable or empty file, and for one larger than
// maxBytes, of which no more than maxBytes + 1 bytes are read.
bool ReadFileToBuffer(const wxString& path, std::string& out, size_t maxBytes = MaxReadFileBytes);

// Takes a file in order, a piece at a time: every piece but the last has
// exactly the size asked for. fileSize is the size the file had when it was
// opened, 0 when unknown (a pipe).
using PieceTaker = std::function<void(const char* piece, size_t length, size_t fileSize)>;

// Reads a whole file as ReadFileToBuffer does, with the same checks and
// reports, but hands it over in pieces instead of keeping it, so that a
// caller that transforms it needs no buffer as large as the file.
bool ReadFileInPieces(
    const wxString& path, size_t pieceSize, const PieceTaker& take, size_t maxBytes = MaxReadFileBytes);

// Replaces the file at path with length bytes, created private to the user
// (0600). The old file stays in place until the new content is safely on
// disk, so a failure or a crash never leaves a truncated file. False (with a
// report) when the file could not be written; error then receives why (an
// errno value, never 0).
bool WriteBufferToFile(const void* bytes, const wxString& path, size_t length, int& error);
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
