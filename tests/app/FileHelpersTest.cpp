/*
 * Tests the file helpers inside the fixture's temporary home. ReadFileToBuffer is checked with its
 * size limit on files, pipes and special files. WriteBufferToFile is checked through both ways it
 * reports, Method1 and Method2. When Method1 cannot open the target, Method2 writes the existing
 * file in place. GetDataFolder, GetUniqueId and ToUtf8Buffer are covered too. Failure cases check
 * the return value, the output buffer or error code, and the exact list of collected error
 * reports.
 */
#include "app/FileHelpers.h"

#include "tests/support/DiagnosticsFixture.h"
#include "tests/support/ScopedFileSizeLimit.h"
#include "tests/support/ScopedNoPermissionOverride.h"
#include "tests/support/TestFiles.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <thread>
#include <utility>

namespace {

// Gives the folder's names sorted, without "." and "..", or none if it cannot be opened. Tests use
// it to show no stray file was left beside the written ones.
std::vector<std::string> FolderEntries(const std::string& folder)
{
    std::vector<std::string> names;
    DIR* directory = opendir(folder.c_str());
    if (!directory)
        return names;
    while (dirent* entry = readdir(directory)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
    }
    closedir(directory);
    std::sort(names.begin(), names.end());
    return names;
}

class ScopedUmask {
public:
    // umask is process-wide, so while this object lives it affects every thread; the destructor
    // restores the previous mask.
    explicit ScopedUmask(mode_t mask) : m_old(umask(mask)) {}
    ~ScopedUmask() { umask(m_old); }

private:
    mode_t m_old;
};

class FileHelpersTest : public DiagnosticsFixture {};

}  // namespace

TEST_F(FileHelpersTest, ReadsWholeFilesWithAnyNameAndContent)
{
    // The length 25 keeps the NUL byte and the two-byte é that a char* constructor would cut
    // short.
    const std::string content("line one\nzero\0byte and é", 25);
    const std::string path = home.Path() + "/Données du coffre ü.sxml";
    std::ofstream(path, std::ios::binary) << content;

    std::string out = "previous";
    // Starting from "previous" shows the buffer is replaced rather than appended to.
    ASSERT_TRUE(ReadFileToBuffer(wxString::FromUTF8(path), out));
    EXPECT_EQ(content, out);
    EXPECT_TRUE(Collected().empty());
}

// Files whose size is unknown up front (or changes) are read to their end.
TEST_F(FileHelpersTest, ReadsPastTheSizeSeenWhenOpening)
{
    std::string out;
    // Files under /proc report a size of 0 when opened, so the reader must go on to end of file
    // rather than stop at the size it first saw.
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
    // A path below a missing file is reported as missing too. An empty file fails with its own
    // report. A folder is reported as unreadable, not unopened.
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
        // Every failure leaves the output empty.
        EXPECT_TRUE(out.empty()) << c.path;
        EXPECT_EQ(std::vector<std::string>{"_TSMSG_error_TSMSG_" + c.report + "_TSMSG_"}, Collected());
    }
}

// Nothing larger than the limit is taken, and an endless source is given up
// on as soon as the limit is passed.
TEST_F(FileHelpersTest, FilesBeyondTheLimitAreRefused)
{
    const size_t limit = 16 * 1024;
    const std::string atLimit = home.Path() + "/at limit";
    const std::string beyond = home.Path() + "/beyond";
    // Exactly limit bytes is accepted; one byte more is refused.
    WriteBytes(atLimit, std::string(limit, 'a'));
    WriteBytes(beyond, std::string(limit + 1, 'b'));

    std::string out;
    EXPECT_TRUE(ReadFileToBuffer(wxString::FromUTF8(atLimit), out, limit));
    EXPECT_EQ(limit, out.size());
    // /dev/zero never ends, so this read ends only because the limit is passed. The report gives
    // the limit in bytes: 16 * 1024 = 16384.
    for (const std::string& path : {beyond, std::string("/dev/zero")}) {
        Diagnostics::Instance().ClearCollected();
        out = "previous";
        EXPECT_FALSE(ReadFileToBuffer(wxString::FromUTF8(path), out, limit)) << path;
        EXPECT_TRUE(out.empty());
        EXPECT_EQ(std::vector<std::string>{"_TSMSG_error_TSMSG_ReadFileToBuffer() : file too large file=" + path +
                      " limit=16384_TSMSG_"},
            Collected());
    }

    // A 1 GiB + 1 file (sparse: no disk used) against the default limit.
    const std::string huge = home.Path() + "/huge";
    FILE* file = std::fopen(huge.c_str(), "w");
    ASSERT_NE(nullptr, file);
    // With no limit argument the default MaxReadFileBytes applies, so a file one byte larger must
    // be refused.
    ASSERT_EQ(0, ftruncate(fileno(file), static_cast<off_t>(MaxReadFileBytes) + 1));
    std::fclose(file);
    EXPECT_FALSE(ReadFileToBuffer(wxString::FromUTF8(huge), out));
}

