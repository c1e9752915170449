/*
 * Tests Protect and Unprotect on a fresh temporary home through the TempHomeTest fixture. A blob
 * is taken to be a five-byte header, a 12-byte nonce, ciphertext as long as the input and a
 * 16-byte tag, sealed with AES-256-GCM under a 32-byte key file in the config folder.
 * SealWithAssociatedData builds such blobs by hand to probe which associated data Unprotect
 * accepts. The later tests check that Unprotect does not create the key, that Protect makes it
 * private and keeps it, and that threads racing on first use end up with one key.
 */
#include "platform/DataProtection.h"

#include "platform/XdgPaths.h"
#include "tests/support/TempHome.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <atomic>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

// For a 13-byte input the blob is 5 + 12 + 13 + 16 = 46 bytes; an empty input gives 33.
const size_t kHeaderSize = 5;
const size_t kNonceSize = 12;
const size_t kTagSize = 16;

// The config folder text is joined to the file name as it comes, with no separator added.
std::string KeyPath()
{
    return XdgPaths::ConfigFolder().utf8_string() + "protection.key";
}

std::string RandomBytes(size_t n)
{
    std::string bytes(n, '\0');
    if (n)
        RAND_bytes(reinterpret_cast<unsigned char*>(&bytes[0]), static_cast<int>(n));
    return bytes;
}

// A folder that cannot be opened gives an empty list; the deleter closes the handle on every path
// out.
std::vector<std::string> FolderEntries(const std::string& folder)
{
    std::vector<std::string> names;
    std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(folder.c_str()), closedir);
    while (dirent* entry = dir ? readdir(dir.get()) : nullptr) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
    }
    return names;
}

// Seals bytes the way a blob of this format is made, but with any associated
// data: stands in for a blob made by another user with the same key file.
std::string SealWithAssociatedData(const std::string& key, const std::string& aad, const std::string& bytes)
{
    const std::string header = std::string("FBDP") + '\x01';
    const std::string nonce = RandomBytes(kNonceSize);
    std::string cipher(bytes.size(), '\0');
    unsigned char tag[kTagSize];
    EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
    int n = 0;
    EVP_EncryptInit_ex(context, EVP_aes_256_gcm(), nullptr, reinterpret_cast<const unsigned char*>(key.data()),
        reinterpret_cast<const unsigned char*>(nonce.data()));
    // A null output buffer feeds the associated data into the tag only, so this call must come
    // before the plaintext is encrypted.
    EVP_EncryptUpdate(
        context, nullptr, &n, reinterpret_cast<const unsigned char*>(aad.data()), static_cast<int>(aad.size()));
    EVP_EncryptUpdate(context, reinterpret_cast<unsigned char*>(&cipher[0]), &n,
        reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
    EVP_EncryptFinal_ex(context, tag, &n);
    EVP_CIPHER_CTX_ctrl(context, EVP_CTRL_GCM_GET_TAG, kTagSize, tag);
    EVP_CIPHER_CTX_free(context);
    return header + nonce + cipher + std::string(reinterpret_cast<char*>(tag), kTagSize);
}

class DataProtectionTest : public TempHomeTest {};

}  // namespace

TEST_F(DataProtectionTest, RoundTripsAnyBytes)
{
    // The explicit length keeps both zero bytes, which a plain literal would cut off at the first
    // one.
    const std::string inputs[] = {
        std::string(),
        "settings text",
        std::string("with\0zero\0bytes", 15),
        RandomBytes(1024 * 1024),
    };
    for (const std::string& input : inputs) {
        std::string blob;
        std::string out;
        ASSERT_TRUE(DataProtection::Protect(input, blob));
        EXPECT_EQ(kHeaderSize + kNonceSize + input.size() + kTagSize, blob.size());
        // Only inputs over eight bytes are searched for, since a shorter one could turn up in
        // random bytes by chance.
        EXPECT_EQ(std::string::npos, input.size() > 8 ? blob.find(input) : std::string::npos);
        ASSERT_TRUE(DataProtection::Unprotect(blob, out));
        EXPECT_TRUE(out == input) << "input of " << input.size() << " bytes";
    }
}

TEST_F(DataProtectionTest, SameInputGivesDifferentBlobs)
{
    std::string first;
    std::string second;
    ASSERT_TRUE(DataProtection::Protect("same", first));
    ASSERT_TRUE(DataProtection::Protect("same", second));
    EXPECT_NE(first, second);
}

TEST_F(DataProtectionTest, DamagedBlobsFailCleanly)
{
    std::string blob;
    ASSERT_TRUE(DataProtection::Protect("the secret text", blob));
    const size_t ciphertextAt = kHeaderSize + kNonceSize;

    struct Case {
        const char* what;
        std::string blob;
    };
    std::vector<Case> cases;
    // Offsets 0 and 4 lie in the header, 5 is the first nonce byte, 17 the first ciphertext byte,
    // and the last byte lies in the tag.
    for (size_t at : {size_t(0), size_t(4), kHeaderSize, ciphertextAt, blob.size() - 1}) {
        std::string flipped = blob;
        flipped[at] ^= 0x01;
        cases.push_back({"flipped byte", flipped});
    }
    // Lengths 0 and 5 leave no nonce; 32 is one short of the 33 bytes of the smallest blob, that
    // of an empty input.
    for (size_t length : {size_t(0), kHeaderSize, kHeaderSize + kNonceSize + kTagSize - 1, blob.size() - 1})
        cases.push_back({"truncated", blob.substr(0, length)});
    cases.push_back({"extended", blob + "x"});

    for (const Case& c : cases) {
        // Starting from a non-empty value shows that a failing Unprotect clears its output.
        std::string out = "left over";
        EXPECT_FALSE(DataProtection::Unprotect(c.blob, out)) << c.what << " size " << c.blob.size();
        EXPECT_TRUE(out.empty()) << c.what;
    }
}

