/*
 * Parses the fobbet-cli command line into the fields of CliOptions and holds the help text. Parse
 * first scans every argument for a help flag, which wins over anything else, then takes the
 * command from argv[1], then walks the remaining arguments in order. Each one is matched against
 * the known options through TakeValue, which accepts both "--name=value" and "--name value" and
 * moves the loop's index past a separate value. After a bare "--", every argument is a file. Once
 * the walk ends, checks that look at all arguments together require an email and apply each
 * command's rules on FILE and --save-encrypted, and any failure leaves a one-line reason in error.
 */
#include "cli/CliOptions.h"

#include "app/ServiceUrl.h"

#include <unistd.h>

#include <cstring>
#include <string>

const char* const CliOptions::HelpText =
    "Usage: fobbet-cli export --email EMAIL [--format csv|json] [--server URL] [--ca-file PEM] FILE\n"
    "       fobbet-cli fetch --email EMAIL [--format csv|json] [--server URL] [--ca-file PEM]\n"
    "                        [--save-encrypted FILE]\n"
    "       fobbet-cli --help\n"
    "\n"
    "export opens a Tessarin encrypted data file, fetch downloads the vault from the Tessarin\n"
    "service; both write the vault to standard output.\n"
    "\n"
    "  --email EMAIL          the email of the Tessarin account, as the account stores it\n"
    "  --format FORMAT        csv (default) or json\n"
    "  --server URL           base URL of the service (the service's own domain, or localhost,\n"
    "                         127.0.0.1 or [::1] with any port); default: the configured one\n"
    "  --ca-file PEM          extra trusted certificate authorities for HTTPS\n"
    "  --save-encrypted FILE  fetch only: also write the encrypted copy of the vault to FILE\n"
    "                         (private to the user), which export opens later without the service;\n"
    "                         a FILE ending in .sxml is protected for the current user\n"
    "  FILE                   export only: the data file (.xml, .sxml or an account data file)\n"
    "  -h, --help             show this text\n"
    "\n"
    "Standard input:\n"
    "  line 1  the master password (never give it on the command line)\n"
    "  line 2  the second factor, only when one is asked for: a YubiKey one-time password\n"
    "          (44 characters), an Ozmira one-time password, the Ozmira Offline Password\n"
    "          (64 characters) of a protected file, or the four grid values separated by\n"
    "          single spaces, in the order of the coordinates asked for\n"
    "  A further demand of the service (a refused second factor) reads the next line.\n"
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
    "The output holds every password in the clear. Errors go to stderr as one line;\n"
    "with exit code 7 a second line gives the reason the request failed.\n"
    "\n"
    "Exit codes:\n"
    "  0  success\n"
    "  1  the output or the encrypted copy could not be written, the keyring that keeps the\n"
    "     data protection key is locked, or another internal failure\n"
    "  2  usage error, or no master password on standard input\n"
    "  3  the file is missing, unreadable, empty or larger than 1 GiB\n"
    "  4  decryption failed: wrong email or password, a damaged file, or a second factor\n"
    "     that cannot be used (an Ozmira Offline Password shorter than 64 characters, a\n"
    "     YubiKey password not 44 characters long, a grid line that is not four values)\n"
    "  5  a second factor is needed but missing, or an Ozmira Offline Password longer\n"
    "     than 64 characters\n"
    "  6  the decrypted data holds no vault (also a wrong second factor)\n"
    "  7  the service cannot be reached or its answer cannot be used\n"
    "  8  the service refuses: unknown email, wrong password, restricted address, refused\n"
    "     second factor, or a multifactor error\n"
    "  9  the vault was read only in part: the decrypted document is damaged or cut off; the\n"
    "     sites read whole before the damage are written, and stderr names where it is\n";