// A pipe has no size up front: it is read to its end within the limit, and
// beyond the limit reading stops one byte past it, without waiting for the
// writer to finish.
TEST_F(FileHelpersTest, PipesAreReadWithinTheLimit)
{
    const size_t limit = 16 * 1024;
    const std::string fifo = home.Path() + "/fifo";
    ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
    // Opening a FIFO blocks until both ends are open, so the writer and the read below meet. The
    // writer closes after limit bytes, giving end of file exactly at the limit.
    std::thread writer([&fifo, limit] {
        const int fd = open(fifo.c_str(), O_WRONLY);
        if (fd >= 0 && write(fd, std::string(limit, 'p').data(), limit) >= 0)
            close(fd);
    });
    std::string out;
    EXPECT_TRUE(ReadFileToBuffer(wxString::FromUTF8(fifo), out, limit));
    writer.join();
    EXPECT_EQ(std::string(limit, 'p'), out);

    // The write end stays open: only the limit ends this read.
    int ends[2];
    ASSERT_EQ(0, pipe(ends));
    const size_t size = 3 * limit;  // fits the pipe's 64 KiB buffer
    ASSERT_EQ(static_cast<ssize_t>(size), write(ends[1], std::string(size, 'q').data(), size));
    // The read end is opened by path through /proc/self/fd, like any file, while the write end
    // stays open.
    EXPECT_FALSE(ReadFileToBuffer(wxString::Format(wxS("/proc/self/fd/%d"), ends[0]), out, limit));
    close(ends[1]);
    std::string rest(size, '\0');
    // What remains in the pipe is 3*16384 - 16384 - 1 = 32767 bytes, showing the read took exactly
    // limit + 1 bytes and then stopped.
    EXPECT_EQ(static_cast<ssize_t>(size - limit - 1), read(ends[0], &rest[0], rest.size()));
    close(ends[0]);
}

TEST_F(FileHelpersTest, UnreadableFileIsReportedAsNotOpened)
{
    // A root process can read a mode-0 file, so the case cannot fail there.
    if (geteuid() == 0)
        GTEST_SKIP() << "permissions do not stop root";
    const std::string path = home.Path() + "/locked";
    std::ofstream(path) << "x";
    chmod(path.c_str(), 0);
    std::string out;
    EXPECT_FALSE(ReadFileToBuffer(wxString::FromUTF8(path), out));
    EXPECT_EQ(
        std::vector<std::string>{"_TSMSG_error_TSMSG_ReadFileToBuffer() : Could not open file=" + path + "_TSMSG_"},
        Collected());
}

TEST_F(FileHelpersTest, DataFolderIsMadePrivateBelowTheDataHome)
{
    // The data home has a blank and accented letters in its name; the program folder is created
    // below it with mode 0700 and returned with a trailing '/'.
    const std::string dataHome = home.Path() + "/mes données";
    setenv("XDG_DATA_HOME", dataHome.c_str(), 1);

    wxString folder;
    ASSERT_TRUE(GetDataFolder(folder));
    EXPECT_EQ(dataHome + "/Tessarin/", folder.utf8_string());
    EXPECT_EQ(0700u, ModeOf(dataHome + "/Tessarin"));

    // A plain file where the data home should be makes the folder impossible to create, and the
    // output is cleared.
    std::ofstream(home.Path() + "/blocked") << "x";
    setenv("XDG_DATA_HOME", (home.Path() + "/blocked").c_str(), 1);
    EXPECT_FALSE(GetDataFolder(folder));
    EXPECT_TRUE(folder.empty());
}

TEST_F(FileHelpersTest, WrittenFilesArePrivateAndReplaceTheOldOnes)
{
    // With a zero umask, created files would keep any wide mode they were given, so the 0600
    // checks below rest on the helper itself.
    ScopedUmask laxMask(0);
    const std::string folder = home.Path() + "/Mes exports \xC3\xA9t\xC3\xA9";
    ASSERT_EQ(0, mkdir(folder.c_str(), 0755));
    const std::string fresh = folder + "/new file.csv";
    const std::string existing = folder + "/old file.sxml";
    std::ofstream(existing) << "previous, longer content";
    chmod(existing.c_str(), 0644);

    // Five bytes: 'a', a NUL, 'b' and a two-byte é; the explicit size keeps the NUL.
    const std::string content("a\0b\xC3\xA9", 5);
    EXPECT_TRUE(WriteBufferToFile(content.data(), wxString::FromUTF8(fresh), content.size()));
    EXPECT_TRUE(WriteBufferToFile(std::string("new"), wxString::FromUTF8(existing)));
    // An empty buffer still creates an empty file.
    EXPECT_TRUE(WriteBufferToFile(std::string(), wxString::FromUTF8(folder + "/empty")));

    EXPECT_EQ(content, ReadBytes(fresh));
    EXPECT_EQ("new", ReadBytes(existing));
    EXPECT_EQ("", ReadBytes(folder + "/empty"));
    for (const char* name : {"/new file.csv", "/old file.sxml", "/empty"})
        EXPECT_EQ(0600u, ModeOf(folder + name)) << name;
    EXPECT_EQ(3u, FolderEntries(folder).size());
    EXPECT_TRUE(Collected().empty());
}

