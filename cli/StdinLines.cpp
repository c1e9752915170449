#include "cli/StdinLines.h"

#include <cerrno>
#include <cstdio>
#include <termios.h>
#include <unistd.h>

namespace {

// Turns terminal echo off for its lifetime. Input typed ahead is kept: a
// second line pasted together with the first must still be read.
class EchoOff {
public:
    explicit EchoOff(int fd) : m_fd(fd)
    {
        if (tcgetattr(fd, &m_saved) != 0)
            return;
        termios quiet = m_saved;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        m_active = tcsetattr(fd, TCSANOW, &quiet) == 0;
    }
    ~EchoOff()
    {
        if (m_active)
            tcsetattr(m_fd, TCSANOW, &m_saved);
    }
    EchoOff(const EchoOff&) = delete;
    EchoOff& operator=(const EchoOff&) = delete;

private:
    int m_fd;
    termios m_saved{};
    bool m_active = false;
};

}  // namespace

StdinLines::StdinLines(int fd) : m_fd(fd), m_terminal(isatty(fd) == 1)
{
}

bool StdinLines::ReadSecretLine(const char* prompt, std::string& line)
{
    if (!m_terminal)
        return ReadLine(line);
    bool read = false;
    {
        // Echo goes off before the prompt shows, so nothing typed after the
        // prompt can be echoed or flushed away.
        EchoOff echoOff(m_fd);
        std::fputs(prompt, stderr);
        std::fflush(stderr);
        read = ReadLine(line);
    }
    // The Enter the user typed was not echoed.
    std::fputs("\n", stderr);
    return read;
}

bool StdinLines::ReadLine(std::string& line)
{
    // One byte at a time: nothing beyond this line is consumed, and no stdio
    // buffer keeps a copy of the secret.
    line.clear();
    line.reserve(256);  // a typical secret never reallocates, leaving no stray copy
    bool any = false;
    char c = 0;
    for (;;) {
        const ssize_t n = read(m_fd, &c, 1);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        any = true;
        if (c == '\n')
            break;
        line += c;
    }
    c = 0;
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return any;
}
