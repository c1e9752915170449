/*
 * Starts the desktop opener with posix_spawnp and searches the PATH by hand for an executable
 * name. The child gets default signal handling and no blocked signals, and a detached thread reaps
 * it. IsOnPath splits PATH on colons and tests the named file in each folder.
 */
#include "platform/BrowserLauncher.h"

#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <thread>

extern char** environ;

namespace {

const char* const kOpener = "xdg-open";

// Owns the attributes that give the child default signal handling and an
// empty signal mask, whatever this process has blocked or ignored.
class SpawnAttributes {
public:
    SpawnAttributes()
    {
        m_ready = posix_spawnattr_init(&m_attributes) == 0;
        // When init fails, Get returns null and posix_spawnp uses default attributes. The child
        // then inherits this process's mask and ignored signals.
        if (!m_ready)
            return;
        sigset_t all;
        sigset_t none;
        sigfillset(&all);
        sigemptyset(&none);
        posix_spawnattr_setsigdefault(&m_attributes, &all);
        posix_spawnattr_setsigmask(&m_attributes, &none);
        posix_spawnattr_setflags(&m_attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    }
    ~SpawnAttributes()
    {
        if (m_ready)
            posix_spawnattr_destroy(&m_attributes);
    }
    SpawnAttributes(const SpawnAttributes&) = delete;
    SpawnAttributes& operator=(const SpawnAttributes&) = delete;

    const posix_spawnattr_t* Get() const { return m_ready ? &m_attributes : nullptr; }

private:
    posix_spawnattr_t m_attributes;
    bool m_ready = false;
};

void ReapInBackground(pid_t child)
{
    // The detached thread waits for the child, so it does not linger as a zombie, and EINTR
    // restarts the wait.
    std::thread([child] {
        int status = 0;
        while (waitpid(child, &status, 0) < 0 && errno == EINTR) {}
    }).detach();
}

bool IsExecutableFile(const std::string& path)
{
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(path.c_str(), X_OK) == 0;
}

}  // namespace

bool BrowserLauncher::Open(const wxString& url)
{
    std::string program = kOpener;
    std::string argument = url.utf8_string();
    if (argument.empty())
        return false;
    // argv needs mutable char pointers, hence the local string copies. The url is passed as one
    // argument, never split by a shell.
    char* const argv[] = {&program[0], &argument[0], nullptr};
    SpawnAttributes attributes;
    pid_t child = 0;
    if (posix_spawnp(&child, kOpener, nullptr, attributes.Get(), argv, environ) != 0)
        return false;
    ReapInBackground(child);
    return true;
}

bool BrowserLauncher::IsOnPath(const wxString& name)
{
    const std::string file = name.utf8_string();
    const char* path = std::getenv("PATH");
    // A name holding a slash is a path rather than something to look up, so it is refused. An
    // unset PATH finds nothing.
    if (file.empty() || file.find('/') != std::string::npos || !path)
        return false;
    const std::string folders = path;
    size_t start = 0;
    for (;;) {
        const size_t colon = folders.find(':', start);
        const std::string folder =
            folders.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
        if (!folder.empty() && IsExecutableFile(folder + "/" + file))
            return true;
        if (colon == std::string::npos)
            return false;
        // For example, PATH "/bin::/usr/bin" checks "/bin", skips the empty entry, then checks
        // "/usr/bin".
        start = colon + 1;
    }
}
