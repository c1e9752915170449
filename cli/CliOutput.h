#pragma once

#include "cli/ExitCode.h"

#include <wx/string.h>

class CliOptions;
class StdinLines;
struct VaultData;

// What export and fetch share at their two ends: the master password from
// standard input, and the vault or one error line at the end.
class CliOutput {
public:
    // A message box's text on one line: its line breaks become spaces.
    static wxString OneLine(const wxString& text);
    // "caption: text", on one line.
    static wxString MessageLine(const wxString& caption, const wxString& text);

    // One line on stderr, UTF-8.
    static void PrintError(const wxString& line);

    // The master password from the first line of standard input; false (after
    // printing why) when none was given.
    static bool ReadMasterPassword(StdinLines& input, wxString& password);

    // The vault on stdout in the chosen format.
    static ExitCode WriteVault(const CliOptions& options, const VaultData& vault);

    // The vault read (perhaps only in part), then outcome with its line on
    // stderr unless it is success; a failed write wins over both.
    static ExitCode WriteVaultAndOutcome(
        const CliOptions& options, const VaultData& vault, ExitCode outcome, const wxString& line);
};