// Writing through a link replaces the file it points at and keeps the link.
TEST_F(FileHelpersTest, LinksAreFollowed)
{
    const std::string target = home.Path() + "/target";
    const std::string link = home.Path() + "/link";
    std::ofstream(target) << "old";
    ASSERT_EQ(0, symlink(target.c_str(), link.c_str()));
    // After the write, lstat still sees a link, so the new content went to the target and did not
    // replace the link itself.
    EXPECT_TRUE(WriteBufferToFile(std::string("new"), wxString::FromUTF8(link)));
    struct stat info {};
    ASSERT_EQ(0, lstat(link.c_str(), &info));
    EXPECT_TRUE(S_ISLNK(info.st_mode));
    EXPECT_EQ("new", ReadBytes(target));
}

TEST_F(FileHelpersTest, FailedWritesAreReportedAndKeepTheOldFile)
{
    const std::string folder = home.Path() + "/out";
    ASSERT_EQ(0, mkdir(folder.c_str(), 0700));
    const std::string old = folder + "/data.xml";
    std::ofstream(old) << "old content";
    const std::string fifo = folder + "/fifo";
    ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));

    struct Case {
        std::string path;
        std::string report;
    };
    // Both ways fail to open these, and the failure says why.
    const std::pair<std::string, int> cases[] = {
        {home.Path() + "/missing folder/x.xml", ENOENT},
        {folder, EISDIR},
        // Nobody reads the FIFO: fail at once rather than wait.
        {fifo, ENXIO},
    };
    // For each path both ways fail to open, both are reported in order, and error carries the
    // errno of the failed open.
    for (const auto& [path, expectedError] : cases) {
        Diagnostics::Instance().ClearCollected();
        int error = 0;
        EXPECT_FALSE(WriteBufferToFile("bytes", wxString::FromUTF8(path), 5, error)) << path;
        EXPECT_EQ(error, expectedError) << path;
        EXPECT_EQ((std::vector<std::string>{
                      "_TSMSG_error_TSMSG_WriteBufferToFile() : Method1 failed to open file path=" + path + "_TSMSG_",
                      "_TSMSG_error_TSMSG_WriteBufferToFile() : Method2 failed to open file path=" + path + "_TSMSG_"}),
            Collected());
    }

    Diagnostics::Instance().ClearCollected();
    {
        // Here writing stops after 1000 of 5000 bytes. Only Method1 is reported, so no in-place
        // write follows a failed write, and the old file and folder are left as they were.
        ScopedFileSizeLimit limit(1000);
        EXPECT_FALSE(WriteBufferToFile(std::string(5000, 'x'), wxString::FromUTF8(old)));
    }
    EXPECT_EQ(std::vector<std::string>{"_TSMSG_error_TSMSG_WriteBufferToFile() : Method1 failed to write file "
                                       "bytespassed=5000 byteswritten=1000 path=" +
                  old + "_TSMSG_"},
        Collected());
    EXPECT_EQ("old content", ReadBytes(old));
    EXPECT_EQ((std::vector<std::string>{"data.xml", "fifo"}), FolderEntries(folder));
}

