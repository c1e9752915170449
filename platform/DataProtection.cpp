#include "platform/DataProtection.h"

#include "platform/FileDescriptor.h"
#include "platform/XdgPaths.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <vector>

namespace {

const char kMagic[] = {'F', 'B', 'D', 'P'};
const unsigned char kVersion = 1;
const size_t kHeaderSize = sizeof(kMagic) + 1;
const size_t kKeySize = 32;
const size_t kNonceSize = 12;
const size_t kTagSize = 16;
const char* const kKeyFileName = "protection.key";
// EVP takes int lengths; longer inputs go through in pieces.
const size_t kMaxPiece = 1u << 30;

// Holds the user key and wipes it when it goes out of scope.
class UserKey {
public:
    UserKey() = default;
    ~UserKey() { OPENSSL_cleanse(m_bytes, sizeof(m_bytes)); }
    UserKey(const UserKey&) = delete;
    UserKey& operator=(const UserKey&) = delete;
    unsigned char* Data() { return m_bytes; }

private:
    unsigned char m_bytes[kKeySize] = {};
};

struct CipherContextFree {
    void operator()(EVP_CIPHER_CTX* context) const { EVP_CIPHER_CTX_free(context); }
};
using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, CipherContextFree>;

std::string Header()
{
    std::string header(kMagic, sizeof(kMagic));
    header.push_back(static_cast<char>(kVersion));
    return header;
}

std::string AssociatedData()
{
    return Header() + std::to_string(getuid());
}

enum class KeyRead { Ok, Missing, Broken };

// A key file of any other size, or that is not a plain file, is broken and
// left alone: replacing it would make every earlier blob unreadable.
KeyRead ReadKeyFile(const std::string& path, UserKey& key)
{
    FileDescriptor file(open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (file.Get() < 0)
        return errno == ENOENT ? KeyRead::Missing : KeyRead::Broken;
    struct stat info {};
    if (fstat(file.Get(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size != static_cast<off_t>(kKeySize))
        return KeyRead::Broken;
    return FileDescriptor::ReadExactly(file.Get(), key.Data(), kKeySize) ? KeyRead::Ok : KeyRead::Broken;
}

void SyncFolder(const std::string& folder)
{
    FileDescriptor directory(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (directory.Get() >= 0)
        fsync(directory.Get());
}

// The key is written in full to a private temporary file and then linked
// under its final name; link() never replaces an existing file, so of two
// processes creating the key at once exactly one wins and both use its key.
KeyRead CreateKeyFile(const std::string& folder, const std::string& path, UserKey& key)
{
    if (RAND_bytes(key.Data(), static_cast<int>(kKeySize)) != 1)
        return KeyRead::Broken;
    std::string pattern = folder + kKeyFileName + ".XXXXXX";
    std::vector<char> temporary(pattern.begin(), pattern.end());
    temporary.push_back('\0');
    FileDescriptor file(mkstemp(temporary.data()));
    if (file.Get() < 0)
        return KeyRead::Broken;
    const bool written = fchmod(file.Get(), 0600) == 0 && FileDescriptor::WriteAll(file.Get(), key.Data(), kKeySize) &&
        fsync(file.Get()) == 0;
    const bool linked = written && link(temporary.data(), path.c_str()) == 0;
    const int linkError = errno;
    unlink(temporary.data());
    if (linked) {
        SyncFolder(folder);
        return KeyRead::Ok;
    }
    if (written && linkError == EEXIST)
        return ReadKeyFile(path, key);
    return KeyRead::Broken;
}

bool LoadKey(bool createWhenMissing, UserKey& key)
{
    const wxString folder = XdgPaths::ConfigFolder();
    if (folder.empty())
        return false;
    const std::string folderBytes = folder.utf8_string();
    const std::string path = folderBytes + kKeyFileName;
    const KeyRead result = ReadKeyFile(path, key);
    if (result == KeyRead::Missing && createWhenMissing)
        return CreateKeyFile(folderBytes, path, key) == KeyRead::Ok;
    return result == KeyRead::Ok;
}

bool AddAssociatedData(EVP_CIPHER_CTX* context)
{
    const std::string aad = AssociatedData();
    int unused = 0;
    return EVP_CipherUpdate(context, nullptr, &unused, reinterpret_cast<const unsigned char*>(aad.data()),
               static_cast<int>(aad.size())) == 1;
}

bool RunCipher(EVP_CIPHER_CTX* context, const unsigned char* in, size_t length, unsigned char* out)
{
    for (size_t done = 0; done < length;) {
        const size_t piece = std::min(kMaxPiece, length - done);
        int produced = 0;
        if (EVP_CipherUpdate(context, out + done, &produced, in + done, static_cast<int>(piece)) != 1)
            return false;
        done += piece;
    }
    return true;
}

bool Seal(UserKey& key, const std::string& bytes, std::string& blob)
{
    unsigned char nonce[kNonceSize];
    if (RAND_bytes(nonce, sizeof(nonce)) != 1)
        return false;
    CipherContext context(EVP_CIPHER_CTX_new());
    if (!context || EVP_EncryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, key.Data(), nonce) != 1)
        return false;
    if (!AddAssociatedData(context.get()))
        return false;
    blob = Header();
    blob.append(reinterpret_cast<const char*>(nonce), sizeof(nonce));
    const size_t cipherStart = blob.size();
    blob.resize(cipherStart + bytes.size() + kTagSize);
    auto* cipher = reinterpret_cast<unsigned char*>(&blob[cipherStart]);
    if (!RunCipher(context.get(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), cipher))
        return false;
    int unused = 0;
    if (EVP_EncryptFinal_ex(context.get(), cipher + bytes.size(), &unused) != 1)
        return false;
    return EVP_CIPHER_CTX_ctrl(
               context.get(), EVP_CTRL_GCM_GET_TAG, static_cast<int>(kTagSize), cipher + bytes.size()) == 1;
}

bool Open(UserKey& key, const std::string& blob, std::string& out)
{
    if (blob.size() < kHeaderSize + kNonceSize + kTagSize || blob.compare(0, kHeaderSize, Header()) != 0)
        return false;
    const auto* nonce = reinterpret_cast<const unsigned char*>(blob.data() + kHeaderSize);
    const auto* cipher = nonce + kNonceSize;
    const size_t cipherLength = blob.size() - kHeaderSize - kNonceSize - kTagSize;
    std::vector<unsigned char> tag(cipher + cipherLength, cipher + cipherLength + kTagSize);
    CipherContext context(EVP_CIPHER_CTX_new());
    if (!context || EVP_DecryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, key.Data(), nonce) != 1)
        return false;
    if (!AddAssociatedData(context.get()))
        return false;
    out.resize(cipherLength);
    auto* plain = reinterpret_cast<unsigned char*>(&out[0]);
    if (!RunCipher(context.get(), cipher, cipherLength, plain))
        return false;
    if (EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_TAG, static_cast<int>(kTagSize), tag.data()) != 1)
        return false;
    int unused = 0;
    unsigned char last[16];
    return EVP_DecryptFinal_ex(context.get(), last, &unused) == 1;
}

void Discard(std::string& text)
{
    if (!text.empty())
        OPENSSL_cleanse(&text[0], text.size());
    text.clear();
}

}  // namespace

bool DataProtection::Protect(const std::string& bytes, std::string& blob)
{
    blob.clear();
    UserKey key;
    if (!LoadKey(true, key) || !Seal(key, bytes, blob)) {
        blob.clear();
        return false;
    }
    return true;
}

// Plaintext of a blob that fails authentication is wiped, never handed out.
bool DataProtection::Unprotect(const std::string& blob, std::string& out)
{
    Discard(out);
    UserKey key;
    if (!LoadKey(false, key) || !Open(key, blob, out)) {
        Discard(out);
        return false;
    }
    return true;
}
