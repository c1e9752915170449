#include "cli/CliOptions.h"
#include "cli/ExitCode.h"
#include "cli/ExportCommand.h"
#include "cli/FetchCommand.h"
#include "cli/StdinLines.h"
#include "crypto/Codecs.h"
#include "platform/CoreDumps.h"
#include "platform/LargePages.h"

#include <wx/init.h>

#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
    // Before any secret is read: a core file would hold the vault in clear.
    if (!DisableCoreDumps()) {
        std::fputs("fobbet-cli: could not switch core dumps off\n", stderr);
        return ExitInternal;
    }
    ReturnLargeBuffersWhenFreed();
    // Arguments are converted as UTF-8 by CliOptions, never by the locale.
    wxInitializer initializer;
    if (!initializer.IsOk()) {
        std::fputs("fobbet-cli: could not initialise wxWidgets\n", stderr);
        return ExitInternal;
    }

    CliOptions options;
    wxString error;
    if (!options.Parse(argc, argv, error)) {
        const std::string utf8 = ToUtf8(error);
        std::fprintf(stderr, "fobbet-cli: %s (see fobbet-cli --help)\n", utf8.c_str());
        return ExitUsage;
    }
    if (options.help) {
        std::fputs(CliOptions::HelpText, stdout);
        return ExitSuccess;
    }
    StdinLines input(0);
    if (options.command == CliOptions::Command::Fetch)
        return FetchCommand::Run(options, input);
    return ExportCommand::Run(options, input);
}
