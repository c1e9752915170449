/*
 * Handles the two ends that export and fetch share. It reads the master password from standard
 * input and wipes the raw line, collapses message texts onto one line, and prints single UTF-8
 * error lines on stderr. It also writes the vault to stdout as JSON in one piece or as CSV in
 * pieces. WriteVaultAndOutcome writes the vault first and only then reports the outcome, so that a
 * failed write overrides the outcome it was given.
 */
#include "cli/CliOutput.h"

#include "cli/CliOptions.h"
#include "cli/StdinLines.h"
#include "cli/VaultJson.h"
#include "crypto/Codecs.h"
#include "crypto/SecureWipe.h"
#include "platform/FileDescriptor.h"
#include "ui/export/CsvWriter.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

wxString CliOutput::OneLine(const wxString& text)
{
    wxString joined = text;
    // Double breaks are replaced first, so a paragraph break becomes one space rather than two:
    // "A\n\nB" becomes "A B".
    joined.Replace(wxS("\n\n"), wxS(" "));
    joined.Replace(wxS("\n"), wxS(" "));
    return joined;
}

wxString CliOutput::MessageLine(const wxString& caption, const wxString& text)
{
    return caption + wxS(": ") + OneLine(text);
}

void CliOutput::PrintError(const wxString& line)
{
    const std::string utf8 = ToUtf8(line);
    std::fprintf(stderr, "%s\n", utf8.c_str());
}

bool CliOutput::ReadMasterPassword(StdinLines& input, wxString& password)
{
    std::string line;
    const bool read = input.ReadSecretLine("Master password: ", line);
    // The conversion runs even when nothing was read. The resulting empty password falls through
    // to the message below.
    password = FromUtf8(line.data(), line.size());
    // The raw UTF-8 copy of the password is wiped as soon as it has been converted.
    SecureWipe(line);
    if (read && !password.empty())
        return true;
    PrintError(wxS("Please enter your Tessarin master password (the first line of standard input, UTF-8)."));
    return false;
}

ExitCode CliOutput::WriteVault(const CliOptions& options, const VaultData& vault)
{
    bool written = false;
    int writeError = 0;
    // errno is captured right after each write, so the message below reports the error of the last
    // write. For CSV, that is the piece that failed.
    const auto write = [&writeError](const std::string& text) {
        const bool ok = FileDescriptor::WriteAll(STDOUT_FILENO, text.data(), text.size());
        writeError = errno;
        return ok;
    };
    if (options.format == CliOptions::Format::Json) {
        // JSON gets a closing line feed, unlike CSV, which has none after its last line.
        std::string output = VaultJson::Write(vault) + "\n";
        written = write(output);
        // The whole JSON text holds every password in the clear, so it is wiped once it has been
        // written.
        SecureWipe(output);
    } else {
        // In pieces: no buffer as large as the export is needed.
        written = CsvWriter::WriteInPieces(vault, write);
    }
    if (!written) {
        PrintError(wxS("fobbet-cli: could not write the output: ") + wxString::FromUTF8(std::strerror(writeError)));
        return ExitInternal;
    }
    return ExitSuccess;
}

ExitCode CliOutput::WriteVaultAndOutcome(
    const CliOptions& options, const VaultData& vault, ExitCode outcome, const wxString& line)
{
    const ExitCode written = WriteVault(options, vault);
    // A write failure is returned in place of the outcome. When the outcome is success, nothing is
    // printed. Example: a partial read writes the sites it has, then the line, and returns
    // ExitPartialRead.
    if (written != ExitSuccess || outcome == ExitSuccess)
        return written;
    PrintError(line);
    return outcome;
}
