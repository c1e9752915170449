/*
 * Works out the per-user XDG base folders from environment variables, falling back to paths below
 * the home folder, and creates the program's own state and config folders with mode 0700.
 * BaseFolder takes an absolute variable value or builds home plus a fallback. ProgramFolder
 * appends the program folder name and hands the result to EnsurePrivateFolder, which walks the
 * path from the root and makes each missing part. A failure at any step gives an empty string
 * rather than a partial path, so callers test for empty.
 */
#include "platform/XdgPaths.h"

#include <pwd.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

const char* const kProgramFolder = "fobbet";

// An absolute $HOME wins; otherwise the password entry of the real user id supplies the folder,
// and an empty result means neither source gave one. If the 16384-byte buffer cannot hold the
// entry's strings, getpwuid_r fails and the result is empty.
std::string HomeFolder()
{
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/')
        return home;
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found || !found->pw_dir)
        return std::string();
    return found->pw_dir;
}

// A relative value of an XDG variable is invalid and must be ignored.
std::string BaseFolder(const char* variable, const char* fallbackBelowHome)
{
    const char* value = std::getenv(variable);
    if (value && value[0] == '/')
        return value;
    const std::string home = HomeFolder();
    if (home.empty())
        return std::string();
    // With HOME=/home/u and the variable unset or relative, ".local/state" gives
    // /home/u/.local/state.
    return home + "/" + fallbackBelowHome;
}

std::string WithoutTrailingSlashes(std::string path)
{
    // The size check keeps a lone "/" so the root never becomes empty; "/a//" becomes "/a".
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

bool IsFolder(const std::string& path)
{
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// mkdir's mode is narrowed by the umask; chmod makes it exactly 0700.
bool MakePrivateFolder(const std::string& path)
{
    if (mkdir(path.c_str(), 0700) == 0)
        return chmod(path.c_str(), 0700) == 0;
    // An existing entry counts only if stat (which follows links) sees a folder, so a file in the
    // way fails. errno is read straight after mkdir, before stat can change it.
    return errno == EEXIST && IsFolder(path);
}

wxString ProgramFolder(const char* variable, const char* fallbackBelowHome)
{
    const std::string base = BaseFolder(variable, fallbackBelowHome);
    if (base.empty())
        return wxString();
    // Trailing slashes are stripped first, so a base of "/x/state/" still gives a single '/'
    // before the program folder name.
    const wxString folder = wxString::FromUTF8(WithoutTrailingSlashes(base) + "/" + kProgramFolder);
    if (!XdgPaths::EnsurePrivateFolder(folder))
        return wxString();
    // The trailing '/' lets callers append a file name directly.
    return folder + wxS("/");
}

}  // namespace

wxString XdgPaths::StateFolder()
{
    return ProgramFolder("XDG_STATE_HOME", ".local/state");
}

wxString XdgPaths::ConfigFolder()
{
    return ProgramFolder("XDG_CONFIG_HOME", ".config");
}

wxString XdgPaths::DataHome()
{
    // Nothing is created here, and an empty base stays empty.
    return wxString::FromUTF8(WithoutTrailingSlashes(BaseFolder("XDG_DATA_HOME", ".local/share")));
}

wxString XdgPaths::ConfigHome()
{
    return wxString::FromUTF8(WithoutTrailingSlashes(BaseFolder("XDG_CONFIG_HOME", ".config")));
}

std::vector<wxString> XdgPaths::ConfigDirs()
{
    std::vector<wxString> folders;
    const char* value = std::getenv("XDG_CONFIG_DIRS");
    // An unset or empty variable falls back to /etc/xdg.
    const std::string list = (value && value[0] != '\0') ? value : "/etc/xdg";
    size_t start = 0;
    for (;;) {
        const size_t colon = list.find(':', start);
        // For "/a::rel:/b/" the entries are "/a", "", "rel" and "/b/"; only "/a" and "/b" are
        // kept, in that order.
        const std::string entry = list.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
        // Relative entries are invalid and ignored, like relative base folders.
        if (!entry.empty() && entry[0] == '/')
            folders.push_back(wxString::FromUTF8(WithoutTrailingSlashes(entry)));
        if (colon == std::string::npos)
            break;
        start = colon + 1;
    }
    return folders;
}

bool XdgPaths::EnsurePrivateFolder(const wxString& path)
{
    const std::string target = WithoutTrailingSlashes(path.utf8_string());
    // Relative paths are refused because the walk below starts at the root.
    if (target.empty() || target[0] != '/')
        return false;
    if (IsFolder(target))
        return true;
    // Each slash after the first ends an ancestor: for /a/b/c the parents are /a and /a/b. Parents
    // that already exist are left alone. Those made here get 0700 as well.
    for (size_t slash = target.find('/', 1); slash != std::string::npos; slash = target.find('/', slash + 1)) {
        const std::string parent = target.substr(0, slash);
        if (!IsFolder(parent) && !MakePrivateFolder(parent))
            return false;
    }
    // A target that already was a folder returned earlier, so its mode is never changed; only a
    // newly made target is set to 0700.
    return MakePrivateFolder(target);
}
