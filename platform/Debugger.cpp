/*
 * Reads the TracerPid field of /proc/self/status, nonzero when a process traces this one; an
 * unreadable file or missing field counts as no debugger.
 */
#include "platform/Debugger.h"

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <string>

bool IsDebuggerAttached()
{
    std::ifstream status("/proc/self/status");
    const std::string field = "TracerPid:";
    for (std::string line; std::getline(status, line);) {
        if (line.compare(0, field.size(), field) != 0)
            continue;
        return std::strtol(line.c_str() + field.size(), nullptr, 10) != 0;
    }
    return false;
}

void BreakIntoDebugger()
{
    std::raise(SIGTRAP);
}
