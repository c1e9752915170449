/*
 * Handles help requests and usage errors before the toolkit starts. It removes GTK's own options
 * from the raw arguments, taking their names from GTK's help text, and passes the rest to a
 * wxCmdLineParser described with the program's switches. The parse result becomes Start, HelpShown
 * or UsageError, and the usage text is written as UTF-8.
 */
#include "ui/app/CommandLine.h"

#include <wx/cmdline.h>
#include <wx/msgout.h>

#include <gtk/gtk.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// GTK's options as its help lists them, "--display=DISPLAY" for one that
// takes a value; GTK takes them off the command line as it starts.
std::vector<std::string> ToolkitOptions()
{
    GOptionContext* context = g_option_context_new(nullptr);
    GOptionGroup* group = gtk_get_option_group(FALSE);
    g_option_context_add_group(context, group);
    gchar* help = g_option_context_get_help(context, FALSE, group);
    std::vector<std::string> options;
    for (const char* line = help; line && *line;) {
        const char* end = std::strchr(line, '\n');
        const std::string text(line, end ? end : line + std::strlen(line));
        const size_t start = text.find_first_not_of(' ');
        // A line such as "  --display=DISPLAY   X display to use" yields "--display=DISPLAY": the
        // text from the first non-space up to the next space, or to the line's end.
        if (start != std::string::npos && text.compare(start, 2, "--") == 0)
            options.push_back(text.substr(start, text.find(' ', start) - start));
        line = end ? end + 1 : nullptr;
    }
    g_free(help);
    g_option_context_free(context);
    return options;
}

std::string OptionName(const std::string& argument)
{
    // The part before "=", or the whole argument when it has none.
    return argument.substr(0, argument.find('='));
}

// The arguments without GTK's options and their values (given after "=" or
// as the next argument); the first is the program.
std::vector<std::string> ProgramArguments(int argc, char** argv)
{
    const std::vector<std::string> toolkit = ToolkitOptions();
    std::vector<std::string> arguments;
    bool ended = false;
    for (int i = 0; i < argc; ++i) {
        const std::string argument = argv[i];
        // Once "--" is seen, it and every argument after it are kept as the program's own.
        ended = ended || argument == "--";
        const auto option = std::find_if(toolkit.begin(), toolkit.end(),
            [&argument](const std::string& known) { return OptionName(known) == OptionName(argument); });
        if (i == 0 || ended || option == toolkit.end()) {
            arguments.push_back(argument);
            continue;
        }
        // A GTK option that takes a value but is given without "=" also drops the next argument,
        // so "--display :1" removes both.
        if (option->find('=') != std::string::npos && argument.find('=') == std::string::npos)
            ++i;
    }
    return arguments;
}

void Write(const wxString& text, FILE* stream)
{
    // The length leaves out the terminating null, so only the text's own bytes are written.
    const wxScopedCharBuffer utf8 = text.utf8_str();
    std::fwrite(utf8.data(), 1, utf8.length(), stream);
}

}  // namespace

void CommandLine::Describe(wxCmdLineParser& parser)
{
    static const wxCmdLineEntryDesc entries[] = {
        {wxCMD_LINE_SWITCH, "h", "help", "displays help on the command line parameters", wxCMD_LINE_VAL_NONE,
            wxCMD_LINE_OPTION_HELP},
        {wxCMD_LINE_SWITCH, "r", "dontrestart", "If we crash, dont restart", wxCMD_LINE_VAL_NONE, 0},
        {wxCMD_LINE_SWITCH, "d", "debug", "Writes tsdebug.txt for tessarin to examine an issue", wxCMD_LINE_VAL_NONE,
            0},
        {wxCMD_LINE_NONE, nullptr, nullptr, nullptr, wxCMD_LINE_VAL_NONE, 0},
    };
    parser.SetDesc(entries);
    parser.SetSwitchChars(wxS("-"));
}

int CommandLine::Answer(int argc, char** argv)
{
    std::vector<std::string> arguments = ProgramArguments(argc, argv);
    std::vector<char*> pointers;
    // The pointers aim into the strings of arguments, which are not changed again while the parser
    // uses them; the trailing null ends the list as it does in argv.
    for (std::string& argument : arguments)
        pointers.push_back(&argument[0]);
    pointers.push_back(nullptr);
    wxCmdLineParser parser(static_cast<int>(arguments.size()), pointers.data());
    Describe(parser);
    // The parser writes its error through the process's message output,
    // which the application object would otherwise make.
    wxMessageOutputStderr errorOutput;
    wxMessageOutput* const before = wxMessageOutput::Set(&errorOutput);
    // Because the parser is told not to give usage, 0 means the switches parsed, a negative result
    // means help was asked for, and a positive one means an error the parser has already written.
    const int parsed = parser.Parse(false);
    wxMessageOutput::Set(before);
    if (parsed == 0)
        return Start;
    const bool help = parsed < 0;
    // Help goes to standard output; after an error, the usage follows the parser's message on
    // standard error.
    Write(parser.GetUsageString(), help ? stdout : stderr);
    return help ? HelpShown : UsageError;
}
