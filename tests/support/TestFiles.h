#pragma once

#include <sys/stat.h>

#include <fstream>
#include <iterator>
#include <string>

// Small file checks shared by the tests that look at what the program wrote.

// Permission bits of path, or -1 when it does not exist.
inline mode_t ModeOf(const std::string& path)
{
    struct stat info {};
    if (stat(path.c_str(), &info) != 0)
        return static_cast<mode_t>(-1);
    return info.st_mode & 07777;
}

// The whole file as bytes; empty when it cannot be read.
inline std::string ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// As the program keeps its private files: mode 0600.
inline void WritePrivateBytes(const std::string& path, const std::string& bytes)
{
    WriteBytes(path, bytes);
    chmod(path.c_str(), 0600);
}
