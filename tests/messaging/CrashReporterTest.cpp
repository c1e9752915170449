// The crash path end to end: fobbet-crashtest fails on purpose, its crash
// handler writes the report and becomes the reporter, which records its boxes,
// may restart the program once and sends the collected messages to the local
// test service.

#include "tests/support/ScopedEnv.h"
#include "tests/support/TempHome.h"
#include "tests/support/TestFiles.h"
#include "tools/testservice/TestService.h"

#include <gmock/gmock.h>

#include <spawn.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

// posix_spawn is given the test's own environment, including the variables set by the fixture and
// each case.
extern char** environ;

namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

// Given to the program through the environment; ExpectNoSecretAnywhere checks that parts of it
// never reach the report or a request.
const char Secret[] = "Tr0ub4dor&3 crash-test master password";
// Box lines as the program records them, "caption|text|icon"; "\\n" is a literal backslash and n,
// so each box fills one line of the boxes file.
const std::string CloseBox =
    "An Internal Error Occurred|We are sorry, an internal error occurred.\\nClick OK to close Tessarin Fobbet.|error";
const std::string RestartBox =
    "An Internal Error Occurred|We are sorry, an internal error occurred.\\nClick OK to restart Tessarin.|error";
const std::string RestartFailedBox = "An Internal Error Occurred|We are sorry, Tessarin could not be restarted.|error";