namespace {

// "--name=value" or "--name value"; false when arg is not that option.
bool TakeValue(const std::string& arg, const char* name, int argc, const char* const* argv, int& i, std::string& value,
    bool& missing)
{
    // Example: argv {"fobbet-cli", "export", "--email"} with argc 3 and i 2: i + 1 is 3, which is
    // not below argc, so missing is set and value is left untouched.
    const std::string option = name;
    if (arg == option) {
        missing = i + 1 >= argc;
        if (!missing)
            value = argv[++i];
        return true;
    }
    // Comparing option.size() + 1 characters against "name=" keeps "--emailx" from matching
    // "--email". For "--email=" the value is empty but not missing, and the callers treat that as
    // an empty value.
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

// A text option's value: present, non-empty, UTF-8.
bool TextValue(const std::string& value, bool missing, const char* option, wxString& out, wxString& error)
{
    // wxString::FromUTF8 gives an empty string for input that is not valid UTF-8, so such a value
    // is refused in the same way as an empty one.
    out = wxString::FromUTF8(value.c_str());
    if (missing || out.empty()) {
        error = wxString::FromUTF8(option) + wxS(" needs a value (UTF-8 text)");
        return false;
    }
    return true;
}

}  // namespace

bool CliOptions::Parse(int argc, const char* const* argv, wxString& error)
{
    // The scan looks at raw arguments, so "-h" is honoured anywhere, even as the value of an
    // option or after "--".
    for (int i = 1; i < argc; ++i) {
        if (IsHelp(argv[i])) {
            help = true;
            return true;
        }
    }
    if (argc < 2) {
        error = wxS("no command given");
        return false;
    }
    if (std::strcmp(argv[1], "export") == 0) {
        command = Command::Export;
    } else if (std::strcmp(argv[1], "fetch") == 0) {
        command = Command::Fetch;
    } else {
        error = wxS("unknown command");
        return false;
    }

    // haveEmail records that --email was seen at all. The check after the loop also needs the
    // converted email to be non-empty.
    bool haveEmail = false;
    bool onlyFiles = false;
    int fileCount = 0;
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        std::string value;
        bool missing = false;
        // Only the first "--" switches modes. Since onlyFiles is then true, a later "--" falls
        // through to the file branch.
        if (!onlyFiles && arg == "--") {
            onlyFiles = true;
        } else if (!onlyFiles && TakeValue(arg, "--email", argc, argv, i, value, missing)) {
            if (missing) {
                error = wxS("--email needs a value");
                return false;
            }
            // An email that is not valid UTF-8, or "--email=", gives an empty string here, which
            // the check after the loop refuses.
            email = wxString::FromUTF8(value.c_str());
            haveEmail = true;
        } else if (!onlyFiles && TakeValue(arg, "--format", argc, argv, i, value, missing)) {
            // The match is exact and case-sensitive, so "--format=JSON" is refused.
            if (missing || (value != "csv" && value != "json")) {
                error = wxS("--format must be csv or json");
                return false;
            }
            format = value == "json" ? Format::Json : Format::Csv;
        } else if (!onlyFiles && TakeValue(arg, "--server", argc, argv, i, value, missing)) {
            if (!TextValue(value, missing, "--server", server, error))
                return false;
            if (!IsAcceptedServiceUrl(server)) {
                error = wxS("--server must be an http(s) URL of the Tessarin service, or of localhost, "
                            "127.0.0.1 or [::1]");
                return false;
            }
        } else if (!onlyFiles && TakeValue(arg, "--ca-file", argc, argv, i, value, missing)) {
            if (!TextValue(value, missing, "--ca-file", caFile, error))
                return false;
            // Caught here rather than as a failed connection much later.
            if (access(value.c_str(), R_OK) != 0) {
                error = wxS("--ca-file names no readable file");
                return false;
            }
        } else if (!onlyFiles && TakeValue(arg, "--save-encrypted", argc, argv, i, value, missing)) {
            // Accepted for both commands here. Export refuses it only after the loop, once the
            // command is known to be export.
            if (!TextValue(value, missing, "--save-encrypted", saveEncrypted, error))
                return false;
        } else if (!onlyFiles && arg.compare(0, 10, "--password") == 0) {
            error = wxS("the master password is read from standard input, never from the command line");
            return false;
        } else if (!onlyFiles && arg.size() > 1 && arg[0] == '-') {
            // Only the option's name: a value after "=" might be a secret typed by mistake.
            error = wxS("unknown option ") + wxString::FromUTF8(arg.substr(0, arg.find('=')).c_str());
            return false;
        } else {
            // Each FILE overwrites the previous one. fileCount keeps the real number so that more
            // than one can be refused after the loop.
            file = wxString::FromUTF8(arg.c_str());
            ++fileCount;
            if (file.empty()) {
                error = wxS("FILE must be a non-empty UTF-8 path");
                return false;
            }
        }
    }
    // Both --email being absent and --email with an empty or invalid value end here.
    if (!haveEmail || email.empty()) {
        error = wxS("--email EMAIL is required (UTF-8 text)");
        return false;
    }
    if (command == Command::Fetch) {
        // Any FILE given to fetch, even after "--", is refused.
        if (fileCount != 0) {
            error = wxS("fetch takes no FILE (use --save-encrypted FILE to keep the encrypted copy)");
            return false;
        }
        return true;
    }
    // Reached only for export, since the fetch branch has already returned.
    if (!saveEncrypted.empty()) {
        error = wxS("--save-encrypted belongs to fetch");
        return false;
    }
    if (fileCount != 1) {
        error = fileCount == 0 ? wxS("FILE is required") : wxS("only one FILE may be given");
        return false;
    }
    return true;
}
