/*
 * Gives each TempHome a fresh folder under TMPDIR, or under /tmp when TMPDIR is unset or not
 * absolute. It points four XDG variables at subfolders of that folder and unsets the session bus
 * address, saving each old value in m_saved in kVariables order. The destructor puts those values
 * back and deletes the folder. When mkdtemp fails, m_root stays empty and the destructor does
 * nothing.
 */
#include "tests/support/TempHome.h"

#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// The variables set, with the subfolder each names; nullptr unsets it.
const struct {
    const char* name;
    const char* subfolder;
} kVariables[5] = {
    {"XDG_STATE_HOME", "/state"},
    {"XDG_CONFIG_HOME", "/config"},
    {"XDG_DATA_HOME", "/data"},
    {"XDG_RUNTIME_DIR", "/run"},
    {"DBUS_SESSION_BUS_ADDRESS", nullptr},
};

std::string TemporaryRoot()
{
    const char* tmp = std::getenv("TMPDIR");
    // A relative TMPDIR is ignored, so the root and every path built from it are absolute.
    return (tmp && tmp[0] == '/') ? tmp : "/tmp";
}

int RemoveEntry(const char* path, const struct stat*, int, FTW*)
{
    std::remove(path);
    return 0;
}

}  // namespace

TempHome::TempHome()
{
    std::string pattern = TemporaryRoot() + "/fobbet-home-XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (!mkdtemp(buffer.data())) {
        ADD_FAILURE() << "mkdtemp failed for " << pattern;
        return;
    }
    m_root = buffer.data();
    // A runtime folder without a bus socket: no session bus.
    mkdir(RuntimeDir().c_str(), 0700);
    for (int i = 0; i < 5; ++i) {
        const char* old = std::getenv(kVariables[i].name);
        m_saved[i] = Saved{kVariables[i].name, old != nullptr, old ? old : ""};
        if (kVariables[i].subfolder)
            setenv(kVariables[i].name, (m_root + kVariables[i].subfolder).c_str(), 1);
        else
            unsetenv(kVariables[i].name);
    }
}

TempHome::~TempHome()
{
    if (m_root.empty())
        return;
    for (const Saved& saved : m_saved) {
        if (saved.wasSet)
            setenv(saved.name, saved.value.c_str(), 1);
        else
            unsetenv(saved.name);
    }
    // FTW_DEPTH visits a folder's entries before the folder itself, so std::remove finds each
    // folder already empty. FTW_PHYS removes symbolic links instead of following them out of the
    // tree.
    nftw(m_root.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
}
