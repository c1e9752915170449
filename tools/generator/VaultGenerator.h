#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// One form field of a generated site, in plaintext (UTF-8).
struct GeneratedField {
    std::string element;  // "field" or "otherfield"
    std::string name, type, value;
};

// One generated site in plaintext (UTF-8), for checking a parsed model.
struct GeneratedSite {
    std::string aid, name, group, url, extra, username, password;
    std::string fav, sn, sharedfromaid, pwprotect, genpw;
    std::vector<GeneratedField> fields;
    bool HasLogin() const { return sn != "1"; }
};

enum class VaultForm { Xml, Binary };

// Plain: small, regular sites. Realistic: as real vaults look, about 25
// attributes a site, notes from none to a few KB (many multi-line), 40
// groups with non-ASCII names, ECB and CBC values mixed.
enum class VaultStyle { Plain, Realistic };

// Makes a vault and its data files from an email, a master password and a
// site count. Everything follows from those three values through a
// pseudo-random sequence they start: the same inputs always give the same
// bytes.
class VaultGenerator {
public:
    VaultGenerator(
        const std::string& email, const std::string& password, size_t sites, VaultStyle style = VaultStyle::Plain);

    const std::string& Email() const { return m_email; }
    const std::string& KeyHex() const { return m_keyhex; }
    const std::vector<GeneratedSite>& Sites() const { return m_sites; }
    const std::string& AccountsVersion() const { return m_version; }

    // The vault document: XML beginning with the 38-character declaration
    // directly followed by "<response>".
    const std::string& Xml() const { return m_xml; }

    // The binary account form: "TSAV", the version, an "ENCU" chunk with the
    // encrypted email, group placeholders, "ACCT" chunks and field chunks.
    // Encrypted items are raw ECB or "!"-CBC.
    const std::string& BinaryAccounts() const { return m_binary; }

    // What the parser is handed for a form: the XML, or "TSB64" + base64.
    std::string Document(VaultForm form) const;

    // A data file without a second factor: the XML encrypted with the vault
    // key, or the binary account bytes as they are.
    std::string DataFile(VaultForm form) const;

    // A data file with a second-factor envelope of kind ("ozmiraoffline",
    // "yubikeyoffline", "ozmiraonline", "yubikeyonline") around the document.
    // factor: the offline Ozmira password, a YubiKey one-time password (its
    // first 12 characters make the key) or, for the online kinds, the key the
    // service returns. Empty on an unknown kind or unusable factor.
    std::string EnvelopeDataFile(VaultForm form, const std::string& kind, const std::string& factor) const;

    // The envelope key for a kind and factor; empty when unusable.
    static std::string EnvelopeKey(const std::string& kind, const std::string& factor);

    // ".sxml" content: base64 of the per-user protected text. False when the
    // protection is unavailable or the text holds a zero byte (a reader keeps
    // only the bytes before the first zero).
    static bool ProtectedDataFile(const std::string& layer2, std::string& sxml);

private:
    uint64_t Next();
    size_t Below(size_t n) { return static_cast<size_t>(Next() % n); }
    void MakeSites(size_t count);
    void MakeRealisticSites(size_t count);
    std::string Note(size_t index);
    std::string EncryptAttribute(const std::string& plain, size_t index);
    void BuildXml();
    void BuildBinary();
    std::string EncryptText(const std::string& plain) const;
    std::string EncryptRaw(const std::string& plain, bool cbc);

    std::string m_email;
    std::string m_keyhex;
    std::string m_version;
    uint64_t m_state = 0;
    VaultStyle m_style = VaultStyle::Plain;
    std::vector<GeneratedSite> m_sites;
    std::string m_xml;
    std::string m_binary;
};
