#pragma once

#include <string>

// Reads secrets line by line from a file descriptor (standard input). On a
// terminal it prompts on stderr and turns echo off while the line is typed.
class StdinLines {
public:
    explicit StdinLines(int fd = 0);

    // The next line without its "\n" (and without a "\r" before it). False at
    // the end of input when nothing was left to read.
    bool ReadSecretLine(const char* prompt, std::string& line);

private:
    bool ReadLine(std::string& line);

    int m_fd;
    bool m_terminal;
};
