#include "cli/ExportCommand.h"

#include "app/Properties.h"
#include "cli/CliOptions.h"
#include "cli/CliUser.h"
#include "cli/StdinLines.h"
#include "cli/VaultJson.h"
#include "crypto/Codecs.h"
#include "crypto/SecureWipe.h"
#include "crypto/VaultCrypto.h"
#include "platform/FileDescriptor.h"
#include "ui/export/CsvWriter.h"
#include "ui/open/LocalDataOpener.h"
#include "ui/open/SecretText.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

void PrintError(const wxString& line)
{
    const std::string utf8 = ToUtf8(line);
    std::fprintf(stderr, "%s\n", utf8.c_str());
}

// The master password as wide text, or false when none was given.
bool ReadMasterPassword(StdinLines& input, wxString& password)
{
    std::string line;
    const bool read = input.ReadSecretLine("Master password: ", line);
    password = FromUtf8(line.data(), line.size());
    SecureWipe(line);
    return read && !password.empty();
}

}  // namespace

ExitCode ExportCommand::Run(const CliOptions& options, StdinLines& input)
{
    wxString password;
    if (!ReadMasterPassword(input, password)) {
        PrintError(wxS("Please enter your Tessarin master password (the first line of standard input, UTF-8)."));
        return ExitUsage;
    }

    // The same start as the open window: the key is derived before the file
    // is read, and the parser finds it in "keyhextemp".
    Properties properties;
    wxString key = DeriveKeyHex(options.email, password);
    WipeText(password);
    properties.SetString(wxS("emailtemp"), options.email);
    properties.SetString(wxS("keyhextemp"), key);

    CliUser user(input, properties);
    LocalDataOpener opener(properties, user);
    opener.OpenLocalData(options.email, key, options.file);
    WipeText(key);
    properties.SetString(wxS("keyhextemp"), wxString());

    const ExitCode outcome = user.Outcome();
    if (outcome != ExitSuccess) {
        PrintError(user.ErrorLine());
        return outcome;
    }

    std::string output = options.format == CliOptions::Format::Json ? VaultJson::Write(user.Vault()) + "\n"
                                                                    : CsvWriter::Write(user.Vault());
    const bool written = FileDescriptor::WriteAll(STDOUT_FILENO, output.data(), output.size());
    const int writeError = errno;
    SecureWipe(output);
    if (!written) {
        PrintError(wxS("fobbet-cli: could not write the output: ") + wxString::FromUTF8(std::strerror(writeError)));
        return ExitInternal;
    }
    return ExitSuccess;
}
