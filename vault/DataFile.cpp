#include "vault/DataFile.h"

#include "app/FileHelpers.h"
#include "crypto/Codecs.h"
#include "crypto/SecureWipe.h"
#include "crypto/VaultCrypto.h"
#include "platform/DataProtection.h"
#include "platform/LargePages.h"

#include <cstdint>
#include <cstring>
#include <utility>

namespace {

const char* const BINARY_MAGIC = "TSAV";
const char* const EMAIL_TAG = "ENCU";
const char* const BINARY_DOCUMENT_PREFIX = "TSB64";
const size_t LENGTH_SIZE = 4;
// Whole groups of four characters, so each piece decodes on its own.
const size_t DECODED_PIECE = 64 * 1024;

struct EnvelopeHeader {
    const char* kind;
    const char* header;
};

// Tested in this order; each header is an exact, case-sensitive prefix.
const EnvelopeHeader ENVELOPE_HEADERS[] = {
    {"ozmiraoffline", "type=ozmiraoffline\ndata="},
    {"yubikeyoffline", "type=yubikeyoffline\ndata="},
    {"ozmiraonline", "type=ozmiraonline\ndata="},
    {"yubikeyonline", "type=yubikeyonline\ndata="},
};

bool StartsWith(const std::string& text, const char* prefix)
{
    return text.compare(0, std::strlen(prefix), prefix) == 0;
}

bool IsEnvelope(const std::string& text)
{
    for (const EnvelopeHeader& envelope : ENVELOPE_HEADERS) {
        if (StartsWith(text, envelope.header))
            return true;
    }
    return false;
}

const char* const ROOT_START = "<response";
// What may follow an element's name in its start tag.
const char* const NAME_ENDS = " \t\r\n/>";
const char* const XML_BLANKS = " \t\r\n";

// The position just past the first marker at or after from; npos without one.
size_t After(const std::string& text, size_t from, const char* marker)
{
    const size_t at = text.find(marker, from);
    return at == std::string::npos ? at : at + std::strlen(marker);
}

// The end of a document type: its internal subset, when it has one, may
// hold '>' of its own.
size_t DocumentTypeEnd(const std::string& text, size_t from)
{
    const size_t end = text.find_first_of("[>", from);
    if (end == std::string::npos || text[end] == '>')
        return After(text, from, ">");
    return After(text, After(text, end, "]"), ">");
}

// The position of the first element of text, past the blanks, comments,
// processing instructions and document type XML allows before it; npos when
// one of those is not closed.
size_t SkipProlog(const std::string& text)
{
    size_t pos = text.find_first_not_of(XML_BLANKS);
    while (pos != std::string::npos) {
        if (text.compare(pos, 4, "<!--") == 0)
            pos = After(text, pos + 4, "-->");
        else if (text.compare(pos, 2, "<?") == 0)
            pos = After(text, pos + 2, "?>");
        else if (text.compare(pos, 9, "<!DOCTYPE") == 0)
            pos = DocumentTypeEnd(text, pos + 9);
        else
            return pos;
        if (pos != std::string::npos)
            pos = text.find_first_not_of(XML_BLANKS, pos);
    }
    return pos;
}

uint32_t BigEndian32(const char* p)
{
    const auto* b = reinterpret_cast<const unsigned char*>(p);
    return (uint32_t(b[0]) << 24) | (uint32_t(b[1]) << 16) | (uint32_t(b[2]) << 8) | uint32_t(b[3]);
}

// The binary account form carries the account's email, encrypted with the
// vault key, after the first "ENCU"; the file opens only for that exact email.
bool BinaryFileMatchesEmail(const std::string& content, const std::string& emailUtf8, const std::string& keyhex)
{
    const size_t tag = content.find(EMAIL_TAG);
    if (tag == std::string::npos)
        return false;
    size_t pos = tag + std::strlen(EMAIL_TAG);
    if (content.size() - pos < LENGTH_SIZE)
        return false;
    const uint32_t length = BigEndian32(content.data() + pos);
    pos += LENGTH_SIZE;
    if (length > content.size() - pos)
        return false;
    std::string email = Decrypt(keyhex, content.data() + pos, length, true, false);
    // An undecryptable item gives the empty text, which is no one's email.
    const bool match = !email.empty() && email == emailUtf8;
    SecureWipe(email);
    return match;
}

}  // namespace

bool IsSxmlPath(const wxString& path)
{
    return path.EndsWith(wxS(".sxml"));
}

std::string UnprotectSxml(const std::string& content)
{
    DataProtection::KeyProblem problem = DataProtection::KeyProblem::None;
    return UnprotectSxml(content, problem);
}

std::string UnprotectSxml(const std::string& content, DataProtection::KeyProblem& problem)
{
    std::string blob = Base64Decode(content.data(), content.size());
    std::string unprotected;
    const bool ok = DataProtection::Unprotect(blob, unprotected, problem);
    SecureWipe(blob);
    if (!ok) {
        SecureWipe(unprotected);
        return std::string();
    }
    std::string result(unprotected.c_str());
    SecureWipe(unprotected);
    return result;
}

bool ProtectSxml(const std::string& layer2, std::string& sxml)
{
    DataProtection::KeyProblem problem = DataProtection::KeyProblem::None;
    return ProtectSxml(layer2, sxml, problem);
}

bool ProtectSxml(const std::string& layer2, std::string& sxml, DataProtection::KeyProblem& problem)
{
    problem = DataProtection::KeyProblem::None;
    std::string blob;
    if (layer2.find('\0') != std::string::npos || !DataProtection::Protect(layer2, blob, problem))
        return false;
    sxml = Base64Encode(blob.data(), blob.size());
    return true;
}

