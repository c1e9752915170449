#include "cli/CliOptions.h"

#include <cstring>
#include <string>

const char* const CliOptions::HelpText =
    "Usage: fobbet-cli export --email EMAIL [--format csv|json] FILE\n"
    "       fobbet-cli --help\n"
    "\n"
    "Opens a Tessarin encrypted data file and writes the vault it holds to standard output.\n"
    "\n"
    "  --email EMAIL    the email of the Tessarin account, as the account stores it\n"
    "  --format FORMAT  csv (default) or json\n"
    "  FILE             the data file (.xml, .sxml or an account data file)\n"
    "  -h, --help       show this text\n"
    "\n"
    "Standard input:\n"
    "  line 1  the master password (never give it on the command line)\n"
    "  line 2  the second factor, only for a file protected with one: the Ozmira Offline\n"
    "          Password (64 characters) or a YubiKey one-time password (44 characters)\n"
    "  A line ends at a line feed; a carriage return before it is dropped. When standard\n"
    "  input is a terminal, each line is asked for on stderr and not echoed.\n"
    "\n"
    "Formats:\n"
    "  csv   the header url,username,password,extra,name,grouping,fav and one line per\n"
    "        site; values with a comma, a line break or a double quote are quoted, inner\n"
    "        quotes doubled; UTF-8, no line break after the last line\n"
    "  json  {\"attributes\": {...}, \"accounts\": [{\"attributes\": {...}, \"logins\":\n"
    "        [{\"attributes\": {...}, \"fields\": [{\"attributes\": {...}}]}]}]}, every value a\n"
    "        string\n"
    "\n"
    "The output holds every password in the clear. Errors go to stderr as one line.\n"
    "\n"
    "Exit codes:\n"
    "  0  success\n"
    "  1  the output could not be written, or another internal failure\n"
    "  2  usage error, or no master password on standard input\n"
    "  3  the file is missing, unreadable or empty\n"
    "  4  decryption failed: wrong email or password, or a damaged file\n"
    "  5  a second factor is needed but missing or of the wrong shape\n"
    "  6  the decrypted data holds no vault (also a wrong second factor)\n"
    "  7  the file's one-time password must be verified by the Tessarin service; it cannot\n"
    "     be opened offline\n";

namespace {

// "--name=value" or "--name value"; false when arg is not that option.
bool TakeValue(const std::string& arg, const char* name, int argc, const char* const* argv, int& i,
               std::string& value, bool& missing)
{
    const std::string option = name;
    if (arg == option) {
        missing = i + 1 >= argc;
        if (!missing)
            value = argv[++i];
        return true;
    }
    if (arg.compare(0, option.size() + 1, option + "=") == 0) {
        value = arg.substr(option.size() + 1);
        missing = false;
        return true;
    }
    return false;
}

bool IsHelp(const std::string& arg)
{
    return arg == "--help" || arg == "-h";
}

}  // namespace

bool CliOptions::Parse(int argc, const char* const* argv, wxString& error)
{
    for (int i = 1; i < argc; ++i) {
        if (IsHelp(argv[i])) {
            help = true;
            return true;
        }
    }
    if (argc < 2 || std::strcmp(argv[1], "export") != 0) {
        error = argc < 2 ? wxS("no command given") : wxS("unknown command");
        return false;
    }

    bool haveEmail = false;
    bool onlyFiles = false;
    int fileCount = 0;
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        std::string value;
        bool missing = false;
        if (!onlyFiles && arg == "--") {
            onlyFiles = true;
        } else if (!onlyFiles && TakeValue(arg, "--email", argc, argv, i, value, missing)) {
            if (missing) {
                error = wxS("--email needs a value");
                return false;
            }
            email = wxString::FromUTF8(value.c_str());
            haveEmail = true;
        } else if (!onlyFiles && TakeValue(arg, "--format", argc, argv, i, value, missing)) {
            if (missing || (value != "csv" && value != "json")) {
                error = wxS("--format must be csv or json");
                return false;
            }
            format = value == "json" ? Format::Json : Format::Csv;
        } else if (!onlyFiles && arg.compare(0, 10, "--password") == 0) {
            error = wxS("the master password is read from standard input, never from the command line");
            return false;
        } else if (!onlyFiles && arg.size() > 1 && arg[0] == '-') {
            // Only the option's name: a value after "=" might be a secret typed by mistake.
            error = wxS("unknown option ") + wxString::FromUTF8(arg.substr(0, arg.find('=')).c_str());
            return false;
        } else {
            file = wxString::FromUTF8(arg.c_str());
            ++fileCount;
            if (file.empty()) {
                error = wxS("FILE must be a non-empty UTF-8 path");
                return false;
            }
        }
    }
    if (!haveEmail || email.empty()) {
        error = wxS("--email EMAIL is required (UTF-8 text)");
        return false;
    }
    if (fileCount != 1) {
        error = fileCount == 0 ? wxS("FILE is required") : wxS("only one FILE may be given");
        return false;
    }
    return true;
}
