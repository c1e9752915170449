/*
 * Seals and opens small secrets with AES-256-GCM under the user key that ProtectionKeySource
 * loads. A blob is the five-byte header, a random 12-byte nonce, a ciphertext as long as the
 * plaintext, and a 16-byte tag. The header and the user id are authenticated as associated data,
 * and only the header is stored. Protect seals under the current key, while Unprotect tries the
 * current key and then the older one when there is one. Any failure leaves the output empty, and a
 * failed open's plaintext is cleansed first.
 */
#include "platform/DataProtection.h"

#include "platform/ProtectionKeySource.h"

#include <unistd.h>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

const char kMagic[] = {'F', 'B', 'D', 'P'};
const unsigned char kVersion = 1;
// The header is four bytes of magic and one of version. A 10-byte secret thus makes a blob of 5 +
// 12 + 10 + 16 = 43 bytes, and the shortest blob, that of an empty secret, is 33.
const size_t kHeaderSize = sizeof(kMagic) + 1;
const size_t kNonceSize = 12;
const size_t kTagSize = 16;
// EVP takes int lengths; longer inputs go through in pieces.
const size_t kMaxPiece = 1u << 30;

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

// With the uid bound into the tag, a blob sealed for one user fails authentication for any other
// user, even under the same key.
std::string AssociatedData()
{
    return Header() + std::to_string(getuid());
}

bool AddAssociatedData(EVP_CIPHER_CTX* context)
{
    const std::string aad = AssociatedData();
    int unused = 0;
    return EVP_CipherUpdate(context, nullptr, &unused, reinterpret_cast<const unsigned char*>(aad.data()),
               static_cast<int>(aad.size())) == 1;
}

// GCM outputs as many bytes as it takes in, so each piece lands at the same offset in out as in
// in; a 3 GiB input goes through as three 1 GiB calls.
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

bool Seal(const ProtectionKey& key, const std::string& bytes, std::string& blob)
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
    // Room for ciphertext and tag is made at once; the tag fills the last 16 bytes after the final
    // call.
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

bool Open(const ProtectionKey& key, const std::string& blob, std::string& out)
{
    // A blob too short to hold header, nonce and tag, or with another header or version, is
    // rejected before any cipher work.
    if (blob.size() < kHeaderSize + kNonceSize + kTagSize || blob.compare(0, kHeaderSize, Header()) != 0)
        return false;
    const auto* nonce = reinterpret_cast<const unsigned char*>(blob.data() + kHeaderSize);
    const auto* cipher = nonce + kNonceSize;
    const size_t cipherLength = blob.size() - kHeaderSize - kNonceSize - kTagSize;
    // The tag is copied out here and set only after all ciphertext has gone through, before the
    // final call that checks it.
    std::vector<unsigned char> tag(cipher + cipherLength, cipher + cipherLength + kTagSize);
    CipherContext context(EVP_CIPHER_CTX_new());
    if (!context || EVP_DecryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, key.Data(), nonce) != 1)
        return false;
    if (!AddAssociatedData(context.get()))
        return false;
    // Plaintext is written before the tag is checked, so a false result can leave unauthenticated
    // bytes in out, which Unprotect wipes.
    out.resize(cipherLength);
    auto* plain = reinterpret_cast<unsigned char*>(&out[0]);
    if (!RunCipher(context.get(), cipher, cipherLength, plain))
        return false;
    if (EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_TAG, static_cast<int>(kTagSize), tag.data()) != 1)
        return false;
    int unused = 0;
    unsigned char last[16];
    // Fails on a wrong key, another user's uid or any changed byte; GCM leaves nothing for the
    // final block.
    return EVP_DecryptFinal_ex(context.get(), last, &unused) == 1;
}

// NoKey and any value outside the listed ones both map to NoKey.
DataProtection::KeyProblem ProblemOf(ProtectionKeySource::Result result)
{
    using Result = ProtectionKeySource::Result;
    using KeyProblem = DataProtection::KeyProblem;
    switch (result) {
    case Result::Ready:
        return KeyProblem::None;
    case Result::KeyringLocked:
        return KeyProblem::KeyringLocked;
    case Result::KeyDamaged:
        return KeyProblem::KeyDamaged;
    case Result::KeyFileRefused:
        return KeyProblem::KeyFileRefused;
    case Result::NoKey:
        break;
    }
    return KeyProblem::NoKey;
}

// The bytes are cleansed before clear, so the buffer the string keeps holds no plaintext
// afterwards.
void Discard(std::string& text)
{
    if (!text.empty())
        OPENSSL_cleanse(&text[0], text.size());
    text.clear();
}

}  // namespace

bool DataProtection::Protect(const std::string& bytes, std::string& blob)
{
    KeyProblem problem = KeyProblem::None;
    return Protect(bytes, blob, problem);
}

bool DataProtection::Protect(const std::string& bytes, std::string& blob, KeyProblem& problem)
{
    blob.clear();
    ProtectionKeySource::Keys keys;
    problem = ProblemOf(ProtectionKeySource::Load(true, keys));
    if (problem != KeyProblem::None || !Seal(keys.current, bytes, blob)) {
        blob.clear();
        return false;
    }
    return true;
}

bool DataProtection::Unprotect(const std::string& blob, std::string& out)
{
    KeyProblem problem = KeyProblem::None;
    return Unprotect(blob, out, problem);
}

// Plaintext of a blob that fails authentication is wiped, never handed out.
bool DataProtection::Unprotect(const std::string& blob, std::string& out, KeyProblem& problem)
{
    Discard(out);
    ProtectionKeySource::Keys keys;
    problem = ProblemOf(ProtectionKeySource::Load(false, keys));
    if (problem != KeyProblem::None)
        return false;
    if (Open(keys.current, blob, out))
        return true;
    Discard(out);
    // The older key still opens blobs sealed before the current one; out is wiped between tries so
    // no failed attempt's bytes remain.
    if (keys.hasOlder && Open(keys.older, blob, out))
        return true;
    Discard(out);
    return false;
}