std::vector<std::string> Lines(const std::string& path)
{
    // A missing file gives an empty vector, since getline fails at once.
    std::vector<std::string> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The functions of the report's frames in the given module, "index name",
// found by the toolchain's addr2line as a developer symbolises a report.
// Return addresses point after their call, so all but the first frame are
// looked up one byte earlier.
std::vector<std::string> FunctionsIn(const std::string& report, const std::string& module)
{
    // regex_match needs the whole line to be a frame, "#index 0xaddress module+0xoffset".
    const std::regex frame("#([0-9]+) 0x[0-9a-f]+ (\\S+)\\+0x([0-9a-f]+)");
    std::vector<std::string> indexes;
    // All addresses go into one command, with the module path in single quotes for the shell.
    std::string command = "addr2line -f -C -e '" + module + "'";
    std::istringstream in(report);
    for (std::string line; std::getline(in, line);) {
        std::smatch match;
        if (!std::regex_match(line, match, frame) || match[2] != module)
            continue;
        // Frame #0 at offset 0x1234 is looked up at 0x1234; frame #2 at 0x1234 is looked up at
        // 0x1233.
        const unsigned long offset = std::stoul(match[3], nullptr, 16) - (match[1] == "0" ? 0 : 1);
        char address[32];
        std::snprintf(address, sizeof address, " 0x%lx", offset);
        command += address;
        indexes.push_back(match[1]);
    }
    std::vector<std::string> functions;
    // With no frames in the module, addr2line is not run and the result is empty.
    FILE* pipe = indexes.empty() ? nullptr : popen(command.c_str(), "r");
    if (!pipe)
        return functions;
    char name[4096];
    char place[4096];
    for (const std::string& index : indexes) {
        // With -f, addr2line prints two lines per address, the function and then the file and
        // line, so both are read to keep the pairs aligned with the indexes.
        if (!std::fgets(name, sizeof name, pipe) || !std::fgets(place, sizeof place, pipe))
            break;
        // The name keeps the newline fgets read, which does not affect the prefix and substring
        // checks.
        functions.push_back(index + " " + name);
    }
    pclose(pipe);
    return functions;
}

// What scripts/symbolise-crash.sh prints for a report.
std::string Symbolised(const std::string& report)
{
    std::string output;
    // Only the script's standard output is captured.
    FILE* pipe = popen(("bash '" FOBBET_SOURCE_ROOT "/scripts/symbolise-crash.sh' '" + report + "'").c_str(), "r");
    if (!pipe)
        return output;
    char buffer[4096];
    for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        output.append(buffer, got);
    pclose(pipe);
    return output;
}

class CrashPathTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The restarted program outlives the reporter that started it; as
        // subreaper this test can still wait for it.
        ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
        std::string error;
        // The service runs first, because its URL is written into the configuration below.
        ASSERT_TRUE(service.Start(error)) << error;
        // These calls need a fresh home in which the directories do not exist yet.
        ASSERT_EQ(mkdir((home.ConfigHome()).c_str(), 0700), 0);
        ASSERT_EQ(mkdir((home.ConfigHome() + "/Tessarin").c_str(), 0700), 0);
        // URLPrefix2 sends the program's requests to the local test service.
        WriteBytes(home.ConfigHome() + "/Tessarin/Tessarin.conf", "URLPrefix2=" + service.BaseUrl() + "\n");
    }

    // Runs the program and waits for it and for every process it leads to.
    // The exit status of the first one (which becomes the reporter).
    int RunAll(const std::string& program, const std::vector<std::string>& arguments)
    {
        // argv[0] is the program path; the strings outlive the spawn, and the list ends in a null
        // pointer.
        std::vector<char*> argv{const_cast<char*>(program.c_str())};
        for (const std::string& argument : arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        pid_t first = -1;
        if (posix_spawn(&first, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0)
            return -1;
        int firstStatus = -1;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < deadline) {
            int status = 0;
            // As subreaper this process also reaps descendants whose parents have exited, so the
            // loop runs until waitpid finds no child left.
            const pid_t ended = waitpid(-1, &status, WNOHANG);
            if (ended < 0)
                return firstStatus;
            // Only the first process's status is kept; the others are reaped and ignored.
            if (ended == first)
                firstStatus = status;
            // WNOHANG returns 0 while children still run, so the loop polls every 20 ms until the
            // deadline.
            if (ended == 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        ADD_FAILURE() << "the crash path did not end within a minute";
        return -1;
    }

    std::string ReportPath() const { return home.StateHome() + "/fobbet/ts.dmp"; }
    std::string BoxesPath() const { return home.Path() + "/boxes"; }
    std::string LogPath() const { return home.Path() + "/log"; }

    // Looks in both the report file and the body of every request the service received.
    void ExpectNoSecretAnywhere()
    {
        EXPECT_THAT(ReadBytes(ReportPath()), Not(HasSubstr("crash-test master")));
        for (const RecordedRequest& request : service.Requests())
            EXPECT_THAT(request.body, Not(HasSubstr("crash-test")));
    }

    // Members are initialised in declaration order, so home must stay ahead of the ScopedEnv
    // members that use home.Path().
    TempHome home;
    TestService service;
    const std::string program = FOBBET_CRASHTEST_PROGRAM;
    ScopedEnv secret{"FOBBET_CRASHTEST_SECRET", Secret};
    ScopedEnv boxes{"FOBBET_CRASHTEST_BOXES", (home.Path() + "/boxes").c_str()};
    ScopedEnv log{"FOBBET_CRASHTEST_LOG", (home.Path() + "/log").c_str()};
};

TEST_F(CrashPathTest, EveryKindOfCrashEndsInReportBoxAndInfoRequest)
{
    struct Case {
        const char* fault;
        const char* cause;
        const char* function;  // where the program stopped, or a caller of that
        int frame;  // the function's frame number, or -1 for any
    };
    // Frame 0 means the fault function is the top frame; -1 allows it anywhere, for abort and
    // terminate, which stop deeper inside the library; 1 is for calls to an address that holds no
    // code.
    const Case cases[] = {
        {"segv", "cause signal 11 SIGSEGV code 1\naddress 0x28\n", "WriteToBadAddress", 0},
        {"bus", "cause signal 7 SIGBUS", "ReadPastEndOfFile", 0},
        {"fpe", "cause signal 8 SIGFPE", "DivideByZero", 0},
        {"ill", "cause signal 4 SIGILL", "ExecuteTrap", 0},
        {"abort", "cause signal 6 SIGABRT", "CallAbort", -1},
        {"terminate", "cause std::terminate\nexception St13runtime_error\n", "ThrowUncaught", -1},
        {"overflow", "cause signal 11 SIGSEGV", "RecurseForever", 0},
        {"thread-overflow", "cause signal 11 SIGSEGV", "RecurseForever", 0},
        {"thread-segv", "cause signal 11 SIGSEGV code 1\naddress 0x28\n", "WriteToBadAddress", 0},
        // Stopped outside any code: that address, then the caller.
        {"null-call", "cause signal 11 SIGSEGV code 1\naddress 0x0\n", "CallThroughNull", 1},
        {"heap-call", "cause signal 11 SIGSEGV code 2\n", "CallIntoHeap", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        // Removed before each run, so the boxes and log checked below belong to this case only.
        std::remove(BoxesPath().c_str());
        std::remove(LogPath().c_str());
        service.ClearRequests();
        ScopedEnv fault("FOBBET_CRASHTEST_FAULT", c.fault);

        // With "-r" the crash is the second run, so the reporter only closes: one close box and a
        // single "start -r" log line.
        const int status = RunAll(program, {"-r"});
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;

        const std::string report = ReadBytes(ReportPath());
        // The report is readable by its owner alone.
        EXPECT_EQ(ModeOf(ReportPath()), 0600u);
        EXPECT_EQ(report.rfind("Fobbet crash report\nversion 1.70.1\n", 0), 0u) << report;
        EXPECT_THAT(report, HasSubstr(c.cause));
        EXPECT_THAT(report, testing::EndsWith("\nend\n"));
        // The module line gives the load base and a 40-digit build id.
        EXPECT_THAT(report, testing::ContainsRegex(program + " base 0x[0-9a-f]+ buildid [0-9a-f]{40}\n"));
        const std::vector<std::string> functions = FunctionsIn(report, program);
        ASSERT_FALSE(functions.empty()) << report;
        if (c.frame >= 0) {
            EXPECT_THAT(functions[0], testing::StartsWith(std::to_string(c.frame) + " ")) << report;
        }
        EXPECT_THAT(c.frame >= 0 ? functions[0] : ::testing::PrintToString(functions), HasSubstr(c.function)) << report;
        if (c.frame == 1) {
            std::smatch address;
            // The faulting address recorded in the report must also appear as frame #0.
            ASSERT_TRUE(std::regex_search(report, address, std::regex("\naddress (0x[0-9a-f]+)\n"))) << report;
            // The heap is no module, though it shows as "[heap]+offset".
            EXPECT_THAT(report, testing::ContainsRegex("\n#0 " + address[1].str() + "[^\n]*\n#1 ")) << report;
            EXPECT_THAT(Symbolised(ReportPath()),
                testing::ContainsRegex("#0 " + address[1].str() + "[^\n]*\n#1 [^\n]*" + c.function + "\\("));
        }

        // Exactly one box, the close box, and no restart.
        EXPECT_THAT(Lines(BoxesPath()), ElementsAre(CloseBox));
        EXPECT_THAT(Lines(LogPath()), ElementsAre("start -r"));
        const std::vector<RecordedRequest> requests = service.Requests();
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].Field("cmd"), "info");
        // The data field holds the seconds, the level and the message, each followed by the
        // separator.
        EXPECT_THAT(requests[0].Field("data"),
            testing::MatchesRegex("[0-9]+_TSMSG_error_TSMSG_crashtest: before the fault_TSMSG_"));
        ExpectNoSecretAnywhere();
    }
}

// The first crash restarts the program with "-r"; the second one only closes.
// Messages sent before a crash are not sent again by the reporter.
TEST_F(CrashPathTest, RestartsOnceAndReportsEachRunOnce)
{
    // An older report with a wider mode is put in place first, so that the check at 633 shows it
    // is replaced with mode 0600.
    ASSERT_EQ(mkdir(home.StateHome().c_str(), 0700), 0);
    ASSERT_EQ(mkdir((home.StateHome() + "/fobbet").c_str(), 0700), 0);
    WriteBytes(ReportPath(), "an old report");
    ASSERT_EQ(chmod(ReportPath().c_str(), 0644), 0);
    ScopedEnv fault("FOBBET_CRASHTEST_FAULT", "segv");
    ScopedEnv sendFirst("FOBBET_CRASHTEST_SEND_FIRST", "1");

    const int status = RunAll(program, {});
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;

    // The first run crashes and is restarted with "-r"; that second run crashes as well and only
    // closes.
    EXPECT_THAT(Lines(LogPath()), ElementsAre("start", "start -r"));
    EXPECT_THAT(Lines(BoxesPath()), ElementsAre(RestartBox, CloseBox));
    EXPECT_EQ(ModeOf(ReportPath()), 0600u);
    EXPECT_EQ(ReadBytes(ReportPath()).rfind("Fobbet crash report\n", 0), 0u);

    int alreadySent = 0;
    int crashes = 0;
    for (const RecordedRequest& request : service.Requests()) {
        const std::string data = request.Field("data");
        EXPECT_EQ(request.Field("cmd"), "info");
        const bool sentFirst = data.find("_TSMSG_info_TSMSG_crashtest: already sent_TSMSG_") != std::string::npos;
        const bool crashed = data.find("_TSMSG_error_TSMSG_crashtest: before the fault_TSMSG_") != std::string::npos;
        // Each request carries exactly one of the two messages, so what was sent before a crash is
        // not sent again.
        EXPECT_NE(sentFirst, crashed) << data;
        alreadySent += sentFirst;
        crashes += crashed;
    }
    // One "already sent" message and one crash message from each of the two runs.
    EXPECT_EQ(alreadySent, 2);
    EXPECT_EQ(crashes, 2);
    ExpectNoSecretAnywhere();
}

// A program file removed since the start cannot be started again; the
// reporter says so and still sends the messages.
TEST_F(CrashPathTest, FailedRestartGetsItsOwnBox)
{
    // A copy in the temporary home can be removed by the program without touching the built one.
    const std::string copy = home.Path() + "/fobbet-crashtest";
    WriteBytes(copy, ReadBytes(program));
    ASSERT_EQ(chmod(copy.c_str(), 0700), 0);
    ScopedEnv fault("FOBBET_CRASHTEST_FAULT", "abort");
    ScopedEnv removeSelf("FOBBET_CRASHTEST_REMOVE_SELF", "1");

    const int status = RunAll(copy, {});
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;

    // Only one start is logged, since the restart failed.
    EXPECT_THAT(Lines(LogPath()), ElementsAre("start"));
    EXPECT_THAT(Lines(BoxesPath()), ElementsAre(RestartBox, RestartFailedBox));
    // The collected messages are still sent once.
    ASSERT_EQ(service.Requests().size(), 1u);
    EXPECT_THAT(service.Requests()[0].Field("data"), HasSubstr("crashtest: before the fault"));
}

// Only the crash handler's own hand-over starts the reporter's work.
TEST_F(CrashPathTest, MalformedHandOverEndsWithUsageError)
{
    const std::vector<std::vector<std::string>> handovers = {
        {"--fobbet-crash-reporter"},
        {"--fobbet-crash-reporter", ReportPath(), "x", "restart"},
        {"--fobbet-crash-reporter", ReportPath(), "-1", "again"},
    };
    for (const std::vector<std::string>& arguments : handovers) {
        const int status = RunAll(program, arguments);
        // Exit code 2 is the usage error; no box is recorded and nothing is sent.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << status;
    }
    // The boxes file was never created.
    EXPECT_EQ(ModeOf(BoxesPath()), static_cast<mode_t>(-1));
    EXPECT_TRUE(service.Requests().empty());
}

}  // namespace
