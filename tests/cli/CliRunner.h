/*
 * Starts the command-line program at FOBBET_CLI_PATH as a child process in one of two ways. Cli
 * sends standard input, output and error through files in the runner's folder and waits for the
 * exit. OnTerminal runs the program on a pseudo-terminal and types a line each time a given prompt
 * appears. Both give -1 when the program did not exit normally. Cli also leaves exitCode at -1
 * when the spawn itself fails. Cli reuses the same file names in one folder, so each call
 * overwrites the files of the call before it.
 */
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

// The child gets this environment as it is, including variables the tests changed with setenv.
extern char** environ;

// Runs fobbet-cli (FOBBET_CLI_PATH) as a child process for the CLI tests.
class CliRunner {
public:
    struct Run {
        int exitCode = -1;
        std::string out;
        std::string err;
    };

    // folder: where the runner keeps stdin, stdout and stderr files.
    explicit CliRunner(std::string folder) : m_folder(std::move(folder)) {}

    // The bytes of the file, unchanged; a file that cannot be opened gives an empty string.
    static std::string ReadAll(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // An existing file of that name is overwritten; the full path is returned for use as an
    // argument.
    std::string WriteFile(const std::string& name, const std::string& bytes) const
    {
        const std::string path = m_folder + "/" + name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    // Runs with the given stdin; stdout and stderr are kept apart. out, if
    // given, is where stdout goes instead (and is not read back).
    Run Cli(const std::vector<std::string>& args, const std::string& input, std::string out = std::string()) const
    {
        // The input is written to a file first and opened as descriptor 0, so the child reads it
        // and then reaches end of file.
        const std::string in = WriteFile("stdin.txt", input);
        const bool ownOut = out.empty();
        if (ownOut)
            out = m_folder + "/stdout.txt";
        const std::string err = m_folder + "/stderr.txt";
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, in.c_str(), O_RDONLY, 0);
        // Truncation keeps the previous run's output out of this run's result; mode 0600 applies
        // only when the file is created here.
        posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // argv[0] is the program path itself; the list is ended by the null pushed below, as
        // posix_spawn requires.
        std::vector<char*> argv{const_cast<char*>(FOBBET_CLI_PATH)};
        for (const std::string& arg : args)
            argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);

        Run run;
        pid_t pid = 0;
        const int spawned = posix_spawn(&pid, FOBBET_CLI_PATH, &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        if (spawned != 0)
            return run;
        int status = 0;
        // This waits with no time limit, unlike OnTerminal.
        waitpid(pid, &status, 0);
        run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        // A caller-given target such as /dev/full is not read back, so run.out stays empty.
        if (ownOut)
            run.out = ReadAll(out);
        run.err = ReadAll(err);
        return run;
    }

    // Runs on a pseudo-terminal, typing each line once its prompt shows.
    // screen: everything the program and the terminal wrote.
    static int OnTerminal(const std::vector<std::string>& args,
        const std::vector<std::pair<std::string, std::string>>& promptsAndLines, std::string& screen)
    {
        int terminal = -1;
        // forkpty makes the pty the child's controlling terminal and its standard input, output
        // and error, so the program sees a real terminal.
        const pid_t pid = forkpty(&terminal, nullptr, nullptr, nullptr);
        if (pid < 0)
            return -1;
        if (pid == 0) {
            std::vector<char*> argv{const_cast<char*>(FOBBET_CLI_PATH)};
            for (const std::string& arg : args)
                argv.push_back(const_cast<char*>(arg.c_str()));
            argv.push_back(nullptr);
            execv(FOBBET_CLI_PATH, argv.data());
            // This is reached only if execv fails; _exit keeps the forked copy from running the
            // test process's exit handlers.
            _exit(127);
        }
        size_t typed = 0;
        size_t searchFrom = 0;
        char buffer[4096];
        for (;;) {
            pollfd ready{terminal, POLLIN, 0};
            // After 15000 ms without output the child is killed, and the screen is marked so a
            // failed test shows why.
            if (poll(&ready, 1, 15000) <= 0) {
                kill(pid, SIGKILL);
                screen += "\n[no progress]";
                break;
            }
            const ssize_t n = read(terminal, buffer, sizeof buffer);
            // Once the child has closed the terminal, the read returns 0 or an error, which ends
            // the loop.
            if (n <= 0)
                break;
            screen.append(buffer, static_cast<size_t>(n));
            if (typed < promptsAndLines.size()) {
                // Prompts are answered in order, and the search starts after the previous match.
                // For example, the same prompt given twice needs two separate appearances.
                const size_t at = screen.find(promptsAndLines[typed].first, searchFrom);
                if (at != std::string::npos) {
                    const std::string line = promptsAndLines[typed].second + "\n";
                    if (write(terminal, line.data(), line.size()) != static_cast<ssize_t>(line.size()))
                        break;
                    searchFrom = at + promptsAndLines[typed].first.size();
                    ++typed;
                }
            }
        }
        close(terminal);
        int status = 0;
        waitpid(pid, &status, 0);
        // The result is -1 unless every prompt was answered and the child exited normally.
        return typed == promptsAndLines.size() && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    std::string m_folder;
};
