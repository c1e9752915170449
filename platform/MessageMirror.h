#pragma once

#include <string>

// A copy of the collected diagnostic messages kept in anonymous memory (a
// memfd, never on disk). The crash handler cannot walk the in-memory list
// safely, but it can hand this descriptor to the reporter process as it is.
class MessageMirror {
public:
    MessageMirror() = default;
    ~MessageMirror();
    MessageMirror(const MessageMirror&) = delete;
    MessageMirror& operator=(const MessageMirror&) = delete;

    // Creates the memory file (close-on-exec; the crash handler clears that
    // flag just before it hands the descriptor over).
    bool Open();
    int Fd() const { return m_fd; }

    void Append(const std::string& bytes);
    void Clear();

    // Everything written to the file behind fd, from its start.
    static std::string ReadAll(int fd);

private:
    int m_fd = -1;
};
