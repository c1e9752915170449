// The program as built, started where there is no display: the command line
// is still answered, and nothing ends in a trap or a crash.

#include "tests/support/ScopedEnv.h"
#include "tests/support/TempHome.h"
#include "tests/support/TestFiles.h"

#include <gmock/gmock.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <string>
#include <vector>

// The child receives the test's own environment, which at spawn time lacks DISPLAY and
// WAYLAND_DISPLAY.
extern char** environ;

namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

// The expected text must match byte for byte, tabs and padding included.
const std::string Usage = "Usage: fobbet [-h] [-r] [-d]\n"
                          "  -h, --help       \tdisplays help on the command line parameters\n"
                          "  -r, --dontrestart\tIf we crash, dont restart\n"
                          "  -d, --debug      \tWrites tsdebug.txt for tessarin to examine an issue\n";

// status stays -1 when the spawn fails, because waitpid then never runs.
struct Outcome {
    int status = -1;
    std::string out;
    std::string err;
};

class StartWithoutDisplayTest : public ::testing::Test {
protected:
    // Runs the program with stdin from /dev/null and its stdout and stderr written to files in the
    // temporary home, waits for it to end, and returns both files' contents with the wait status.
    Outcome Start(const std::vector<std::string>& arguments)
    {
        const std::string out = home.Path() + "/stdout";
        const std::string err = home.Path() + "/stderr";
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        // O_TRUNC empties the file, so each run in a loop sees only its own output.
        posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // argv[0] is the program path; const_cast only satisfies posix_spawn's char* array, and
        // the pointed-to strings outlive the call.
        std::vector<char*> argv{const_cast<char*>(FOBBET_PROGRAM)};
        for (const std::string& argument : arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        // posix_spawn needs argv to end in a null pointer.
        argv.push_back(nullptr);
        Outcome run;
        pid_t child = -1;
        if (posix_spawn(&child, FOBBET_PROGRAM, &actions, nullptr, argv.data(), environ) == 0)
            waitpid(child, &run.status, 0);
        posix_spawn_file_actions_destroy(&actions);
        run.out = ReadBytes(out);
        run.err = ReadBytes(err);
        return run;
    }

    TempHome home;
    // Unsetting both variables for the fixture's lifetime leaves the toolkit no display to reach.
    ScopedEnv noDisplay{"DISPLAY", nullptr};
    ScopedEnv noWaylandDisplay{"WAYLAND_DISPLAY", nullptr};
};

TEST_F(StartWithoutDisplayTest, HelpAndUsageErrorsAreAnswered)
{
    struct Case {
        std::vector<std::string> arguments;
        int status;
        std::string out;
        std::string err;
    };
    // Help exits 0 with the usage on stdout; a usage error exits 2 with its message followed by
    // the usage on stderr, even when -h comes after it.
    const Case cases[] = {
        {{"--help"}, 0, Usage, ""},
        {{"-h"}, 0, Usage, ""},
        {{"-d", "--help"}, 0, Usage, ""},
        // GTK's own options are GTK's, not usage errors.
        {{"--display=:99", "--help"}, 0, Usage, ""},
        {{"--display", ":99", "-h"}, 0, Usage, ""},
        {{"--no-such-switch"}, 2, "", "Unknown long option 'no-such-switch'\n" + Usage},
        {{"-x", "-h"}, 2, "", "Unknown option 'x'\n" + Usage},
        {{"extra"}, 2, "", "Unexpected parameter 'extra'\n" + Usage},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.arguments));
        const Outcome run = Start(c.arguments);
        // Reporting the raw status and stderr shows a signal or trap, where an exit was expected.
        ASSERT_TRUE(WIFEXITED(run.status)) << run.status << "\n" << run.err;
        EXPECT_EQ(WEXITSTATUS(run.status), c.status);
        EXPECT_EQ(run.out, c.out);
        EXPECT_EQ(run.err, c.err);
    }
}

// A command line the program starts with ends in the toolkit's plain error.
TEST_F(StartWithoutDisplayTest, StartingEndsInAnErrorNotATrap)
{
    // No arguments, and -r -d, both get past option parsing to toolkit start-up.
    for (const std::vector<std::string>& arguments : {std::vector<std::string>{}, {"-r", "-d"}}) {
        SCOPED_TRACE(::testing::PrintToString(arguments));
        const Outcome run = Start(arguments);
        ASSERT_TRUE(WIFEXITED(run.status)) << run.status << "\n" << run.err;
        EXPECT_NE(WEXITSTATUS(run.status), 0);
        EXPECT_EQ(run.out, "");
        EXPECT_THAT(run.err, HasSubstr("Unable to initialize GTK+, is DISPLAY set properly?\n"));
    }
}

}  // namespace
