#pragma once

class wxCmdLineParser;

// The program's switches, and its answers to a request for help and to a
// usage error. Both are given before the toolkit starts, so that neither
// needs a display.
class CommandLine {
public:
    // What Answer returns for a command line the program starts with.
    static constexpr int Start = -1;
    // Exit statuses.
    static constexpr int HelpShown = 0;
    static constexpr int UsageError = 2;

    // Declares -h/--help, -r/--dontrestart and -d/--debug.
    static void Describe(wxCmdLineParser& parser);

    // For -h or --help, writes the usage to standard output and returns
    // HelpShown; for a usage error, writes the error and the usage to
    // standard error and returns UsageError; otherwise returns Start. GTK's
    // own options (--display and the like) are left to GTK.
    static int Answer(int argc, char** argv);
};
