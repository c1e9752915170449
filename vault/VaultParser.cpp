#include "vault/VaultParser.h"

#include "app/Diagnostics.h"
#include "app/Properties.h"
#include "crypto/Codecs.h"
#include "crypto/SecureWipe.h"
#include "crypto/VaultCrypto.h"
#include "vault/BinaryAccountReader.h"
#include "vault/WideText.h"
#include "vault/XmlVaultReader.h"

#include <cstring>
#include <exception>
#include <string>

namespace {

const char* const BINARY_PREFIX = "TSB64";
const size_t BINARY_PREFIX_LENGTH = 5;

bool StartsWith(const char* text, size_t length, const char* prefix)
{
    const size_t n = std::strlen(prefix);
    return length >= n && std::memcmp(text, prefix, n) == 0;
}

bool ParseBinaryText(const char* text, size_t length, VaultData& out, const Properties& properties)
{
    std::string data = Base64Decode(text, length);
    const bool ok =
        ParseBinaryAccounts(reinterpret_cast<const unsigned char*>(data.data()), data.size(), out, properties);
    SecureWipe(data);
    return ok;
}

bool ParseXmlText(const char* text, size_t length, VaultData& out, const Properties& properties)
{
    std::string keyhex = VaultKeyHex(properties);
    XmlVaultReader reader(keyhex);
    SecureWipe(keyhex);
    return reader.Read(text, length, out);
}

}  // namespace

std::string VaultKeyHex(const Properties& properties)
{
    const wxString name = properties.HasString(wxS("keyhextemp")) ? wxS("keyhextemp") : wxS("keyhex");
    wxString key = properties.GetString(name, wxString());
    std::string keyhex = ToUtf8(key);
    WipeWideString(key);
    return keyhex;
}

bool ParseXml(const char* text, VaultData& out, const Properties& properties)
{
    if (!text)
        return false;
    size_t length = std::strlen(text);
    // A second decryption layer puts the XML declaration in front of binary data.
    const size_t declaration = std::strlen(XML_DECLARATION);
    if (StartsWith(text, length, XML_DECLARATION) &&
        StartsWith(text + declaration, length - declaration, BINARY_PREFIX)) {
        text += declaration;
        length -= declaration;
    }

    try {
        if (StartsWith(text, length, BINARY_PREFIX))
            return ParseBinaryText(text + BINARY_PREFIX_LENGTH, length - BINARY_PREFIX_LENGTH, out, properties);
        return ParseXmlText(text, length, out, properties);
    } catch (const std::exception& e) {
        ReportError(false, wxS("ParseXml() failed: ") + FromUtf8(e.what()));
        return false;
    }
}

bool ParseBinaryAccounts(const unsigned char* data, size_t n, VaultData& out, const Properties& properties)
{
    try {
        BinaryAccountReader reader(data, n, properties);
        return reader.Read(out);
    } catch (const std::exception& e) {
        ReportError(false, wxS("ParseXml() failed: ") + FromUtf8(e.what()));
        return false;
    }
}
