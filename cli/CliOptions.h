#pragma once

#include <wx/string.h>

// The command line of fobbet-cli:
//   fobbet-cli export --email EMAIL [--format csv|json] [--server URL] [--ca-file PEM] FILE
//   fobbet-cli fetch --email EMAIL [--format csv|json] [--server URL] [--ca-file PEM]
//                    [--save-encrypted FILE]
//   fobbet-cli --help
class CliOptions {
public:
    enum class Command { Export, Fetch };
    enum class Format { Csv, Json };

    // argv is taken as UTF-8. False with a one-line reason on a usage error.
    bool Parse(int argc, const char* const* argv, wxString& error);

    bool help = false;
    Command command = Command::Export;
    wxString email;
    Format format = Format::Csv;
    wxString file;  // export: the data file
    wxString server;  // base URL of the service; empty: the configured one
    wxString caFile;  // extra trusted roots (PEM)
    wxString saveEncrypted;  // fetch: where to keep the encrypted copy

    static const char* const HelpText;
};
