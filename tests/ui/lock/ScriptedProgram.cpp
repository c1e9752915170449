/*
 * Runs the scripted program as a child with pipes on its standard input and output, and trades
 * command and answer lines with it. Start forks and execs it, then waits for the ready line and
 * checks the pid it reports. Command writes one tab-joined line and returns the next answer
 * through ReadLine, which keeps partial reads in m_buffered between calls. The destructor closes
 * both pipes, then kills and reaps the child.
 */
#include "tests/ui/lock/ScriptedProgram.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

ScriptedProgram::ScriptedProgram() = default;

ScriptedProgram::~ScriptedProgram()
{
    if (m_toChild >= 0)
        close(m_toChild);
    if (m_fromChild >= 0)
        close(m_fromChild);
    if (m_pid > 0) {
        kill(m_pid, SIGKILL);
        waitpid(m_pid, nullptr, 0);
    }
}

bool ScriptedProgram::Start(const std::string& path, std::string& error)
{
    int input[2];
    int output[2];
    // O_CLOEXEC keeps the pipe ends out of the exec'd program, except the copies dup2 puts on
    // standard input and output, which do not carry the flag.
    if (pipe2(input, O_CLOEXEC) != 0 || pipe2(output, O_CLOEXEC) != 0) {
        error = std::strerror(errno);
        return false;
    }
    m_pid = fork();
    if (m_pid == 0) {
        dup2(input[0], STDIN_FILENO);
        dup2(output[1], STDOUT_FILENO);
        execl(path.c_str(), path.c_str(), static_cast<char*>(nullptr));
        // 127 marks a failed exec; the parent then sees the pipe close instead of a ready line.
        _exit(127);
    }
    // The parent drops the child's ends even if fork failed, so that read reports end of file once
    // the child exits.
    close(input[0]);
    close(output[1]);
    m_toChild = input[1];
    m_fromChild = output[0];
    if (m_pid < 0) {
        error = std::strerror(errno);
        return false;
    }
    const std::string ready = ReadLine(std::chrono::seconds(60));
    // rfind at position 0 is a prefix test.
    if (ready.rfind("ready ", 0) != 0) {
        error = "the program did not start: " + ready;
        return false;
    }
    // The program may have started itself again; the pid it reports is the
    // one that runs.
    if (std::stoi(ready.substr(6)) != m_pid) {
        error = "the program reports another pid: " + ready;
        return false;
    }
    return true;
}

std::string ScriptedProgram::Command(const std::vector<std::string>& fields, std::chrono::milliseconds timeout)
{
    std::string line;
    for (size_t i = 0; i < fields.size(); ++i)
        line += (i ? "\t" : "") + fields[i];
    line += "\n";
    // A short write counts as a failure as well.
    if (write(m_toChild, line.data(), line.size()) != static_cast<ssize_t>(line.size()))
        return "write failed";
    return ReadLine(timeout);
}

std::string ScriptedProgram::ReadLine(std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        const size_t end = m_buffered.find('\n');
        if (end != std::string::npos) {
            std::string line = m_buffered.substr(0, end);
            m_buffered.erase(0, end + 1);
            return line;
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return "timeout";
        pollfd ready{m_fromChild, POLLIN, 0};
        // A timeout or an interrupted poll goes back to recheck the deadline.
        if (poll(&ready, 1, static_cast<int>(left.count())) <= 0)
            continue;
        char buffer[4096];
        const ssize_t n = read(m_fromChild, buffer, sizeof buffer);
        // Zero is end of file: the child closed its output or exited.
        if (n <= 0)
            return "the program ended";
        m_buffered.append(buffer, static_cast<size_t>(n));
    }
}