TEST_F(DataProtectionTest, BlobOfAnotherKeyOrUserFails)
{
    std::string blob;
    ASSERT_TRUE(DataProtection::Protect("mine", blob));
    const std::string key = ReadBytes(KeyPath());
    ASSERT_EQ(32u, key.size());

    const std::string header = std::string("FBDP") + '\x01';
    // The associated data Unprotect checks is the header followed by the decimal user id, e.g.
    // header + "1000" for uid 1000; a blob sealed for uid + 1 must fail even under the right key.
    const std::string ownUser = header + std::to_string(getuid());
    const std::string otherUser = header + std::to_string(getuid() + 1);
    std::string out;
    ASSERT_TRUE(DataProtection::Unprotect(SealWithAssociatedData(key, ownUser, "forged"), out));
    EXPECT_EQ("forged", out);
    EXPECT_FALSE(DataProtection::Unprotect(SealWithAssociatedData(key, otherUser, "forged"), out));
    EXPECT_TRUE(out.empty());

    // With another temporary home in place, the blob made under the first home's key must no
    // longer open.
    TempHome otherHome;
    EXPECT_FALSE(DataProtection::Unprotect(blob, out));
    EXPECT_TRUE(out.empty());
}

TEST_F(DataProtectionTest, KeyFileIsPrivateAndNeverReplaced)
{
    std::string out;
    EXPECT_FALSE(DataProtection::Unprotect(std::string(40, 'x'), out));
    EXPECT_NE(0, access(KeyPath().c_str(), F_OK)) << "Unprotect must not create a key";

    std::string blob;
    ASSERT_TRUE(DataProtection::Protect("a", blob));
    struct stat first {};
    ASSERT_EQ(0, stat(KeyPath().c_str(), &first));
    // Masking with 07777 keeps the setuid, setgid and sticky bits along with the permissions, so
    // any bit besides owner read and write fails the test.
    EXPECT_EQ(0600u, first.st_mode & 07777);
    EXPECT_EQ(32, first.st_size);
    const std::string key = ReadBytes(KeyPath());

    ASSERT_TRUE(DataProtection::Protect("b", blob));
    struct stat second {};
    ASSERT_EQ(0, stat(KeyPath().c_str(), &second));
    // An unchanged inode shows the second Protect reused the file rather than putting a new one in
    // its place.
    EXPECT_EQ(first.st_ino, second.st_ino);
    EXPECT_EQ(key, ReadBytes(KeyPath()));
}

TEST_F(DataProtectionTest, KeyFileOfWrongSizeIsAnErrorAndKept)
{
    std::string blob;
    ASSERT_TRUE(DataProtection::Protect("a", blob));
    // Overwrites the key with five bytes, so a key file exists but has the wrong size.
    std::ofstream(KeyPath(), std::ios::binary | std::ios::trunc) << "short";

    std::string out;
    // Protect must fail and empty its output; the empty blob then fails Unprotect too, and the
    // short file stays as it was.
    EXPECT_FALSE(DataProtection::Protect("b", blob));
    EXPECT_TRUE(blob.empty());
    EXPECT_FALSE(DataProtection::Unprotect(blob, out));
    EXPECT_EQ("short", ReadBytes(KeyPath()));
}

TEST_F(DataProtectionTest, ConcurrentFirstUseAgreesOnOneKey)
{
    const int kThreads = 8;
    std::vector<std::string> blobs(kThreads);
    std::vector<int> ok(kThreads, 0);
    // A start barrier: each thread counts itself down, then yields until all eight have arrived,
    // so the first Protect calls race to create the key.
    std::atomic<int> waiting{kThreads};
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
        threads.emplace_back([&, i] {
            for (--waiting; waiting > 0;)
                std::this_thread::yield();
            ok[i] = DataProtection::Protect("text " + std::to_string(i), blobs[i]);
        });
    }
    for (std::thread& thread : threads)
        thread.join();

    for (int i = 0; i < kThreads; ++i) {
        ASSERT_TRUE(ok[i]) << i;
        std::string out;
        ASSERT_TRUE(DataProtection::Unprotect(blobs[i], out)) << i;
        EXPECT_EQ("text " + std::to_string(i), out);
    }
    // Every blob opened and the folder holds only the key file, so the threads settled on one key
    // and left no other files behind.
    EXPECT_EQ(std::vector<std::string>{"protection.key"}, FolderEntries(XdgPaths::ConfigFolder().utf8_string()));
}
