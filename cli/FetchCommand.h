#pragma once

#include "cli/ExitCode.h"

class CliOptions;
class StdinLines;

// "fobbet-cli fetch": gets the vault from the service through the fetch flow,
// answering second factors from standard input, writes it to stdout in the
// chosen format and, if asked, keeps the encrypted copy in a file.
class FetchCommand {
public:
    static ExitCode Run(const CliOptions& options, StdinLines& input);
};
