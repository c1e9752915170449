#include "tests/support/TempHome.h"

#include <ftw.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

const char* const kVariables[3] = {"XDG_STATE_HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME"};
const char* const kSubfolders[3] = {"/state", "/config", "/data"};

std::string TemporaryRoot()
{
    const char* tmp = std::getenv("TMPDIR");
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
    for (int i = 0; i < 3; ++i) {
        const char* old = std::getenv(kVariables[i]);
        m_saved[i] = Saved{kVariables[i], old != nullptr, old ? old : ""};
        setenv(kVariables[i], (m_root + kSubfolders[i]).c_str(), 1);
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
    nftw(m_root.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
}
