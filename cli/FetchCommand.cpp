#include "cli/FetchCommand.h"

#include "app/FileHelpers.h"
#include "app/OpenHandOver.h"
#include "app/Properties.h"
#include "cli/CliOptions.h"
#include "cli/CliOutput.h"
#include "cli/CliUser.h"
#include "cli/ServiceLink.h"
#include "crypto/Codecs.h"
#include "messaging/wxEVENT.h"
#include "ui/open/LocalDataOpener.h"
#include "ui/open/SecretText.h"
#include "ui/open/ServerFetcher.h"
#include "vault/DataFile.h"

#include <wx/translation.h>

#include <string>

namespace {

// The temporary values of the open are done with once the vault is here.
void ForgetSecrets(Properties& properties)
{
    OpenHandOver(properties).Discard();
}

// "encrypteddata" as the encrypted export writes it: UTF-8, nothing added.
// A name ending in ".sxml" is read back as protected for the current user,
// so it is written in that form. Prints the one error line on failure.
bool SaveEncryptedCopy(const Properties& properties, const wxString& path)
{
    const std::string copy = properties.GetBytes(OpenHandOver::EncryptedDataKey);
    bool written = false;
    DataProtection::KeyProblem problem = DataProtection::KeyProblem::None;
    if (!copy.empty() && !IsSxmlPath(path)) {
        written = WriteBufferToFile(copy, path);
    } else if (!copy.empty()) {
        std::string sxml;
        written = ProtectSxml(copy, sxml, problem) && WriteBufferToFile(sxml, path);
    }
    wxString caption;
    wxString text;
    if (LocalDataOpener::KeyProblemMessage(problem, caption, text))
        CliOutput::PrintError(CliOutput::MessageLine(caption, text));
    else if (!written)
        CliOutput::PrintError(wxS("fobbet-cli: could not write the encrypted copy to ") + path);
    return written;
}

}  // namespace

ExitCode FetchCommand::Run(const CliOptions& options, StdinLines& input)
{
    wxString password;
    if (!CliOutput::ReadMasterPassword(input, password))
        return ExitUsage;

    Properties properties;
    ServiceLink::Configure(properties, options);
    ServiceLink service(properties);
    CliUser user(input, properties, service, !options.saveEncrypted.empty());
    ServerFetcher fetcher(properties, user);
    fetcher.StartFetch(options.email, password);
    WipeText(password);
    service.RunUntilAnswered([&fetcher](wxEVENT& answer) { fetcher.Events(answer); });

    const ExitCode outcome = user.Outcome();
    ForgetSecrets(properties);
    if (outcome != ExitSuccess && outcome != ExitPartialRead) {
        CliOutput::PrintError(user.ErrorLine());
        service.PrintFailureReason();
        return outcome;
    }
    // The copy is written before any plaintext leaves the program, so a
    // failure here prints no vault.
    if (!options.saveEncrypted.empty() && !SaveEncryptedCopy(properties, options.saveEncrypted))
        return ExitInternal;
    return CliOutput::WriteVaultAndOutcome(options, user.Vault(), outcome, user.ErrorLine());
}
