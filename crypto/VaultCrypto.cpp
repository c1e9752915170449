#include "crypto/VaultCrypto.h"

#include "app/Diagnostics.h"
#include "app/MessageBoxSeam.h"
#include "crypto/CRijndael.h"
#include "crypto/Codecs.h"
#include "crypto/SecureWipe.h"
#include "crypto/Sha2Digest.h"
#include "crypto/encryptionerror.h"
#include "platform/Debugger.h"
#include "platform/LargePages.h"
#include "platform/SideBySide.h"

#include <wx/translation.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <utility>

namespace {

constexpr char kXmlDeclaration[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
static_assert(sizeof(kXmlDeclaration) - 1 == 38, "the declaration is 38 characters");

constexpr unsigned char kZeroChain[16] = {};
constexpr size_t kKeyHexLength = 64;
constexpr int kKeyLength = 32;
// Values up to this size reuse the thread's scratch buffers; whole data
// files get buffers of their own so a thread does not keep megabytes alive.
constexpr size_t kScratchLimit = 64 * 1024;
// From this size on, a whole data file, ECB blocks are decrypted on two
// threads: they do not depend on each other, and the outer layer of a large
// vault is the biggest single cost of opening it.
constexpr size_t kParallelEcbMinimum = 1024 * 1024;

std::atomic<bool> g_failureBoxShown{false};

// A zero-filled byte buffer that wipes whatever it held before it lets the
// memory go, both when it grows and when it is destroyed.
class WipedBuffer {
public:
    WipedBuffer() = default;
    WipedBuffer(const WipedBuffer&) = delete;
    WipedBuffer& operator=(const WipedBuffer&) = delete;
    ~WipedBuffer() { Release(); }

    // At least n zero bytes; never null, even for n = 0.
    unsigned char* Zeroed(size_t n)
    {
        if (n > m_size || !m_data) {
            Release();
            const size_t size = std::max<size_t>({n, m_size * 2, 1});
            m_data.reset(new unsigned char[size]);
            m_size = size;
        }
        std::memset(m_data.get(), 0, n);
        return m_data.get();
    }

    void Release()
    {
        if (m_data)
            SecureWipe(m_data.get(), m_size);
        m_data.reset();
        m_size = 0;
    }

private:
    std::unique_ptr<unsigned char[]> m_data;
    size_t m_size = 0;
};

// The last key this thread used, with its expanded round keys. The vault
// parser decrypts thousands of values with one key; expanding it once
// instead of per value removes most of the cost of a short value.
class PreparedKey {
public:
    PreparedKey(const PreparedKey&) = delete;
    PreparedKey& operator=(const PreparedKey&) = delete;
    PreparedKey() = default;
    ~PreparedKey() { Forget(); }

    bool Holds(const std::string& keyhex) const { return m_valid && m_keyhex == keyhex; }
    bool Prepared() const { return m_valid || !m_key.empty(); }
    bool HoldsBytes(const std::string& key) const { return m_valid && m_key == key; }

    void Prepare(const std::string& keyhex, const std::string& key)
    {
        Forget();
        m_cipher.SetKey(reinterpret_cast<const unsigned char*>(key.data()), kZeroChain, kKeyLength);
        m_keyhex = keyhex;
        m_key = key;
        m_valid = true;
    }

    CRijndael& Cipher() { return m_cipher; }
    const std::string& Key() const { return m_key; }

    void Forget()
    {
        SecureWipe(m_keyhex);
        SecureWipe(m_key);
        if (m_valid)
            m_cipher.Clear();
        m_valid = false;
    }

private:
    bool m_valid = false;
    std::string m_keyhex;
    std::string m_key;
    CRijndael m_cipher;
};

thread_local PreparedKey t_preparedKey;
thread_local WipedBuffer t_cipherScratch;
thread_local WipedBuffer t_plainScratch;

// Checks keyhex and returns the thread's cipher set up with it, or null
// after reporting why the key cannot be used. A key that is not exactly
// 64 hex digits is refused: it would not give the 32 bytes the cipher is
// told to read.
CRijndael* CipherForKeyHex(const std::string& keyhex, const wchar_t* operation)
{
    if (t_preparedKey.Holds(keyhex))
        return &t_preparedKey.Cipher();

    bool usable = true;
    if (keyhex.size() != kKeyHexLength) {
        ReportError(
            false, wxString::Format(wxS("%s() has wrong keysize size=%d"), operation, static_cast<int>(keyhex.size())));
        usable = false;
    }
    std::string key;
    if (!hex2bin(keyhex, key)) {
        ReportError(false, wxString::Format(wxS("%s() hex2bin failed"), operation));
        usable = false;
    }
    if (usable)
        t_preparedKey.Prepare(keyhex, key);
    SecureWipe(key);
    return usable ? &t_preparedKey.Cipher() : nullptr;
}

// Zero-filled scratch of n bytes: the thread's own for small values, the
// fallback buffer for large ones.
unsigned char* Scratch(WipedBuffer& threadBuffer, WipedBuffer& fallback, size_t n)
{
    return n <= kScratchLimit ? threadBuffer.Zeroed(n) : fallback.Zeroed(n);
}

void ShowDecryptFailure(const char* data, size_t n, const char* error)
{
    if (IsDebuggerAttached()) {
        BreakIntoDebugger();
        return;
    }
    if (g_failureBoxShown.exchange(true))
        return;
    wxString shown = FromUtf8(data, n);
    if (shown.empty() && n > 0)
        shown = wxString::From8BitData(data, n);
    MessageBoxSeam::Show(wxGetTranslation(wxS("Tessarin, FAILED TO DECRYPT")),
        shown + wxS(":") + wxString::FromUTF8(error), MessageIcon::None);
}

// The CBC text form "!" base64(IV) "|" base64(ciphertext). Writes the
// plaintext (padding removed, zero bytes kept) into plain, which holds n + 1
// zero bytes or more, and returns its length, or sets error.
size_t DecryptCbcInto(const char* data, size_t n, const std::string& key, WipedBuffer& plainBuffer,
    unsigned char*& plain, std::string& error)
{
    plain = nullptr;
    if (data[0] != '!') {
        error = "cbc_error_dec1";
        return 0;
    }
    const char* bar = static_cast<const char*>(std::memchr(data, '|', n));
    if (bar == nullptr) {
        error = "cbc_error_dec2";
        return 0;
    }
    const size_t ivTextLength = static_cast<size_t>(bar - data) - 1;
    const size_t cipherTextLength = n - static_cast<size_t>(bar - data) - 1;

    // The IV is always read as 16 bytes: a shorter one is completed with zeros.
    WipedBuffer ivBuffer;
    unsigned char* iv = ivBuffer.Zeroed(std::max<size_t>(ivTextLength, 16));
    const size_t ivLength = Base64Decode(iv, data + 1, ivTextLength);
    WipedBuffer cipherFallback;
    unsigned char* cipherText = Scratch(t_cipherScratch, cipherFallback, cipherTextLength);
    const size_t length = Base64Decode(cipherText, bar + 1, cipherTextLength);
    if (ivLength == 0 || length == 0) {
        error = "cbc_error_dec3";
        return 0;
    }

    unsigned char* out = plainBuffer.Zeroed(length + 1);
    try {
        if (t_preparedKey.HoldsBytes(key)) {
            CRijndael& cipher = t_preparedKey.Cipher();
            cipher.ResetChain(iv);
            cipher.Decrypt(cipherText, out, length, CRijndael::CBC);
        } else {
            // Larger sizes must not wrap round to a valid key length.
            const int keyLength = key.size() <= 32 ? static_cast<int>(key.size()) : 0;
            CRijndael cipher;
            cipher.SetKey(reinterpret_cast<const unsigned char*>(key.data()), iv, keyLength);
            cipher.Decrypt(cipherText, out, length, CRijndael::CBC);
        }
    } catch (const encryptionerror& e) {
        error = std::string("cbc_error_dec4:") + e.what();
        return 0;
    }

    size_t result = length;
    const unsigned padding = out[length - 1];
    if (padding >= 1 && padding <= 16) {
        std::memset(out + length - padding, 0, padding);
        result = length - padding;
    }
    if (result == 0) {
        error = "cbc_error_dec5";
        return 0;
    }
    plain = out;
    return result;
}

// ECB decryption of n bytes; large buffers are split at a block boundary and
// the second half runs on a copy of the cipher in another thread.
void DecryptEcb(CRijndael& cipher, const unsigned char* in, unsigned char* out, size_t n)
{
    if (n < kParallelEcbMinimum || n % 16 != 0) {
        cipher.Decrypt(in, out, n, CRijndael::ECB);
        return;
    }
    const size_t half = n / 32 * 16;
    CRijndael helperCipher(cipher);
    RunSideBySide([&] { cipher.Decrypt(in, out, half, CRijndael::ECB); },
        [&] { helperCipher.Decrypt(in + half, out + half, n - half, CRijndael::ECB); });
}

// Decodes n characters of base64 into out and decrypts them there; returns
// the decoded length. Each group of four characters decodes on its own, as
// each block decrypts on its own, so a large text is cut between two blocks
// (every 64 characters are three) and each thread decodes the half it then
// decrypts, while it is still in the processor's cache.
size_t DecodeAndDecryptEcb(CRijndael& cipher, const char* data, size_t n, unsigned char* out)
{
    const size_t length = Base64DecodedLength(data, n);
    if (length < kParallelEcbMinimum || length % 16 != 0) {
        Base64Decode(out, data, n);
        cipher.Decrypt(out, out, length, CRijndael::ECB);
        return length;
    }
    const size_t cut = n / 2 / 64 * 64;
    const size_t cutBytes = cut / 4 * 3;
    CRijndael helperCipher(cipher);
    RunSideBySide(
        [&] {
            Base64Decode(out, data, cut);
            cipher.Decrypt(out, out, cutBytes, CRijndael::ECB);
        },
        [&] {
            Base64Decode(out + cutBytes, data + cut, n - cut);
            helperCipher.Decrypt(out + cutBytes, out + cutBytes, length - cutBytes, CRijndael::ECB);
        });
    return length;
}

// Shared by Decrypt and the attribute decoders: decrypts into plainBuffer
// and returns the length of the text before the first zero byte. Bytes
// after it are zero on return.
size_t DecryptInto(const std::string& keyhex, const char* data, size_t n, bool base64, bool cbc,
    WipedBuffer& plainBuffer, unsigned char*& plain)
{
    plain = nullptr;
    CRijndael* cipher = CipherForKeyHex(keyhex, L"Decrypt");
    if (cipher == nullptr || data == nullptr)
        return 0;

    if ((base64 && n > 0 && data[0] == '!') || cbc) {
        if (n == 0)
            return 0;
        std::string error;
        const size_t length = DecryptCbcInto(data, n, t_preparedKey.Key(), plainBuffer, plain, error);
        if (!error.empty()) {
            ShowDecryptFailure(data, n, error.c_str());
            plain = nullptr;
            return 0;
        }
        const size_t text = strnlen(reinterpret_cast<const char*>(plain), length);
        std::memset(plain + text, 0, length - text);
        return text;
    }

    const unsigned char* cipherText = reinterpret_cast<const unsigned char*>(data);
    WipedBuffer cipherFallback;
    if (base64) {
        unsigned char* decoded = Scratch(t_cipherScratch, cipherFallback, n);
        n = Base64Decode(decoded, data, n);
        cipherText = decoded;
    }

    unsigned char* out = plainBuffer.Zeroed(n + 1);
    try {
        DecryptEcb(*cipher, cipherText, out, n);
    } catch (const encryptionerror&) {
        ReportError(false, wxS("oRijndael.Decrypt() crashed"));
    }
    if (n > 0) {
        const unsigned padding = out[n - 1];
        if (padding >= 1 && padding <= 16 && padding <= n)
            std::memset(out + n - padding, 0, padding);
    }
    const size_t length = strnlen(reinterpret_cast<const char*>(out), n);
    std::memset(out + length, 0, n - length);
    plain = out;
    return length;
}

// SHA-256 of first followed by second, fed in two parts so the secret
// never has to be copied into a joined buffer.
wxString Sha256HexOfBoth(const std::string& first, const std::string& second)
{
    Sha2Digest digest;
    digest.Init();
    digest.Update(first.data(), first.size());
    digest.Update(second.data(), second.size());
    digest.Final();
    return wxString::FromUTF8(digest.HexDigest().data(), digest.HexDigest().size());
}

}  // namespace

const char* const XML_DECLARATION = kXmlDeclaration;

wxString DeriveKeyHex(const wxString& email, const wxString& password)
{
    // Only ASCII letters are lowered, whatever the process locale, so the
    // same email gives the same key in every program and environment.
    wxString normalised;
    normalised.reserve(email.length());
    for (wxUniChar c : email) {
        if (c == ' ')
            continue;
        if (c >= 'A' && c <= 'Z')
            c = static_cast<wchar_t>(c.GetValue() - 'A' + 'a');
        normalised += c;
    }
    std::string secret = ToUtf8(password);
    const wxString keyhex = Sha256HexOfBoth(ToUtf8(normalised), secret);
    SecureWipe(secret);
    return keyhex;
}

wxString DerivePasswordHash(const wxString& email, const wxString& password)
{
    std::string keyhex = ToUtf8(DeriveKeyHex(email, password));
    std::string secret = ToUtf8(password);
    const wxString hash = Sha256HexOfBoth(keyhex, secret);
    SecureWipe(keyhex);
    SecureWipe(secret);
    return hash;
}

namespace {

// A whole data file in ECB, decoded (when base64) from data into buffer,
// which may be data itself, and decrypted there. Returns the length of the
// plaintext before its first zero byte; the rest of the buffer is wiped.
size_t DecryptWholeEcbInto(
    CRijndael& cipher, const char* data, size_t n, bool base64, unsigned char* buffer, size_t bufferSize)
{
    // Decoding in place writes behind what it reads, which rules out
    // decoding the second half while the first is read.
    const bool inPlace = reinterpret_cast<const char*>(buffer) == data;
    size_t length = n;
    try {
        if (base64 && !inPlace) {
            length = DecodeAndDecryptEcb(cipher, data, n, buffer);
        } else {
            if (base64)
                length = Base64Decode(buffer, data, n);
            else if (!inPlace)
                std::memcpy(buffer, data, n);
            DecryptEcb(cipher, buffer, buffer, length);
        }
    } catch (const encryptionerror&) {
        ReportError(false, wxS("oRijndael.Decrypt() crashed"));
        SecureWipe(buffer, bufferSize);
        return 0;
    }
    if (length > 0) {
        const unsigned padding = buffer[length - 1];
        if (padding >= 1 && padding <= 16 && padding <= length)
            length -= padding;
    }
    length = strnlen(reinterpret_cast<const char*>(buffer), length);
    SecureWipe(buffer + length, bufferSize - length);
    return length;
}

// The room the plaintext of n bytes of stored text may need.
size_t PlainRoom(size_t n, bool base64)
{
    return base64 ? n / 4 * 3 + 3 : n;
}

// A whole data file in ECB: decoded and decrypted in the result itself (the
// room given, when it is large enough), so the only buffer as large as the
// file is the one returned.
std::string DecryptWholeEcb(CRijndael& cipher, const char* data, size_t n, bool base64, std::string room)
{
    std::string plain = std::move(room);
    plain.clear();
    const size_t size = PlainRoom(n, base64);
    ReserveLargeToFill(plain, size);
    plain.resize(size);
    auto* bytes = reinterpret_cast<unsigned char*>(&plain[0]);
    plain.resize(DecryptWholeEcbInto(cipher, data, n, base64, bytes, size));
    return plain;
}

}  // namespace

std::string Decrypt(const std::string& keyhex, const char* data, size_t n, bool base64, bool cbc, std::string room)
{
    const bool cbcForm = cbc || (base64 && n > 0 && data[0] == '!');
    if (!cbcForm && n > kScratchLimit && data != nullptr) {
        CRijndael* cipher = CipherForKeyHex(keyhex, L"Decrypt");
        return cipher == nullptr ? std::string() : DecryptWholeEcb(*cipher, data, n, base64, std::move(room));
    }
    WipedBuffer plainBuffer;
    unsigned char* plain = nullptr;
    const size_t length = DecryptInto(keyhex, data, n, base64, cbc, plainBuffer, plain);
    return length == 0 ? std::string() : std::string(reinterpret_cast<const char*>(plain), length);
}

std::string DecryptionRoom(size_t n)
{
    std::string room;
    ReserveLargeToFill(room, PlainRoom(n, true));
    return room;
}

bool DecryptWholeInPlace(const std::string& keyhex, std::string& text, bool base64)
{
    if (base64 && !text.empty() && text[0] == '!')
        return false;
    CRijndael* cipher = CipherForKeyHex(keyhex, L"Decrypt");
    if (cipher == nullptr) {
        SecureWipe(text);
        return true;
    }
    // Decoding writes behind what it reads, so the text can be its own output.
    auto* bytes = reinterpret_cast<unsigned char*>(&text[0]);
    text.resize(DecryptWholeEcbInto(*cipher, text.data(), text.size(), base64, bytes, text.size()));
    return true;
}

std::string DecryptCbc(const std::string& data, const std::string& key)
{
    if (data.empty())
        return std::string();
    WipedBuffer plainBuffer;
    unsigned char* plain = nullptr;
    std::string error;
    const size_t length = DecryptCbcInto(data.data(), data.size(), key, plainBuffer, plain, error);
    if (!error.empty()) {
        ShowDecryptFailure(data.data(), data.size(), error.c_str());
        return std::string();
    }
    return std::string(reinterpret_cast<const char*>(plain), length);
}

std::string Encrypt(const std::string& keyhex, const char* data, size_t n)
{
    CRijndael* cipher = CipherForKeyHex(keyhex, L"Encrypt");
    if (cipher == nullptr || (data == nullptr && n > 0))
        return std::string();

    // PKCS#7: always 1 to 16 bytes of the value of their count.
    const size_t padding = 16 - n % 16;
    const size_t length = n + padding;
    // The result's own room holds the plaintext at its end, where it is
    // encrypted and then encoded towards the start: no other copy of the
    // plaintext or of the cipher text is made.
    std::string text;
    const size_t textLength = Base64EncodedLength(length);
    ReserveLargeToFill(text, textLength);
    text.resize(textLength);
    auto* tail = reinterpret_cast<unsigned char*>(&text[textLength - length]);
    if (n > 0)
        std::memcpy(tail, data, n);
    std::memset(tail + n, static_cast<int>(padding), padding);
    try {
        cipher->Encrypt(tail, tail, length);
    } catch (const encryptionerror&) {
        ReportError(false, wxS("oRijndael.Encrypt() crashed"));
        SecureWipe(tail, length);
    }
    Base64EncodeInto(&text[0], tail, length);
    return text;
}

std::string Encrypt(const std::string& keyhex, const std::string& data)
{
    return Encrypt(keyhex, data.data(), data.size());
}

std::string EncryptEnvelope(
    const std::string& keyhex, const std::string& data, bool stripDeclaration, const std::string& kind)
{
    // The declaration is dropped by length, unseen: callers only ask for it
    // on XML that starts with exactly that declaration.
    const size_t skip = stripDeclaration ? std::min(data.size(), sizeof(kXmlDeclaration) - 1) : 0;
    std::string body = Encrypt(keyhex, data.data() + skip, data.size() - skip);
    if (kind.empty())
        return body;
    return "type=" + kind + "\ndata=" + body;
}

std::string DecryptEnvelope(const std::string& keyhex, const std::string& data, bool addDeclaration)
{
    std::string plain = Decrypt(keyhex, data.data(), data.size(), true, false);
    if (!addDeclaration)
        return plain;
    std::string document;
    document.reserve(sizeof(kXmlDeclaration) - 1 + plain.size());
    document.append(kXmlDeclaration, sizeof(kXmlDeclaration) - 1);
    document.append(plain);
    SecureWipe(plain);
    return document;
}

wxString DecryptAttribute(const char* value, size_t length, const std::string& keyhex)
{
    if (value == nullptr || length == 0)
        return wxString();
    WipedBuffer fallback;
    WipedBuffer& buffer = length <= kScratchLimit ? t_plainScratch : fallback;
    unsigned char* plain = nullptr;
    const size_t n = DecryptInto(keyhex, value, length, true, false, buffer, plain);
    if (n == 0)
        return wxString();
    const wxString text = FromUtf8(reinterpret_cast<const char*>(plain), n);
    SecureWipe(plain, n);
    return text;
}

namespace {

// Decrypt into out through the thread's scratch buffer, which is wiped after.
size_t DecryptCopyInto(const std::string& keyhex, const char* data, size_t n, bool base64, bool cbc, char* out)
{
    if (data == nullptr || n == 0)
        return 0;
    WipedBuffer fallback;
    WipedBuffer& buffer = n <= kScratchLimit ? t_plainScratch : fallback;
    unsigned char* plain = nullptr;
    const size_t length = DecryptInto(keyhex, data, n, base64, cbc, buffer, plain);
    if (length == 0)
        return 0;
    std::memcpy(out, plain, length);
    SecureWipe(plain, length);
    return length;
}

}  // namespace

size_t DecryptAttributeInto(const char* value, size_t length, const std::string& keyhex, char* out)
{
    return DecryptCopyInto(keyhex, value, length, true, false, out);
}

size_t DecryptBytesInto(const std::string& keyhex, const char* data, size_t n, bool cbc, char* out)
{
    return DecryptCopyInto(keyhex, data, n, false, cbc, out);
}

size_t DecodeHexAttributeInto(const char* value, size_t length, char* out)
{
    size_t written = 0;
    size_t i = 0;
    bool ok = true;
    // An odd length reads as if a "0" stood in front.
    if (length % 2 != 0) {
        const int low = HexDigitValue(value[0]);
        ok = low >= 0;
        if (ok)
            out[written++] = static_cast<char>(low);
        i = 1;
    }
    for (; ok && i < length; i += 2) {
        const int high = HexDigitValue(value[i]);
        const int low = HexDigitValue(value[i + 1]);
        ok = high >= 0 && low >= 0;
        if (ok)
            out[written++] = static_cast<char>((high << 4) | low);
    }
    if (!ok)
        ReportError(false, wxS("ParseXml() hex2bin A failed"));
    return strnlen(out, written);
}

void ForgetThreadKey()
{
    t_preparedKey.Forget();
}

bool ThreadKeyPrepared()
{
    return t_preparedKey.Prepared();
}

wxString DecryptAttribute(const wxString& value, const wxString& keyhex)
{
    if (value.empty())
        return value;
    const std::string utf8 = ToUtf8(value);
    std::string key = ToUtf8(keyhex);
    const wxString text = DecryptAttribute(utf8.data(), utf8.size(), key);
    SecureWipe(key);
    return text;
}

wxString DecodeHexAttribute(const std::string& value)
{
    std::string bytes;
    if (!hex2bin(value, bytes))
        ReportError(false, wxS("ParseXml() hex2bin A failed"));
    return FromUtf8(bytes.c_str());
}
