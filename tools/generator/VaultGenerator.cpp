/*
 * Builds a repeatable synthetic vault for tests. The email and password give the vault key
 * (through DeriveKeyHex) and, hashed together with the site count, the generator's starting state.
 * The constructor fills m_sites in one of two styles and then renders them twice, as an XML
 * document (BuildXml) and as a tagged binary document (BuildBinary), encrypting the secret fields
 * with the vault key. The CBC IVs come from Next, which advances the shared m_state, so the order
 * of these steps fixes every value that follows. The accessors return the stored forms: plain XML
 * or base64 binary, an encrypted data file, an envelope-wrapped data file, or a DataProtection
 * blob.
 */
#include "tools/generator/VaultGenerator.h"

#include "crypto/Codecs.h"
#include "crypto/VaultCrypto.h"
#include "platform/DataProtection.h"

#include <openssl/evp.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <set>

namespace {

// The empty entry gives a site no group, and BuildBinary adds no placeholder for it. Backslashes
// nest groups, and the '&' and non-ASCII names test escaping and UTF-8 handling.
const char* const GROUPS[] = {
    "",
    "Work",
    "Personal",
    "Banking",
    "Email",
    "Shopping",
    "Social",
    "Travel",
    "Fórum Ñandú",
    "Dev\\Tools",
    "Dev\\Servers",
    "Family & Friends",
    "Подписки",
    "旅行",
};
const char* const WORDS[] = {
    "Alpha",
    "Bistro",
    "Cloud",
    "Delta",
    "Echo",
    "Forge",
    "Garden",
    "Harbor",
    "Iris",
    "Jolt",
    "Kite",
    "Lumen",
    "Mosaic",
    "Nimbus",
    "Orbit",
    "Pixel",
    "Quartz",
    "Relay",
    "Summit",
    "Tundra",
};
// MakeSites picks these by index, cycling through them: i=5 takes entry 0, and i=102 (97+5) takes
// entry 1.
const char* const ODD_NAMES[] = {
    "Café Müller",
    "Ελληνικά νέα",
    "日本語サイト",
    "Smile 😀 Shop",
    "Quote \"Inc\", Ltd",
    "naïve résumé",
};
// Forty groups of a realistic vault, nested ones and non-ASCII ones among them.
const char* const REALISTIC_GROUPS[] = {
    "Work",
    "Work\\Servers",
    "Work\\Clients",
    "Work\\HR",
    "Personal",
    "Banking",
    "Banking\\Cards",
    "Email",
    "Shopping",
    "Social",
    "Travel",
    "Travel\\Airlines",
    "Travel\\Hotels",
    "Utilities",
    "Insurance",
    "Health",
    "Education",
    "Games",
    "Streaming",
    "News",
    "Forums",
    "Developer",
    "Developer\\Git",
    "Developer\\Cloud",
    "Family",
    "Kids",
    "Home & Garden",
    "Car",
    "Tax",
    "Government",
    "Crypto",
    "Fórum Ñandú",
    "Подписки",
    "旅行",
    "Ελληνικά",
    "Café & Bäckerei",
    "Wi-Fi",
    "Archive",
    "Shared-Team",
    "Recipes",
};
// Note draws lines from here. They carry quotes, commas, angle brackets, ampersands and Cyrillic,
// so the escaping and encryption of long multi-line text is tested.
const char* const NOTE_LINES[] = {
    "Security question: first pet's name is \"Rex\", city of birth Lyon.",
    "Account number 4421-9987-0032, sort code 20-00-00.",
    "Support line: +44 20 7946 0958 (weekdays 9-17).",
    "Recovery codes: 8d2k-19ff, 0a9c-77e1, 55bd-e003, c1f0-2a9b",
    "Renewal due in March; the plan includes two seats, ask before adding a third.",
    "Ключ восстановления хранится в сейфе.",
    "WLAN: SSID HomeNet-5G, WPA2, router admin on 192.168.1.1",
    "Licence key: QW7R-TY8U-IO9P-AS0D-FG1H",
    "Notes, with commas, and \"quotes\" <angle> & ampersands",
};
// Leaves out l, I, O, 0 and 1, but includes a double quote, an apostrophe, a semicolon, a comma
// and a backslash, so passwords exercise escaping.
const char* const PASSWORD_CHARS = "abcdefghijkmnopqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789!#$%&*+-=?@^_,\";'\\";

// Lowercase hex, two digits per byte with the high nibble first: "A" (0x41) becomes "41". URLs are
// stored in this form in both documents.
std::string HexOf(const std::string& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(bytes.size() * 2);
    for (unsigned char c : bytes) {
        hex += digits[c >> 4];
        hex += digits[c & 15];
    }
    return hex;
}

std::string Padded(size_t value, int width)
{
    char text[32];
    // Zero-pads to the given width without cutting longer values: Padded(42, 5) gives "00042", and
    // Padded(123456, 5) gives "123456".
    std::snprintf(text, sizeof text, "%0*zu", width, value);
    return text;
}

void AppendBigEndian32(std::string& out, uint32_t value)
{
    // Most significant byte first: 258 is written as 00 00 01 02.
    out += static_cast<char>(value >> 24);
    out += static_cast<char>(value >> 16);
    out += static_cast<char>(value >> 8);
    out += static_cast<char>(value);
}

void AppendItem(std::string& out, const std::string& bytes)
{
    // Each item is a 4-byte big-endian length followed by the bytes themselves, so empty items
    // take four zero bytes.
    AppendBigEndian32(out, static_cast<uint32_t>(bytes.size()));
    out += bytes;
}

void AppendChunk(std::string& out, const char* tag, const std::string& body)
{
    // Exactly four bytes of the tag are copied. A chunk is the tag, then the body as one
    // length-prefixed item.
    out.append(tag, 4);
    AppendItem(out, body);
}

// Attribute text: only the characters XML gives a meaning to are escaped.
std::string Escaped(const std::string& text)
{
    std::string out;
    // The apostrophe is not escaped, because Attribute always puts the value in double quotes.
    for (char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

void Attribute(std::string& out, const char* name, const std::string& value)
{
    // The leading space lets callers chain attributes straight after an element name, producing
    // name="value".
    out += ' ';
    out += name;
    out += "=\"";
    out += Escaped(value);
    out += '"';
}

// FNV-1a, to turn the inputs into the generator's starting state.
uint64_t Hash(const std::string& text, uint64_t hash)
{
    for (unsigned char c : text) {
        hash ^= c;
        // The 64-bit FNV prime. The constructor feeds in the email and then the password, starting
        // from the FNV offset basis.
        hash *= 1099511628211ULL;
    }
    return hash;
}

// AES-256-CBC of PKCS#7-padded text with OpenSSL, independent of our cipher.
std::string CbcEncrypt(const std::string& key, const unsigned char* iv, const std::string& plain)
{
    // The unique_ptr frees the context on every return, including the early failure return.
    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    // PKCS#7 padding adds at most one 16-byte block, so 32 spare bytes are enough. Any OpenSSL
    // failure yields an empty string.
    std::string out(plain.size() + 32, '\0');
    int written = 0;
    int last = 0;
    auto* o = reinterpret_cast<unsigned char*>(&out[0]);
    if (!ctx ||
        EVP_EncryptInit_ex(
            ctx.get(), EVP_aes_256_cbc(), nullptr, reinterpret_cast<const unsigned char*>(key.data()), iv) != 1 ||
        EVP_EncryptUpdate(ctx.get(), o, &written, reinterpret_cast<const unsigned char*>(plain.data()),
            static_cast<int>(plain.size())) != 1 ||
        EVP_EncryptFinal_ex(ctx.get(), o + written, &last) != 1)
        return std::string();
    // Keeps only the bytes written: a 5-byte plaintext gives 16 bytes, and a 16-byte plaintext
    // gives 32 because a full padding block is added.
    out.resize(static_cast<size_t>(written + last));
    return out;
}

}  // namespace

VaultGenerator::VaultGenerator(const std::string& email, const std::string& password, size_t sites, VaultStyle style)
    : m_email(email), m_style(style)
{
    m_keyhex = ToUtf8(DeriveKeyHex(FromUtf8(email.data(), email.size()), FromUtf8(password.data(), password.size())));
    // XORing in the site count gives vaults of different sizes different streams. With sites=0 the
    // seed is the bare hash.
    m_state = Hash(password, Hash(email, 14695981039346656037ULL)) ^ sites;
    // The version is drawn before any site, so it depends only on the starting state.
    m_version = std::to_string(100 + Below(900));
    if (style == VaultStyle::Realistic)
        MakeRealisticSites(sites);
    else
        MakeSites(sites);
    // BuildXml must run before BuildBinary. Both draw CBC IVs from Next, so swapping them would
    // change every IV in both documents.
    BuildXml();
    BuildBinary();
}

// splitmix64: each call adds the golden-ratio constant to m_state and mixes a copy, so a call
// changes the state by exactly one step.
uint64_t VaultGenerator::Next()
{
    // splitmix64
    uint64_t z = (m_state += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

// Flags follow fixed index patterns, and names, groups, usernames and passwords come from Below.
// For example i=3 and i=28 are secure notes, and i=7 is shared from aid 900007.
void VaultGenerator::MakeSites(size_t count)
{
    m_sites.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        GeneratedSite site;
        site.aid = std::to_string(100000 + i);
        site.name = i % 97 == 5 ? ODD_NAMES[(i / 97) % std::size(ODD_NAMES)]
                                : std::string(WORDS[Below(std::size(WORDS))]) + " " + Padded(i, 5);
        site.group = GROUPS[Below(std::size(GROUPS))];
        site.fav = Below(8) == 0 ? "1" : "0";
        site.sn = i % 25 == 3 ? "1" : "0";
        site.sharedfromaid = i % 30 == 7 ? std::to_string(900000 + i) : "0";
        site.pwprotect = i % 15 == 2 ? "1" : "0";
        site.genpw = i % 11 == 4 ? "1" : "0";
        if (site.sn == "1") {
            site.url = "http://sn";
            site.extra = "Secure note " + Padded(i, 5) + "\nPIN: " + std::to_string(1000 + Below(9000)) +
                ", \"keep safe\"\r\nline three";
            m_sites.push_back(std::move(site));
            continue;
        }
        site.url = "https://www." + Padded(i, 5) + ".example.com/login?from=fobbet&x=1";
        site.username = Below(3) == 0 ? "user" + Padded(i, 5) : m_email;
        // Passwords are 10 + Below(14) characters drawn from PASSWORD_CHARS.
        const size_t length = 10 + Below(14);
        for (size_t c = 0; c < length; ++c)
            site.password += PASSWORD_CHARS[Below(std::strlen(PASSWORD_CHARS))];
        const size_t note = Below(10);
        if (note == 0)
            site.extra = "Notes, with a comma";
        else if (note == 1)
            site.extra = "Line one\nSecond \"quoted\" line";
        // Every third index that is not a note gets three form fields. The login and pass fields
        // copy the site's username and password.
        if (i % 3 == 0) {
            site.fields.push_back({"field", "login", "text", site.username});
            site.fields.push_back({"field", "pass", "password", site.password});
            site.fields.push_back({"otherfield", "remember", "checkbox", "on"});
        }
        m_sites.push_back(std::move(site));
    }
}

void VaultGenerator::MakeRealisticSites(size_t count)
{
    m_sites.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        GeneratedSite site;
        // aids step by 7 from 300000: i=2 gives 300014.
        site.aid = std::to_string(300000 + i * 7);
        site.name = i % 41 == 9
            ? ODD_NAMES[(i / 41) % std::size(ODD_NAMES)]
            : std::string(WORDS[Below(std::size(WORDS))]) + " " + WORDS[Below(std::size(WORDS))] + " " + Padded(i, 5);
        site.group = REALISTIC_GROUPS[Below(std::size(REALISTIC_GROUPS))];
        site.fav = Below(12) == 0 ? "1" : "0";
        // i % 9 == 4 matches the index test in Note, so every secure note gets 3 to 42 lines of
        // text.
        site.sn = i % 9 == 4 ? "1" : "0";
        site.sharedfromaid = i % 40 == 7 ? std::to_string(900000 + i) : "0";
        site.pwprotect = i % 20 == 2 ? "1" : "0";
        site.genpw = Below(3) == 0 ? "1" : "0";
        // The extra is set before the secure-note branch, so notes and logins both get it.
        site.extra = Note(i);
        if (site.sn == "1") {
            site.url = "http://sn";
            m_sites.push_back(std::move(site));
            continue;
        }
        site.url = "https://" + std::string(i % 5 == 0 ? "login." : "www.") + Padded(i, 5) + "-" +
            WORDS[Below(std::size(WORDS))] + ".example.com/account/signin?next=%2Fhome&lang=en";
        site.username = Below(2) == 0 ? "user." + Padded(i, 5) + "@mail.example.org" : m_email;
        const size_t length = 12 + Below(20);
        for (size_t c = 0; c < length; ++c)
            site.password += PASSWORD_CHARS[Below(std::strlen(PASSWORD_CHARS))];
        // Half the login sites get fields, and half of those also get the remember_me checkbox.
        if (Below(2) == 0) {
            site.fields.push_back({"field", "email", "text", site.username});
            site.fields.push_back({"field", "password", "password", site.password});
            if (Below(2) == 0)
                site.fields.push_back({"otherfield", "remember_me", "checkbox", "on"});
        }
        m_sites.push_back(std::move(site));
    }
}

// Half the sites have no note; the rest range from one line to a few KB of
// many lines, secure notes always among the longer ones.
std::string VaultGenerator::Note(size_t index)
{
    // The roll is drawn for every index, including secure notes that ignore it.
    const size_t roll = Below(100);
    size_t lines = 0;
    if (index % 9 == 4)
        lines = 3 + Below(40);
    else if (roll < 50)
        lines = 0;
    else if (roll < 80)
        lines = 1;
    else if (roll < 95)
        lines = 2 + Below(8);
    else
        lines = 10 + Below(40);
    std::string note;
    for (size_t l = 0; l < lines; ++l) {
        // Separators go only between lines, and one draw in four chooses \r\n instead of \n.
        if (l > 0)
            note += Below(4) == 0 ? "\r\n" : "\n";
        note += NOTE_LINES[Below(std::size(NOTE_LINES))];
    }
    return note;
}

// Realistic vaults mix both stored forms: every third value is the CBC text
// form "!" base64(IV) "|" base64(ciphertext), the rest ECB base64.
std::string VaultGenerator::EncryptAttribute(const std::string& plain, size_t index)
{
    // Only realistic vaults use CBC, only for non-empty values, and only when index % 3 == 1:
    // index 4 gets the CBC form, index 3 gets ECB.
    if (m_style != VaultStyle::Realistic || index % 3 != 1 || plain.empty())
        return EncryptText(plain);
    const std::string raw = EncryptRaw(plain, true);
    // The raw form is '!', then 16 IV bytes at offsets 1–16, then the ciphertext from offset 17.
    // These are re-encoded as two base64 parts split by "|".
    return "!" + Base64Encode(raw.data() + 1, 16) + "|" + Base64Encode(raw.data() + 17, raw.size() - 17);
}

std::string VaultGenerator::EncryptText(const std::string& plain) const
{
    // An empty value stays empty instead of being encrypted.
    return plain.empty() ? std::string() : Encrypt(m_keyhex, plain);
}

std::string VaultGenerator::EncryptRaw(const std::string& plain, bool cbc)
{
    if (plain.empty())
        return std::string();
    if (!cbc) {
        const std::string text = Encrypt(m_keyhex, plain);
        // Encrypt's base64 text is decoded back to raw ciphertext bytes, because the binary
        // document stores raw bytes.
        return Base64Decode(text.data(), text.size());
    }
    unsigned char iv[16];
    // Each IV byte is the low byte of one Next call, so every CBC value advances the state 16
    // times.
    for (unsigned char& b : iv)
        b = static_cast<unsigned char>(Next());
    std::string key;
    hex2bin(m_keyhex, key);
    // '!' marks the CBC form, followed by the IV and then the OpenSSL ciphertext under the key
    // bytes decoded from m_keyhex.
    return "!" + std::string(reinterpret_cast<const char*>(iv), sizeof iv) + CbcEncrypt(key, iv, plain);
}

void VaultGenerator::BuildXml()
{
    std::string& x = m_xml;
    x.reserve(m_sites.size() * 1000 + 256);
    x += XML_DECLARATION;
    x += "<response><accounts";
    Attribute(x, "accts_version", m_version);
    // A fixed timestamp keeps the XML the same from run to run.
    Attribute(x, "updated", "1700000000");
    x += ">\n";
    // The index counts every site, notes included. It drives the CBC choice and the per-index
    // attributes.
    size_t index = 0;
    for (const GeneratedSite& s : m_sites) {
        x += "<account";
        Attribute(x, "name", EncryptAttribute(s.name, index));
        Attribute(x, "urid", "0");
        Attribute(x, "id", s.aid);
        Attribute(x, "url", HexOf(s.url));
        Attribute(x, "m", "0");
        Attribute(x, "http", "0");
        Attribute(x, "fav", s.fav);
        Attribute(x, "favico", "0");
        Attribute(x, "autologin", "0");
        Attribute(x, "basic_auth", "0");
        Attribute(x, "group", EncryptAttribute(s.group, index));
        Attribute(x, "fiid", "0");
        Attribute(x, "genpw", s.genpw);
        Attribute(x, "extra", EncryptAttribute(s.extra, index));
        Attribute(x, "isbookmark", "0");
        Attribute(x, "never_autofill", index % 9 == 1 ? "1" : "0");
        Attribute(x, "last_touch", std::to_string(1600000000 + index * 37));
        Attribute(x, "sharedfromaid", s.sharedfromaid);
        Attribute(x, "sn", s.sn);
        Attribute(x, "pwprotect", s.pwprotect);
        if (m_style == VaultStyle::Realistic) {
            Attribute(x, "pwch", "0");
            Attribute(x, "launch_count", std::to_string(index % 173));
            Attribute(x, "last_modified", std::to_string(1650000000 + index * 53));
            Attribute(x, "individualshare", "0");
            // Only realistic vaults carry note_type: empty for logins, "Generic" for sites without
            // a login.
            Attribute(x, "note_type", s.HasLogin() ? "" : "Generic");
        }
        // A site without a login closes as an empty account element.
        if (!s.HasLogin()) {
            x += "/>\n";
            ++index;
            continue;
        }
        x += "><login";
        Attribute(x, "urid", "0");
        Attribute(x, "url", HexOf(s.url));
        Attribute(x, "submit_id", "");
        Attribute(x, "captcha_id", "");
        // Every 50th login gets script text with '&' and '<', which Escaped writes as "a
        // &amp;&amp; b &lt; c".
        Attribute(x, "custom_js", index % 50 == 0 ? "a && b < c" : "");
        Attribute(x, "u", EncryptAttribute(s.username, index));
        Attribute(x, "p", EncryptAttribute(s.password, index));
        Attribute(x, "o", "");
        // A login with no fields self-closes. Otherwise it stays open for the fields, and the
        // closing tags below match either case.
        x += s.fields.empty() ? "/>" : ">";
        for (const GeneratedField& f : s.fields) {
            x += '<';
            x += f.element;
            Attribute(x, "name", f.name);
            Attribute(x, "type", f.type);
            // Only text and password values are encrypted. A checkbox value such as "on" stays in
            // clear.
            const bool secret = f.type == "text" || f.type == "password";
            Attribute(x, "value", secret ? EncryptAttribute(f.value, index) : f.value);
            x += "/>";
        }
        x += s.fields.empty() ? "</account>\n" : "</login></account>\n";
        ++index;
    }
    x += "</accounts><neveraccounts/><formfills/></response>\n";
}

void VaultGenerator::BuildBinary()
{
    std::string& b = m_binary;
    b.reserve(m_sites.size() * 400 + 256);
    // After the "TSAV" magic, the version is a bare length-prefixed item, not a chunk. The ENCU
    // chunk holds the email as Encrypt's text form.
    b += "TSAV";
    AppendItem(b, m_version);
    AppendChunk(b, "ENCU", Encrypt(m_keyhex, m_email));

    std::set<std::string> placed;
    size_t index = 0;
    for (const GeneratedSite& s : m_sites) {
        // A group placeholder before the first site of each named group.
        if (!s.group.empty() && placed.insert(s.group).second) {
            std::string body;
            AppendItem(body, "0");
            AppendItem(body, EncryptRaw(s.group, false));
            AppendItem(body, EncryptRaw(s.group, false));
            AppendItem(body, HexOf("http://group"));
            for (int item = 0; item < 8; ++item)
                AppendItem(body, std::string());
            AppendChunk(b, "ACCT", body);
        }
        // The binary document uses its own rule, CBC for index % 4 == 1. Placeholders are not
        // counted in the index.
        const bool cbc = index % 4 == 1;
        std::string body;
        AppendItem(body, s.aid);
        AppendItem(body, EncryptRaw(s.name, cbc));
        // The group and username are always ECB, whatever the CBC choice.
        AppendItem(body, EncryptRaw(s.group, false));
        AppendItem(body, HexOf(s.url));
        AppendItem(body, EncryptRaw(s.extra, cbc));
        AppendItem(body, s.fav);
        AppendItem(body, s.sharedfromaid);
        AppendItem(body, EncryptRaw(s.username, false));
        AppendItem(body, EncryptRaw(s.password, cbc));
        AppendItem(body, s.pwprotect);
        AppendItem(body, s.genpw);
        AppendItem(body, s.sn);
        AppendChunk(b, "ACCT", body);
        for (const GeneratedField& f : s.fields) {
            const bool secret = f.type == "text" || f.type == "password";
            std::string field;
            AppendItem(field, f.name);
            AppendItem(field, f.type);
            // Secret field values follow their site's CBC choice. Checkboxes get "1" in the fourth
            // item.
            AppendItem(field, secret ? EncryptRaw(f.value, cbc) : f.value);
            AppendItem(field, f.type == "checkbox" ? "1" : "");
            // otherfield elements become ACOF chunks, and field elements become ACFL chunks.
            AppendChunk(b, f.element == "otherfield" ? "ACOF" : "ACFL", field);
        }
        ++index;
    }
}

std::string VaultGenerator::Document(VaultForm form) const
{
    if (form == VaultForm::Xml)
        return m_xml;
    // The binary document is given as "TSB64" followed by its base64.
    return "TSB64" + Base64Encode(m_binary.data(), m_binary.size());
}

std::string VaultGenerator::DataFile(VaultForm form) const
{
    // The XML data file is the encrypted text. The binary data file is returned as is.
    return form == VaultForm::Xml ? Encrypt(m_keyhex, m_xml) : m_binary;
}

std::string VaultGenerator::EnvelopeDataFile(VaultForm form, const std::string& kind, const std::string& factor) const
{
    const std::string key = EnvelopeKey(kind, factor);
    // An unknown kind or an unusable factor gives an empty data file.
    if (key.empty())
        return std::string();
    // The declaration of the XML is left out of the envelope; a reader puts it back.
    const bool strip = form == VaultForm::Xml;
    const std::string envelope = EncryptEnvelope(key, Document(form), strip, kind);
    // The envelope is wrapped once more with the vault key, like the plain XML data file.
    return Encrypt(m_keyhex, envelope);
}

std::string VaultGenerator::EnvelopeKey(const std::string& kind, const std::string& factor)
{
    if (kind == "yubikeyoffline") {
        // yubikeyoffline uses only the first 12 characters of the factor, and a shorter factor
        // gives no key.
        if (factor.size() < 12)
            return std::string();
        const wxString otpId = FromUtf8(factor.data(), 12);
        return ToUtf8(Sha256Hex(DerivePasswordHash(wxS("OrchidTulipMint"), otpId)));
    }
    const bool known = kind == "ozmiraoffline" || kind == "ozmiraonline" || kind == "yubikeyonline";
    // The other known kinds need a 64-character factor and use it unchanged as the key.
    return known && factor.size() == 64 ? factor : std::string();
}

bool VaultGenerator::ProtectedDataFile(const std::string& layer2, std::string& sxml)
{
    std::string blob;
    // A layer containing a NUL byte, or a failed Protect, returns false and leaves sxml unchanged.
    if (layer2.find('\0') != std::string::npos || !DataProtection::Protect(layer2, blob))
        return false;
    // On success the protected blob is stored as base64 text.
    sxml = Base64Encode(blob.data(), blob.size());
    return true;
}
