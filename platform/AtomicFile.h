#pragma once

#include <wx/string.h>

#include <cstddef>

// Writes a whole file so that a crash, a full disk or a failed write never
// leaves a truncated or mixed file behind: the bytes go to a new private
// (0600) file beside the target, are flushed to disk, and the new file is then
// renamed over the target. Readers see the old content or the new, and after
// a failure the old file is still there.
class AtomicFile {
public:
    enum class Result { Written, OpenFailed, WriteFailed, ReplaceFailed };

    // A symbolic link is followed and its target replaced. A FIFO or device
    // cannot be replaced and is written directly. written receives the number
    // of bytes written (before the failure, if any), error the errno of the
    // call that failed (0 when none did).
    static Result Write(const wxString& path, const void* data, size_t length, size_t& written, int& error);

    // Truncates the file and writes it where it is (created 0600 when it is
    // missing), for a file that can be written in a folder where nothing can
    // be created beside it. Not atomic: a failed write leaves the file short.
    static Result WriteInPlace(const wxString& path, const void* data, size_t length, size_t& written, int& error);
};