std::string DecryptDataFileContent(
    const std::string& content, const std::string& emailUtf8, const std::string& keyhex, std::string room)
{
    std::string text = Decrypt(keyhex, content.data(), content.size(), true, false, std::move(room));
    if (!StartsWith(content, BINARY_MAGIC) || IsAcceptableDocument(text) || IsEnvelope(text))
        return text;

    // Binary account data is raw bytes; the text attempt can still yield
    // bytes when their decoded length happens to be whole blocks, so the
    // binary check runs whenever the text attempt gave nothing usable.
    SecureWipe(text);
    if (!BinaryFileMatchesEmail(content, emailUtf8, keyhex))
        return std::string();
    // Built in one buffer: the file may be tens of megabytes.
    std::string document;
    ReserveLargeToFill(document, std::strlen(BINARY_DOCUMENT_PREFIX) + Base64EncodedLength(content.size()));
    document = BINARY_DOCUMENT_PREFIX;
    document.resize(document.size() + Base64EncodedLength(content.size()));
    Base64EncodeInto(&document[std::strlen(BINARY_DOCUMENT_PREFIX)], content.data(), content.size());
    return document;
}

std::string DecryptDataFileInPlace(std::string content, const std::string& emailUtf8, const std::string& keyhex)
{
    // Binary account data may be read as text first and then as the bytes it
    // was, so it keeps its buffer.
    if (!StartsWith(content, BINARY_MAGIC) && DecryptWholeInPlace(keyhex, content))
        return content;
    return DecryptDataFileContent(content, emailUtf8, keyhex);
}

bool ReadDataFileDecoded(const wxString& path, std::string& content, bool& decoded)
{
    content.clear();
    decoded = false;
    bool otherForm = false;
    bool first = true;
    // What the "=" padding of the last group decoded so far takes off.
    size_t padding = 0;
    std::string bytes(DECODED_PIECE / 4 * 3, '\0');
    // The form shows in the first piece; the file is read once, as it may be a pipe.
    auto take = [&](const char* piece, size_t length, size_t fileSize) {
        if (first) {
            first = false;
            otherForm = piece[0] == '!' || (length >= 4 && std::memcmp(piece, BINARY_MAGIC, 4) == 0);
            ReserveLargeToFill(content, otherForm ? fileSize : fileSize / 4 * 3 + 3);
        }
        if (otherForm) {
            content.append(piece, length);
            return;
        }
        // Only the last piece may end inside a group, whose characters are not decoded.
        const size_t groups = length / 4;
        if (groups == 0)
            return;
        const size_t kept = Base64Decode(reinterpret_cast<unsigned char*>(&bytes[0]), piece, groups * 4);
        content.append(bytes, 0, groups * 3);
        padding = groups * 3 - kept;
    };
    if (!ReadFileInPieces(path, DECODED_PIECE, take)) {
        std::string().swap(content);
        return false;
    }
    if (otherForm)
        return true;
    content.resize(content.size() - padding);
    decoded = true;
    return true;
}

std::string DecryptDecodedDataFileInPlace(std::string bytes, const std::string& keyhex)
{
    DecryptWholeInPlace(keyhex, bytes, false);
    return bytes;
}

bool SplitEnvelope(const std::string& text, std::string& kind, std::string& body)
{
    for (const EnvelopeHeader& envelope : ENVELOPE_HEADERS) {
        if (StartsWith(text, envelope.header)) {
            kind = envelope.kind;
            body = text.substr(std::strlen(envelope.header));
            return true;
        }
    }
    return false;
}

bool IsAcceptableDocument(const std::string& text)
{
    return StartsWith(text, "<?xml") || StartsWith(text, "<response") || StartsWith(text, "TSB64");
}

bool IsEnvelopeDocument(const std::string& inner)
{
    if (StartsWith(inner, "TSB64"))
        return true;
    const size_t root = SkipProlog(inner);
    if (root == std::string::npos || inner.compare(root, std::strlen(ROOT_START), ROOT_START) != 0)
        return false;
    const size_t nameEnd = root + std::strlen(ROOT_START);
    return nameEnd < inner.size() && std::strchr(NAME_ENDS, inner[nameEnd]) != nullptr;
}

bool BuildEncryptedCopy(const ServiceDataRow& row, const std::string& xml, const std::string& keyhex,
    std::string& encryptedData, std::string& kind)
{
    const bool yubikey = row.yubikeyenabled == "1";
    const bool ozmira = row.ozmiraenabled == "1";
    if (!yubikey && !ozmira) {
        encryptedData = Encrypt(keyhex, xml);
        kind.clear();
        return true;
    }

    const std::string* envelopeKey = nullptr;
    if (yubikey && row.yubikeyofflineok == "1") {
        kind = "yubikeyoffline";
        envelopeKey = &row.yubikeypasswordhash;
    } else if (yubikey && row.yubikeyofflineok == "0") {
        kind = "yubikeyonline";
        envelopeKey = &row.otpsecretenckey;
    } else if (ozmira && row.ozmiraofflineok == "1") {
        kind = "ozmiraoffline";
        envelopeKey = &row.ozmirapassword;
    } else if (ozmira && row.ozmiraofflineok == "0") {
        kind = "ozmiraonline";
        envelopeKey = &row.otpsecretenckey;
    } else {
        kind.clear();
        return false;
    }

    // The declaration is dropped only when it is there: cutting 38 characters
    // off a document that lacks it would cut into the document itself.
    const bool strip = StartsWith(xml, XML_DECLARATION);
    const std::string envelope = EncryptEnvelope(*envelopeKey, xml, strip, kind);
    encryptedData = Encrypt(keyhex, envelope);
    return true;
}