// A file the user may write in a folder the user may not: nothing can be made
// beside it for the atomic replace, so it is written in place, as a shell
// redirect would.
TEST_F(FileHelpersTest, FileInAReadOnlyFolderIsWrittenInPlace)
{
    const std::string folder = home.Path() + "/read-only";
    ASSERT_EQ(0, mkdir(folder.c_str(), 0700));
    const std::string existing = folder + "/data.xml";
    const std::string missing = folder + "/new.xml";
    std::ofstream(existing) << "old, longer content";
    ASSERT_EQ(0, chmod(existing.c_str(), 0640));
    // The file's mode is set before the folder is made read-only, since chmod on a file needs no
    // write access to its folder.
    ASSERT_EQ(0, chmod(folder.c_str(), 0500));
    // Restores the folder's mode when the test ends, whether it passes, fails or skips, so the
    // folder's contents can be removed again.
    struct FolderModeBack {
        std::string folder;
        ~FolderModeBack() { chmod(folder.c_str(), 0700); }
    } modeBack{folder};
    // Root passes the folder's mode bits through CAP_DAC_OVERRIDE, so the test
    // runs without it. Only a process that can still create a file there
    // (another capability, a file system ignoring modes) cannot show this.
    ScopedNoPermissionOverride heldByModes;
    // If this process can still create a file here, Method1 would succeed and the in-place path
    // could not be shown, so the test skips.
    std::string probe = folder + "/probe.XXXXXX";
    const int probeFile = mkstemp(&probe[0]);
    if (probeFile >= 0) {
        close(probeFile);
        unlink(probe.c_str());
        GTEST_SKIP() << "this process can create files in a read-only folder";
    }

    // Three calls: the existing file is written in place after Method1 fails; the missing file
    // fails both ways; and the oversized write opens in place but stops at 1000 bytes. Together
    // they give the five reports below, in that order.
    EXPECT_TRUE(WriteBufferToFile(std::string("new"), wxString::FromUTF8(existing)));
    EXPECT_FALSE(WriteBufferToFile(std::string("new"), wxString::FromUTF8(missing)));
    {
        ScopedFileSizeLimit limit(1000);
        EXPECT_FALSE(WriteBufferToFile(std::string(5000, 'x'), wxString::FromUTF8(existing)));
    }
    const std::string method1 = "_TSMSG_error_TSMSG_WriteBufferToFile() : Method1 failed to open file path=";
    EXPECT_EQ((std::vector<std::string>{method1 + existing + "_TSMSG_", method1 + missing + "_TSMSG_",
                  "_TSMSG_error_TSMSG_WriteBufferToFile() : Method2 failed to open file path=" + missing + "_TSMSG_",
                  method1 + existing + "_TSMSG_",
                  "_TSMSG_error_TSMSG_WriteBufferToFile() : Method2 failed to write file bytespassed=5000 "
                  "byteswritten=1000 path=" +
                      existing + "_TSMSG_"}),
        Collected());

    Diagnostics::Instance().ClearCollected();
    // The in-place write still makes its one Method1 report, even though it succeeds.
    EXPECT_TRUE(WriteBufferToFile(std::string("new"), wxString::FromUTF8(existing)));
    EXPECT_EQ(1u, Collected().size());
    EXPECT_EQ("new", ReadBytes(existing));
    // Written in place, the file keeps its own mode 0640 rather than becoming 0600, and no other
    // entry appears in the folder.
    EXPECT_EQ(0640u, ModeOf(existing));
    EXPECT_EQ(std::vector<std::string>{"data.xml"}, FolderEntries(folder));
}

TEST_F(FileHelpersTest, UniqueIdIsTheFirstWordOfTheIdFile)
{
    struct Case {
        const char* name;
        std::string bytes;
        std::string expected;
    };
    // The id is the first blank-separated word after an optional byte order mark, and UTF-16 in
    // either byte order is converted to UTF-8. Bytes that are not valid UTF-8, or a file of blanks
    // only, give an empty id.
    const Case cases[] = {
        {"two words", "abc-123 second word", "abc-123"},
        {"blanks and line end", " \t id-42\r\n", "id-42"},
        {"UTF-8 mark", "\xEF\xBB\xBFid\xC3\xA9 x", "id\xC3\xA9"},
        {"UTF-16LE mark", std::string("\xFF\xFEi\0d\0-\0\xE9\0 \0x\0", 14), "id-\xC3\xA9"},
        {"UTF-16BE mark", std::string("\xFE\xFF\0i\0d\0 \0x", 10), "id"},
        {"not UTF-8", "id\xE9", ""},
        {"only blanks", " \t ", ""},
    };
    wxString folder;
    ASSERT_TRUE(GetDataFolder(folder));
    const std::string path = folder.utf8_string() + "ts.uid";
    // Before the id file exists the id is empty, and neither this nor any case below makes a
    // report.
    EXPECT_EQ(wxString(), GetUniqueId());
    for (const Case& c : cases) {
        // Truncation makes each case replace the previous file's bytes.
        std::ofstream(path, std::ios::binary | std::ios::trunc) << c.bytes;
        EXPECT_EQ(c.expected, GetUniqueId().utf8_string()) << c.name;
    }
    EXPECT_TRUE(Collected().empty());
}

TEST_F(FileHelpersTest, Utf8BufferIsZeroTerminated)
{
    // One-, two-, three- and four-byte UTF-8 sequences, 10 bytes in all, so the buffer holds 11
    // with the terminating NUL.
    const std::string utf8 = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x94\x91";
    const std::vector<char> buffer = ToUtf8Buffer(wxString::FromUTF8(utf8));
    ASSERT_EQ(utf8.size() + 1, buffer.size());
    EXPECT_EQ(utf8, std::string(buffer.data()));
    // An empty string still gives a buffer holding a single NUL.
    EXPECT_EQ(std::vector<char>{'\0'}, ToUtf8Buffer(wxString()));
}
