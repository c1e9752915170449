/*
 * Drives the export command. It reads the master password, derives the key and stages it with the
 * email, then runs the local open flow. Any service requests the flow sent are then answered.
 * CliUser gathers the outcome and the vault.
 */
#include "cli/ExportCommand.h"

#include "app/OpenHandOver.h"
#include "app/Properties.h"
#include "cli/CliOptions.h"
#include "cli/CliOutput.h"
#include "cli/CliUser.h"
#include "cli/ServiceLink.h"
#include "crypto/VaultCrypto.h"
#include "messaging/wxEVENT.h"
#include "ui/open/LocalDataOpener.h"
#include "ui/open/SecretText.h"
#include "ui/open/ServerFetcher.h"

ExitCode ExportCommand::Run(const CliOptions& options, StdinLines& input)
{
    wxString password;
    if (!CliOutput::ReadMasterPassword(input, password))
        return ExitUsage;

    // The same start as the open window: the key is derived before the file
    // is read, and the parser finds it in "keyhextemp".
    Properties properties;
    ServiceLink::Configure(properties, options);
    wxString key = DeriveKeyHex(options.email, password);
    WipeText(password);
    OpenHandOver(properties).StageCredentials(options.email, key);

    ServiceLink service(properties);
    // False: export never keeps the encrypted copy, so that copy is let go before the parse.
    CliUser user(input, properties, service, false);
    LocalDataOpener opener(properties, user);
    ServerFetcher fetcher(properties, user);
    opener.OpenLocalData(options.email, key, options.file);
    WipeText(key);
    // Returns at once when the local open sent no request, as for a file that needs no service
    // check.
    service.RunUntilAnswered([&fetcher](wxEVENT& answer) { fetcher.Events(answer); });
    OpenHandOver(properties).Discard();

    const ExitCode outcome = user.Outcome();
    // A partial read still writes the vault it got, passing the outcome and error line along.
    if (outcome != ExitSuccess && outcome != ExitPartialRead) {
        CliOutput::PrintError(user.ErrorLine());
        service.PrintFailureReason();
        return outcome;
    }
    return CliOutput::WriteVaultAndOutcome(options, user.Vault(), outcome, user.ErrorLine());
}
