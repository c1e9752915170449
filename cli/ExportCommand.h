#pragma once

#include "cli/ExitCode.h"

class CliOptions;
class StdinLines;

// "fobbet-cli export": opens the data file through the local open flow and
// writes the vault to stdout in the chosen format.
class ExportCommand {
public:
    static ExitCode Run(const CliOptions& options, StdinLines& input);
};
