#pragma once

#include <wx/string.h>

// The command line of fobbet-cli:
//   fobbet-cli export --email EMAIL [--format csv|json] FILE
//   fobbet-cli --help
class CliOptions {
public:
    enum class Format { Csv, Json };

    // argv is taken as UTF-8. False with a one-line reason on a usage error.
    bool Parse(int argc, const char* const* argv, wxString& error);

    bool help = false;
    wxString email;
    Format format = Format::Csv;
    wxString file;

    static const char* const HelpText;
};
