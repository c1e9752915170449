/*
 * Checks the XdgPaths functions against XDG variables set over a private home for each test. The
 * state and config folders are the variable's path plus "fobbet/", created with mode 0700 along
 * with any missing parents. DataHome comes back without a trailing slash and is not created.
 * Unset, empty or relative variables fall back below HOME. A folder that cannot be made gives an
 * empty path or false, and a folder that already exists keeps its mode.
 */
#include "platform/XdgPaths.h"

#include "tests/support/ScopedEnv.h"
#include "tests/support/TempHome.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <string>

namespace {

// Sets the process umask for its scope; umask returns the previous mask, which the destructor puts
// back so later tests see the original.
class ScopedUmask {
public:
    explicit ScopedUmask(mode_t mask) : m_old(umask(mask)) {}
    ~ScopedUmask() { umask(m_old); }

private:
    mode_t m_old;
};

}  // namespace

// A restrictive umask must not leave the folders unusable, nor a lax one
// leave them open to others.
TEST(XdgPathsTest, ProgramFoldersAreCreatedPrivateUnderTheVariables)
{
    TempHome home;
    // Under 0277 a plain mkdir with 0700 would leave 0500, a folder its owner cannot write into;
    // under 0 a mode of 0777 would stay open to all, so both extremes must still end at 0700.
    for (mode_t mask : {mode_t(0), mode_t(0277)}) {
        ScopedUmask scopedMask(mask);
        // to_string prints decimal, giving "-0" and "-191", so each mask gets fresh folders; a
        // folder left by the first pass would be kept as it is.
        const std::string suffix = "-" + std::to_string(mask);
        // The extra "/deep" level makes the parent missing too, and the parent must also come out
        // 0700.
        ScopedEnv state("XDG_STATE_HOME", (home.StateHome() + suffix + "/deep").c_str());
        // The trailing slash on the variable must not double the separator in the result.
        ScopedEnv config("XDG_CONFIG_HOME", (home.ConfigHome() + suffix + "/").c_str());

        const wxString stateFolder = XdgPaths::StateFolder();
        const wxString configFolder = XdgPaths::ConfigFolder();

        EXPECT_EQ(home.StateHome() + suffix + "/deep/fobbet/", stateFolder.utf8_string());
        EXPECT_EQ(home.ConfigHome() + suffix + "/fobbet/", configFolder.utf8_string());
        EXPECT_EQ(0700u, ModeOf(stateFolder.utf8_string()));
        EXPECT_EQ(0700u, ModeOf(home.StateHome() + suffix + "/deep"));
        EXPECT_EQ(0700u, ModeOf(configFolder.utf8_string()));
    }
}

TEST(XdgPathsTest, DataHomeIsTheVariableWithoutTrailingSlashAndNotCreated)
{
    TempHome home;
    ScopedEnv data("XDG_DATA_HOME", (home.DataHome() + "/").c_str());
    EXPECT_EQ(home.DataHome(), XdgPaths::DataHome().utf8_string());
    // -1 from ModeOf shows that no folder was made at that path.
    EXPECT_EQ(static_cast<mode_t>(-1), ModeOf(home.DataHome()));
}

TEST(XdgPathsTest, UnsetOrRelativeVariablesFallBackBelowHome)
{
    TempHome home;
    ScopedEnv homeVariable("HOME", home.Path().c_str());
    ScopedEnv state("XDG_STATE_HOME", "relative/state");
    ScopedEnv config("XDG_CONFIG_HOME", "");
    ScopedEnv data("XDG_DATA_HOME", nullptr);

    EXPECT_EQ(home.Path() + "/.local/state/fobbet/", XdgPaths::StateFolder().utf8_string());
    EXPECT_EQ(home.Path() + "/.config/fobbet/", XdgPaths::ConfigFolder().utf8_string());
    EXPECT_EQ(home.Path() + "/.local/share", XdgPaths::DataHome().utf8_string());
}

TEST(XdgPathsTest, PathsWithSpacesAndNonAsciiWork)
{
    TempHome home;
    const std::string base = home.Path() + "/Dossier été ü";
    ScopedEnv state("XDG_STATE_HOME", base.c_str());
    EXPECT_EQ(base + "/fobbet/", XdgPaths::StateFolder().utf8_string());
    EXPECT_EQ(0700u, ModeOf(base + "/fobbet"));
}

TEST(XdgPathsTest, FolderThatCannotBeMadeGivesEmptyPath)
{
    TempHome home;
    const std::string file = home.Path() + "/plain-file";
    // A regular file where the folder should go makes creating it, or anything below it, fail.
    std::ofstream(file) << "x";
    ScopedEnv state("XDG_STATE_HOME", file.c_str());
    EXPECT_TRUE(XdgPaths::StateFolder().empty());
    EXPECT_FALSE(XdgPaths::EnsurePrivateFolder(wxString::FromUTF8(file + "/below")));
    EXPECT_FALSE(XdgPaths::EnsurePrivateFolder(wxS("relative/folder")));
}

TEST(XdgPathsTest, ExistingFolderIsLeftAsItIs)
{
    TempHome home;
    const std::string folder = home.Path() + "/shared";
    ASSERT_EQ(0, mkdir(folder.c_str(), 0755));
    // chmod after mkdir so the mode is 0755 whatever the umask is.
    chmod(folder.c_str(), 0755);
    EXPECT_TRUE(XdgPaths::EnsurePrivateFolder(wxString::FromUTF8(folder)));
    EXPECT_EQ(0755u, ModeOf(folder));
}
