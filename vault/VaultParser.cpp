/*
 * Turns a decrypted vault document into a VaultData. ParseXml cuts the text at its first zero
 * byte, then ParseDocument sends text starting with the binary prefix, optionally behind the XML
 * declaration, to base64 decoding and the binary account reader, and all else to XmlVaultReader
 * with the key from the properties. Exceptions are reported and become a default result, and the
 * document is wiped and ForgetThreadKey called whatever the outcome.
 */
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
#include <utility>

namespace {

const char* const BINARY_PREFIX = "TSB64";
const size_t BINARY_PREFIX_LENGTH = 5;

bool StartsWith(const std::string& text, size_t from, const char* prefix)
{
    const size_t n = std::strlen(prefix);
    // from never exceeds the size here: the second call in ParseDocument is reached only after the
    // declaration matched.
    return text.size() - from >= n && text.compare(from, n, prefix) == 0;
}

// Decoded in place: the bytes never outrun the text they come from. The
// caller wipes the document afterwards.
bool ParseBinaryText(char* text, size_t length, VaultData& out, const Properties& properties)
{
    auto* bytes = reinterpret_cast<unsigned char*>(text);
    const size_t n = Base64Decode(bytes, text, length);
    return ParseBinaryAccounts(bytes, n, out, properties);
}

ParseResult ParseDocument(std::string& document, VaultData& out, const Properties& properties)
{
    // A second decryption layer puts the XML declaration in front of binary data.
    size_t start = 0;
    if (StartsWith(document, 0, XML_DECLARATION) && StartsWith(document, std::strlen(XML_DECLARATION), BINARY_PREFIX))
        start = std::strlen(XML_DECLARATION);
    if (StartsWith(document, start, BINARY_PREFIX)) {
        ParseResult result;
        const size_t from = start + BINARY_PREFIX_LENGTH;
        result.ok = ParseBinaryText(&document[from], document.size() - from, out, properties);
        return result;
    }
    std::string keyhex = VaultKeyHex(properties);
    XmlVaultReader reader(keyhex);
    // The local key copy is wiped as soon as the reader is constructed, before reading starts.
    SecureWipe(keyhex);
    return reader.Read(std::move(document), out);
}

}  // namespace

std::string VaultKeyHex(const Properties& properties)
{
    // A keyhextemp property, when present, is used in place of keyhex.
    const wxString name = properties.HasString(wxS("keyhextemp")) ? wxS("keyhextemp") : wxS("keyhex");
    wxString key = properties.GetString(name, wxString());
    std::string keyhex = ToUtf8(key);
    // The wide copy is wiped once converted; the caller gets the UTF-8 copy and wipes it.
    WipeWideString(key);
    return keyhex;
}

ParseResult ParseXml(std::string document, VaultData& out, const Properties& properties)
{
    // The document ends at its first zero byte, as a zero-terminated text would.
    const size_t end = std::strlen(document.c_str());
    if (end < document.size()) {
        // Wiped before the resize, since shrinking a string keeps its buffer and the bytes in it.
        SecureWipe(&document[end], document.size() - end);
        document.resize(end);
    }
    ParseResult result;
    try {
        result = ParseDocument(document, out, properties);
    } catch (const std::exception& e) {
        ReportError(false, wxS("ParseXml() failed: ") + FromUtf8(e.what()));
        result = ParseResult();
    }
    SecureWipe(document);
    ForgetThreadKey();
    return result;
}

bool ParseBinaryAccounts(const unsigned char* data, size_t n, VaultData& out, const Properties& properties)
{
    bool ok = false;
    try {
        BinaryAccountReader reader(data, n, properties);
        ok = reader.Read(out);
    } catch (const std::exception& e) {
        ReportError(false, wxS("ParseXml() failed: ") + FromUtf8(e.what()));
    }
    // Called whether reading succeeded, failed or threw.
    ForgetThreadKey();
    return ok;
}
