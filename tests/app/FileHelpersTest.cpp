#include "app/FileHelpers.h"

#include "tests/support/DiagnosticsFixture.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

namespace {

mode_t ModeOf(const std::string& path)
{
    struct stat info {};
    if (stat(path.c_str(), &info) != 0)
        return static_cast<mode_t>(-1);
    return info.st_mode & 07777;
}

class FileHelpersTest : public DiagnosticsFixture {};

}  // namespace

TEST_F(FileHelpersTest, ReadsWholeFilesWithAnyNameAndContent)
{
    const std::string content("line one\nzero\0byte and é", 25);
    const std::string path = home.Path() + "/Données du coffre ü.sxml";
    std::ofstream(path, std::ios::binary) << content;

    std::string out = "previous";
    ASSERT_TRUE(ReadFileToBuffer(wxString::FromUTF8(path), out));
    EXPECT_EQ(content, out);
    EXPECT_TRUE(Collected().empty());
}

// Files whose size is unknown up front (or changes) are read to their end.
TEST_F(FileHelpersTest, ReadsPastTheSizeSeenWhenOpening)
{
    std::string out;
    ASSERT_TRUE(ReadFileToBuffer(wxS("/proc/self/status"), out));
    EXPECT_NE(std::string::npos, out.find("TracerPid:"));
}

TEST_F(FileHelpersTest, FailuresAreReportedAndGiveNothing)
{
    const std::string missing = home.Path() + "/no such file é";
    const std::string empty = home.Path() + "/empty.xml";
    const std::string folder = home.Path() + "/a folder";
    std::ofstream(empty).close();
    mkdir(folder.c_str(), 0700);

    struct Case {
        std::string path;
        std::string report;
    };
    const Case cases[] = {
        {missing, "ReadFileToBuffer() : file does not exist file=" + missing},
        {missing + "/below", "ReadFileToBuffer() : file does not exist file=" + missing + "/below"},
        {empty, "ReadFileToBuffer() : Zero file length for file=" + empty},
        {folder, "ReadFileToBuffer() : Could not read file=" + folder},
    };
    for (const Case& c : cases) {
        Diagnostics::Instance().ClearCollected();
        std::string out = "previous";
        EXPECT_FALSE(ReadFileToBuffer(wxString::FromUTF8(c.path), out)) << c.path;
        EXPECT_TRUE(out.empty()) << c.path;
        EXPECT_EQ(std::vector<std::string>{"_TSMSG_error_TSMSG_" + c.report + "_TSMSG_"}, Collected());
    }
}

TEST_F(FileHelpersTest, UnreadableFileIsReportedAsNotOpened)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "permissions do not stop root";
    const std::string path = home.Path() + "/locked";
    std::ofstream(path) << "x";
    chmod(path.c_str(), 0);
    std::string out;
    EXPECT_FALSE(ReadFileToBuffer(wxString::FromUTF8(path), out));
    EXPECT_EQ(std::vector<std::string>{"_TSMSG_error_TSMSG_ReadFileToBuffer() : Could not open file=" + path + "_TSMSG_"}, Collected());
}

TEST_F(FileHelpersTest, DataFolderIsMadePrivateBelowTheDataHome)
{
    const std::string dataHome = home.Path() + "/mes données";
    setenv("XDG_DATA_HOME", dataHome.c_str(), 1);

    wxString folder;
    ASSERT_TRUE(GetDataFolder(folder));
    EXPECT_EQ(dataHome + "/Tessarin/", folder.utf8_string());
    EXPECT_EQ(0700u, ModeOf(dataHome + "/Tessarin"));

    std::ofstream(home.Path() + "/blocked") << "x";
    setenv("XDG_DATA_HOME", (home.Path() + "/blocked").c_str(), 1);
    EXPECT_FALSE(GetDataFolder(folder));
    EXPECT_TRUE(folder.empty());
}
