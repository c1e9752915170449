#pragma once

#include "cli/ExitCode.h"

class CliOptions;
class StdinLines;

// "fobbet-cli export": opens the data file through the local open flow (a
// file whose second factor the service must verify completes through the
// service) and writes the vault to stdout in the chosen format.
class ExportCommand {
public:
    static ExitCode Run(const CliOptions& options, StdinLines& input);
};
