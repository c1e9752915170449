#pragma once

#include <wx/string.h>

#include <string>

// What the running system calls itself, for reports and feedback.
class OsRelease {
public:
    // The kernel name, the distribution's pretty name and the kernel release,
    // e.g. "Linux Debian GNU/Linux 12 (bookworm) 6.1.0-18-amd64"; parts that
    // cannot be found are left out.
    static wxString Describe();

    // PRETTY_NAME of an os-release file's text with its quoting removed,
    // else NAME and VERSION, else empty.
    static wxString PrettyName(const std::string& osReleaseText);

    // The parts joined by single blanks, empty ones skipped.
    static wxString Join(const wxString& kernelName, const wxString& prettyName, const wxString& kernelRelease);
};
