/*
 * Keeps the key in a file of its own in the configuration folder. Load and Create both read
 * through ReadKeyFile, which opens the file without following a link or blocking, then checks its
 * owner, mode and size before it reads 32 bytes. Create writes a fresh random key to a temporary
 * file and links it into place. Create and Remove then sync the folder, so the change of name
 * reaches the disk.
 */
#include "platform/ProtectionKeyFile.h"

#include "platform/FileDescriptor.h"
#include "platform/XdgPaths.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <openssl/rand.h>

#include <cerrno>
#include <vector>

const char* const ProtectionKeyFile::FileName = "protection.key";

namespace {

using State = ProtectionKeyFile::State;

State OpenFailure(int error)
{
    // ENOENT means there is no file, and ELOOP that the final name is a symbolic link under
    // O_NOFOLLOW; any other error counts as unreadable.
    if (error == ENOENT)
        return State::Missing;
    return error == ELOOP ? State::Refused : State::Broken;
}

bool IsPrivateFile(const struct stat& info)
{
    // The mask includes the setuid, setgid and sticky bits, so the mode must be exactly 0600; 0644
    // and 04600 are both refused.
    return S_ISREG(info.st_mode) && info.st_uid == geteuid() && (info.st_mode & 07777) == 0600;
}

State ReadKeyFile(const std::string& path, ProtectionKey& key)
{
    FileDescriptor file(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
    if (file.Get() < 0)
        return OpenFailure(errno);
    struct stat info {};
    if (fstat(file.Get(), &info) != 0)
        return State::Broken;
    if (!IsPrivateFile(info))
        return State::Refused;
    // A private file of any size other than 32 bytes is reported as damaged and left in place.
    if (info.st_size != static_cast<off_t>(ProtectionKey::Size))
        return State::Damaged;
    return FileDescriptor::ReadExactly(file.Get(), key.Data(), ProtectionKey::Size) ? State::Ok : State::Broken;
}

void SyncFolder(const std::string& folder)
{
    FileDescriptor directory(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (directory.Get() >= 0)
        fsync(directory.Get());
}

}  // namespace

std::string ProtectionKeyFile::Folder()
{
    return XdgPaths::ConfigFolder().utf8_string();
}

std::string ProtectionKeyFile::Path()
{
    const std::string folder = Folder();
    return folder.empty() ? folder : folder + FileName;
}

ProtectionKeyFile::State ProtectionKeyFile::Load(ProtectionKey& key)
{
    const std::string folder = Folder();
    if (folder.empty())
        return State::Broken;
    return ReadKeyFile(folder + FileName, key);
}

// The key is written in full to a private temporary file and then linked
// under its final name; link() never replaces an existing file, so of two
// processes creating the key at once exactly one wins and both use its key.
ProtectionKeyFile::State ProtectionKeyFile::Create(ProtectionKey& key)
{
    const std::string folder = Folder();
    if (folder.empty() || RAND_bytes(key.Data(), static_cast<int>(ProtectionKey::Size)) != 1)
        return State::Broken;
    const std::string path = folder + FileName;
    std::string pattern = path + ".XXXXXX";
    std::vector<char> temporary(pattern.begin(), pattern.end());
    temporary.push_back('\0');
    FileDescriptor file(mkstemp(temporary.data()));
    if (file.Get() < 0)
        return State::Broken;
    const bool written = fchmod(file.Get(), 0600) == 0 &&
        FileDescriptor::WriteAll(file.Get(), key.Data(), ProtectionKey::Size) && fsync(file.Get()) == 0;
    const bool linked = written && link(temporary.data(), path.c_str()) == 0;
    // errno is saved here, before unlink can change it.
    const int linkError = errno;
    unlink(temporary.data());
    if (linked) {
        SyncFolder(folder);
        return State::Ok;
    }
    // Only EEXIST after a complete write falls back to reading the other process's file. Any other
    // failure returns Broken, with key still holding random bytes that were never stored.
    if (written && linkError == EEXIST)
        return ReadKeyFile(path, key);
    return State::Broken;
}

bool ProtectionKeyFile::Remove()
{
    const std::string folder = Folder();
    if (folder.empty())
        return false;
    // A file that is already gone counts as removed.
    if (unlink((folder + FileName).c_str()) != 0 && errno != ENOENT)
        return false;
    SyncFolder(folder);
    return true;
}
