/*
 * Builds the fixtures shared by the vault tests: encrypted attribute texts through Encrypt, raw
 * ECB bytes and "!"-prefixed AES-256-CBC bytes, lowercase hex, and UTF-8 to wxString conversion.
 * It also builds the binary account form, where each item is a 4-byte big-endian length followed
 * by its bytes and each chunk is a 4-char tag followed by such an item. Reported and ClearReports
 * read and reset the reports that Diagnostics collects.
 */
#include "tests/vault/VaultTestSupport.h"

#include "app/Diagnostics.h"
#include "crypto/Codecs.h"
#include "crypto/VaultCrypto.h"

#include <openssl/evp.h>

#include <memory>

// The keys are stored as hex text, the form SetKey writes to "keyhex". OTHER_KEY differs from
// TEST_KEY, so a value decrypted under the wrong one shows up.
const std::string TEST_KEY = "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f";
const std::string OTHER_KEY = "f0e1d2c3b4a5968778695a4b3c2d1e0f00112233445566778899aabbccddeeff";

std::string Enc(const std::string& plain, const std::string& key)
{
    // An empty plain text gives an empty result without calling Encrypt.
    return plain.empty() ? std::string() : Encrypt(key, plain);
}

std::string RawEcb(const std::string& plain, const std::string& key)
{
    // Encrypt returns Base64 text, so decoding it yields the raw ciphertext bytes.
    const std::string text = Encrypt(key, plain);
    return Base64Decode(text.data(), text.size());
}

std::string RawCbc(const std::string& plain, const std::string& key)
{
    // A fixed IV makes the output the same on every run.
    const unsigned char iv[16] = {9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 1, 2, 3, 4, 5, 6};
    std::string keyBytes;
    // hex2bin turns the 64 hex characters into the 32 key bytes that AES-256 takes.
    hex2bin(key, keyBytes);
    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    // EVP padding adds at most one 16-byte block, so 32 spare bytes are enough. For example, a
    // 5-byte plain text gives 16 bytes.
    std::string out(plain.size() + 32, '\0');
    int written = 0;
    int last = 0;
    auto* o = reinterpret_cast<unsigned char*>(&out[0]);
    EVP_EncryptInit_ex(
        ctx.get(), EVP_aes_256_cbc(), nullptr, reinterpret_cast<const unsigned char*>(keyBytes.data()), iv);
    EVP_EncryptUpdate(
        ctx.get(), o, &written, reinterpret_cast<const unsigned char*>(plain.data()), static_cast<int>(plain.size()));
    EVP_EncryptFinal_ex(ctx.get(), o + written, &last);
    // Trims to the bytes actually written. A 16-byte plain text gives 32, since a full padding
    // block is added.
    out.resize(static_cast<size_t>(written + last));
    // Layout: "!", then the 16 IV bytes, then the ciphertext.
    return "!" + std::string(reinterpret_cast<const char*>(iv), sizeof iv) + out;
}

std::string Hex(const std::string& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (unsigned char c : bytes) {
        // High nibble first, so the byte 0xA5 becomes "a5".
        hex += digits[c >> 4];
        hex += digits[c & 15];
    }
    return hex;
}

wxString W(const std::string& utf8)
{
    return wxString::FromUTF8(utf8.data(), utf8.size());
}

void SetKey(Properties& properties, const std::string& key)
{
    properties.SetString(wxS("keyhex"), W(key));
}

std::string BigEndian(uint32_t value)
{
    std::string out;
    // Most significant byte first: 258 gives the bytes 00 00 01 02.
    out += static_cast<char>(value >> 24);
    out += static_cast<char>(value >> 16);
    out += static_cast<char>(value >> 8);
    out += static_cast<char>(value);
    return out;
}

std::string Item(const std::string& bytes)
{
    // "abc" becomes 00 00 00 03 followed by "abc".
    return BigEndian(static_cast<uint32_t>(bytes.size())) + bytes;
}

std::string Chunk(const char* tag, const std::string& body)
{
    // Exactly four characters of the tag are copied, so the tag must have at least four.
    return std::string(tag, 4) + Item(body);
}

std::string AcctChunk(const BinaryAccount& a)
{
    return Chunk("ACCT",
        Item(a.aid) + Item(a.name) + Item(a.group) + Item(Hex(a.url)) + Item(a.extra) + Item(a.fav) + Item(a.shared) +
            Item(a.username) + Item(a.password) + Item(a.pwprotect) + Item(a.genpw) + Item(a.sn));
}

std::string FieldChunk(const char* tag, const std::string& name, const std::string& type, const std::string& value,
    const std::string& checked)
{
    return Chunk(tag, Item(name) + Item(type) + Item(value) + Item(checked));
}

bool Reported(const wxString& text)
{
    // Adding the error marker before the text and the closing marker after it means that a longer
    // report merely beginning with this text does not match.
    const wxString entry = wxS("_TSMSG_error_TSMSG_") + text + wxS("_TSMSG_");
    for (const wxString& message : Diagnostics::Instance().CollectedMessages()) {
        if (message.Contains(entry))
            return true;
    }
    return false;
}

void ClearReports()
{
    Diagnostics::Instance().ClearCollected();
}

wxString Attr(const AttributeMap& map, const char* name)
{
    return ToWxString(map.Get(name));
}
