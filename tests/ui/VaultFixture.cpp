/*
 * Builds test vault contents from a list of Site records in two forms: an XML document and a
 * binary stream of length-prefixed items and four-character tagged chunks. Text fields go through
 * the vault's own Encrypt, which yields base64; the XML keeps that text, while the binary form
 * decodes it to raw bytes. The url is stored as hexadecimal in both. Binary builds its stream from
 * Chunk and Item, and Item in turn uses BigEndian.
 */
#include "tests/ui/VaultFixture.h"

#include "crypto/Codecs.h"
#include "crypto/VaultCrypto.h"

#include <cstdint>

namespace {

// Each byte becomes two lowercase hex digits, high nibble first, so "A" (0x41) gives "41" and the
// result is twice the input's length.
std::string Hex(const std::string& text)
{
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (unsigned char c : text) {
        // Iterating as unsigned char keeps bytes above 0x7f from sign-extending, so c >> 4 stays
        // in 0..15.
        hex += digits[c >> 4];
        hex += digits[c & 15];
    }
    return hex;
}

// Raw ECB ciphertext, as binary items hold it.
std::string RawEncrypt(const std::string& keyhex, const std::string& text)
{
    const std::string base64 = Encrypt(keyhex, text);
    // The binary form holds the decoded bytes, not the base64 text that Encrypt returns.
    return Base64Decode(base64.data(), base64.size());
}

}  // namespace

VaultFixture::Site VaultFixture::BankSite()
{
    Site site;
    site.name = "Bank";
    site.group = "Money";
    site.url = "https://bank.example";
    site.user = "owner";
    site.password = "s3cret";
    return site;
}

std::string VaultFixture::Xml(const std::string& keyhex, const std::vector<Site>& sites)
{
    std::string xml = std::string(XML_DECLARATION) + "<response><accounts accts_version=\"42\">";
    for (const Site& site : sites) {
        xml += "<account name=\"" + Encrypt(keyhex, site.name) + "\" group=\"" + Encrypt(keyhex, site.group) +
            "\" url=\"" + Hex(site.url) + "\" extra=\"" + Encrypt(keyhex, site.extra) + "\" fav=\"" + site.fav +
            "\" sn=\"" + site.sn + "\">";
        // With hasLogin false the login element is left out, whereas Binary always writes user and
        // password items.
        if (site.hasLogin)
            xml += "<login u=\"" + Encrypt(keyhex, site.user) + "\" p=\"" + Encrypt(keyhex, site.password) + "\"/>";
        xml += "</account>";
    }
    return xml + "</accounts></response>";
}

std::string VaultFixture::Binary(const std::string& keyhex, const std::string& email, const std::vector<Site>& sites)
{
    std::string data = "TSAV" + Item("42") + Chunk("ENCU", Encrypt(keyhex, email));
    for (const Site& site : sites) {
        // Items go in a fixed order, with literal items between the encrypted fields.
        const std::string body = Item("7") + Item(RawEncrypt(keyhex, site.name)) +
            Item(RawEncrypt(keyhex, site.group)) + Item(Hex(site.url)) + Item(RawEncrypt(keyhex, site.extra)) +
            Item(site.fav) + Item("0") + Item(RawEncrypt(keyhex, site.user)) + Item(RawEncrypt(keyhex, site.password)) +
            Item("0") + Item("0") + Item(site.sn);
        data += Chunk("ACCT", body);
    }
    return data;
}

std::string VaultFixture::Item(const std::string& bytes)
{
    return BigEndian(static_cast<uint32_t>(bytes.size())) + bytes;
}

std::string VaultFixture::Chunk(const char* tag, const std::string& body)
{
    // Exactly four characters are taken from tag, so it must point to at least four.
    return std::string(tag, 4) + Item(body);
}

std::string VaultFixture::BigEndian(uint32_t value)
{
    std::string bytes(4, '\0');
    // Bytes are filled from the last one back, most significant first, so 300 gives 00 00 01 2C.
    for (int i = 3; i >= 0; --i, value >>= 8)
        bytes[i] = static_cast<char>(value & 0xff);
    return bytes;
}
