#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

// fobbet-scripted running as a child process, driven through its standard
// input and output (see ScriptControl). Every wait has a time limit; the
// child is killed when this goes away.
class ScriptedProgram {
public:
    ScriptedProgram();
    ~ScriptedProgram();
    ScriptedProgram(const ScriptedProgram&) = delete;
    ScriptedProgram& operator=(const ScriptedProgram&) = delete;

    // Starts the program and waits for "ready <pid>"; false with a reason.
    bool Start(const std::string& path, std::string& error);
    pid_t Pid() const { return m_pid; }

    // Sends the command (its fields tab-separated) and returns the answer
    // line; "timeout" when none came in time.
    std::string Command(
        const std::vector<std::string>& fields, std::chrono::milliseconds timeout = std::chrono::seconds(60));

private:
    std::string ReadLine(std::chrono::milliseconds timeout);

    pid_t m_pid = -1;
    int m_toChild = -1;
    int m_fromChild = -1;
    std::string m_buffered;
};
